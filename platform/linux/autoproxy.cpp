#include "platform/autoproxy.h"

#include "platform/internetsettings.h"

#include <duktape.h>

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

constexpr size_t kMaxScript = 1024 * 1024;
constexpr size_t kMaxAnswer = 64 * 1024;
constexpr uint32_t kDefaultTimeoutMs = 2000;
constexpr size_t kDefaultMemory = 32 * 1024 * 1024;
// Evaluations still running after their caller gave up on them. Work inside one of duktape's own
// built-ins is not interrupted; while this many linger, new evaluations are refused at once.
constexpr int kMaxLingering = 4;
// How many byte comparisons shExpMatch makes between two looks at the clock.
constexpr size_t kMatchSteps = 1 << 20;
// A script's error for the log: long enough for the message of any real failure, never a dump;
// its line is told after at most kMaxErrorMessage bytes of its message.
constexpr size_t kMaxErrorText = 240;
constexpr size_t kMaxErrorMessage = 200;

std::atomic<int64_t (*)()> g_clock { nullptr };
std::atomic<uint32_t> g_timeoutMs { kDefaultTimeoutMs };
std::atomic<size_t> g_memory { kDefaultMemory };
std::atomic<int> g_workers { 0 };
std::atomic<int> g_lingering { 0 };

struct ThreadState
{
    std::string script;
    bool loaded = false;
    const JQVAutoProxyHelperVtbl* helpers = nullptr;
};
thread_local ThreadState t_state;
// The script's own error of the thread's last failed evaluation.
thread_local std::string t_lastError;

// Every block of a script heap, so that a heap abandoned by the fatal handler can still be freed.
union BlockHeader {
    struct
    {
        BlockHeader* prev;
        BlockHeader* next;
        size_t size;
    } link;
    std::max_align_t align;
};

// The state of one evaluation. Plain data: the fatal handler leaves through longjmp.
struct Evaluation
{
    BlockHeader* blocks;
    size_t used;
    size_t cap;
    // steady_clock, in nanoseconds.
    int64_t deadline;
    std::jmp_buf fatal;
    const JQVAutoProxyHelperVtbl* helpers;
    char* answer;
    // Why the script failed, on one line; empty when it did not.
    char error[kMaxErrorText + 1];
};

int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool pastDeadline(const Evaluation* e)
{
    return steadyNow() >= e->deadline;
}

void unlinkBlock(Evaluation* e, BlockHeader* b)
{
    if (b->link.prev)
        b->link.prev->link.next = b->link.next;
    else
        e->blocks = b->link.next;
    if (b->link.next)
        b->link.next->link.prev = b->link.prev;
}

void linkBlock(Evaluation* e, BlockHeader* b)
{
    b->link.prev = nullptr;
    b->link.next = e->blocks;
    if (e->blocks)
        e->blocks->link.prev = b;
    e->blocks = b;
}

// Past the deadline the heap is given up at its next allocation: a refused block would only make
// the engine collect its whole heap again and again (ten full collections per block, each of them
// long for a heap full of small objects) before it gives up, long after the caller has.
// The evaluation leaves through the fatal path, which frees the heap block by block.
[[noreturn]] void abandonAtDeadline(Evaluation* e)
{
    std::snprintf(e->error, sizeof e->error, "Out of time.");
    std::longjmp(e->fatal, 1);
}

void* heapAlloc(void* udata, duk_size_t size)
{
    auto* e = static_cast<Evaluation*>(udata);
    // Past the deadline nothing more is handed out, so that built-ins that allocate as they go end too.
    if (size != 0 && pastDeadline(e))
        abandonAtDeadline(e);
    if (size == 0 || size > e->cap - e->used)
        return nullptr;
    auto* b = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!b)
        return nullptr;
    b->link.size = size;
    linkBlock(e, b);
    e->used += size;
    return b + 1;
}

void heapFree(void* udata, void* pointer)
{
    if (!pointer)
        return;
    auto* e = static_cast<Evaluation*>(udata);
    BlockHeader* b = static_cast<BlockHeader*>(pointer) - 1;
    unlinkBlock(e, b);
    e->used -= b->link.size;
    std::free(b);
}

