/*
 * Tests PdhQueryBuilder against a scripted counter source instead of the system's real performance
 * counters. init() installs a fresh source before each test, and the test then sets samples or
 * makes chosen calls fail. Counters are added with a callback, and build() collects once, passes
 * available values to the callbacks and returns the failures. Failures while adding show up in the
 * log, not in the result of build(), so those tests capture log messages. A LogCapture has to
 * exist before the call whose messages it checks.
 */
#include "telemetry/pdhquerybuilder.h"

#include "platform/scriptedperfcountersource.h"

#include "support/logcapture.h"
#include "support/testmain.h"

using Platform::PerfCounterSource;
using Platform::ScriptedPerfCounterSource;
using Telemetry::PdhQueryBuilder;
using Kind = PerfCounterSource::CounterKind;
using Call = PerfCounterSource::Call;
using FailureKind = PdhQueryBuilder::FailureKind;

class TestPdhQueryBuilder : public QObject
{
    Q_OBJECT

private:
    // Shared with Platform::PerfCounters, so a test can go on changing samples while a builder is
    // using the source.
    std::shared_ptr<ScriptedPerfCounterSource> m_source;

    // The instance may hold a wildcard such as pid_1_*, which is added as one counter path and
    // expanded to the matching instances.
    static QString enginePath(const QString& instance)
    {
        return QStringLiteral("\\GPU Engine(%1)\\Utilization Percentage").arg(instance);
    }

private slots:
    // Qt Test runs this before every test function and every data row, so scripted failures and
    // samples do not carry over. The instance pid_2_b sits between the pid_1 ones so that a
    // pid_1_* wildcard has something to leave out.
    void init()
    {
        m_source = std::make_shared<ScriptedPerfCounterSource>();
        m_source->addObject(QStringLiteral("GPU Engine"),
            { QStringLiteral("pid_1_a"), QStringLiteral("pid_2_b"), QStringLiteral("pid_1_c"),
                QStringLiteral("pid_1_d") },
            { { QStringLiteral("Utilization Percentage"), Kind::Instant } });
        m_source->addObject(QStringLiteral("Processor Information"), { QStringLiteral("_Total") },
            { { QStringLiteral("% Processor Time"), Kind::Rate },
                { QStringLiteral("Processor Frequency"), Kind::Instant } });
        Platform::PerfCounters::setSource(m_source);
    }
    // Also runs after a failed test, so the scripted source does not stay installed.
    void cleanup() { Platform::PerfCounters::setSource(nullptr); }

    void wildcardDeliversEveryInstanceInOrder()
    {
        m_source->setSample(enginePath(QStringLiteral("pid_1_a")), 1.5);
        m_source->setSample(enginePath(QStringLiteral("pid_1_c")), 2.5);
        m_source->setSample(enginePath(QStringLiteral("pid_1_d")), 3.5);
        // Declared before the builder because the callback refers to it; locals are destroyed in
        // reverse order, so the list outlives the builder.
        QList<QPair<double, QString>> calls;
        PdhQueryBuilder builder;
        builder.addCounter<double>(enginePath(QStringLiteral("pid_1_*")), [&](double v, const QString& path) {
            calls.append({ v, path });
        });
        QVERIFY(builder.build().empty());
        QCOMPARE(calls,
            (QList<QPair<double, QString>> { { 1.5, enginePath(QStringLiteral("pid_1_a")) },
                { 2.5, enginePath(QStringLiteral("pid_1_c")) }, { 3.5, enginePath(QStringLiteral("pid_1_d")) } }));
        // The set of instances was fixed when the counter was added: a gone one is unavailable,
        // a new one is not picked up.
        m_source->setInstances(QStringLiteral("GPU Engine"), { QStringLiteral("pid_1_a"), QStringLiteral("pid_1_e") });
        m_source->removeSample(enginePath(QStringLiteral("pid_1_d")));
        m_source->setSample(enginePath(QStringLiteral("pid_1_e")), 9);
        calls.clear();
        const auto failures = builder.build();
        QCOMPARE(failures.size(), std::size_t(1));
        QCOMPARE(failures[0].counterPath, enginePath(QStringLiteral("pid_1_d")));
        QCOMPARE(failures[0].kind, FailureKind::ValueUnavailable);
        // The two calls are pid_1_a and pid_1_c. The latter is no longer in the instance list but
        // still has its sample, so a value is delivered for it.
        QCOMPARE(calls.size(), 2);
    }

