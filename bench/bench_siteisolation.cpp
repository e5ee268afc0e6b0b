// What running frames of other origins in processes of their own costs and gives. Three arms, each
// a child process of its own for one measurement: the console's view with the engine as the console
// starts it ("isolated": its own switches, every origin its own process), with frames of other
// sites alone in processes of their own ("sites": --site-per-process without origin isolation) and
// with the engine's defaults ("shared": frames of other sites in the site page's process). Each
// child loads the site's page with three frames of other sites and two of the site's own site (its
// host on another port, a name under it), lets it settle and takes the proportional and resident
// memory of its process tree; then a frame of another site calls window.open() in a loop for a few
// seconds, bypassing the guard of its document (as a fresh blank frame of its own can), while the
// console asks its page for an answer again and again: the slowest and the median answer. The arms
// take turns at going first. The load average is read before and after. The last line is "RESULT ...".
#include "benchstats.h"
#include "consoleservices.h"
#include "processtree.h"

#include "support/testhttpserver.h"
#include "webconsole/engineswitches.h"
#include "webconsole/webzeruvevview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QtCore/qtestsupport_core.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

namespace {

const int kRounds = 4;
const int kLoopMs = 4000;   // the foreign frame's loop
const int kSettleMs = 3000; // the pages' own start-up work done before memory is read
const int kLoadMs = 60000;

struct Figures
{
    double pssMb = 0;
    double rssMb = 0;
    double processes = 0;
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
double answerMs(QWebEnginePage* page, const QString& script, int timeoutMs)
{
    bool answered = false;
    QElapsedTimer timer;
    timer.start();
    page->runJavaScript(script, [&](const QVariant&) { answered = true; });
    if (!QTest::qWaitFor([&] { return answered; }, timeoutMs))
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

int child()
{
    TestSupport::TestHttpServer server;
    TestSupport::TestHttpServer otherPort;
    if (!server.listen() || !otherPort.listen())
        return 1;
    const QString port = QString::number(server.port());
    const auto origin = [&](const char* host) { return QStringLiteral("http://%1:%2").arg(QLatin1String(host), port); };
    const QString sameSiteOtherPort = QStringLiteral("http://site.localhost:%1").arg(otherPort.port());
    const auto handler = [&](const TestSupport::HttpRequest& request) {
        QString body;
        if (request.path() == QLatin1String("/console")) {
            body = QStringLiteral(
                "<title>console</title><body style=\"margin:0\"><script>window.loaded = 0;"
                "function frame(src) { var f = document.createElement('iframe'); f.onload = function () { ++loaded; };"
                " f.src = src; document.body.appendChild(f); }"
                "frame('%1/frame'); frame('%2/frame'); frame('%3/frame'); frame('%4/frame'); frame('%5/frame');"
                "</script></body>")
                       .arg(origin("one.localhost"), origin("two.localhost"), origin("three.localhost"),
                           sameSiteOtherPort, origin("frame.site.localhost"));
        } else if (request.path() == QLatin1String("/frame")) {
            body = QStringLiteral("<p>a frame of another site</p><script>var kept = [];"
                                  " for (var i = 0; i < 1000; ++i) kept.push({ i: i, text: 'item ' + i });</script>");
        } else if (request.path() == QLatin1String("/looper")) {
            body = QStringLiteral(
                "<body><script>function ask(path) { var x = new XMLHttpRequest(); x.open('GET', path, false); x.send(); }"
                "setTimeout(function () { var f = document.createElement('iframe'); document.body.appendChild(f);"
                " var w = f.contentWindow; ask('/loop-started'); var t0 = performance.now(), calls = 0;"
                " while (performance.now() - t0 < %1) { w.open('%2/?' + calls); ++calls; }"
                " ask('/looped?calls=' + calls); }, 0);</script></body>")
                       .arg(kLoopMs)
                       .arg(origin("site.localhost"));
        } else if (request.path() != QLatin1String("/loop-started") && request.path() != QLatin1String("/looped")) {
            return TestSupport::HttpResponse::text("not found", 404);
        }
        TestSupport::HttpResponse response;
        response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        response.body = body.toUtf8();
        return response;
    };
    server.setHandler(handler);
    otherPort.setHandler(handler);

    ConsoleServices services(QUrl(origin("site.localhost") + QStringLiteral("/")));
    WebZeruvevView view(WebZeruvevView::IntegrationSettings{true, 0, QString(), WebZeruvevPage::Master},
        &services.profile, QPointer<AppSettings>(&services.settings), nullptr, &services.language, &services.theme,
        nullptr, &services.registry, nullptr);
    view.resize(1024, 768);
    view.show();
    view.load(QUrl(origin("site.localhost") + QStringLiteral("/console")));
    const auto loaded = [&] {
        bool done = false;
        QVariant value;
        view.page()->runJavaScript(QStringLiteral("window.loaded"), [&](const QVariant& v) {
            value = v;
            done = true;
        });
        return QTest::qWaitFor([&] { return done; }, 5000) && value.toInt() == 5;
    };
    if (!QTest::qWaitFor(loaded, kLoadMs)) {
        std::fprintf(stderr, "bench_siteisolation: the site's page and its frames did not load\n");
        return 1;
    }
    QTest::qWait(kSettleMs);
    Figures figures;
    figures.pssMb = ProcessTree::sumMb(getpid(), QStringLiteral("smaps_rollup"), QStringLiteral("Pss"));
    figures.rssMb = ProcessTree::sumMb(getpid(), QStringLiteral("status"), QStringLiteral("VmRSS"));
    figures.processes = double(ProcessTree::pids(getpid()).size());

    view.page()->runJavaScript(QStringLiteral("frame('%1/looper'); true").arg(origin("evil.localhost")));
    if (!QTest::qWaitFor([&] { return countRequests(server, QStringLiteral("/loop-started")) > 0; }, kLoadMs)) {
        std::fprintf(stderr, "bench_siteisolation: the loop did not start\n");
        return 1;
    }
    std::vector<double> answers;
    while (countRequests(server, QStringLiteral("/looped")) == 0) {
        const double ms = answerMs(view.page(), QStringLiteral("1 + 1"), kLoadMs);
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
    std::printf("ARM pss_mb=%.1f rss_mb=%.1f processes=%.0f slowest_ms=%.1f median_ms=%.2f answers=%.0f\n",
        figures.pssMb, figures.rssMb, figures.processes, figures.slowestMs, figures.medianMs, figures.answers);
    std::fflush(stdout);
    return 0;
}

bool runChild(const QString& arm, Figures& figures)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), arm});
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
        figures = {values["pss_mb"], values["rss_mb"], values["processes"], values["slowest_ms"], values["median_ms"],
            values["answers"]};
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
    // The switches are read when the engine starts: the arm's before anything else.
    if (isChild && std::strcmp(argv[2], "isolated") == 0)
        EngineSwitches::add(EngineSwitches::console());
    if (isChild && std::strcmp(argv[2], "sites") == 0)
        EngineSwitches::add({QByteArrayLiteral("--site-per-process")});
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false\njs.*=false"));
    if (isChild)
        return child();

