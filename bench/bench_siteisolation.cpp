// What the engine's process isolation costs and gives with frames of many names. Four arms, each a
// child process of its own for one measurement: the console's view with the engine as the console
// starts it ("console": one process per site, the Site's host and each name under it apart), with
// every origin in a process of its own as the console started it before ("origins": strict origin
// isolation), with the isolation by site alone ("sites"), and with the console's switches again but
// the frames under the Site's host ("names", each of which the engine keeps apart). Each child loads
// the Site's page with 200 frames of distinct names under one other host (for "names" under the
// Site's host), lets it settle, counts the renderers and the processes of its tree and takes their
// proportional and resident memory; then a frame of a name under the Site's host runs a script that
// does not stop for a few seconds, while the console asks its page for an answer again and again:
// the slowest and the median answer. The arms take turns at going first. The load average is read
// before and after. The last line is "RESULT ...".
#include "benchstats.h"
#include "processtree.h"

#include "support/testhttpserver.h"
#include "webconsole/engineswitches.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtCore/qtestsupport_core.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

const int kRounds = 1; // 200 frames take minutes to load here: one child per arm
const int kFrames = 200; // frames of one other host, each of a name of its own
const int kLoopMs = 4000; // the loop of the frame under the Site's host
const int kSettleMs = 3000; // the pages' own start-up work done before memory is read
const int kLoadMs = 600000; // 200 frames load slowly under this engine: about a second each here

struct Figures
{
    double pssMb = 0;
    double rssMb = 0;
    double processes = 0;
    double renderers = 0;
    double slowestMs = 0;
    double medianMs = 0;
    double answers = 0;
};

int countRequests(const TestSupport::TestHttpServer& server, const QString& path)
{
    int n = 0;
    for (const TestSupport::HttpRequest& request : server.requests())
        n += request.path() == path ? 1 : 0;
    return n;
}

// Runs a script in the page and waits for its answer; the time it took, or a negative one.
// Runs a script in the page and waits for its answer; the answer, or nothing when none came in time
// (it may come later: it lands where the wait no longer looks).
std::optional<QVariant> answer(QWebEnginePage* page, const QString& script, int timeoutMs)
{
    const auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    (void)QTest::qWaitFor([&] { return result->has_value(); }, timeoutMs);
    return *result;
}

