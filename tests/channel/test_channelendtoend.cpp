// The channel end to end: the console view with its integration scripts on the stand-in console site,
// the session manager's loopback server and the console's channel object, all real.
#include "channel/frontendchannel.h"
#include "channel/frontendchannelapiv2.h"
#include "channel/sessionmanager.h"
#include "core/appsettings.h"
#include "webconsole/webzeruvevview.h"

#include "devbackendfixture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "webconsole/webconsolefixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QWebEnginePage>

using WebConsoleTest::run;
using WebConsoleTest::waitFor;
using Api = FrontendChannelApiV2;

namespace {

// Only a guard against a hang: every wait ends as soon as its state is there.
const int WaitMs = TestSupport::scaledTimeout(30000);

// What a page script sees when it opens a WebSocket to the server: "open" or "refused".
QString openSocketScript(quint16 port)
{
    return QStringLiteral("window.__socketResult = 'pending';"
                          "const socket = new WebSocket('ws://127.0.0.1:%1');"
                          "socket.onopen = function () { window.__socketResult = 'open'; socket.close(); };"
                          "socket.onclose = function () {"
                          "    if (window.__socketResult === 'pending') window.__socketResult = 'refused'; };"
                          "true;")
        .arg(port);
}

} // namespace

class TestChannelEndToEnd : public QObject
{
    Q_OBJECT

private:
    TestSupport::DevBackendFixture m_backend;
    std::unique_ptr<WebConsoleFixture> m_fixture;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<FrontendChannel> m_channel;
    std::unique_ptr<WebZeruvevView> m_view;

    Api* api() const { return m_channel->apiV2(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), qPrintable(m_backend.process().output()));
        m_fixture = std::make_unique<WebConsoleFixture>(m_backend.siteUrl());
        m_sessions = std::make_unique<SessionManager>(QPointer<AppSettings>(m_fixture->settings.get()));
        m_channel = std::make_unique<FrontendChannel>();
        const QString connectionId = m_sessions->createWebChannel(m_channel.get());
        m_view = std::make_unique<WebZeruvevView>(WebZeruvevView::IntegrationSettings { true, m_sessions->serverPort(),
                                                      connectionId, WebZeruvevPage::Master },
            m_fixture->profile.get(), QPointer<AppSettings>(m_fixture->settings.get()), nullptr,
            m_fixture->language.get(), m_fixture->theme.get(), nullptr, nullptr, nullptr);

