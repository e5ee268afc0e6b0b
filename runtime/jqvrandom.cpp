/*
 * Serves random bytes, numbers and strings, nearly all through draw, which copies from a shared
 * pool under a lock and refills it through systemFill. A draw that may not fall back zeroes its
 * output on failure, and the typed, ranged and character functions turn that into 0 or an empty
 * string. The Mersenne Twister is seeded from clocks and used by the pool code only for non-secret
 * draws. JQVRandomInit creates the lock; before it and after JQVRandomShutdown, draws go straight
 * to the installed source.
 */
#include "runtime/jqvrandom.h"

#include "runtime/jqvcriticalsection.h"
#include "runtime/jqvoslayer.h"
#include "runtime/jqvsystemtable.h"
#include "runtime/jqvtime.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {

const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// getrandom may deliver fewer bytes than asked, so the loop continues from where it stopped. An
// interrupted call is repeated; any other error, or a zero count, fails the whole request.
bool systemSource(void* buffer, size_t n)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (n > 0) {
        const ssize_t got = getrandom(bytes, n, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

JQVRandomSource g_source = &systemSource;
JQVCriticalSection g_poolLock;
bool g_poolLockAlive = false;
unsigned char g_pool[JQV_RANDOM_POOL_SIZE];
// The pool size as position means that nothing is left, so the first draw refills.
size_t g_position = JQV_RANDOM_POOL_SIZE;
bool g_nextAttemptSet = false;
uint32_t g_nextAttempt = 0;
JQVMersenneTwister* g_fallback = nullptr;

// The system generator, with a pause of ten minutes after a failure.
bool systemFill(void* buffer, size_t n)
{
    JQVSystemTable* table = JQVGetSystemTable();
    // The table's function is tried on each refill, even during the pause; the pause holds back
    // only g_source.
    if (table->refCount.load() > 0 && table->SystemFunction036
        && table->SystemFunction036(buffer, static_cast<uint32_t>(n)))
        return true;
    // After a failure at tick 4294900000 the next attempt wraps to 532704. At tick 0 the distance
    // is -532704, so the source is still left alone.
    const uint32_t now = JQVGetTickCount();
    if (!g_nextAttemptSet) {
        g_nextAttempt = now;
        g_nextAttemptSet = true;
    }
    // Signed distance: correct across the wrap of the 32-bit tick count.
    if (static_cast<int32_t>(now - g_nextAttempt) < 0)
        return false;
    const bool ok = g_source(buffer, n);
    g_nextAttempt = now + (ok ? 0 : JQV_RANDOM_BACKOFF_MS);
    return ok;
}

// Produces predictable filler and runs under the pool lock, which also guards g_fallback. The
// generator is created on first use and kept until shutdown; if it can't be allocated, the output
// is zeros.
void fallbackFill(unsigned char* out, size_t n)
{
    if (!g_fallback) {
        g_fallback = new (std::nothrow) JQVMersenneTwister;
        if (!g_fallback) {
            std::memset(out, 0, n);
            return;
        }
        JQVMtSeedEntropy(g_fallback);
    }
    // Each call spends one 32-bit output, lowest byte first, and drops the bytes it doesn't need.
    // With an address ending in binary 11 and n = 10, the pieces are 1, 4, 4 and 1 bytes, so four
    // outputs are used.
    auto putBytes = [&](size_t count) {
        uint32_t v = JQVMtNext(g_fallback);
        for (size_t i = 0; i < count; ++i, v >>= 8)
            *out++ = static_cast<unsigned char>(v);
        n -= count;
    };
    const size_t head = (4 - (reinterpret_cast<uintptr_t>(out) & 3)) & 3;
    if (head && n)
        putBytes(head < n ? head : n);
    while (n >= 4)
        putBytes(4);
    if (n)
        putBytes(n);
}

bool draw(void* buffer, size_t n, bool allowFallback)
{
    if (n == 0)
        return true;
    auto* out = static_cast<unsigned char*>(buffer);
    // Outside the runtime's life there is no pool: straight from the system.
    if (!g_poolLockAlive) {
        if (g_source(out, n))
            return true;
        std::memset(out, 0, n);
        JQVSetLastError(JQV_E_UNEXPECTED);
        return false;
    }
    JQVEnterCriticalSection(&g_poolLock);
    size_t done = 0;
    bool ok = true;
    // A request may span refills: at position 4000, 200 bytes are served as 96 from the old pool
    // and 104 from the new one. When a refill fails, g_position stays at the end, so a partly
    // written pool is never served and the next draw tries again.
    while (done < n) {
        if (g_position >= JQV_RANDOM_POOL_SIZE) {
            if (!systemFill(g_pool, JQV_RANDOM_POOL_SIZE)) {
                if (allowFallback)
                    fallbackFill(out + done, n - done);
                else
                    ok = false;
                break;
            }
            g_position = 0;
        }
        const size_t available = JQV_RANDOM_POOL_SIZE - g_position;
        const size_t take = n - done < available ? n - done : available;
        std::memcpy(out + done, g_pool + g_position, take);
        g_position += take;
        done += take;
    }
    JQVLeaveCriticalSection(&g_poolLock);
    if (!ok) {
        // Clears the whole buffer, including bytes already copied before the failing refill, so
        // the caller never sees a partial result.
        std::memset(out, 0, n);
        JQVSetLastError(JQV_E_UNEXPECTED);
    }
    return ok;
}

// A result of 0 is also a legitimate draw, so the value alone doesn't reveal a failure.
template <class T> T drawValue()
{
    unsigned char bytes[sizeof(T)];
    if (!draw(bytes, sizeof bytes, false))
        return 0;
    // The last byte is taken first, which makes the first one the lowest on every platform: bytes
    // 01 02 give 0x0201.
    uint64_t v = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        v = (v << 8) | bytes[i];
    return static_cast<T>(v);
}

// n counts the terminator, so n = 1 writes just the NUL and n = 0 writes nothing. Each character
// costs at least one 4-byte draw.
template <class C> bool randomChars(C* buffer, size_t n)
{
    if (n == 0)
        return true;
    for (size_t i = 0; i + 1 < n; ++i) {
        uint32_t v;
        // 2^32 mod 62 = 4: values below 4 would favour the first letters.
        do {
            unsigned char bytes[4];
            if (!draw(bytes, 4, false)) {
                buffer[0] = 0;
                return false;
            }
            v = bytes[0] | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        } while (v < 4);
        // The 4294967292 accepted values are exactly 62 times 69273666, so each character is
        // equally likely.
        buffer[i] = static_cast<C>(kAlphabet[v % 62]);
    }
    buffer[n - 1] = 0;
    return true;
}

// Shared body of the narrow and wide variants; n includes the terminator, so n = 9 yields a string
// of length 8. For n = 0, a string whose refs is 0 is emptied in place and stays attached, while
// any other is released and the variable set to null. A failed draw leaves length 0.
template <class C, class S, class GetBuffer, class ReleaseBuffer, class Release>
S setRandom(S* var, size_t n, GetBuffer getBuffer, ReleaseBuffer releaseBuffer, Release release)
{
    if (n == 0) {
        if (*var && (*var)->refs.load() == 0) {
            (*var)->length = 0;
            (*var)->chars()[0] = 0;
        } else if (*var) {
            release(var);
            *var = nullptr;
        }
        return *var;
    }
    C* buffer = getBuffer(var, n);
    if (!buffer)
        return *var;
    const bool ok = randomChars(buffer, n);
    releaseBuffer(var, ok ? n - 1 : 0);
    return *var;
}

// Folds one word into the state. Here position is a running mixing counter and not an output
// index, and it is also added to the word, so equal words mix differently at different steps.
void mixWord(JQVMersenneTwister* mt, uint32_t w)
{
    uint32_t c = mt->position;
    // The counter never stands on a multiple of 624 while mixing, so k - 1 is a valid index.
    if (c % 624 == 0)
        ++c;
    const uint32_t k = c % 624;
    const uint32_t prev = mt->state[k - 1];
    mt->state[k] = ((prev ^ (prev >> 30)) * 1664525u ^ mt->state[k]) + w + c;
    // Index 0 is never mixed directly but receives a copy of the last word. Adding 2 skips the
    // multiple of 624: counter 623 becomes 625, which is index 1.
    if (k == 623) {
        mt->state[0] = mt->state[623];
        c += 2;
    } else {
        c += 1;
    }
    mt->position = c;
}

template <class T> void mixValue(JQVMersenneTwister* mt, T value)
{
    JQVMtMix(mt, &value, sizeof value);
}

} // namespace

// The lock is created only if it isn't alive, so a repeated call merely discards what the pool
// still holds.
bool JQVRandomInit()
{
    if (!g_poolLockAlive) {
        JQVInitCriticalSection(&g_poolLock);
        g_poolLockAlive = true;
    }
    g_position = JQV_RANDOM_POOL_SIZE;
    return true;
}

// Takes no lock while it tears down the pool and the fallback, so no other thread may be drawing
// at that time.
void JQVRandomShutdown()
{
    if (!g_poolLockAlive)
        return;
    delete g_fallback;
    g_fallback = nullptr;
    // What is left in the pool is not handed out again.
    std::memset(g_pool, 0, sizeof g_pool);
    g_position = JQV_RANDOM_POOL_SIZE;
    g_poolLockAlive = false;
    JQVDeleteCriticalSection(&g_poolLock);
}

// Forgetting the pause lets the new source be asked at the next refill. Bytes still in the pool
// are handed out first, and the table's function keeps its precedence; JQVRandomInit empties the
// pool if the change must show at once.
void JQVSetRandomSource(JQVRandomSource source)
{
    g_source = source ? source : &systemSource;
    g_nextAttemptSet = false;
}

bool JQVRandomBytes(void* buffer, size_t n)
{
    return draw(buffer, n, false);
}

void JQVRandomBytesNonSecret(void* buffer, size_t n)
{
    draw(buffer, n, true);
}

// The typed draws differ only in width and signedness. The signed ones reinterpret the top bit, so
// a byte of 0xFF becomes -1 here.
int8_t JQVRandomInt8()
{
    return drawValue<int8_t>();
}
uint8_t JQVRandomUInt8()
{
    return drawValue<uint8_t>();
}
int16_t JQVRandomInt16()
{
    return drawValue<int16_t>();
}
uint16_t JQVRandomUInt16()
{
    return drawValue<uint16_t>();
}
int32_t JQVRandomInt32()
{
    return drawValue<int32_t>();
}
uint32_t JQVRandomUInt32()
{
    return drawValue<uint32_t>();
}
int64_t JQVRandomInt64()
{
    return drawValue<int64_t>();
}
uint64_t JQVRandomUInt64()
{
    return drawValue<uint64_t>();
}
int8_t JQVRandomGetInt8()
{
    return drawValue<int8_t>();
}
uint8_t JQVRandomGetUInt8()
{
    return drawValue<uint8_t>();
}
int16_t JQVRandomGetInt16()
{
    return drawValue<int16_t>();
}
uint16_t JQVRandomGetUInt16()
{
    return drawValue<uint16_t>();
}
int32_t JQVRandomGetInt32()
{
    return drawValue<int32_t>();
}
uint32_t JQVRandomGetUInt32()
{
    return drawValue<uint32_t>();
}
int64_t JQVRandomGetInt64()
{
    return drawValue<int64_t>();
}
uint64_t JQVRandomGetUInt64()
{
    return drawValue<uint64_t>();
}

uint32_t JQVRandomRange32(uint32_t n)
{
    if (n < 2)
        return 0;
    // This is 2^32 mod n. For n = 10 it is 6, so the values 0 to 5 are redrawn and the 4294967290
    // left divide evenly by 10. A power of two gives 0 and rejects nothing.
    const uint32_t threshold = (0u - n) % n;
    while (true) {
        unsigned char bytes[4];
        if (!draw(bytes, 4, false))
            return 0;
        const uint32_t v = bytes[0] | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        if (v >= threshold)
            return v % n;
    }
}

uint64_t JQVRandomRange64(uint64_t n)
{
    if (n < 2)
        return 0;
    // The same rejection with 2^64 mod n, for example 616 for n = 1000.
    const uint64_t threshold = (0ull - n) % n;
    while (true) {
        unsigned char bytes[8];
        if (!draw(bytes, 8, false))
            return 0;
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | bytes[i];
        if (v >= threshold)
            return v % n;
    }
}

bool JQVRandomCharsA(char* buffer, size_t n)
{
    return randomChars(buffer, n);
}

bool JQVRandomCharsW(char16_t* buffer, size_t n)
{
    return randomChars(buffer, n);
}

JQVStringA JQVStrSetRandomA(JQVStringA* var, size_t n)
{
    return setRandom<char>(var, n, &JQVStrGetBufferA, &JQVStrReleaseBufferA, &JQVStrReleaseA);
}

JQVStringW JQVStrSetRandomW(JQVStringW* var, size_t n)
{
    return setRandom<char16_t>(var, n, &JQVStrGetBufferW, &JQVStrReleaseBufferW, &JQVStrReleaseW);
}

// Treats *var as uninitialised: a string it already holds is not released, so use JQVStrSetRandomA
// for a live variable.
JQVStringA* JQVStrNewRandomA(JQVStringA* var, size_t n)
{
    *var = nullptr;
    JQVStrSetRandomA(var, n);
    return var;
}

JQVStringW* JQVStrNewRandomW(JQVStringW* var, size_t n)
{
    *var = nullptr;
    JQVStrSetRandomW(var, n);
    return var;
}

void JQVMtSeed(JQVMersenneTwister* mt, uint32_t seed)
{
    mt->state[0] = seed;
    for (uint32_t i = 1; i < 624; ++i)
        mt->state[i] = 1812433253u * (mt->state[i - 1] ^ (mt->state[i - 1] >> 30)) + i;
    mt->position = 624;
}

// Needs at least one key word, since key[j] is read before j is checked. The first loop runs at
// least 624 times so that a short key is repeated across the state, and at least count times so
// that a long one is fully used.
void JQVMtSeedArray(JQVMersenneTwister* mt, const uint32_t* key, size_t count)
{
    JQVMtSeed(mt, 19650218u);
    uint32_t* s = mt->state;
    size_t i = 1, j = 0;
    for (size_t k = count > 624 ? count : 624; k; --k) {
        s[i] = (s[i] ^ ((s[i - 1] ^ (s[i - 1] >> 30)) * 1664525u)) + key[j] + static_cast<uint32_t>(j);
        ++i;
        ++j;
        if (i >= 624) {
            s[0] = s[623];
            i = 1;
        }
        if (j >= count)
            j = 0;
    }
    for (size_t k = 623; k; --k) {
        s[i] = (s[i] ^ ((s[i - 1] ^ (s[i - 1] >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
        ++i;
        if (i >= 624) {
            s[0] = s[623];
            i = 1;
        }
    }
    // A set top bit guarantees that the state is not all zero, from which the generator would
    // never leave zero.
    s[0] = 0x80000000u;
    mt->position = 624;
}

uint32_t JQVMtNext(JQVMersenneTwister* mt)
{
    static const uint32_t mag01[2] = { 0, 0x9908B0DFu };
    uint32_t* s = mt->state;
    if (mt->position >= 624) {
        int k = 0;
        // The state is renewed in place. This loop stops at index 226, the last for which k + 397
        // is inside the array; the next loop reads 227 places back, where the words are already
        // new. The last word pairs with the new s[0].
        for (; k < 624 - 397; ++k) {
            const uint32_t y = (s[k] & 0x80000000u) | (s[k + 1] & 0x7FFFFFFFu);
            s[k] = s[k + 397] ^ (y >> 1) ^ mag01[y & 1];
        }
        for (; k < 623; ++k) {
            const uint32_t y = (s[k] & 0x80000000u) | (s[k + 1] & 0x7FFFFFFFu);
            s[k] = s[k + (397 - 624)] ^ (y >> 1) ^ mag01[y & 1];
        }
        const uint32_t y = (s[623] & 0x80000000u) | (s[0] & 0x7FFFFFFFu);
        s[623] = s[396] ^ (y >> 1) ^ mag01[y & 1];
        mt->position = 0;
    }
    uint32_t y = s[mt->position++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

// The way bytes are grouped depends on the address: six bytes starting one before a 4-byte
// boundary become a head of 1, a word of 4 and a tail of 1. The same bytes at another alignment
// can therefore change the state differently.
void JQVMtMix(JQVMersenneTwister* mt, const void* bytes, size_t length)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    auto mostSignificantFirst = [&p](size_t count) {
        uint32_t w = 0;
        for (size_t i = 0; i < count; ++i)
            w = (w << 8) | *p++;
        return w;
    };
    size_t head = (4 - (reinterpret_cast<uintptr_t>(p) & 3)) & 3;
    if (head > length)
        head = length;
    if (head) {
        mixWord(mt, mostSignificantFirst(head));
        length -= head;
    }
    while (length >= 4) {
        mixWord(mt, p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        p += 4;
        length -= 4;
    }
    if (length)
        mixWord(mt, mostSignificantFirst(length));
}

void JQVMtSeedEntropy(JQVMersenneTwister* mt)
{
    JQVMtSeed(mt, JQVGetTickCount());
    // Turns position into the counter of mixWord, so the first mixed word lands in state[1].
    mt->position = 1;

    timespec counter {};
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &counter) == 0)
        mixValue(mt, static_cast<uint64_t>(counter.tv_sec) * 1000000000ull + static_cast<uint64_t>(counter.tv_nsec));
#if defined(__x86_64__) || defined(__i386__)
    mixValue(mt, static_cast<uint64_t>(__rdtsc()));
#endif
    JQVFileTime now = 0;
    mixValue(mt, *JQVGetSystemTime(&now, false));
    // The process and thread walk needs the system's snapshot functions, which this system's
    // table does not offer; the step is skipped as it is where the table lacks them.

    JQVFileTime local = 0;
    JQVGetSystemTime(&local, true);
    JQVMersenneTwister second;
    JQVMtSeed(&second, static_cast<uint32_t>(local) ^ static_cast<uint32_t>(local >> 32));

    // Brings the counter back to a valid index from 1 to 623, because state[k - 1] is read below.
    mt->position %= 624;
    if (mt->position == 0)
        mt->position = 1;
    // The 623 rounds visit each index from 1 to 623 once, wherever the counter starts, and draw
    // one output of the second generator for each.
    for (uint32_t i = 1; i <= 623; ++i) {
        const uint32_t k = mt->position;
        const uint32_t prev = mt->state[k - 1];
        mt->state[k] = ((prev ^ (prev >> 30)) * 1566083941u ^ mt->state[k]) + JQVMtNext(&second) - i;
        ++mt->position;
        if (k == 623) {
            mt->state[0] = mt->state[623];
            mt->position = 1;
        }
    }
    // Ends the use as a counter: the first output now regenerates the state instead of returning
    // raw words from the middle.
    mt->position = 624;
}