    void rateCounterDeliversFromTheSecondBuild()
    {
        const QString path = QStringLiteral("\\Processor Information(_Total)\\% Processor Time");
        QList<double> values;
        PdhQueryBuilder builder;
        builder.addCounter<double>(path, [&](double v, const QString&) { values << v; });
        // A rate needs two collections to form a difference, so the first build can only report
        // the value as unavailable.
        m_source->setSample(path, 100, 1000);
        const auto first = builder.build();
        QCOMPARE(first.size(), std::size_t(1));
        QCOMPARE(first[0].kind, FailureKind::ValueUnavailable);
        QCOMPARE(first[0].counterPath, path);
        QVERIFY(values.isEmpty());
        m_source->setSample(path, 150, 1200); // 50 busy of 200
        QVERIFY(builder.build().empty());
        // (150 - 100) / (1200 - 1000) is 0.25, delivered as 25 percent.
        QCOMPARE(values, QList<double> { 25.0 });
    }

    void valueFormatsFollowTheCallbackType()
    {
        const QString path = QStringLiteral("\\Processor Information(_Total)\\Processor Frequency");
        m_source->setSample(path, 2900.4);
        double asDouble = 0;
        qint32 asLong = 0;
        qint64 asLarge = 0;
        PdhQueryBuilder builder;
        // The template argument selects the format in which the value is read. The same path can
        // be added several times, and each callback gets its own value.
        builder.addCounter<double>(path, [&](double v, const QString&) { asDouble = v; })
            .addCounter<qint32>(path, [&](qint32 v, const QString&) { asLong = v; })
            .addCounter<qint64>(path, [&](qint64 v, const QString&) { asLarge = v; });
        QVERIFY(builder.build().empty());
        QCOMPARE(asDouble, 2900.4);
        // 2900.4 gives 2900 by truncation and by rounding alike, so this does not settle which of
        // them is used.
        QCOMPARE(asLong, 2900);
        QCOMPARE(asLarge, qint64(2900));
    }

    void newDataIsNotDelivered()
    {
        const QString path = QStringLiteral("\\Processor Information(_Total)\\Processor Frequency");
        // The sample carries a value, but with the status ValueNew. The builder must treat that as
        // unavailable and not hand over the 1000.
        m_source->setSample(path, 1000, 0, Platform::PerfCounters::ValueNew);
        int calls = 0;
        PdhQueryBuilder builder;
        builder.addCounter<qint32>(path, [&](qint32, const QString&) { ++calls; });
        const auto failures = builder.build();
        QCOMPARE(calls, 0);
        QCOMPARE(failures.size(), std::size_t(1));
        QCOMPARE(failures[0].kind, FailureKind::ValueUnavailable);
    }

    void addFailures_data()
    {
        // The call is stored as an int and cast back in the test, which spares registering the
        // enum as a metatype.
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("failingPath");
        QTest::addColumn<QString>("logged");
        const QString english = enginePath(QStringLiteral("pid_1_*"));
        // The expected text has each backslash of the path doubled, because the log escapes them
        // inside the quotes.
        QTest::newRow("english path") << int(Call::AddEnglishCounter) << QString()
                                      << QStringLiteral(
                                             "makeQuery: failed to add english counter, status=\"c0000bb8\", "
                                             "path=\"\\\\GPU Engine(pid_1_*)\\\\Utilization Percentage\"");
        QTest::newRow("counter info") << int(Call::GetCounterInfo) << QString()
                                      << QStringLiteral("makeQuery: failed get counter info, status=\"c0000bb8\"");
        QTest::newRow("expansion") << int(Call::ExpandWildCardPath) << QString()
                                   << QStringLiteral("makeQuery: failed to expand wildcard path, status=\"c0000bb8\"");
        // Two expanded paths have already been added when this one fails, so the row also covers
        // undoing a partly added wildcard.
        QTest::newRow("third of the expanded paths")
            << int(Call::AddCounter) << enginePath(QStringLiteral("pid_1_d"))
            << QStringLiteral("makeQuery: failed to add counter, status=\"c0000bb8\", expandedPath=\"\\\\GPU "
                              "Engine(pid_1_d)\\\\Utilization Percentage\"");
    }

