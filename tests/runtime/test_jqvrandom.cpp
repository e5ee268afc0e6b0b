/*
 * Tests the random functions with a byte source and a clock under the control of the tests. init()
 * installs patternSource and kFakeTime before JQVRandomInit, and cleanup() takes them out after
 * JQVRandomShutdown. A draw that finds the pool used up ends in patternSource, where g_calls
 * counts the attempts. g_fail makes the source refuse and g_tick moves the time, which together
 * drive the fallback and retry rules. Tests that need varied bytes drop the pattern source, and
 * the generator tests work on JQVMersenneTwister objects of their own.
 */
#include "runtime/jqverror.h"
#include "runtime/jqvoslayer.h"
#include "runtime/jqvrandom.h"
#include "runtime/jqvtime.h"

#include "support/testmain.h"

#include <algorithm>
#include <cstring>

namespace {

int g_calls = 0;
bool g_fail = false;
// Both fake ticks return this value, so time stands still until a test moves it.
uint32_t g_tick = 1000;

// Byte i of fill number c is (i + 64c) mod 256, so that every pool can be told apart.
unsigned char patternByte(int call, size_t i)
{
    // The first fill has number 1 and starts at 64, the second starts at 128. The pattern comes
    // round again after four fills.
    return static_cast<unsigned char>(i + size_t(call) * 64);
}

bool patternSource(void* buffer, size_t n)
{
    // Counted before the failure check, so that a refused attempt shows up in the count too.
    ++g_calls;
    if (g_fail)
        return false;
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = patternByte(g_calls, i);
    return true;
}

JQVFileTime fakeNow()
{
    return JQV_FILETIME_UNIX_EPOCH;
}
int64_t fakeBias()
{
    return 0;
}
uint32_t fakeTick()
{
    return g_tick;
}
uint64_t fakeTick64()
{
    return g_tick;
}
const JQVTimeSource kFakeTime = { &fakeNow, &fakeBias, &fakeTick, &fakeTick64 };

bool isAlphanumeric(QChar c)
{
    // Only ASCII passes. QChar::isLetterOrNumber would also accept letters of other scripts.
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

// The random pool, its failure handling, bounded values, random texts and the fallback generator.
class TestJQVRandom : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Tests change these globals, so they are put back here before the sources go in.
        g_calls = 0;
        g_fail = false;
        g_tick = 1000;
        JQVSetTimeSource(&kFakeTime);
        JQVSetRandomSource(&patternSource);
        QVERIFY(JQVRandomInit());
    }
    void cleanup()
    {
        JQVRandomShutdown();
        JQVSetRandomSource(nullptr);
        JQVSetTimeSource(nullptr);
    }

    void drawsComeFromThePoolInOrder()
    {
        // Starting up draws nothing; the first request fills the pool.
        QCOMPARE(g_calls, 0);
        // Takes 4094 of the 4096 pool bytes, so that the next four-byte draw has to cross the end
        // of the pool.
        QByteArray first(JQV_RANDOM_POOL_SIZE - 2, '\0');
        QVERIFY(JQVRandomBytes(first.data(), size_t(first.size())));
        QCOMPARE(g_calls, 1);
        QCOMPARE(uchar(first[0]), patternByte(1, 0));
        QCOMPARE(uchar(first[4093]), patternByte(1, 4093));

        // Two bytes left: the last two of this pool, then the first two of the next one.
        const uint32_t v = JQVRandomUInt32();
        QCOMPARE(g_calls, 2);
        // The bytes are 3E, 3F, 80 and 81 with the lowest first, so the value is 0x81803F3E.
        // Dropping the two leftover bytes at the refill would give 0x83828180 instead.
        const uint32_t expected = patternByte(1, 4094) | uint32_t(patternByte(1, 4095)) << 8
            | uint32_t(patternByte(2, 0)) << 16 | uint32_t(patternByte(2, 1)) << 24;
        QCOMPARE(v, expected);
        QCOMPARE(JQVRandomUInt16(), uint16_t(patternByte(2, 2) | patternByte(2, 3) << 8));
        QCOMPARE(JQVRandomInt8(), int8_t(patternByte(2, 4)));
    }

