// The web console end to end, against the stand-in console site (tools/devbackend):
//  1. page -> native -> page round trip through the real loopback WebSocket, QWebChannel, the
//     integration script and FrontendChannelApiV2, against a bare QWebChannel echo of the same payload
//     over the same server in the same page, in alternating blocks;
//  2. from process start to the console home page loaded with its channel connected, wall time and
//     the peak resident memory of the whole process tree (renderer included), against a minimal
//     QWebEngineView loading the same page, alternating runs.
// Debug log lines are switched off in both arms, so the figures are the transport's and the engine's.
#include "consoleservices.h"
#include "processtree.h"

#include "channel/frontendchannelapiv2.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// The figures of the closing RESULT line.
QStringList g_result;

// The bare arm's published object: answers each call with the same payload.
class Echo : public QObject
{
    Q_OBJECT
public slots:
    // The answer travels as a signal, not a return value, because the page connects to echoed and
    // takes its arrival as the end of the trip.
    void echo(const QJsonObject& payload) { emit echoed(payload); }
signals:
    void echoed(const QJsonObject& payload);
};

// Keeps the event loop turning while it waits, since page callbacks, socket traffic and process
// output all arrive through it; a blocking sleep would stop the very thing being waited for. The
// condition is tested first, so one that already holds returns true without processing events.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Makes runJavaScript look synchronous: the result comes back through the event loop, which
// waitUntil drives until the callback has set done. It must therefore be called on the main
// thread, and other events can be handled before it returns.
QVariant run(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    waitUntil([&] { return done; }, 30000);
    return result;
}

// Rounds to the nearest rank in a sorted copy. With 1000 values the median is index 500 (499.5 +
// 0.5) and p99 is index 989 (989.01 + 0.5, cut down); with five values the median is index 2. An
// empty list gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// The widget works with the profile, settings and channel inside services, so callers declare
// services first; locals are destroyed in reverse order, which takes the widget down before them.
std::unique_ptr<WebZeruvevWidget> makeConsole(ConsoleServices& services)
{
    // The id is what links the page's WebSocket connection to this channel, so it is created
    // before the widget that receives it.
    const QString connectionId = services.sessions->createWebChannel(&services.channel);
    auto widget = std::make_unique<WebZeruvevWidget>(&services.profile, services.sessions->serverPort(), connectionId,
        QPointer<AppSettings>(&services.settings), nullptr, services.theme, services.language, nullptr,
        WebZeruvevPage::Master, nullptr);
    // The same size as the minimal view in child mode, so both arms render an equal area.
    widget->resize(1280, 800);
    widget->show();
    return widget;
}

// Script placed in the page. In both arms the next trip starts only after the last answer, so one
// message is in flight at a time and the figure is latency, not throughput. The console arm sends
// an event and waits for the "event-tracked" command, ignoring other commands; the bare arm calls
// echo and waits for its signal. run starts a block when the previous one calls done: even blocks
// are console, odd ones bare, 2 * blocks in total. Listeners are removed after use, or old ones
// would record extra samples.
const char* kHarness = R"(
window.__bench = (function () {
    const results = { console: [], bare: [] };
    const payload = { type: "pong" };
    let echo = null;
    function consoleBlock(n, done) {
        let i = 0;
        function one() {
            const t0 = performance.now();
            function answer(event) {
                if (!event.detail || event.detail.type !== "event-tracked")
                    return;
                window.removeEventListener("talvern-frame-integration-command", answer);
                results.console.push(performance.now() - t0);
                if (++i < n) one(); else done();
            }
            window.addEventListener("talvern-frame-integration-command", answer);
            window.dispatchEvent(new CustomEvent("talvern-frame-integration-event", { detail: payload }));
        }
        one();
    }
    function bareBlock(n, done) {
        let i = 0;
        let t0 = 0;
        function answer() {
            results.bare.push(performance.now() - t0);
            if (++i < n) { t0 = performance.now(); echo.echo(payload); }
            else { echo.echoed.disconnect(answer); done(); }
        }
        echo.echoed.connect(answer);
        t0 = performance.now();
        echo.echo(payload);
    }
    return {
        results: results,
        finished: false,
        connectBare: function (port, id) {
            const socket = new WebSocket("ws://127.0.0.1:" + port);
            const self = this;
            socket.onopen = function () {
                socket.send(JSON.stringify({ connectionId: id }));
                new QWebChannel(socket, function (channel) { echo = channel.objects.echo; self.bareReady = true; });
            };
        },
        run: function (blocks, perBlock) {
            const self = this;
            let block = 0;
            function next() {
                if (block === 2 * blocks) { self.finished = true; return; }
                const arm = block % 2 === 0 ? consoleBlock : bareBlock;
                ++block;
                arm(perBlock, next);
            }
            next();
        },
    };
})();
true;
)";

