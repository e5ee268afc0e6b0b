#include "platform/processstatistics.h"

#include "support/testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

namespace PS = Platform::ProcessStatistics;

class TestProcessStatistics : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;

    void write(const QString& relative, const QByteArray& content)
    {
        const QString path = m_root->path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    void writeProcess(qint64 pid, const QByteArray& startTime, int rssAnonKb)
    {
        write(QStringLiteral("%1/stat").arg(pid),
            QByteArray::number(pid) + " (Web Content (x)) S 1 1 1 0 -1 0 3 0 4 0 5 6 0 0 20 0 1 0 " + startTime
                + " 0 0");
        write(QStringLiteral("%1/status").arg(pid),
            "VmRSS:\t 100 kB\nVmHWM:\t 150 kB\nRssAnon:\t " + QByteArray::number(rssAnonKb) + " kB\nVmSwap:\t 0 kB\n");
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        PS::setProcRoot(m_root->path());
    }
    void cleanup() { PS::setProcRoot(QString()); }

    void memoryCountersKeepThePeakOfPrivateMemoryPerProcess()
    {
        writeProcess(700, "1000", 400);
        PS::MemoryCounters counters;
        QCOMPARE(PS::processMemoryCounters(700, &counters), 0);
        // A command name with blanks and brackets does not shift the fields.
        QCOMPARE(counters.pageFaultCount, 7u);
        QCOMPARE(counters.workingSetSize, 100ull * 1024);
        QCOMPARE(counters.peakWorkingSetSize, 150ull * 1024);
        QCOMPARE(counters.peakPagefileUsage, 400ull * 1024);
        writeProcess(700, "1000", 250);
        QCOMPARE(PS::processMemoryCounters(700, &counters), 0);
        QCOMPARE(counters.pagefileUsage, 250ull * 1024);
        QCOMPARE(counters.peakPagefileUsage, 400ull * 1024);
        // The same pid for a new process starts a new peak.
        writeProcess(700, "2000", 100);
        QCOMPARE(PS::processMemoryCounters(700, &counters), 0);
        QCOMPARE(counters.peakPagefileUsage, 100ull * 1024);
        QCOMPARE(PS::processMemoryCounters(701, &counters), ENOENT);
    }

    void peaksOfEndedProcessesAreForgotten()
    {
        PS::MemoryCounters counters;
        const std::size_t before = PS::peakEntryCount();
        // Many short-lived children over a long run, each seen once and then gone.
        for (qint64 pid = 1000; pid < 1500; ++pid) {
            writeProcess(pid, "1", 10);
            QCOMPARE(PS::processMemoryCounters(pid, &counters), 0);
            QVERIFY(QDir(m_root->path() + QLatin1Char('/') + QString::number(pid)).removeRecursively());
        }
        QVERIFY2(PS::peakEntryCount() <= before + 130, qPrintable(QString::number(PS::peakEntryCount())));

        // A process that keeps running keeps its peak through the clean-ups.
        writeProcess(2000, "5", 900);
        QCOMPARE(PS::processMemoryCounters(2000, &counters), 0);
        writeProcess(2000, "5", 10);
        for (qint64 pid = 3000; pid < 3300; ++pid) {
            writeProcess(pid, "1", 10);
            QCOMPARE(PS::processMemoryCounters(pid, &counters), 0);
            QVERIFY(QDir(m_root->path() + QLatin1Char('/') + QString::number(pid)).removeRecursively());
        }
        QCOMPARE(PS::processMemoryCounters(2000, &counters), 0);
        QCOMPARE(counters.peakPagefileUsage, 900ull * 1024);
    }

    void snapshotListsProcessesWithParents()
    {
        writeProcess(30, "1", 1);
        writeProcess(4, "1", 1);
        QDir().mkpath(m_root->path() + QStringLiteral("/self"));
        QDir().mkpath(m_root->path() + QStringLiteral("/99")); // ended: no stat
        std::vector<PS::ProcessEntry> entries;
        QCOMPARE(PS::processSnapshot(&entries), 0);
        QCOMPARE(entries.size(), std::size_t(2));
        QCOMPARE(entries[0].pid, 4);
        QCOMPARE(entries[1].pid, 30);
        QCOMPARE(entries[1].parentPid, 1);
        QString name;
        QCOMPARE(PS::processImageName(30, &name), EACCES);
        QCOMPARE(PS::processImageName(31, &name), ESRCH);
    }

    void memoryStatusNeedsMeminfo()
    {
        PS::MemoryStatus status;
        QCOMPARE(PS::globalMemoryStatus(&status), ENOENT);
        write(QStringLiteral("meminfo"), "MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
        QCOMPARE(PS::globalMemoryStatus(&status), 0);
        QCOMPARE(status.memoryLoad, 75u);
        QCOMPARE(status.totalPageFile, 1000ull * 1024);
    }
};

HALVARD_TEST_MAIN(TestProcessStatistics)
#include "test_processstatistics.moc"