// The time the page took to answer, or a negative one.
double answerMs(QWebEnginePage* page, const QString& script, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    return answer(page, script, timeoutMs) ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

int child(const QString& framedHost)
{
    TestSupport::TestHttpServer server;
    if (!server.listen())
        return 1;
    const QString port = QString::number(server.port());
    const auto origin = [&](const QString& host) { return QStringLiteral("http://%1:%2").arg(host, port); };
    const QString site = origin(QStringLiteral("site.localhost"));
    server.setHandler([&](const TestSupport::HttpRequest& request) {
        QString body;
        if (request.path() == QLatin1String("/console")) {
            body = QStringLiteral(
                "<title>console</title><body style=\"margin:0\"><script>window.loaded = 0;"
                "function frame(src) { var f = document.createElement('iframe'); f.onload = function () { ++loaded; };"
                " f.src = src; document.body.appendChild(f); }"
                "</script></body>");
        } else if (request.path() == QLatin1String("/frame")) {
            body = QStringLiteral("<p>a frame of another site</p><script>var kept = [];"
                                  " for (var i = 0; i < 1000; ++i) kept.push({ i: i, text: 'item ' + i });</script>");
        } else if (request.path() == QLatin1String("/looper")) {
            body = QStringLiteral("<body><script>function ask(path) { var x = new XMLHttpRequest(); x.open('GET', "
                                  "path, false); x.send(); }"
                                  "setTimeout(function () { ask('/loop-started'); var t0 = performance.now();"
                                  " while (performance.now() - t0 < %1) { } ask('/looped'); }, 0);</script></body>")
                       .arg(kLoopMs);
        } else if (request.path() != QLatin1String("/loop-started") && request.path() != QLatin1String("/looped")) {
            return TestSupport::HttpResponse::text("not found", 404);
        }
        TestSupport::HttpResponse response;
        response.headers = { { "Content-Type", "text/html; charset=utf-8" } };
        response.body = body.toUtf8();
        return response;
    });

    // A plain view on a profile of its own: the processes are the engine's, whose switches the arm set.
    QWebEngineProfile profile;
    QWebEngineView view;
    view.setPage(new QWebEnginePage(&profile, &view));
    view.resize(1024, 768);
    view.show();
    QWebEnginePage* page = view.page();
    {
        QSignalSpy finished(page, &QWebEnginePage::loadFinished);
        page->load(QUrl(site + QStringLiteral("/console")));
        if (!finished.wait(kLoadMs))
            return 1;
    }
    // The frames, once the Site's page is there.
    page->runJavaScript(QStringLiteral("for (var i = 0; i < %1; ++i) frame('http://f' + i + '.%2:%3/frame');")
                            .arg(kFrames)
                            .arg(framedHost, port));
    const auto loaded = [&] {
        const std::optional<QVariant> count = answer(page, QStringLiteral("window.loaded"), 5000);
        return count && count->toInt() == kFrames;
    };
    if (!QTest::qWaitFor(loaded, kLoadMs)) {
        const std::optional<QVariant> count = answer(page, QStringLiteral("window.loaded"), 5000);
        std::fprintf(stderr, "bench_siteisolation: the site's page and its frames did not load (%d of %d)\n",
            count ? count->toInt() : -1, kFrames);
        return 1;
    }
    QTest::qWait(kSettleMs);
    Figures figures;
    figures.pssMb = ProcessTree::sumMb(getpid(), QStringLiteral("smaps_rollup"), QStringLiteral("Pss"));
    figures.rssMb = ProcessTree::sumMb(getpid(), QStringLiteral("status"), QStringLiteral("VmRSS"));
    figures.processes = double(ProcessTree::pids(getpid()).size());
    figures.renderers = double(ProcessTree::renderers(getpid()).size());

    page->runJavaScript(QStringLiteral("frame('%1/looper'); true").arg(origin(QStringLiteral("loop.site.localhost"))));
    if (!QTest::qWaitFor([&] { return countRequests(server, QStringLiteral("/loop-started")) > 0; }, kLoadMs)) {
        std::fprintf(stderr, "bench_siteisolation: the loop did not start\n");
        return 1;
    }
    std::vector<double> answers;
    while (countRequests(server, QStringLiteral("/looped")) == 0) {
        const double ms = answerMs(page, QStringLiteral("1 + 1"), kLoadMs);
        if (ms < 0) {
            std::fprintf(stderr, "bench_siteisolation: the page did not answer\n");
            return 1;
        }
        answers.push_back(ms);
        QTest::qWait(20);
    }
    figures.slowestMs = *std::max_element(answers.begin(), answers.end());
    figures.medianMs = BenchStats::median(answers);
    figures.answers = double(answers.size());
    std::printf("ARM pss_mb=%.1f rss_mb=%.1f processes=%.0f renderers=%.0f slowest_ms=%.1f median_ms=%.2f "
                "answers=%.0f\n",
        figures.pssMb, figures.rssMb, figures.processes, figures.renderers, figures.slowestMs, figures.medianMs,
        figures.answers);
    std::fflush(stdout);
    return 0;
}

bool runChild(const QString& arm, Figures& figures)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child"), arm });
    if (!process.waitForFinished(kLoadMs * 3) || process.exitCode() != 0)
        return false;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("ARM "))
            continue;
        std::map<std::string, double> values;
        for (const QByteArray& pair : line.mid(4).split(' ')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0)
                values[pair.left(eq).toStdString()] = pair.mid(eq + 1).toDouble();
        }
        figures = { values["pss_mb"], values["rss_mb"], values["processes"], values["renderers"], values["slowest_ms"],
            values["median_ms"], values["answers"] };
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    const bool isChild = argc == 3 && std::strcmp(argv[1], "--child") == 0;
    // The switches are read when the engine starts: the arm's before anything else. The console's are
    // those it gives for the Site, whose port the engine does not look at.
    const bool console = isChild && (std::strcmp(argv[2], "console") == 0 || std::strcmp(argv[2], "names") == 0);
    if (console)
        EngineSwitches::add(EngineSwitches::console(QUrl(QStringLiteral("http://site.localhost/"))));
    if (isChild && std::strcmp(argv[2], "origins") == 0)
        EngineSwitches::add(
            { QByteArrayLiteral("--site-per-process"), QByteArrayLiteral("--enable-features=StrictOriginIsolation") });
    if (isChild && std::strcmp(argv[2], "sites") == 0)
        EngineSwitches::add({ QByteArrayLiteral("--site-per-process") });
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false\njs.*=false"));
    if (isChild)
        return child(
            std::strcmp(argv[2], "names") == 0 ? QStringLiteral("site.localhost") : QStringLiteral("other.localhost"));

    QElapsedTimer wall;
    wall.start();
    const double loadBefore = loadAverage();
    const QStringList arms = { QStringLiteral("console"), QStringLiteral("origins"), QStringLiteral("sites") };
    std::map<QString, std::vector<Figures>> figures;
    for (int round = 0; round < kRounds; ++round) {
        for (qsizetype turn = 0; turn < arms.size(); ++turn) {
            const QString& arm = arms.at((round + turn) % arms.size());
            Figures one;
            // An arm that does not load in time (every origin in a process of its own may not) is left
            // out of the figures, as -1, and the others still run.
            if (runChild(arm, one))
                figures[arm].push_back(one);
            else
                std::printf("ARM %s failed\n", qPrintable(arm));
        }
    }
    const double loadAfter = loadAverage();
    const auto series = [&](const QString& arm, double Figures::*field) {
        std::vector<double> values;
        for (const Figures& f : figures[arm])
            values.push_back(f.*field);
        return values;
    };
    using BenchStats::median;
    using BenchStats::print;
    for (const QString& arm : arms) {
        const QByteArray name = (arm + QLatin1Char(':')).leftJustified(9).toLatin1();
        const auto printArm = [&](const char* what, double Figures::*field, const char* unit) {
            if (!figures[arm].empty())
                print(QByteArray(name + what).constData(), series(arm, field), unit);
        };
        printArm(" proportional memory, Site page + 200 frames", &Figures::pssMb, "MB");
        printArm(" resident memory of the process tree", &Figures::rssMb, "MB");
        printArm(" processes", &Figures::processes, "");
        printArm(" renderers", &Figures::renderers, "");
        printArm(" slowest answer, a name under the Site's host looping", &Figures::slowestMs, "ms");
        printArm(" median answer during the loop", &Figures::medianMs, "ms");
    }
    const auto m = [&](const char* arm, double Figures::*field) {
        const std::vector<double> values = series(QLatin1String(arm), field);
        return values.empty() ? -1.0 : median(values);
    };
    std::printf("RESULT frames=%d console_renderers=%.0f console_processes=%.0f console_pss_mb=%.1f "
                "console_rss_mb=%.1f origins_renderers=%.0f origins_processes=%.0f origins_pss_mb=%.1f "
                "origins_rss_mb=%.1f sites_renderers=%.0f sites_pss_mb=%.1f console_slowest_ms=%.1f "
                "console_median_ms=%.2f sites_slowest_ms=%.1f sites_median_ms=%.2f loop_ms=%d rounds=%d "
                "names_renderers=%.0f names_pss_mb=%.1f load_before=%.2f load_after=%.2f wall_s=%.1f\n",
        kFrames, m("console", &Figures::renderers), m("console", &Figures::processes), m("console", &Figures::pssMb),
        m("console", &Figures::rssMb), m("origins", &Figures::renderers), m("origins", &Figures::processes),
        m("origins", &Figures::pssMb), m("origins", &Figures::rssMb), m("sites", &Figures::renderers),
        m("sites", &Figures::pssMb), m("console", &Figures::slowestMs), m("console", &Figures::medianMs),
        m("sites", &Figures::slowestMs), m("sites", &Figures::medianMs), kLoopMs, kRounds,
        m("names", &Figures::renderers), m("names", &Figures::pssMb), loadBefore, loadAfter,
        double(wall.elapsed()) / 1000.0);
    return 0;
}