// Loads the console once and measures both arms inside that page. The order matters: connect the
// handlers, load, wait for the console channel, install the harness, open the bare channel, then
// start the blocks. Each wait has a time limit, and passing it returns 1 before any figure is
// added to g_result.
int roundTrip(const QUrl& site)
{
    ConsoleServices services(site);
    auto console = makeConsole(services);
    FrontendChannelApiV2* api = services.channel.apiV2();
    bool connected = false;
    QObject::connect(api, &FrontendChannelApiV2::connectionEstablished, [&] { connected = true; });
    // Closes the console loop: the page's "pong" arrives here as a signal, and trackEvent sends
    // back the command that the harness is waiting for.
    QObject::connect(api, &FrontendChannelApiV2::pong, api, [api] { api->trackEvent(QStringLiteral("bench")); });
    Echo echo;
    QWebChannel bareChannel;
    // Registered before any client connects, because a client learns the published objects when it
    // initialises its channel.
    bareChannel.registerObject(QStringLiteral("echo"), &echo);
    const QString bareId = services.sessions->registerWebChannel(&bareChannel);

    console->load(site);
    // connected is set by the handler above, which was attached before the load so that an early
    // connection is not missed.
    if (!waitUntil([&] { return connected; }, 60000)) {
        std::fprintf(stderr, "bench_webconsole: the page's channel did not connect\n");
        return 1;
    }
    QWebEnginePage* page = console->view()->page();
    run(page, QString::fromUtf8(kHarness));
    // The second socket goes to the same server port and differs only in the id it sends, which
    // selects the bare channel.
    run(page, QStringLiteral("window.__bench.connectBare(%1, '%2'); true;").arg(services.sessions->serverPort()).arg(bareId));
    // The flag is undefined until the channel is ready; comparing with true makes the script
    // always return a boolean.
    if (!waitUntil([&] { return run(page, QStringLiteral("window.__bench.bareReady === true")).toBool(); }, 30000)) {
        std::fprintf(stderr, "bench_webconsole: the bare channel did not connect\n");
        return 1;
    }
    // 10 blocks of 100 trips give 1000 samples per arm, in 20 alternating blocks.
    const int blocks = 10;
    const int perBlock = 100;
    run(page, QStringLiteral("window.__bench.run(%1, %2); true;").arg(blocks).arg(perBlock));
    if (!waitUntil([&] { return run(page, QStringLiteral("window.__bench.finished")).toBool(); }, 600000)) {
        std::fprintf(stderr, "bench_webconsole: the round trips did not finish\n");
        return 1;
    }
    // The name passed in must be one of the two keys of results in the harness, "console" or
    // "bare".
    auto samples = [&](const char* arm) {
        std::vector<double> values;
        for (const QVariant& value : run(page, QStringLiteral("window.__bench.results.%1").arg(QLatin1String(arm))).toList())
            values.push_back(value.toDouble());
        return values;
    };
    const auto consoleTrips = samples("console");
    const auto bareTrips = samples("bare");
    std::printf("round trip, console channel: n=%zu median=%.3f ms p99=%.3f ms\n", consoleTrips.size(),
        percentile(consoleTrips, 0.5), percentile(consoleTrips, 0.99));
    std::printf("round trip, bare QWebChannel echo: n=%zu median=%.3f ms p99=%.3f ms\n", bareTrips.size(),
        percentile(bareTrips, 0.5), percentile(bareTrips, 0.99));
    g_result << QString::asprintf("roundtrip_median_ms=%.3f roundtrip_p99_ms=%.3f bare_median_ms=%.3f bare_p99_ms=%.3f",
        percentile(consoleTrips, 0.5), percentile(consoleTrips, 0.99), percentile(bareTrips, 0.5),
        percentile(bareTrips, 0.99));
    return 0;
}

// Child mode: starts the console (or a minimal view), prints READY once the home page has loaded
// (and, for the console, its channel is connected), then waits to be stopped.
int child(const QString& mode, const QUrl& site)
{
    // The parent reads this through a pipe, where standard output is buffered in full, so without
    // the flush READY would stay in the child.
    auto ready = [] {
        std::printf("READY\n");
        std::fflush(stdout);
    };
    if (mode == QLatin1String("minimal")) {
        QWebEngineView view;
        view.resize(1280, 800);
        view.show();
        // Connected before the load begins, so that the signal cannot come too early to be seen.
        QObject::connect(&view, &QWebEngineView::loadFinished, ready);
        view.load(site);
        // Keeps the view alive after READY, because the parent reads the memory figures from the
        // running process and then kills it.
        return QApplication::exec();
    }
    ConsoleServices services(site);
    auto console = makeConsole(services);
    // The console counts as ready when its channel is connected, a later point than the bare page
    // load that the minimal view reports.
    QObject::connect(services.channel.apiV2(), &FrontendChannelApiV2::connectionEstablished, ready);
    console->load(site);
    return QApplication::exec();
}

