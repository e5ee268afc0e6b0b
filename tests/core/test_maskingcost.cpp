// The log's masking reads every line a page writes: whatever a line holds, its cost grows with its
// length and no faster. Lines are generated from the masking's own trigger pieces (repeated, alternated,
// in blocks) rather than taken from the shapes known today; each line's time is bounded in seconds,
// far above what a loaded machine needs for one reading and far below what a cost that grows with the
// square of the length takes at these sizes (minutes for the reported shapes).
#include "core/utils.h"

#include "support/hostilelines.h"
#include "support/testmain.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

constexpr qsizetype kSmall = 100 * 1000;
constexpr qsizetype kLarge = 1000 * 1000;
// Seconds: one line of 100 KB, one line of 1 MB.
constexpr qint64 kSmallBoundMs = 3000;
constexpr qint64 kLargeBoundMs = 20000;
// How many of the slowest shapes at 100 KB are measured again at 1 MB.
constexpr int kWorstShapes = 12;

struct Timed
{
    QString name;
    qint64 ms = 0;
};

qint64 maskingMs(const QString& text)
{
    QElapsedTimer timer;
    timer.start();
    const QString masked = Utils::sanitizeTextForLog(text);
    const qint64 ms = timer.elapsed();
    // The work is used, so that nothing of it can be left out.
    return masked.isEmpty() ? -1 : ms;
}

} // namespace

class TestMaskingCost : public QObject
{
    Q_OBJECT

private slots:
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
                name.replace(QLatin1Char('\n'), QLatin1String("<LF>")).replace(QLatin1Char('\r'), QLatin1String("<CR>"));
                QTest::addRow("%s, %lld characters", qPrintable(name), qint64(line.text.size())) << line.text;
            }
        }
        // Exactly as sent: '? '.repeat(130000) + 'a'.repeat(260000) + '://'.
        QTest::newRow("as sent") << QStringLiteral("? ").repeated(130000) + QString(260000, QLatin1Char('a'))
                + QStringLiteral("://");
    }
    void reportedShapes()
    {
        QFETCH(QString, text);
        const qint64 ms = maskingMs(text);
        QVERIFY2(ms >= 0 && ms < kLargeBoundMs, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    }

    // Every generated shape at 100 KB; the slowest of them again at 1 MB.
    void generatedShapes()
    {
        QList<Timed> times;
        QStringList slow;
        TestSupport::HostileLines::forEachGenerated(kSmall, [&](const QString& name, const auto& text) {
            const qint64 ms = maskingMs(text());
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
        const QList<TestSupport::HostileLines::Line> large = TestSupport::HostileLines::generate(kLarge, worstNames);
        for (const Timed& worst : std::as_const(times)) {
            const auto line = std::find_if(
                large.cbegin(), large.cend(), [&](const auto& candidate) { return candidate.name == worst.name; });
            QVERIFY(line != large.cend());
            const qint64 ms = maskingMs(line->text);
            qInfo().noquote() << worst.name << ":" << worst.ms << "ms at 100 KB," << ms << "ms at 1 MB";
            if (ms < 0 || ms >= kLargeBoundMs)
                slow << QStringLiteral("%1: %2 ms at 1 MB").arg(line->name).arg(ms);
        }
        QVERIFY2(slow.isEmpty(), qPrintable(slow.join(QLatin1Char('\n'))));
    }
};

HALVARD_TEST_MAIN(TestMaskingCost)
#include "test_maskingcost.moc"