    void addFailures()
    {
        QFETCH(int, call);
        QFETCH(QString, failingPath);
        QFETCH(QString, logged);
        m_source->failCall(Call(call), Platform::PerfCounters::NoObject, failingPath);
        // Every matching instance has a sample, so a counter left behind by the failed add would
        // raise the call count.
        for (const char* instance : { "pid_1_a", "pid_1_c", "pid_1_d" })
            m_source->setSample(enginePath(QLatin1String(instance)), 1);
        int calls = 0;
        TestSupport::LogCapture log;
        PdhQueryBuilder builder;
        // The builder is returned even when adding fails, so chained calls can continue.
        PdhQueryBuilder& returned = builder.addCounter<double>(
            enginePath(QStringLiteral("pid_1_*")), [&](double, const QString&) { ++calls; });
        QCOMPARE(&returned, &builder);
        QVERIFY2(log.contains(logged), qPrintable(log.messages().join(QLatin1Char('\n'))));
        QVERIFY(log.contains(QStringLiteral(
            "addCounter: failed to add counter, path=\"\\\\GPU Engine(pid_1_*)\\\\Utilization Percentage\"")));
        // A counter that could not be added leaves nothing in the query: build() neither reports
        // it nor calls its callback.
        QVERIFY(builder.build().empty());
        QCOMPARE(calls, 0);
    }

    void unknownObjectFailsToAdd()
    {
        TestSupport::LogCapture log;
        PdhQueryBuilder builder;
        // No failure is scripted here. The object simply does not exist in the source, which gives
        // the same status as the scripted NoObject.
        builder.addCounter<double>(QStringLiteral("\\Nothing(*)\\Here"), [](double, const QString&) {});
        QVERIFY(log.contains(QStringLiteral("failed to add english counter, status=\"c0000bb8\"")));
    }

    void queryThatDidNotOpen()
    {
        // Has to come before the builder is constructed, because the constructor opens the query.
        m_source->failCall(Call::OpenQuery, Platform::PerfCounters::CollectionFailed);
        TestSupport::LogCapture log;
        PdhQueryBuilder builder;
        QVERIFY(log.contains(QStringLiteral("PdhQueryBuilder: failed to open query, status=\"c0000bc6\"")));
        builder.addCounter<double>(enginePath(QStringLiteral("*")), [](double, const QString&) {});
        QVERIFY(log.contains(QStringLiteral("makeQuery: failed to add english counter")));
        QVERIFY(log.contains(QStringLiteral("addCounter: failed to add counter")));
        // With no query there is a single failure for the whole build, and it names no counter
        // path.
        const auto failures = builder.build();
        QCOMPARE(failures.size(), std::size_t(1));
        QCOMPARE(failures[0].kind, FailureKind::QueryNotOpened);
        QVERIFY(failures[0].counterPath.isEmpty());
        QVERIFY(log.contains(QStringLiteral("build: query is not opened")));
    }

    void collectionFailure()
    {
        PdhQueryBuilder builder;
        builder.addCounter<double>(enginePath(QStringLiteral("*")), [](double, const QString&) {});
        // Set only after the counter was added, so that adding succeeds and the failure belongs to
        // build().
        m_source->setCollectionFails(true);
        TestSupport::LogCapture log;
        const auto failures = builder.build();
        // The wildcard matched four instances, yet a failed collection is reported once and not
        // per counter.
        QCOMPARE(failures.size(), std::size_t(1));
        QCOMPARE(failures[0].kind, FailureKind::CollectFailed);
        QVERIFY(log.contains(QStringLiteral("build: failed to collect query data, status=\"c0000bc6\"")));
    }
};

HALVARD_TEST_MAIN(TestPdhQueryBuilder)
#include "test_pdhquerybuilder.moc"
