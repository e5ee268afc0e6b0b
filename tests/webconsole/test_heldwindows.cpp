// The site's windows that stay unshown until their first document shows who asked for them. The
// check in that document speaks to the console in words of its own: they never reach the screen,
// however late they come. A window waits as long as a slow first document takes; a frame of another
// origin gets no window of the site's to show; only a handful wait at once.
#include "webconsole/webwindow.h"
#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"

#include "core/appsettings.h"
#include "consolewindows.h"
#include "devbackendfixture.h"
#include "support/dialoganswerer.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "realinput.h"
#include "twooriginserver.h"
#include "webconsolefixture.h"
#include "webwindows.h"

#include <QHash>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <memory>

using WebConsoleTest::run;
using WebConsoleTest::waitFor;
using WebConsoleTest::webWindows;
using WebConsoleTest::windowTitles;

namespace {
const QString kConsolePath = QStringLiteral("/console");

using Console = WebConsoleTest::ConsoleWindows;

// The opener check of each window while it waits to be decided, as the engine has it to run in the
// window's documents: looked for every millisecond, far more often than a window is decided.
class OpenerChecks : public QObject
{
public:
    explicit OpenerChecks(const WebWindowRegistry& registry)
        : m_registry(registry)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (WebWindow* window : webWindows(m_registry)) {
                QWebEnginePage* page = window->view()->page();
                const QList<QWebEngineScript> found = page->scripts().find(QStringLiteral("SiteOpener"));
                if (!found.isEmpty())
                    m_checks.insert(page, found.constFirst().sourceCode());
            }
        });
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.start(1);
    }

    QString of(QWebEnginePage* page) const { return m_checks.value(page); }

private:
    const WebWindowRegistry& m_registry;
    QTimer m_timer;
    QHash<QWebEnginePage*, QString> m_checks;
};

// What became of the modal boxes: the ones the user would have seen, by their title and text.
QString describe(const QList<TestSupport::DialogAnswerer::Seen>& seen)
{
    QStringList lines;
    for (const TestSupport::DialogAnswerer::Seen& box : seen)
        lines.append(box.className + QLatin1String(": ") + box.title + QLatin1String(" / ") + box.text);
    return lines.join(QLatin1Char('\n'));
}
} // namespace

class TestHeldWindows : public QObject
{
    Q_OBJECT

