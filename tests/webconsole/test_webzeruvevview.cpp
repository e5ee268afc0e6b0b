// The console view against the stand-in console site: load outcomes and their one report per load,
// the integration scripts reaching only the site's own documents, load-start kinds, the blob
// interceptor, and the view's settings and telemetry.
#include "webconsole/webzeruvevview.h"

#include "channel/frontendchannel.h"
#include "channel/frontendchannelapiv2.h"
#include "channel/sessionmanager.h"
#include "core/appsettings.h"
#include "core/utils.h"
#include "devbackendfixture.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "webconsole/siteorigin.h"
#include "webconsolefixture.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebSocket>

using UrlClass = WebZeruvevView::LoadedUrlClass;
using WebConsoleTest::countLines;
using WebConsoleTest::loadAndWait;
using WebConsoleTest::run;
using WebConsoleTest::waitFor;

// Lets the enum travel inside a QVariant, which the UrlClass columns of the data tables and
// value<UrlClass>() on a spied signal argument both need.
Q_DECLARE_METATYPE(UrlClass)

namespace {
// Listening without naming a port makes the system pick a free one. The server is destroyed on
// return, so the number handed back belongs to a port where nobody listens any more and a
// connection is refused.
quint16 refusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// Asks the page for its theme over the channel: the command reaches the page and one answer comes back.
bool themeRoundTrip(FrontendChannelApiV2* api, QWebEnginePage* page)
{
    // The spy stands before the request goes out, so an answer cannot slip past it.
    QSignalSpy darkMode(api, &FrontendChannelApiV2::darkModeChanged);
    api->getSelectedTheme();
    // Waits for the first answer and then demands that it is the only one, so a doubled answer
    // fails too. The last condition looks at the page's own record of commands, which proves that
    // the request went through the page.
    return QTest::qWaitFor([&] { return !darkMode.isEmpty(); }, TestSupport::scaledTimeout(20000))
        && darkMode.size() == 1
        && waitFor(page,
            QStringLiteral("window.__standin.commands.some(function (c) { return c.type === 'get-theme'; })"), true);
}
} // namespace

// One backend serves all the tests, while each test that needs a view builds its own fixture and
// view. The fixture is declared before the view in each of them, because the view works on raw
// pointers to the fixture's objects and locals are destroyed in reverse order.
class TestWebZeruvevView : public QObject
{
    Q_OBJECT

    TestSupport::DevBackendFixture m_backend;

    // Builds a view with the integration switched on and a fixed port and id. That is enough for
    // tests that look at what is injected; tests that need a live channel build their view by hand
    // with a session manager's real port and id. The caller's fixture must outlive the returned
    // view.
    std::unique_ptr<WebZeruvevView> makeView(WebConsoleFixture& fixture, WebZeruvevPage::TabType tabType = WebZeruvevPage::Master)
    {
        auto view = std::make_unique<WebZeruvevView>(
            WebZeruvevView::IntegrationSettings{true, 4242, QStringLiteral("{0e6c4f5e-9a51-4a8e-8d1e-3f7a2b6c9d10}"), tabType},
            fixture.profile.get(), QPointer<AppSettings>(fixture.settings.get()), nullptr, fixture.language.get(),
            fixture.theme.get(), nullptr, nullptr, nullptr);
        view->resize(800, 600);
        return view;
    }

private slots:
    void initTestCase()
    {
        // The type must be known at run time before a QSignalSpy can record the argument of
        // loadedUrlClassChanged.
        qRegisterMetaType<UrlClass>();
        // When this fails, Qt Test runs none of the test functions, so they can take a running
        // backend for granted.
        QVERIFY(m_backend.start());
    }

