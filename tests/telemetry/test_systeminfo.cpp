/*
 * Checks the memory, process, CPU and GPU readings of SystemInfo against a made-up machine: a
 * FakeProc folder takes the place of /proc and a scripted source that of the performance counters.
 * init() builds both before each test and cleanup() detaches them, because the proc root, the
 * counter source and the state SystemInfo keeps are shared by the whole test program. A test edits
 * the fake files or samples and then reads, mostly through valueOf(). Rate counters compare two
 * samples, so the CPU tests read once for a baseline, script a later sample and read again.
 */
#include "telemetry/systeminfo.h"

#include "fakeproc.h"
#include "platform/processstatistics.h"
#include "platform/scriptedperfcountersource.h"

#include "support/logcapture.h"
#include "support/testmain.h"

#include <cerrno>

using namespace Telemetry;
using Kind = Platform::PerfCounterSource::CounterKind;

namespace {

// Runs one reading and flattens its result: the value on success, an empty optional on failure. If
// the failure carries a SystemInfo::Error, it is copied to *error when the caller passed one. A
// failure without that payload also gives an empty optional but leaves *error untouched, so a test
// that expects an error checks both.
template <typename T>
std::optional<T> valueOf(boost::leaf::result<T> (*reading)(), std::optional<SystemInfo::Error>* error = nullptr)
{
    return boost::leaf::try_handle_all(
        [&]() -> boost::leaf::result<std::optional<T>> {
            // On failure this leaves the lambda at once, and the handlers below supply the return
            // value.
            BOOST_LEAF_AUTO(value, reading());
            return std::optional<T>(value);
        },
        [&](const SystemInfo::Error& e) {
            if (error)
                *error = e;
            return std::optional<T>();
        },
        [] { return std::optional<T>(); });
}

} // namespace

class TestSystemInfo : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeProc> m_proc;
    std::shared_ptr<Platform::ScriptedPerfCounterSource> m_source;
    // The fake process list contains the test program's real pid, because the readings for "this
    // process" look up the pid they run under.
    const qint64 m_own = QCoreApplication::applicationPid();
    // Must equal the file name of the path that init() registers for m_own, since the counter path
    // of a process is built from its name and pid.
    const QString m_console = QStringLiteral("test_systeminfo");

    QString processPath(const QString& name, qint64 pid) const
    {
        // Both values go into one arg() call, which replaces the markers in a single pass. With
        // two chained calls, a "%2" inside the name would be replaced by the pid as well.
        return QStringLiteral("\\Process V2(%1:%2)\\% Processor Time").arg(name, QString::number(pid));
    }

