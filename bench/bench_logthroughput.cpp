// Log throughput: lines per second through qInfo into the console's log file (until they are in the
// file), side by side in the same rounds with qInfo into a handler that does nothing (the most any
// handler can reach) and with a plain buffered write of the same lines (the file's own ceiling).
// Then lines of 100 KB and 1 MB of letters ending in a query, as a page may write them: through the
// handler until written, side by side in alternating order with a plain write of the same line as the
// file stores it. Then the hostile shapes that cost the masking most (the reported ones, and the slowest
// of the generated ones), at 100 KB and 1 MB: masked and written, against a plain write of the same
// line; the ratio stays as the line grows tenfold. Then what a process leaves in its log file when a
// signal ends it right after writing. Then the masking's first look on everyday lines with nothing to mask,
// in nanoseconds per line; given another build of this benchmark (an older masking), the same lines are
// measured by both in child processes, alternating, side by side.
//
// Then every generated and hand-made hostile shape at 100 KB, masked once each by this build and the peer,
// in ms of the masking thread's processor time; the slowest of either counted under callgrind in instructions per 100
// KB by both, alternating, and timed natively at 100 KB and 1 MB for their growth; the dearest by instructions named
// and counted again at 1 MB. Then, under callgrind, the first look's instructions per call on the everyday lines,
// beside the peer's; and the channel's events with every line written against a handler doing nothing, by the channel's
// benchmark built beside this one. Then a line of half attribute markers, its reading and its preparation counted in
// instructions per 100 KB at 100 KB and 1 MB, beside the masking's dearest line.
//
// bench_logthroughput [rounds] [--peer <other bench_logthroughput>]   the figures; the last line is "RESULT ..."
// bench_logthroughput shapesweep [--peer <other bench_logthroughput>]  the shapes' part alone, "RESULT ..." last
// bench_logthroughput child <folder> <signal>   (used by the benchmark itself)
// bench_logthroughput firstlook                 (used by the benchmark itself: one round of the first look)
// bench_logthroughput shapes <size>             (used by the benchmark itself: every shape, ms each)
// bench_logthroughput shape <size> <name>       (used by the benchmark itself: one shape, ms; a generated, hand-made,
//                                               hunted or uncounted shape, or an address of many items)
// bench_logthroughput firstlookcalls <key> <n>  (used by the benchmark itself: n first looks, for callgrind)
// bench_logthroughput hunt                      shapes made of the masking's own pieces (alone, in pairs, triples and
//                                               blocks; glued key prefixes, the folded reading's characters, blocks
//                                               that are not halves, addresses of many items), screened by processor
//                                               time, that grow faster than their length or cost more than the bound,
//                                               by callgrind's instructions at 20 K to 1 MB, the dearest and the worst
//                                               growth; "RESULT ..." last
// bench_logthroughput huntline <size> <index>   (used by the hunt: one of its shapes, for callgrind)
// bench_logthroughput huntscreen <short> <long> (used by the hunt: its screen of the shapes named on standard input)
// bench_logthroughput families [--peer <other bench_logthroughput>]  the reported families of lines that a count of
//                                               the masking's steps did not see, at 20 K, 40 K, 100 KB and 1 MB by
//                                               instructions, beside the peer's; "RESULT ..." last
// bench_logthroughput markers                   the attribute markers' part alone, "RESULT ..." last
// bench_logthroughput markerline <size> <road>  (used by the benchmark itself: one line of markers, for callgrind)
// bench_logthroughput handlerir                 the handler against one doing nothing by instructions, "RESULT ..."
// bench_logthroughput handlerlines <console|nothing> <n> <folder>  (used by the benchmark itself, for callgrind)

#include "benchstats.h"
#include "callgrind.h"

#include "core/credentialfamilies.h"
#include "core/credentialwords.h"
#include "core/keyformats.h"
#include "core/logging.h"
#include "core/logmasking.h"
#include "core/utils.h"
#include "support/hostilelines.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kLinesPerRound = 100000;
constexpr int kChildLines = 100000;
constexpr int kKillRuns = 5;

// Long lines: their length in letters and how many go into one round.
const struct
{
    const char* key;
    int letters;
    int lines;
} kLongLines[] = { { "letters_100k", 100000, 20 }, { "letters_1m", 1000000, 5 } };

const QString kText = QStringLiteral("Session state changed: session=%1 state=Connected peer=workstation-042");

void doNothing(QtMsgType, const QMessageLogContext&, const QString&) { }

// Everyday lines with nothing to mask, each with the key of its figures: the console's own, a page's, the
// channel's, and one in another script.
const struct
{
    const char* key;
    const char16_t* text;
} kEverydayLines[] = {
    { "geometry", u"Window geometry restored 1280x800 at 0,0 on screen 0" },
    { "session", u"Session state changed: session=5 state=Connected peer=workstation-042" },
    { "channel",
        u"dispatchEvent: detail=QJsonObject({\"app\":\"a1\",\"properties\":{\"rcAreaRect\":{\"h\":720,"
        u"\"w\":1280}},\"type\":\"app-properties\"})" },
    { "prose", u"The remote desktop is ready; the user may now type and the keyboard layout is de-DE" },
    { "cyrillic",
        u"\u0421\u0435\u0430\u043d\u0441 \u0437\u0430\u0432\u0435\u0440\u0448\u0451\u043d: 5 "
        u"\u043e\u043a\u043e\u043d" },
};
constexpr int kFirstLookCalls = 200000;

// One round of the first look on each everyday line, in ns per line, one figure a line of output.
int firstLookMain()
{
    for (const auto& line : kEverydayLines) {
        const QString text = QString::fromUtf16(line.text);
        int held = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kFirstLookCalls; ++i)
            held += Utils::mayHoldSecret(text) ? 1 : 0;
        const double ns = double(timer.nsecsElapsed()) / kFirstLookCalls;
        if (held != 0)
            return 1; // a line with nothing to mask must pass the first look
        std::printf("%s %.1f\n", line.key, ns);
    }
    return 0;
}

// The first look's figures of one child run of `program`; empty when it failed.
QMap<QString, double> runFirstLook(const QString& program)
{
    QProcess child;
    child.start(program, { QStringLiteral("firstlook") });
    QMap<QString, double> figures;
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            figures.insert(QString::fromLatin1(parts[0]), parts[1].toDouble());
    }
    return figures;
}

// The processor time of the calling thread, in ns: what a busy machine does not stretch.
qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What masks a line: the free text's masking, or an address's (its query's items, its path's segments).
enum class Road
{
    Text,
    Address
};

// The function that callgrind counts inside for each road.
QString countedFunction(Road road)
{
    return road == Road::Text ? QStringLiteral("Utils::sanitizeTextForLog(QString const&)")
                              : QStringLiteral("Utils::sanitizeUrlForLog(QUrl const&)");
}

// The masking of one line by `road`, in ns of this thread's processor time; -1 when it left nothing. An address is
// made before it is timed.
qint64 maskingNs(const QString& text, Road road = Road::Text)
{
    if (road == Road::Address) {
        const QUrl url(text);
        const qint64 start = threadCpuNs();
        const QUrl masked = Utils::sanitizeUrlForLog(url);
        const qint64 ns = threadCpuNs() - start;
        return masked.isEmpty() ? -1 : ns;
    }
    const qint64 start = threadCpuNs();
    const QString masked = Utils::sanitizeTextForLog(text);
    const qint64 ns = threadCpuNs() - start;
    return masked.isEmpty() ? -1 : ns;
}

// The masking of one line, in ms of this thread's processor time; -1 when it left nothing.
double maskingMs(const QString& text, Road road = Road::Text)
{
    const qint64 ns = maskingNs(text, road);
    return ns < 0 ? -1 : double(ns) / 1e6;
}

// Every generated and hand-made shape of `size` characters masked once: "<ms> <name>" a line, the name
// percent-encoded (some names hold a line break).
int shapesMain(qsizetype size)
{
    const auto print = [](const QString& name, const QString& text) {
        std::printf("%.3f %s\n", maskingMs(text), QUrl::toPercentEncoding(name).constData());
    };
    TestSupport::HostileLines::forEachGenerated(
        size, [&](const QString& name, const auto& text) { print(name, text()); });
    for (const auto& line : TestSupport::HostileLines::handMade(size))
        print(line.name, line.text);
    return 0;
}

// The generated, hand-made, hunted or uncounted shape of `name` at `size` characters, and the road that masks it;
// empty when there is none.
std::pair<QString, Road> shapeText(qsizetype size, const QString& name)
{
    const QList<TestSupport::HostileLines::Line> lines
        = TestSupport::HostileLines::generate(size, { name }) + TestSupport::HostileLines::uncounted(size, { name });
    if (lines.size() == 1)
        return { lines.first().text, Road::Text };
    for (const auto& line : TestSupport::HostileLines::addresses(size)) {
        if (line.name == name)
            return { line.text, Road::Address };
    }
    for (const auto& made : { TestSupport::HostileLines::handMade(size), TestSupport::HostileLines::hunted(size) }) {
        for (const auto& line : made) {
            if (line.name == name)
                return { line.text, Road::Text };
        }
    }
    return {};
}

// One shape in this fresh process: its ms. Also what callgrind counts, inside the masking call only.
int shapeMain(qsizetype size, const QString& name)
{
    const auto [text, road] = shapeText(size, name);
    if (text.isEmpty())
        return 1;
    std::printf("%.3f\n", maskingMs(text, road));
    return 0;
}

// `calls` first looks at the everyday line of `key`, for callgrind to count.
int firstLookCallsMain(const char* key, int calls)
{
    for (const auto& line : kEverydayLines) {
        if (std::strcmp(line.key, key) != 0)
            continue;
        const QString text = QString::fromUtf16(line.text);
        int held = 0;
        for (int i = 0; i < calls; ++i)
            held += Utils::mayHoldSecret(text) ? 1 : 0;
        return held == 0 ? 0 : 1;
    }
    return 2;
}

// The standard output of `program` with `arguments`, or empty when it did not end well.
QByteArray childOutput(const QString& program, const QStringList& arguments, int timeoutMs = 600000)
{
    QProcess child;
    child.start(program, arguments);
    if (!child.waitForFinished(timeoutMs) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    return child.readAllStandardOutput();
}

// The ms of every generated shape of `size` by one child run of `program`, by name.
QMap<QString, double> runShapes(const QString& program, qsizetype size)
{
    QMap<QString, double> figures;
    for (const QByteArray& line :
        childOutput(program, { QStringLiteral("shapes"), QString::number(size) }).split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0)
            figures.insert(QUrl::fromPercentEncoding(line.mid(blank + 1)), line.left(blank).toDouble());
    }
    return figures;
}

// The ms of one shape in a fresh child run of `program`; -1 when it failed.
double runShape(const QString& program, qsizetype size, const QString& name)
{
    const QByteArray out = childOutput(program, { QStringLiteral("shape"), QString::number(size), name });
    return out.isEmpty() ? -1 : out.trimmed().toDouble();
}

// The instructions a child of `program` with `arguments` runs under callgrind inside the function `counted`
// only; -1 when the child failed.
double instructionsInside(
    const QString& valgrind, const QString& counted, const QString& program, const QStringList& arguments)
{
    return BenchStats::callgrindInstructions(valgrind, program, arguments, counted);
}

