/*
 * Converts between 100 ns FILETIME counts, broken-down JQVDateTime records and text in date-time,
 * HTTP and duration forms, and supplies the clocks and time-zone bias behind them. Clock readings
 * go through one replaceable source table, and the bias is cached under a lock that JQVTimeInit
 * creates and JQVTimeShutdown removes. Parsers and formatters are templates over the character
 * type, with the Text traits supplying literals and number readers, and the public A and W
 * functions are thin wrappers around them. FILETIME variants go by way of a JQVDateTime. String
 * members pack their input into a Job, which runJob formats when the string operations call it
 * back.
 */
#include "runtime/jqvtime.h"

#include "runtime/jqvcriticalsection.h"
#include "runtime/jqvformat.h"
#include "runtime/jqvnumconv.h"

#include <atomic>
#include <ctime>
#include <type_traits>

namespace {

// All tick constants count 100 ns units, so a day is 24 * 36000000000 = 864000000000 ticks.
constexpr uint64_t kTicksPerMs = 10000;
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kTicksPerMinute = 600000000;
constexpr uint64_t kTicksPerHour = 36000000000ull;
constexpr uint64_t kTicksPerDay = 864000000000ull;
// In milliseconds, because it is compared with JQVGetTickCount and not with FILETIME ticks.
constexpr uint32_t kBiasRefreshMs = 60000;

// Seconds are scaled to ticks and nanoseconds divided by 100, so anything finer than one tick is
// dropped. A clock set before 1970 reports the epoch, since a negative tv_sec would turn into a
// huge count in the unsigned cast.
JQVFileTime systemClock()
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    if (ts.tv_sec < 0)
        return JQV_FILETIME_UNIX_EPOCH;
    return JQV_FILETIME_UNIX_EPOCH + static_cast<uint64_t>(ts.tv_sec) * kTicksPerSecond
        + static_cast<uint64_t>(ts.tv_nsec) / 100;
}

// The C library's offset of local time from UTC, daylight time included.
int64_t systemBias()
{
    // localtime_r need not reread the time-zone setting by itself, so tzset comes first to pick up
    // a change made while the process runs.
    tzset();
    const time_t now = time(nullptr);
    tm local {};
    if (!localtime_r(&now, &local))
        return 0;
    // tm_gmtoff is seconds east of UTC while the bias is UTC minus local time, hence the sign
    // change. One hour east gives 3600, which becomes -36000000000.
    return -static_cast<int64_t>(local.tm_gmtoff) * static_cast<int64_t>(kTicksPerSecond);
}

// CLOCK_MONOTONIC does not jump when the wall clock is set, so differences between two readings
// measure elapsed time.
uint64_t monotonicMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Keeps the low 32 bits of the millisecond count, which therefore wraps about every 49.7 days.
// Callers must compare readings by unsigned subtraction.
uint32_t systemTick()
{
    return static_cast<uint32_t>(monotonicMs());
}

// The entries are positional and must stay in the order of the fields of JQVTimeSource.
const JQVTimeSource kSystemSource = { &systemClock, &systemBias, &systemTick, &monotonicMs };
// Holds only a pointer. It is atomic so that a source can be swapped while other threads read the
// clock.
std::atomic<const JQVTimeSource*> g_source { &kSystemSource };

// Guards g_lastRefresh and the decision to refresh the bias, so that threads arriving together
// after the interval make one query between them.
JQVCriticalSection g_timeLock;
// True between JQVTimeInit and JQVTimeShutdown; the lock may be entered only while this is set.
bool g_timeLockAlive = false;
uint32_t g_lastRefresh = 0;
// Written under g_timeLock but read after the lock is left, which is why it is atomic.
std::atomic<int64_t> g_cachedBias { 0 };

// Days from 1601-01-01 to the given civil date (proleptic Gregorian).
int64_t daysSince1601(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before. This puts
    // the leap day at the very end of a year, where it does not shift the other months.
    y -= m <= 2;
    // An era is 400 years, or 146097 days, after which the calendar repeats. The adjustment for
    // negative years makes the division round down instead of towards zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5 = 306.
    // Adding -3 to the unsigned month wraps round to the intended m - 3.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 in this count. For that date era is 4 and doe 135080,
    // and 584388 + 135080 - 719468 = 0.
    const int64_t daysSince1970 = era * 146097 + static_cast<int64_t>(doe) - 719468;
    // 134774 days lie between 1601-01-01 and 1970-01-01, so 1601-01-01 itself comes out as 0.
    return daysSince1970 + 134774;
}