    void aFailingSystemGeneratorFailsSecretDraws()
    {
        g_fail = true;
        unsigned char bytes[32];
        // Filled with a value other than zero, so that the check below proves the failed call
        // cleared the buffer.
        std::memset(bytes, 0xAA, sizeof bytes);
        JQVSetLastError(0);
        QVERIFY(!JQVRandomBytes(bytes, sizeof bytes));
        QCOMPARE(JQVGetLastError(), JQV_E_UNEXPECTED);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(bytes), 32), QByteArray(32, '\0'));
        // A failed draw returns 0, which is also a valid result, so the value alone does not tell
        // a caller about the failure.
        QCOMPARE(JQVRandomUInt64(), uint64_t(0));
        QCOMPARE(JQVRandomRange32(1000), 0u);
        QCOMPARE(JQVRandomRange64(1000), 0ull);
        char text[8] = "xxxxxxx";
        QVERIFY(!JQVRandomCharsA(text, sizeof text));
        QCOMPARE(text[0], '\0');
        JQVStringA s = nullptr;
        JQVStrSetRandomA(&s, 16);
        QVERIFY(!s || s->length == 0);
        JQVStrReleaseA(&s);
    }

    void nonSecretDrawsFallBackAndTheSystemIsRetriedAfterTenMinutes()
    {
        g_fail = true;
        QByteArray bytes(256, '\0');
        JQVRandomBytesNonSecret(bytes.data(), size_t(bytes.size()));
        // Random bytes hold about one zero in 256, so fewer than 32 shows that the fallback really
        // filled the buffer.
        QVERIFY(bytes.count('\0') < 32);
        QCOMPARE(g_calls, 1);
        QByteArray more(7, '\0');
        JQVRandomBytesNonSecret(more.data(), size_t(more.size()));
        QVERIFY(!JQVRandomBytes(more.data(), size_t(more.size())));
        // The first failure starts the waiting time. Until it ends, neither kind of draw asks the
        // source again, and secret draws fail at once.
        QCOMPARE(g_calls, 1);

        // One millisecond short of the limit there must be no new attempt; the single tick added
        // below reaches it exactly and the source is asked again.
        g_tick += JQV_RANDOM_BACKOFF_MS - 1;
        QVERIFY(!JQVRandomBytes(more.data(), 4));
        QCOMPARE(g_calls, 1);
        g_fail = false;
        g_tick += 1;
        QVERIFY(JQVRandomBytes(more.data(), 4));
        QCOMPARE(g_calls, 2);
    }

    void backOffSurvivesTheTickWrap()
    {
        g_tick = 0xFFFFFFFFu - 1000;
        g_fail = true;
        unsigned char b[4];
        QVERIFY(!JQVRandomBytes(b, 4));
        QCOMPARE(g_calls, 1);
        g_tick += 5000; // wrapped past 0, still inside the ten minutes
        // The tick is now 3999. Subtracting the start value in unsigned 32-bit arithmetic still
        // gives 5000 elapsed milliseconds.
        QVERIFY(!JQVRandomBytes(b, 4));
        QCOMPARE(g_calls, 1);
        g_tick += JQV_RANDOM_BACKOFF_MS;
        // The source still refuses, so the result is of no interest; the count shows that it was
        // asked.
        JQVRandomBytes(b, 4);
        QCOMPARE(g_calls, 2);
    }

    void boundedValues()
    {
        JQVSetRandomSource(nullptr);
        QCOMPARE(JQVRandomRange32(0), 0u);
        QCOMPARE(JQVRandomRange32(1), 0u);
        QCOMPARE(JQVRandomRange64(1), 0ull);
        bool seen[3] = {};
        for (int i = 0; i < 1000; ++i) {
            const uint32_t v = JQVRandomRange32(3);
            QVERIFY(v < 3);
            seen[v] = true;
        }
        QVERIFY(seen[0] && seen[1] && seen[2]);
        // Just above half of the 64-bit range, so nearly every second raw draw lies at or beyond
        // the bound and has to be brought below it.
        const uint64_t big = (1ull << 63) + 12345;
        for (int i = 0; i < 100; ++i)
            QVERIFY(JQVRandomRange64(big) < big);
    }

    void boundedValuesDrawNothingBelowTwo()
    {
        QCOMPARE(JQVRandomRange32(1), 0u);
        QCOMPARE(JQVRandomRange64(0), 0ull);
        // With a bound of 0 or 1 the answer can only be 0, so the pool must stay unfilled.
        QCOMPARE(g_calls, 0);
    }

    void randomTexts()
    {
        JQVSetRandomSource(nullptr);
        char one[1] = { 'x' };
        // Sizes include the terminator: 1 leaves room for an empty text only, 9 gives 8 characters
        // and 16 gives 15.
        QVERIFY(JQVRandomCharsA(one, 1));
        QCOMPARE(one[0], '\0');
        char16_t wide[9];
        QVERIFY(JQVRandomCharsW(wide, 9));
        const QString w = QString::fromUtf16(wide);
        QCOMPARE(w.size(), 8);
        QVERIFY(std::all_of(w.begin(), w.end(), isAlphanumeric));

        JQVStringA s = nullptr;
        JQVStrNewRandomA(&s, 16);
        QVERIFY(s);
        QCOMPARE(s->length, 15u);
        const QString text = QString::fromLatin1(s->chars());
        QCOMPARE(text.size(), 15);
        QVERIFY(std::all_of(text.begin(), text.end(), isAlphanumeric));
        // The variable already holds a text here. Size 0 must leave it null or empty, not keep the
        // old characters.
        JQVStrSetRandomA(&s, 0);
        QVERIFY(!s || s->length == 0);
        JQVStrReleaseA(&s);

        JQVStringW sw = nullptr;
        JQVStrSetRandomW(&sw, 33);
        QCOMPARE(sw->length, 32u);
        JQVStrReleaseW(&sw);
    }

    void mersenneTwisterReferenceOutputs()
    {
        JQVMersenneTwister mt;
        // 5489 is the default seed of std::mt19937, so the outputs have to match that generator.
        JQVMtSeed(&mt, 5489);
        const uint32_t seeded[] = { 3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u };
        for (uint32_t v : seeded)
            QCOMPARE(JQVMtNext(&mt), v);

        const uint32_t key[] = { 0x123, 0x234, 0x345, 0x456 };
        JQVMtSeedArray(&mt, key, 4);
        const uint32_t byArray[] = { 1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u };
        for (uint32_t v : byArray)
            QCOMPARE(JQVMtNext(&mt), v);
    }

    void mixingChangesTheSequence()
    {
        JQVMersenneTwister a, b;
        JQVMtSeed(&a, 1);
        JQVMtSeed(&b, 1);
        a.position = b.position = 1;
        const char bytes[] = "0123456789";
        JQVMtMix(&a, bytes, 10);
        b.position = 624; // as a fresh state: mixing must not read before the state
        JQVMtMix(&b, bytes, 10);
        // At the end of the 624-word state the next call has to generate a new block, so the
        // output of a depends on the mixed words. The seeds are equal, which leaves the mixing as
        // the cause of the difference.
        a.position = b.position = 624;
        JQVMersenneTwister plain;
        JQVMtSeed(&plain, 1);
        QVERIFY(JQVMtNext(&a) != JQVMtNext(&plain));

        JQVMersenneTwister e1, e2;
        JQVMtSeedEntropy(&e1);
        // A single tick between two seedings must be enough to give different first outputs.
        g_tick += 1;
        JQVMtSeedEntropy(&e2);
        QVERIFY(JQVMtNext(&e1) != JQVMtNext(&e2));
    }
};

HALVARD_TEST_MAIN(TestJQVRandom)
#include "test_jqvrandom.moc"