// The instructions of `calls` first looks at the line of `key` in a child of `program` under callgrind,
// counted inside Utils::mayHoldSecret only; -1 when the child failed.
double firstLookInstructions(const QString& valgrind, const QString& program, const char* key, int calls)
{
    return instructionsInside(valgrind, QStringLiteral("Utils::mayHoldSecret(QStringView)"), program,
        { QStringLiteral("firstlookcalls"), QString::fromLatin1(key), QString::number(calls) });
}

// The instructions of one masking of the shape of `name` at `size` characters in a child of `program` under
// callgrind, counted inside the masking call only (not the making of the line); -1 when the child failed.
double shapeInstructions(const QString& valgrind, const QString& program, qsizetype size, const QString& name)
{
    return instructionsInside(valgrind, QStringLiteral("Utils::sanitizeTextForLog(QString const&)"), program,
        { QStringLiteral("shape"), QString::number(size), name });
}

// The first look's instructions per call at the line of `key`: the difference of two runs, so that the
// tables the first call builds do not count.
double firstLookInstructionsPerCall(const QString& valgrind, const QString& program, const char* key)
{
    constexpr int kFew = 100;
    constexpr int kMany = 2100;
    const double few = firstLookInstructions(valgrind, program, key, kFew);
    const double many = firstLookInstructions(valgrind, program, key, kMany);
    return few < 0 || many < 0 ? -1 : (many - few) / (kMany - kFew);
}

QList<QByteArray> matchingLines(const QString& path, const char* marker)
{
    QFile file(path);
    QList<QByteArray> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.contains(marker))
            lines << line;
    }
    return lines;
}

QString onlyLogFile(const QString& dataPath)
{
    const QDir logs(dataPath + QStringLiteral("/Logs"));
    const QStringList files = logs.entryList({ QStringLiteral("*.log") }, QDir::Files);
    return files.size() == 1 ? logs.filePath(files.first()) : QString();
}

// Logs kChildLines lines, then ends by the signal right after the last one. For SIGKILL it first
// tells the parent the time of the kill, to measure the span that was lost.
int childMain(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const rlimit noCore { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &noCore);
    qInstallMessageHandler(Logging::messageHandler);
    QCoreApplication app(argc, argv);
    const QString logFilePath = Logging::initLogFile(QString::fromLocal8Bit(argv[2]), nullptr);
    if (logFilePath.isEmpty())
        return 3;
    for (int i = 0; i < kChildLines; ++i)
        qInfo().noquote() << kText.arg(i);
    const int signal = std::atoi(argv[3]);
    if (signal == SIGKILL) {
        const std::string now = std::to_string(QDateTime::currentMSecsSinceEpoch()) + "\n";
        [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, now.data(), now.size());
    }
    ::raise(signal);
    return 4;
}

struct KillOutcome
{
    int found = -1;
    double lostMs = 0;
};

KillOutcome runChild(const char* self, int signal)
{
    QTemporaryDir dir;
    QProcess child;
    child.start(QString::fromLocal8Bit(self), { QStringLiteral("child"), dir.path(), QString::number(signal) });
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::CrashExit)
        return {};
    const QList<QByteArray> lines = matchingLines(onlyLogFile(dir.path()), "Session state changed");
    KillOutcome outcome;
    outcome.found = int(lines.size());
    if (signal == SIGKILL) {
        const qint64 killedAt = child.readAllStandardOutput().trimmed().toLongLong();
        qint64 lastWritten = killedAt;
        if (!lines.isEmpty()) {
            const QByteArray stamp = lines.last().mid(1, 24);
            lastWritten = QDateTime::fromString(QString::fromLatin1(stamp), Qt::ISODateWithMs).toMSecsSinceEpoch();
        }
        outcome.lostMs = double(killedAt - lastWritten);
    }
    return outcome;
}

// Every generated and hand-made shape at 100 KB by this build and the peer, masked once each, in ms. The
// slowest of either build, and every hand-made one, are then counted in instructions under callgrind, inside the
// masking call only, by both builds alternating (a time read once on a busy machine names a different worst each run);
// the dearest by instructions is named and counted again at 1 MB by both. Every one of the slowest is also timed
// natively at 100 KB and 1 MB in fresh processes for its growth (1 MB under callgrind for each would take the bench
// past its time). Printed, and their figures for the RESULT line.
QString shapeSweep(const QString& self, const QString& peer, int rounds)
{
    constexpr qsizetype kSmall = 100000;
    constexpr qsizetype kLarge = 1000000;
    constexpr int kSlowest = 12;
    constexpr int kFreshRounds = 3;
    const QMap<QString, double> own = runShapes(self, kSmall);
    const QMap<QString, double> other = peer.isEmpty() ? QMap<QString, double>() : runShapes(peer, kSmall);
    std::printf("shapes: %lld generated and hand-made at 100 KB, each masked once%s\n", qint64(own.size()),
        peer.isEmpty() ? "" : ", beside the peer build");
    if (own.isEmpty())
        return QStringLiteral(" shapes=0");
    // The slowest of either build, by ms.
    QList<std::pair<double, QString>> sorted;
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        sorted.append({ std::max(it.value(), other.value(it.key(), 0)), it.key() });
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList names;
    for (qsizetype i = 0; i < sorted.size() && i < kSlowest; ++i)
        names << sorted[i].second;
    // The hand-made shapes are counted whatever their time read once: a busy machine's time may pass them over.
    for (const auto& line : TestSupport::HostileLines::handMade(1)) {
        if (!names.contains(line.name))
            names << line.name;
    }
    const auto printable = [](QString name) { return name.replace(QLatin1Char('\n'), QLatin1String("\\n")); };
    const auto sweepMax = [](const QMap<QString, double>& figures) {
        return figures.isEmpty() ? 0.0 : *std::max_element(figures.cbegin(), figures.cend());
    };
    std::printf("  slowest in the sweep (read once): %.2f ms (%s)%s\n", sweepMax(own),
        qPrintable(printable(own.key(sweepMax(own)))),
        peer.isEmpty() ? "" : qPrintable(QStringLiteral(", peer %1 ms").arg(sweepMax(other), 0, 'f', 2)));

    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    struct Figures
    {
        double instructions = -1; // per line of 100 KB, under callgrind
        double small = -1; // ms, native
        double large = -1;
        double growth() const { return small > 0 ? large / small : 0; }
    };
    const auto measure = [&](const QString& program, const QString& name) {
        Figures figures;
        if (!valgrind.isEmpty())
            figures.instructions = shapeInstructions(valgrind, program, kSmall, name);
        std::vector<double> small, large;
        for (int round = 0; round < std::min(rounds, kFreshRounds); ++round) {
            small.push_back(runShape(program, kSmall, name));
            large.push_back(runShape(program, kLarge, name));
        }
        figures.small = BenchStats::median(small);
        figures.large = BenchStats::median(large);
        return figures;
    };
    std::printf(
        "  the %lld slowest of either build and the hand-made: M instructions per 100 KB (callgrind%s), then ms "
        "at 100 KB and 1 MB in fresh processes (median of %d) and their growth\n",
        qint64(names.size()), valgrind.isEmpty() ? ": no valgrind" : "", std::min(rounds, kFreshRounds));
    QMap<QString, Figures> mine, theirs;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        // Alternating which build goes first, shape by shape.
        const bool peerFirst = !peer.isEmpty() && i % 2 == 1;
        if (peerFirst)
            theirs[name] = measure(peer, name);
        mine[name] = measure(self, name);
        if (!peer.isEmpty() && !peerFirst)
            theirs[name] = measure(peer, name);
        const Figures& m = mine[name];
        std::printf("  %-48s %8.1f M %8.2f ms %9.2f ms x%5.1f", qPrintable(printable(name)), m.instructions / 1e6,
            m.small, m.large, m.growth());
        if (!peer.isEmpty()) {
            const Figures& t = theirs[name];
            std::printf("   peer %8.1f M %8.2f ms %9.2f ms x%5.1f", t.instructions / 1e6, t.small, t.large, t.growth());
        }
        std::printf("\n");
    }
    // The dearest by instructions (by ms without valgrind).
    const auto dearest = [&](const QMap<QString, Figures>& figures) {
        QString worst;
        const auto cost = [&](const Figures& f) { return valgrind.isEmpty() ? f.small : f.instructions; };
        for (auto it = figures.cbegin(); it != figures.cend(); ++it) {
            if (worst.isEmpty() || cost(it.value()) > cost(figures[worst]))
                worst = it.key();
        }
        return worst;
    };
    const QString worst = dearest(mine);
    const QString peerWorst = peer.isEmpty() ? QString() : dearest(theirs);
    double growthMax = 0;
    double peerGrowthMax = 0;
    for (const QString& name : std::as_const(names)) {
        growthMax = std::max(growthMax, mine[name].growth());
        peerGrowthMax = std::max(peerGrowthMax, theirs.value(name).growth());
    }
    // A name is put in apart: its escapes ("%3A") would read as the places of the figures after it.
    const auto encoded = [](const QString& name) { return QString::fromLatin1(QUrl::toPercentEncoding(name)); };
    QString result = QStringLiteral(" shapes=%1 shapes_sweep_max_ms=%2 shapes_growth_ms_max=%3")
                         .arg(own.size())
                         .arg(sweepMax(own), 0, 'f', 2)
                         .arg(growthMax, 0, 'f', 1)
        + QStringLiteral(" dearest_shape=") + encoded(worst)
        + QStringLiteral(" dearest_ir_100k=%1 dearest_ms_100k=%2 dearest_ms_1m=%3")
              .arg(mine[worst].instructions, 0, 'f', 0)
              .arg(mine[worst].small, 0, 'f', 2)
              .arg(mine[worst].large, 0, 'f', 2);
    std::printf(
        "  dearest: %s, %.1f M instructions per 100 KB", qPrintable(printable(worst)), mine[worst].instructions / 1e6);
    if (!peer.isEmpty()) {
        std::printf(" (peer %.1f M); the peer's dearest: %s, %.1f M (this build %.1f M)",
            theirs[worst].instructions / 1e6, qPrintable(printable(peerWorst)), theirs[peerWorst].instructions / 1e6,
            mine[peerWorst].instructions / 1e6);
        result += QStringLiteral(" peer_dearest_ir_100k=%1 peer_shapes_sweep_max_ms=%2 peer_shapes_growth_ms_max=%3")
                      .arg(theirs[worst].instructions, 0, 'f', 0)
                      .arg(sweepMax(other), 0, 'f', 2)
                      .arg(peerGrowthMax, 0, 'f', 1)
            + QStringLiteral(" peer_dearest_shape=") + encoded(peerWorst)
            + QStringLiteral(" peer_dearest_own_ir_100k=%1 peer_dearest_peer_ir_100k=%2")
                  .arg(mine[peerWorst].instructions, 0, 'f', 0)
                  .arg(theirs[peerWorst].instructions, 0, 'f', 0);
    }
    std::printf("\n");
    if (valgrind.isEmpty())
        return result;
    // The dearest's growth in instructions, by both builds.
    const double large = shapeInstructions(valgrind, self, kLarge, worst);
    const double growth = mine[worst].instructions > 0 ? large / mine[worst].instructions : 0;
    std::printf("  dearest at 1 MB: %.1f M instructions, x%.1f", large / 1e6, growth);
    result += QStringLiteral(" dearest_ir_1m=%1 dearest_ir_growth=%2").arg(large, 0, 'f', 0).arg(growth, 0, 'f', 1);
    if (!peer.isEmpty()) {
        const double peerLarge = shapeInstructions(valgrind, peer, kLarge, worst);
        const double peerGrowth = theirs[worst].instructions > 0 ? peerLarge / theirs[worst].instructions : 0;
        std::printf("   peer %.1f M, x%.1f", peerLarge / 1e6, peerGrowth);
        result += QStringLiteral(" peer_dearest_ir_1m=%1 peer_dearest_ir_growth=%2")
                      .arg(peerLarge, 0, 'f', 0)
                      .arg(peerGrowth, 0, 'f', 1);
    }
    std::printf("\n");
    return result;
}

