// The real console program from process start to its home page painted with the channel connected,
// signed in from a stored token against the stand-in back end, against a minimal QWebEngineView
// program from process start to the same signed-in page painted, in alternating rounds. Neither
// program is asked anything while it starts: the stand-in's home page reports its own first paint
// and its channel coming up to the back end (started to record such marks), which keeps the time
// each report arrives on the machine's monotonic clock; the bench reads the marks from the back end
// and counts from just before the program's start to the last mark it needs. Both run with the web
// engine's debugging port open, as the console's test harness starts it, though nothing connects
// to it. Memory is taken over each whole process tree (renderer and helpers included): the peak
// resident set, sampled while it starts, and the proportional set (PSS, shared pages split between
// their processes) once it has settled. The last line is "RESULT ...".
#include "benchstats.h"
#include "processtree.h"

#include "devbackendfixture.h"
#include "mainwindow/consoleprocess.h"
#include "support/testmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr double kTimeCeiling = 1.3;
constexpr double kPssCeilingMb = 300;
constexpr int kStartLimitMs = 60000;

struct Round
{
    double seconds = -1;
    double peakMb = 0; // largest sampled sum of resident sets over the tree
    double hwmMb = 0;  // each process's own peak, summed: an upper bound
    double pssMb = 0;  // proportional set, summed over the tree once settled
};

// The marks that the stand-in's home page reported to the back end, read from the back end.
class PageMarks
{
public:
    explicit PageMarks(const TestSupport::DevBackendFixture& backend)
        : m_url(backend.urlOnHost(QStringLiteral("127.0.0.1"), QStringLiteral("/standin/marks")))
    {
    }

    bool clear() { return fetch(true).has_value(); }

    // Waits until the signed-in page has reported every one of the names and returns when the last
    // of them arrived (monotonic milliseconds), or -1 once the program has ended or the limit passed.
    qint64 waitFor(const QStringList& names, const std::function<bool()>& running)
    {
        QElapsedTimer limit;
        limit.start();
        while (running() && !limit.hasExpired(kStartLimitMs)) {
            if (const std::optional<QJsonArray> marks = fetch(false)) {
                const qint64 latest = latestArrival(*marks, names);
                if (latest >= 0)
                    return latest;
            }
            QTest::qWait(5);
        }
        return -1;
    }

private:
    static qint64 latestArrival(const QJsonArray& marks, const QStringList& names)
    {
        qint64 latest = -1;
        for (const QString& name : names) {
            const auto first = std::find_if(marks.begin(), marks.end(), [&](const QJsonValue& mark) {
                return mark[QStringLiteral("name")] == name && mark[QStringLiteral("signedIn")].toBool();
            });
            if (first == marks.end())
                return -1;
            latest = std::max(latest, qint64((*first)[QStringLiteral("receivedMs")].toDouble()));
        }
        return latest;
    }

    std::optional<QJsonArray> fetch(bool clear)
    {
        QUrl url = m_url;
        if (clear)
            url.setQuery(QStringLiteral("clear=1"));
        std::unique_ptr<QNetworkReply> reply(m_network.get(QNetworkRequest(url)));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000) || reply->error() != QNetworkReply::NoError)
            return std::nullopt;
        const QJsonValue marks = QJsonDocument::fromJson(reply->readAll())[QStringLiteral("marks")];
        return marks.isArray() ? std::optional(marks.toArray()) : std::nullopt;
    }

    QUrl m_url;
    QNetworkAccessManager m_network;
};

// Starts a program and samples its tree's resident memory until its page has reported the needed
// marks, then for a moment longer, as the renderer keeps working after the load.
Round measure(PageMarks& marks, const QStringList& needed, const std::function<bool()>& start,
    const std::function<qint64()>& pid, const std::function<bool()>& running)
{
    Round round;
    if (!marks.clear())
        return round;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (pid() > 0)
            round.peakMb = std::max(round.peakMb, ProcessTree::sumMb(pid(), QStringLiteral("status"), QStringLiteral("VmRSS")));
    });
    sampler.start(20);
    QElapsedTimer clock; // the back end's clock too
    clock.start();
    if (!start())
        return round;
    const qint64 lastMarkMs = marks.waitFor(needed, running);
    if (lastMarkMs < 0)
        return round;
    round.seconds = double(lastMarkMs - clock.msecsSinceReference()) / 1e3;
    QTest::qWait(500);
    sampler.stop();
    round.hwmMb = ProcessTree::sumMb(pid(), QStringLiteral("status"), QStringLiteral("VmHWM"));
    round.pssMb = ProcessTree::sumMb(pid(), QStringLiteral("smaps_rollup"), QStringLiteral("Pss"));
    return round;
}

// Only shows the page: the page reports its own paint to the back end.
int minimalView(const QUrl& page)
{
    QWebEngineView view;
    view.resize(1280, 800);
    view.show();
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
    const QString token = TestSupport::makeSignInToken(QStringLiteral("en_US"));
    if (!backend.start({ QStringLiteral("--record-marks") }) || !TestSupport::storeSignIn(token)) {
        std::fprintf(stderr, "bench_consolestart: the back end or the stored sign-in failed\n");
        return 1;
    }
    const QUrl site = backend.siteUrl();
    // The page the console ends on: the Site with the stored token handed over in the query.
    QUrl signedInPage = site;
    QUrlQuery tokenQuery;
    tokenQuery.addQueryItem(QStringLiteral("vrm-token"), token);
    signedInPage.setQuery(tokenQuery);
    PageMarks marks(backend);

    const int rounds = 5;
    std::vector<double> consoleS, consoleMb, consoleHwm, consolePss, minimalS, minimalMb, minimalHwm, minimalPss;
    for (int i = 0; i < rounds; ++i) {
        // Alternating order, so that neither side always meets a warmer machine.
        for (int arm = 0; arm < 2; ++arm) {
            if ((arm + i) % 2 == 0) {
                TestSupport::ConsoleProcess console(site);
                QProcess& process = console.process().process();
                // Connected and painted on the page that the stored sign-in loads, not the plain Site
                // before it.
                const Round r = measure(marks, { QStringLiteral("painted"), QStringLiteral("connected") },
                    [&] { return console.start(); }, [&] { return process.processId(); },
                    [&] { return process.state() != QProcess::NotRunning; });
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
                const Round r = measure(marks, { QStringLiteral("painted") },
                    [&] {
                        minimal.start(QCoreApplication::applicationFilePath(),
                            { QStringLiteral("--minimal"), signedInPage.toString() });
                        return true;
                    },
                    [&] { return minimal.processId(); }, [&] { return minimal.state() != QProcess::NotRunning; });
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
