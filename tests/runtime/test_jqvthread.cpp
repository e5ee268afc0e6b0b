/*
 * Runs work on real threads through the runtime's thread class and checks what surrounds that
 * work: hook order, waiting, names, priorities, and the loading, counting and fallbacks of the
 * system table. Hooks and the observing thread function append letters to one locked log, which a
 * test takes and compares as a single string. A fake provider stands between the table and the
 * built-in provider to hide chosen entries. Hooks stay registered for the whole process, so they
 * are added once before the first test, and the test that fills the hook table has to run last.
 */
#include "runtime/cjqvcriticalsection.h"
#include "runtime/cjqvthread.h"
#include "runtime/jqvencoding.h"
#include "runtime/jqvoslayer.h"
#include "runtime/jqvsystemfunctions.h"
#include "runtime/jqvsystemtable.h"
#include "runtime/jqvthreadhooks.h"
#include "runtime/jqvtypes.h"

#include "support/processrunner.h"
#include "support/testmain.h"

#include <QElapsedTimer>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>

namespace {

std::mutex g_logMutex;
std::string g_log;
std::atomic<bool> g_failStartB { false };
std::atomic<int> g_strayEndHookCalls { 0 };

void record(char c)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log += c;
}

// Reading empties the log in the same locked step, so a check sees just the letters recorded since
// the previous call.
std::string takeLog()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::string log;
    log.swap(g_log);
    return log;
}

// Start hooks log small letters and end hooks capitals, so "abcRCBA" reads as three starts, the
// work, and the ends in reverse order.
bool startA()
{
    record('a');
    return true;
}
bool startB()
{
    record('b');
    return !g_failStartB;
}
bool startC()
{
    record('c');
    return true;
}
void endA()
{
    record('A');
}
void endB()
{
    record('B');
}
void endC()
{
    record('C');
}
bool startFiller()
{
    return true;
}
void strayEnd()
{
    ++g_strayEndHookCalls;
}

// Shared between a test and its thread. The plain fields are written by the thread and read by the
// test only after Wait has returned 0, so they need no lock. A test declares this before the
// thread object so that it outlives the thread.
struct Observed
{
    // Starts at zero, which holds observe inside its work until the test releases it. A test that
    // wants no pause releases it before starting the thread.
    std::binary_semaphore release { 0 };
    std::atomic<bool> ran { false };
    CJQVThread* current = nullptr;
    char name[32] = {};
    int nice = 0;
};

uint64_t observe(uint64_t data)
{
    auto* o = reinterpret_cast<Observed*>(data);
    record('R');
    o->current = JQVGetCurrentThreadObject();
    pthread_getname_np(pthread_self(), o->name, sizeof o->name);
    errno = 0;
    // Linux keeps a nice value for each thread, so passing the thread's own id gives its priority
    // and not that of the main thread.
    o->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    o->release.acquire();
    o->ran = true;
    // This value does not come back through Wait, which the tests expect to return 0 once the
    // thread has ended.
    return 77;
}

// The id starts at 0, which is also what an unstarted thread reports, so a thread that ran without
// knowing its id would be noticed.
struct SelfWait
{
    JQVError result = 1;
    uint32_t idSeen = 0;
};

// Runs first thing in the new thread: its object must already know its handle and id.
uint64_t waitOnSelf(uint64_t data)
{
    auto* s = reinterpret_cast<SelfWait*>(data);
    CJQVThread* self = JQVGetCurrentThreadObject();
    s->idSeen = self->ThreadId();
    // The thread cannot have ended while it executes this call, so the wait has to run out. The
    // finite timeout keeps it from blocking forever.
    s->result = self->Wait(1);
    return 0;
}

// Passes no thread function and overrides Run instead, so the count shows that Start reaches the
// derived class.
class CountingThread : public CJQVThread
{
public:
    CountingThread()
        : CJQVThread("counter", nullptr, 0)
    {
    }
    uint64_t Run() override
    {
        runs.fetch_add(1);
        return 5;
    }
    std::atomic<int> runs { 0 };
};

// A provider that takes entries and libraries away and reports its own system facts.
struct FakeSystem
{
    static inline std::atomic<int> shellLoads { 0 };
    static inline std::atomic<int> identityQueries { 0 };
    static inline bool withoutConversion = false;
    static inline bool withoutTryEnter = false;
    static inline int versionMode = 0; // 0: fails entirely, 1: only the short record, 2: version 6.1