// The ratio of the channel's events with every line written to a handler doing nothing, by the channel's
// benchmark built beside this one; empty when it is not there or failed.
QString channelRatio()
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_frontendchannel");
    std::printf("channel events with every line written against a handler doing nothing (%s)\n",
        qPrintable(QFileInfo(program).fileName()));
    QString result;
    for (const QByteArray& line : childOutput(program, {}).split('\n')) {
        if (!line.startsWith("RESULT "))
            continue;
        for (const QByteArray& figure : line.split(' ')) {
            if (figure.startsWith("ratio_nothing=") || figure.startsWith("ratio_nothing_min=")
                || figure.startsWith("ratio_nothing_ir")) {
                std::printf("  %s\n", figure.constData());
                result += QStringLiteral(" channel_") + QString::fromLatin1(figure);
            }
        }
    }
    return result;
}

// The first look's instructions per call on the everyday lines under callgrind, beside the peer's: printed,
// and their figures for the RESULT line. Nothing without valgrind.
QString firstLookInstructionFigures(const QString& self, const QString& peer)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        std::printf("first look instructions: no valgrind\n");
        return {};
    }
    std::printf("first look on lines with nothing to mask (instructions per call, callgrind)%s\n",
        peer.isEmpty() ? "" : ", beside the peer build");
    QString result;
    std::vector<double> ratios;
    for (const auto& line : kEverydayLines) {
        const double mine = firstLookInstructionsPerCall(valgrind, self, line.key);
        result += QStringLiteral(" firstlook_%1_ir=%2").arg(QLatin1String(line.key)).arg(mine, 0, 'f', 0);
        if (peer.isEmpty()) {
            std::printf("  %-10s %8.0f\n", line.key, mine);
            continue;
        }
        const double theirs = firstLookInstructionsPerCall(valgrind, peer, line.key);
        ratios.push_back(theirs > 0 ? mine / theirs : 0);
        std::printf("  %-10s %8.0f   peer %8.0f   ratio %5.2f\n", line.key, mine, theirs, ratios.back());
        result += QStringLiteral(" peer_firstlook_%1_ir=%2").arg(QLatin1String(line.key)).arg(theirs, 0, 'f', 0);
    }
    if (!ratios.empty()) {
        const double mean = std::accumulate(ratios.begin(), ratios.end(), 0.0) / double(ratios.size());
        result += QStringLiteral(" firstlook_ir_ratio_max=%1 firstlook_ir_ratio_mean=%2")
                      .arg(*std::max_element(ratios.begin(), ratios.end()), 0, 'f', 2)
                      .arg(mean, 0, 'f', 2);
    }
    return result;
}

// The hunter: lines made of the masking's own trigger pieces, read from its tables (names and their first
// letters, qualifiers, SQL's and prompts' words, programs and their options, key prefixes, webhook markers,
// cookies, members, schemes) and of the readers' marks (separators, brackets, quotes, comment marks, line
// breaks as written and in their escaped spellings, look-alike letters), each piece alone, in pairs and in
// triples, repeated to a length and ended by nothing or by a separator and a value; in blocks, each piece as a
// block followed by a block of each other piece and by a block of line breaks in each spelling, as halves, as
// thirds (a piece, another, the first again) and as a tenth before nine tenths; every key format's prefix glued
// after a letter and after a look-alike letter; a block of each character that the folded reading asks about
// before blocks of a piece and of line breaks; and addresses of many query items, through the address's masking
// and as text. Each line is masked at two lengths, four times apart, in a child process, and screened by the
// masking thread's processor time (a count of the masking's own steps reads nothing where its loops charge
// nothing), the dearest per character again at two longer lengths; the candidates are counted under callgrind
// (huntMain).
constexpr qsizetype kHuntShort = 2000;
constexpr qsizetype kHuntLong = 8000;
// A cost that grows faster than the length may show only on longer lines: the shapes dearest per character at
// kHuntLong, kHuntLonger of them, are screened again at kHuntLong and four times that.
constexpr qsizetype kHuntLonger = 4 * kHuntLong;
constexpr int kHuntScreenedLonger = 3000;
constexpr double kHuntNamedGrowth = 2.3; // twice the length: 2 when linear, 4 when square
constexpr int kHuntCounted = 20;
// The candidates of each kind screened again, best of kHuntRescreenRounds, before kHuntCounted of each are counted:
// a line's time read once on a busy machine may be one preempted reading.
constexpr int kHuntRescreened = 200;
constexpr int kHuntRescreenRounds = 3;
// Seconds without a screened line after which the child screening the hunt's shapes is taken as held by one.
constexpr int kHuntHeldSeconds = 60;
// The most a line may cost per 100 KB (ten times that at 1 MB).
constexpr double kHuntDearIrPer100k = 400e6;
// The lengths that the candidates are counted at under callgrind, each where affordable: a line whose masking takes
// more than kCountedNativeMs natively is not counted (callgrind takes fifty times as long), and one that has not
// ended after kNativeLimitMs is not counted at any longer length.
constexpr qsizetype kCountedSizes[] = { 20000, 40000, 100000, 1000000 };
constexpr double kCountedNativeMs = 1500;
constexpr int kNativeLimitMs = 120000;

using TestSupport::HostileLines::Block;

// Blocks of pieces in shares of the line after a head, then a closer; masked by its road. A line of fixed length
// (its blocks' pieces each once) is named by its label.
struct HuntShape
{
    QList<Block> blocks;
    QString closer;
    Road road = Road::Text;
    QString head = {};
    QString label = {};
};

HuntShape repeatedShape(const QString& unit, const QString& closer)
{
    return { { { unit, 1 } }, closer };
}

HuntShape halvesShape(const QString& first, const QString& second, const QString& closer)
{
    return { { { first, 1 }, { second, 1 } }, closer };
}

QString huntName(const HuntShape& shape)
{
    const QList<Block>& blocks = shape.blocks;
    QString name;
    if (!shape.label.isEmpty()) {
        name = shape.label;
    } else if (blocks.size() == 1 && blocks[0].share > 0) {
        name = QStringLiteral("'%1' repeated then '%2'").arg(blocks[0].piece, shape.closer);
    } else if (blocks.size() == 2 && blocks[0].share == 1 && blocks[1].share == 1) {
        name = QStringLiteral("block of '%1' then block of '%2' then '%3'")
                   .arg(blocks[0].piece, blocks[1].piece, shape.closer);
    } else {
        int shares = 0;
        for (const Block& block : blocks)
            shares += block.share;
        QStringList parts;
        for (const Block& block : blocks) {
            parts << (block.share == 0 ? QStringLiteral("'%1' once").arg(block.piece)
                                       : QStringLiteral("'%1' %2%")
                                             .arg(block.piece, QString::number(qRound(100.0 * block.share / shares))));
        }
        name = QStringLiteral("blocks of %1 then '%2'").arg(parts.join(QLatin1String(", ")), shape.closer);
    }
    if (!shape.head.isEmpty())
        name = QStringLiteral("'%1' then %2").arg(shape.head, name);
    if (shape.road == Road::Address)
        name += QStringLiteral(" (address)");
    for (const auto& [from, to] : { std::pair { u'\n', QStringLiteral("\\n") },
             std::pair { u'\r', QStringLiteral("\\r") }, std::pair { u'\t', QStringLiteral("\\t") },
             std::pair { u'\x1b', QStringLiteral("ESC") }, std::pair { u'\x0b', QStringLiteral("VT") } })
        name.replace(QChar(from), QStringLiteral("<%1>").arg(to));
    return name;
}

QString huntLine(const HuntShape& shape, qsizetype size)
{
    return TestSupport::HostileLines::blocks(shape.blocks, size, shape.closer, shape.head);
}

// The words of the tables, and the first letters of each credential's word part (a name that starts like one).
QStringList huntWords()
{
    using namespace Utils::CredentialFamilies;
    QStringList words;
    const auto add = [&](std::string_view word) {
        const QString text = QString::fromLatin1(word.data(), qsizetype(word.size()));
        if (!text.isEmpty() && !words.contains(text))
            words << text;
    };
    for (const auto& row : Utils::CredentialWords::kWordParts) {
        const std::string_view part(row.part);
        for (size_t length = 2; length <= part.size(); ++length)
            add(part.substr(0, length));
        for (const std::string_view qualifier : row.qualifiers)
            add(qualifier);
        for (const std::string_view qualifier : row.wordQualifiers)
            add(qualifier);
    }
    for (const auto& row : kSqlPasswords) {
        add(row.words);
        for (const QString& word : QString::fromLatin1(row.words.data(), qsizetype(row.words.size())).split(u' '))
            add(word.toStdString());
    }
    for (const std::string_view word : { "values", "insert into", "VALUES", "PASSWORD", "IDENTIFIED BY" })
        add(word);
    for (const auto prompt : kPrompts)
        add(prompt);
    for (const auto& row : kCommandPasswords) {
        add(row.program);
        add(row.option);
        if (!row.option.empty())
            add(std::string(row.program) + " " + std::string(row.option));
    }
    for (const auto member : kNamingMembers)
        add(member);
    for (const auto member : kValueMembers)
        add(member);
    for (const auto scheme : kSchemes)
        add(scheme);
    for (const auto& cookie : kSessionCookies)
        add(cookie.name);
    for (const auto state : kSettingStates)
        add(state);
    for (const auto& key : Utils::KeyFormats::kKeys)
        add(key.prefix);
    for (const auto& hook : Utils::KeyFormats::kHooks) {
        add(hook.marker);
        add(hook.host);
    }
    for (const auto& key : Utils::KeyFormats::kNumberedKeys)
        add(key.marker);
    for (const std::string_view word : { "Bearer", "Authorization", "eyJ", "-----BEGIN PRIVATE KEY-----", "is",
             "api key", "API key", "name", "value", "key", "args", "command", "Set-Cookie" })
        add(word);
    return words;
}

