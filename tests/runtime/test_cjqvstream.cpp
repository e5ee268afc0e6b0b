/*
 * Exercises the stream layer in process, with no real I/O: the counting lock, the error state a
 * stream keeps, the helpers that must move every byte, the filter in front of an inner stream, the
 * memory stream and its growable buffer. One runtime fixture serves all the tests, and its log is
 * emptied before each of them. Reading the log through take() or messages() also drains it, so
 * each comparison covers just the lines written since the previous one. A stream keeps its first
 * error until it is cleared, so tests of separate failures use fresh streams.
 */
#include "runtime/cjqvfilterstream.h"
#include "runtime/cjqvlinereader.h"
#include "runtime/cjqvlock.h"
#include "runtime/cjqvmemorystream.h"
#include "runtime/jqvbytebuffer.h"
#include "runtime/jqvoslayer.h"

#include "jqvtestfixture.h"
#include "support/testmain.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// A stream whose reads and writes return what the test tells them, and that counts aborts.
class ScriptedStream : public CJQVStream
{
public:
    // Counts through a pointer so that a test can still see the deletion after the object is gone.
    // By default the pointer leads to the stream's own member, which is still alive while this
    // body runs.
    ~ScriptedStream() override { ++*deleted; }
    // Success with zero bytes is how streams here report the end of the data.
    bool Read(void*, size_t, size_t* n) override
    {
        *n = 0;
        return true;
    }
    bool Peek(void*, size_t, size_t* n) override
    {
        *n = 0;
        return true;
    }
    // Takes at most writeCap bytes per call and still succeeds: with a cap of 2, a write of 5
    // reports 2. With the default cap of 0 it succeeds without taking anything.
    bool Write(const void*, size_t size, size_t* n) override
    {
        *n = writeCap < size ? writeCap : size;
        return true;
    }
    bool Available() override { return false; }
    bool WaitAvailable(uint32_t) override { return false; }
    bool Shutdown() override { return true; }
    bool Close() override { return true; }
    // Counts and records no error, so the code a test reads back is the one SetError stored.
    bool Abort(const char16_t*) override
    {
        ++aborts;
        return true;
    }
    const char16_t* GetClassName() override { return u"Scripted"; }
    const char16_t* GetObjectName() override { return u"s1"; }

    size_t writeCap = 0;
    int aborts = 0;
    // When redirected, the target must outlive the stream, because the destructor writes to it.
    int* deleted = &m_deleted;

private:
    int m_deleted = 0;
};

// Makes a failed comparison print the code in base 16, the base the log messages use.
QString hex(JQVError code)
{
    return QString::number(code, 16);
}

} // namespace

class TestCJqvStream : public QObject
{
    Q_OBJECT

    JqvRuntimeFixture* m_runtime = nullptr;

private slots:
    void initTestCase()
    {
        m_runtime = new JqvRuntimeFixture;
        QVERIFY(m_runtime->started());
    }
    void cleanupTestCase() { delete m_runtime; }
    // Runs before every test and data row; without it, lines left by one row would break the exact
    // log comparisons of the next.
    void init() { m_runtime->log().take(); }

