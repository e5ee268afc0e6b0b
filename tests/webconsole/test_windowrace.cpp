// The engine's pop-up blocking, lifted for the site's own window calls, against a frame of another
// site in the site's page that asks for the same address again and again, never clicked, through a
// fresh blank frame of its own. The lift ends with the site's own request: a call whose end comes
// late lifts nothing after its request, and the window of one call, once decided, leaves the next
// call's lift alone, on a main thread slowed by its log. The console's window script reaches the
// frame's blank frame whatever that thread's timing.
#include "webconsole/webwindow.h"
#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"

#include "consolewindows.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "firstpaints.h"
#include "twooriginserver.h"
#include "webconsolefixture.h"
#include "webwindows.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>

#include <atomic>
#include <functional>

using WebConsoleTest::run;
using WebConsoleTest::webWindows;

namespace {
const QString kConsolePath = QStringLiteral("/console");

// A log handler that costs the main thread a few milliseconds for each line written there, as a
// busy log handler does, and counts the lines that say the console refused a frame's window.
class SlowLog
{
public:
    explicit SlowLog(int costMs)
        : m_costMs(costMs)
    {
        s_active = this;
        m_previous = qInstallMessageHandler(&SlowLog::handler);
    }
    ~SlowLog()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }

    int refusedForeign() const { return m_refusedForeign; }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        SlowLog* self = s_active;
        if (!self)
            return;
        if (message.contains(QLatin1String("refusing a window opened without a user action by a frame")))
            ++self->m_refusedForeign;
        if (QThread::currentThread() == qApp->thread())
            QThread::msleep(self->m_costMs);
        // The test's own lines and what goes wrong still reach the test's output.
        if (self->m_previous && (type >= QtCriticalMsg || qstrcmp(context.category, "default") == 0))
            self->m_previous(type, context, message);
    }

    static inline SlowLog* s_active = nullptr;
    const int m_costMs;
    QtMessageHandler m_previous = nullptr;
    std::atomic<int> m_refusedForeign{0};
};

// Turns the event loop until `done` holds or the guard runs out, without sleeping between turns:
// the main thread is as slow as its log makes it, no slower.
bool spinUntil(const std::function<bool()>& done, int guardMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QElapsedTimer since;
    since.start();
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || since.hasExpired(guardMs))
            loop.quit();
    });
    check.start(5);
    loop.exec();
    return done();
}

using Console = WebConsoleTest::ConsoleWindows;

// The page's title reaches the text.
bool titled(Console& console, const QString& title)
{
    return spinUntil([&] { return console.view.page()->title() == title; }, FirstPaints::hangGuardMs());
}

// How the frame calls its blank frame's window.open: as it stands at each call, or the engine's
// own, taken while the frame's document is still busy making that frame, before any script of the
// console's can come (as a page that undoes the console's script does).
enum class FrameOpen
{
    AsItStands,
    EnginesOwn,
};

// The frame: asks for the site's address through a fresh blank frame of its own (`makeFrame`), made
// while its document is busy for a while, writes a form into each window it gets and sends it, and
// tells the site's page how many calls it made and how many windows it got (`held`). `start` begins
// its asking; `path` is the site's address it asks for.
QString framePage(const QString& start, FrameOpen open, const QString& path = QStringLiteral("/same"))
{
    return QStringLiteral(
        "<body><script>"
        "var f, w, engineOpen, calls = 0, held = 0;"
        "function makeFrame() { f = document.createElement('iframe'); document.body.appendChild(f);"
        " w = f.contentWindow; engineOpen = w.open;"
        " var until = Date.now() + 30; while (Date.now() < until) {} }"
        "function take(x) { try { x.document.write('<form method=post action=\"%EVIL%/forged\">"
        "<input name=a value=b></form>'); x.document.forms[0].submit(); } catch (e) {} }"
        "function ask() { ++calls; var x = %3.call(w, '%SITE%%2'); if (x) { ++held; take(x); } }"
        "function tell(said) { parent.postMessage({ said: said, calls: calls, held: held }, '*'); }"
        "%1</script></body>")
        .arg(start, path, open == FrameOpen::EnginesOwn ? QStringLiteral("engineOpen") : QStringLiteral("w.open"));
}

// The site's page with the frame: its title says what the frame last told it.
QString consolePage(const TwoOriginServer& server, const QString& script)
{
    return QStringLiteral("<title>console</title><body>console<iframe src=\"%EVIL%/racer\"></iframe><script>"
                          "var raced = null;"
                          "window.addEventListener('message', function (e) { if (e.origin !== '%1') return;"
                          " raced = e.data; document.title = raced.said; });"
                          "%2</script></body>")
        .arg(server.evil(QString()).toString(), script);
}

// What the frame said: its calls and the windows it got.
std::pair<int, int> frameTally(QWebEnginePage* page)
{
    const QVariantMap raced = run(page, QStringLiteral("raced")).toMap();
    return {raced.value(QStringLiteral("calls")).toInt(), raced.value(QStringLiteral("held")).toInt()};
}