// The readers' marks: separators, brackets, quotes, comments, line breaks in every spelling, look-alike letters.
QStringList huntMarks()
{
    return { QStringLiteral("="), QStringLiteral(":"), QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("\""),
        QStringLiteral("'"), QStringLiteral("`"), QStringLiteral("("), QStringLiteral(")"), QStringLiteral("["),
        QStringLiteral("{"), QStringLiteral("}"), QStringLiteral(","), QStringLiteral(";"), QStringLiteral("&"),
        QStringLiteral("#"), QStringLiteral("?"), QStringLiteral("/"), QStringLiteral("//"), QStringLiteral("://"),
        QStringLiteral("@"), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("-"), QStringLiteral("--"),
        QStringLiteral("/*"), QStringLiteral("*/"), QStringLiteral("$"), QStringLiteral("$$"), QStringLiteral("%"),
        QStringLiteral("|"), QStringLiteral("."), QStringLiteral("=>"), QStringLiteral("\\"), QStringLiteral("\\\""),
        QStringLiteral("- "), QStringLiteral(": "), QStringLiteral("\":\""), QStringLiteral("%3D"),
        QStringLiteral("%20"), QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n"),
        QStringLiteral("\\n"), QStringLiteral("\\r"), QStringLiteral("\\\\n"), QStringLiteral("%0A"),
        QStringLiteral("%0D"), QStringLiteral("&#10;"), QStringLiteral("&#13;"), QStringLiteral("\\u000a"),
        QStringLiteral("\\x0a"), QStringLiteral("\u0430"), QStringLiteral("\u0440"), QStringLiteral("\u0455"),
        QStringLiteral("\uFF1A"), QStringLiteral("\uFF1D"), QStringLiteral("\u200B"), QStringLiteral("\u00AD") };
}

// The pieces that the triples are made of: the credentials' word parts themselves, the words that start SQL's
// and the clients' readings, and the commonest marks.
QStringList huntCoreWords()
{
    QStringList words;
    for (const auto& row : Utils::CredentialWords::kWordParts)
        words << QString::fromLatin1(row.part);
    words << QStringLiteral("--password") << QStringLiteral("identified by") << QStringLiteral("values")
          << QStringLiteral("-p") << QStringLiteral("api key") << QStringLiteral("name") << QStringLiteral("value");
    return words;
}

QStringList huntCoreMarks()
{
    return { QStringLiteral("="), QStringLiteral(":"), QStringLiteral(" "), QStringLiteral("\""), QStringLiteral("'"),
        QStringLiteral("-"), QStringLiteral("--"), QStringLiteral("/"), QStringLiteral("("), QStringLiteral("<"),
        QStringLiteral("&"), QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\\n"), QStringLiteral("\\r"),
        QStringLiteral("%0A"), QStringLiteral("&#10;"), QStringLiteral("\u0430"), QStringLiteral("_") };
}

// The shapes whose readings a count of the masking's own steps does not see, after the others (whose places stay).
// Every key format's prefix glued after a letter and after a look-alike letter, and the words that hold such
// prefixes; a block of each character the folded reading asks about, a blank, a block of a piece and a block of line
// breaks, in the shares of the line that cost most; blocks that are not halves (a piece, another, the first again; a
// tenth of one before nine tenths of another); the line that held a page's console; addresses of many query items,
// by the address's masking and as text.
void appendUncountedShapes(QList<HuntShape>& shapes, const QStringList& blockPieces, const QStringList& lineBreaks)
{
    const QString value = QStringLiteral("=x");
    for (const auto& key : Utils::KeyFormats::kKeys) {
        const QString prefix = QString::fromLatin1(key.prefix);
        shapes.append(repeatedShape(QStringLiteral("a") + prefix, QString()));
        shapes.append(repeatedShape(QStringLiteral("a") + prefix, value));
        // Before a value, the look-alike and the prefix are among the pairs of a mark and a word above.
        shapes.append(repeatedShape(QStringLiteral("\u0455") + prefix, QString()));
    }
    for (const QString& word : { QStringLiteral("task-"), QStringLiteral("Xsk-proj-"),
             QStringLiteral("task-1-risk-assessment-desk-kiosk-flask-mask-ask-") })
        shapes.append(repeatedShape(word, QString()));
    for (const QString& folded : TestSupport::HostileLines::foldedCharacters()) {
        for (const QString& piece : blockPieces) {
            for (const QString& lineBreak : lineBreaks) {
                shapes.append(
                    { { { folded, 79000 }, { QStringLiteral(" "), 0 }, { piece, 23397 }, { lineBreak, 10000 } },
                        value });
            }
        }
    }
    QStringList pieces = blockPieces;
    for (const QString& lineBreak : lineBreaks) {
        if (!pieces.contains(lineBreak))
            pieces << lineBreak;
    }
    for (const QString& first : std::as_const(pieces)) {
        for (const QString& second : std::as_const(pieces)) {
            if (first == second)
                continue;
            shapes.append({ { { first, 1 }, { second, 1 }, { first, 1 } }, value });
            shapes.append({ { { first, 1 }, { second, 9 } }, value });
        }
    }
    // The line that held a page's console, as sent and with its value's run at each length up to 2,000: its
    // reading held where the line's work ran out inside the value, which it does for a narrow range of lengths.
    const QString held = TestSupport::HostileLines::insertAfterAuthorities();
    const qsizetype valueStart = held.lastIndexOf(QLatin1Char('(')) + 1;
    for (int value = 0; value <= 2000; value += 10) {
        shapes.append({ { { held.left(valueStart) + QString(value, QLatin1Char('x')) + QLatin1Char(')'), 0 } },
            QString(), Road::Text, QString(),
            QStringLiteral("escaped names then authorities then an INSERT's value of %1 characters").arg(value) });
    }
    const QString address = QStringLiteral("https://h/?");
    for (const QString& item :
        { QStringLiteral("a=b"), QStringLiteral("a"), QStringLiteral("password=v"), QStringLiteral("code=x"),
            QStringLiteral("a=%3D"), QStringLiteral("a=b=c"), QStringLiteral("="), QStringLiteral("a%26b=c") }) {
        for (const QString& separator : { QStringLiteral("&"), QStringLiteral(";"), QStringLiteral("&amp;") }) {
            for (const Road road : { Road::Address, Road::Text })
                shapes.append({ { { item + separator, 1 } }, QStringLiteral("x"), road, address });
        }
    }
}

// Every shape, in an order that one build keeps from run to run (a child is given a shape by its place).
QList<HuntShape> huntShapes()
{
    const QStringList words = huntWords();
    const QStringList marks = huntMarks();
    const QStringList coreWords = huntCoreWords();
    const QStringList coreMarks = huntCoreMarks();
    const QStringList closers { QString(), QStringLiteral("=x"), QStringLiteral(": x"), QStringLiteral("\"x\"") };
    QList<HuntShape> shapes;
    for (const QStringList* pieces : { &words, &marks }) {
        for (const QString& piece : *pieces) {
            for (const QString& closer : closers)
                shapes.append(repeatedShape(piece, closer));
        }
    }
    for (const QString& word : words) {
        for (const QString& mark : marks) {
            shapes.append(repeatedShape(word + mark, QStringLiteral("=x")));
            shapes.append(repeatedShape(mark + word, QStringLiteral("=x")));
        }
    }
    for (const QString& first : marks) {
        for (const QString& second : marks) {
            if (first != second)
                shapes.append(repeatedShape(first + second, QStringLiteral("=x")));
        }
    }
    for (const QString& first : coreWords) {
        for (const QString& second : coreWords) {
            if (first != second)
                shapes.append(repeatedShape(first + second, QStringLiteral("=x")));
        }
    }
    // Blocks: each piece as a block followed by a block of each other piece, and by a block of line breaks in each
    // of their spellings, then a value.
    const QStringList blockPieces = coreWords + coreMarks
        + QStringList { QStringLiteral("--password "), QStringLiteral("-p "), QStringLiteral("password="),
              QStringLiteral("\"password\":"), QStringLiteral("p\u0430ssword%3Da&"), QStringLiteral("mysql -p\"x\" "),
              QStringLiteral("IDENTIFIED BY "), QStringLiteral("API key "), QStringLiteral("//"), QStringLiteral("eyJ"),
              QStringLiteral("sk-"), QStringLiteral("<password>") };
    const QStringList lineBreaks { QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n"),
        QStringLiteral("\\n"), QStringLiteral("\\r\\n"), QStringLiteral("%0A"), QStringLiteral("&#10;"),
        QStringLiteral("\\u000a"), QStringLiteral("\u2028"), QStringLiteral("\x0b") };
    for (const QString& first : blockPieces) {
        for (const QString& second : blockPieces) {
            if (first != second)
                shapes.append(halvesShape(first, second, QStringLiteral("=x")));
        }
        for (const QString& lineBreak : lineBreaks)
            shapes.append(halvesShape(first, lineBreak, QStringLiteral("=x")));
    }
    for (const QString& word : coreWords) {
        for (const QString& before : coreMarks) {
            for (const QString& after : coreMarks)
                shapes.append(repeatedShape(before + word + after, QStringLiteral("=x")));
        }
        for (const QString& mark : coreMarks) {
            for (const QString& other : coreWords)
                shapes.append(repeatedShape(word + mark + other, QStringLiteral("=x")));
        }
    }
    appendUncountedShapes(shapes, blockPieces, lineBreaks);
    return shapes;
}

// One hunted shape, by its place, masked once at `size` by its road: for callgrind to count.
int huntLineMain(qsizetype size, qsizetype index)
{
    const QList<HuntShape> shapes = huntShapes();
    if (index < 0 || index >= shapes.size())
        return 1;
    std::printf("%.3f\n", maskingMs(huntLine(shapes[index], size), shapes[index].road));
    return 0;
}

// The hunt's screen, in a child: the shapes whose places are given on standard input, one a line, each masked at
// `shorter` and `longer` characters; one line each as it is done: "<index> <ns shorter> <ns longer> <1 when the
// longer line spent its work> <the longer line's length>", in ns of the masking thread's processor time. A shape
// whose masking does not end leaves its line unwritten, and the screen goes on after it in another child.
int huntScreenMain(qsizetype shorter, qsizetype longer)
{
    const QList<HuntShape> shapes = huntShapes();
    // The tables that the first calls build are not a shape's.
    Utils::sanitizeTextForLog(QStringLiteral("password=x https://h/?a=b&c=d \\n--token x"));
    Utils::sanitizeUrlForLog(QUrl(QStringLiteral("https://h/?a=b&c=d")));
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    for (QByteArray line = in.readLine(); !line.isEmpty(); line = in.readLine()) {
        const qsizetype index = line.trimmed().toLongLong();
        if (index < 0 || index >= shapes.size())
            return 1;
        const HuntShape& shape = shapes[index];
        const QString longLine = huntLine(shape, longer);
        const qint64 shortNs = maskingNs(huntLine(shape, shorter), shape.road);
        const qint64 longNs = maskingNs(longLine, shape.road);
        const Utils::MaskingWork work = Utils::lastMaskingWork();
        const bool spent = shape.road == Road::Text && work.used >= work.budget;
        std::printf("%lld %lld %lld %d %lld\n", qint64(index), shortNs, longNs, spent ? 1 : 0, qint64(longLine.size()));
    }
    return 0;
}

// One line's figures at one length: the ms of its masking natively (the masking thread's processor time) and, where
// affordable, its instructions under callgrind.
struct LineCount
{
    enum State
    {
        Counted, // both figures
        Native, // too dear for callgrind: the native ms alone
        Held, // not ended after kNativeLimitMs
        Failed, // the child failed, or there is no such line
        Skipped // not measured: a shorter line was held or failed
    };
    State state = Skipped;
    double ms = -1;
    double ir = -1;