void* heapRealloc(void* udata, void* pointer, duk_size_t size)
{
    if (!pointer)
        return heapAlloc(udata, size);
    if (size == 0) {
        heapFree(udata, pointer);
        return nullptr;
    }
    auto* e = static_cast<Evaluation*>(udata);
    BlockHeader* b = static_cast<BlockHeader*>(pointer) - 1;
    const size_t old = b->link.size;
    if (size > old && pastDeadline(e))
        abandonAtDeadline(e);
    if (size > old && size - old > e->cap - e->used)
        return nullptr;
    unlinkBlock(e, b);
    auto* moved = static_cast<BlockHeader*>(std::realloc(b, sizeof(BlockHeader) + size));
    if (!moved) {
        linkBlock(e, b);
        return nullptr;
    }
    moved->link.size = size;
    linkBlock(e, moved);
    e->used = e->used - old + size;
    return moved + 1;
}

// Keeps the text, cut short on a character boundary and with control characters as blanks, so
// that it stays one log line, and the line it was raised on when known.
void keepError(Evaluation* e, const char* text, size_t length, long line = 0)
{
    size_t n = std::min(length, kMaxErrorMessage);
    while (n > 0 && n < length && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        e->error[i] = c < 0x20 || c == 0x7f ? ' ' : char(c);
    }
    e->error[n] = 0;
    char where[32] = {};
    const int w = line > 0 ? std::snprintf(where, sizeof where, " (line %ld)", line) : 0;
    // A syntax error's message tells its line itself.
    if (w > 0 && !(n >= size_t(w) && std::strcmp(e->error + n - size_t(w), where) == 0))
        std::snprintf(e->error + n, sizeof e->error - n, "%s", where);
}

[[noreturn]] void heapFatal(void* udata, const char* message)
{
    auto* e = static_cast<Evaluation*>(udata);
    char text[kMaxErrorText + 1];
    const int length = std::snprintf(text, sizeof text, "Fatal error: %s", message ? message : "unknown");
    keepError(e, text, length > 0 ? std::min(size_t(length), sizeof text - 1) : 0);
    std::longjmp(e->fatal, 1);
}

Evaluation* evaluationOf(duk_context* ctx)
{
    duk_memory_functions functions;
    duk_get_memory_functions(ctx, &functions);
    return static_cast<Evaluation*>(functions.udata);
}

// The native functions below leave through longjmp when duktape throws: they hold nothing that
// needs a destructor.

// Throws once the evaluation's time is up; the script cannot go on, since every later step throws too.
void requireTime(duk_context* ctx)
{
    if (pastDeadline(evaluationOf(ctx)))
        duk_error(ctx, DUK_ERR_RANGE_ERROR, "execution timeout");
}

bool isDottedIPv4(const char* text)
{
    in_addr address;
    return inet_pton(AF_INET, text, &address) == 1;
}

// A name to look up: null when the argument is no string (null from a failed dnsResolve, say: no
// name "null" is asked for) or does not fit a host name.
const char* hostArgument(duk_context* ctx, duk_idx_t index)
{
    duk_size_t length = 0;
    const char* text = duk_get_lstring(ctx, index, &length);
    return text && length > 0 && length <= 255 && std::strlen(text) == length ? text : nullptr;
}

// The argument's text as the script's String() gives it; null when that is no dotted IPv4 address.
const char* addressArgument(duk_context* ctx, duk_idx_t index)
{
    duk_size_t length = 0;
    const char* text = duk_to_lstring(ctx, index, &length);
    return std::strlen(text) == length && isDottedIPv4(text) ? text : nullptr;
}

duk_ret_t pacIsPlainHostName(duk_context* ctx)
{
    duk_push_boolean(ctx, std::strchr(duk_require_string(ctx, 0), '.') == nullptr);
    return 1;
}

duk_ret_t pacDnsDomainIs(duk_context* ctx)
{
    duk_size_t hostLength = 0;
    duk_size_t domainLength = 0;
    const char* host = duk_require_lstring(ctx, 0, &hostLength);
    const char* domain = duk_require_lstring(ctx, 1, &domainLength);
    duk_push_boolean(
        ctx, hostLength >= domainLength && strncasecmp(host + hostLength - domainLength, domain, domainLength) == 0);
    return 1;
}

duk_ret_t pacLocalHostOrDomainIs(duk_context* ctx)
{
    if (duk_is_null_or_undefined(ctx, 0) || duk_is_null_or_undefined(ctx, 1)) {
        duk_push_false(ctx);
        return 1;
    }
    const char* host = duk_to_string(ctx, 0);
    const char* full = duk_to_string(ctx, 1);
    const size_t length = std::strlen(host);
    const bool same = strcasecmp(host, full) == 0;
    const bool prefix = !std::strchr(host, '.') && strncasecmp(full, host, length) == 0 && full[length] == '.';
    duk_push_boolean(ctx, same || prefix);
    return 1;
}