    // The thread that holds a section can enter it again, so only another thread can tell whether
    // it is taken. The probe therefore tries both sections from a thread of its own.
    void lockCountsItsEntries()
    {
        CJQVCriticalSection a;
        CJQVCriticalSection b;
        // -1 means not probed yet, which keeps a probe that never ran apart from a refused entry
        // (0).
        std::atomic<int> tookA { -1 };
        std::atomic<int> tookB { -1 };
        auto probe = [&] {
            std::thread other([&] {
                // Built with false, the locks start without entering. Whatever TryLock obtains is
                // given up when they go out of scope, so a probe leaves both sections as it found
                // them.
                CJQVLock la(&a, false);
                CJQVLock lb(&b, false);
                tookA = la.TryLock();
                tookB = lb.TryLock();
            });
            // Joining first means both results are stored before the test compares them.
            other.join();
        };
        {
            // Entering in the constructor counts as one, Lock makes it two and TryLock three.
            CJQVLock lock(&a, true);
            lock.Lock();
            QVERIFY(lock.TryLock());
            QCOMPARE(lock.Entries(), 3);
            probe();
            QCOMPARE(tookA.load(), 0);
            QCOMPARE(tookB.load(), 1);
            // All three entries move to b.
            lock.Rebind(&b);
            QCOMPARE(lock.Entries(), 3);
            probe();
            QCOMPARE(tookA.load(), 1);
            QCOMPARE(tookB.load(), 0);
            // Two entries are left on purpose, for the destructor to release.
            lock.Unlock();
            QCOMPARE(lock.Entries(), 2);
        }
        // The end of the scope left b as often as it was entered.
        probe();
        QCOMPARE(tookB.load(), 1);

        // With no section, nothing is entered even though the constructor is told to, so the count
        // stays 0.
        CJQVLock none(static_cast<CJQVCriticalSection*>(nullptr), true);
        QVERIFY(!none.TryLock());
        QCOMPARE(none.Entries(), 0);
    }

