// Single-instance hand-over: the wall time of a second console that hands its launch URL to a
// running one, as a whole process, alternating with the start of a trivial Qt program (the
// ceiling), and the running console's handling of one packet. The last line is "RESULT ...".

#include "benchstats.h"

#include "core/ipcclient.h"
#include "core/ipcprotocol.h"
#include "core/ipcserver.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

using BenchStats::median;
using BenchStats::print;

// Starts from the caller's environment and redirects the home and XDG directories below root. The
// paths have to agree with two other places: consoleLogs reads below .config, and main creates
// .runtime with owner-only permissions.
QProcessEnvironment privateEnvironment(const QString& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/.runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Settings of the calling shell must not reach the consoles. The logging rules also come from
    // main, which switches debug lines off for this process; the benchmark depends on lines in the
    // consoles' logs.
    env.remove(QStringLiteral("HLVD_DEVELOPER_MODE"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    return env;
}

// Polls while running this thread's event loop, so signals and sockets in this process make
// progress during the wait. The condition is tested before the clock, so one that already holds
// succeeds at once.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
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

// Everything the consoles of this benchmark wrote to their log files. Nobody reads their standard
// error as a terminal would, so that is where their lines are.
QByteArray consoleLogs(const QString& root)
{
    // While the directory does not exist yet the list is empty and so is the result, which lets
    // callers poll from the moment the console is started.
    const QDir logs(root + QStringLiteral("/.config/Tessaly/Vantorel Pellar Ridivav Zeruvev/Logs"));
    QByteArray all;
    for (const QString& name : logs.entryList({ QStringLiteral("*.log") }, QDir::Files)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

// The limit for one process start, of the console and of the trivial program alike.
constexpr int kStartWaitMs = 10000;

// The exit code stays -1 for a start that did not end or that crashed, so only a normal exit with
// code 0 counts as success. The time is filled in either way and means something only after a
// success.
struct RunOutcome
{
    double ms = 0;
    bool ended = false;
    int exitCode = -1;

    bool succeeded() const { return ended && exitCode == 0; }
};

// A start that has not ended within the wait is stopped and counted as failed: its time is not a
// figure of the start, only of the wait.
RunOutcome runToEnd(const QProcessEnvironment& env, const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(env);
    // Sent to the null device, so the child has no pipe that this process would have to drain.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    // Started before the process is, so creating the process counts as part of the start.
    timer.start();
    process.start(program, arguments);
    RunOutcome outcome;
    // Also false when the program could not be started at all, so a wrong path ends up as a
    // failure too.
    outcome.ended = process.waitForFinished(kStartWaitMs);
    outcome.ms = double(timer.nsecsElapsed()) / 1e6;
    if (!outcome.ended) {
        process.kill();
        // Waits for the killed process, so that it does not run on into the next measurement.
        process.waitForFinished();
        return outcome;
    }
    // After a crash the exit code has no valid meaning, hence the explicit -1.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return outcome;
}

// The three lists run in step: entry i of each comes from the same round, and a round in which
// either program failed adds to none of them. Failures counts such rounds, so after a full run it
// and the length of a list add up to the number of runs.
struct StartFigures
{
    std::vector<double> second;
    std::vector<double> trivial;
    std::vector<double> ratio;
    int failures = 0;
};

// Keeps one console running and, round by round, times a second console with a URL and the trivial
// program. If the first console does not come up, the figures are returned empty, and main turns
// that into exit code 1.
StartFigures benchSecondConsole(const QString& root, int runs)
{
    StartFigures figures;
    const QProcessEnvironment env = privateEnvironment(root);
    QProcess first;
    first.setProcessEnvironment(env);
    first.setStandardOutputFile(QProcess::nullDevice());
    first.setStandardErrorFile(QProcess::nullDevice());
    first.start(QStringLiteral(HALVARD_PROGRAM), {});
    // The log line is the sign that the first console is up. On the early return the QProcess
    // destructor kills whatever was started.
    if (!waitFor([&] { return consoleLogs(root).contains("full ServiceName is"); }, 20000)) {
        std::printf("the first console did not start\n");
        return figures;
    }

    int unended = 0;
    for (int i = 0; i < runs; ++i) {
        // Alternating order, so that neither side always meets a warmer machine.
        const auto runSecond = [&] {
            // Each round has its own number in the URL, so no two launches are alike.
            return runToEnd(env, QStringLiteral(HALVARD_PROGRAM),
                { QStringLiteral("--url"), QStringLiteral("hlvd://console.example.com/session?n=%1").arg(i) });
        };
        const auto runTrivial = [&] { return runToEnd(env, QStringLiteral(TRIVIAL_QT_PROGRAM), {}); };
        RunOutcome second;
        RunOutcome trivial;
        if (i % 2 == 0) {
            second = runSecond();
            trivial = runTrivial();
        } else {
            trivial = runTrivial();
            second = runSecond();
        }
        // Counts single starts, while failures counts rounds: if both programs hang in one round,
        // this grows by 2 and failures by 1.
        unended += (second.ended ? 0 : 1) + (trivial.ended ? 0 : 1);
        // The pair is dropped as a whole, because a time without its partner has no ratio.
        if (!second.succeeded() || !trivial.succeeded()) {
            ++figures.failures;
            continue;
        }
        figures.second.push_back(second.ms);
        figures.trivial.push_back(trivial.ms);
        // Taken within the round, so both times saw about the same machine load: 90 ms against 60
        // ms gives 1.5. The median is later taken over these ratios, not formed from the two
        // medians.
        figures.ratio.push_back(second.ms / trivial.ms);
    }
    // Counted in the first console's log: it is in use, so the second consoles' clean-up of old log
    // files keeps it.
    const qsizetype handedOver = consoleLogs(root).count("received sticky packet from IPC");
    print("second `halvard --url` from start to exit", figures.second, "ms");
    print("trivial Qt program from start to exit", figures.trivial, "ms");
    print("ratio second console / trivial Qt program", figures.ratio, "");
    // The log count is compared with all the runs, because a second console can exit with code 0
    // without its packet having been logged by the first.
    if (figures.failures || handedOver != runs)
        std::printf("  %d runs failed (%d starts had not ended after %d ms); %lld of %d hand-overs logged\n",
            figures.failures, unended, kStartWaitMs, qint64(handedOver), runs);

    // Asks politely first; if the console outlasts the wait, the QProcess destructor kills it.
    // Either way it is gone before main starts servers in this process.
    first.terminate();
    first.waitForFinished(10000);
    return figures;
}

// Server and client live in this one thread, and waitFor runs the event loop for both. The round
// trip therefore contains the work of both ends but no switch to another process.
void benchPacketHandling(int runs)
{
    IpcServer server(nullptr, false);
    if (!server.start()) {
        std::printf("the server did not start\n");
        return;
    }
    int received = 0;
    QObject::connect(&server, &IpcServer::stickyLaunchPacketReceived, [&] { ++received; });

    IpcClient client;
    bool connected = false;
    // Connected before connectToServer is called, so the signal cannot be missed however early it
    // comes.
    QObject::connect(&client, &IpcClient::connected, [&] { connected = true; });
    client.connectToServer();
    if (!waitFor([&] { return connected; }, 5000)) {
        std::printf("the client did not connect\n");
        return;
    }

    const IpcProtocol::StickyLaunch packet{QUrl(QStringLiteral("https://console.example.com/session?n=1"))};
    std::vector<double> roundTrip;
    for (int i = 0; i < runs; ++i) {
        // The counter runs on over all packets, so an arrival is seen as a rise above this value.
        const int before = received;
        QElapsedTimer timer;
        timer.start();
        client.send(packet, IpcClient::SendOptions{100, false});
        waitFor([&] { return received > before; }, 5000);
        // Nanoseconds to microseconds, here and for the parsing; the process starts are in
        // milliseconds.
        roundTrip.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    print("one launch packet: client send to server signal", roundTrip, "us");

    // Parsing alone, off an in-memory device.
    const QByteArray bytes = IpcProtocol::serialize(packet);
    std::vector<double> parse;
    for (int i = 0; i < runs; ++i) {
        QByteArray copy = bytes;
        // A new buffer for each pass, because reading moves the position to the end. It is set up
        // before the timer starts, so only readPacket is measured.
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QElapsedTimer timer;
        timer.start();
        const IpcProtocol::ReadResult result = IpcProtocol::readPacket(&buffer, IpcServer::kMaximumPacketSize);
        parse.push_back(double(timer.nsecsElapsed()) / 1e3);
        if (result.status != IpcProtocol::ReadStatus::Complete)
            std::printf("parse failed\n");
    }
    print("one launch packet: framing and parsing", parse, "us");
}

// One hand-over on a fresh connection: from the client's connect to the server's signal.
double handOverMs(int& received)
{
    // The counter belongs to the caller, whose server signal raises it; this function only watches
    // it rise. The client is new for each call and goes away on return. A result of -1 says that
    // one of the two waits ran out.
    const int before = received;
    QElapsedTimer timer;
    timer.start();
    IpcClient client;
    bool connected = false;
    QObject::connect(&client, &IpcClient::connected, [&] { connected = true; });
    client.connectToServer();
    if (!waitFor([&] { return connected; }, 5000))
        return -1;
    client.send(IpcProtocol::StickyLaunch { QUrl(QStringLiteral("https://console.example.com/x")) },
        IpcClient::SendOptions { 100, false });
    if (!waitFor([&] { return received > before; }, 10000))
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// A hand-over on an idle server against one right after a flood of connections closes at once,
// alternating, so that both meet the same machine load.
void benchHandOverAfterFlood(int runs, int floodSize, std::vector<double>& idle, std::vector<double>& flooded)
{
    // One server serves all the runs, so each idle hand-over after the first also follows the
    // flood of the run before.
    IpcServer server(nullptr, false);
    if (!server.start()) {
        std::printf("the server did not start\n");
        return;
    }
    int received = 0;
    QObject::connect(&server, &IpcServer::stickyLaunchPacketReceived, [&] { ++received; });
    for (int run = 0; run < runs; ++run) {
        idle.push_back(handOverMs(received));

        std::vector<std::unique_ptr<QLocalSocket>> flood;
        flood.reserve(size_t(floodSize));
        // Every 64th socket, starting with the first, the event loop gets a turn, so the server
        // can accept while the flood is still growing.
        for (int i = 0; i < floodSize; ++i) {
            flood.push_back(std::make_unique<QLocalSocket>());
            flood.back()->connectToServer(IpcClient::serverName());
            if (i % 64 == 0)
                QCoreApplication::processEvents();
        }
        // A condition that is never true makes this a plain 200 ms run of the event loop.
        waitFor([] { return false; }, 200); // let the server take what it will
        // Destroys all the sockets in one go with no event loop in between. The server gets to see
        // the closes only when the hand-over below runs the loop, so its work on them falls into
        // the measured time.
        flood.clear();
        flooded.push_back(handOverMs(received));
    }
    print("hand-over on an idle server", idle, "ms");
    print("hand-over right after a flood closes at once", flooded, "ms");
}

} // namespace

int main(int argc, char** argv)
{
    // The flood needs descriptors on both ends of each connection.
    rlimit limit {};
    // Raising the soft limit to the hard one needs no privilege. Both ends of the 5000 connections
    // are in this process, which makes about 10000 descriptors, far above a common soft limit of
    // 1024.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    // Must be set before the QGuiApplication is constructed, which picks its platform then. A
    // choice by the caller stands for this process, while the consoles are always offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A unique directory that is removed with its content when main returns.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/halvard-bench-XXXXXX"));
    const QString runtimeDir = root.path() + QStringLiteral("/.runtime");
    QDir().mkpath(runtimeDir);
    // Qt expects the runtime directory to be accessible to its owner alone.
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The same directory the consoles are given, set before anything here looks for it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
    qputenv("QT_LOGGING_RULES", "*.debug=false");

    QGuiApplication app(argc, argv);
    const StartFigures starts = benchSecondConsole(root.path(), 30);
    benchPacketHandling(1000);
    std::vector<double> idle;
    std::vector<double> flooded;
    benchHandOverAfterFlood(10, 5000, idle, flooded);
    // The median and the extremes below need at least one value. Checking the second console's
    // list covers the trivial times and the ratios as well, since all three are filled together.
    if (starts.second.empty() || idle.empty() || flooded.empty())
        return 1;
    const auto low = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    const auto high = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    // The flood size is written out in the text and has to change together with the argument
    // above. The aims are only printed beside the figures: missing them does not alter the exit
    // code.
    std::printf("RESULT second_start_ms=%.1f second_start_ms_min=%.1f second_start_ms_max=%.1f trivial_start_ms=%.1f "
                "ratio_trivial=%.2f ratio_trivial_min=%.2f ratio_trivial_max=%.2f start_failures=%d "
                "handover_idle_ms=%.3f handover_after_flood_ms=%.3f flood=5000 runs=%zu aim_second_start_ms=100 "
                "aim_ratio_trivial=1.5\n",
        median(starts.second), low(starts.second), high(starts.second), median(starts.trivial), median(starts.ratio),
        low(starts.ratio), high(starts.ratio), starts.failures, median(idle), median(flooded), flooded.size());
    return 0;
}
