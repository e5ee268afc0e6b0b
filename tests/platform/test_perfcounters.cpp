#include "platform/perfcounters.h"
#include "platform/procperfcountersource.h"

#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace PC = Platform::PerfCounters;

// The performance counter layer over the /proc and /sys source, against prepared trees.
class TestPerfCounters : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;

    QString proc() const { return m_root->path() + QStringLiteral("/proc"); }
    QString sys() const { return m_root->path() + QStringLiteral("/sys"); }

    void write(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    void addProcess(qint64 pid, const QString& exe)
    {
        const QString base = proc() + QLatin1Char('/') + QString::number(pid);
        write(base + QStringLiteral("/stat"),
            QByteArray::number(pid) + " (x y) S 1 1 1 0 -1 0 0 0 0 0 7 3 0 0 20 0 1 0 5");
        QFile::link(exe, base + QStringLiteral("/exe"));
    }

    static QStringList split(const std::vector<char16_t>& buffer)
    {
        return QString::fromUtf16(buffer.data(), qsizetype(buffer.size())).split(QChar(u'\0'), Qt::SkipEmptyParts);
    }

    QStringList expand(const QString& path, PC::Status* status = nullptr)
    {
        quint32 length = 0;
        PC::Status first = PC::expandWildCardPath(path, nullptr, &length);
        if (status)
            *status = first;
        if (first != PC::MoreData)
            return {};
        std::vector<char16_t> buffer(length);
        if (PC::expandWildCardPath(path, buffer.data(), &length) != PC::Success)
            return {};
        return split(buffer);
    }

    std::optional<double> value(PC::CounterHandle counter)
    {
        PC::FormattedValue formatted;
        if (PC::getFormattedCounterValue(counter, PC::FormatDouble, &formatted) != PC::Success
            || formatted.status != PC::ValueValid)
            return std::nullopt;
        return formatted.doubleValue;
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        write(proc() + QStringLiteral("/stat"),
            "cpu  100 0 100 800 0 0 0 0\ncpu0 50 0 50 400 0 0 0 0\ncpu1 50 0 50 400 0 0 0 0\n");
        PC::setSource(std::make_shared<Platform::ProcPerfCounterSource>(proc(), sys()));
    }
    void cleanup() { PC::setSource(nullptr); }

    void processorTimeIsARateOverTwoCollections()
    {
        PC::QueryHandle query = 0;
        QCOMPARE(PC::openQuery(&query), PC::Success);
        PC::CounterHandle total = 0;
        QCOMPARE(
            PC::addEnglishCounter(query, QStringLiteral("\\Processor Information(_Total)\\% Processor Time"), &total),
            PC::Success);
        QCOMPARE(PC::collectQueryData(query), PC::Success);
        PC::FormattedValue first;
        QCOMPARE(PC::getFormattedCounterValue(total, PC::FormatDouble, &first), PC::InvalidData);
        QCOMPARE(first.status, PC::InvalidData);
        // 100 more busy ticks out of 200.
        write(proc() + QStringLiteral("/stat"), "cpu  150 0 150 900 0 0 0 0\n");
        QCOMPARE(PC::collectQueryData(query), PC::Success);
        QCOMPARE(value(total), std::optional<double>(50.0));
        QCOMPARE(PC::closeQuery(query), PC::Success);
        QCOMPARE(PC::collectQueryData(query), PC::InvalidHandle);
    }

    void frequencyFromCpufreq()
    {
        for (int cpu : { 0, 1 }) {
            const QString base = sys() + QStringLiteral("/devices/system/cpu/cpu%1/cpufreq/").arg(cpu);
            write(base + QStringLiteral("scaling_cur_freq"), cpu ? "2000000\n" : "1000000\n");
            write(base + QStringLiteral("cpuinfo_max_freq"), "3000000\n");
        }
        PC::QueryHandle query = 0;
        PC::openQuery(&query);
        PC::CounterHandle frequency = 0;
        PC::CounterHandle percent = 0;
        PC::addEnglishCounter(
            query, QStringLiteral("\\Processor Information(_Total)\\Processor Frequency"), &frequency);
        PC::addEnglishCounter(
            query, QStringLiteral("\\Processor Information(_Total)\\% of Maximum Frequency"), &percent);
        QCOMPARE(PC::collectQueryData(query), PC::Success);
        PC::FormattedValue mhz;
        QCOMPARE(PC::getFormattedCounterValue(frequency, PC::FormatLong, &mhz), PC::Success);
        QCOMPARE(mhz.longValue, 1500);
        QCOMPARE(value(percent), std::optional<double>(50.0));
        PC::closeQuery(query);
    }

    void processInstancesAreNamedByExecutableAndPid()
    {
        addProcess(4100, QStringLiteral("/usr/lib/qt6/libexec/QtWebEngineProcess"));
        addProcess(4200, QStringLiteral("/opt/halvard/halvard"));
        addProcess(4300, QStringLiteral("/usr/lib/qt6/libexec/QtWebEngineProcess"));
        QCOMPARE(expand(QStringLiteral("\\Process V2(QtWebEngine*)\\ID Process")),
            QStringList({ QStringLiteral("\\Process V2(QtWebEngineProcess:4100)\\ID Process"),
                QStringLiteral("\\Process V2(QtWebEngineProcess:4300)\\ID Process") }));
        // A path without wildcards expands to itself.
        QCOMPARE(expand(QStringLiteral("\\Process V2(halvard:4200)\\% Processor Time")),
            QStringList { QStringLiteral("\\Process V2(halvard:4200)\\% Processor Time") });
        PC::QueryHandle query = 0;
        PC::openQuery(&query);
        PC::CounterHandle id = 0;
        PC::CounterHandle gone = 0;
        PC::addCounter(query, QStringLiteral("\\Process V2(halvard:4200)\\ID Process"), &id);
        PC::addCounter(query, QStringLiteral("\\Process V2(halvard:4999)\\ID Process"), &gone);
        QCOMPARE(PC::collectQueryData(query), PC::Success);
        QCOMPARE(value(id), std::optional<double>(4200));
        PC::FormattedValue missing;
        PC::getFormattedCounterValue(gone, PC::FormatDouble, &missing);
        QCOMPARE(missing.status, PC::NoInstance);
        PC::closeQuery(query);
    }

    void bufferTooSmallAsksForTheLength()
    {
        addProcess(4100, QStringLiteral("/bin/a"));
        quint32 length = 3;
        std::vector<char16_t> small(3);
        QCOMPARE(
            PC::expandWildCardPath(QStringLiteral("\\Process V2(*)\\ID Process"), small.data(), &length), PC::MoreData);
        QCOMPARE(length, quint32(QStringLiteral("\\Process V2(a:4100)\\ID Process").size() + 2));
        quint32 counters = 0;
        quint32 instances = 0;
        QCOMPARE(
            PC::enumObjectItems(QStringLiteral("Process V2"), nullptr, &counters, nullptr, &instances), PC::MoreData);
        std::vector<char16_t> counterNames(counters);
        std::vector<char16_t> instanceNames(instances);
        QCOMPARE(PC::enumObjectItems(
                     QStringLiteral("Process V2"), counterNames.data(), &counters, instanceNames.data(), &instances),
            PC::Success);
        QCOMPARE(split(instanceNames), QStringList { QStringLiteral("a:4100") });
        QVERIFY(split(counterNames).contains(QStringLiteral("% Processor Time")));
    }

    void badPathsAndUnknownObjects_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<quint32>("status");
        QTest::newRow("no leading backslash")
            << QStringLiteral("Processor(_Total)\\% Processor Time") << PC::BadCounterPath;
        QTest::newRow("no counter") << QStringLiteral("\\Processor(_Total)\\") << PC::BadCounterPath;
        QTest::newRow("unknown object") << QStringLiteral("\\Memory\\Available Bytes") << PC::NoObject;
        QTest::newRow("unknown counter") << QStringLiteral("\\Processor(_Total)\\Interrupts/sec") << PC::NoCounter;
        QTest::newRow("GPU without DRM") << QStringLiteral("\\GPU Engine(*)\\Utilization Percentage") << PC::NoObject;
    }

    void badPathsAndUnknownObjects()
    {
        QFETCH(QString, path);
        QFETCH(quint32, status);
        PC::QueryHandle query = 0;
        PC::openQuery(&query);
        PC::CounterHandle counter = 1;
        QCOMPARE(PC::addEnglishCounter(query, path, &counter), status);
        QCOMPARE(counter, PC::CounterHandle(0));
        // A query whose counters all failed collects nothing and does not fail.
        QCOMPARE(PC::collectQueryData(query), PC::Success);
        PC::closeQuery(query);
    }

    void gpuFiguresFromDrmClients()
    {
        QDir().mkpath(sys() + QStringLiteral("/class/drm/card0/device"));
        write(sys() + QStringLiteral("/class/drm/card0/device/mem_info_gtt_used"), "6442450944\n");
        addProcess(4100, QStringLiteral("/opt/halvard/halvard"));
        const QString fdinfo = proc() + QStringLiteral("/4100/fdinfo/");
        write(fdinfo + QStringLiteral("7"),
            "pos:\t0\ndrm-driver:\tamdgpu\ndrm-client-id:\t12\ndrm-engine-gfx:\t1000 ns\n"
            "drm-memory-vram:\t2048 KiB\ndrm-memory-gtt:\t1 MiB\n");
        write(fdinfo + QStringLiteral("8"), "pos:\t0\ndrm-client-id:\t12\ndrm-engine-gfx:\t1000 ns\n"); // same client
        write(fdinfo + QStringLiteral("9"), "pos:\t0\nflags:\t02\n");
        QCOMPARE(expand(QStringLiteral("\\GPU Engine(pid_4100_*)\\Utilization Percentage")),
            QStringList { QStringLiteral("\\GPU Engine(pid_4100_client_12_engtype_gfx)\\Utilization Percentage") });
        PC::QueryHandle query = 0;
        PC::openQuery(&query);
        PC::CounterHandle local = 0;
        PC::CounterHandle shared = 0;
        PC::CounterHandle adapter = 0;
        PC::addCounter(query, QStringLiteral("\\GPU Process Memory(pid_4100_client_12)\\Local Usage"), &local);
        PC::addCounter(query, QStringLiteral("\\GPU Process Memory(pid_4100_client_12)\\Shared Usage"), &shared);
        PC::addCounter(query, QStringLiteral("\\GPU Adapter Memory(card0)\\Shared Usage"), &adapter);
        QCOMPARE(PC::collectQueryData(query), PC::Success);
        QCOMPARE(value(local), std::optional<double>(2048.0 * 1024));
        QCOMPARE(value(shared), std::optional<double>(1024.0 * 1024));
        PC::FormattedValue large;
        QCOMPARE(PC::getFormattedCounterValue(adapter, PC::FormatLarge, &large), PC::Success);
        QCOMPARE(large.largeValue, qint64(6) << 30);
        PC::closeQuery(query);
    }
};

HALVARD_TEST_MAIN(TestPerfCounters)
#include "test_perfcounters.moc"
