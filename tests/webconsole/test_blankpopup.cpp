// Windows that a document opens and at once writes into. Qt WebEngine 6.4 itself crashes when an
// opener writes into a window before the window's first load commits, so this test runs in a
// process of its own: without the console's mend it ends with the crash, and no other test's rows
// go with it.
#include "webconsole/webwindow.h"
#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"

#include "core/appsettings.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "realinput.h"
#include "twooriginserver.h"
#include "webconsolefixture.h"
#include "webwindows.h"

#include <QSignalSpy>

#include <memory>

using WebConsoleTest::run;
using WebConsoleTest::windowTitles;

namespace {
const QString kConsolePath = QStringLiteral("/console");

} // namespace

class TestBlankPopUp : public QObject
{
    Q_OBJECT

    TwoOriginServer m_server;
    // One console for all rows: each row loads its page anew, and a crash ends the process anyway.
    std::unique_ptr<WebConsoleFixture> m_fixture;
    std::unique_ptr<WebWindowRegistry> m_registry;
    std::unique_ptr<WebZeruvevView> m_view;
    std::unique_ptr<FirstPaints> m_paints;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.setPage(QStringLiteral("/p.html"), QStringLiteral("<title>p</title>"));
        m_server.setPage(QStringLiteral("/slow.html"), QStringLiteral("<title>slow</title>"));
        m_server.setDelay(QStringLiteral("/slow.html"), 1500);
        m_server.setPage(QStringLiteral("/after"), QStringLiteral("<title>after</title>"));
        m_fixture = std::make_unique<WebConsoleFixture>(m_server.site());
        m_registry = std::make_unique<WebWindowRegistry>(nullptr);
        m_view = std::make_unique<WebZeruvevView>(
            WebZeruvevView::IntegrationSettings { true, 0, QString(), WebZeruvevPage::Master },
            m_fixture->profile.get(), QPointer<AppSettings>(m_fixture->settings.get()), nullptr,
            m_fixture->language.get(), m_fixture->theme.get(), nullptr, m_registry.get(), nullptr);
        m_paints = std::make_unique<FirstPaints>(*m_view->page());
        m_view->resize(800, 600);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get(), TestSupport::scaledTimeout(5000)));
    }

    void cleanup() { m_registry->closeAll(); }

    void cleanupTestCase()
    {
        m_view.reset();
        m_registry.reset();
        m_fixture.reset();
    }

    void writtenWindowCannotCrashTheConsole_data()
    {
        QTest::addColumn<bool>("fromFrame");
        QTest::addColumn<bool>("click");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("writeAfterMs");
        QTest::addColumn<QString>("shows"); // the window's title, or empty for no window
        QTest::addColumn<QString>("refusal");

        struct Address
        {
            const char* name;
            QString script;
            int writeAfterMs;
            QString shows; // with a user action, or from the site's own page
        };
        const QList<Address> addresses{
            {"no address", QString(), 0, QString()},
            {"about:blank", QStringLiteral("'about:blank'"), 0, QString()},
            {"same origin", QStringLiteral("'/p.html'"), 0, QStringLiteral("p")},
            {"the site", QStringLiteral("'%SITE%/p.html'"), 0, QStringLiteral("p")},
            {"data", QStringLiteral("'data:text/html,<title>data</title>'"), 0, QString()},
            {"blob",
                QStringLiteral("URL.createObjectURL(new Blob(['<title>blob</title>'], {type: 'text/html'}))"), 0,
                QStringLiteral("blob")},
            {"slow address", QStringLiteral("'/slow.html'"), 0, QStringLiteral("slow")},
            {"slow address, written later", QStringLiteral("'/slow.html'"), 300, QStringLiteral("slow")},
        };
        for (const bool fromFrame : {false, true}) {
            for (const bool click : {false, true}) {
                for (const Address& address : addresses) {
                    // The windows without an address are refused before any user action counts.
                    if (click && (address.script.isEmpty() || address.script.contains(QLatin1String("about:"))))
                        continue;
                    // Without a user action only the site's own page opens a window; with one, a
                    // frame of another origin opens only the site's pages in the console, never
                    // its own.
                    const bool sitesAddress = address.script.contains(QLatin1String("%SITE%"));
                    const bool opens = !address.shows.isEmpty() && (!fromFrame || (click && sitesAddress));
                    QString refusal;
                    if (address.script.isEmpty() || address.script.contains(QLatin1String("about:")))
                        refusal = QStringLiteral("refusing a window without an address");
                    else if (address.script.contains(QLatin1String("data:")))
                        refusal = QStringLiteral("refusing a window of scheme data");
                    else if (!opens && click)
                        refusal = QStringLiteral("refusing to leave the console for another site");
                    // Without an action, a frame of another origin is refused before the engine
                    // makes a window, whatever the address: it gets no window to write into.
                    if (fromFrame && !click)
                        refusal.clear();
                    const QString name = QStringLiteral("%1, %2, %3")
                                             .arg(fromFrame ? QStringLiteral("foreign frame") : QStringLiteral("site"),
                                                 click ? QStringLiteral("click") : QStringLiteral("no click"),
                                                 QLatin1String(address.name));
                    QTest::newRow(qPrintable(name)) << fromFrame << click << address.script << address.writeAfterMs
                                                    << (opens ? address.shows : QString()) << refusal;
                }
            }
        }
    }

    // The console lives on, its page still answers and still loads the site; a window that opens
    // shows the address asked for, never what the opener wrote.
    void writtenWindowCannotCrashTheConsole()
    {
        QFETCH(bool, fromFrame);
        QFETCH(bool, click);
        QFETCH(QString, address);
        QFETCH(int, writeAfterMs);
        QFETCH(QString, shows);
        QFETCH(QString, refusal);
        RealInput input;
        if (click && !input.isAvailable())
            QSKIP("no X server with the XTest extension");

        const QString attack = QStringLiteral(
            "function attack() { var w = window.open(%1); new Image().src = '/opened?null=' + (w === null);"
            " function write() { w.document.write('<title>written</title><p>written</p>'); w.document.close(); }"
            " if (%2 > 0) setTimeout(write, %2); else write(); }")
                                   .arg(address)
                                   .arg(writeAfterMs);
        const QString trigger = click ? QStringLiteral(
                                    "document.addEventListener('mousedown', function () {"
                                    " new Image().src = '/pressed'; attack(); });")
                                      : QStringLiteral("attack();");
        const QString writer = QStringLiteral("<body style=\"margin:0;height:100vh\">writer<script>%1 %2</script></body>")
                                   .arg(attack, trigger);
        m_server.setPage(QStringLiteral("/writer"), writer);
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title>")
                + (fromFrame ? QStringLiteral("<body style=\"margin:0\">console<iframe src=\"%EVIL%/writer\" style=\"border:0;"
                                              "position:fixed;left:0;top:0;width:100%;height:100%\"></iframe></body>")
                             : writer));
        WebZeruvevView& view = *m_view;
        WebWindowRegistry& registry = *m_registry;
        QSignalSpy ended(&view, &QWebEngineView::renderProcessTerminated);
        TestSupport::LogCapture log;

        const int openedBefore = m_server.requestsFor(QStringLiteral("/opened"));
        // The same documents load in every row.
        const QString document = fromFrame ? QStringLiteral("/writer") : kConsolePath;
        const int paintedBefore = m_server.requestsFor(m_paints->of(document));
        QVERIFY(load(view, m_server.site(kConsolePath)));
        if (click) {
            QVERIFY(input.clickWhenPainted(
                view, QPoint(400, 300), m_server, *m_paints, document, QStringLiteral("/pressed"), paintedBefore));
        }
        if (shows.isEmpty() && refusal.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(
                m_server.requestsFor(QStringLiteral("/opened")) > openedBefore, TestSupport::scaledTimeout(30000));
            QCOMPARE(m_server.lastQuery(QStringLiteral("/opened")).queryItemValue(QStringLiteral("null")),
                QStringLiteral("true"));
            QVERIFY(registry.windows().empty());
        } else if (shows.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(refusal), TestSupport::scaledTimeout(30000));
            QVERIFY(registry.windows().empty());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(windowTitles(registry).contains(shows), TestSupport::scaledTimeout(30000));
        }
        // Past the opener's late write.
        QTest::qWait(writeAfterMs + 200);
        QVERIFY(!windowTitles(registry).contains(QStringLiteral("written")));
        QCOMPARE(run(view.page(), QStringLiteral("document.title")).toString(), QStringLiteral("console"));

        QVERIFY(load(view, m_server.site(QStringLiteral("/after"))));
        QCOMPARE(view.title(), QStringLiteral("after"));
        QVERIFY(ended.isEmpty());
    }

private:
    static bool load(WebZeruvevView& view, const QUrl& url)
    {
        QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
        view.load(url);
        return loaded.wait(TestSupport::scaledTimeout(30000)) && loaded.first().first().toBool();
    }
};

HALVARD_CONSOLE_ENGINE_TEST_MAIN(TestBlankPopUp)
#include "test_blankpopup.moc"