// Name look-ups may block: each one first checks that the evaluation still has time, so that all
// of them together share its one deadline.
duk_ret_t pacIsResolvable(duk_context* ctx)
{
    const char* host = hostArgument(ctx, 0);
    requireTime(ctx);
    const JQVAutoProxyHelperVtbl* helpers = evaluationOf(ctx)->helpers;
    duk_push_boolean(ctx, host && helpers && helpers->IsResolvable && helpers->IsResolvable(host));
    return 1;
}

// The host's IPv4 address text through the helper table; false when it has none.
bool resolve(const JQVAutoProxyHelperVtbl* helpers, const char* host, char* out, uint32_t size)
{
    if (isDottedIPv4(host)) {
        std::snprintf(out, size, "%s", host);
        return true;
    }
    uint32_t length = size;
    return helpers && helpers->ResolveHostName && helpers->ResolveHostName(host, out, &length) == 0
        && std::memchr(out, 0, size) != nullptr;
}

duk_ret_t pacDnsResolve(duk_context* ctx)
{
    const char* host = hostArgument(ctx, 0);
    requireTime(ctx);
    char address[64] = {};
    if (host && resolve(evaluationOf(ctx)->helpers, host, address, sizeof address))
        duk_push_string(ctx, address);
    else
        duk_push_null(ctx);
    return 1;
}

duk_ret_t pacMyIpAddress(duk_context* ctx)
{
    requireTime(ctx);
    const JQVAutoProxyHelperVtbl* helpers = evaluationOf(ctx)->helpers;
    char address[64] = {};
    uint32_t size = sizeof address;
    if (helpers && helpers->GetIPAddress && helpers->GetIPAddress(address, &size) == 0
        && std::memchr(address, 0, sizeof address))
        duk_push_string(ctx, address);
    else
        duk_push_string(ctx, "127.0.0.1");
    return 1;
}

// A name is looked up only for a valid network and mask; any other value counts by its text when
// that is an address, so that isInNet(dnsResolve(host), ...) is false for a host without one.
duk_ret_t pacIsInNet(duk_context* ctx)
{
    const char* host = duk_is_string(ctx, 0) ? hostArgument(ctx, 0) : addressArgument(ctx, 0);
    const char* network = addressArgument(ctx, 1);
    const char* mask = addressArgument(ctx, 2);
    requireTime(ctx);
    const JQVAutoProxyHelperVtbl* helpers = evaluationOf(ctx)->helpers;
    char address[64] = {};
    duk_push_boolean(ctx,
        host && network && mask && helpers && helpers->IsInNet && resolve(helpers, host, address, sizeof address)
            && helpers->IsInNet(address, network, mask));
    return 1;
}

duk_ret_t pacDnsDomainLevels(duk_context* ctx)
{
    int levels = 0;
    for (const char* p = duk_require_string(ctx, 0); *p; ++p)
        levels += *p == '.';
    duk_push_int(ctx, levels);
    return 1;
}

duk_ret_t pacConvertAddr(duk_context* ctx)
{
    in_addr address;
    const uint32_t value = inet_pton(AF_INET, duk_require_string(ctx, 0), &address) == 1 ? ntohl(address.s_addr) : 0;
    duk_push_uint(ctx, value);
    return 1;
}

// Shell expression: "*" any run, "?" any one byte, everything else itself. The pattern is cut at
// its stars; each piece between two stars is taken at its leftmost place after the piece before,
// which is where a match is found if there is one, so no piece is tried twice: no backtracking.

bool pieceAt(const char* text, const char* piece, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (piece[i] != '?' && piece[i] != text[i])
            return false;
    }
    return true;
}