    // Past the bound: over kHuntDearIrPer100k per 100 KB, or too dear to count, or held.
    bool dear(qsizetype size) const
    {
        const double bound = kHuntDearIrPer100k * std::max(1.0, double(size) / 100000);
        return state == Held || state == Native || (state == Counted && ir > bound);
    }
    QString figure() const
    {
        switch (state) {
        case Counted: return QString::number(ir / 1e6, 'f', 1) + QStringLiteral(" M");
        case Native: return QStringLiteral("(%1 ms)").arg(ms, 0, 'f', 0);
        case Held: return QStringLiteral("over %1 s").arg(kNativeLimitMs / 1000);
        case Failed: return QStringLiteral("failed");
        case Skipped: return QStringLiteral("-");
        }
        return {};
    }
};

// Counts one line by a child of `program` given `arguments` (which mask the line once and print its ms): natively
// first, within kNativeLimitMs, then under callgrind inside the road's entry point when the native time allows.
LineCount countLine(const QString& valgrind, const QString& program, const QStringList& arguments, Road road)
{
    LineCount count;
    QProcess child;
    child.start(program, arguments);
    if (!child.waitForFinished(kNativeLimitMs)) {
        child.kill();
        child.waitForFinished();
        count.state = LineCount::Held;
        return count;
    }
    const QByteArray out = child.readAllStandardOutput().trimmed();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || out.isEmpty() || out.toDouble() < 0) {
        count.state = LineCount::Failed;
        return count;
    }
    count.ms = out.toDouble();
    count.state = LineCount::Native;
    if (!valgrind.isEmpty() && count.ms <= kCountedNativeMs) {
        count.ir = instructionsInside(valgrind, countedFunction(road), program, arguments);
        count.state = count.ir >= 0 ? LineCount::Counted : LineCount::Failed;
    }
    return count;
}

// A line counted at lengths in order, by `arguments(size)`; none longer than one that was held or failed.
QList<LineCount> countAt(const QString& valgrind, const QString& program, const QList<qsizetype>& sizes,
    const std::function<QStringList(qsizetype)>& arguments, Road road)
{
    QList<LineCount> counts;
    for (const qsizetype size : sizes) {
        const bool stopped = !counts.isEmpty()
            && (counts.last().state == LineCount::Held || counts.last().state == LineCount::Failed
                || counts.last().state == LineCount::Skipped);
        counts.append(stopped ? LineCount() : countLine(valgrind, program, arguments(size), road));
    }
    return counts;
}

// The growth per doubling of the length between two counts `factor` lengths apart, by instructions where both are
// counted, else by the native ms; 0 when unknown. A line held at the longer length grows without bound.
double growthPerDoubling(const LineCount& shorter, const LineCount& longer, double factor)
{
    if (longer.state == LineCount::Held && (shorter.state == LineCount::Counted || shorter.state == LineCount::Native))
        return std::numeric_limits<double>::infinity();
    double ratio = 0;
    if (shorter.state == LineCount::Counted && longer.state == LineCount::Counted && shorter.ir > 0)
        ratio = longer.ir / shorter.ir;
    else if (shorter.ms > 0 && longer.ms > 0)
        ratio = longer.ms / shorter.ms;
    return ratio > 0 ? std::pow(ratio, std::log(2.0) / std::log(factor)) : 0;
}

// The worst growth per doubling over the lengths a line was counted at.
double worstGrowth(const QList<LineCount>& counts, const QList<qsizetype>& sizes)
{
    double worst = 0;
    for (qsizetype i = 0; i + 1 < counts.size(); ++i)
        worst = std::max(worst, growthPerDoubling(counts[i], counts[i + 1], double(sizes[i + 1]) / double(sizes[i])));
    return worst;
}

// The screen's figures of one shape: at kHuntShort and kHuntLong, and at kHuntLong and kHuntLonger for those
// screened again.
struct Screened
{
    qsizetype index = -1;
    qint64 shortNs = -1;
    qint64 longNs = -1;
    bool spent = false; // the long line spent its work
    qsizetype longLength = 0;
    qint64 againNs = -1; // at kHuntLong, screened again
    qint64 longerNs = -1;
    qsizetype longerLength = 0;

    // For four times the length: 4 when linear, 16 when square.
    double growth() const
    {
        const double first = shortNs > 0 ? double(longNs) / double(shortNs) : 0;
        return againNs > 0 ? std::max(first, double(longerNs) / double(againNs)) : first;
    }
    // The ns per character of the longest line screened.
    double perCharacter() const
    {
        return longerNs >= 0 ? double(longerNs) / double(std::max<qsizetype>(1, longerLength))
                             : double(longNs) / double(std::max<qsizetype>(1, longLength));
    }
};

// The screen's lines of the shapes at `indices`, each masked at `shorter` and `longer` characters, by children of
// `self` (huntScreenMain), each line read as it comes; a child that writes nothing for kHuntHeldSeconds is held by
// the shape after its last line, which is added to `held`, and the screen goes on after it in a new child.
QList<Screened> screenShapes(
    const QString& self, const QList<qsizetype>& indices, qsizetype shorter, qsizetype longer, QList<qsizetype>& held)
{
    QList<Screened> screened;
    QElapsedTimer clock;
    clock.start();
    qsizetype next = 0; // in `indices`
    while (next < indices.size()) {
        QProcess child;
        child.start(self, { QStringLiteral("huntscreen"), QString::number(shorter), QString::number(longer) });
        QByteArray input;
        for (qsizetype i = next; i < indices.size(); ++i)
            input += QByteArray::number(indices[i]) + '\n';
        child.write(input);
        child.closeWriteChannel();
        QByteArray pending;
        for (;;) {
            const bool ready = child.waitForReadyRead(kHuntHeldSeconds * 1000);
            pending += child.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QList<QByteArray> parts = pending.left(end).split(' ');
                pending.remove(0, end + 1);
                if (parts.size() != 5 || parts[0].toLongLong() != indices[next])
                    continue;
                screened.append({ parts[0].toLongLong(), parts[1].toLongLong(), parts[2].toLongLong(), parts[3] == "1",
                    parts[4].toLongLong() });
                if (++next % 10000 == 0)
                    std::printf("  ... %lld of %lld, %.0f s\n", qint64(next), qint64(indices.size()),
                        double(clock.elapsed()) / 1000);
            }
            if (!ready)
                break;
        }
        if (next >= indices.size())
            break;
        // Ended without the rest, or held: the shape after the last line is the one.
        const bool running = child.state() != QProcess::NotRunning;
        child.kill();
        child.waitForFinished();
        held.append(indices[next]);
        std::printf("  shape %lld %s at %lld or %lld characters: %s\n", qint64(indices[next]),
            running ? "held the screen" : "ended the screen's child", qint64(shorter), qint64(longer),
            qPrintable(huntName(huntShapes()[indices[next]])));
        ++next;
    }
    return screened;
}

