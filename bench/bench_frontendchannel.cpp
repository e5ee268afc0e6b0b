// Throughput of the front-end channel: page events through the two dispatchers, and commands built and
// emitted to a connected receiver, with the channel's debug lines formatted (and dropped) or switched off.
// Then, side by side in alternating rounds: events with the console's own log handler writing the
// channel's lines into its log file (until they are in the file), against a handler that does nothing
// and against the lines switched off, the ceilings. The events arrive as in the program, one batch per
// pass of the event loop, so that the page log's windows end as they do there; its budget takes every
// line, so that what is measured is the writing of each line, not its counting. Every line written is
// checked to be in the file, masked once. The last line is "RESULT key=value ...".

#include "benchstats.h"
#include "callgrind.h"

#include "channel/frontendchannelapiv2.h"
#include "core/logging.h"
#include "core/logratelimiter.h"
#include "core/pagelog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Api = FrontendChannelApiV2;

constexpr int kRounds = 7;
constexpr int kBatchesPerRound = 2000;
const char* const kChannelLinesOn = "FrontendChannelApiV2.debug=true";
const char* const kChannelLinesOff = "FrontendChannelApiV2.debug=false";

struct Event
{
    bool frame;
    QJsonObject detail;
};

QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// Roughly what a page sends while a technician works in a remote-control session: mostly property changes
// of the session (its remote area moves and gains focus), now and then app, user and theme events.
std::vector<Event> typicalMix()
{
    const auto changed = [](const char* properties) {
        return Event { false,
            parse((QByteArray(R"({"type":"app-properties-changed","app":"a1b2c3d4","properties":)") + properties + "}")
                      .constData()) };
    };
    std::vector<Event> mix;
    for (int i = 0; i < 6; ++i)
        mix.push_back(changed(R"({"rcAreaRect":{"x":12.5,"y":80,"w":1280.4,"h":720}})"));
    mix.push_back(changed(R"({"rcAreaFocused":true})"));
    mix.push_back(changed(R"({"rcAreaFocused":false,"moveModeSwitchedOn":false})"));
    mix.push_back(changed(R"({"sessionState":"RCRunning","support-session-remote-access-type":"RemoteControl"})"));
    mix.push_back(changed(R"({"customerName":"Example Customer"})"));
    mix.push_back({ false, parse(R"({"type":"active-app","app":{"id":"a1b2c3d4","type":"Support-Session"}})") });
    mix.push_back(
        { false, parse(R"({"type":"app-created","app":{"id":"a1b2c3d5","type":"support-session","order":2}})") });
    mix.push_back({ false, parse(R"({"type":"available-apps","apps":[{"id":"dash","type":"dashboard","order":0},
        {"id":"a1b2c3d4","type":"support-session","order":1},{"id":"a1b2c3d5","type":"support-session","order":2},
        {"id":"inbox","type":"inbox","order":3}]})") });
    mix.push_back({ false, parse(R"({"type":"app-properties","app":"a1b2c3d4","properties":{"title":"Session 1",
        "state":"RCRunning"}})") });
    mix.push_back({ true, parse(R"({"type":"user-info","userInfo":{"id":"u-1","companyId":"c-1","name":"Ann Example",
        "email":"ann@example.com","avatarUrl":"https://cdn.example.com/avatar.png?v=3",
        "capabilities":["remote-control","chat","file-transfer"]}})") });
    mix.push_back({ true, parse(R"({"type":"access-token","token":"eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln"})") });
    mix.push_back({ true, parse(R"({"type":"selected-theme","theme":"talvern-dark"})") });
    mix.push_back({ true, parse(R"({"type":"open-link","link":"https://help.example.com/article?id=42"})") });
    mix.push_back({ true, parse(R"({"type":"pong"})") });
    mix.push_back({ true, parse(R"({"type":"request-update-access-token"})") });
    return mix;
}

std::vector<std::function<void(Api&)>> commandMix()
{
    return {
        [](Api& a) { a.sendNativeKeyEvent(0, 65, 97, 0); },
        [](Api& a) { a.sendNativeKeyEvent(1, 65, 97, 0); },
        [](Api& a) { a.sendNativeKeyEvent(0, 16, 0, 1); },
        [](Api& a) { a.sendNativeKeyEvent(1, 16, 0, 1); },
        [](Api& a) { a.getRcAreaRect("a1b2c3d4"); },
        [](Api& a) { a.switchApp("a1b2c3d4"); },
        [](Api& a) { a.triggerSessionAction("a1b2c3d4", Api::SessionAction::ZoomToFit); },
        [](Api& a) { a.triggerSelectPanel("a1b2c3d4", Api::SelectPanel::Chat); },
        [](Api& a) { a.triggerShortcutAction("keydown", false, true, "KeyC"); },
        [](Api& a) { a.getUserInfo(); },
        [](Api& a) { a.getAvailableApps(); },
        [](Api& a) { a.getActiveApp(); },
        [](Api& a) { a.getAccessToken(); },
        [](Api& a) { a.updateAccessToken("eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln"); },
        [](Api& a) { a.setDarkModeEnabled(true); },
        [](Api& a) { a.getAppMetaData("a1b2c3d4"); },
    };
}

void dropMessages(QtMsgType, const QMessageLogContext&, const QString&) { }

template <typename Step> double perSecond(Step step, std::size_t batch)
{
    // Warm up, then run whole batches for about a second.
    step();
    QElapsedTimer timer;
    timer.start();
    std::size_t done = 0;
    do {
        step();
        done += batch;
    } while (timer.nsecsElapsed() < 1'000'000'000);
    return double(done) * 1e9 / double(timer.nsecsElapsed());
}

void report(const char* what, double rate)
{
    std::printf("%-62s %12.0f /s  (%.2f us each)\n", what, rate, 1e6 / rate);
}

double minOf(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

double maxOf(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

struct HandlerFigures
{
    std::vector<double> real, nothing, off, ofNothing;
    qsizetype linesInFile = 0;
    qint64 eventsWritten = 0;
    quint64 linesMasked = 0;
};

// The same number of events per arm and round; the real handler's round ends once its lines are in the file.
HandlerFigures compareHandlers(const std::function<void()>& runEvents, std::size_t eventsPerBatch, const QString& logFile)
{
    HandlerFigures figures;
    const auto timed = [&](QtMessageHandler handler, const char* rules, bool flush) {
        qInstallMessageHandler(handler);
        QLoggingCategory::setFilterRules(QString::fromLatin1(rules));
        const quint64 masked = Logging::linesMaskedOnThisThread();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kBatchesPerRound; ++i) {
            runEvents();
            QCoreApplication::processEvents();
        }
        if (flush)
            Logging::flushLogFile();
        const qint64 ns = timer.nsecsElapsed();
        qInstallMessageHandler(dropMessages);
        if (flush) {
            figures.eventsWritten += qint64(kBatchesPerRound) * qint64(eventsPerBatch);
            figures.linesMasked += Logging::linesMaskedOnThisThread() - masked;
        }
        return double(kBatchesPerRound) * double(eventsPerBatch) * 1e9 / double(ns);
    };
    for (int round = 0; round < kRounds + 1; ++round) {
        double real = 0, nothing = 0, off = 0;
        // Alternating order, so that neither side always runs on a warmer machine.
        if (round % 2 == 0) {
            real = timed(Logging::messageHandler, kChannelLinesOn, true);
            nothing = timed(dropMessages, kChannelLinesOn, false);
            off = timed(Logging::messageHandler, kChannelLinesOff, false);
        } else {
            off = timed(Logging::messageHandler, kChannelLinesOff, false);
            nothing = timed(dropMessages, kChannelLinesOn, false);
            real = timed(Logging::messageHandler, kChannelLinesOn, true);
        }
        if (round == 0)
            continue; // warm-up
        figures.real.push_back(real);
        figures.nothing.push_back(nothing);
        figures.off.push_back(off);
        figures.ofNothing.push_back(real / nothing);
    }
    QFile file(logFile);
    if (file.open(QIODevice::ReadOnly))
        figures.linesInFile = file.readAll().count("][FrontendChannelApiV2]: ");
    return figures;
}

// One process handling `batches` batches of the typical events, one per pass of the event loop, with the
// channel's lines written by the console's handler until they are in the file, or given to a handler doing
// nothing: the process that callgrind counts below.
int instructionChild(const char* handler, int batches, const char* folder)
{
    const bool console = std::strcmp(handler, "console") == 0;
    qInstallMessageHandler(console ? Logging::messageHandler : dropMessages);
    int argc = 1;
    char name[] = "bench_frontendchannel";
    char* argv[] = { name, nullptr };
    QCoreApplication app(argc, argv);
    if (console && Logging::initLogFile(QString::fromLocal8Bit(folder), nullptr).isEmpty())
        return 1;
    QLoggingCategory::setFilterRules(QString::fromLatin1(kChannelLinesOn));
    Api api;
    api.pageLog()->limiter()->setBudget(std::numeric_limits<int>::max(), std::numeric_limits<qint64>::max());
    const std::vector<Event> events = typicalMix();
    for (int i = 0; i < batches; ++i) {
        for (const Event& event : events) {
            if (event.frame)
                api.handleFrameEvent(event.detail);
            else
                api.handleAppEvent(event.detail);
        }
        QCoreApplication::processEvents();
    }
    return !console || Logging::flushLogFile() ? 0 : 1;
}

// The events with the console's handler against a handler doing nothing, by instructions. Empty without
// valgrind or when a child failed.
QString instructionRatio(const QString& self)
{
    constexpr int kBatches = 200;
    const BenchStats::HandlerInstructions f = BenchStats::handlerInstructions(self, QStringLiteral("irchild"), kBatches);
    if (f.ratios.empty()) {
        std::printf("instructions: no valgrind, or a child failed\n");
        return {};
    }
    std::printf("events by instructions (whole processes under callgrind, per batch): the console's handler %.0f, "
                "a handler doing nothing %.0f, ratio %.3f (min %.3f)\n",
        f.console, f.nothing, BenchStats::median(f.ratios), minOf(f.ratios));
    return QStringLiteral(" ratio_nothing_ir=%1 ratio_nothing_ir_min=%2")
        .arg(BenchStats::median(f.ratios), 0, 'f', 3)
        .arg(minOf(f.ratios), 0, 'f', 3);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 4 && std::strcmp(argv[1], "irchild") == 0)
        return instructionChild(argv[2], std::atoi(argv[3]), argv[4]);
    // Nobody reads standard error here, as in the field: the console's handler does not mirror to it.
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDERR_FILENO);
    qInstallMessageHandler(Logging::messageHandler);
    QCoreApplication app(argc, argv);
    QTemporaryDir logFolder;
    const QString logFilePath = Logging::initLogFile(logFolder.path(), nullptr);
    if (logFilePath.isEmpty()) {
        std::printf("RESULT error=no_log_file\n");
        return 1;
    }
    qInstallMessageHandler(dropMessages);

    Api api;
    // A budget that takes every line the rounds write.
    api.pageLog()->limiter()->setBudget(std::numeric_limits<int>::max(), std::numeric_limits<qint64>::max());
    // Receivers like the main window's: each signal reaches one slot.
    std::size_t received = 0;
    QObject sink;
    QObject::connect(&api, &Api::frameCommandDispatchRequested, &sink, [&](QJsonObject c) { received += c.size(); });
    QObject::connect(&api, &Api::appCommandDispatchRequested, &sink, [&](QJsonObject c) { received += c.size(); });
    QObject::connect(&api, &Api::sessionRcAreaRectChanged, &sink, [&](QString, QRect r) { received += r.width(); });
    QObject::connect(&api, &Api::sessionRcAreaFocusChanged, &sink, [&](QString, bool f) { received += f; });
    QObject::connect(&api, &Api::sessionStateChanged, &sink, [&](QString, Api::SessionState) { ++received; });
    QObject::connect(&api, &Api::availableAppsReceived, &sink, [&](Api::AppInfoVector v) { received += v.size(); });
    QObject::connect(&api, &Api::userInfoUpdated, &sink, [&](Api::UserInfo u) { received += u.name.size(); });
    QObject::connect(&api, &Api::accessTokenUpdated, &sink, [&](QString t) { received += t.size(); });

    const std::vector<Event> events = typicalMix();
    const auto runEvents = [&] {
        for (const Event& event : events) {
            if (event.frame)
                api.handleFrameEvent(event.detail);
            else
                api.handleAppEvent(event.detail);
        }
    };
    const auto commands = commandMix();
    const auto runCommands = [&] {
        for (const auto& command : commands)
            command(api);
    };
    QByteArray wire;
    QObject transport;
    const auto serialise = [&](const QJsonObject& c) { wire = QJsonDocument(c).toJson(QJsonDocument::Compact); };

    std::printf("front-end channel, typical mix of %zu events and %zu commands\n", events.size(), commands.size());
    report("events, debug lines formatted", perSecond(runEvents, events.size()));
    report("commands built and emitted, debug lines formatted", perSecond(runCommands, commands.size()));
    QObject::connect(&api, &Api::frameCommandDispatchRequested, &transport, serialise);
    QObject::connect(&api, &Api::appCommandDispatchRequested, &transport, serialise);
    report("commands built, emitted and serialised, debug lines formatted", perSecond(runCommands, commands.size()));
    QObject::disconnect(&api, nullptr, &transport, nullptr);

    QLoggingCategory::setFilterRules(QStringLiteral("FrontendChannelApiV2.debug=false"));
    report("events, debug lines off", perSecond(runEvents, events.size()));
    report("commands built and emitted, debug lines off", perSecond(runCommands, commands.size()));

    const HandlerFigures f = compareHandlers(runEvents, events.size(), logFilePath);
    std::printf("events through the channel, %d x %zu per round, %d rounds (after one warm-up), alternating order\n",
        kBatchesPerRound, events.size(), kRounds);
    BenchStats::print("events/s, the console's log handler writing the lines", f.real, "");
    BenchStats::print("events/s, a handler doing nothing", f.nothing, "");
    BenchStats::print("events/s, channel lines off", f.off, "");
    BenchStats::print("ratio log handler / do-nothing handler", f.ofNothing, "");
    // Each event handled with the console's handler leaves its line in the file, masked once.
    const double maskedPerLine = f.linesInFile > 0 ? double(f.linesMasked) / double(f.linesInFile) : 0;
    std::printf("channel lines in the log file: %lld of the %lld events handled with the console's handler; "
                "maskings per line: %.3f\n",
        qint64(f.linesInFile), f.eventsWritten, maskedPerLine);
    const QString byInstructions = instructionRatio(QString::fromLocal8Bit(argv[0]));
    std::printf("RESULT events_per_s=%.0f events_per_s_min=%.0f events_per_s_max=%.0f nothing_events_per_s=%.0f "
                "off_events_per_s=%.0f ratio_nothing=%.3f ratio_nothing_min=%.3f ratio_nothing_max=%.3f "
                "lines_in_file=%lld events_written=%lld masked_per_line=%.3f aim_events_per_s=200000%s\n",
        BenchStats::median(f.real), minOf(f.real), maxOf(f.real), BenchStats::median(f.nothing),
        BenchStats::median(f.off), BenchStats::median(f.ofNothing), minOf(f.ofNothing), maxOf(f.ofNothing),
        qint64(f.linesInFile), f.eventsWritten, maskedPerLine, qPrintable(byInstructions));
    return received > 0 && f.linesInFile >= f.eventsWritten && f.linesMasked <= quint64(f.linesInFile) ? 0 : 1;
}
