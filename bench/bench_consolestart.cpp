// The real console program from process start to its home page loaded with the channel connected,
// signed in from a stored token against the stand-in back end: wall time and the peak resident
// memory of its whole process tree (renderer included), sampled while it starts, against a minimal
// QWebEngineView program loading the same page, in alternating rounds. The last line is "RESULT ...".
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

struct Round
{
    double seconds = -1;
    double peakMb = 0; // largest sampled sum of resident sets over the tree
    double hwmMb = 0;  // each process's own peak, summed: an upper bound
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
    return round;
}

int minimalView(const QUrl& page)
{
    QWebEngineView view;
    view.resize(1280, 800);
    view.show();
    QObject::connect(&view, &QWebEngineView::loadFinished, [] { std::fputs("READY\n", stdout), std::fflush(stdout); });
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
    std::vector<double> consoleS, consoleMb, consoleHwm, minimalS, minimalMb, minimalHwm;
    for (int i = 0; i < rounds; ++i) {
        // Alternating order, so that neither side always meets a warmer machine.
        for (int arm = 0; arm < 2; ++arm) {
            if ((arm + i) % 2 == 0) {
                TestSupport::ConsoleProcess console(site);
                const Round r = measure([&] { return console.process().process().processId(); },
                    [&] {
                        // Connected on the page that the stored sign-in loads, not the plain Site before it.
                        return console.start() && console.waitForConnectedPage(60000)
                            && console.waitFor(QStringLiteral("new URLSearchParams(location.search).has('vrm-token')"
                                                              " && window.__standin.connected()"),
                                true, 60000);
                    });
                if (r.seconds < 0) {
                    std::fprintf(stderr, "bench_consolestart: the console did not connect signed in\n%s\n",
                        qPrintable(console.output().right(3000)));
                    return 1;
                }
                consoleS.push_back(r.seconds), consoleMb.push_back(r.peakMb), consoleHwm.push_back(r.hwmMb);
                console.terminate();
            } else {
                QProcess minimal;
                minimal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                QByteArray out;
                const Round r = measure([&] { return minimal.processId(); }, [&] {
                    minimal.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--minimal"), site.toString() });
                    return QTest::qWaitFor([&] {
                        out += minimal.readAllStandardOutput();
                        return out.contains("READY") || minimal.state() == QProcess::NotRunning;
                    }, 60000) && minimal.state() == QProcess::Running;
                });
                if (r.seconds < 0) {
                    std::fprintf(stderr, "bench_consolestart: the minimal view did not load\n");
                    return 1;
                }
                minimalS.push_back(r.seconds), minimalMb.push_back(r.peakMb), minimalHwm.push_back(r.hwmMb);
                minimal.kill();
                minimal.waitForFinished(10000);
            }
        }
    }
    using BenchStats::median;
    BenchStats::print("halvard start to connected home page", consoleS, "s");
    BenchStats::print("halvard peak resident, process tree (sampled)", consoleMb, "MB");
    BenchStats::print("halvard summed per-process peaks", consoleHwm, "MB");
    BenchStats::print("minimal view start to loaded page", minimalS, "s");
    BenchStats::print("minimal view peak resident, process tree (sampled)", minimalMb, "MB");
    BenchStats::print("minimal view summed per-process peaks", minimalHwm, "MB");
    std::printf("RESULT console_s=%.3f console_peak_mb=%.0f console_hwm_mb=%.0f minimal_s=%.3f minimal_peak_mb=%.0f "
                "minimal_hwm_mb=%.0f ratio_s=%.2f ratio_mb=%.2f\n",
        median(consoleS), median(consoleMb), median(consoleHwm), median(minimalS), median(minimalMb),
        median(minimalHwm), median(consoleS) / median(minimalS), median(consoleMb) / median(minimalMb));
    return 0;
}