    TwoOriginServer m_server;
    TestSupport::DevBackendFixture m_backend;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        QVERIFY(m_backend.start());
    }

    // A frame of another site, never clicked, asks again and again for the address the site's page
    // opens, through a fresh blank frame of its own, and writes into each window it gets or sends it
    // on to the site's own pages, while the site's page opens its windows one after another. A
    // document made after its window was decided may still run the window's opener check: each
    // check seen while its window waited is run again once the window is decided, as such a document
    // runs it. No box of the console's own words reaches the screen, and the site's pages answer.
    void consoleWordsNeverOnScreen_data()
    {
        QTest::addColumn<QString>("take"); // what the frame does with a window `x` it got

        const QString write = QStringLiteral(
            "try { x.document.write('<title>forged</title>Session expired'); x.document.close(); } catch (e) {}");
        const QString sendOn = QStringLiteral("try { x.location = SITE + '/editor'; } catch (e) {}");
        QTest::newRow("writes into it") << write;
        QTest::newRow("sends it on to the site") << sendOn;
        QTest::newRow("writes into it, sends it on to the site")
            << write + QStringLiteral(" setTimeout(function () { %1 }, 20);").arg(sendOn);
    }

    void consoleWordsNeverOnScreen()
    {
        QFETCH(QString, take);
        const int calls = 6;
        const QString site = m_backend.siteUrl(QString()).toString();
        m_server.setPage(QStringLiteral("/loop-stop"), QStringLiteral("go"));
        // Batches of requests with a turn of the event loop between them, as the engine's switches
        // reach the frame's process only between tasks, through the engine's own window.open of a
        // fresh blank frame, taken before the console's window script comes to that frame.
        m_server.setPage(QStringLiteral("/taker"),
            QStringLiteral("<body><script>var SITE = '%1';"
                           "function ask(path) { var x = new XMLHttpRequest(); x.open('GET', path, false); x.send();"
                           " return x.responseText; }"
                           "function take(x) { %2 }"
                           "setTimeout(function () { var f = document.createElement('iframe');"
                           " document.body.appendChild(f);"
                           " var w = f.contentWindow, open = w.open, held = 0, k = 0; ask('/loop-started');"
                           " (function step() { for (var m = 0; m < 10; ++m, ++k) {"
                           "  var x = open.call(w, SITE + '/popup-container.html'); if (x) { ++held; take(x); } }"
                           "  if (ask('/loop-stop') !== 'stop') setTimeout(step, 0);"
                           "  else ask('/looped?calls=' + k + '&held=' + held); })(); }, 0);</script></body>")
                .arg(site, take));
        Console console(m_backend.siteUrl());
        OpenerChecks checks(console.registry);
        TestSupport::DialogAnswerer boxes;
        WebConsoleTest::ShownWindows shown;
        const int startedBefore = m_server.requestsFor(QStringLiteral("/loop-started"));
        const int loopedBefore = m_server.requestsFor(QStringLiteral("/looped"));
        QVERIFY(console.load(m_backend.siteUrl(QStringLiteral("/editor"))));
        QCOMPARE(run(console.view.page(),
                     QStringLiteral("var f = document.createElement('iframe'); f.src = '%1';"
                                    " document.body.appendChild(f); window.w = []; true")
                         .arg(m_server.evil(QStringLiteral("/taker")).toString())),
            QVariant(true));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server.requestsFor(QStringLiteral("/loop-started")) > startedBefore, TestSupport::scaledTimeout(30000));

        for (int n = 0; n < calls; ++n) {
            QCOMPARE(run(console.view.page(),
                         QStringLiteral("w[%1] = window.open('/popup-container.html', 'pane%1',"
                                        " 'popup,width=400,height=300'); true")
                             .arg(n)),
                QVariant(true));
            QTRY_COMPARE_WITH_TIMEOUT(int(shown.visible().size()), n + 1, TestSupport::scaledTimeout(30000));
        }
        m_server.setPage(QStringLiteral("/loop-stop"), QStringLiteral("stop"));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server.requestsFor(QStringLiteral("/looped")) > loopedBefore, TestSupport::scaledTimeout(60000));
        const QUrlQuery looped = m_server.lastQuery(QStringLiteral("/looped"));
        qInfo("the frame asked %s times and got %s windows", qPrintable(looped.queryItemValue(QStringLiteral("calls"))),
            qPrintable(looped.queryItemValue(QStringLiteral("held"))));
        QCOMPARE(int(shown.visible().size()), calls);

        // The late checks, in the site's windows, decided and shown.
        for (WebWindow* window : shown.visible()) {
            QWebEnginePage* page = window->view()->page();
            const QString check = checks.of(page);
            QVERIFY(!check.isEmpty());
            QVERIFY(page->scripts().find(QStringLiteral("SiteOpener")).isEmpty());
            (void)run(page, check, QWebEngineScript::ApplicationWorld);
        }
        // The site's page and each of its windows answer: no renderer of the site's waits for a box.
        QCOMPARE(run(console.view.page(), QStringLiteral("document.title")), QVariant(QStringLiteral("Editor")));
        for (int n = 0; n < calls; ++n)
            QCOMPARE(run(console.view.page(), QStringLiteral("!w[%1].closed && w[%1].document.title").arg(n)),
                QVariant(QStringLiteral("Session window")));
        QVERIFY2(boxes.seen().isEmpty(), qPrintable(describe(boxes.seen())));
        QCOMPARE(int(shown.visible().size()), calls);
    }

    // The console's words in the mouth of a page that was never given a window's word: a guess of
    // the check's shape, the site's own notes' words after their call, in every kind of box. Each is
    // answered with nothing and no box; a window still held is not decided by them.
    void consoleWordsOfAPage_data()
    {
        QTest::addColumn<bool>("fromFrame");
        QTest::newRow("the site's page") << false;
        QTest::newRow("a frame of another site") << true;
    }

    void consoleWordsOfAPage()
    {
        QFETCH(bool, fromFrame);
        const QString says = QStringLiteral(
            "var said = [prompt('halvard:opener-00000000000000000000000000000000', 'site'),"
            " prompt('halvard:opener-' + 'x', 'site'), prompt('halvard:window-opened', location.href),"
            " confirm('halvard:opener-0'), alert('halvard:opener-0')];"
            " new Image().src = '/said?' + encodeURIComponent(JSON.stringify(said));");
        m_server.setPage(QStringLiteral("/sayer"), QStringLiteral("<script>%1</script>").arg(says));
        m_server.setPage(QStringLiteral("/slow"), QStringLiteral("<title>slow</title>"));
        m_server.setDelay(QStringLiteral("/slow"), 600000);
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><script>window.w = window.open('/slow');</script>")
                + (fromFrame ? QStringLiteral("<iframe src=\"%EVIL%/sayer\"></iframe>")
                             : QStringLiteral("<script>%1</script>").arg(says)));
        Console console(m_server.site());
        TestSupport::DialogAnswerer boxes;
        const int saidBefore = m_server.requestsFor(QStringLiteral("/said"));
        QVERIFY(console.load(m_server.site(kConsolePath)));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server.requestsFor(QStringLiteral("/said")) > saidBefore, TestSupport::scaledTimeout(30000));
        QCOMPARE(m_server.lastRequest(QStringLiteral("/said")).query().toString(QUrl::FullyDecoded),
            QStringLiteral("[null,null,null,false,null]"));
        QVERIFY2(boxes.seen().isEmpty(), qPrintable(describe(boxes.seen())));
        // The site's window still waits for its own first document.
        QCOMPARE(int(webWindows(console.registry).size()), 1);
        QVERIFY(!webWindows(console.registry).constFirst()->isVisible());
    }

    // The site's window waits as long as its first document takes, well past a few seconds; shown,
    // it stays.
    void theSitesSlowWindowShowsAndStays_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("delayMs"); // how long the window's first document takes
        QTest::newRow("the site's page in 3 s") << "/slow" << 3000;
        QTest::newRow("another site's page in 3 s") << "%EVIL%/slow" << 3000;
    }

    void theSitesSlowWindowShowsAndStays()
    {
        QFETCH(QString, address);
        QFETCH(int, delayMs);
        m_server.setPage(QStringLiteral("/slow"),
            QStringLiteral("<script>document.title = window.opener ? 'held' : 'released';</script>"));
        m_server.setDelay(QStringLiteral("/slow"), delayMs);
        // The site's page says when a few seconds have passed since the window's document came.
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><script>window.w = window.open('%1');"
                           "function later() { setTimeout(function () { new Image().src = '/later'; }, 4000);"
                           " return true; }"
                           "</script>")
                .arg(address));
        Console console(m_server.site());
        WebConsoleTest::ShownWindows shown;
        TestSupport::LogCapture log;
        const int laterBefore = m_server.requestsFor(QStringLiteral("/later"));
        QVERIFY(console.load(m_server.site(kConsolePath)));
        QTRY_VERIFY_WITH_TIMEOUT(windowTitles(console.registry).contains(QStringLiteral("held"))
                || log.contains(QStringLiteral("closing a window unshown")),
            FirstPaints::hangGuardMs());
        QTRY_COMPARE_WITH_TIMEOUT(int(shown.visible().size()), 1, TestSupport::scaledTimeout(30000));

        QCOMPARE(run(console.view.page(), QStringLiteral("later()")), QVariant(true));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server.requestsFor(QStringLiteral("/later")) > laterBefore, TestSupport::scaledTimeout(30000));
        QCOMPARE(int(shown.visible().size()), 1);
        QCOMPARE(shown.visible().constFirst()->view()->title(), QStringLiteral("held"));
        QCOMPARE(run(console.view.page(), QStringLiteral("window.w.closed")), QVariant(false));
        QVERIFY(!log.contains(QStringLiteral("closing a window unshown")));
    }

    // The site's page is in the middle of its call to open an address (its note is said, the call
    // not yet over) when a frame of another origin, clicked, opens the same address without an
    // opener. The frame's request matches the site's note, but its window never shows; the site's
    // window, asked for next, does.
    void aClickedFrameAtTheSitesCallWithoutOpener()
    {
        RealInput input;
        if (!input.isAvailable())
            QSKIP("no X server with the XTest extension");
        m_server.setPage(QStringLiteral("/child"),
            QStringLiteral("<script>document.title = 'child of ' + (window.name || 'no name');</script>"));
        m_server.setPage(QStringLiteral("/call-live"), QStringLiteral("no"));
        // Pressed, the frame waits until the site's call is live, then opens the address.
        m_server.setPage(QStringLiteral("/clicked"),
            QStringLiteral("<body style=\"margin:0;height:100vh\">frame<script>"
                           "function ask(path) { var x = new XMLHttpRequest(); x.open('GET', path, false); x.send();"
                           " return x.responseText; }"
                           "document.addEventListener('mousedown', function () { new Image().src = '/pressed-frame';"
                           " (function wait() { if (ask('/call-live') !== 'yes') { setTimeout(wait, 10); return; }"
                           "  var x = window.open('%SITE%/child', '_blank', 'noopener');"
                           "  ask('/frame-opened?null=' + (x === null)); })(); });</script></body>"));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body style=\"margin:0\">"
                           "<div style=\"position:fixed;left:0;top:0;width:50%;height:100%\">console</div>"
                           "<iframe onload=\"window.frameLoaded = true\" src=\"%EVIL%/clicked\""
                           " style=\"border:0;position:fixed;left:50%;top:0;width:50%;height:100%\"></iframe></body>"));
        Console console(m_server.site());
        WebConsoleTest::ShownWindows shown;
        const int openedBefore = m_server.requestsFor(QStringLiteral("/frame-opened"));
        QVERIFY(console.load(m_server.site(kConsolePath)));
        QVERIFY(waitFor(console.view.page(), QStringLiteral("window.frameLoaded === true"), true));
        console.view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&console.view, TestSupport::scaledTimeout(5000)));
        QVERIFY(input.clickWhenPainted(console.view, QPoint(600, 300), m_server, console.paints,
            QStringLiteral("/clicked"), QStringLiteral("/pressed-frame")));

        // The site's call begins as its window script begins one: with its note.
        const QString address = QStringLiteral("location.origin + '/child'");
        QCOMPARE(run(console.view.page(), QStringLiteral("prompt('halvard:window-open', %1); true").arg(address)),
            QVariant(true));
        m_server.setPage(QStringLiteral("/call-live"), QStringLiteral("yes"));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server.requestsFor(QStringLiteral("/frame-opened")) > openedBefore, TestSupport::scaledTimeout(30000));
        QCOMPARE(run(console.view.page(),
                     QStringLiteral("window.w = window.open('/child', 'site-pane');"
                                    " prompt('halvard:window-opened', %1); true")
                         .arg(address)),
            QVariant(true));

        QTRY_VERIFY_WITH_TIMEOUT(
            windowTitles(console.registry).contains(QStringLiteral("child of site-pane")), FirstPaints::hangGuardMs());
        QTRY_COMPARE_WITH_TIMEOUT(int(shown.visible().size()), 1, TestSupport::scaledTimeout(30000));
        // Every window the frame's request made is gone, unshown.
        QTRY_COMPARE_WITH_TIMEOUT(int(webWindows(console.registry).size()), 1, TestSupport::scaledTimeout(30000));
        QVERIFY2(!shown.titles.contains(QStringLiteral("child of no name")), qPrintable(shown.titles.join(u',')));
        QCOMPARE(shown.visible().constFirst()->view()->title(), QStringLiteral("child of site-pane"));
        QCOMPARE(run(console.view.page(), QStringLiteral("!window.w.closed && window.w.document.title")),
            QVariant(QStringLiteral("child of site-pane")));
    }

    // The site's page opens many windows at once whose first documents do not come: only a handful
    // wait to show who asked for them, the others are refused before the engine makes them.
    void aHandfulOfWindowsWaitAtOnce()
    {
        const int calls = 20;
        m_server.setPage(QStringLiteral("/never"), QStringLiteral("<title>never</title>"));
        m_server.setDelay(QStringLiteral("/never"), 600000);
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><script>function openAll() { for (var i = 0; i < %1; ++i)"
                           " window.open('/never?n=' + i, 'pane' + i); return true; }</script>")
                .arg(calls));
        Console console(m_server.site());
        TestSupport::LogCapture log;
        QVERIFY(console.load(m_server.site(kConsolePath)));
        console.view.page()->runJavaScript(QStringLiteral("openAll()"));
        const auto decided = [&] {
            return WebConsoleTest::countLines(log, QStringLiteral("opening the site's window"))
                + WebConsoleTest::countLines(log, QStringLiteral("refusing a window while too many wait"));
        };
        QTRY_COMPARE_WITH_TIMEOUT(decided(), calls, FirstPaints::hangGuardMs());
        const int waiting = int(webWindows(console.registry).size());
        QCOMPARE(WebConsoleTest::countLines(log, QStringLiteral("opening the site's window")), waiting);
        QVERIFY2(waiting > 0 && waiting <= 16, qPrintable(QString::number(waiting)));
        for (WebWindow* window : webWindows(console.registry))
            QVERIFY(!window->isVisible());
    }
};

HALVARD_CONSOLE_ENGINE_TEST_MAIN(TestHeldWindows)
#include "test_heldwindows.moc"
