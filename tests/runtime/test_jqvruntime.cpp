/*
 * Tests starting and stopping the runtime, and the names and version numbers it keeps in between.
 * JQVRuntimeInit records the identity, takes a reference on the system table and brings up the
 * facilities; JQVRuntimeShutdown undoes this but keeps the version numbers. That leftover state is
 * shared by the tests, so their order matters. Failures come from a system provider with one
 * function taken away, or from a TestAppData that refuses in OnInitialized.
 */
#include "runtime/jqverror.h"
#include "runtime/jqvoslayer.h"
#include "runtime/jqvrandom.h"
#include "runtime/jqvruntime.h"
#include "runtime/jqvsystemtable.h"
#include "runtime/jqvtime.h"

#include "support/testmain.h"

#include <cstring>

namespace {

QString wide(const JQVStringW* var)
{
    // A null pointer, as the getters return after a shut-down, and a null string both come out
    // empty here. Tests that must tell them apart check the getter itself.
    return var && *var ? QString::fromUtf16((*var)->chars()) : QString();
}

QByteArray narrow(const JQVStringA* var)
{
    return var && *var ? QByteArray((*var)->chars()) : QByteArray();
}

int g_appDataDeleted = 0;

// Application object with a fixed identity and a chosen answer from OnInitialized. Its destructor
// counts, which makes the deletion by the runtime visible.
class TestAppData : public JQVAppData
{
public:
    explicit TestAppData(bool accept)
        : JQVAppData(u"Long Name", u"LongName", u"LN", 7, 8, 9, 10)
        , m_accept(accept)
    {
    }
    ~TestAppData() override { ++g_appDataDeleted; }
    bool OnInitialized() override { return m_accept; }

private:
    bool m_accept;
};

// A system without version information: the start-up cannot go on.
void* noVersionProc(void* module, const char* name)
{
    // Only this one name is missing. Other lookups go to the built-in provider, so the failure can
    // be traced to the version query.
    if (std::strcmp(name, "GetVersionExW") == 0)
        return nullptr;
    return JQVBuiltinSystemProvider()->getProcAddress(module, name);
}

} // namespace