bool isLeap(unsigned y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table without a check; JQVDateTimeToFileTime tests
// the month before it calls this.
unsigned daysInMonth(unsigned y, unsigned m)
{
    static const unsigned days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Left undefined, so using the templates with a character type other than the two below fails to
// compile.
template <class C> struct Text;

template <> struct Text<char>
{
    static uint32_t toU32(const char* p, const char** end) { return JQVStrToUInt32A(p, 10, end); }
    static uint64_t toU64(const char* p, const char** end) { return JQVStrToUInt64A(p, 10, end); }
    static bool isSpace(char c) { return JQVIsSpaceA(static_cast<unsigned char>(c)); }
    // Lets the char parser accept a dash as well as a blank around the month of the comma form, as
    // in "Sun, 06-Nov-1994". The char16_t parser takes blanks only.
    static constexpr bool dashSeparates = true;
    static constexpr const char* dateTime = "%04u-%02u-%02u %02u:%02u:%02u.%03u";
    static constexpr const char* dateTimeHundredths = "%04u-%02u-%02u %02u:%02u:%02u'%02u";
    static constexpr const char* dateOnly = "%04u-%02u-%02u";
    static constexpr const char* httpDate = "%s, %02u %s %04u %02u:%02u:%02u GMT";
    // Indexed by formatDuration: 1 is added for a milliseconds part and 2 for a days part, so the
    // order of the four entries matters.
    static constexpr const char* durations[4] = { "%02llu:%02llu:%02llu", "%02llu:%02llu:%02llu.%03llu",
        "%llu:%02llu:%02llu:%02llu", "%llu:%02llu:%02llu:%02llu.%03llu" };
    // The abbreviations are each three characters long, which readMonth and parseHttpDateBody rely
    // on when they step over a match. Sunday comes first, to agree with dayOfWeek 0.
    static constexpr const char* weekdays[7] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static constexpr const char* weekdayNames[7]
        = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
    static constexpr const char* months[12]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    static constexpr const char* gmt = " GMT";
    template <class... A> static size_t format(char* buffer, size_t size, const char* f, A... args)
    {
        return JQVFormatA(buffer, size, f, args...);
    }
};

// Must offer the same member names as the char version, because the templates below are written
// once against both.
template <> struct Text<char16_t>
{
    static uint32_t toU32(const char16_t* p, const char16_t** end) { return JQVStrToUInt32W(p, 10, end); }
    static uint64_t toU64(const char16_t* p, const char16_t** end) { return JQVStrToUInt64W(p, 10, end); }
    static bool isSpace(char16_t c) { return JQVIsSpaceW(c); }
    static constexpr bool dashSeparates = false;
    static constexpr const char16_t* dateTime = u"%04u-%02u-%02u %02u:%02u:%02u.%03u";
    static constexpr const char16_t* dateTimeHundredths = u"%04u-%02u-%02u %02u:%02u:%02u'%02u";
    static constexpr const char16_t* dateOnly = u"%04u-%02u-%02u";
    static constexpr const char16_t* httpDate = u"%s, %02u %s %04u %02u:%02u:%02u GMT";
    static constexpr const char16_t* durations[4] = { u"%02llu:%02llu:%02llu", u"%02llu:%02llu:%02llu.%03llu",
        u"%llu:%02llu:%02llu:%02llu", u"%llu:%02llu:%02llu:%02llu.%03llu" };
    static constexpr const char16_t* weekdays[7] = { u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat" };
    static constexpr const char16_t* weekdayNames[7]
        = { u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday" };
    static constexpr const char16_t* months[12]
        = { u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec" };
    static constexpr const char16_t* gmt = u" GMT";
    template <class... A> static size_t format(char16_t* buffer, size_t size, const char16_t* f, A... args)
    {
        return JQVFormatW(buffer, size, f, args...);
    }
};

// Length of the prefix when the text starts with it (case-sensitive), else 0.
template <class C> size_t startsWith(const C* text, const C* prefix)
{
    size_t n = 0;
    while (prefix[n]) {
        // A text shorter than the prefix stops here at its terminator, so nothing past its end is
        // read.
        if (text[n] != prefix[n])
            return 0;
        ++n;
    }
    return n;
}

// Returns the index of the first name that the text starts with, or -1. Only the prefix is
// compared, so "Sunday" also matches "Sun", and one lookup serves both the short and the long
// weekday forms.
template <class C> int findName(const C* text, const C* const* names, int count)
{
    for (int i = 0; i < count; ++i) {
        if (startsWith(text, names[i]))
            return i;
    }
    return -1;
}

template <class C> const C* skipBlanks(const C* p)
{
    while (Text<C>::isSpace(*p))
        ++p;
    return p;
}

// Reads a number that must lie in [low, high] and be followed by the given character (0: any).
template <class C> bool readField(const C*& p, uint32_t low, uint32_t high, C follow, uint32_t* value)
{
    // The caller's position moves only on success, past the follow character when one is given.
    // With "08:49" and follow ':' it ends at the 4.
    const C* q = p;
    const uint32_t v = Text<C>::toU32(p, &q);
    if (v < low || v > high || (follow && *q != follow))
        return false;
    *value = v;
    p = follow ? q + 1 : q;
    return true;
}

template <class C> bool parseDateTime(JQVDateTime* out, const C* text, const C** end, bool dateOnly)
{
    // The result is built in r and copied out at the end, so the caller gets either a whole record
    // or a cleared one. dayOfWeek stays 0, as this text form has none.
    JQVDateTime r {};
    const C* p = text;
    uint32_t year, month, day, hour, minute, second, ms = 0;
    // Each failure clears the output and leaves *end as it was.
    auto fail = [&] {
        *out = {};
        return false;
    };
    if (!p)
        return fail();
    p = skipBlanks(p);
    // The day is checked against 31 and not against the length of the month, so "2023-02-31"
    // passes here.
    if (!readField<C>(p, 1601, 9999, C('-'), &year) || !readField<C>(p, 1, 12, C('-'), &month)
        || !readField<C>(p, 1, 31, C(0), &day))
        return fail();
    // With dateOnly the parse ends right after the day, and whatever follows is left for the
    // caller to find through *end.
    if (!dateOnly) {
        if (*p != C(' '))
            return fail();
        ++p;
        if (!readField<C>(p, 0, 23, C(':'), &hour) || !readField<C>(p, 0, 59, C(':'), &minute)
            || !readField<C>(p, 0, 59, C(0), &second))
            return fail();
        // The digits after the dot are taken as a whole number of milliseconds and not as a
        // decimal fraction, so ".5" means 5 ms.
        if (*p == C('.')) {
            ++p;
            if (!readField<C>(p, 0, 999, C(0), &ms))
                return fail();
        } else if (*p == C('\'')) {
            // The apostrophe form carries hundredths of a second, scaled up below: '25 becomes 250
            // ms.
            ++p;
            if (!readField<C>(p, 0, 99, C(0), &ms))
                return fail();
            ms *= 10;
        } else if (*p != 0 && !Text<C>::isSpace(*p)) {
            // With no fraction, the seconds must be followed by the end of the text or a space, so
            // "12:30:45Z" is refused.
            return fail();
        }
        r.hour = static_cast<uint16_t>(hour);
        r.minute = static_cast<uint16_t>(minute);
        r.second = static_cast<uint16_t>(second);
        r.milliseconds = static_cast<uint16_t>(ms);
    }
    r.year = static_cast<uint16_t>(year);
    r.month = static_cast<uint16_t>(month);
    r.day = static_cast<uint16_t>(day);
    *out = r;
    if (end)
        *end = p;
    return true;
}

// " hh:mm:ss GMT" after the date of the two GMT forms.
template <class C> bool parseHttpTail(const C*& p, JQVDateTime& r)
{
    uint32_t hour, minute, second;
    if (*p != C(' '))
        return false;
    ++p;
    if (!readField<C>(p, 0, 23, C(':'), &hour) || !readField<C>(p, 0, 59, C(':'), &minute)
        || !readField<C>(p, 0, 59, C(0), &second))
        return false;
    // The zone text is required, and it is consumed, so *end lands after "GMT".
    const size_t n = startsWith(p, Text<C>::gmt);
    if (!n)
        return false;
    p += n;
    // The record is touched only once the whole tail has matched.
    r.hour = static_cast<uint16_t>(hour);
    r.minute = static_cast<uint16_t>(minute);
    r.second = static_cast<uint16_t>(second);
    return true;
}

template <class C> bool readMonth(const C*& p, uint32_t* month)
{
    const int m = findName(p, Text<C>::months, 12);
    if (m < 0)
        return false;
    *month = static_cast<uint32_t>(m + 1);
    // Steps over the three letters of the matched abbreviation.
    p += 3;
    return true;
}

template <class C> bool parseHttpDateBody(JQVDateTime& r, const C*& p)
{
    // All three HTTP forms begin with a weekday, so it is matched first. It goes into the record
    // as written and is not compared with the date.
    const int weekday = findName(p, Text<C>::weekdays, 7);
    if (weekday < 0)
        return false;
    r.dayOfWeek = static_cast<uint16_t>(weekday);
    uint32_t day, month, year, hour, minute, second;
    // The character after the three letters tells the forms apart: a blank, a comma, or the rest
    // of a full weekday name. Reading p[3] stays within the text, because the three characters
    // before it matched and at worst it is the terminator.
    if (p[3] == C(' ')) {
        // asctime: "Sun Nov  6 08:49:37 1994"
        p += 4;
        if (!readMonth(p, &month) || *p != C(' '))
            return false;
        ++p;
        // This form has the year after the time and no zone, so the time is read here and not by
        // parseHttpTail.
        if (!readField<C>(p, 1, 31, C(' '), &day) || !readField<C>(p, 0, 23, C(':'), &hour)
            || !readField<C>(p, 0, 59, C(':'), &minute) || !readField<C>(p, 0, 59, C(' '), &second)
            || !readField<C>(p, 1601, 9999, C(0), &year))
            return false;
        r.hour = static_cast<uint16_t>(hour);
        r.minute = static_cast<uint16_t>(minute);
        r.second = static_cast<uint16_t>(second);
    } else if (p[3] == C(',')) {
        // RFC 1123: "Sun, 06 Nov 1994 08:49:37 GMT"
        p += 4;
        // Consumes one separator. It captures p by reference, so the calls chained below share the
        // same position.
        auto separator = [&p] {
            if (*p == C(' ') || (Text<C>::dashSeparates && *p == C('-'))) {
                ++p;
                return true;
            }
            return false;
        };
        if (*p != C(' '))
            return false;
        ++p;
        // The && chain runs strictly left to right and each step advances p, so the order of the
        // calls is the layout of the text.
        if (!readField<C>(p, 1, 31, C(0), &day) || !separator() || !readMonth(p, &month) || !separator()
            || !readField<C>(p, 1601, 9999, C(0), &year) || !parseHttpTail(p, r))
            return false;
    } else {
        // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"
        const size_t n = startsWith(p, Text<C>::weekdayNames[weekday]);
        if (!n)
            return false;
        p += n;
        // The comma is tested first, so p[1] is read only when p is not already at the terminator.
        if (*p != C(',') || p[1] != C(' '))
            return false;
        p += 2;
        if (!readField<C>(p, 0, 31, C('-'), &day) || !readMonth(p, &month) || *p != C('-'))
            return false;
        ++p;
        if (!readField<C>(p, 0, 99, C(0), &year) || !parseHttpTail(p, r))
            return false;
        // Two-digit years pivot at 70: 94 becomes 1994, 70 becomes 1970 and 69 becomes 2069.
        year += year < 70 ? 2000 : 1900;
    }
    r.year = static_cast<uint16_t>(year);
    r.month = static_cast<uint16_t>(month);
    r.day = static_cast<uint16_t>(day);
    return true;
}

template <class C> bool parseHttpDate(JQVDateTime* out, const C* text, const C** end)
{
    // The body may fill in the weekday or the time before it fails, so it works on a local record
    // and the caller's output is cleared on failure.
    JQVDateTime r {};
    if (!text) {
        *out = {};
        return false;
    }
    const C* p = skipBlanks(text);
    if (!parseHttpDateBody(r, p)) {
        *out = {};
        return false;
    }
    *out = r;
    if (end)
        *end = p;
    return true;
}

// Reads "h:m:s" or "d:h:m:s" with an optional ".ms" into 100 ns ticks. *out is 0 after a failure
// and *end is then untouched. Single fields have no upper limit of their own, so "0:90:00" is the
// same as "1:30:00".
template <class C> bool parseDuration(uint64_t* out, const C* text, const C** end)
{
    *out = 0;
    if (!text)
        return false;
    const C* p = skipBlanks(text);
    const C* q = p;
    int64_t f[4] = {};
    int count = 0;
    int64_t ms = 0;
    while (true) {
        f[count++] = static_cast<int64_t>(Text<C>::toU64(p, &q));
        // At least three fields are needed, so the first two must each be followed by a colon.
        if (count < 3) {
            if (*q != C(':'))
                return false;
            p = q + 1;
            continue;
        }
        // A colon after the third field means that the first one was days. After the fourth the
        // loop ends whatever follows, which keeps count within f.
        if (count == 3 && *q == C(':')) {
            p = q + 1;
            continue;
        }
        break;
    }
    if (*q == C('.')) {
        // Taken as whole milliseconds with no upper limit, so ".1500" adds one and a half seconds.
        p = q + 1;
        ms = static_cast<int64_t>(Text<C>::toU64(p, &q));
    }
    // Days, hours, minutes and seconds, or hours, minutes and seconds.
    static const int64_t withDays[4] = { 86400, 3600, 60, 1 };
    static const int64_t withoutDays[3] = { 3600, 60, 1 };
    // The number of fields decides what the first one means: "1:02:03" is 3723 seconds, while
    // "1:02:03:04" is 93784.
    const int64_t* scale = count == 4 ? withDays : withoutDays;
    // Computed with checks: a field too large for 64 bits or a negative field is no duration.
    int64_t seconds = 0;
    for (int i = 0; i < count; ++i) {
        int64_t part;
        if (f[i] < 0 || __builtin_mul_overflow(f[i], scale[i], &part)
            || __builtin_add_overflow(seconds, part, &seconds))
            return false;
    }
    // Goes from seconds to milliseconds to ticks, checking each step. "1:30:00.250" gives 5400 s,
    // then 5400250 ms, then 54002500000 ticks. The signed 64-bit total limits a duration to a
    // little over 10675199 days.
    int64_t total;
    if (ms < 0 || __builtin_mul_overflow(seconds, int64_t(1000), &total) || __builtin_add_overflow(total, ms, &total)
        || __builtin_mul_overflow(total, int64_t(10000), &total))
        return false;
    *out = static_cast<uint64_t>(total);
    if (end)
        *end = q;
    return true;
}

template <class C> size_t formatDateTime(const JQVDateTime* r, C* buffer, size_t size, bool hundredths, bool dateOnly)
{
    // The 16-bit fields are widened to unsigned to match the %u conversions.
    const unsigned y = r->year, mo = r->month, d = r->day;
    if (dateOnly)
        return Text<C>::format(buffer, size, Text<C>::dateOnly, y, mo, d);
    const unsigned h = r->hour, mi = r->minute, s = r->second, ms = r->milliseconds;
    // Hundredths are cut and not rounded: 987 ms prints as '98.
    if (hundredths)
        return Text<C>::format(buffer, size, Text<C>::dateTimeHundredths, y, mo, d, h, mi, s, ms / 10);
    return Text<C>::format(buffer, size, Text<C>::dateTime, y, mo, d, h, mi, s, ms);
}

template <class C> size_t formatHttpDate(const JQVDateTime* r, C* buffer, size_t size)
{
    // The weekday and month index name tables below, so a bad record has to be turned away first.
    // That includes the cleared record left by a FILETIME that could not be converted, whose year
    // is 0.
    if (r->year <= 1600 || r->year >= 10000 || r->month < 1 || r->month > 12 || r->day < 1 || r->day > 31
        || r->dayOfWeek > 6 || r->hour > 23 || r->minute > 59 || r->second > 59 || r->milliseconds > 999) {
        // A size query for a bad record gets 1, room for the terminator alone; a real buffer gets
        // an empty text and 0.
        if (!buffer || size == 0)
            return 1;
        buffer[0] = 0;
        return 0;
    }
    return Text<C>::format(buffer, size, Text<C>::httpDate, Text<C>::weekdays[r->dayOfWeek], unsigned(r->day),
        Text<C>::months[r->month - 1], unsigned(r->year), unsigned(r->hour), unsigned(r->minute), unsigned(r->second));
}

template <class C> size_t formatDuration(const uint64_t* value, C* buffer, size_t size)
{
    using ull = unsigned long long;
    // The values are held as unsigned long long because the format strings use %llu, and uint64_t
    // can be a different type of the same width.
    const ull days = *value / kTicksPerDay;
    const ull rest = *value % kTicksPerDay;
    const ull hours = rest / kTicksPerHour;
    const ull minutes = (rest % kTicksPerHour) / kTicksPerMinute;
    const ull count = rest % kTicksPerMinute;
    const ull seconds = count / kTicksPerSecond;
    // What is left below a millisecond is dropped, so 9999 ticks print as "00:00:00".
    const ull ms = (count % kTicksPerSecond) / kTicksPerMs;
    // Days and milliseconds appear only when they are not zero. 15000000 ticks give form 1,
    // "00:00:01.500", and 900000000000 ticks give form 2, "1:01:00:00".
    const int form = (days ? 2 : 0) + (ms ? 1 : 0);
    const C* f = Text<C>::durations[form];
    switch (form) {
    case 0: return Text<C>::format(buffer, size, f, hours, minutes, seconds);
    case 1: return Text<C>::format(buffer, size, f, hours, minutes, seconds, ms);
    case 2: return Text<C>::format(buffer, size, f, days, hours, minutes, seconds);
    default: return Text<C>::format(buffer, size, f, days, hours, minutes, seconds, ms);
    }
}

// What the string members format, handed to the strings' build-from-writer operations.
struct Job
{
    enum Kind
    {
        DateTime,
        HttpDate,
        Duration
    } kind;
    // The record and the duration are copies, and kind decides which of them runJob reads.
    JQVDateTime record;
    uint64_t duration;
    bool hundredths;
    bool dateOnly;
};

// The writer callback for the string operations. data must point to a Job that outlives the call;
// the last parameter is not used.
template <class C> size_t runJob(C* buffer, size_t size, const void* data, const void*)
{
    const Job& job = *static_cast<const Job*>(data);
    switch (job.kind) {
    case Job::DateTime: return formatDateTime(&job.record, buffer, size, job.hundredths, job.dateOnly);
    case Job::HttpDate: return formatHttpDate(&job.record, buffer, size);
    default: return formatDuration(&job.duration, buffer, size);
    }
}

// Overloaded on the string type, which lets newJob call setJob for narrow and wide strings alike.
JQVStringA setJob(JQVStringA* var, const Job& job)
{
    *var = JQVStrProduceExA(*var, &runJob<char>, &job, nullptr);
    return *var;
}
JQVStringW setJob(JQVStringW* var, const Job& job)
{
    *var = JQVStrProduceExW(*var, &runJob<char16_t>, &job, nullptr);
    return *var;
}
JQVStringA appendJob(JQVStringA* var, const Job& job)
{
    *var = JQVStrAppendProducedExA(*var, &runJob<char>, &job, nullptr);
    return *var;
}
JQVStringW appendJob(JQVStringW* var, const Job& job)
{
    *var = JQVStrAppendProducedExW(*var, &runJob<char16_t>, &job, nullptr);
    return *var;
}
// Overwrites *var with null before anything else, so the variable may be uninitialized and a
// string already in it is not released. The null has to come first because setJob reads *var as
// the old string.
template <class S> S* newJob(S* var, const Job& job)
{
    *var = nullptr;
    setJob(var, job);
    // An empty text, as from an HTTP date that is out of range, is released and reported as null.
    if (*var && (*var)->length == 0) {
        if constexpr (std::is_same_v<S, JQVStringA>)
            JQVStrReleaseA(var);
        else
            JQVStrReleaseW(var);
        *var = nullptr;
    }
    return var;
}

Job dateTimeJob(const JQVDateTime* record, bool hundredths, bool dateOnly)
{
    return { Job::DateTime, *record, 0, hundredths, dateOnly };
}
// A time that cannot be converted leaves the record all zero, which prints as zeros in the
// date-time form.
Job fileTimeJob(JQVFileTime time, bool hundredths, bool dateOnly)
{
    Job job { Job::DateTime, {}, 0, hundredths, dateOnly };
    JQVFileTimeToDateTime(&job.record, time);
    return job;
}
Job httpJob(const JQVDateTime* record)
{
    return { Job::HttpDate, *record, 0, false, false };
}
Job httpFileTimeJob(JQVFileTime time)
{
    Job job { Job::HttpDate, {}, 0, false, false };
    JQVFileTimeToDateTime(&job.record, time);
    return job;
}
Job durationJob(const uint64_t* duration)
{
    return { Job::Duration, {}, *duration, false, false };
}

} // namespace

// The table is not copied, so it must stay alive until another source is installed. A bias already
// cached stays in use until its next refresh.
void JQVSetTimeSource(const JQVTimeSource* source)
{
    g_source.store(source ? source : &kSystemSource);
}

// With local set, the UTC reading is shifted in place by the cached bias.
JQVFileTime* JQVGetSystemTime(JQVFileTime* out, bool local)
{
    *out = g_source.load()->systemTime();
    if (local)
        JQVFileTimeUtcToLocal(out);
    return out;
}

// Bypasses the cache and asks the current source.
int64_t JQVQueryTimeZoneBias()
{
    return g_source.load()->timeZoneBias();
}

int64_t JQVGetTimeZoneBias()
{
    // Outside the runtime's life there is no cache: ask the system each time.
    if (!g_timeLockAlive)
        return JQVQueryTimeZoneBias();
    JQVEnterCriticalSection(&g_timeLock);
    // Read inside the lock, so that another thread cannot store a later g_lastRefresh in between;
    // the difference would then wrap and force a needless refresh. Across a wrap of the counter,
    // from 4294960000 to 5000, the difference is 12296.
    const uint32_t now = JQVGetTickCount();
    // Unsigned difference: a wrap of the tick count needs no special case.
    if (now - g_lastRefresh >= kBiasRefreshMs) {
        g_lastRefresh = now;
        g_cachedBias.store(JQVQueryTimeZoneBias());
    }
    JQVLeaveCriticalSection(&g_timeLock);
    return g_cachedBias.load();
}

// Bias is UTC minus local, so it is subtracted here and added in the opposite direction. The cast
// of a negative bias wraps, and the unsigned arithmetic still gives the right sum. The bias is the
// current one and not the one in force at *time, so daylight time at that date is not considered.
int64_t JQVFileTimeUtcToLocal(JQVFileTime* time)
{
    const int64_t bias = JQVGetTimeZoneBias();
    *time -= static_cast<uint64_t>(bias);
    return bias;
}

int64_t JQVFileTimeLocalToUtc(JQVFileTime* time)
{
    const int64_t bias = JQVGetTimeZoneBias();
    *time += static_cast<uint64_t>(bias);
    return bias;
}

uint32_t JQVGetTickCount()
{
    return g_source.load()->tickCount();
}

uint64_t JQVGetTickCount64()
{
    return g_source.load()->tickCount64();
}

// Calling this again keeps the existing lock and only makes the bias due for renewal.
bool JQVTimeInit()
{
    if (!g_timeLockAlive) {
        JQVInitCriticalSection(&g_timeLock);
        g_timeLockAlive = true;
    }
    // Dates the last refresh a full interval back, so the first JQVGetTimeZoneBias queries the
    // source. At tick 1000 this wraps to 4294908296, and the unsigned difference is still 60000.
    g_lastRefresh = JQVGetTickCount() - kBiasRefreshMs;
    return true;
}

void JQVTimeShutdown()
{
    if (!g_timeLockAlive)
        return;
    // Cleared before the lock is deleted, so that later bias calls take the uncached path and do
    // not enter a deleted lock.
    g_timeLockAlive = false;
    JQVDeleteCriticalSection(&g_timeLock);
}

bool JQVFileTimeToDateTime(JQVDateTime* out, JQVFileTime time)
{
    // Values with the top bit set are refused and leave a cleared record.
    if (time > 0x7FFFFFFFFFFFFFFFull) {
        *out = {};
        return false;
    }
    const uint64_t days = time / kTicksPerDay;
    const uint64_t rest = time % kTicksPerDay;
    // Civil date from days since 1970 (proleptic Gregorian).
    const int64_t z = static_cast<int64_t>(days) - 134774 + 719468;
    // The inverse of daysSince1601, with the same 400-year eras and years starting in March. For
    // time 0, z is 584694, era 4 and doe 306, which leads to 1601-01-01.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The divisions take out the leap days, so that dividing by 365 gives the year within the era,
    // 0 to 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 0 to 9 are March to December, and 10 and 11 are January and
    // February. Those two belong to the next calendar year, which the m <= 2 below adds back.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    out->year = static_cast<uint16_t>(y);
    out->month = static_cast<uint16_t>(m);
    out->day = static_cast<uint16_t>(d);
    out->dayOfWeek = static_cast<uint16_t>((days + 1) % 7); // 1601-01-01 was a Monday
    out->hour = static_cast<uint16_t>(rest / kTicksPerHour);
    out->minute = static_cast<uint16_t>(rest % kTicksPerHour / kTicksPerMinute);
    out->second = static_cast<uint16_t>(rest % kTicksPerMinute / kTicksPerSecond);
    out->milliseconds = static_cast<uint16_t>(rest % kTicksPerSecond / kTicksPerMs);
    return true;
}

// dayOfWeek is ignored. 30827 is the last full year whose ticks fit in 63 bits, the range
// JQVFileTimeToDateTime accepts. The month test must stay ahead of daysInMonth, which uses the
// month as an index.
bool JQVDateTimeToFileTime(JQVFileTime* out, const JQVDateTime* in)
{
    if (in->year < 1601 || in->year > 30827 || in->month < 1 || in->month > 12 || in->day < 1
        || in->day > daysInMonth(in->year, in->month) || in->hour > 23 || in->minute > 59 || in->second > 59
        || in->milliseconds > 999) {
        *out = 0;
        return false;
    }
    const uint64_t days = static_cast<uint64_t>(daysSince1601(in->year, in->month, in->day));
    *out = days * kTicksPerDay + in->hour * kTicksPerHour + in->minute * kTicksPerMinute + in->second * kTicksPerSecond
        + in->milliseconds * kTicksPerMs;
    return true;
}

// Times too late for 32 bits, from the year 2106 on, stay at 0xFFFFFFFF instead of wrapping.
uint32_t JQVFileTimeToUnixTime(JQVFileTime time)
{
    const uint64_t seconds = JQVFileTimeToUnixTime64(time);
    return seconds > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(seconds);
}

uint64_t JQVFileTimeToUnixTime64(JQVFileTime time)
{
    // Times before 1970 give 0, as the unsigned subtraction would wrap. Later ones are rounded
    // down to the whole second.
    if (time < JQV_FILETIME_UNIX_EPOCH)
        return 0;
    return (time - JQV_FILETIME_UNIX_EPOCH) / kTicksPerSecond;
}

void JQVUnixTimeToFileTime(JQVFileTime* out, uint32_t seconds)
{
    *out = (seconds + JQV_UNIX_EPOCH_SECONDS_SINCE_1601) * kTicksPerSecond;
}

void JQVUnixTime64ToFileTime(JQVFileTime* out, uint64_t seconds)
{
    // Seconds beyond what a FILETIME holds give the latest FILETIME instead of a wrapped one.
    uint64_t sum, ticks;
    // If the addition overflows, the multiplication is skipped and ticks is still set. UINT64_MAX
    // lies beyond what JQVFileTimeToDateTime converts.
    if (__builtin_add_overflow(seconds, JQV_UNIX_EPOCH_SECONDS_SINCE_1601, &sum)
        || __builtin_mul_overflow(sum, kTicksPerSecond, &ticks))
        ticks = UINT64_MAX;
    *out = ticks;
}

bool JQVFileTimeWithin(JQVFileTime time, JQVFileTime reference, uint64_t tolerance)
{
    // Subtracts the smaller from the larger, since an unsigned difference taken the wrong way
    // would wrap. A distance equal to the tolerance counts as within.
    const uint64_t distance = time > reference ? time - reference : reference - time;
    return distance <= tolerance;
}

JQVDateTime* JQVDateTimeClear(JQVDateTime* record)
{
    *record = {};
    return record;
}

// Checks each field by itself, so 31 February passes, while a cleared record fails on its year.
// These are the same limits that formatHttpDate applies.
bool JQVDateTimeIsValid(const JQVDateTime* r)
{
    return r->year >= 1601 && r->year <= 9999 && r->month >= 1 && r->month <= 12 && r->day >= 1 && r->day <= 31
        && r->dayOfWeek <= 6 && r->hour <= 23 && r->minute <= 59 && r->second <= 59 && r->milliseconds <= 999;
}

bool JQVParseDateTimeA(JQVDateTime* out, const char* text, const char** end, bool dateOnly)
{
    return parseDateTime(out, text, end, dateOnly);
}

bool JQVParseDateTimeW(JQVDateTime* out, const char16_t* text, const char16_t** end, bool dateOnly)
{
    return parseDateTime(out, text, end, dateOnly);
}

bool JQVParseFileTimeA(JQVFileTime* out, const char* text, const char** end, bool dateOnly)
{
    // The output is zeroed before parsing, so a text that cannot be parsed leaves 0.
    JQVDateTime r {};
    *out = 0;
    if (!parseDateTime(&r, text, end, dateOnly))
        return false;
    JQVDateTimeToFileTime(out, &r);
    return true;
}

bool JQVParseFileTimeW(JQVFileTime* out, const char16_t* text, const char16_t** end, bool dateOnly)
{
    JQVDateTime r {};
    *out = 0;
    if (!parseDateTime(&r, text, end, dateOnly))
        return false;
    JQVDateTimeToFileTime(out, &r);
    return true;
}

bool JQVParseHttpDateA(JQVDateTime* out, const char* text, const char** end)
{
    return parseHttpDate(out, text, end);
}

bool JQVParseHttpDateW(JQVDateTime* out, const char16_t* text, const char16_t** end)
{
    return parseHttpDate(out, text, end);
}

bool JQVParseHttpFileTimeA(JQVFileTime* out, const char* text, const char** end)
{
    JQVDateTime r {};
    *out = 0;
    if (!parseHttpDate(&r, text, end))
        return false;
    JQVDateTimeToFileTime(out, &r);
    return true;
}

bool JQVParseHttpFileTimeW(JQVFileTime* out, const char16_t* text, const char16_t** end)
{
    JQVDateTime r {};
    *out = 0;
    if (!parseHttpDate(&r, text, end))
        return false;
    JQVDateTimeToFileTime(out, &r);
    return true;
}

bool JQVParseDurationA(uint64_t* out, const char* text, const char** end)
{
    return parseDuration(out, text, end);
}

bool JQVParseDurationW(uint64_t* out, const char16_t* text, const char16_t** end)
{
    return parseDuration(out, text, end);
}

size_t JQVFormatDateTimeA(const JQVDateTime* record, char* buffer, size_t size, bool hundredths, bool dateOnly)
{
    return formatDateTime(record, buffer, size, hundredths, dateOnly);
}

size_t JQVFormatDateTimeW(const JQVDateTime* record, char16_t* buffer, size_t size, bool hundredths, bool dateOnly)
{
    return formatDateTime(record, buffer, size, hundredths, dateOnly);
}

// A time above the convertible range leaves r cleared and prints as zeros.
size_t JQVFormatFileTimeA(JQVFileTime time, char* buffer, size_t size, bool hundredths, bool dateOnly)
{
    JQVDateTime r {};
    JQVFileTimeToDateTime(&r, time);
    return formatDateTime(&r, buffer, size, hundredths, dateOnly);
}

size_t JQVFormatFileTimeW(JQVFileTime time, char16_t* buffer, size_t size, bool hundredths, bool dateOnly)
{
    JQVDateTime r {};
    JQVFileTimeToDateTime(&r, time);
    return formatDateTime(&r, buffer, size, hundredths, dateOnly);
}

size_t JQVFormatHttpDateA(const JQVDateTime* record, char* buffer, size_t size)
{
    return formatHttpDate(record, buffer, size);
}

size_t JQVFormatHttpDateW(const JQVDateTime* record, char16_t* buffer, size_t size)
{
    return formatHttpDate(record, buffer, size);
}

// A time that cannot be converted or whose year is past 9999 gives an empty text, because
// formatHttpDate refuses the record.
size_t JQVFormatHttpFileTimeA(JQVFileTime time, char* buffer, size_t size)
{
    JQVDateTime r {};
    JQVFileTimeToDateTime(&r, time);
    return formatHttpDate(&r, buffer, size);
}

size_t JQVFormatHttpFileTimeW(JQVFileTime time, char16_t* buffer, size_t size)
{
    JQVDateTime r {};
    JQVFileTimeToDateTime(&r, time);
    return formatHttpDate(&r, buffer, size);
}

size_t JQVFormatDurationA(const uint64_t* duration, char* buffer, size_t size)
{
    return formatDuration(duration, buffer, size);
}

size_t JQVFormatDurationW(const uint64_t* duration, char16_t* buffer, size_t size)
{
    return formatDuration(duration, buffer, size);
}

// Here and in the members below, h and d are passed on as hundredths and dateOnly. The record is
// read without a null check and copied into the Job before the string is changed.
JQVStringA JQVStrAppendDateTimeA(JQVStringA* v, const JQVDateTime* r, bool h, bool d)
{
    return appendJob(v, dateTimeJob(r, h, d));
}
JQVStringW JQVStrAppendDateTimeW(JQVStringW* v, const JQVDateTime* r, bool h, bool d)
{
    return appendJob(v, dateTimeJob(r, h, d));
}
JQVStringA JQVStrSetDateTimeA(JQVStringA* v, const JQVDateTime* r, bool h, bool d)
{
    return setJob(v, dateTimeJob(r, h, d));
}
JQVStringW JQVStrSetDateTimeW(JQVStringW* v, const JQVDateTime* r, bool h, bool d)
{
    return setJob(v, dateTimeJob(r, h, d));
}
// The New members ignore what the variable held before; a caller that owns a string there must
// release it first.
JQVStringA* JQVStrNewDateTimeA(JQVStringA* v, const JQVDateTime* r, bool h, bool d)
{
    return newJob(v, dateTimeJob(r, h, d));
}
JQVStringW* JQVStrNewDateTimeW(JQVStringW* v, const JQVDateTime* r, bool h, bool d)
{
    return newJob(v, dateTimeJob(r, h, d));
}
JQVStringA JQVStrAppendFileTimeA(JQVStringA* v, JQVFileTime t, bool h, bool d)
{
    return appendJob(v, fileTimeJob(t, h, d));
}
JQVStringW JQVStrAppendFileTimeW(JQVStringW* v, JQVFileTime t, bool h, bool d)
{
    return appendJob(v, fileTimeJob(t, h, d));
}
JQVStringA JQVStrSetFileTimeA(JQVStringA* v, JQVFileTime t, bool h, bool d)
{
    return setJob(v, fileTimeJob(t, h, d));
}
JQVStringW JQVStrSetFileTimeW(JQVStringW* v, JQVFileTime t, bool h, bool d)
{
    return setJob(v, fileTimeJob(t, h, d));
}
JQVStringA* JQVStrNewFileTimeA(JQVStringA* v, JQVFileTime t, bool h, bool d)
{
    return newJob(v, fileTimeJob(t, h, d));
}
JQVStringW* JQVStrNewFileTimeW(JQVStringW* v, JQVFileTime t, bool h, bool d)
{
    return newJob(v, fileTimeJob(t, h, d));
}
JQVStringA JQVStrAppendHttpDateA(JQVStringA* v, const JQVDateTime* r)
{
    return appendJob(v, httpJob(r));
}
JQVStringW JQVStrAppendHttpDateW(JQVStringW* v, const JQVDateTime* r)
{
    return appendJob(v, httpJob(r));
}
JQVStringA JQVStrSetHttpDateA(JQVStringA* v, const JQVDateTime* r)
{
    return setJob(v, httpJob(r));
}
JQVStringW JQVStrSetHttpDateW(JQVStringW* v, const JQVDateTime* r)
{
    return setJob(v, httpJob(r));
}
JQVStringA* JQVStrNewHttpDateA(JQVStringA* v, const JQVDateTime* r)
{
    return newJob(v, httpJob(r));
}
JQVStringW* JQVStrNewHttpDateW(JQVStringW* v, const JQVDateTime* r)
{
    return newJob(v, httpJob(r));
}
// A time outside the HTTP range produces an empty text, so the writer contributes no characters.
JQVStringA JQVStrAppendHttpFileTimeA(JQVStringA* v, JQVFileTime t)
{
    return appendJob(v, httpFileTimeJob(t));
}
JQVStringW JQVStrAppendHttpFileTimeW(JQVStringW* v, JQVFileTime t)
{
    return appendJob(v, httpFileTimeJob(t));
}
JQVStringA JQVStrSetHttpFileTimeA(JQVStringA* v, JQVFileTime t)
{
    return setJob(v, httpFileTimeJob(t));
}
JQVStringW JQVStrSetHttpFileTimeW(JQVStringW* v, JQVFileTime t)
{
    return setJob(v, httpFileTimeJob(t));
}
JQVStringA* JQVStrNewHttpFileTimeA(JQVStringA* v, JQVFileTime t)
{
    return newJob(v, httpFileTimeJob(t));
}
JQVStringW* JQVStrNewHttpFileTimeW(JQVStringW* v, JQVFileTime t)
{
    return newJob(v, httpFileTimeJob(t));
}
// The duration is passed by pointer and must not be null; its value is copied into the Job.
JQVStringA JQVStrAppendDurationA(JQVStringA* v, const uint64_t* d)
{
    return appendJob(v, durationJob(d));
}
JQVStringW JQVStrAppendDurationW(JQVStringW* v, const uint64_t* d)
{
    return appendJob(v, durationJob(d));
}
JQVStringA JQVStrSetDurationA(JQVStringA* v, const uint64_t* d)
{
    return setJob(v, durationJob(d));
}
JQVStringW JQVStrSetDurationW(JQVStringW* v, const uint64_t* d)
{
    return setJob(v, durationJob(d));
}
JQVStringA* JQVStrNewDurationA(JQVStringA* v, const uint64_t* d)
{
    return newJob(v, durationJob(d));
}
JQVStringW* JQVStrNewDurationW(JQVStringW* v, const uint64_t* d)
{
    return newJob(v, durationJob(d));
}