// The leftmost place at or after from where the piece stands in text[0, end).
bool findPiece(
    duk_context* ctx, const char* text, size_t end, size_t from, const char* piece, size_t length, size_t* at)
{
    if (end - from < length)
        return false;
    if (!std::memchr(piece, '?', length)) {
        // Linear in both lengths.
        const void* found = memmem(text + from, end - from, piece, length);
        *at = found ? size_t(static_cast<const char*>(found) - text) : 0;
        return found != nullptr;
    }
    if (length <= 64) {
        // Shift-and: one pass over the text, each bit a prefix of the piece that matches so far.
        uint64_t masks[256];
        uint64_t wild = 0;
        for (size_t i = 0; i < length; ++i)
            wild |= piece[i] == '?' ? uint64_t(1) << i : 0;
        for (uint64_t& mask : masks)
            mask = wild;
        for (size_t i = 0; i < length; ++i) {
            if (piece[i] != '?')
                masks[static_cast<unsigned char>(piece[i])] |= uint64_t(1) << i;
        }
        const uint64_t whole = uint64_t(1) << (length - 1);
        uint64_t state = 0;
        for (size_t j = from; j < end; ++j) {
            state = ((state << 1) | 1) & masks[static_cast<unsigned char>(text[j])];
            if (state & whole) {
                *at = j + 1 - length;
                return true;
            }
        }
        return false;
    }
    // A long piece with "?" in it: tried place by place, within the evaluation's time.
    size_t steps = 0;
    for (size_t p = from; p + length <= end; ++p) {
        if (pieceAt(text + p, piece, length)) {
            *at = p;
            return true;
        }
        steps += length;
        if (steps >= kMatchSteps) {
            steps = 0;
            requireTime(ctx);
        }
    }
    return false;
}

bool shellMatch(duk_context* ctx, const char* text, size_t n, const char* pattern, size_t m)
{
    const char* firstStar = static_cast<const char*>(std::memchr(pattern, '*', m));
    if (!firstStar)
        return n == m && pieceAt(text, pattern, m);
    const size_t prefix = size_t(firstStar - pattern);
    const char* lastStar = static_cast<const char*>(memrchr(pattern, '*', m));
    const size_t suffix = m - size_t(lastStar - pattern) - 1;
    if (n < prefix + suffix || !pieceAt(text, pattern, prefix) || !pieceAt(text + n - suffix, lastStar + 1, suffix))
        return false;
    const size_t end = n - suffix;
    size_t position = prefix;
    for (const char* piece = firstStar + 1; piece < lastStar;) {
        const char* star = static_cast<const char*>(std::memchr(piece, '*', size_t(lastStar - piece) + 1));
        const size_t length = size_t(star - piece);
        size_t at = 0;
        if (length > 0) {
            if (!findPiece(ctx, text, end, position, piece, length, &at))
                return false;
            position = at + length;
        }
        piece = star + 1;
    }
    return true;
}

// Both arguments by their text, as a regular expression's test() takes any value.
duk_ret_t pacShExpMatch(duk_context* ctx)
{
    duk_size_t textLength = 0;
    duk_size_t patternLength = 0;
    const char* text = duk_to_lstring(ctx, 0, &textLength);
    const char* pattern = duk_to_lstring(ctx, 1, &patternLength);
    duk_push_boolean(ctx, shellMatch(ctx, text, textLength, pattern, patternLength));
    return 1;
}

// The current time broken down, in UTC when the last argument is "GMT"; the count of the other
// arguments.
duk_idx_t nowFor(duk_context* ctx, std::tm* out)
{
    duk_idx_t count = duk_get_top(ctx);
    bool gmt = false;
    if (count > 0 && duk_is_string(ctx, count - 1) && std::strcmp(duk_get_string(ctx, count - 1), "GMT") == 0) {
        gmt = true;
        --count;
    }
    int64_t (*clock)() = g_clock.load();
    const time_t now = clock ? time_t(clock()) : std::time(nullptr);
    if (gmt)
        gmtime_r(&now, out);
    else
        localtime_r(&now, out);
    return count;
}

int dayIndex(const char* name)
{
    static const char* const days[] = { "SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT" };
    for (int i = 0; i < 7; ++i) {
        if (name && std::strcmp(name, days[i]) == 0)
            return i;
    }
    return -1;
}

int monthIndex(const char* name)
{
    static const char* const months[]
        = { "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC" };
    for (int i = 0; i < 12; ++i) {
        if (name && std::strcmp(name, months[i]) == 0)
            return i;
    }
    return -1;
}

// Whether value lies in [first, last], the range wrapping around when first is after last.
bool inRange(long value, long first, long last)
{
    return first <= last ? first <= value && value <= last : value >= first || value <= last;
}