// Start-up and shut-down of the runtime, and the identity it records.
class TestJQVRuntime : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // QtTest calls this after a failed test as well, so the next one does not find the runtime
        // still started.
        JQVRuntimeShutdown();
        JQVSetSystemProvider(nullptr);
    }

    // First: the version numbers outlive a shut-down, and only four zeros leave them settable.
    void fourZerosLeaveTheVersionToBeSetOnce()
    {
        // QtTest runs the slots in the order of declaration, so this one has to stay first: a
        // version set by another test would survive the shut-down and block JQVRuntimeSetVersion.
        QVERIFY(JQVRuntimeInit(u"Wendrel", u"Wendrel", u"WZR", 0, 0, 0, 0, 0));
        QCOMPARE(wide(JQVGetAppVersionW()), QString());
        QCOMPARE(narrow(JQVGetAppShortVersionA()), QByteArray());
        QVERIFY(JQVRuntimeSetVersion(1, 2, 3, 4));
        QCOMPARE(wide(JQVGetAppVersionW()), QStringLiteral("1.2.3.4"));
        QCOMPARE(narrow(JQVGetAppVersionA()), QByteArray("1.2.3.4"));
        QCOMPARE(wide(JQVGetAppShortVersionW()), QStringLiteral("1.2.4"));
        QCOMPARE(narrow(JQVGetAppShortVersionA()), QByteArray("1.2.4"));
        // Once a version is set, this call is refused and the old numbers stay. JQVRuntimeInit can
        // still replace them, as the next test shows.
        QVERIFY(!JQVRuntimeSetVersion(5, 6, 7, 8));
        QCOMPARE(JQVGetAppVersion1(), 1u);
        QCOMPARE(JQVGetAppVersion4(), 4u);
    }

    void startUpRecordsTheIdentityAndStartsTheFacilities()
    {
        // Starts from an empty mode, so that the two flags checked below must come from the
        // start-up.
        JQVSetErrorMode(0);
        QVERIFY(JQVRuntimeInit(u"Wendrel", u"Wendrel", u"WZR", 4, 2, 0, 1234, 0));
        QCOMPARE(wide(JQVGetAppLongNameW()), QStringLiteral("Wendrel"));
        QCOMPARE(narrow(JQVGetAppNameA()), QByteArray("Wendrel"));
        QCOMPARE(wide(JQVGetAppShortNameW()), QStringLiteral("WZR"));
        QCOMPARE(narrow(JQVGetAppShortNameA()), QByteArray("WZR"));
        QCOMPARE(wide(JQVGetAppVersionW()), QStringLiteral("4.2.0.1234"));
        QCOMPARE(narrow(JQVGetAppShortVersionA()), QByteArray("4.2.1234"));
        QCOMPARE(JQVGetAppVersion3(), 0u);
        QCOMPARE(JQVGetErrorMode(), JQV_SEM_FAILCRITICALERRORS | JQV_SEM_NOOPENFILEERRORBOX);

        // The facilities are up: error texts on this thread, the time lock, the random pool, sockets.
        QCOMPARE(
            QString::fromUtf16(JQVGetErrorTextW(JQV_E_TIMEOUT)), QStringLiteral("Operation timed out. (0x83FF0007)"));
        unsigned char bytes[16] = {};
        QVERIFY(JQVRandomBytes(bytes, sizeof bytes));
        JQVFileTime now = 0;
        QVERIFY(*JQVGetSystemTime(&now, true) > JQV_FILETIME_UNIX_EPOCH);
        QVERIFY(JQVWinsockStarted());
        QVERIFY(JQVGetSystemTable()->refCount.load() > 0);

        JQVRuntimeShutdown();
        // The getters return null after a shut-down, not an empty text, so callers have to check
        // before they read.
        QVERIFY(JQVGetAppLongNameW() == nullptr);
        QVERIFY(JQVGetAppNameA() == nullptr);
        QVERIFY(JQVGetAppShortNameW() == nullptr);
        QVERIFY(JQVGetAppVersionA() == nullptr);
        QVERIFY(JQVGetAppShortVersionW() == nullptr);
        QVERIFY(JQVGetAppData() == nullptr);
        QVERIFY(JQVGetErrorTextW(JQV_E_TIMEOUT) == nullptr);
        QVERIFY(!JQVWinsockStarted());
        QCOMPARE(JQVGetSystemTable()->refCount.load(), 0);
        // The number outlives the shut-down although the version texts are gone.
        QCOMPARE(JQVGetAppVersion4(), 1234u);
    }

    void flagsOtherThanZeroLeaveTheErrorModeAlone()
    {
        JQVSetErrorMode(0x4);
        QVERIFY(JQVRuntimeInit(u"A", nullptr, u"", 1, 0, 0, 0, 1));
        QCOMPARE(JQVGetErrorMode(), 0x4u);
        QCOMPARE(wide(JQVGetAppNameW()), QString());
        // A null name is stored as an empty text. wide() cannot show this, as it gives the same
        // result for a null getter.
        QVERIFY(JQVGetAppNameW() != nullptr);
    }

    void aSecondStartUpIsRefusedUntilShutDown()
    {
        QVERIFY(JQVRuntimeInit(u"First", u"First", u"F", 0, 0, 0, 0, 0));
        QVERIFY(!JQVRuntimeInit(u"Second", u"Second", u"S", 0, 0, 0, 0, 0));
        QCOMPARE(JQVGetLastError(), JQV_E_ALREADYINITIALIZED);
        QCOMPARE(wide(JQVGetAppLongNameW()), QStringLiteral("First"));
        // The refused call must not take a second reference, or the single shut-down below would
        // leave one behind.
        QCOMPARE(JQVGetSystemTable()->refCount.load(), 1);
        JQVRuntimeShutdown();
        QVERIFY(JQVRuntimeInit(u"Second", u"Second", u"S", 0, 0, 0, 0, 0));
        QCOMPARE(wide(JQVGetAppLongNameW()), QStringLiteral("Second"));
    }

    void shutDownWithoutStartUpDoesNothing()
    {
        JQVRuntimeShutdown();
        // The count is 1 without the runtime having been started, so a shut-down that released
        // blindly would bring it to 0.
        QVERIFY(JQVLoadSystemTable()); // someone else's reference must survive
        JQVRuntimeShutdown();
        QCOMPARE(JQVGetSystemTable()->refCount.load(), 1);
        JQVReleaseSystemTable();
    }

    void aSystemWithoutVersionInformationFailsTheStartUp()
    {
        // Works on a copy with one function exchanged, which leaves the built-in provider
        // unchanged for the other tests.
        JQVSystemProvider provider = *JQVBuiltinSystemProvider();
        provider.getProcAddress = &noVersionProc;
        JQVSetSystemProvider(&provider);
        QVERIFY(!JQVRuntimeInit(u"Wendrel", u"Wendrel", u"WZR", 1, 2, 3, 4, 0));
        QVERIFY(JQVGetAppNameW() == nullptr);
        JQVRuntimeShutdown();
        // A start-up that failed half-way must not leave a reference to the system table.
        QCOMPARE(JQVGetSystemTable()->refCount.load(), 0);
    }

    void applicationObjectIsOwnedByTheRuntime()
    {
        g_appDataDeleted = 0;
        // Created with new because the runtime deletes the object at shut-down; deleting it here
        // as well would free it twice.
        auto* refusing = new TestAppData(false);
        QVERIFY(!refusing->InitRuntime());
        // A refusal makes InitRuntime return false but undoes nothing: object, names and version
        // stay in place until JQVRuntimeShutdown is called.
        QCOMPARE(JQVGetAppData(), refusing);
        QCOMPARE(wide(JQVGetAppLongNameW()), QStringLiteral("Long Name"));
        QCOMPARE(wide(JQVGetAppVersionW()), QStringLiteral("7.8.9.10"));
        JQVRuntimeShutdown();
        QCOMPARE(g_appDataDeleted, 1);
        QVERIFY(JQVGetAppData() == nullptr);

        auto* accepting = new TestAppData(true);
        QVERIFY(accepting->InitRuntime());
        JQVRuntimeShutdown();
        // The count goes from 1 to 2, so an accepted object is deleted exactly once, just like a
        // refused one.
        QCOMPARE(g_appDataDeleted, 2);
    }

    void runtimeVersion()
    {
        uint32_t v[4] = {};
        JQVGetRuntimeVersion(&v[0], &v[1], &v[2], &v[3]);
        QCOMPARE(
            QString::asprintf("%u.%u.%u.%u", v[0], v[1], v[2], v[3]), QString::fromLatin1(JQV_RUNTIME_VERSION_TEXT));
        // The last part is pinned as a number besides the text, so changing it means changing this
        // line too.
        QCOMPARE(v[3], 288u);
    }
};

HALVARD_TEST_MAIN(TestJQVRuntime)
#include "test_jqvruntime.moc"
