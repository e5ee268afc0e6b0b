// The log's masking reads every line a page writes: whatever a line holds, its cost grows with its
// length and no faster. Lines are generated from the masking's own trigger pieces (repeated, alternated,
// in blocks) rather than taken from the shapes known today, and from the shapes whose readings the masking's
// count of its own steps does not see; each line's time is bounded in seconds, far above what a loaded machine
// needs for one reading and far below what a cost that grows with the square of the length takes at these sizes
// (minutes for the reported shapes). A reading that does not end fails the test once it has taken a line's bound
// of processor time (LogTextChecks::LineWatch), rather than holding the suite.
#include "core/logmasking.h"

#include "fuzz/logtextchecks.h"
#include "support/hostilelines.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QUrl>

#include <algorithm>

namespace {

constexpr qsizetype kSmall = 100 * 1000;
constexpr qsizetype kLarge = 1000 * 1000;
// Seconds: one line of 100 KB, one line of 1 MB.
constexpr qint64 kSmallBoundMs = 3000;
constexpr qint64 kLargeBoundMs = 20000;
// How many of the slowest shapes at 100 KB are measured again at 1 MB.
constexpr int kWorstShapes = 12;
// Lines past their bound before a sweep stops: a masking that grows with the square of the length would hold the
// suite for each of the rest.
constexpr int kSlowLinesShown = 5;

using TestSupport::HostileLines::Line;

struct Timed
{
    QString name;
    qint64 ms = 0;
};

// What masks a line: the free text's masking, or an address's.
enum class Road
{
    Text,
    Address
};

// The time of one line's masking by `road`, watched; -1 when it left nothing.
qint64 maskingMs(const QString& name, const QString& text, Road road = Road::Text)
{
    const LogTextChecks::LineWatch::Reading watched(name, text);
    QElapsedTimer timer;
    timer.start();
    // The work is used, so that nothing of it can be left out.
    const bool empty = road == Road::Text ? Utils::sanitizeTextForLog(text).isEmpty()
                                          : Utils::sanitizeUrlForLog(QUrl(text)).isEmpty();
    const qint64 ms = timer.elapsed();
    return empty ? -1 : ms;
}

// Every line that `forEachSmall` gives (its name and a way to make its text, at 100 KB) within kSmallBoundMs; the
// kWorstShapes slowest again at 1 MB, as `large` makes them from their names, within kLargeBoundMs.
template <typename ForEach, typename Large> void checkBounded(ForEach forEachSmall, Large large, Road road)
{
    QList<Timed> times;
    QStringList slow;
    forEachSmall([&](const QString& name, const auto& text) {
        if (slow.size() >= kSlowLinesShown)
            return;
        const qint64 ms = maskingMs(name, text(), road);
        times.append({ name, ms });
        if (ms < 0 || ms >= kSmallBoundMs)
            slow << QStringLiteral("%1: %2 ms").arg(name).arg(ms);
    });
    QVERIFY2(slow.isEmpty(), qPrintable(slow.join(QLatin1Char('\n'))));
    std::sort(times.begin(), times.end(), [](const Timed& a, const Timed& b) { return a.ms > b.ms; });
    times.resize(std::min<qsizetype>(times.size(), kWorstShapes));
    QStringList worstNames;
    for (const Timed& worst : std::as_const(times))
        worstNames << worst.name;
    const QList<Line> lines = large(worstNames);
    for (const Timed& worst : std::as_const(times)) {
        const auto line = std::find_if(
            lines.cbegin(), lines.cend(), [&](const auto& candidate) { return candidate.name == worst.name; });
        QVERIFY(line != lines.cend());
        const qint64 ms = maskingMs(line->name, line->text, road);
        qInfo().noquote() << worst.name << ":" << worst.ms << "ms at 100 KB," << ms << "ms at 1 MB";
        if (ms < 0 || ms >= kLargeBoundMs)
            slow << QStringLiteral("%1: %2 ms at 1 MB").arg(line->name).arg(ms);
    }
    QVERIFY2(slow.isEmpty(), qPrintable(slow.join(QLatin1Char('\n'))));
}

// A list's lines, given as the generated ones are.
auto eachOf(const QList<Line>& lines)
{
    return [&lines](const auto& visit) {
        for (const Line& line : lines)
            visit(line.name, [&] { return line.text; });
    };
}

} // namespace

class TestMaskingCost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LogTextChecks::LineWatch::start(TestSupport::scaledTimeout(kLargeBoundMs) / 1000.0); }

    // The reported lines, at the length they were sent with and at 1 MB, and the hunt's dearest at 100 KB and 1 MB.
    void reportedShapes_data()
    {
        QTest::addColumn<QString>("text");
        for (const qsizetype size : { qsizetype(520003), kLarge }) {
            for (const auto& line : TestSupport::HostileLines::reported(size))
                QTest::addRow("%s, %lld characters", qPrintable(line.name), qint64(line.text.size())) << line.text;
        }
        // The dearest shapes that the bench's hunt found, the names shown with their line breaks escaped.
        for (const qsizetype size : { kSmall, kLarge }) {
            for (const auto& line : TestSupport::HostileLines::hunted(size)) {
                QString name = line.name;
                name.replace(QLatin1Char('\n'), QLatin1String("<LF>"))
                    .replace(QLatin1Char('\r'), QLatin1String("<CR>"));
                QTest::addRow("%s, %lld characters", qPrintable(name), qint64(line.text.size())) << line.text;
            }
        }
        // Exactly as sent: '? '.repeat(130000) + 'a'.repeat(260000) + '://'.
        QTest::newRow("as sent") << QStringLiteral("? ").repeated(130000) + QString(260000, QLatin1Char('a'))
                + QStringLiteral("://");
        // A page's console message that held the console's main thread for good, as the page sent it.
        QTest::newRow("escaped names, authorities and an INSERT's value, as sent")
            << TestSupport::HostileLines::insertAfterAuthorities();
    }
    void reportedShapes()
    {
        QFETCH(QString, text);
        const qint64 ms = maskingMs(QString::fromLatin1(QTest::currentDataTag()), text);
        QVERIFY2(ms >= 0 && ms < kLargeBoundMs, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    }

    // Every generated shape at 100 KB; the slowest of them again at 1 MB.
    void generatedShapes()
    {
        checkBounded([](const auto& visit) { TestSupport::HostileLines::forEachGenerated(kSmall, visit); },
            [](const QStringList& names) { return TestSupport::HostileLines::generate(kLarge, names); }, Road::Text);
    }

    // The shapes whose readings the masking's count of its own steps does not see (glued key prefixes, the folded
    // reading's characters before options and line breaks, blocks that are not halves, the line that held the
    // console at this size), at 100 KB; the slowest of them again at 1 MB.
    void uncountedShapes()
    {
        const QList<Line> small = TestSupport::HostileLines::uncounted(kSmall);
        checkBounded(
            eachOf(small), [](const QStringList& names) { return TestSupport::HostileLines::uncounted(kLarge, names); },
            Road::Text);
    }

    // Addresses of many query items, through the address's own masking, at 100 KB and 1 MB.
    void addressesOfManyItems()
    {
        const QList<Line> small = TestSupport::HostileLines::addresses(kSmall);
        checkBounded(
            eachOf(small), [](const QStringList&) { return TestSupport::HostileLines::addresses(kLarge); },
            Road::Address);
    }
};

HALVARD_TEST_MAIN(TestMaskingCost)
#include "test_maskingcost.moc"