    void classify_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<UrlClass>("urlClass");
        QTest::newRow("home") << "http://site.localhost/" << UrlClass::HomePage;
        // A query leaves the home page the home page, but a fragment, as in the next row, makes
        // the class Unknown.
        QTest::newRow("home with a query") << "http://site.localhost/?vrm-token=x" << UrlClass::HomePage;
        QTest::newRow("home with a fragment") << "http://site.localhost/#apps" << UrlClass::Unknown;
        // The two reporting rows differ in letter case and in where the telling part of the path
        // stands. Together with the lower-case path in loadOutcome_data they pin down that case
        // does not matter.
        QTest::newRow("reporting") << "http://site.localhost/XQZXReporting/Reports/7" << UrlClass::Reporting;
        QTest::newRow("quick reports") << "http://site.localhost/a/reports/QUICKREPORTS" << UrlClass::Reporting;
        QTest::newRow("other") << "http://site.localhost/editor" << UrlClass::Unknown;
    }

    void classify()
    {
        QFETCH(QString, url);
        QFETCH(UrlClass, urlClass);
        // The classification is a static function of the URL alone, so no view and no load are
        // needed here.
        QCOMPARE(WebZeruvevView::classifyLoadedUrl(QUrl(url)), urlClass);
    }

    void placeholdersReplaced()
    {
        // Feeds the real script from the resources through the replacement, so a change to the
        // template's placeholders shows up here and not first in a page.
        const QString script = WebZeruvevView::prepareInitializer(
            Utils::readFile(QStringLiteral(":/IntegrationApi/componentInitializer.js")), 4242,
            QStringLiteral("{abc}"));
        QVERIFY(script.contains(QLatin1String("\"ws://127.0.0.1:4242\"")));
        QVERIFY(script.contains(QLatin1String("\"{abc}\"")));
        QVERIFY(script.contains(QLatin1String("this.useApiV2 = true;")));
        // A placeholder that was not filled would leave its percent sign behind. The check covers
        // the whole text, so the template may not use a percent sign for anything else either, not
        // even in a comment or as the modulo operator.
        QVERIFY(!script.contains(QLatin1Char('%')));
        // This script has no placeholders to check; it only has to be present in the resources.
        QVERIFY(!Utils::readFile(QStringLiteral(":/IntegrationApi/qwebchannel.js")).isEmpty());
    }

    void loadOutcome_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("success");
        QTest::addColumn<UrlClass>("urlClass");
        QTest::addColumn<bool>("defaultErrorPage");

        QTest::newRow("home") << "/" << true << UrlClass::HomePage << false;
        QTest::newRow("reporting") << "/xqzxreporting/reports" << true << UrlClass::Reporting << false;
        QTest::newRow("200") << "/status/200" << true << UrlClass::Unknown << false;
        // The 399 and 400 rows mark the border: a status up to 399 counts as loaded, one from 400
        // on as failed.
        QTest::newRow("399") << "/status/399" << true << UrlClass::Unknown << false;
        QTest::newRow("400") << "/status/400" << false << UrlClass::Unknown << false;
        QTest::newRow("404") << "/status/404" << false << UrlClass::Unknown << false;
        QTest::newRow("500") << "/status/500" << false << UrlClass::Unknown << false;
        // The same status as the row above, but with the setting for the engine's own error page
        // on. The outcome must not depend on what is shown for the failure.
        QTest::newRow("500, engine's error page") << "/status/500" << false << UrlClass::Unknown << true;
        // An empty path stands for the refused port. Its URL ends in "/" like the home page's, yet
        // Unknown is expected, because a load that failed is not the home page.
        QTest::newRow("refused port") << "" << false << UrlClass::Unknown << false;
    }

    void loadOutcome()
    {
        QFETCH(QString, path);
        QFETCH(bool, success);
        QFETCH(UrlClass, urlClass);
        QFETCH(bool, defaultErrorPage);
        const QUrl url = path.isEmpty() ? QUrl(QStringLiteral("http://site.localhost:%1/").arg(refusedPort()))
                                        : m_backend.siteUrl(path);
        // The console's view loads only its site: the refused port is the site's there.
        WebConsoleFixture fixture(path.isEmpty() ? url : m_backend.siteUrl());
        // Set before the view is made, so the view has the value from its start.
        fixture.settings->showDefaultErrorPage.setValue(defaultErrorPage);
        auto view = makeView(fixture);
        // All three spies are in place before the load, so the counts below cover the whole of it.
        QSignalSpy finished(view.get(), &QWebEngineView::loadFinished);
        QSignalSpy classified(view.get(), &WebZeruvevView::loadedUrlClassChanged);
        QSignalSpy home(view.get(), &WebZeruvevView::homePageLoaded);

        QVERIFY(loadAndWait(*view, url));
        // One report per load, also in the row where the engine puts up an error page after the
        // failure.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), success);
        QCOMPARE(classified.first().first().value<UrlClass>(), urlClass);
        // The home page signal goes with the HomePage class only: one for "/", none for the
        // reporting page, the other pages or a failed load.
        QCOMPARE(home.size(), urlClass == UrlClass::HomePage ? 1 : 0);
        const QString injected = QStringLiteral("typeof window.nativeZeruvev");
        // After a success the object is polled for, since the scripts may still be running when
        // the load is reported. After a failure it must not be there at all, so a single look is
        // enough.
        if (success)
            QVERIFY(waitFor(view->page(), injected, QStringLiteral("object")));
        else
            QCOMPARE(run(view->page(), injected), QVariant(QStringLiteral("undefined")));
    }

    void scriptsOnlyInTheSiteDocuments()
    {
        WebConsoleFixture fixture(m_backend.siteUrl());
        // A child view: the console's own view does not leave the site at all.
        auto view = makeView(fixture, WebZeruvevPage::Child);
        // The same server under another host name is already a foreign site, so neither the
        // integration nor the blob reader may appear in its document.
        QVERIFY(loadAndWait(*view, m_backend.urlOnHost(QStringLiteral("other.localhost"), QStringLiteral("/"))));
        // The typeof operator yields the text "undefined" for a missing name, so the script
        // returns a proper string and raises no error.
        QCOMPARE(run(view->page(), QStringLiteral("typeof window.nativeZeruvev")), QVariant(QStringLiteral("undefined")));
        QCOMPARE(run(view->page(), QStringLiteral("typeof window.__readBlobAsBase64")),
            QVariant(QStringLiteral("undefined")));

        // Capture starts only after the foreign load, so the lines counted below come from the
        // frames page alone.
        TestSupport::LogCapture log;
        QVERIFY(loadAndWait(*view, m_backend.siteUrl(QStringLiteral("/frames"))));
        QVERIFY(waitFor(view->page(), QStringLiteral("document.readyState"), QStringLiteral("complete")));
        QVERIFY(waitFor(view->page(), QStringLiteral("typeof window.nativeZeruvev"), QStringLiteral("object")));
        // Reaches into the frame of the same origin through its contentWindow. A frame of another
        // origin would not allow this, which is why the foreign frame is checked through the log
        // instead.
        QCOMPARE(run(view->page(), QStringLiteral("typeof document.getElementById('same').contentWindow.__readBlobAsBase64")),
            QVariant(QStringLiteral("function")));
        const QString initialized = QStringLiteral("[BlobInterceptor] initialized in");
        // Two lines are expected: one from the top document and one from the frame of the site. A
        // line from the foreign frame would make it three.
        QTRY_COMPARE_WITH_TIMEOUT(countLines(log, initialized), 2, TestSupport::scaledTimeout(20000));
        QVERIFY(log.contains(QStringLiteral("[BlobInterceptor] initialized in sub frame, store on: top")));
        // One more round trip through the renderer: a line from the foreign frame would be in by now.
        QVERIFY(run(view->page(), QStringLiteral("1")).isValid());
        // Counted a second time because the wait above stops as soon as it sees two and would not
        // notice a late third.
        QCOMPARE(countLines(log, initialized), 2);
    }

    void channelRoundTrip()
    {
        WebConsoleFixture fixture(m_backend.siteUrl());
        SessionManager sessions(QPointer<AppSettings>(fixture.settings.get()));
        FrontendChannel channel;
        // The id and the manager's real port go into the view's settings, so the socket opened by
        // the injected script finds this very channel.
        const QString connectionId = sessions.createWebChannel(&channel);
        auto view = std::make_unique<WebZeruvevView>(
            WebZeruvevView::IntegrationSettings{true, sessions.serverPort(), connectionId, WebZeruvevPage::Master},
            fixture.profile.get(), QPointer<AppSettings>(fixture.settings.get()), nullptr, fixture.language.get(),
            fixture.theme.get(), nullptr, nullptr, nullptr);
        FrontendChannelApiV2* api = channel.apiV2();
        QSignalSpy connected(api, &FrontendChannelApiV2::connectionEstablished);
        QSignalSpy userInfo(api, &FrontendChannelApiV2::userInfoUpdated);

        view->load(m_backend.siteUrl());
        QVERIFY(connected.wait(TestSupport::scaledTimeout(30000)));
        // The signal above shows the connection from the application's side; this asks the page,
        // which may learn of it a little later.
        QVERIFY(waitFor(view->page(), QStringLiteral("window.__standin.connected()"), true));

        // Lets the page send a user-info frame, the direction from page to application. The
        // closing "true" is the script's result, so nothing complicated has to be carried back.
        run(view->page(), QStringLiteral("window.__standin.emit('frame', { type: 'user-info', userInfo: "
                                         "{ id: 'u1', companyId: 'c1', name: 'Ann', email: 'ann@site.localhost' } }); true;"));
        QTRY_COMPARE_WITH_TIMEOUT(userInfo.size(), 1, TestSupport::scaledTimeout(20000));
        QCOMPARE(userInfo.first().first().value<FrontendChannelApiV2::UserInfo>().name, QStringLiteral("Ann"));

        // The other direction: the application asks and the page answers over the same connection.
        QVERIFY(themeRoundTrip(api, view->page()));
        // Still one connection after both exchanges, so neither was carried by a quiet reconnect.
        QCOMPARE(connected.size(), 1);
    }

    // Every load of the site presents a fresh id: the id of the last document is revoked, so a
    // socket claiming it finds no channel, while the new document's channel answers.
    void connectionIdRenewedPerLoad()
    {
        WebConsoleFixture fixture(m_backend.siteUrl());
        SessionManager sessions(QPointer<AppSettings>(fixture.settings.get()));
        FrontendChannel channel;
        const QString initialId = sessions.createWebChannel(&channel);
        auto view = std::make_unique<WebZeruvevView>(
            WebZeruvevView::IntegrationSettings{true, sessions.serverPort(), initialId, WebZeruvevPage::Master},
            fixture.profile.get(), QPointer<AppSettings>(fixture.settings.get()), nullptr, fixture.language.get(),
            fixture.theme.get(), nullptr, nullptr, nullptr);
        QStringList issued;
        // Passes each renewal on to the manager and notes the id it hands out, so the test can
        // compare them later.
        view->setConnectionIdRenewal([&](const QString& last) {
            issued.append(sessions.renewConnectionId(last));
            return issued.last();
        });
        FrontendChannelApiV2* api = channel.apiV2();
        QSignalSpy connected(api, &FrontendChannelApiV2::connectionEstablished);

        view->load(m_backend.siteUrl());
        QVERIFY(connected.wait(TestSupport::scaledTimeout(30000)));
        view->load(m_backend.siteUrl(QStringLiteral("/editor")));
        // Compares the count and does not wait for a new signal, since the second connection may
        // already have been recorded when this line is reached.
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, TestSupport::scaledTimeout(30000));
        QVERIFY(waitFor(view->page(), QStringLiteral("window.__standin.connected()"), true));
        // Two loads, two renewals. The id the view was built with is renewed before the first
        // document sees it, so it must not turn up among the issued ones.
        QCOMPARE(issued.size(), 2);
        QVERIFY(!issued.contains(QString()));
        QVERIFY(issued.first() != issued.last());
        QVERIFY(!issued.contains(initialId));

        TestSupport::LogCapture log;
        // The socket names the site's origin as its own, as a page of the site would. So it is the
        // outdated id, and not the origin, that gets it turned away.
        QWebSocket stale(SiteOrigin::of(m_backend.siteUrl()));
        // The claim can only be sent once the handshake is done, hence from the connected signal.
        connect(&stale, &QWebSocket::connected, &stale, [&] {
            stale.sendTextMessage(QStringLiteral("{\"connectionId\":\"%1\"}").arg(issued.first()));
        });
        QSignalSpy staleClosed(&stale, &QWebSocket::disconnected);
        stale.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(sessions.serverPort())));
        // The manager's side has to close the socket; the test never closes it. The log line then
        // confirms the reason.
        QVERIFY(staleClosed.wait(TestSupport::scaledTimeout(20000)));
        QVERIFY(log.contains(QStringLiteral("no channel found for connection")));

        // The refused socket must not have disturbed the current document: its channel still
        // answers, and the count below shows that it did not have to connect again.
        QVERIFY(themeRoundTrip(api, view->page()));
        QCOMPARE(connected.size(), 2);
    }

    // A renewal that is refused (here: an id the manager never issued) leaves the page without the
    // integration rather than with a dead id.
    void refusedRenewalInjectsNothing()
    {
        WebConsoleFixture fixture(m_backend.siteUrl());
        SessionManager sessions(QPointer<AppSettings>(fixture.settings.get()));
        auto view = makeView(fixture);
        // The view starts with makeView's fixed id, which this manager never handed out, so the
        // very first renewal is refused.
        view->setConnectionIdRenewal([&](const QString& last) { return sessions.renewConnectionId(last); });
        TestSupport::LogCapture log;
        QVERIFY(loadAndWait(*view, m_backend.siteUrl()));
        // The log line marks the moment when the view has decided against injecting. Looking at
        // the page before that could pass merely because nothing had happened yet.
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("no connection id for the page")); },
            TestSupport::scaledTimeout(20000)));
        QCOMPARE(run(view->page(), QStringLiteral("typeof window.nativeZeruvev")), QVariant(QStringLiteral("undefined")));
    }

    void loadStartKinds()
    {
        WebConsoleFixture fixture(m_backend.siteUrl());
        auto view = makeView(fixture);
        QSignalSpy manual(view.get(), &WebZeruvevView::manualLoadStarted);
        QSignalSpy automatic(view.get(), &WebZeruvevView::autoLoadStarted);

        // A load asked for by the application counts as manual.
        QVERIFY(loadAndWait(*view, m_backend.siteUrl()));
        QCOMPARE(manual.size(), 1);
        QCOMPARE(automatic.size(), 0);

        // Made after the first load, so the wait below can only be ended by the second one.
        QSignalSpy classified(view.get(), &WebZeruvevView::loadedUrlClassChanged);
        // The page navigates by itself, which counts as automatic. The manual count has to stay at
        // 1.
        run(view->page(), QStringLiteral("location.href = '/editor'"));
        QVERIFY(classified.wait(TestSupport::scaledTimeout(30000)));
        QCOMPARE(automatic.size(), 1);
        QCOMPARE(manual.size(), 1);
    }

    void blobInterceptor()
    {
        WebConsoleFixture fixture(m_backend.siteUrl());
        auto view = makeView(fixture);
        QVERIFY(loadAndWait(*view, m_backend.siteUrl(QStringLiteral("/editor"))));
        // The script below keeps the original fromCharCode for its own expected value, so only the
        // interceptor's calls are recorded. Since 7 and 256 share no factor, the pattern (i * 7) %
        // 256 runs through all byte values, and 20000 bytes repeat it many times. The replaced
        // setTimeout only notes its callbacks, so nothing expires unless the test says so.
        QWebEnginePage* page = view->page();
        // Records the chunk sizes of the conversion and holds the expiry timers back.
        run(page, QStringLiteral(R"(
            window.__chunks = [];
            const fromCharCode = String.fromCharCode;
            String.fromCharCode = function () { window.__chunks.push(arguments.length); return fromCharCode.apply(null, arguments); };
            window.__expiries = [];
            const setTimeoutOriginal = window.setTimeout;
            window.setTimeout = function (callback, delay) { window.__expiries.push({ callback: callback, delay: delay }); return 0; };
            const big = new Uint8Array(20000);
            for (let i = 0; i < big.length; ++i) big[i] = (i * 7) % 256;
            window.__bigExpected = btoa(Array.from(big, function (b) { return fromCharCode(b); }).join(''));
            window.__one = URL.createObjectURL(new Blob([new Uint8Array([65])], { type: 'application/pdf' }));
            window.__big = URL.createObjectURL(new Blob([big], { type: 'application/pdf' }));
            window.__typed = URL.createObjectURL(new Blob([big], { type: 'application/pdf; charset=binary' }));
            window.__untyped = URL.createObjectURL(new Blob([big]));
            true;)"));
        // Four Blobs were made but two are kept: only the plain type "application/pdf" qualifies,
        // not one with a parameter and not a missing type.
        QVERIFY(waitFor(page, QStringLiteral("window.__nativeBlobStore.size"), 2));

        // The single byte 65 is base64 "QQ==", with two padding characters.
        QCOMPARE(run(page, QStringLiteral("window.__readBlobAsBase64(window.__one)")), QVariant(QStringLiteral("QQ==")));
        // The big Blob has not been read yet, so its conversion took place when it was stored. The
        // first entry belongs to the one-byte Blob and is cut off; the rest add up to the size:
        // 8192 + 8192 + 3616 = 20000.
        QCOMPARE(run(page, QStringLiteral("window.__chunks.slice(1)")), QVariant(QVariantList{8192, 8192, 3616}));
        QCOMPARE(run(page, QStringLiteral("window.__readBlobAsBase64(window.__big) === window.__bigExpected")), QVariant(true));
        // Reading hands the data over and drops it, so a second read of the same URL yields an
        // empty text.
        QCOMPARE(run(page, QStringLiteral("window.__readBlobAsBase64(window.__big)")), QVariant(QString()));
        QCOMPARE(run(page, QStringLiteral("window.__readBlobAsBase64(window.__typed)")), QVariant(QString()));
        QCOMPARE(run(page, QStringLiteral("window.__readBlobAsBase64(window.__untyped)")), QVariant(QString()));

        run(page, QStringLiteral("window.__expiring = URL.createObjectURL(new Blob([new Uint8Array([1, 2])], { type: 'application/pdf' })); true;"));
        QVERIFY(waitFor(page, QStringLiteral("window.__nativeBlobStore.has(window.__expiring)"), true));
        // The newest timer belongs to the Blob just stored: 600000 ms, which is ten minutes.
        QCOMPARE(run(page, QStringLiteral("window.__expiries[window.__expiries.length - 1].delay")), QVariant(600000));
        // Calls the held-back callback by hand in place of waiting. The entry was never read, so
        // the empty result below comes from the expiry.
        run(page, QStringLiteral("window.__expiries[window.__expiries.length - 1].callback(); true;"));
        QCOMPARE(run(page, QStringLiteral("window.__readBlobAsBase64(window.__expiring)")), QVariant(QString()));
    }

    void downloadPathFollowsTheSetting()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        WebConsoleFixture fixture(m_backend.siteUrl());
        fixture.settings->setDownloadsFolderPath(first.path());
        auto master = makeView(fixture);
        // The path was set before the view existed, so the master view applies it to the profile
        // while it is being built.
        QCOMPARE(fixture.profile->downloadPath(), first.path());

        WebConsoleFixture childFixture(m_backend.siteUrl());
        // The child gets its own fixture with the profile's path already set. Neither building the
        // child nor the later change of the setting may touch that path.
        childFixture.profile->setDownloadPath(first.path());
        auto child = makeView(childFixture, WebZeruvevPage::Child);
        childFixture.settings->setDownloadsFolderPath(second.path());
        QCOMPARE(childFixture.profile->downloadPath(), first.path());

        // Back to the first fixture, whose master view is still alive and has to carry a later
        // change over to its profile.
        fixture.settings->setDownloadsFolderPath(second.path());
        QCOMPARE(fixture.profile->downloadPath(), second.path());
    }

    void windowCreatedIsTrackedOnce()
    {
        WebConsoleFixture fixture(m_backend.siteUrl());
        auto view = makeView(fixture, WebZeruvevPage::Child);
        FakeEventTracker first;
        FakeEventTracker second;
        // The view was created before it had a collector, so the event goes out when the first one
        // is set. The second collector comes too late and must stay empty.
        view->setTelemetryCollector(&first);
        view->setTelemetryCollector(&second);
        QCOMPARE(first.types(), QList<Telemetry::ApplicationEventType>{Telemetry::ApplicationEventType::WebView_WindowCreated});
        // Both values are sent as text: "1" for the integration that makeView switches on, and "1"
        // for the child tab type.
        QCOMPARE(first.events.first().second,
            (Telemetry::Metadata{{QStringLiteral("tight-integration"), QStringLiteral("1")}, {QStringLiteral("tab-type"), QStringLiteral("1")}}));
        QVERIFY(second.events.isEmpty());
    }
};

HALVARD_WEBENGINE_TEST_MAIN(TestWebZeruvevView)
#include "test_webzeruvevview.moc"
