// The real console program from process start to its home page painted with the channel connected,
// signed in from a stored token against the stand-in back end, against a minimal QWebEngineView
// program from process start to the same page painted, in alternating rounds. Both run with the web
// engine's debugging port open, which the console's side needs to be read. Memory is taken over each
// whole process tree (renderer and helpers included): the peak resident set, sampled while it
// starts, and the proportional set (PSS, shared pages split between their processes) once it has
// settled. The last line is "RESULT ...".
#include "benchstats.h"
#include "processtree.h"

#include "devbackendfixture.h"
#include "mainwindow/consoleprocess.h"
#include "support/testmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>
#include <functional>

namespace {

// True in a document once it has been painted: the engine records "first-paint" when the first
// frame with the document's content is presented, which a hidden view never does.
const char kPainted[] = "performance.getEntriesByType('paint').some(e => e.name === 'first-paint')";
constexpr double kTimeCeiling = 1.3;
constexpr double kPssCeilingMb = 300;

struct Round
{
    double seconds = -1;
    double peakMb = 0; // largest sampled sum of resident sets over the tree
    double hwmMb = 0;  // each process's own peak, summed: an upper bound
    double pssMb = 0;  // proportional set, summed over the tree once settled
};

// Samples the tree's resident memory until the program is ready, then for a moment longer, as the
// renderer keeps working after the load.
Round measure(const std::function<qint64()>& pid, const std::function<bool()>& ready)
{
    Round round;
    QElapsedTimer timer;
    timer.start();
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (pid() > 0)
            round.peakMb = std::max(round.peakMb, ProcessTree::sumMb(pid(), QStringLiteral("status"), QStringLiteral("VmRSS")));
    });
    sampler.start(20);
    if (!ready())
        return round;
    round.seconds = double(timer.nsecsElapsed()) / 1e9;
    QTest::qWait(500);
    sampler.stop();
    round.hwmMb = ProcessTree::sumMb(pid(), QStringLiteral("status"), QStringLiteral("VmHWM"));
    round.pssMb = ProcessTree::sumMb(pid(), QStringLiteral("smaps_rollup"), QStringLiteral("Pss"));
    return round;
}

int minimalView(const QUrl& page)
{
    QWebEngineView view;
    view.resize(1280, 800);
    view.show();
    // Asked as often as the console's side is asked through the debugging port.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &view, [&] {
        view.page()->runJavaScript(QString::fromLatin1(kPainted), [&](const QVariant& painted) {
            if (!painted.toBool() || !poll.isActive())
                return;
            poll.stop();
            std::fputs("READY\n", stdout), std::fflush(stdout);
        });
    });
    QObject::connect(&view, &QWebEngineView::loadFinished, &poll, [&] { poll.start(10); });
    view.load(page);
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--minimal") == 0) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QApplication app(argc, argv);
        return minimalView(QUrl(QString::fromLocal8Bit(argv[2])));
    }
    if (qEnvironmentVariableIsEmpty("HALVARD_BINARY_DIR"))
        qputenv("HALVARD_BINARY_DIR", HALVARD_BINARY_DIR);
    TestSupport::TestEnvironment environment; // private home and settings, engine allowed as root
    QApplication app(argc, argv);

    TestSupport::DevBackendFixture backend;
    if (!backend.start() || !TestSupport::storeSignIn(TestSupport::makeSignInToken(QStringLiteral("en_US")))) {
        std::fprintf(stderr, "bench_consolestart: the back end or the stored sign-in failed\n");
        return 1;
    }
    const QUrl site = backend.siteUrl();

    const int rounds = 5;
    std::vector<double> consoleS, consoleMb, consoleHwm, consolePss, minimalS, minimalMb, minimalHwm, minimalPss;
    for (int i = 0; i < rounds; ++i) {
        // Alternating order, so that neither side always meets a warmer machine.
        for (int arm = 0; arm < 2; ++arm) {
            if ((arm + i) % 2 == 0) {
                TestSupport::ConsoleProcess console(site);
                const Round r = measure([&] { return console.process().process().processId(); },
                    [&] {
                        // Connected and painted on the page that the stored sign-in loads, not the
                        // plain Site before it.
                        return console.start() && console.waitForConnectedPage(60000)
                            && console.waitFor(QStringLiteral("new URLSearchParams(location.search).has('vrm-token')"
                                                              " && window.__standin.connected() && %1")
                                                   .arg(QLatin1String(kPainted)),
                                true, 60000);
                    });
                if (r.seconds < 0) {
                    std::fprintf(stderr, "bench_consolestart: the console did not connect and paint signed in\n%s\n",
                        qPrintable(console.output().right(3000)));
                    return 1;
                }
                consoleS.push_back(r.seconds), consoleMb.push_back(r.peakMb), consoleHwm.push_back(r.hwmMb);
                consolePss.push_back(r.pssMb);
                console.terminate();
            } else {
                QProcess minimal;
                minimal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"),
                    QStringLiteral("127.0.0.1:%1").arg(TestSupport::ConsoleProcess::freeLoopbackPort()));
                minimal.setProcessEnvironment(environment);
                QByteArray out;
                const Round r = measure([&] { return minimal.processId(); }, [&] {
                    minimal.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--minimal"), site.toString() });
                    return QTest::qWaitFor([&] {
                        out += minimal.readAllStandardOutput();
                        return out.contains("READY") || minimal.state() == QProcess::NotRunning;
                    }, 60000) && minimal.state() == QProcess::Running;
                });
                if (r.seconds < 0) {
                    std::fprintf(stderr, "bench_consolestart: the minimal view did not paint the page\n");
                    return 1;
                }
                minimalS.push_back(r.seconds), minimalMb.push_back(r.peakMb), minimalHwm.push_back(r.hwmMb);
                minimalPss.push_back(r.pssMb);
                minimal.kill();
                minimal.waitForFinished(10000);
            }
        }
    }
    using BenchStats::median;
    BenchStats::print("halvard start to painted home page, channel connected", consoleS, "s");
    BenchStats::print("halvard peak resident, process tree (sampled)", consoleMb, "MB");
    BenchStats::print("halvard summed per-process peaks", consoleHwm, "MB");
    BenchStats::print("halvard proportional set, process tree (settled)", consolePss, "MB");
    BenchStats::print("minimal view start to painted page", minimalS, "s");
    BenchStats::print("minimal view peak resident, process tree (sampled)", minimalMb, "MB");
    BenchStats::print("minimal view summed per-process peaks", minimalHwm, "MB");
    BenchStats::print("minimal view proportional set, process tree (settled)", minimalPss, "MB");
    std::printf("RESULT console_s=%.3f minimal_s=%.3f time_ratio=%.2f console_pss_mb=%.0f minimal_pss_mb=%.0f "
                "ceiling=%.1f pss_ceiling_mb=%.0f console_peak_mb=%.0f console_hwm_mb=%.0f minimal_peak_mb=%.0f "
                "minimal_hwm_mb=%.0f ratio_mb=%.2f\n",
        median(consoleS), median(minimalS), median(consoleS) / median(minimalS), median(consolePss),
        median(minimalPss), kTimeCeiling, kPssCeilingMb, median(consoleMb), median(consoleHwm), median(minimalMb),
        median(minimalHwm), median(consoleMb) / median(minimalMb));
    return 0;
}