duk_ret_t pacWeekdayRange(duk_context* ctx)
{
    std::tm now {};
    const duk_idx_t count = nowFor(ctx, &now);
    const int first = count > 0 ? dayIndex(duk_get_string(ctx, 0)) : -1;
    const int last = count > 1 ? dayIndex(duk_get_string(ctx, 1)) : first;
    duk_push_boolean(ctx, first >= 0 && last >= 0 && inRange(now.tm_wday, first, last));
    return 1;
}

// dateRange's arguments: days (1 to 31), month names and years (above 31), one point or two.
duk_ret_t pacDateRange(duk_context* ctx)
{
    std::tm now {};
    const duk_idx_t count = nowFor(ctx, &now);
    if (count < 1 || count > 6 || (count > 1 && count % 2 != 0)) {
        duk_push_false(ctx);
        return 1;
    }
    // Per point: day, month, year, or -1 when not given.
    long point[2][3] = { { -1, -1, -1 }, { -1, -1, -1 } };
    const duk_idx_t half = count == 1 ? 1 : count / 2;
    for (duk_idx_t i = 0; i < count; ++i) {
        long* p = point[i / half];
        if (duk_is_string(ctx, i)) {
            const int month = monthIndex(duk_get_string(ctx, i));
            if (month < 0) {
                duk_push_false(ctx);
                return 1;
            }
            p[1] = month;
        } else if (duk_is_number(ctx, i)) {
            const double value = duk_get_number(ctx, i);
            if (value >= 1 && value <= 31)
                p[0] = long(value);
            else if (value > 31 && value < 100000)
                p[2] = long(value);
            else {
                duk_push_false(ctx);
                return 1;
            }
        }
    }
    const long today[3] = { now.tm_mday, now.tm_mon, now.tm_year + 1900L };
    if (count == 1) {
        for (int f = 0; f < 3; ++f) {
            if (point[0][f] >= 0) {
                duk_push_boolean(ctx, point[0][f] == today[f]);
                return 1;
            }
        }
    }
    // Compare the fields both points give, year first.
    long first = 0;
    long last = 0;
    long value = 0;
    bool wraps = true;
    const long scale[3] = { 1, 100, 10000 };
    for (int f = 0; f < 3; ++f) {
        if ((point[0][f] >= 0) != (point[1][f] >= 0)) {
            duk_push_false(ctx);
            return 1;
        }
        if (point[0][f] >= 0) {
            first += point[0][f] * scale[f];
            last += point[1][f] * scale[f];
            value += today[f] * scale[f];
            wraps = wraps && f != 2;
        }
    }
    duk_push_boolean(ctx, wraps ? inRange(value, first, last) : first <= value && value <= last);
    return 1;
}

duk_ret_t pacTimeRange(duk_context* ctx)
{
    std::tm now {};
    const duk_idx_t count = nowFor(ctx, &now);
    long a[6] = {};
    for (duk_idx_t i = 0; i < count && i < 6; ++i)
        a[i] = duk_is_number(ctx, i) ? long(duk_get_number(ctx, i)) : -1;
    const long seconds = now.tm_hour * 3600L + now.tm_min * 60L + now.tm_sec;
    bool result = false;
    if (count == 1)
        result = now.tm_hour == a[0];
    else if (count == 2)
        result = inRange(seconds, a[0] * 3600, a[1] * 3600 + 3599);
    else if (count == 4)
        result = inRange(seconds, a[0] * 3600 + a[1] * 60, a[2] * 3600 + a[3] * 60 + 59);
    else if (count == 6)
        result = inRange(seconds, a[0] * 3600 + a[1] * 60 + a[2], a[3] * 3600 + a[4] * 60 + a[5]);
    duk_push_boolean(ctx, result);
    return 1;
}

duk_ret_t pacAlert(duk_context*)
{
    return 0;
}

struct NativeFunction
{
    const char* name;
    duk_c_function function;
    duk_idx_t arguments;
};

const NativeFunction kFunctions[] = {
    { "isPlainHostName", pacIsPlainHostName, 1 },
    { "dnsDomainIs", pacDnsDomainIs, 2 },
    { "localHostOrDomainIs", pacLocalHostOrDomainIs, 2 },
    { "isResolvable", pacIsResolvable, 1 },
    { "isInNet", pacIsInNet, 3 },
    { "dnsResolve", pacDnsResolve, 1 },
    { "myIpAddress", pacMyIpAddress, 0 },
    { "dnsDomainLevels", pacDnsDomainLevels, 1 },
    { "convert_addr", pacConvertAddr, 1 },
    { "shExpMatch", pacShExpMatch, 2 },
    { "weekdayRange", pacWeekdayRange, DUK_VARARGS },
    { "dateRange", pacDateRange, DUK_VARARGS },
    { "timeRange", pacTimeRange, DUK_VARARGS },
    { "alert", pacAlert, DUK_VARARGS },
};