// The hunt: prints what it finds, and "RESULT ..." last. Every shape is masked at two lengths, four times apart, in
// child processes, and screened by the masking thread's processor time (a count of the masking's own steps reads 0
// on lines whose loops charge nothing), and the dearest per character again at the longer and four times that; a
// shape whose child is held is named. The shapes that grow fastest, and those
// that cost most per character, screened again, are counted at 20 K and 40 K (natively, then under callgrind where
// affordable), and the dearest of them at 100 KB and 1 MB. The instructions decide: a shape is named as growing when
// they grow more than kHuntNamedGrowth for twice the length, and as dear when a line of 100 KB of it costs more than
// kHuntDearIrPer100k (ten times that at 1 MB), or is too dear to count, or is held.
int huntMain(const QString& self)
{
    const QList<HuntShape> shapes = huntShapes();
    std::printf("hunt: %lld shapes, each masked at %lld and %lld characters, screened by the masking thread's "
                "processor time\n",
        qint64(shapes.size()), qint64(kHuntShort), qint64(kHuntLong));
    QElapsedTimer clock;
    clock.start();
    QList<qsizetype> held;
    QList<qsizetype> all(shapes.size());
    std::iota(all.begin(), all.end(), 0);
    QList<Screened> screened = screenShapes(self, all, kHuntShort, kHuntLong, held);
    const qsizetype spent
        = std::count_if(screened.cbegin(), screened.cend(), [](const Screened& s) { return s.spent; });
    // The dearest per character again at kHuntLong and kHuntLonger.
    std::sort(screened.begin(), screened.end(),
        [](const Screened& a, const Screened& b) { return a.perCharacter() > b.perCharacter(); });
    QList<qsizetype> dearPerCharacter;
    for (qsizetype i = 0; i < screened.size() && i < kHuntScreenedLonger; ++i)
        dearPerCharacter.append(screened[i].index);
    std::printf("hunt: the %lld dearest per character at %lld characters again at %lld and %lld\n",
        qint64(dearPerCharacter.size()), qint64(kHuntLong), qint64(kHuntLong), qint64(kHuntLonger));
    const QList<Screened> longer = screenShapes(self, dearPerCharacter, kHuntLong, kHuntLonger, held);
    for (const Screened& again : longer) {
        Screened& first = screened[dearPerCharacter.indexOf(again.index)];
        first.againNs = again.shortNs;
        first.longerNs = again.longNs;
        first.longerLength = again.longLength;
    }
    const double screenSeconds = double(clock.elapsed()) / 1000;
    std::printf("hunt: %lld shapes screened in %.0f s, %lld held a screen; %lld spent their work at %lld characters\n",
        qint64(screened.size()), screenSeconds, qint64(held.size()), qint64(spent), qint64(kHuntLong));

    // The candidates: the fastest growing and the dearest per character, screened again (best of a few) before
    // kHuntCounted of each are taken.
    QList<qsizetype> candidates;
    const auto take = [&](auto better) {
        std::sort(screened.begin(), screened.end(), better);
        for (qsizetype i = 0; i < screened.size() && i < kHuntRescreened; ++i) {
            Screened& s = screened[i];
            const HuntShape& shape = shapes[s.index];
            const QString shortLine = huntLine(shape, kHuntShort);
            const QString longLine = huntLine(shape, kHuntLong);
            const QString longerLine = s.longerNs >= 0 ? huntLine(shape, kHuntLonger) : QString();
            for (int round = 1; round < kHuntRescreenRounds; ++round) {
                s.shortNs = std::min(s.shortNs, maskingNs(shortLine, shape.road));
                s.longNs = std::min(s.longNs, maskingNs(longLine, shape.road));
                if (s.longerNs >= 0) {
                    s.againNs = std::min(s.againNs, maskingNs(longLine, shape.road));
                    s.longerNs = std::min(s.longerNs, maskingNs(longerLine, shape.road));
                }
            }
        }
        std::sort(screened.begin(), screened.end(), better);
        // A line of fixed length shows no growth, and one of them stands for the others: the screen named those held.
        bool fixedTaken = false;
        for (qsizetype i = 0, taken = 0; i < screened.size() && taken < kHuntCounted; ++i) {
            const bool fixed = !shapes[screened[i].index].label.isEmpty();
            if (!candidates.contains(screened[i].index) && !(fixed && fixedTaken)) {
                candidates.append(screened[i].index);
                fixedTaken = fixedTaken || fixed;
                ++taken;
            }
        }
    };
    take([](const Screened& a, const Screened& b) { return a.growth() > b.growth(); });
    take([](const Screened& a, const Screened& b) { return a.perCharacter() > b.perCharacter(); });

    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    const auto arguments = [](qsizetype index) {
        return [index](qsizetype size) {
            return QStringList { QStringLiteral("huntline"), QString::number(size), QString::number(index) };
        };
    };
    const QList<qsizetype> shortSizes { kCountedSizes[0], kCountedSizes[1] };
    const QList<qsizetype> longSizes { kCountedSizes[2], kCountedSizes[3] };
    std::printf("  %lld candidates at 20 K and 40 K: M instructions (callgrind%s), (ms) natively where too dear to "
                "count, growth per doubling\n",
        qint64(candidates.size()), valgrind.isEmpty() ? ": no valgrind, ms alone" : "");
    struct Candidate
    {
        qsizetype index;
        QList<LineCount> counts;
        double growth;
        double at1m; // as if the cost went on growing as it grew from 20 K to 40 K
    };
    QList<Candidate> counted;
    int named = 0;
    QString worst;
    double worstGrowthSeen = 0;
    for (const qsizetype index : std::as_const(candidates)) {
        const HuntShape& shape = shapes[index];
        const QList<LineCount> counts = countAt(valgrind, self, shortSizes, arguments(index), shape.road);
        const double growth = worstGrowth(counts, shortSizes);
        const LineCount& longer = counts.last();
        const double at1m = longer.state == LineCount::Counted ? longer.ir
                * std::pow(std::max(growth, 2.0), std::log2(double(kCountedSizes[3]) / double(shortSizes.last())))
                                                               : std::numeric_limits<double>::infinity();
        const QString name = huntName(shape);
        const bool grows = growth > kHuntNamedGrowth;
        std::printf("  %-70s %12s %12s %6.2f%s\n", qPrintable(name), qPrintable(counts[0].figure()),
            qPrintable(counts[1].figure()), growth, grows ? "  GROWS" : "");
        named += grows ? 1 : 0;
        if (growth > worstGrowthSeen || worst.isEmpty()) {
            worstGrowthSeen = std::max(worstGrowthSeen, growth);
            worst = name;
        }
        counted.append({ index, counts, growth, at1m });
    }
    // The dearest counted, by what they would cost at 1 MB as they grew, at the lengths the bound speaks of; the
    // dearest of these by its count at 1 MB (one too dear to count, or held, before any), else at 100 KB.
    std::sort(counted.begin(), counted.end(), [](const Candidate& a, const Candidate& b) { return a.at1m > b.at1m; });
    constexpr int kHuntAtFullLength = 6;
    int dear = 0;
    double dearestIr = -1;
    double dearestIr1m = -1;
    double dearestCost = -1;
    QString dearest;
    for (qsizetype i = 0; i < counted.size() && i < kHuntAtFullLength; ++i) {
        const HuntShape& shape = shapes[counted[i].index];
        const QList<LineCount> counts = counted[i].counts.last().state == LineCount::Held
            ? QList<LineCount> { LineCount(), LineCount() }
            : countAt(valgrind, self, longSizes, arguments(counted[i].index), shape.road);
        const QString name = huntName(shape);
        const bool isDear = counts[0].dear(longSizes[0]) || counts[1].dear(longSizes[1])
            || counted[i].counts.last().state == LineCount::Held;
        const double growth = growthPerDoubling(counts[0], counts[1], double(longSizes[1]) / double(longSizes[0]));
        std::printf("  at full length: %-60s %12s at 100 KB %12s at 1 MB, x%.2f per doubling%s\n", qPrintable(name),
            qPrintable(counts[0].figure()), qPrintable(counts[1].figure()), growth, isDear ? "  DEAR" : "");
        dear += isDear ? 1 : 0;
        if (growth > worstGrowthSeen) {
            worstGrowthSeen = growth;
            worst = name;
        }
        const auto cost = [](const LineCount& count, double scale) {
            return count.state == LineCount::Counted ? count.ir * scale
                : count.state == LineCount::Native || count.state == LineCount::Held
                ? std::numeric_limits<double>::infinity()
                : -1.0;
        };
        const double at1m = std::max(cost(counts[1], 1), cost(counts[0], double(longSizes[1]) / double(longSizes[0])));
        if (dearest.isEmpty() || at1m > dearestCost) {
            dearest = name;
            dearestCost = at1m;
            dearestIr = counts[0].ir;
            dearestIr1m = counts[1].ir;
        }
    }
    // A shape that held the screen is dearer than any, and grows without bound: its reading did not end.
    QString dearestFigures = QStringLiteral("%1 at 100 KB, %2 at 1 MB")
                                 .arg(dearestIr >= 0 ? QStringLiteral("%1 M").arg(dearestIr / 1e6, 0, 'f', 1)
                                                     : QStringLiteral("not counted"),
                                     dearestIr1m >= 0 ? QStringLiteral("%1 M").arg(dearestIr1m / 1e6, 0, 'f', 1)
                                                      : QStringLiteral("not counted"));
    if (!held.isEmpty()) {
        dear += int(held.size());
        dearest = worst = huntName(shapes[held.first()]);
        dearestIr = dearestIr1m = -1;
        worstGrowthSeen = std::numeric_limits<double>::infinity();
        dearestFigures = QStringLiteral("held, with %1 other shapes").arg(held.size() - 1);
    }
    std::printf("hunt: dearest shape %s, %s; worst growth x%.2f per doubling (%s)\n", qPrintable(dearest),
        qPrintable(dearestFigures), worstGrowthSeen, qPrintable(worst));
    std::printf("RESULT hunt_shapes=%lld hunt_screen=cpu hunt_screen_s=%.0f hunt_held=%lld hunt_spent=%lld "
                "hunt_counted=%lld hunt_grows=%d hunt_dear=%d hunt_worst_growth=%.2f hunt_worst=%s "
                "hunt_dearest_ir_100k=%.0f hunt_dearest_ir_1m=%.0f hunt_dearest=%s%s\n",
        qint64(shapes.size()), screenSeconds, qint64(held.size()), qint64(spent), qint64(candidates.size()), named,
        dear, worstGrowthSeen, QUrl::toPercentEncoding(worst).constData(), dearestIr, dearestIr1m,
        QUrl::toPercentEncoding(dearest).constData(), valgrind.isEmpty() ? " no_valgrind=1" : "");
    return 0;
}

// The families of lines whose readings a count of the masking's own steps did not see, as they were reported,
// by their names among the uncounted lines and the addresses (tests/support/hostilelines.h).
QStringList reportedFamilies()
{
    const QString options = QStringLiteral("--password ");
    const QString lineFeed = QStringLiteral("\n");
    return { QStringLiteral("escaped names then authorities then an INSERT's value"),
        QStringLiteral("repeated 'task-'"), QStringLiteral("repeated 'Xsk-proj-'"), QStringLiteral("repeated 'ask-'"),
        QStringLiteral("repeated '\u0455sk-'"),
        QStringLiteral("repeated 'task-1-risk-assessment-desk-kiosk-flask-mask-ask-'"),
        QStringLiteral("block of '&' then ' ' then block of '%1' then block of '\\n' then '=x'").arg(options),
        QStringLiteral("thirds of '%1' '%2' '%1' then '=x'").arg(options, lineFeed),
        QStringLiteral("a tenth of '%1' then nine of '%2' then '=x'").arg(options, lineFeed),
        QStringLiteral("query of 'a=b&' items then 'x'") };
}

// The reported families, each counted at 20 K, 40 K, 100 KB and 1 MB (natively, then under callgrind where
// affordable) by this build and, given one, the peer (another build of this benchmark), alternating family by
// family: printed, and "RESULT ..." last.
int familiesMain(const QString& self, const QString& peer)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    const QList<qsizetype> sizes(std::begin(kCountedSizes), std::end(kCountedSizes));
    std::printf("families: M instructions inside the masking call (callgrind%s), (ms) natively where too dear to "
                "count, at 20 K, 40 K, 100 KB and 1 MB, and the worst growth per doubling%s\n",
        valgrind.isEmpty() ? ": no valgrind, ms alone" : "", peer.isEmpty() ? "" : "; the peer's line below each");
    QString result;
    double worst = 0;
    double peerWorst = 0;
    const QStringList families = reportedFamilies();
    for (qsizetype i = 0; i < families.size(); ++i) {
        const QString& name = families[i];
        const auto [text, road] = shapeText(100, name);
        if (text.isEmpty()) {
            std::printf("  no family named %s\n", qPrintable(name));
            return 1;
        }
        const auto arguments = [&](qsizetype size) {
            return QStringList { QStringLiteral("shape"), QString::number(size), name };
        };
        const auto count = [&](const QString& program) { return countAt(valgrind, program, sizes, arguments, road); };
        const bool peerFirst = !peer.isEmpty() && i % 2 == 1;
        QList<LineCount> theirs = peerFirst ? count(peer) : QList<LineCount>();
        const QList<LineCount> mine = count(self);
        if (!peer.isEmpty() && !peerFirst)
            theirs = count(peer);
        const auto print = [&](const char* who, const QList<LineCount>& counts) {
            const double growth = worstGrowth(counts, sizes);
            std::printf("  %-6s %12s %12s %12s %12s  x%.2f\n", who, qPrintable(counts[0].figure()),
                qPrintable(counts[1].figure()), qPrintable(counts[2].figure()), qPrintable(counts[3].figure()), growth);
            return growth;
        };
        std::printf(
            "  %lld: %s\n", qint64(i), qPrintable(QString(name).replace(QLatin1Char('\n'), QLatin1String("<\\n>"))));
        worst = std::max(worst, print("this", mine));
        if (!peer.isEmpty())
            peerWorst = std::max(peerWorst, print("peer", theirs));
        const auto figures = [&](const QString& prefix, const QList<LineCount>& counts) {
            QString out;
            for (qsizetype s = 0; s < counts.size(); ++s) {
                out += QStringLiteral(" %1family%2_%3k=%4")
                           .arg(prefix)
                           .arg(i)
                           .arg(sizes[s] / 1000)
                           .arg(counts[s].state == LineCount::Counted ? QString::number(counts[s].ir, 'f', 0)
                                   : counts[s].state == LineCount::Native
                                   ? QStringLiteral("ms%1").arg(counts[s].ms, 0, 'f', 0)
                                   : counts[s].state == LineCount::Held ? QStringLiteral("held")
                                                                        : QStringLiteral("none"));
            }
            return out;
        };
        result += figures(QString(), mine);
        if (!peer.isEmpty())
            result += figures(QStringLiteral("peer_"), theirs);
    }
    std::printf("RESULT families=%lld families_worst_growth=%.2f%s%s\n", qint64(families.size()), worst,
        peer.isEmpty() ? "" : qPrintable(QStringLiteral(" peer_families_worst_growth=%1").arg(peerWorst, 0, 'f', 2)),
        qPrintable(result));
    return 0;
}

// A line of half letters and half attribute markers ('x' * size/2 + '<meta>a=b</meta>' * size/32): the shape
// whose reading cost grew with the square of the markers. Read once by `road` in this process: the reading
// alone, or the preparation of the console's own line (reading and masking).
int markerLineMain(qsizetype size, const char* road)
{
    const QString text = QString(size / 2, QLatin1Char('x')) + QStringLiteral("<meta>a=b</meta>").repeated(size / 32);
    if (std::strcmp(road, "reading") == 0)
        return Logging::extractAttributes(text).second.size() == size / 32 ? 0 : 1;
    // The console's own line: its segments are the ones its list wrote into it.
    QString line;
    QDebug(&line).nospace().noquote() << QString(size / 2, QLatin1Char('x'))
                                      << Logging::Attributes(size / 32, { QStringLiteral("a"), QStringLiteral("b") });
    return Logging::prepareLine(line, "App").attributes.size() == size / 32 ? 0 : 1;
}