private slots:
    void init()
    {
        m_proc = std::make_unique<FakeProc>();
        // The amounts are in kB: total and available memory, then total and free swap.
        // memoryReadings() derives its expected figures from them.
        m_proc->writeMemInfo(8000000, 2000000, 1000000, 400000);
        m_proc->addProcess(m_own, 1, QStringLiteral("/opt/halvard/test_systeminfo"));
        Platform::ProcessStatistics::setProcRoot(m_proc->root());
        m_source = std::make_shared<Platform::ScriptedPerfCounterSource>();
        m_source->addObject(QStringLiteral("Processor Information"), { QStringLiteral("_Total") },
            { { QStringLiteral("% Processor Time"), Kind::Rate },
                { QStringLiteral("Processor Frequency"), Kind::Instant },
                { QStringLiteral("% of Maximum Frequency"), Kind::Instant } });
        // Registered without instances; the tests name them through the sample paths they set, as
        // each process has its own.
        m_source->addObject(QStringLiteral("Process V2"), {}, { { QStringLiteral("% Processor Time"), Kind::Rate } });
        Platform::PerfCounters::setSource(m_source);
        // Comes last, so that nothing kept from an earlier test, such as a counter baseline, is
        // carried over to the new source.
        SystemInfo::resetKeptState();
    }

    void cleanup()
    {
        SystemInfo::resetKeptState();
        Platform::PerfCounters::setSource(nullptr);
        Platform::ProcessStatistics::setProcRoot(QString());
    }

    void memoryReadings()
    {
        const auto global = valueOf(&SystemInfo::globalMemoryInfo);
        QVERIFY(global);
        // 6000000 of 8000000 kB are in use, which is 75 %.
        QCOMPARE(global->memoryLoadPct, 75u);
        QCOMPARE(global->physicalTotalBytes, 8000000ull * 1024);
        QCOMPARE(global->physicalAvailableBytes, 2000000ull * 1024);
        // The page file figures are memory plus swap: 8000000 + 1000000 kB in total and 2000000 +
        // 400000 kB available.
        QCOMPARE(global->pageFileTotalBytes, 9000000ull * 1024);
        QCOMPARE(global->pageFileAvailableBytes, 2400000ull * 1024);
        // Only the difference is compared: total minus available is the address space the process
        // has in use, 4000 kB here.
        QCOMPARE(global->virtualTotalBytes - global->virtualAvailableBytes, 4000ull * 1024);

        const auto own = boost::leaf::try_handle_all(
            [&]() -> boost::leaf::result<SystemInfo::ProcessMemoryInfo> {
                return SystemInfo::processMemoryInfo(m_own);
            },
            [] { return SystemInfo::ProcessMemoryInfo {}; });
        // A failed reading would give a zeroed struct, which fails here. init() passes none of
        // these process figures, so they are the ones FakeProc writes for any process it adds.
        QCOMPARE(own.pageFaultCount, 12u);
        QCOMPARE(own.workingSetBytes, 1000ull * 1024);
        QCOMPARE(own.peakWorkingSetBytes, 2000ull * 1024);
        QCOMPARE(own.pageFileBytes, 320ull * 1024);
        // Peak and current page file use are expected to be equal, unlike the working set, which
        // has a separate peak.
        QCOMPARE(own.peakPageFileBytes, 320ull * 1024);
    }

    void memoryOfAnEndedProcessFailsWithTheOpeningError()
    {
        std::optional<SystemInfo::Error> error;
        boost::leaf::try_handle_all(
            [&]() -> boost::leaf::result<void> {
                // processMemoryInfo() takes a pid and so does not fit the function pointer of
                // valueOf(); the error is caught by hand. The pid is one that was not added to the
                // fake process list.
                BOOST_LEAF_CHECK(SystemInfo::processMemoryInfo(999999));
                return {};
            },
            [&](const SystemInfo::Error& e) { error = e; }, [] {});
        QVERIFY(error);
        QCOMPARE(error->errorCode, std::uint32_t(ENOENT));
        QCOMPARE(QString::fromStdString(error->message), QStringLiteral("No such file or directory"));
    }

    void globalMemoryFailsWithoutProc()
    {
        // Pointing at a folder that does not exist makes opening the memory file fail with ENOENT,
        // which has to reach the caller as the error code.
        Platform::ProcessStatistics::setProcRoot(m_proc->root() + QStringLiteral("/absent"));
        std::optional<SystemInfo::Error> error;
        QVERIFY(!valueOf(&SystemInfo::globalMemoryInfo, &error));
        QVERIFY(error);
        QCOMPARE(error->errorCode, std::uint32_t(ENOENT));
    }

    void childProcessesAreDirectChildrenByExecutableName()
    {
        // The pids are added out of order, yet the answer is expected in ascending order: m_own +
        // 1, + 3, + 4. The process m_own + 2 is a child of m_own + 3 and must not appear.
        m_proc->addProcess(m_own + 3, m_own, QStringLiteral("/usr/lib/qt6/libexec/QtWebEngineProcess"));
        m_proc->addProcess(m_own + 1, m_own, QString()); // not inspectable
        m_proc->addProcess(m_own + 2, m_own + 3, QStringLiteral("/bin/grandchild"));
        m_proc->addProcess(m_own + 4, m_own, QStringLiteral("/opt/halvard/crash-handler.exe"));
        const auto children = valueOf(&SystemInfo::childProcesses);
        QVERIFY(children);
        QCOMPARE(children->size(), std::size_t(3));
        // The child that cannot be inspected keeps its place in the list, with pid 0 and no name,
        // so the number of children stays right.
        QCOMPARE((*children)[0].pid, 0);
        QVERIFY((*children)[0].name.isEmpty());
        QCOMPARE((*children)[1].pid, m_own + 3);
        QCOMPARE((*children)[1].name, QStringLiteral("QtWebEngineProcess"));
        QCOMPARE((*children)[2].name, QStringLiteral("crash-handler.exe"));
    }

    // A collection run lists the machine's processes once; the next run lists them again.
    void aRunSharesOneProcessList()
    {
        m_proc->addProcess(m_own + 1, m_own, QStringLiteral("/usr/lib/QtWebEngineProcess"));
        const auto pids = [] {
            QList<std::int64_t> out;
            const auto children = valueOf(&SystemInfo::childProcesses);
            for (const auto& child : *children)
                out << child.pid;
            return out;
        };
        // Between beginRun() and endRun() the first listing is reused, so the child added in the
        // middle stays invisible until the run ends. The second run has to show both children,
        // which proves that it does not pick up the list of the first.
        SystemInfo::beginRun();
        QCOMPARE(pids(), QList<std::int64_t> { m_own + 1 });
        m_proc->addProcess(m_own + 2, m_own, QStringLiteral("/usr/lib/QtWebEngineProcess"));
        QCOMPARE(pids(), QList<std::int64_t> { m_own + 1 });
        SystemInfo::endRun();
        QCOMPARE(pids(), (QList<std::int64_t> { m_own + 1, m_own + 2 }));
        SystemInfo::beginRun();
        QCOMPARE(pids(), (QList<std::int64_t> { m_own + 1, m_own + 2 }));
        SystemInfo::endRun();
    }

    void globalCpuStartsAtZeroAndRounds()
    {
        const QString total = QStringLiteral("\\Processor Information(_Total)\\% Processor Time");
        // The arguments are the raw value and its base. A rate is 100 times the change in value
        // over the change in base, so one sample alone gives no figure.
        m_source->setSample(total, 0, 0);
        m_source->setSample(QStringLiteral("\\Processor Information(_Total)\\Processor Frequency"), 2400);
        m_source->setSample(QStringLiteral("\\Processor Information(_Total)\\% of Maximum Frequency"), 80);
        auto first = valueOf(&SystemInfo::globalCpuInfo);
        QVERIFY(first);
        QCOMPARE(first->cpuTimeTotal, 0.0);
        // Idle is 0 as well, not 100: without a rate there is nothing to subtract from.
        QCOMPARE(first->cpuTimeIdle, 0.0);
        QCOMPARE(first->processorFrequency, 2400u);
        QCOMPARE(first->percentageOfMaximumFrequency, 80u);
        m_source->setSample(total, 1234, 10000);
        auto second = valueOf(&SystemInfo::globalCpuInfo);
        // 100 * 1234 / 10000 is 12.34, rounded to one decimal. The idle share is taken from the
        // rounded figure, so the two add up to 100.
        QCOMPARE(second->cpuTimeTotal, 12.3);
        QCOMPARE(second->cpuTimeIdle, 100.0 - 12.3);
        // Not delivered: the last figure stays.
        m_source->removeSample(total);
        QCOMPARE(valueOf(&SystemInfo::globalCpuInfo)->cpuTimeTotal, 12.3);
    }

    void gpuReadingsSumRoundedInstancesPerCall()
    {
        // The shift is done in 64 bits, as 6 GiB does not fit into an int.
        const qint64 gib = qint64(1) << 30;
        // The last instance belongs to a foreign pid that begins with the same digits: if ours is
        // 123, it is 1231. Matching on "pid_123" without the following underscore would count it
        // as ours.
        m_source->addObject(QStringLiteral("GPU Engine"),
            { QStringLiteral("pid_%1_e0").arg(m_own), QStringLiteral("pid_%1_e1").arg(m_own),
                QStringLiteral("pid_%1_e2").arg(m_own), QStringLiteral("pid_%1_e0").arg(m_own * 10 + 1) },
            { { QStringLiteral("Utilization Percentage"), Kind::Instant } });
        m_source->addObject(QStringLiteral("GPU Adapter Memory"), { QStringLiteral("card0") },
            { { QStringLiteral("Shared Usage"), Kind::Instant } });
        m_source->addObject(QStringLiteral("GPU Process Memory"),
            { QStringLiteral("pid_%1_c1").arg(m_own), QStringLiteral("pid_%1_c1").arg(m_own * 10 + 1) },
            { { QStringLiteral("Local Usage"), Kind::Instant }, { QStringLiteral("Shared Usage"), Kind::Instant } });
        const auto engine = [](const QString& instance) {
            return QStringLiteral("\\GPU Engine(%1)\\Utilization Percentage").arg(instance);
        };
        m_source->setSample(engine(QStringLiteral("pid_%1_e0").arg(m_own)), 0.04);
        m_source->setSample(engine(QStringLiteral("pid_%1_e1").arg(m_own)), 0.05);
        m_source->setSample(engine(QStringLiteral("pid_%1_e2").arg(m_own)), 10.26);
        m_source->setSample(engine(QStringLiteral("pid_%1_e0").arg(m_own * 10 + 1)), 50);
        m_source->setSample(QStringLiteral("\\GPU Adapter Memory(card0)\\Shared Usage"), double(6 * gib));
        m_source->setSample(QStringLiteral("\\GPU Process Memory(pid_%1_c1)\\Local Usage").arg(m_own), 4096);
        m_source->setSample(QStringLiteral("\\GPU Process Memory(pid_%1_c1)\\Shared Usage").arg(m_own), 8192);
        m_source->setSample(QStringLiteral("\\GPU Process Memory(pid_%1_c1)\\Local Usage").arg(m_own * 10 + 1), 1);

        // The second round shows that the sums start afresh on each call instead of adding up.
        for (int call = 0; call < 2; ++call) {
            const auto global = valueOf(&SystemInfo::globalGpuInfo);
            // Each instance is rounded before the sum: 0.04 gives 0.0, 0.05 gives 0.1 and 10.26
            // gives 10.3. With the foreign 50 that makes 60.4, where rounding only the sum's parts
            // together would start from 60.35.
            QCOMPARE(global->gpuTime, 0.0 + 0.1 + 10.3 + 50);
            QCOMPARE(global->gpuMemoryBytes, 6 * gib);
            const auto own = valueOf(&SystemInfo::processGpuInfo);
            // Another process whose pid starts with ours is not counted.
            QCOMPARE(own->gpuTime, 10.4);
            QCOMPARE(own->localUsageBytes, 4096);
            QCOMPARE(own->sharedUsageBytes, 8192);
        }
    }

    void gpuUnavailableGivesZeroes()
    {
        // init() registers no GPU objects, so adding the counters fails. The first call logs that
        // and still succeeds with zeroes; the second must log nothing, or each collection would
        // repeat the message.
        TestSupport::LogCapture log;
        const auto global = valueOf(&SystemInfo::globalGpuInfo);
        QVERIFY(global);
        QCOMPARE(global->gpuTime, 0.0);
        QCOMPARE(global->gpuMemoryBytes, 0);
        QVERIFY(log.contains(QStringLiteral("addCounter: failed to add counter, path=\"\\\\GPU Engine(*)")));
        log.clear();
        QVERIFY(valueOf(&SystemInfo::globalGpuInfo));
        QVERIFY(log.lines().isEmpty());
    }

    void processCpuFollowsTheProcessSet()
    {
        const qint64 child = m_own + 7;
        m_proc->addProcess(child, m_own, QStringLiteral("/usr/lib/QtWebEngineProcess"));
        m_source->setSample(processPath(m_console, m_own), 10, 100);
        m_source->setSample(processPath(QStringLiteral("QtWebEngineProcess"), child), 10, 100);
        // The first call only takes the baseline, and its answer is a success with no entries, not
        // a failure.
        QVERIFY(valueOf(&SystemInfo::processCpuInfo)->empty());
        m_source->setSample(processPath(m_console, m_own), 30, 200);
        m_source->setSample(processPath(QStringLiteral("QtWebEngineProcess"), child), 15.55, 200);
        // Our own process comes first, then the children. Its rate is 100 * (30 - 10) / (200 -
        // 100) = 20; the child's is 5.55, rounded to 5.6.
        auto entries = *valueOf(&SystemInfo::processCpuInfo);
        QCOMPARE(entries.size(), std::size_t(2));
        QCOMPARE(entries[0].pid, m_own);
        QCOMPARE(entries[0].name, m_console);
        QCOMPARE(entries[0].cpuTime, 20.0);
        QCOMPARE(entries[1].name, QStringLiteral("QtWebEngineProcess"));
        QCOMPARE(entries[1].cpuTime, 5.6);

        // A new child: one empty answer while the query is rebuilt, then everyone.
        const qint64 second = m_own + 9;
        m_proc->addProcess(second, m_own, QStringLiteral("/usr/lib/QtWebEngineProcess"));
        m_source->setSample(processPath(QStringLiteral("QtWebEngineProcess"), second), 0, 200);
        // Although the two older processes already have baselines, the changed process set empties
        // the whole answer. The samples at base 200 become the new baseline, so the third process
        // gets 100 * 1 / 100 = 1 on the next call.
        QVERIFY(valueOf(&SystemInfo::processCpuInfo)->empty());
        m_source->setSample(processPath(m_console, m_own), 40, 300);
        m_source->setSample(processPath(QStringLiteral("QtWebEngineProcess"), child), 25.55, 300);
        m_source->setSample(processPath(QStringLiteral("QtWebEngineProcess"), second), 1, 300);
        entries = *valueOf(&SystemInfo::processCpuInfo);
        QCOMPARE(entries.size(), std::size_t(3));
        QCOMPARE(entries[2].pid, second);
        QCOMPARE(entries[2].cpuTime, 1.0);
    }

    void processCpuTakesProgramNamesLiterally()
    {
        const qint64 child = m_own + 5;
        // The name holds what looks like an arg() marker. If the pid were put into it, the counter
        // path would no longer match the scripted sample and the child would have no figure.
        const QString name = QStringLiteral("tool%2x");
        m_proc->addProcess(child, m_own, QStringLiteral("/opt/") + name);
        m_source->setSample(processPath(m_console, m_own), 0, 100);
        m_source->setSample(processPath(name, child), 10, 100);
        QVERIFY(valueOf(&SystemInfo::processCpuInfo)->empty());
        m_source->setSample(processPath(m_console, m_own), 0, 200);
        m_source->setSample(processPath(name, child), 30, 200);
        const auto entries = *valueOf(&SystemInfo::processCpuInfo);
        QCOMPARE(entries.size(), std::size_t(2));
        QCOMPARE(entries[1].pid, child);
        QCOMPARE(entries[1].name, name);
        QCOMPARE(entries[1].cpuTime, 20.0);
    }

    void processCpuFailsWhenChildrenCannotBeListed()
    {
        Platform::ProcessStatistics::setProcRoot(m_proc->root() + QStringLiteral("/absent"));
        TestSupport::LogCapture log;
        // The expected failure carries no SystemInfo::Error: processCpuInfo() logs the cause
        // itself, here errorCode=2 for ENOENT, and the caller learns only that it failed. The flag
        // is set in the handler that runs when no payload matches.
        bool failedWithoutPayload = false;
        boost::leaf::try_handle_all(
            [&]() -> boost::leaf::result<void> {
                BOOST_LEAF_CHECK(SystemInfo::processCpuInfo());
                return {};
            },
            [&](const SystemInfo::Error&) {}, [&] { failedWithoutPayload = true; });
        QVERIFY(failedWithoutPayload);
        QVERIFY2(log.contains(QStringLiteral("processCpuInfo(): errorCode=2, message=\"No such file or directory\"")),
            qPrintable(log.messages().join(QLatin1Char('\n'))));
    }

    void logicalProcessorsFromProc()
    {
        // Three lines carry a processor number; the "cpu" line holds the totals of all of them and
        // is not counted.
        m_proc->write(QStringLiteral("stat"), "cpu  1 2 3 4\ncpu0 1 1 1 1\ncpu1 1 1 1 1\ncpu2 1 1 1 1\nintr 5\n");
        QCOMPARE(*valueOf(&SystemInfo::logicalProcessorCount), 3u);
    }
};

HALVARD_TEST_MAIN(TestSystemInfo)
#include "test_systeminfo.moc"