    static bool getVersion(JQVOsVersionInfo* info)
    {
        // The caller states the record's length in the record itself. Mode 1 refuses every length
        // but the short one, so a caller that begins with the longer record must ask again.
        if (versionMode == 0 || (versionMode == 1 && info->size != JQV_OSVERSIONINFO_SIZE))
            return false;
        // The length is saved across the memset, which would otherwise leave it 0, the value the
        // tests take for "no version known".
        const uint32_t size = info->size;
        std::memset(info, 0, size);
        info->size = size;
        info->majorVersion = 6;
        info->minorVersion = 1;
        return true;
    }
    static void* loadModule(const char* name)
    {
        // Libraries this system lacks.
        if (std::strcmp(name, "shell32.dll") == 0) {
            ++shellLoads;
            return nullptr;
        }
        if (std::strcmp(name, "ws2_32.dll") == 0)
            return nullptr;
        return JQVBuiltinSystemProvider()->loadModule(name);
    }
    static void* getProcAddress(void* module, const char* name)
    {
        if (std::strcmp(name, "GetVersionExW") == 0)
            return reinterpret_cast<void*>(&getVersion);
        if (withoutConversion && std::strcmp(name, "MultiByteToWideChar") == 0)
            return nullptr;
        if (withoutTryEnter && std::strcmp(name, "TryEnterCriticalSection") == 0)
            return nullptr;
        return JQVBuiltinSystemProvider()->getProcAddress(module, name);
    }
    static void freeModule(void*) { }
    static bool serviceProcess()
    {
        ++identityQueries;
        return true;
    }
    static bool serviceAccount() { return false; }

    // The record is static because the runtime is given its address and goes on using it after
    // this call. The functions are listed by position, so their order must match the structure.
    static const JQVSystemProvider* provider()
    {
        static const JQVSystemProvider p
            = { &loadModule, &getProcAddress, &freeModule, &serviceProcess, &serviceAccount };
        return &p;
    }
};

} // namespace

class TestJqvThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // An empty pair is accepted but takes no start slot: fullHookTableStoresNothing begins its
        // count at 3, for the three pairs below.
        QVERIFY(JQVRegisterThreadHooks(nullptr, nullptr));
        QVERIFY(JQVRegisterThreadHooks(&startA, &endA));
        QVERIFY(JQVRegisterThreadHooks(&startB, &endB));
        QVERIFY(JQVRegisterThreadHooks(&startC, &endC));
    }

    void init()
    {
        g_failStartB = false;
        takeLog();
    }

    void startRunsHooksAroundTheWork()
    {
        Observed o;
        CJQVThread thread("layout-watcher-thread", &observe, reinterpret_cast<uint64_t>(&o));
        QCOMPARE(thread.ThreadId(), 0u);
        QVERIFY(!thread.IsRunning());
        QVERIFY(thread.Start());
        QVERIFY(thread.ThreadId() != 0);
        QVERIFY(thread.IsRunning());
        // The thread is still held by the semaphore, so this timeout and the IsRunning check above
        // do not depend on scheduling.
        QCOMPARE(thread.Wait(0), JQV_E_TIMEOUT);
        o.release.release();
        QCOMPARE(thread.Wait(JQV_INFINITE), JQVError(0));
        QVERIFY(!thread.IsRunning());
        QCOMPARE(thread.Wait(0), JQVError(0));
        QVERIFY(o.ran);
        QCOMPARE(o.current, &thread);
        // The system keeps 15 characters of a thread's name.
        QCOMPARE(QByteArray(o.name), QByteArray("layout-watcher-"));
        QCOMPARE(takeLog(), std::string("abcRCBA"));
        QCOMPARE(JQVGetCurrentThreadObject(), nullptr);
    }

    void threadWaitingOnItselfTimesOut()
    {
        // Repeated: the thread used to run before its handle was stored, in most runs.
        for (int i = 0; i < 50; ++i) {
            SelfWait s;
            CJQVThread thread("self-wait", &waitOnSelf, reinterpret_cast<uint64_t>(&s));
            // Even rounds start at normal priority and odd ones with the error-return value, 25 of
            // each, and Start has to succeed with both.
            QVERIFY(thread.Start(i % 2 ? JQV_THREAD_PRIORITY_ERROR_RETURN : JQV_THREAD_PRIORITY_NORMAL));
            QCOMPARE(thread.Wait(JQV_INFINITE), JQVError(0));
            QCOMPARE(s.result, JQV_E_TIMEOUT);
            QCOMPARE(s.idSeen, thread.ThreadId());
        }
    }

    void failingStartHookSkipsTheWork()
    {
        g_failStartB = true;
        Observed o;
        // Released in advance, so that if the work did run after the failed hook, the test would
        // fail on its checks and not hang in the endless wait.
        o.release.release();
        CJQVThread thread("hooked", &observe, reinterpret_cast<uint64_t>(&o));
        QVERIFY(thread.Start());
        QCOMPARE(thread.Wait(JQV_INFINITE), JQVError(0));
        QVERIFY(!o.ran);
        // A failing hook does not cut the sequence short: c still starts and all three end hooks
        // run. Only R, the work, is missing.
        QCOMPARE(takeLog(), std::string("abCBA"));
    }

    void timedWaitWaits()
    {
        Observed o;
        CJQVThread thread("sleeper", &observe, reinterpret_cast<uint64_t>(&o));
        QVERIFY(thread.Start());
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(thread.Wait(60), JQV_E_TIMEOUT);
        // Only a lower bound is checked, with 10 ms of slack for timer granularity, so a slow
        // machine cannot fail the test.
        QVERIFY2(timer.elapsed() >= 50, qPrintable(QString::number(timer.elapsed())));
        o.release.release();
        QCOMPARE(thread.Wait(TestSupport::scaledTimeout(5000)), JQVError(0));
    }

    void priorityIsSetBeforeTheWork()
    {
        Observed o;
        o.release.release();
        CJQVThread thread("low", &observe, reinterpret_cast<uint64_t>(&o));
        QVERIFY(thread.Start(JQV_THREAD_PRIORITY_LOWEST));
        QCOMPARE(thread.Wait(JQV_INFINITE), JQVError(0));
        // The thread reads its own nice value inside the work, so 10 here means the priority was
        // already in force by then.
        QCOMPARE(o.nice, 10);
    }

    void derivedRunAndMisuse()
    {
        CountingThread thread;
        QCOMPARE(thread.Wait(0), JQV_ERROR_INVALID_HANDLE);
        QCOMPARE(JQVGetLastError(), JQV_ERROR_INVALID_HANDLE);
        QVERIFY(thread.Start());
        // One object starts one thread: the second Start is refused, and the run count below stays
        // at 1.
        QVERIFY(!thread.Start());
        QCOMPARE(thread.Wait(JQV_INFINITE), JQVError(0));
        QCOMPARE(thread.runs.load(), 1);
    }

    void systemTableIsCounted()
    {
        JQVSystemTable* table = JQVGetSystemTable();
        QVERIFY(JQVLoadSystemTable());
        QVERIFY(JQVLoadSystemTable());
        // The exact count holds only while nobody else has the table loaded, so the other tests
        // must pair every load with a release.
        QCOMPARE(table->refCount.load(), 2);
        QVERIFY(table->lstrcmpiW);
        QCOMPARE(table->versionInfo.size, JQV_OSVERSIONINFOEX_SIZE);
        QCOMPARE(table->versionInfo.majorVersion, 10u);
        // Current systems have no use for the old random function.
        QVERIFY(!table->SystemFunction036);
        // The table's own lock was made before the spin count entry existed.
        QCOMPARE(table->lock.spinCount, 0u);
        CJQVCriticalSection later;
        // A section made while the table is loaded gets the spin count, unlike the table's own
        // lock.
        QCOMPARE(later.Section()->spinCount, 4000u);
        JQVReleaseSystemTable();
        QVERIFY(table->lstrcmpiW);
        JQVReleaseSystemTable();
        QCOMPARE(table->refCount.load(), 0);
        QVERIFY(!table->lstrcmpiW);
        QVERIFY(!table->kernel32);
        // Without the table the optional libraries are not loaded at all.
        QVERIFY(!JQVLoadShell32());
        QVERIFY(!table->shell32.loaded);
    }

    void missingLibraryIsNotTriedAgain()
    {
        FakeSystem::versionMode = 1;
        JQVSetSystemProvider(FakeSystem::provider());
        QVERIFY(JQVLoadSystemTable());
        QCOMPARE(JQVGetSystemTable()->versionInfo.size, JQV_OSVERSIONINFO_SIZE);
        QVERIFY(!JQVLoadShell32());
        QVERIFY(!JQVLoadShell32());
        // The second call fails from memory: the provider was asked for the library once.
        QCOMPARE(FakeSystem::shellLoads.load(), 1);
        QVERIFY(!JQVGetSystemTable()->SHFileOperationW);
        QVERIFY(!JQVLoadWs2_32());
        JQVReleaseSystemTable();
        JQVSetSystemProvider(nullptr);
    }

    void versionFactsComeFromTheProvider()
    {
        FakeSystem::versionMode = 0;
        JQVSetSystemProvider(FakeSystem::provider());
        QVERIFY(!JQVLoadSystemTable());
        QCOMPARE(JQVGetSystemTable()->versionInfo.size, 0u);
        // The failed load is paired with a release like a successful one, after which the next
        // load asks for the version anew.
        JQVReleaseSystemTable();

        FakeSystem::versionMode = 2;
        QVERIFY(JQVLoadSystemTable());
        QCOMPARE(JQVGetSystemTable()->versionInfo.minorVersion, 1u);
        // Present for version 6.1, whereas systemTableIsCounted finds it null for version 10.
        QVERIFY(JQVGetSystemTable()->SystemFunction036);
        unsigned char bytes[16] = {};
        QVERIFY(JQVGetSystemTable()->SystemFunction036(bytes, sizeof bytes));
        JQVReleaseSystemTable();
        JQVSetSystemProvider(nullptr);
    }

    void missingEntriesTakeTheirFallbacks()
    {
        FakeSystem::versionMode = 2;
        FakeSystem::withoutConversion = true;
        FakeSystem::withoutTryEnter = true;
        JQVSetSystemProvider(FakeSystem::provider());
        QVERIFY(JQVLoadSystemTable());

        // Without the code page conversion 8-bit text is read byte for byte.
        char16_t wide[4];
        // The byte 0x80 tells the two paths apart: copied it stays 0x80, converted it becomes
        // 0x20AC, the euro sign, as the end of this test shows.
        QCOMPARE(JQVAnsiToWide(wide, 4, "\x80", 1), size_t(1));
        QCOMPARE(int(wide[0]), 0x80);

        // Without a try-enter the section is entered, waiting.
        CJQVCriticalSection section;
        QVERIFY(section.TryEnter());
        section.Leave();
        JQVReleaseSystemTable();
        JQVSetSystemProvider(nullptr);
        FakeSystem::withoutConversion = false;
        FakeSystem::withoutTryEnter = false;

        QVERIFY(JQVLoadSystemTable());
        QCOMPARE(JQVAnsiToWide(wide, 4, "\x80", 1), size_t(1));
        QCOMPARE(int(wide[0]), 0x20AC);
        JQVReleaseSystemTable();
    }

    void tryEnterDoesNotWait()
    {
        QVERIFY(JQVLoadSystemTable());
        CJQVCriticalSection section;
        section.Enter();
        QVERIFY(section.TryEnter()); // recursive for the owner
        section.Leave();
        // The start value -1 differs from both outcomes. The main thread has left only its inner
        // entry by now and still owns the section, so the other thread has to get 0.
        std::atomic<int> entered { -1 };
        std::thread other([&] {
            entered = section.TryEnter() ? 1 : 0;
            if (entered)
                section.Leave();
        });
        other.join();
        QCOMPARE(entered.load(), 0);
        section.Leave();
        JQVReleaseSystemTable();
    }

    void identityIsComputedOnce()
    {
        JQVSetSystemProvider(FakeSystem::provider());
        FakeSystem::identityQueries = 0;
        QVERIFY(JQVIsServiceProcess());
        QVERIFY(!JQVIsServiceAccount());
        QVERIFY(JQVIsServiceProcess());
        // One query answers all three calls, the account question included.
        QCOMPARE(FakeSystem::identityQueries.load(), 1);
        JQVSetSystemProvider(nullptr);
    }

    // Last: fills the hook table for the rest of the process.
    void fullHookTableStoresNothing()
    {
        // Counts the three start hooks from initTestCase, so the loop ends with the table's full
        // capacity.
        int stored = 3;
        while (JQVRegisterThreadHooks(&startFiller, nullptr))
            ++stored;
        QCOMPARE(stored, JQV_MAX_THREAD_HOOKS);
        QVERIFY(!JQVRegisterThreadHooks(&startFiller, &strayEnd));
        // The end hook given with the refused start hook was not stored either.
        JQVRunThreadEndHooks();
        QCOMPARE(g_strayEndHookCalls.load(), 0);
        // The fillers have no end hooks, so the three original ones are all that log here.
        QCOMPARE(takeLog(), std::string("CBA"));
        // End hooks alone still fit.
        QVERIFY(JQVRegisterThreadHooks(nullptr, &strayEnd));
        QVERIFY(JQVRunThreadStartHooks());
    }
};

HALVARD_TEST_MAIN(TestJqvThread)
#include "test_jqvthread.moc"
