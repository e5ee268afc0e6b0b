/*
 * Checks the error texts of the runtime, the mapping of system codes to runtime codes, and the
 * thread slots and locks beneath them. A text is looked up by code, gets the code appended in
 * brackets, and is put in storage that belongs to the calling thread and is reused by its next
 * request. For that reason the tests copy or compare a text before they ask for another.
 * JQVErrorInit has to come before these requests, and the last error is also kept for each thread.
 */
#include "runtime/cjqvcriticalsection.h"
#include "runtime/cjqvlock.h"
#include "runtime/cjqvthread.h"
#include "runtime/jqverror.h"
#include "runtime/jqvoslayer.h"
#include "runtime/jqvtypes.h"

#include "support/testmain.h"

#include <atomic>
#include <thread>

namespace {

// Copies the text up to its terminator, so the result outlives the next request. Null gives an
// empty string.
QString wide(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Carries what a second thread saw back to the test, which reads it only after waiting for that
// thread.
struct ThreadResult
{
    // Kept only to compare addresses. The text behind it belongs to the other thread, so it is not
    // read once that thread has ended.
    const char* textA = nullptr;
    QByteArray copyA;
    JQVError lastError = 0;
};

// The argument is the address of a ThreadResult on the starter's stack, so the starter must wait
// before it leaves its scope. The last error is read at the end to show that asking for the text
// did not change it.
uint64_t textOnRuntimeThread(uint64_t data)
{
    auto* result = reinterpret_cast<ThreadResult*>(data);
    JQVSetLastError(JQV_E_TIMEOUT);
    result->textA = JQVGetLastErrorTextA();
    result->copyA = result->textA ? QByteArray(result->textA) : QByteArray();
    result->lastError = JQVGetLastError();
    return 0;
}

// The row with code 0 ends the table, since no count is passed when registering. The first row
// repeats a code that table 0 already has, to show which text wins.
const JQVErrorMessage kExtraTable[] = {
    { JQV_E_TIMEOUT, u"Overridden text." },
    { 0xA0000001, u"Extra failure." },
    { 0, u"" },
};

} // namespace

// Error codes, their texts per thread, and the locks of the operating-system layer.
class TestJQVError : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(JQVErrorInit()); }
    void cleanupTestCase() { JQVErrorShutdown(); }

    void textOfACode_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("runtime code") << uint(JQV_E_TIMEOUT) << QStringLiteral("Operation timed out. (0x83FF0007)");
        // Finding this row shows that the search goes through to the end of the table.
        QTest::newRow("last row of table 0")
            << uint(JQV_E_SCREENGRABBER) << QStringLiteral("Can't open screen grabber. (0x83FF0501)");
        // A runtime code without a row gets the general text but still shows its own number.
        QTest::newRow("runtime code without text")
            << uint(JQV_E_CANCELLED_BY_USER) << QStringLiteral("An unknown error occurred. (0x83FF0012)");
        // Small system codes are shown in decimal, while large ones and HRESULTs are shown as
        // eight hex digits.
        QTest::newRow("system code") << 5u << QStringLiteral("Access is denied. (5)");
        QTest::newRow("system code 0") << 0u << QStringLiteral("The operation completed successfully. (0)");
        // The text is that of system code 5, taken from the low 16 bits, but the number shown is
        // the whole HRESULT.
        QTest::newRow("HRESULT of a system code") << 0x80070005u << QStringLiteral("Access is denied. (0x80070005)");
        QTest::newRow("HRESULT") << 0x80004005u << QStringLiteral("Unspecified error (0x80004005)");
        // Without a system message only the number is left, and the space before the bracket
        // stays.
        QTest::newRow("system code without text, small") << 9999u << QStringLiteral(" (9999)");
        QTest::newRow("system code without text, large") << 0x12345u << QStringLiteral(" (0x00012345)");
    }
    void textOfACode()
    {
        QFETCH(uint, code);
        QFETCH(QString, text);
        QCOMPARE(wide(JQVGetErrorTextW(code)), text);
        QCOMPARE(QString::fromUtf8(JQVGetErrorTextA(code)), text);
        // The same text must come out by way of the last error, in both widths.
        JQVSetLastError(code);
        QCOMPARE(wide(JQVGetLastErrorTextW()), text);
        QCOMPARE(QString::fromUtf8(JQVGetLastErrorTextA()), text);
    }

    void aLongSystemMessageIsNotCutByTheStringBefore()
    {
        // The thread's string first holds a short text; the long message must still come whole.
        QCOMPARE(wide(JQVGetErrorTextW(121)), QStringLiteral("The semaphore timeout period has expired. (121)"));
        // Both ends of the message are compared, so a text cut to the length of the short one
        // before it would fail.
        const QString longText = wide(JQVGetErrorTextW(10060));
        QVERIFY(longText.startsWith(QStringLiteral("A connection attempt failed")));
        QVERIFY(longText.endsWith(QStringLiteral("failed to respond. (10060)")));
        QVERIFY(QByteArray(JQVGetErrorTextA(10060)).endsWith("failed to respond. (10060)"));
    }

    void textIsOverwrittenByTheNextRequest()
    {
        // The first text is compared before the second request is made, because that request may
        // overwrite it.
        const char16_t* first = JQVGetErrorTextW(JQV_E_NOTFOUND);
        QCOMPARE(wide(first), QStringLiteral("Object cannot be found. (0x83FF0002)"));
        const char16_t* second = JQVGetErrorTextW(JQV_E_EXISTS);
        QCOMPARE(wide(second), QStringLiteral("Object already exists. (0x83FF000D)"));
    }

    void systemCodesMapToRuntimeCodes_data()
    {
        QTest::addColumn<uint>("system");
        QTest::addColumn<uint>("runtime");
        // Several system codes share one runtime code, so the mapping cannot be undone. The last
        // rows show that an HRESULT is not unwrapped here, although its text is found, and that a
        // runtime code maps to itself.
        const struct
        {
            uint system;
            JQVError runtime;
        } rows[] = { { 2, JQV_E_NOTFOUND }, { 3, JQV_E_NOTFOUND }, { 15, JQV_E_NOTFOUND }, { 53, JQV_E_NOTFOUND },
            { 5, JQV_E_ACCESSDENIED }, { 8, JQV_E_OUTOFMEMORY }, { 14, JQV_E_OUTOFMEMORY }, { 16, JQV_E_INUSE },
            { 32, JQV_E_INUSE }, { 39, JQV_E_DISKFULL }, { 112, JQV_E_DISKFULL }, { 80, JQV_E_EXISTS },
            { 183, JQV_E_EXISTS }, { 87, JQV_E_INVALIDARG }, { 123, JQV_E_INVALIDARG }, { 131, JQV_E_INVALIDARG },
            { 267, JQV_E_INVALIDARG }, { 487, JQV_E_INVALIDARG }, { 998, JQV_E_INVALIDARG }, { 120, JQV_E_NOTIMPL },
            { 121, JQV_E_TIMEOUT }, { 258, JQV_E_TIMEOUT }, { 122, JQV_E_BUFFERTOOSMALL },
            // Everything else passes unchanged.
            { 0, 0 }, { 1, 1 }, { 6, 6 }, { 0x80070005, 0x80070005 }, { JQV_E_TIMEOUT, JQV_E_TIMEOUT } };
        for (const auto& row : rows)
            QTest::addRow("%u", row.system) << row.system << uint(row.runtime);
    }
    void systemCodesMapToRuntimeCodes()
    {
        QFETCH(uint, system);
        QFETCH(uint, runtime);
        QCOMPARE(uint(JQVErrorFromWin32(system)), runtime);
        // The last error is set as a raw system code, and JQVGetLastErrorCode gives it back
        // mapped.
        JQVSetLastError(system);
        QCOMPARE(uint(JQVGetLastErrorCode()), runtime);
    }

    void registeredTablesComeAfterTableZeroUntilFull()
    {
        // Slot 0 belongs to the built-in table, so a registered one gets 1 or higher.
        const uint32_t slot = JQVRegisterErrorTable(kExtraTable);
        QVERIFY(slot >= 1 && slot < JQV_MAX_ERROR_TABLES);
        // Table 0 is searched first, so the text "Overridden text." never shows. A lookup also
        // gives the bare text without the code.
        QCOMPARE(wide(JQVLookupErrorMessage(JQV_E_TIMEOUT)), QStringLiteral("Operation timed out."));
        QCOMPARE(wide(JQVLookupErrorMessage(0xA0000001)), QStringLiteral("Extra failure."));
        QCOMPARE(wide(JQVLookupErrorMessage(0xA0000002)), QStringLiteral("An unknown error occurred."));

        uint32_t last = slot;
        // Registers the same table until the last slot is used. The slots are not given back here,
        // so later tests must not count on a free one.
        while (last < JQV_MAX_ERROR_TABLES - 1)
            last = JQVRegisterErrorTable(kExtraTable);
        QCOMPARE(last, JQV_MAX_ERROR_TABLES - 1);
        // When all slots are taken, the table count itself comes back, which is no valid slot.
        QCOMPARE(JQVRegisterErrorTable(kExtraTable), JQV_MAX_ERROR_TABLES);
        QCOMPARE(wide(JQVLookupErrorMessage(0xA0000001)), QStringLiteral("Extra failure."));
    }

    void textsAndLastErrorsArePerThread()
    {
        // Set before the other threads run and checked again at the end, to show that their errors
        // and texts leave this thread's alone.
        JQVSetLastError(JQV_E_NOTFOUND);
        const char* mine = JQVGetErrorTextA(JQV_E_NOTFOUND);

        ThreadResult onRuntimeThread;
        CJQVThread thread("errtext", &textOnRuntimeThread, reinterpret_cast<uint64_t>(&onRuntimeThread));
        QVERIFY(thread.Start());
        // The result may be read only after this wait, which also keeps onRuntimeThread alive
        // while the thread writes to it.
        QCOMPARE(thread.Wait(JQV_INFINITE), JQVError(0));
        QCOMPARE(onRuntimeThread.copyA, QByteArray("Operation timed out. (0x83FF0007)"));
        QVERIFY(onRuntimeThread.textA != mine);
        QCOMPARE(onRuntimeThread.lastError, JQV_E_TIMEOUT);

        // A thread the runtime did not start has no text storage.
        const char* foreignText = "unset";
        // Both pointers start out set, so finding null afterwards proves that the calls returned
        // it.
        const char16_t* foreignWide = u"unset";
        std::thread foreign([&] {
            foreignText = JQVGetErrorTextA(JQV_E_TIMEOUT);
            foreignWide = JQVGetErrorTextW(JQV_E_TIMEOUT);
        });
        foreign.join();
        QVERIFY(foreignText == nullptr);
        QVERIFY(foreignWide == nullptr);

        QCOMPARE(JQVGetLastError(), JQV_E_NOTFOUND);
        QCOMPARE(QByteArray(mine), QByteArray("Object cannot be found. (0x83FF0002)"));
    }

    void shutDownAndStartAgain()
    {
        JQVErrorShutdown();
        QVERIFY(JQVGetErrorTextW(JQV_E_TIMEOUT) == nullptr);
        // A second shutdown in a row must do no harm.
        JQVErrorShutdown();
        // Also needed by what follows in this class, which expects the error layer to be running.
        QVERIFY(JQVErrorInit());
        QCOMPARE(wide(JQVGetErrorTextW(JQV_E_TIMEOUT)), QStringLiteral("Operation timed out. (0x83FF0007)"));
    }

    void threadLocalSlots()
    {
        const uint32_t slot = JQVTlsAlloc();
        QVERIFY(slot != JQV_TLS_OUT_OF_INDEXES);
        int mine = 1;
        QVERIFY(JQVTlsSetValue(slot, &mine));
        // Starts with this thread's value, so the null below must come from the other thread
        // reading its own, unset slot.
        void* seenElsewhere = &mine;
        std::thread other([&] { seenElsewhere = JQVTlsGetValue(slot); });
        other.join();
        QVERIFY(seenElsewhere == nullptr);
        QCOMPARE(JQVTlsGetValue(slot), static_cast<void*>(&mine));
        QVERIFY(JQVTlsFree(slot));
        QVERIFY(!JQVTlsFree(JQV_TLS_OUT_OF_INDEXES));
        QVERIFY(!JQVTlsSetValue(JQV_TLS_OUT_OF_INDEXES, &mine));
        QVERIFY(JQVTlsGetValue(JQV_TLS_OUT_OF_INDEXES) == nullptr);
    }

    void scopedLockHoldsUntilTheScopeEnds()
    {
        CJQVCriticalSection section;
        // Starts as true so that the first check, which expects false, cannot pass unless the
        // other thread really tried.
        std::atomic<bool> enteredElsewhere { true };
        // The attempt needs a thread of its own, because the holding thread would be let in again.
        // A successful entry is left at once, on the thread that made it.
        auto tryElsewhere = [&] {
            std::thread other([&] {
                enteredElsewhere = section.TryEnter();
                if (enteredElsewhere)
                    section.Leave();
            });
            other.join();
        };
        {
            // Two entries are held here, and both must be undone at the end of the block before
            // another thread can enter.
            CJQVLock lock(section);
            // Re-entrant on the holding thread, refused elsewhere without waiting.
            CJQVLock again(section);
            tryElsewhere();
            QVERIFY(!enteredElsewhere);
        }
        tryElsewhere();
        QVERIFY(enteredElsewhere);
    }

    void idsCompareByValue()
    {
        QVERIFY(JQVIdEqual(7, 7));
        QVERIFY(!JQVIdEqual(7, 8));
    }
};

HALVARD_TEST_MAIN(TestJQVError)
#include "test_jqverror.moc"
