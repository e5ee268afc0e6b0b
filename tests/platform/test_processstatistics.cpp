/*
 * Checks process and memory figures against a made-up proc tree in a temporary folder, and finally
 * against the real one. init points the module at a fresh tree, the write helpers fill in the
 * files, and the tests compare the parsed results or errno values. The module's table of memory
 * peaks outlives a single test, so its size is compared relative to a starting value. The test on
 * real processes starts children itself and relies on scope guards to end them.
 */
#include "platform/processstatistics.h"

#include "support/processrunner.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QScopeGuard>

#include <atomic>
#include <chrono>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace PS = Platform::ProcessStatistics;

class TestProcessStatistics : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;

    // Creates parent folders and replaces earlier content, so writing a process again simulates
    // its next state. A failed QVERIFY returns only from this helper, not from the calling test,
    // though the test is still marked as failed.
    void write(const QString& relative, const QByteArray& content)
    {
        const QString path = m_root->path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Writes the two files the counters are read from. The command name holds blanks and nested
    // brackets, so the fields can be found only by counting from the last closing bracket. After
    // it come minor faults 3 and major faults 4, which make the expected page fault count of 7,
    // and further on the start time that tells processes with the same pid apart.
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
    // The root is a setting of the whole process, so it is put back after each test.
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
        // The private memory falls from 400 to 250 kB. The status file has no peak for it, so the
        // 400 expected below can come only from what the module remembered.
        writeProcess(700, "1000", 250);
        QCOMPARE(PS::processMemoryCounters(700, &counters), 0);
        QCOMPARE(counters.pagefileUsage, 250ull * 1024);
        QCOMPARE(counters.peakPagefileUsage, 400ull * 1024);
        // The same pid for a new process starts a new peak.
        writeProcess(700, "2000", 100);
        QCOMPARE(PS::processMemoryCounters(700, &counters), 0);
        QCOMPARE(counters.peakPagefileUsage, 100ull * 1024);
        // No folder was written for pid 701.
        QCOMPARE(PS::processMemoryCounters(701, &counters), ENOENT);
    }

    void peaksOfEndedProcessesAreForgotten()
    {
        PS::MemoryCounters counters;
        // Earlier tests may have left entries in the table, so growth is measured from here.
        const std::size_t before = PS::peakEntryCount();
        // Many short-lived children over a long run, each seen once and then gone.
        for (qint64 pid = 1000; pid < 1500; ++pid) {
            writeProcess(pid, "1", 10);
            QCOMPARE(PS::processMemoryCounters(pid, &counters), 0);
            QVERIFY(QDir(m_root->path() + QLatin1Char('/') + QString::number(pid)).removeRecursively());
        }
        // 500 processes came and went, but at most 130 entries may remain. The margin allows ended
        // processes to be dropped in batches instead of at once.
        QVERIFY2(PS::peakEntryCount() <= before + 130, qPrintable(QString::number(PS::peakEntryCount())));

        // A process that keeps running keeps its peak through the clean-ups.
        writeProcess(2000, "5", 900);
        QCOMPARE(PS::processMemoryCounters(2000, &counters), 0);
        // From here on the files say 10 kB, so the 900 kB at the end must come from the remembered
        // entry. The 300 processes that follow exceed the margin of 130, which forces a clean-up
        // in between.
        writeProcess(2000, "5", 10);
        for (qint64 pid = 3000; pid < 3300; ++pid) {
            writeProcess(pid, "1", 10);
            QCOMPARE(PS::processMemoryCounters(pid, &counters), 0);
            QVERIFY(QDir(m_root->path() + QLatin1Char('/') + QString::number(pid)).removeRecursively());
        }
        QCOMPARE(PS::processMemoryCounters(2000, &counters), 0);
        QCOMPARE(counters.peakPagefileUsage, 900ull * 1024);
    }

    void snapshotListsTheDirectChildren_data()
    {
        QTest::addColumn<bool>("childrenLists");
        QTest::newRow("from the threads' children lists") << true;
        QTest::newRow("kernel without lists: every process read") << false;
    }

    // Children of process 10 on two of its threads, listed twice when one moved between threads; an
    // ended child still listed, a listed pid reused by another parent's process, a grandchild and a
    // stranger are left out.
    void snapshotListsTheDirectChildren()
    {
        QFETCH(bool, childrenLists);
        writeProcess(10, "1", 1);
        for (qint64 pid : {4, 30, 31, 40, 50}) {
            writeProcess(pid, "1", 1);
            // Overwrites the stat file to set the parent, the field after the state: 40 gets
            // parent 30, 50 gets parent 1, and 4, 30 and 31 get parent 10.
            write(QStringLiteral("%1/stat").arg(pid),
                QByteArray::number(pid) + " (x) S " + (pid == 40 ? "30" : pid == 50 ? "1" : "10") + " 1 1 0");
        }
        if (childrenLists) {
            // Read in this order the lists give 30, 4, 99, 31, 30 and 50. 99 has no stat file and
            // 50 names another parent, so both drop out, and the second 30 is a duplicate.
            write(QStringLiteral("10/task/10/children"), "30 4 99 ");
            write(QStringLiteral("10/task/12/children"), "31 30 50");
            QDir().mkpath(m_root->path() + QStringLiteral("/10/task/13")); // ended while listed
        }
        QDir().mkpath(m_root->path() + QStringLiteral("/99")); // ended: no stat
        std::vector<PS::ProcessEntry> entries;
        QCOMPARE(PS::processSnapshot(10, &entries), 0);
        QList<qint64> pids;
        for (const PS::ProcessEntry& entry : entries) {
            pids << entry.pid;
            QCOMPARE(entry.parentPid, 10);
        }
        // Ascending and without duplicates, whichever way the children were found.
        QCOMPARE(pids, (QList<qint64> {4, 30, 31}));

        QString name;
        // Process 30 has a folder but no exe link, while 32 has no folder at all, and the two
        // cases give different errors.
        QCOMPARE(PS::processImageName(30, &name), EACCES);
        QCOMPARE(PS::processImageName(32, &name), ESRCH);
    }

    void snapshotFailsWithoutProc()
    {
        PS::setProcRoot(m_root->path() + QStringLiteral("/absent"));
        std::vector<PS::ProcessEntry> entries;
        QCOMPARE(PS::processSnapshot(10, &entries), ENOENT);
    }

    // On the real /proc: a child that another thread started is this process's child; a grandchild is not.
    void snapshotOfThisProcess()
    {
        PS::setProcRoot(QString());
        const auto spawn = [](const char* script) {
            pid_t pid = -1;
            char* const argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), const_cast<char*>(script),
                nullptr};
            return posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) == 0 ? pid : pid_t(-1);
        };
        // The kernel lists a child under the thread that started it, here one that runs on.
        std::atomic<pid_t> fromThread = 0;
        std::atomic<bool> snapshotTaken = false;
        std::thread thread([&] {
            // exec replaces the shell, so this child has no child of its own.
            fromThread = spawn("exec sleep 60");
            while (!snapshotTaken)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        // Runs on an early return too. Destroying a thread that is still joinable would end the
        // whole program.
        const auto join = qScopeGuard([&] {
            snapshotTaken = true;
            thread.join();
        });
        // The value also leaves 0 when the spawn fails and yields -1, so the wait ends in either
        // case.
        QVERIFY(QTest::qWaitFor([&] { return fromThread != 0; }, TestSupport::scaledTimeout(20000)));
        // The wait keeps the shell alive as parent of the background sleep. The redirections keep
        // that sleep from holding the test's own output open.
        const pid_t withGrandchild = spawn("sleep 60 </dev/null >/dev/null 2>&1 & wait");
        qint64 grandchild = 0;
        // Killing the shell would not end its background child, so the grandchild is killed
        // separately. Only direct children can be reaped with waitpid.
        const auto reap = qScopeGuard([&] {
            if (grandchild > 0)
                ::kill(pid_t(grandchild), SIGKILL);
            for (pid_t pid : {fromThread.load(), withGrandchild}) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        });
        QVERIFY(fromThread > 0 && withGrandchild > 0);
        // The shell starts its own child a moment later.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The shell has one thread, whose id equals the pid. While the list is still
                // empty, the conversion gives 0 and the wait goes on.
                QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(withGrandchild));
                if (children.open(QIODevice::ReadOnly))
                    grandchild = children.readAll().trimmed().toLongLong();
                return grandchild > 0;
            },
            TestSupport::scaledTimeout(20000)));
        std::vector<PS::ProcessEntry> entries;
        QCOMPARE(PS::processSnapshot(QCoreApplication::applicationPid(), &entries), 0);
        QList<qint64> pids;
        for (const PS::ProcessEntry& entry : entries)
            pids << entry.pid;
        // The thread may end only now. Had it ended earlier, the kernel would have moved its child
        // to another thread, and the case under test would be gone.
        snapshotTaken = true;
        QVERIFY2(pids.contains(fromThread.load()) && pids.contains(withGrandchild), qPrintable(QDebug::toString(pids)));
        QVERIFY(!pids.contains(grandchild));    }

    void memoryStatusNeedsMeminfo()
    {
        PS::MemoryStatus status;
        QCOMPARE(PS::globalMemoryStatus(&status), ENOENT);
        write(QStringLiteral("meminfo"), "MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
        QCOMPARE(PS::globalMemoryStatus(&status), 0);
        // 250 of 1000 kB are available, so 750 are in use, which is 75 percent.
        QCOMPARE(status.memoryLoad, 75u);
        // Without swap lines in meminfo the total is the physical memory alone.
        QCOMPARE(status.totalPageFile, 1000ull * 1024);
    }
};

HALVARD_TEST_MAIN(TestProcessStatistics)
#include "test_processstatistics.moc"