    QElapsedTimer wall;
    wall.start();
    const double loadBefore = loadAverage();
    const QStringList arms = {QStringLiteral("isolated"), QStringLiteral("sites"), QStringLiteral("shared")};
    std::map<QString, std::vector<Figures>> figures;
    for (int round = 0; round < kRounds; ++round) {
        for (qsizetype turn = 0; turn < arms.size(); ++turn) {
            const QString& arm = arms.at((round + turn) % arms.size());
            Figures one;
            if (!runChild(arm, one)) {
                std::printf("RESULT error=run_failed\n");
                return 1;
            }
            figures[arm].push_back(one);
        }
    }
    const double loadAfter = loadAverage();
    const std::vector<Figures>& isolated = figures[QStringLiteral("isolated")];
    const std::vector<Figures>& sites = figures[QStringLiteral("sites")];
    const std::vector<Figures>& shared = figures[QStringLiteral("shared")];
    const auto series = [](const std::vector<Figures>& arm, double Figures::*field) {
        std::vector<double> values;
        for (const Figures& f : arm)
            values.push_back(f.*field);
        return values;
    };
    // Per round, as the arms of one round ran at the same load.
    const auto cost = [](const std::vector<Figures>& with, const std::vector<Figures>& without,
                          double Figures::*field) {
        std::vector<double> values;
        for (size_t i = 0; i < with.size(); ++i)
            values.push_back(with[i].*field - without[i].*field);
        return values;
    };
    using BenchStats::median;
    using BenchStats::print;
    for (const QString& arm : arms) {
        const QByteArray name = (arm + QLatin1Char(':')).leftJustified(10).toLatin1();
        const auto printArm = [&](const char* what, double Figures::*field, const char* unit) {
            print(QByteArray(name + what).constData(), series(figures[arm], field), unit);
        };
        printArm(" proportional memory, site page + 3 foreign frames + 2 of its own site", &Figures::pssMb, "MB");
        printArm(" resident memory of the process tree", &Figures::rssMb, "MB");
        printArm(" processes", &Figures::processes, "");
        printArm(" slowest answer during a foreign frame's loop", &Figures::slowestMs, "ms");
        printArm(" median answer during the loop", &Figures::medianMs, "ms");
    }
    print("per-round cost of origin isolation (isolated - sites), proportional memory",
        cost(isolated, sites, &Figures::pssMb), "MB");
    print("per-round cost of origin isolation (isolated - sites), resident memory",
        cost(isolated, sites, &Figures::rssMb), "MB");
    print("per-round cost of all isolation (isolated - shared), proportional memory",
        cost(isolated, shared, &Figures::pssMb), "MB");
    std::printf("RESULT isolated_pss_mb=%.1f sites_pss_mb=%.1f shared_pss_mb=%.1f origin_isolation_cost_pss_mb=%.1f "
                "origin_isolation_cost_rss_mb=%.1f isolation_cost_mb=%.1f isolated_rss_mb=%.1f sites_rss_mb=%.1f "
                "shared_rss_mb=%.1f isolated_processes=%.0f sites_processes=%.0f shared_processes=%.0f "
                "isolated_slowest_ms=%.1f shared_slowest_ms=%.1f isolated_median_ms=%.2f shared_median_ms=%.2f "
                "loop_ms=%d rounds=%d load_before=%.2f load_after=%.2f wall_s=%.1f\n",
        median(series(isolated, &Figures::pssMb)), median(series(sites, &Figures::pssMb)),
        median(series(shared, &Figures::pssMb)), median(cost(isolated, sites, &Figures::pssMb)),
        median(cost(isolated, sites, &Figures::rssMb)), median(cost(isolated, shared, &Figures::pssMb)),
        median(series(isolated, &Figures::rssMb)), median(series(sites, &Figures::rssMb)),
        median(series(shared, &Figures::rssMb)), median(series(isolated, &Figures::processes)),
        median(series(sites, &Figures::processes)), median(series(shared, &Figures::processes)),
        median(series(isolated, &Figures::slowestMs)), median(series(shared, &Figures::slowestMs)),
        median(series(isolated, &Figures::medianMs)), median(series(shared, &Figures::medianMs)), kLoopMs, kRounds,
        loadBefore, loadAfter, double(wall.elapsed()) / 1000.0);
    return 0;
}