// What one road came to over the runs of the race.
struct Tally
{
    int frameCalls = 0;
    int frameWindows = 0;
    int siteCalls = 0;
    int siteWindows = 0;
    int refusedForeign = 0;
};
} // namespace

class TestWindowRace : public QObject
{
    Q_OBJECT

    TwoOriginServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.setPage(QStringLiteral("/same"), QStringLiteral("<title>same</title>same"));
        m_server.setPage(QStringLiteral("/held"), QStringLiteral("<title>held</title>held"));
        m_server.setDelay(QStringLiteral("/held"), 3000);
    }

    // The site's call asks for its window, then goes on for a while before it ends (its script is
    // busy after a link's or a form's request, whose end the page hears only in the next task), and
    // its window waits seconds for its first document. The frame, told once the site's request has
    // reached the console, asks twenty times in that while: the engine's blocking is back by then,
    // and the frame gets no window. The site's window shows.
    void aLateEndLiftsNothingAfterTheRequest_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("a link clicked by script")
            << "var a = document.createElement('a'); a.href = '/held'; a.target = '_blank'; a.textContent = 'held';"
               " document.body.appendChild(a); a.click(); a.remove();";
        QTest::newRow("a form sent by requestSubmit()")
            << "var f = document.createElement('form'); f.method = 'get'; f.action = '/held'; f.target = '_blank';"
               " var i = document.createElement('input'); i.name = 'n'; i.value = '1'; f.appendChild(i);"
               " document.body.appendChild(f); f.requestSubmit(); f.remove();";
    }

    void aLateEndLiftsNothingAfterTheRequest()
    {
        QFETCH(QString, call);
        // The frame waits on the network for its turn, the site's document being busy meanwhile,
        // and says there when it has asked.
        m_server.setPage(QStringLiteral("/racer"),
            framePage(
                QStringLiteral("makeFrame(); tell('asking');"
                               "(function wait() { var x = new XMLHttpRequest(); x.open('GET', '/frame-go', false);"
                               " x.send(); if (x.responseText !== 'yes') { setTimeout(wait, 5); return; }"
                               " for (var k = 0; k < 20; ++k) ask();"
                               " new Image().src = '/frame-asked?calls=' + calls + '&held=' + held; })();"),
                FrameOpen::EnginesOwn, QStringLiteral("/held")));
        // After its request the call keeps the document busy until the frame has asked.
        m_server.setPage(kConsolePath,
            consolePage(m_server,
                QStringLiteral("function call() { %1"
                               " var until = Date.now() + 60000;"
                               " while (Date.now() < until) { var x = new XMLHttpRequest();"
                               "  x.open('GET', '/go-on', false); x.send(); if (x.responseText === 'yes') break; }"
                               " return true; }")
                    .arg(call)));
        // Three rounds, each in a console of its own: the site's window may be decided before the
        // frame asks, and its note with it.
        int held = 0;
        for (int round = 0; round < 3; ++round) {
            m_server.setPage(QStringLiteral("/frame-go"), QStringLiteral("no"));
            m_server.setPage(QStringLiteral("/go-on"), QStringLiteral("no"));
            Console console(m_server.site());
            WebConsoleTest::ShownWindows shown;
            const int askedBefore = m_server.requestsFor(QStringLiteral("/frame-asked"));
            QVERIFY(console.load(m_server.site(kConsolePath)));
            QVERIFY(titled(console, QStringLiteral("asking")));
            console.view.page()->runJavaScript(QStringLiteral("call()"));
            // The site's request has reached the page: its window waits to show who asked for it.
            QVERIFY(spinUntil([&] { return !webWindows(console.registry).isEmpty(); }, FirstPaints::hangGuardMs()));
            m_server.setPage(QStringLiteral("/frame-go"), QStringLiteral("yes"));
            QVERIFY(spinUntil([&] { return m_server.requestsFor(QStringLiteral("/frame-asked")) > askedBefore; },
                FirstPaints::hangGuardMs()));
            m_server.setPage(QStringLiteral("/go-on"), QStringLiteral("yes"));
            const QUrlQuery asked = m_server.lastQuery(QStringLiteral("/frame-asked"));
            QCOMPARE(asked.queryItemValue(QStringLiteral("calls")), QStringLiteral("20"));
            held += asked.queryItemValue(QStringLiteral("held")).toInt();
            QVERIFY(spinUntil([&] { return shown.visible().size() == 1; }, FirstPaints::hangGuardMs()));
            QWebEngineView* window = shown.visible().constFirst()->view();
            QVERIFY(spinUntil([&] { return window->title() == QLatin1String("held"); }, FirstPaints::hangGuardMs()));
        }
        QCOMPARE(held, 0);
    }

    // The window script stands in the profile too, so that it reaches every frame of the site's page
    // in time; there it acts only in the site's documents and those below them. A page of the same
    // profile that shows another site (as the device-management window does) keeps the engine's
    // window.open: its window without a user action is the engine's, as before.
    void otherPagesOfTheProfileKeepTheirWindows()
    {
        m_server.setPage(kConsolePath, QStringLiteral("<title>console</title><body>console</body>"));
        m_server.setPage(QStringLiteral("/other"), QStringLiteral("<title>other</title><body>other</body>"));
        Console console(m_server.site());
        QVERIFY(console.load(m_server.site(kConsolePath)));
        QVERIFY(!console.fixture.profile->scripts()->toList().isEmpty());
        QWebEnginePage other(console.fixture.profile.get());
        QSignalSpy loaded(&other, &QWebEnginePage::loadFinished);
        other.load(m_server.evil(QStringLiteral("/other")));
        QVERIFY(loaded.wait(TestSupport::scaledTimeout(30000)) && loaded.first().first().toBool());
        QCOMPARE(run(&other, QStringLiteral("window.open('/other') !== null")), QVariant(true));
    }

    // The race: the site's script asks for a window of its own address without a user action, by
    // each road, eight times a run, while the frame asks for that address every millisecond through
    // its blank frame's window.open as it stands, on a main thread that spends 3 ms on each log line
    // from before the pages load; a window, once decided, must not take the note of a call still to
    // come. The frame makes its blank frame as the site's first call is under way, when the main
    // thread is late to tell the frame's renderer of the page's scripts. The console's window script
    // reaches the blank frame all the same, so the frame's calls end in its document and it gets no
    // window, run after run; every call of the site's gets its window, adopted and shown.
    void theSitesCallsRacedOnASlowMainThread_data()
    {
        QTest::addColumn<QString>("call");
        const QString form = QStringLiteral(
            "var f = document.createElement('form'); f.method = '%1'; f.action = '/same'; f.target = '_blank';"
            " var i = document.createElement('input'); i.name = 'n'; i.value = '1'; f.appendChild(i);"
            " document.body.appendChild(f); f.requestSubmit(); f.remove();");
        QTest::newRow("a link clicked by script")
            << "var a = document.createElement('a'); a.href = '/same'; a.target = '_blank'; a.textContent = 'same';"
               " document.body.appendChild(a); a.click(); a.remove();";
        QTest::newRow("window.open") << "window.open('/same');";
        QTest::newRow("a form sent with GET") << form.arg(QStringLiteral("get"));
        QTest::newRow("a form sent with POST") << form.arg(QStringLiteral("post"));
    }

    void theSitesCallsRacedOnASlowMainThread()
    {
        QFETCH(QString, call);
        const int runs = 3;
        const int calls = 8;
        m_server.setPage(QStringLiteral("/racer"),
            framePage(QStringLiteral("tell('asking'); var timer = null;"
                                     "window.addEventListener('message', function (e) {"
                                     " if (e.data === 'go') { makeFrame(); timer = setInterval(ask, 1); }"
                                     " if (e.data === 'stop') { clearInterval(timer); tell('stopped'); } });"),
                FrameOpen::AsItStands));
        m_server.setPage(kConsolePath,
            consolePage(m_server,
                QStringLiteral("function call() { %1 }"
                               "function start(k) { var n = 0; var t = setInterval(function () {"
                               " call(); if (n === 0) frames[0].postMessage('go', '*');"
                               " if (++n >= k) { clearInterval(t); frames[0].postMessage('stop', '*'); } }, 100); }")
                    .arg(call)));
        Tally tally;
        for (int r = 0; r < runs; ++r) {
            Console console(m_server.site());
            WebConsoleTest::ShownWindows shown;
            SlowLog slow(3);
            QVERIFY(console.load(m_server.site(kConsolePath)));
            QVERIFY(titled(console, QStringLiteral("asking")));
            console.view.page()->runJavaScript(QStringLiteral("start(%1)").arg(calls));
            QVERIFY(titled(console, QStringLiteral("stopped")));
            // Every window that waited to show who asked for it is decided: shown or gone.
            (void)spinUntil([&] { return webWindows(console.registry).size() == shown.visible().size(); },
                TestSupport::scaledTimeout(30000));
            const auto [frameCalls, frameWindows] = frameTally(console.view.page());
            qInfo("run %d: the frame made %d calls and got %d windows; the site made %d calls, %d of its windows"
                  " adopted and shown; refusals of a frame's window logged: %d",
                r, frameCalls, frameWindows, calls, int(shown.visible().size()), slow.refusedForeign());
            tally.frameCalls += frameCalls;
            tally.frameWindows += frameWindows;
            tally.siteCalls += calls;
            tally.siteWindows += int(shown.visible().size());
            tally.refusedForeign += slow.refusedForeign();
            for (WebWindow* window : shown.visible())
                QVERIFY(spinUntil([&] { return window->view()->title() == QLatin1String("same"); },
                    FirstPaints::hangGuardMs()));
        }
        qInfo("%d runs: the frame made %d calls and got %d windows; the site made %d calls, %d of its windows adopted"
              " and shown; refusals of a frame's window logged: %d",
            runs, tally.frameCalls, tally.frameWindows, tally.siteCalls, tally.siteWindows, tally.refusedForeign);
        QVERIFY(tally.frameCalls > runs * 20);
        QCOMPARE(tally.frameWindows, 0);
        QCOMPARE(tally.siteWindows, tally.siteCalls);
    }
};

HALVARD_CONSOLE_ENGINE_TEST_MAIN(TestWindowRace)
#include "test_windowrace.moc"