// The marker line's instructions under callgrind, inside the reading and inside the line's preparation, per
// 100 KB at 100 KB and 1 MB, beside the masking's dearest line (its instructions per 100 KB when the shape
// sweep ran). Printed, and their figures for the RESULT line.
QString markerFigures(const QString& self, double dearestIr100k)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        std::printf("attribute markers: no valgrind\n");
        return {};
    }
    constexpr qsizetype kSmall = 100000;
    constexpr qsizetype kLarge = 1000000;
    const struct
    {
        const char* road;
        const char* counted;
    } roads[] = { { "reading", "Logging::extractAttributes(QString const&)" },
        { "prepared", "Logging::prepareLine(QString const&, char const*)" } };
    std::printf("attribute markers: 'x' * N/2 + '<meta>a=b</meta>' * N/32, M instructions per 100 KB (callgrind)%s\n",
        dearestIr100k > 0 ? qPrintable(
            QStringLiteral(", beside the masking's dearest line: %1 M").arg(dearestIr100k / 1e6, 0, 'f', 1))
                          : "");
    QString result;
    for (const auto& [road, counted] : roads) {
        const auto count = [&](qsizetype size) {
            return instructionsInside(valgrind, QString::fromLatin1(counted), self,
                { QStringLiteral("markerline"), QString::number(size), QString::fromLatin1(road) });
        };
        const double small = count(kSmall);
        const double large = count(kLarge) / (kLarge / kSmall);
        const double growth = small > 0 ? large * (kLarge / kSmall) / small : 0;
        std::printf("  %-9s at 100 KB %8.1f M, at 1 MB %8.1f M per 100 KB (x%.2f for the 1 MB line)\n", road,
            small / 1e6, large / 1e6, growth);
        result += QStringLiteral(" markers_%1_ir_100k=%2 markers_%1_ir_1m_per_100k=%3 markers_%1_ir_growth=%4")
                      .arg(QLatin1String(road))
                      .arg(small, 0, 'f', 0)
                      .arg(large, 0, 'f', 0)
                      .arg(growth, 0, 'f', 2);
    }
    return result;
}

// One process writing `lines` of the everyday line through qInfo into the console's handler until they are
// in the log file, or into a handler doing nothing.
int handlerLinesMain(const char* handler, int lines, const char* folder)
{
    const bool console = std::strcmp(handler, "console") == 0;
    qInstallMessageHandler(console ? Logging::messageHandler : doNothing);
    int argc = 1;
    char name[] = "bench_logthroughput";
    char* argv[] = { name, nullptr };
    QCoreApplication app(argc, argv);
    if (console && Logging::initLogFile(QString::fromLocal8Bit(folder), nullptr).isEmpty())
        return 1;
    for (int i = 0; i < lines; ++i)
        qInfo().noquote() << kText.arg(i);
    return !console || Logging::flushLogFile() ? 0 : 1;
}

// The same comparison as the rounds above, by instructions: whole processes under callgrind, the console's
// handler against a handler doing nothing, alternating, each less the same process writing no line (its
// start and end). The do-nothing handler's instructions over the console's: 1 is the most any handler reaches.
QString handlerInstructionRatio(const QString& self)
{
    constexpr int kLines = 20000;
    const BenchStats::HandlerInstructions f
        = BenchStats::handlerInstructions(self, QStringLiteral("handlerlines"), kLines);
    if (f.ratios.empty()) {
        std::printf("handler instructions: no valgrind, or a child failed\n");
        return {};
    }
    const double least = *std::min_element(f.ratios.begin(), f.ratios.end());
    std::printf("qInfo of %d everyday lines, whole processes under callgrind, instructions per line: console's "
                "handler until written %.0f, handler doing nothing %.0f, ratio %.3f (min %.3f)\n",
        kLines, f.console, f.nothing, BenchStats::median(f.ratios), least);
    return QStringLiteral(" handler_ir_per_line=%1 nothing_ir_per_line=%2 ratio_nothing_ir=%3 ratio_nothing_ir_min=%4")
        .arg(f.console, 0, 'f', 0)
        .arg(f.nothing, 0, 'f', 0)
        .arg(BenchStats::median(f.ratios), 0, 'f', 3)
        .arg(least, 0, 'f', 3);
}

} // namespace