// A negative seconds value means the child never got ready, and then the memory figures are not
// set either.
struct StartupFigure
{
    double seconds = -1;
    double peakMb = 0; // peak resident set of every process, summed: shared pages count once per process
    double pssMb = 0;  // proportional set at that moment, shared pages split between the processes
};

// Starts this same executable in child mode, with the clock running from before the launch so that
// process creation counts. Errors go straight to the parent's error output, while standard output
// is kept for finding READY.
StartupFigure startOnce(const QString& mode, const QUrl& site)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, site.toString()});
    StartupFigure figure;
    // The wait also ends when the child exits, so that a crash does not cost the full minute; the
    // second test then rejects such a run.
    if (!waitUntil([&] { return process.readAllStandardOutput().contains("READY") || process.state() == QProcess::NotRunning; }, 60000)
        || process.state() == QProcess::NotRunning)
        return figure;
    // Taken before the settling wait below, so that half second is not part of the start-up time.
    figure.seconds = double(timer.nsecsElapsed()) / 1e9;
    // The renderer keeps working for a moment after the load: the peak is taken once it has settled.
    waitUntil([] { return false; }, 500);
    // Both sums read /proc for live processes, so they have to come before the kill.
    figure.peakMb = ProcessTree::sumMb(process.processId(), QStringLiteral("status"), QStringLiteral("VmHWM"));
    figure.pssMb = ProcessTree::sumMb(process.processId(), QStringLiteral("smaps_rollup"), QStringLiteral("Pss"));
    process.kill();
    process.waitForFinished(10000);
    return figure;
}

// Takes five runs of each mode in turn, so a slow spell on the machine touches both. One run that
// does not get ready ends the whole measurement with 1, and no start-up figures are added.
int startup(const QUrl& site)
{
    const int runs = 5;
    std::vector<double> consoleSeconds, minimalSeconds, consoleMb, minimalMb, consolePss, minimalPss;
    for (int i = 0; i < runs; ++i) {
        for (const QString& mode : {QStringLiteral("console"), QStringLiteral("minimal")}) {
            const StartupFigure figure = startOnce(mode, site);
            if (figure.seconds < 0) {
                std::fprintf(stderr, "bench_webconsole: the %s run did not get ready\n", qPrintable(mode));
                return 1;
            }
            (mode == QLatin1String("console") ? consoleSeconds : minimalSeconds).push_back(figure.seconds);
            (mode == QLatin1String("console") ? consoleMb : minimalMb).push_back(figure.peakMb);
            (mode == QLatin1String("console") ? consolePss : minimalPss).push_back(figure.pssMb);
        }
    }
    std::printf("start-up to home page, console with channel connected: median=%.3f s, peak RSS median=%.0f MB, "
                "PSS median=%.0f MB\n",
        percentile(consoleSeconds, 0.5), percentile(consoleMb, 0.5), percentile(consolePss, 0.5));
    std::printf("start-up to home page, minimal QWebEngineView: median=%.3f s, peak RSS median=%.0f MB, "
                "PSS median=%.0f MB\n",
        percentile(minimalSeconds, 0.5), percentile(minimalMb, 0.5), percentile(minimalPss, 0.5));
    // Appended after the round-trip figures; main joins the two parts with a space.
    g_result << QString::asprintf("startup_s=%.3f startup_peak_mb=%.0f startup_pss_mb=%.0f minimal_startup_s=%.3f "
                                  "minimal_peak_mb=%.0f minimal_pss_mb=%.0f",
        percentile(consoleSeconds, 0.5), percentile(consoleMb, 0.5), percentile(consolePss, 0.5),
        percentile(minimalSeconds, 0.5), percentile(minimalMb, 0.5), percentile(minimalPss, 0.5));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Chromium refuses to start as root with its sandbox on. The variable must be set before the
    // engine starts, and child processes inherit it.
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    // Has to be set before the application object is created, as Qt WebEngine requires.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Children pass through here too, so the log rules are the same for both start-up modes.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\njs.warning=false"));
    const QStringList args = QCoreApplication::arguments();
    // Handled before the backend is started: a child uses the site address given by its parent.
    // The four arguments are the program, "--child", the mode and the address.
    if (args.size() == 4 && args.at(1) == QLatin1String("--child"))
        return child(args.at(2), QUrl(args.at(3)));

    QProcess backend;
    const QUrl site = startStandInSite(backend, QStringLiteral(HALVARD_DEVBACKEND));
    if (site.isEmpty()) {
        std::fprintf(stderr, "bench_webconsole: devbackend did not start\n");
        return 1;
    }

    // The console and its services are local to roundTrip, so they are gone before the start-up
    // runs begin.
    int rc = roundTrip(site);
    if (rc == 0)
        rc = startup(site);
    // Reached whether or not the measurements succeeded, so the backend does not outlive the
    // benchmark.
    backend.kill();
    backend.waitForFinished(10000);
    if (rc == 0)
        std::printf("RESULT %s\n", qPrintable(g_result.join(QLatin1Char(' '))));
    return rc;
}

#include "bench_webconsole.moc"