        QSignalSpy connected(api(), &Api::connectionEstablished);
        m_view->load(m_backend.siteUrl());
        QVERIFY(connected.wait(WaitMs));
    }

    void cleanupTestCase()
    {
        m_view.reset();
        m_channel.reset();
        m_sessions.reset();
        m_fixture.reset();
    }

    // Native commands reach the stand-in page, and its answers come back as the channel's signals.
    void commandsAreAnswered()
    {
        QSignalSpy userInfo(api(), &Api::userInfoUpdated);
        api()->getUserInfo();
        QVERIFY(userInfo.wait(WaitMs));
        QCOMPARE(userInfo.first().first().value<Api::UserInfo>().id, QStringLiteral("standin-user"));

        QSignalSpy metadata(api(), &Api::appMetadata);
        api()->getAppMetaData(QStringLiteral("lit-devices"));
        QVERIFY(metadata.wait(WaitMs));
        QCOMPARE(metadata.first().at(3).value<Api::AppOptions>().value(QStringLiteral("sessionApiEndpoint")).toString(),
            m_backend.siteUrl(QStringLiteral("/api/sessions")).toString());

        QSignalSpy created(api(), &Api::appCreated);
        run(m_view->page(),
            QStringLiteral("__standin.emit('app', {type: 'app-created', app: {id: 'S1', type: 'session'}}); true;"));
        QVERIFY(QTest::qWaitFor([&] { return !created.isEmpty(); }, WaitMs));
        QSignalSpy state(api(), &Api::sessionStateChanged);
        QSignalSpy removed(api(), &Api::appRemoved);
        api()->requestSessionClose(QStringLiteral("S1"));
        QVERIFY(QTest::qWaitFor([&] { return !removed.isEmpty(); }, WaitMs));
        QCOMPARE(state.size(), 1);
        QCOMPARE(state.first().at(1).value<Api::SessionState>(), Api::SessionState::Ended);
        QCOMPARE(removed.first(), (QVariantList { QStringLiteral("S1"), QStringLiteral("session") }));
    }

    // When the page's socket closes it comes back with the same id after its pause and is bound again;
    // a reload binds the new document's socket although the id is the same.
    void pageReconnects()
    {
        QSignalSpy connected(api(), &Api::connectionEstablished);
        QElapsedTimer pause;
        pause.start();
        run(m_view->page(), QStringLiteral("window.transport.close(); true;"));
        QVERIFY(connected.wait(WaitMs));
        // The page waits 2 s before it knocks again: not at once, and not so long that the console
        // stays without its page for a noticeable time.
        QVERIFY2(pause.elapsed() >= 2000 && pause.elapsed() < 7000, qPrintable(QString::number(pause.elapsed())));

        m_view->reload();
        QVERIFY(QTest::qWaitFor([&] { return connected.size() == 2; }, WaitMs));
        QSignalSpy pong(api(), &Api::pong);
        api()->ping();
        QVERIFY(pong.wait(WaitMs));
        QCOMPARE(m_sessions->pendingSocketCount(), 0);
    }

    // A document of another origin on the same machine cannot even open a socket to the server.
    void otherOriginsAreRefused_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("result");
        QTest::newRow("site") << QStringLiteral("site.localhost") << QStringLiteral("open");
        QTest::newRow("other origin") << QStringLiteral("other.site.localhost") << QStringLiteral("refused");
        QTest::newRow("loopback address") << QStringLiteral("127.0.0.1") << QStringLiteral("refused");
    }

    void otherOriginsAreRefused()
    {
        QFETCH(QString, host);
        QFETCH(QString, result);
        QWebEnginePage page(m_fixture->profile.get());
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.load(m_backend.urlOnHost(host, QStringLiteral("/editor")));
        QVERIFY(loaded.wait(WaitMs));
        run(&page, openSocketScript(m_sessions->serverPort()));
        QVERIFY(waitFor(&page, QStringLiteral("window.__socketResult"), result, WaitMs));
    }

    // The developer settings switch the Site while the console runs: the new Site's page connects,
    // and its documents keep their blobs for printing.
    void siteChangeKeepsTheChannel()
    {
        const QUrl newSite = m_backend.urlOnHost(QStringLiteral("other.site.localhost"), QStringLiteral("/"));
        m_fixture->settings->site.setValue(newSite.toString());
        QSignalSpy connected(api(), &Api::connectionEstablished);
        m_view->load(newSite);
        QVERIFY(connected.wait(WaitMs));
        QCOMPARE(m_view->page()->url().host(), newSite.host());
        QVERIFY(waitFor(m_view->page(), QStringLiteral("window.__nativeBlobStore instanceof Map"), true, WaitMs));
        QSignalSpy pong(api(), &Api::pong);
        api()->ping();
        QVERIFY(pong.wait(WaitMs));

        // A document of the old Site is now another origin.
        QWebEnginePage page(m_fixture->profile.get());
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.load(m_backend.siteUrl(QStringLiteral("/editor")));
        QVERIFY(loaded.wait(WaitMs));
        run(&page, openSocketScript(m_sessions->serverPort()));
        QVERIFY(waitFor(&page, QStringLiteral("window.__socketResult"), QStringLiteral("refused"), WaitMs));
    }
};

HALVARD_WEBENGINE_TEST_MAIN(TestChannelEndToEnd)
#include "test_channelendtoend.moc"