int main(int argc, char** argv)
{
    // A line at a time, so that a run written to a file or a pipe shows how far it is.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 1 && std::strcmp(argv[1], "child") == 0)
        return childMain(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "firstlook") == 0)
        return firstLookMain();
    if (argc > 2 && std::strcmp(argv[1], "shapes") == 0)
        return shapesMain(std::atoll(argv[2]));
    if (argc > 3 && std::strcmp(argv[1], "shape") == 0)
        return shapeMain(std::atoll(argv[2]), QString::fromUtf8(argv[3]));
    if (argc > 3 && std::strcmp(argv[1], "firstlookcalls") == 0)
        return firstLookCallsMain(argv[2], std::atoi(argv[3]));
    if (argc > 3 && std::strcmp(argv[1], "huntline") == 0)
        return huntLineMain(std::atoll(argv[2]), std::atoll(argv[3]));
    if (argc > 3 && std::strcmp(argv[1], "huntscreen") == 0)
        return huntScreenMain(std::atoll(argv[2]), std::atoll(argv[3]));
    if (argc > 1 && std::strcmp(argv[1], "hunt") == 0) {
        QCoreApplication app(argc, argv);
        return huntMain(QString::fromLocal8Bit(argv[0]));
    }
    if (argc > 3 && std::strcmp(argv[1], "markerline") == 0)
        return markerLineMain(std::atoll(argv[2]), argv[3]);
    if (argc > 4 && std::strcmp(argv[1], "handlerlines") == 0)
        return handlerLinesMain(argv[2], std::atoi(argv[3]), argv[4]);
    if (argc > 1 && std::strcmp(argv[1], "handlerir") == 0) {
        QCoreApplication app(argc, argv);
        std::printf("RESULT%s\n", qPrintable(handlerInstructionRatio(QString::fromLocal8Bit(argv[0]))));
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "markers") == 0) {
        QCoreApplication app(argc, argv);
        std::printf("RESULT%s\n", qPrintable(markerFigures(QString::fromLocal8Bit(argv[0]), -1)));
        return 0;
    }
    QString peer;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--peer") == 0)
            peer = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (argc > 1 && std::strcmp(argv[1], "families") == 0) {
        QCoreApplication app(argc, argv);
        return familiesMain(QString::fromLocal8Bit(argv[0]), peer);
    }
    if (argc > 1 && std::strcmp(argv[1], "shapesweep") == 0) {
        QCoreApplication app(argc, argv);
        const QString result = shapeSweep(QString::fromLocal8Bit(argv[0]), peer, 3);
        std::printf("RESULT%s\n", qPrintable(result));
        return 0;
    }
    const int rounds = argc > 1 && argv[1][0] != '-' ? std::max(3, std::atoi(argv[1])) : 9;

    // Nobody reads standard error here, as in the field: the handler does not mirror to it.
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDERR_FILENO);

    qInstallMessageHandler(Logging::messageHandler);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString logFilePath = Logging::initLogFile(dir.path(), nullptr);
    if (logFilePath.isEmpty()) {
        std::printf("bench_logthroughput: no log file\n");
        return 1;
    }
    // The rounds write more than the live file's ceiling: the figures are of writing, not of a full file.
    Logging::setLogFileSizeLimit(qint64(8) << 30);

    // The same lines as the handler writes them, for the plain write.
    QList<QByteArray> plainLines;
    for (int i = 0; i < kLinesPerRound; ++i)
        plainLines << Logging::formatLine(QDateTime::currentMSecsSinceEpoch(), QtInfoMsg, "default", kText.arg(i))
                + "\r\n";
    const QString plainPath = dir.filePath(QStringLiteral("plain.log"));

    const auto runHandler = [] {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kLinesPerRound; ++i)
            qInfo().noquote() << kText.arg(i);
        Logging::flushLogFile(); // whole: until the lines are in the file
        return timer.nsecsElapsed();
    };
    const auto runNothing = [] {
        qInstallMessageHandler(doNothing);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kLinesPerRound; ++i)
            qInfo().noquote() << kText.arg(i);
        const qint64 ns = timer.nsecsElapsed();
        qInstallMessageHandler(Logging::messageHandler);
        return ns;
    };
    const auto runPlain = [&] {
        QElapsedTimer timer;
        timer.start();
        QFile file(plainPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return qint64(-1);
        for (const QByteArray& line : plainLines)
            file.write(line);
        file.close();
        return timer.nsecsElapsed();
    };

    std::vector<double> handlerRate, nothingRate, plainRate, ofNothing, ofPlain;
    const auto rate = [](qint64 ns) { return double(kLinesPerRound) * 1e9 / double(ns); };
    for (int round = 0; round < rounds + 1; ++round) {
        qint64 handlerNs = 0, nothingNs = 0, plainNs = 0;
        // Alternating order, so that neither side always runs on a warmer machine.
        if (round % 2 == 0) {
            handlerNs = runHandler();
            nothingNs = runNothing();
            plainNs = runPlain();
        } else {
            plainNs = runPlain();
            nothingNs = runNothing();
            handlerNs = runHandler();
        }
        if (round == 0)
            continue; // warm-up
        handlerRate.push_back(rate(handlerNs));
        nothingRate.push_back(rate(nothingNs));
        plainRate.push_back(rate(plainNs));
        ofNothing.push_back(double(nothingNs) / double(handlerNs));
        ofPlain.push_back(double(plainNs) / double(handlerNs));
    }

    const qsizetype written = matchingLines(logFilePath, "Session state changed").size();
    const qsizetype expected = qsizetype(kLinesPerRound) * (rounds + 1);

    std::printf("lines per round: %d, rounds: %d (after one warm-up), alternating order\n", kLinesPerRound, rounds);
    BenchStats::print("qInfo into the log file, until written (lines/s)", handlerRate, "");
    BenchStats::print("qInfo into a handler doing nothing (lines/s)", nothingRate, "");
    BenchStats::print("plain buffered write of the same lines (lines/s)", plainRate, "");
    BenchStats::print("ratio handler / do-nothing handler", ofNothing, "");
    BenchStats::print("ratio handler / plain buffered write", ofPlain, "");
    std::printf("lines in the log file: %lld of %lld\n", qint64(written), qint64(expected));

    // Long lines: the handler (cut to the stored length, masked, written) against a plain write of the
    // line as stored, read back from the log file.
    QString longResult;
    for (const auto& row : kLongLines) {
        const QString text = QString(row.letters, QLatin1Char('a')) + QStringLiteral("?x=1");
        const QString longPath = dir.filePath(QStringLiteral("long-%1.log").arg(QLatin1String(row.key)));
        QByteArray stored;
        const auto runLongHandler = [&] {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < row.lines; ++i)
                qInfo().noquote() << text;
            Logging::flushLogFile();
            return timer.nsecsElapsed();
        };
        const auto runLongPlain = [&] {
            QElapsedTimer timer;
            timer.start();
            QFile file(longPath);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return qint64(-1);
            for (int i = 0; i < row.lines; ++i)
                file.write(stored);
            file.close();
            return timer.nsecsElapsed();
        };
        runLongHandler(); // warm-up, and the line as the file stores it
        {
            QFile file(logFilePath);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray all = file.readAll();
                const qsizetype start = all.lastIndexOf("\n", all.size() - 2) + 1;
                stored = all.mid(start);
            }
        }
        if (!stored.contains("aaaa")) {
            std::printf("bench_logthroughput: the long line is not in the log file\n");
            return 1;
        }
        std::vector<double> handlerMs, plainMs, ratio;
        for (int round = 0; round < rounds; ++round) {
            qint64 handlerNs = 0, plainNs = 0;
            if (round % 2 == 0) {
                handlerNs = runLongHandler();
                plainNs = runLongPlain();
            } else {
                plainNs = runLongPlain();
                handlerNs = runLongHandler();
            }
            handlerMs.push_back(double(handlerNs) / 1e6 / row.lines);
            plainMs.push_back(double(plainNs) / 1e6 / row.lines);
            ratio.push_back(double(handlerNs) / double(std::max<qint64>(plainNs, 1)));
        }
        std::printf("%s: %d letters, stored as %lld bytes, %d lines per round\n", row.key, row.letters,
            qint64(stored.size()), row.lines);
        BenchStats::print("  qInfo into the log file, until written (ms/line)", handlerMs, "ms");
        BenchStats::print("  plain buffered write of the stored line (ms/line)", plainMs, "ms");
        BenchStats::print("  ratio handler / plain buffered write", ratio, "");
        longResult += QStringLiteral(" %1_handler_ms=%2 %1_plain_ms=%3 %1_ratio=%4 %1_ratio_max=%5")
                          .arg(QLatin1String(row.key))
                          .arg(BenchStats::median(handlerMs), 0, 'f', 3)
                          .arg(BenchStats::median(plainMs), 0, 'f', 3)
                          .arg(BenchStats::median(ratio), 0, 'f', 1)
                          .arg(*std::max_element(ratio.begin(), ratio.end()), 0, 'f', 1);
    }
    // Hostile shapes: the masking's own cost on the whole line (the handler cuts a page's line before
    // masking it), then the write, against the plain write of the same line.
    const auto shapeRatios = [&](const QString& text, const QString& path) {
        const QByteArray plain = text.toUtf8() + "\r\n";
        // About 10 MB per measurement, in one open file, so that opening it weighs nothing.
        const int lines = int(std::max<qsizetype>(1, 10000000 / plain.size()));
        std::vector<double> maskedMs, plainMs, ratio;
        const auto write = [&](bool mask) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return qint64(-1);
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < lines; ++i)
                file.write(mask ? Utils::sanitizeTextForLog(text).toUtf8() + "\r\n" : plain);
            file.flush();
            return timer.nsecsElapsed();
        };
        for (int round = 0; round < rounds; ++round) {
            const bool plainFirst = round % 2 == 0;
            const qint64 first = write(!plainFirst);
            const qint64 second = write(plainFirst);
            const qint64 plainNs = plainFirst ? first : second;
            const qint64 maskedNs = plainFirst ? second : first;
            maskedMs.push_back(double(maskedNs) / 1e6 / lines);
            plainMs.push_back(double(plainNs) / 1e6 / lines);
            ratio.push_back(double(maskedNs) / double(std::max<qint64>(plainNs, 1)));
        }
        return std::tuple { BenchStats::median(maskedMs), BenchStats::median(plainMs), BenchStats::median(ratio) };
    };
    QList<TestSupport::HostileLines::Line> shapes100k = TestSupport::HostileLines::reported(100000);
    QList<TestSupport::HostileLines::Line> shapes1m = TestSupport::HostileLines::reported(1000000);
    const QStringList worstGenerated { QStringLiteral("'?' then '=' then '#a.b.c'"),
        QStringLiteral("alternated 'a' '='"), QStringLiteral("alternated '%3D' '.'"),
        QStringLiteral("'? ' then 'password' then '@'"), QStringLiteral("alternated '\uFF1A' '--token '"),
        QStringLiteral("'//' then '-----BEGIN PRIVATE KEY-----' then '='"),
        QStringLiteral("alternated ' is ' 'password'"), QStringLiteral("alternated '`' 'token'"),
        QStringLiteral("alternated '%3D' '\u0440'"), QStringLiteral("'/bot' then 'a' then '='"),
        QStringLiteral("'\\u0077' then 'API key:' then '='"), QStringLiteral("'\u0440' then 'API key:' then '='") };
    shapes100k.append(TestSupport::HostileLines::generate(100000, worstGenerated));
    shapes1m.append(TestSupport::HostileLines::generate(1000000, worstGenerated));
    std::printf("hostile shapes: masked and written against a plain write of the same line (median of %d)\n", rounds);
    QString shapeResult;
    const QString shapePath = dir.filePath(QStringLiteral("shape.log"));
    for (qsizetype i = 0; i < shapes100k.size() && i < shapes1m.size(); ++i) {
        const auto [small, smallPlain, smallRatio] = shapeRatios(shapes100k[i].text, shapePath);
        const auto [large, largePlain, largeRatio] = shapeRatios(shapes1m[i].text, shapePath);
        std::printf("  %-34s 100 KB: %7.2f ms (plain %5.2f ms, ratio %6.1f)   1 MB: %8.2f ms (plain %5.2f ms, "
                    "ratio %6.1f)\n",
            qPrintable(shapes100k[i].name), small, smallPlain, smallRatio, large, largePlain, largeRatio);
        shapeResult += QStringLiteral(" shape%1_ratio_100k=%2 shape%1_ratio_1m=%3")
                           .arg(i)
                           .arg(smallRatio, 0, 'f', 1)
                           .arg(largeRatio, 0, 'f', 1);
    }

    const struct
    {
        const char* name;
        int signal;
    } ends[] = { { "sigsegv", SIGSEGV }, { "sigabrt", SIGABRT }, { "sigkill", SIGKILL } };
    QString result = QStringLiteral("RESULT handler_lines_per_s=%1 nothing_lines_per_s=%2 plain_lines_per_s=%3 "
                                    "ratio_nothing=%4 ratio_nothing_min=%5 ratio_nothing_max=%6 ratio_plain=%7 "
                                    "ratio_plain_min=%8 ratio_plain_max=%9 lines_lost_in_run=%10")
                         .arg(BenchStats::median(handlerRate), 0, 'f', 0)
                         .arg(BenchStats::median(nothingRate), 0, 'f', 0)
                         .arg(BenchStats::median(plainRate), 0, 'f', 0)
                         .arg(BenchStats::median(ofNothing), 0, 'f', 3)
                         .arg(*std::min_element(ofNothing.begin(), ofNothing.end()), 0, 'f', 3)
                         .arg(*std::max_element(ofNothing.begin(), ofNothing.end()), 0, 'f', 3)
                         .arg(BenchStats::median(ofPlain), 0, 'f', 3)
                         .arg(*std::min_element(ofPlain.begin(), ofPlain.end()), 0, 'f', 3)
                         .arg(*std::max_element(ofPlain.begin(), ofPlain.end()), 0, 'f', 3)
                         .arg(expected - written);
    result += longResult + shapeResult;
    for (const auto& end : ends) {
        std::vector<double> found, lostLines, lostMs;
        for (int run = 0; run < kKillRuns; ++run) {
            const KillOutcome outcome = runChild(argv[0], end.signal);
            if (outcome.found < 0) {
                std::printf("bench_logthroughput: the %s child did not end as expected\n", end.name);
                return 1;
            }
            found.push_back(outcome.found);
            lostLines.push_back(kChildLines - outcome.found);
            lostMs.push_back(outcome.lostMs);
        }
        const QByteArray label = QByteArray(end.name) + ": lines in the file of " + QByteArray::number(kChildLines);
        BenchStats::print(label.constData(), found, "");
        result += QStringLiteral(" %1_lines_min=%2")
                      .arg(QLatin1String(end.name))
                      .arg(*std::min_element(found.begin(), found.end()), 0, 'f', 0);
        if (end.signal == SIGKILL) {
            BenchStats::print("sigkill: lines lost", lostLines, "");
            BenchStats::print("sigkill: span lost (ms)", lostMs, "ms");
            result += QStringLiteral(" sigkill_lost_lines=%1 sigkill_lost_lines_max=%2 sigkill_lost_ms=%3 "
                                     "sigkill_lost_ms_max=%4")
                          .arg(BenchStats::median(lostLines), 0, 'f', 0)
                          .arg(*std::max_element(lostLines.begin(), lostLines.end()), 0, 'f', 0)
                          .arg(BenchStats::median(lostMs), 0, 'f', 0)
                          .arg(*std::max_element(lostMs.begin(), lostMs.end()), 0, 'f', 0);
        }
    }
    result += QStringLiteral(" child_lines=%1").arg(kChildLines);

    // The first look on everyday lines: this build, and the peer's beside it in alternating order.
    std::printf("first look on lines with nothing to mask (ns per line, median of %d child runs of %d calls)%s\n",
        rounds, kFirstLookCalls, peer.isEmpty() ? "" : ", beside the peer build");
    std::map<QString, std::vector<double>> own, other;
    const QString self = QString::fromLocal8Bit(argv[0]);
    for (int round = 0; round < rounds; ++round) {
        const bool peerFirst = !peer.isEmpty() && round % 2 == 1;
        const QMap<QString, double> first = runFirstLook(peerFirst ? peer : self);
        const QMap<QString, double> second
            = peer.isEmpty() ? QMap<QString, double>() : runFirstLook(peerFirst ? self : peer);
        const QMap<QString, double>& mine = peerFirst ? second : first;
        const QMap<QString, double>& theirs = peerFirst ? first : second;
        if (mine.isEmpty() || (!peer.isEmpty() && theirs.isEmpty())) {
            std::printf("bench_logthroughput: a first-look child failed\n");
            return 1;
        }
        for (auto it = mine.cbegin(); it != mine.cend(); ++it)
            own[it.key()].push_back(it.value());
        for (auto it = theirs.cbegin(); it != theirs.cend(); ++it)
            other[it.key()].push_back(it.value());
    }
    for (const auto& line : kEverydayLines) {
        const QString key = QString::fromLatin1(line.key);
        const double mine = BenchStats::median(own[key]);
        if (peer.isEmpty()) {
            std::printf("  %-10s %8.1f ns\n", line.key, mine);
            result += QStringLiteral(" firstlook_%1_ns=%2").arg(key).arg(mine, 0, 'f', 1);
            continue;
        }
        const double theirs = BenchStats::median(other[key]);
        std::printf("  %-10s %8.1f ns   peer %8.1f ns   ratio %5.2f\n", line.key, mine, theirs, mine / theirs);
        result += QStringLiteral(" firstlook_%1_ns=%2 peer_firstlook_%1_ns=%3")
                      .arg(key)
                      .arg(mine, 0, 'f', 1)
                      .arg(theirs, 0, 'f', 1);
    }
    result += shapeSweep(self, peer, rounds);
    static const QRegularExpression dearest(QStringLiteral(" dearest_ir_100k=(\\d+)"));
    result += markerFigures(self, dearest.match(result).captured(1).toDouble());
    result += handlerInstructionRatio(self);
    result += firstLookInstructionFigures(self, peer);
    result += channelRatio();
    std::printf("%s\n", qPrintable(result));
    return 0;
}
