// A frame of another origin inside the site's page that calls window.open() in a loop. Each call
// the engine takes costs it a window's contents before the console sees the request; the console
// page must go on answering, and the site's own window must still open afterwards. The test runs
// in a process of its own: the cost it measures is the whole process's.
#include "webconsole/webwindow.h"
#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"

#include "core/appsettings.h"
#include "support/logcapture.h"
#include "support/testmain.h"
#include "realinput.h"
#include "twooriginserver.h"
#include "webconsolefixture.h"
#include "webwindows.h"
#include "bench/processtree.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

#include <unistd.h>

#include <limits>
#include <memory>

using WebConsoleTest::run;
using WebConsoleTest::waitFor;
using WebConsoleTest::windowTitles;

namespace {
const QString kConsolePath = QStringLiteral("/console");

// CPU time, in milliseconds, that the process has used.
qint64 cpuMs(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = file.readAll();
    // The fields after the command's closing parenthesis: state, ppid, ... utime (14), stime (15).
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() < 13 ? 0 : (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

// The console's process: the browser's side of the engine.
qint64 ownCpuMs()
{
    return cpuMs(getpid());
}

// The engine's zygote, renderers and utility processes.
qint64 descendantsCpuMs()
{
    qint64 total = 0;
    for (const qint64 pid : ProcessTree::pids(getpid()))
        total += pid == getpid() ? 0 : cpuMs(pid);
    return total;
}
} // namespace

class TestWindowLoop : public QObject
{
    Q_OBJECT

    TwoOriginServer m_server;

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }

    void aLoopOfWindowsCannotFreezeTheConsole_data()
    {
        QTest::addColumn<bool>("click");
        QTest::addColumn<QString>("call");
        const QString open = QStringLiteral("if (!window.open('%SITE%/?' + i)) ++refused;");
        // The links of a page open windows too, without window.open().
        const QString link = QStringLiteral("var a = document.createElement('a'); a.target = '_blank';"
                                            " a.href = '%SITE%/?' + i; a.click();");
        QTest::newRow("window.open, no click") << false << open;
        QTest::newRow("window.open, a click in the frame") << true << open;
        QTest::newRow("links, no click") << false << link;
        QTest::newRow("links, a click in the frame") << true << link;
    }

    void aLoopOfWindowsCannotFreezeTheConsole()
    {
        QFETCH(bool, click);
        QFETCH(QString, call);
        RealInput input;
        if (!input.isAvailable())
            QSKIP("no X server with the XTest extension");
        constexpr int kCalls = 500;
        m_server.setPage(QStringLiteral("/child"), QStringLiteral("<title>child</title>"));
        m_server.setPage(QStringLiteral("/looper"),
            QStringLiteral("<body style=\"margin:0;height:100vh\"><script>function loop() {"
                           " var t0 = performance.now(), refused = 0;"
                           " for (var i = 0; i < %1; ++i) { %3 }"
                           " new Image().src = '/looped?ms=' + Math.round(performance.now() - t0) + '&refused=' + refused; }"
                           " %2</script></body>")
                .arg(kCalls)
                .arg(click ? QStringLiteral("document.addEventListener('mousedown', function () {"
                                            " new Image().src = '/pressed-frame'; loop(); });")
                           : QStringLiteral("loop();"))
                .arg(call));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body style=\"margin:0\">"
                           "<div style=\"position:fixed;left:0;top:0;width:50%;height:100%\"></div><script>"
                           "document.addEventListener('mousedown', function (e) { if (e.clientX >= innerWidth / 2) return;"
                           " new Image().src = '/pressed-site'; window.open('/child'); });"
                           "function addFrame() { var f = document.createElement('iframe');"
                           " f.onload = function () { window.frameLoaded = true; }; f.src = '%EVIL%/looper';"
                           " f.style = 'border:0;position:fixed;left:50%;top:0;width:50%;height:100%';"
                           " document.body.appendChild(f); return true; }</script></body>"));
        WebConsoleFixture fixture(m_server.site());
        WebWindowRegistry registry(nullptr);
        WebZeruvevView view(WebZeruvevView::IntegrationSettings{true, 0, QString(), WebZeruvevPage::Master},
            fixture.profile.get(), QPointer<AppSettings>(fixture.settings.get()), nullptr, fixture.language.get(),
            fixture.theme.get(), nullptr, &registry, nullptr);
        view.resize(800, 600);
        view.show();
        TestSupport::LogCapture log;
        QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
        view.load(m_server.site(kConsolePath));
        QVERIFY(loaded.wait(30000));
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));

        const int loopedBefore = m_server.requestsFor(QStringLiteral("/looped"));
        const qint64 cpuBefore = descendantsCpuMs();
        const qint64 ownBefore = ownCpuMs();
        QElapsedTimer watch;
        watch.start();
        QCOMPARE(run(view.page(), QStringLiteral("addFrame()")), QVariant(true));
        if (click) {
            QVERIFY(waitFor(view.page(), QStringLiteral("window.frameLoaded === true"), true));
            QVERIFY(input.clickUntilReported(view, QPoint(600, 300), m_server, QStringLiteral("/pressed-frame")));
        }
        // The console's page answers throughout, while the loop runs and after it.
        qint64 slowest = 0;
        while (watch.elapsed() < 10000) {
            QElapsedTimer answer;
            answer.start();
            const bool answered = run(view.page(), QStringLiteral("1 + 1")) == QVariant(2);
            slowest = std::max(slowest, answered ? answer.elapsed() : std::numeric_limits<qint64>::max());
            QTest::qWait(100);
        }
        const qint64 cpuMs = descendantsCpuMs() - cpuBefore;
        const qint64 ownMs = ownCpuMs() - ownBefore;
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requestsFor(QStringLiteral("/looped")) > loopedBefore, 30000);
        const QUrlQuery looped = m_server.lastQuery(QStringLiteral("/looped"));
        // The measurement, for the record; the log capture keeps Qt's own messages.
        std::fprintf(stdout, "%s\n", qPrintable(QStringLiteral("%1 calls: loop %2 ms, %3 refused in the page; slowest answer %4 ms;"
                                            " engine processes %5 ms of CPU, the console's process %8 ms, in %6 ms (%7 %, %9 %)")
                                 .arg(kCalls)
                                 .arg(looped.queryItemValue(QStringLiteral("ms")),
                                     looped.queryItemValue(QStringLiteral("refused")))
                                 .arg(slowest)
                                 .arg(cpuMs)
                                 .arg(watch.elapsed())
                                 .arg(100 * cpuMs / std::max<qint64>(1, watch.elapsed()))
                                 .arg(ownMs)
                                 .arg(100 * ownMs / std::max<qint64>(1, watch.elapsed()))));
        QVERIFY2(slowest < 1000, qPrintable(QStringLiteral("slowest answer %1 ms").arg(slowest)));
        // A click lets the frame open one window of the site's, in a page of the console's own.
        QVERIFY(windowTitles(registry).size() <= (click ? 1 : 0));
        registry.closeAll();

        // The site's own window still opens for the user's click.
        QVERIFY(input.clickUntilReported(view, QPoint(200, 300), m_server, QStringLiteral("/pressed-site")));
        QTRY_VERIFY_WITH_TIMEOUT(windowTitles(registry).contains(QStringLiteral("child")), 30000);
        registry.closeAll();
    }
};

HALVARD_WEBENGINE_TEST_MAIN(TestWindowLoop)
#include "test_windowloop.moc"