    // Follows one stream through a zero code, a first error, a second error and a clear. Only the
    // first error may change the code, abort the stream and write a log line.
    void firstErrorSticksAndAborts()
    {
        ScriptedStream s;
        // A code of 0 is no error and must not take the place of the first real one.
        s.SetError(0, nullptr, nullptr);
        QCOMPARE(s.GetError(), JQVError(0));
        s.SetError(JQV_E_TIMEOUT, nullptr, u"recv");
        QCOMPARE(s.GetError(), JQV_E_TIMEOUT);
        QCOMPARE(s.aborts, 1);
        QCOMPARE(JQVGetLastError(), JQV_E_TIMEOUT);
        // Neither the code, the abort count nor the log may move now; the single line checked
        // below proves the last of these.
        s.SetError(JQV_E_INVALIDARG, u"other", u"send");
        QCOMPARE(s.GetError(), JQV_E_TIMEOUT);
        QCOMPARE(s.aborts, 1);
        const QList<JqvLogLine> lines = m_runtime->log().take();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].level, QStringLiteral("Error"));
        QCOMPARE(lines[0].component, QStringLiteral("Scripted"));
        QCOMPARE(lines[0].instance, QStringLiteral("s1"));
        // With a null text, the message falls back to the standard text of the code; the operation
        // goes in front and the code behind.
        QCOMPARE(lines[0].message, QStringLiteral("Error in recv. Operation timed out. (0x83FF0007)"));

        s.ClearError();
        // After the clear a new code is accepted again. Without an operation the "Error in" part
        // is left out.
        s.SetError(JQV_E_INVALIDARG, nullptr, nullptr);
        QCOMPARE(m_runtime->log().messages(), QStringList { "A parameter is incorrect. (0x83FF0001)" });
    }

    void streamEndCodesAreSilent_data()
    {
        QTest::addColumn<JQVError>("code");
        QTest::newRow("closed") << JQV_E_STREAMCLOSED;
        QTest::newRow("aborted") << JQV_E_STREAMABORTED;
    }
    // Ending a stream is not a failure: the code is recorded and becomes the last error, but
    // nothing is logged and no abort follows.
    void streamEndCodesAreSilent()
    {
        QFETCH(JQVError, code);
        ScriptedStream s;
        // Zeroed first, so that the comparison below can only succeed if SetError set the value.
        JQVSetLastError(0);
        s.SetError(code, nullptr, u"Close");
        QCOMPARE(s.GetError(), code);
        QCOMPARE(s.aborts, 0);
        QCOMPARE(JQVGetLastError(), code);
        QVERIFY(m_runtime->log().take().isEmpty());
    }

    void readAllAndWriteAllNeedEveryByte()
    {
        const char data[] = "abc";
        CJQVMemoryStream memory(data, 3, nullptr, 0);
        char out[5] = {};
        // Three of the five bytes exist. They are delivered although the call fails, so a caller
        // can find partial data in its buffer.
        QVERIFY(!memory.ReadAll(out, 5));
        QCOMPARE(QByteArray(out, 3), QByteArray("abc"));
        QCOMPARE(memory.GetError(), JQV_E_UNEXPECTED);
        QCOMPARE(m_runtime->log().messages(), QStringList { "Error in ReadAll. Premature close." });
        // Asking for nothing succeeds, even on a stream that already carries an error.
        QVERIFY(memory.ReadAll(out, 0));

        ScriptedStream zero;
        // A write that succeeds without taking anything has to count as an error, or a loop
        // waiting for progress would never end.
        QVERIFY(!zero.WriteAll("x", 1));
        QCOMPARE(zero.GetError(), JQV_E_UNEXPECTED);
        QCOMPARE(m_runtime->log().messages(), QStringList { "Error in WriteAll. Write succeeded with zero bytes written." });

        ScriptedStream trickle;
        trickle.writeCap = 2;
        // At two bytes per call, the eight bytes need at least four writes.
        QVERIFY(trickle.WriteAll2("hello", 5, "abc", 3));
        QVERIFY(!zero.WriteAll2("", 0, "a", 1));
    }

    void filterWithoutInnerStream_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("result");
        for (const char* op : { "Read", "Peek", "Write", "Flush", "Shutdown", "Close", "Abort", "GetOption", "SetOption" })
            QTest::newRow(op) << QString(op) << false;
        // These two answer true although there is no stream: a caller waiting for data then goes
        // on to Read, which returns the failure.
        QTest::newRow("Available") << QStringLiteral("Available") << true;
        QTest::newRow("WaitAvailable") << QStringLiteral("WaitAvailable") << true;
    }
    // Each row calls one operation on a new filter, since an error kept from an earlier call would
    // hide the one under test.
    void filterWithoutInnerStream()
    {
        QFETCH(QString, operation);
        QFETCH(bool, result);
        CJQVFilterStream filter(nullptr, true);
        QCOMPARE(QString::fromUtf16(filter.GetClassName()), QStringLiteral("Filter"));
        QCOMPARE(QString::fromUtf16(filter.GetObjectName()), QStringLiteral("<unknown>"));
        char buffer[4];
        size_t n = 7;
        uint32_t value = 0;
        bool got = false;
        if (operation == "Read")
            got = filter.Read(buffer, 4, &n);
        else if (operation == "Peek")
            got = filter.Peek(buffer, 4, &n);
        else if (operation == "Write")
            got = filter.Write(buffer, 4, &n);
        else if (operation == "Flush")
            got = filter.Flush();
        else if (operation == "Shutdown")
            got = filter.Shutdown();
        else if (operation == "Close")
            got = filter.Close();
        else if (operation == "Abort")
            got = filter.Abort(nullptr);
        else if (operation == "GetOption")
            got = filter.GetOption(0, &value);
        else if (operation == "SetOption")
            got = filter.SetOption(0, 1);
        else if (operation == "Available")
            got = filter.Available();
        else
            got = filter.WaitAvailable(10);
        QCOMPARE(got, result);
        // The error is recorded for every row, including the two that return true.
        QCOMPARE(hex(filter.GetError()), hex(JQV_E_NOFILTEREDSTREAM));
        const QList<JqvLogLine> lines = m_runtime->log().take();
        // Guards the index below. Only the first line is compared, so an operation may log more
        // after it.
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines[0].component, QStringLiteral("Filter"));
        QCOMPARE(lines[0].message, "Error in " + operation + ". Filtered stream has not been set. (0x83FF0103)");
    }

    void filterForwardsAndDefersToTheInnerError()
    {
        int deleted = 0;
        auto* inner = new ScriptedStream;
        // Both streams of this test count into the same local, which outlives them.
        inner->deleted = &deleted;
        {
            // The second argument makes the reader the owner of its inner stream.
            CJQVLineReader reader(inner, true, 4096);
            QCOMPARE(reader.MaxLineLength(), size_t(4096));
            QCOMPARE(QString::fromUtf16(reader.GetClassName()), QStringLiteral("Scripted"));
            QCOMPARE(QString::fromUtf16(reader.GetObjectName()), QStringLiteral("s1"));
            inner->SetError(JQV_E_STREAMABORTEDBYPEER, nullptr, u"recv");
            m_runtime->log().take();
            // The reader has no code of its own yet, so it shows the inner one.
            QCOMPARE(reader.GetError(), JQV_E_STREAMABORTEDBYPEER);
            // The inner stream reported it: the filter records its own code silently and aborts.
            const int abortsBefore = inner->aborts;
            JQVSetLastError(0);
            reader.SetError(JQV_E_UNEXPECTED, nullptr, u"ReadLine");
            QCOMPARE(reader.GetError(), JQV_E_UNEXPECTED);
            QCOMPARE(inner->aborts, abortsBefore + 1);
            QCOMPARE(JQVGetLastError(), JQVError(0));
            QVERIFY(m_runtime->log().take().isEmpty());
            // Clears only the filter's own code, so the inner stream's shows through again.
            reader.ClearError();
            QCOMPARE(reader.GetError(), JQV_E_STREAMABORTEDBYPEER);

            // A replaced inner stream is handed back, not deleted.
            auto* second = new ScriptedStream;
            second->deleted = &deleted;
            QCOMPARE(reader.SetStream(second), static_cast<CJQVStream*>(inner));
            // The new inner stream has no error, and the replaced one no longer counts.
            QCOMPARE(reader.GetError(), JQVError(0));
            QCOMPARE(deleted, 0);
        }
        // The owned second one went with the reader; the first is the caller's.
        QCOMPARE(deleted, 1);
        delete inner;
        QCOMPARE(deleted, 2);
    }

    void memoryStreamWritesUpToItsLimit()
    {
        JQVByteBuffer buffer {};
        QVERIFY(JQVByteBufferReserve(&buffer, 100));
        // Capacity doubles from 16 (32, 64, 128) until 100 fits.
        QCOMPARE(buffer.capacity, size_t(128));
        // The limit of 100 lies below the capacity of 128, so it is the limit and not the storage
        // that stops the writes.
        CJQVMemoryStream stream(nullptr, 0, &buffer, 100);
        QCOMPARE(stream.GetWriteBuffer(), &buffer);
        const QByteArray eighty(80, 'a');
        size_t n = 0;
        QVERIFY(stream.Write(eighty.constData(), 80, &n));
        QCOMPARE(n, size_t(80));
        const QByteArray thirty(30, 'b');
        // After 80 bytes only 20 more fit under the limit. They are stored and counted although
        // the call fails.
        QVERIFY(!stream.Write(thirty.constData(), 30, &n));
        QCOMPARE(n, size_t(20));
        QCOMPARE(hex(stream.GetError()), hex(JQV_E_BUFFERTOOSMALL));
        QCOMPARE(buffer.length, size_t(100));
        QCOMPARE(QByteArray(reinterpret_cast<char*>(buffer.data), 100), eighty + QByteArray(20, 'b'));
        QCOMPARE(m_runtime->log().messages(), QStringList { "Error in Write. The buffer is too small. (0x83FF000F)" });

        // Limit 0 takes the buffer's capacity at this moment.
        buffer.length = 0;
        stream.SetBuffers(nullptr, 0, &buffer, 0);
        QVERIFY(!stream.Write(QByteArray(200, 'c').constData(), 200, &n));
        QCOMPARE(n, size_t(128));

        CJQVMemoryStream noBuffer;
        QVERIFY(!noBuffer.Write("x", 1, &n));
        QCOMPARE(noBuffer.GetError(), JQV_E_INVALIDARG);
        JQVByteBufferFree(&buffer);
    }

    void memoryStreamReadsPeeksAndCloses()
    {
        const char data[] = "hello";
        CJQVMemoryStream stream(data, 5, nullptr, 0);
        QCOMPARE(QString::fromUtf16(stream.GetClassName()), QStringLiteral("Memory"));
        char out[8] = {};
        size_t n = 0;
        QVERIFY(stream.Available());
        QVERIFY(stream.Peek(out, 3, &n));
        QCOMPARE(QByteArray(out, int(n)), QByteArray("hel"));
        // The whole word comes back, which shows that Peek did not move the read position.
        QVERIFY(stream.Read(out, 8, &n));
        QCOMPARE(QByteArray(out, int(n)), QByteArray("hello"));
        QVERIFY(!stream.Available());
        // At the end of the data a read succeeds with zero bytes and records no error.
        QVERIFY(stream.Read(out, 8, &n));
        QCOMPARE(n, size_t(0));

        QVERIFY(stream.Abort(u"ignored"));
        // Close recorded its code first, so the abort's code did not stick.
        QCOMPARE(stream.GetError(), JQV_E_STREAMCLOSED);
        // Once closed, Read fails while Available says true, so a waiting caller is not held up
        // but meets the error.
        QVERIFY(!stream.Read(out, 8, &n));
        QVERIFY(stream.Available());
        QVERIFY(m_runtime->log().take().isEmpty());
        // New buffers also drop the closed state and start reading from the front.
        QVERIFY(stream.SetBuffers(data, 5, nullptr, 0));
        QVERIFY(stream.Read(out, 2, &n));
        QCOMPARE(QByteArray(out, int(n)), QByteArray("he"));
    }

    // A capacity of 20000 doubles to 40000 and then 80000, while 40000, already above 32 KiB, goes
    // to the next multiple of 64 KiB. A need of 70000 gives 131072 from 100 as well as from 69999.
    // A capacity that suffices is never reduced.
    void bufferGrowth_data()
    {
        QTest::addColumn<qulonglong>("capacity");
        QTest::addColumn<qulonglong>("needed");
        QTest::addColumn<qulonglong>("expected");
        QTest::newRow("empty") << 0ull << 5ull << 16ull;
        QTest::newRow("empty, exactly 16") << 0ull << 16ull << 16ull;
        QTest::newRow("doubling") << 20000ull << 50000ull << 80000ull;
        QTest::newRow("above 32 KiB") << 40000ull << 50000ull << 65536ull;
        QTest::newRow("large from small") << 100ull << 70000ull << 131072ull;
        QTest::newRow("large from near") << 69999ull << 70000ull << 131072ull;
        QTest::newRow("enough already") << 300ull << 200ull << 300ull;
    }
    void bufferGrowth()
    {
        QFETCH(qulonglong, capacity);
        QFETCH(qulonglong, needed);
        QFETCH(qulonglong, expected);
        JQVByteBuffer buffer {};
        if (capacity) {
            buffer.data = static_cast<uint8_t*>(std::malloc(capacity));
            buffer.capacity = capacity;
            // Three known bytes show that the contents survive a move to larger storage.
            buffer.length = 3;
            std::memcpy(buffer.data, "xyz", 3);
        }
        QVERIFY(JQVByteBufferReserve(&buffer, needed));
        QCOMPARE(qulonglong(buffer.capacity), expected);
        if (capacity)
            QCOMPARE(QByteArray(reinterpret_cast<char*>(buffer.data), 3), QByteArray("xyz"));
        JQVByteBufferFree(&buffer);
    }

    // Rounding either size up to a multiple of 64 KiB would pass SIZE_MAX and wrap to a small
    // number. The request must fail instead and leave the pointer and the capacity of 16 as they
    // were.
    void bufferRefusesSizesThatWouldWrap()
    {
        JQVByteBuffer buffer {};
        QVERIFY(JQVByteBufferReserve(&buffer, 10));
        uint8_t* data = buffer.data;
        QVERIFY(!JQVByteBufferReserve(&buffer, SIZE_MAX));
        QVERIFY(!JQVByteBufferReserve(&buffer, SIZE_MAX - 100));
        QCOMPARE(buffer.data, data);
        QCOMPARE(buffer.capacity, size_t(16));
        JQVByteBufferFree(&buffer);
    }
};

HALVARD_TEST_MAIN(TestCJqvStream)
#include "test_cjqvstream.moc"