void freeAll(Evaluation* e)
{
    while (BlockHeader* b = e->blocks) {
        e->blocks = b->link.next;
        std::free(b);
    }
    e->used = 0;
}

// The error on top of the stack as its text and the line it was raised on (0 when the script does
// not know it).
duk_ret_t describeError(duk_context* ctx, void*)
{
    duk_int_t line = 0;
    if (duk_is_error(ctx, -1)) {
        duk_get_prop_string(ctx, -1, "lineNumber");
        line = duk_get_int_default(ctx, -1, 0);
        duk_pop(ctx);
    }
    duk_safe_to_string(ctx, -1);
    duk_push_int(ctx, line);
    return 2;
}

void keepScriptError(Evaluation* e, duk_context* ctx)
{
    duk_size_t length = 0;
    const char* text = duk_safe_call(ctx, describeError, nullptr, 1, 2) == DUK_EXEC_SUCCESS
        ? duk_get_lstring(ctx, -2, &length)
        : nullptr;
    // Past the deadline nothing more can be allocated to describe it.
    if (text)
        keepError(e, text, length, long(duk_get_int(ctx, -1)));
    else
        std::snprintf(e->error, sizeof e->error, "%s", pastDeadline(e) ? "Out of time." : "Error.");
}

// Runs the script and its FindProxyForURL in a heap of its own; the answer is left in e->answer
// (malloc'd), and why it failed in e->error. Plain C style: duktape's errors and the fatal handler
// leave by longjmp.
bool runScript(Evaluation* e, const char* script, size_t length, const char* url, const char* host)
{
    duk_context* volatile ctx = nullptr;
    if (setjmp(e->fatal) != 0) {
        // The heap is abandoned half-way: its memory goes back block by block.
        freeAll(e);
        return false;
    }
    ctx = duk_create_heap(heapAlloc, heapRealloc, heapFree, e, heapFatal);
    if (!ctx)
        return false;
    for (const NativeFunction& f : kFunctions) {
        duk_push_c_function(ctx, f.function, f.arguments);
        duk_put_global_string(ctx, f.name);
    }
    bool ok = false;
    duk_push_lstring(ctx, script, length);
    duk_push_string(ctx, "proxy.pac");
    if (duk_pcompile(ctx, 0) != 0 || duk_pcall(ctx, 0) != DUK_EXEC_SUCCESS) {
        keepScriptError(e, ctx);
    } else {
        duk_pop(ctx);
        if (!duk_get_global_string(ctx, "FindProxyForURL") || !duk_is_function(ctx, -1)) {
            std::snprintf(e->error, sizeof e->error, "FindProxyForURL is not a function.");
        } else {
            duk_push_string(ctx, url);
            duk_push_string(ctx, host);
            if (duk_pcall(ctx, 2) != DUK_EXEC_SUCCESS) {
                keepScriptError(e, ctx);
            } else if (!duk_is_string(ctx, -1)) {
                std::snprintf(e->error, sizeof e->error, "FindProxyForURL answered with no string.");
            } else {
                duk_size_t size = 0;
                const char* text = duk_get_lstring(ctx, -1, &size);
                if (size < kMaxAnswer && std::strlen(text) == size) {
                    e->answer = strndup(text, size);
                    ok = e->answer != nullptr;
                } else {
                    std::snprintf(e->error, sizeof e->error, "FindProxyForURL answered with an unusable string.");
                }
            }
        }
    }
    duk_destroy_heap(ctx);
    return ok;
}

bool readScript(const char* file, std::string* out)
{
    FILE* f = std::fopen(file, "rb");
    if (!f)
        return false;
    std::string text;
    char block[16384];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0 && text.size() <= kMaxScript)
        text.append(block, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || text.size() > kMaxScript) {
        errno = failed ? EIO : EFBIG;
        return false;
    }
    *out = std::move(text);
    return true;
}

} // namespace

extern "C" int halvard_duk_exec_timeout(void* udata)
{
    // Heaps made without an evaluation (the default allocator) have no deadline.
    const auto* e = static_cast<const Evaluation*>(udata);
    return e && pastDeadline(e);
}

bool JQVInternetInitializeAutoProxyDll(
    uint32_t, const char* file, const char*, JQVAutoProxyHelperFunctions* helpers, JQVAutoProxyScriptBuffer* buffer)
{
    std::string script;
    if (buffer && buffer->script) {
        if (buffer->length > kMaxScript) {
            errno = EFBIG;
            return false;
        }
        script.assign(buffer->script, buffer->length);
    } else if (!file || !readScript(file, &script)) {
        if (!file)
            errno = EINVAL;
        return false;
    }
    t_state.script = std::move(script);
    t_state.helpers = helpers ? helpers->lpVtbl : nullptr;
    t_state.loaded = true;
    return true;
}

bool JQVInternetDeInitializeAutoProxyDll(const char*, uint32_t)
{
    t_state = ThreadState {};
    return true;
}

namespace {

// One evaluation on a thread of its own, so that its caller returns at the deadline whatever the
// script does, even inside a built-in that never looks at the clock. The side that finishes last,
// the caller or the worker, frees it.
struct Job
{
    std::string script;
    std::string url;
    std::string host;
    Evaluation e {};
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    bool ok = false;
};

void work(Job* job)
{
    const bool ok = runScript(&job->e, job->script.data(), job->script.size(), job->url.c_str(), job->host.c_str());
    bool abandoned = false;
    {
        std::lock_guard<std::mutex> guard(job->mutex);
        job->ok = ok;
        job->done = true;
        abandoned = job->abandoned;
        job->finished.notify_all();
    }
    if (abandoned) {
        std::free(job->e.answer);
        delete job;
        g_lingering.fetch_sub(1);
    }
    g_workers.fetch_sub(1);
}

} // namespace

bool JQVInternetGetProxyInfo(
    const char* url, uint32_t urlLength, const char* host, uint32_t hostLength, char** list, uint32_t* listLength)
{
    t_lastError.clear();
    if (!t_state.loaded || !url || !host || !list || !listLength || urlLength == 0 || hostLength == 0
        || std::strlen(url) >= urlLength || std::strlen(host) >= hostLength) {
        errno = EINVAL;
        return false;
    }
    if (g_lingering.load() >= kMaxLingering) {
        errno = EBUSY;
        return false;
    }
    auto* job = new Job;
    job->script = t_state.script;
    job->url = url;
    job->host = host;
    job->e.cap = g_memory.load();
    job->e.helpers = t_state.helpers;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_timeoutMs.load());
    job->e.deadline = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    g_workers.fetch_add(1);
    try {
        std::thread(work, job).detach();
    } catch (const std::system_error&) {
        delete job;
        g_workers.fetch_sub(1);
        errno = EAGAIN;
        return false;
    }
    std::unique_lock<std::mutex> lock(job->mutex);
    if (!job->finished.wait_until(lock, deadline, [job] { return job->done; })) {
        // The worker frees what it holds once it stops.
        job->abandoned = true;
        g_lingering.fetch_add(1);
        errno = ETIMEDOUT;
        return false;
    }
    lock.unlock();
    char* answer = job->e.answer;
    const bool ok = job->ok;
    t_lastError = job->e.error;
    delete job;
    if (!ok) {
        std::free(answer);
        errno = ENOEXEC;
        return false;
    }
    const size_t size = std::strlen(answer) + 1;
    if (*list && *listLength >= size) {
        std::memcpy(*list, answer, size);
        std::free(answer);
    } else {
        *list = answer;
    }
    *listLength = uint32_t(size);
    return true;
}

uint32_t JQVGetProxyScriptError(char* buffer, uint32_t size)
{
    if (buffer && size > 0)
        std::snprintf(buffer, size, "%s", t_lastError.c_str());
    return uint32_t(t_lastError.size());
}

int JQVAutoProxyRunningEvaluations()
{
    return g_workers.load();
}

void JQVAutoProxySetClock(int64_t (*now)())
{
    g_clock.store(now);
}

void JQVAutoProxySetLimits(uint32_t timeoutMs, size_t memoryBytes)
{
    g_timeoutMs.store(timeoutMs ? timeoutMs : kDefaultTimeoutMs);
    g_memory.store(memoryBytes ? memoryBytes : kDefaultMemory);
}
