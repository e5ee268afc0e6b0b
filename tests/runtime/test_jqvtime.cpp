/*
 * Checks the conversions between 64-bit file times, date records, Unix seconds and text, where the
 * text is a plain date and time, an HTTP date or a duration. A fake time source with settable
 * clock, bias and tick count is installed before each test and removed afterwards, so results do
 * not depend on the machine's clock or zone. Table-driven parser tests send each row through the
 * narrow and the wide function and compare records by their printed form. Outputs are filled with
 * junk before calls that should fail, which makes it visible that failure clears them.
 */
#include "runtime/jqvtime.h"

#include "support/testmain.h"

#include <cstring>

namespace {

// State behind the fake source, kept in globals because its entries are lambdas without captures.
// Only g_biasQueries is reset between tests, so a test sets the values its result depends on.
JQVFileTime g_now = 0;
int64_t g_bias = 0;
uint32_t g_tick = 0;
int g_biasQueries = 0;

const JQVTimeSource kFakeSource = {
    [] { return g_now; },
    [] {
        ++g_biasQueries;
        return g_bias;
    },
    [] { return g_tick; },
    [] { return uint64_t(g_tick); },
};

// File times count units of 100 nanoseconds: ten million to the second and 10000 to the
// millisecond.
constexpr uint64_t kSecond = 10000000;

// The day of the week comes before the day of the month, as in the record itself. The casts are
// needed because brace initialization does not accept narrowing from int.
JQVDateTime record(int y, int mo, int dow, int d, int h, int mi, int s, int ms)
{
    return { uint16_t(y), uint16_t(mo), uint16_t(dow), uint16_t(d), uint16_t(h), uint16_t(mi), uint16_t(s),
        uint16_t(ms) };
}

// Prints all eight fields, so comparing two of these strings compares the whole records and a
// failure shows readable dates.
QString show(const JQVDateTime& r)
{
    return QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u.%03u dow %u", r.year, r.month, r.day, r.hour, r.minute,
        r.second, r.milliseconds, r.dayOfWeek);
}

// Latin-1 turns each byte into one 16-bit unit, so an end offset measured in the narrow text is
// also right for the wide one.
std::u16string wideOf(const QByteArray& text)
{
    const QString s = QString::fromLatin1(text);
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

QByteArray formatA(size_t (*f)(const JQVDateTime*, char*, size_t), const JQVDateTime& r)
{
    char buffer[64];
    f(&r, buffer, sizeof buffer);
    return buffer;
}

} // namespace

// Lets test data columns and QFETCH carry whole records.
Q_DECLARE_METATYPE(JQVDateTime)

// Time values, the time-zone bias cache, and the three text forms with their parsers.
class TestJQVTime : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        JQVSetTimeSource(&kFakeSource);
        g_biasQueries = 0;
    }
    void cleanup()
    {
        // The rows of localTimeRoundTripsWhateverTheBias change g_bias without moving g_tick, so
        // they rely on this shutdown and the next JQVTimeInit for a fresh bias.
        JQVTimeShutdown();
        JQVSetTimeSource(nullptr);
    }

    void fileTimeAndDateTimeAtTheEdges_data()
    {
        QTest::addColumn<quint64>("fileTime");
        QTest::addColumn<JQVDateTime>("expected");
        QTest::newRow("1601") << quint64(0) << record(1601, 1, 1, 1, 0, 0, 0, 0);
        QTest::newRow("unix epoch") << quint64(JQV_FILETIME_UNIX_EPOCH) << record(1970, 1, 4, 1, 0, 0, 0, 0);
        QTest::newRow("leap day") << quint64(133537247999990000ull) << record(2024, 2, 4, 29, 23, 59, 59, 999);
        QTest::newRow("end of 9999") << quint64(2650467743999990000ull) << record(9999, 12, 5, 31, 23, 59, 59, 999);
        // The largest value with the top bit clear. impossibleValuesDoNotConvert shows that the
        // next one is refused.
        QTest::newRow("latest") << quint64(0x7FFFFFFFFFFFFFFFull) << record(30828, 9, 4, 14, 2, 48, 5, 477);
    }
    void fileTimeAndDateTimeAtTheEdges()
    {
        QFETCH(quint64, fileTime);
        QFETCH(JQVDateTime, expected);
        JQVDateTime r;
        QVERIFY(JQVFileTimeToDateTime(&r, fileTime));
        QCOMPARE(show(r), show(expected));
        // The latest FILETIME lies in a year that the record cannot be converted back from.
        JQVFileTime back = 1;
        QCOMPARE(JQVDateTimeToFileTime(&back, &r), r.year <= 30827);
        // A record holds whole milliseconds, so the way back yields the input rounded down to a
        // multiple of 10000 units.
        if (r.year <= 30827)
            QCOMPARE(back, fileTime - fileTime % 10000);
    }

    void roundTripsOverManyDates()
    {
        // Every 997 hours plus a few milliseconds, from 1601 to beyond 9999.
        for (JQVFileTime t = 0; t < 2700000000000000000ull; t += 997ull * 3600 * kSecond + 123 * 10000) {
            // Each step moves 41 days and 13 hours plus 123 ms, so the hour, weekday and day of
            // the month keep shifting. The step is a whole number of milliseconds, which is why
            // the round trip must be exact.
            JQVDateTime r;
            JQVFileTime back = 0;
            QVERIFY(JQVFileTimeToDateTime(&r, t));
            QVERIFY(JQVDateTimeToFileTime(&back, &r));
            QCOMPARE(back, t);
        }
    }

    void impossibleValuesDoNotConvert_data()
    {
        QTest::addColumn<JQVDateTime>("in");
        QTest::newRow("30 February") << record(2024, 2, 0, 30, 0, 0, 0, 0);
        QTest::newRow("29 February 2023") << record(2023, 2, 0, 29, 0, 0, 0, 0);
        // A year divisible by 100 but not by 400 has no leap day.
        QTest::newRow("29 February 1900") << record(1900, 2, 0, 29, 0, 0, 0, 0);
        // The day before file times begin, which an unsigned count from 1601 cannot express.
        QTest::newRow("1600") << record(1600, 12, 0, 31, 0, 0, 0, 0);
        QTest::newRow("month 13") << record(2024, 13, 0, 1, 0, 0, 0, 0);
        QTest::newRow("hour 24") << record(2024, 1, 0, 1, 24, 0, 0, 0);
        QTest::newRow("1000 ms") << record(2024, 1, 0, 1, 0, 0, 0, 1000);
        QTest::newRow("all zero") << record(0, 0, 0, 0, 0, 0, 0, 0);
    }
    void impossibleValuesDoNotConvert()
    {
        QFETCH(JQVDateTime, in);
        // Starts at 42 so that the check for 0 proves the failed call wrote to it. The record
        // below starts with ones for the same reason.
        JQVFileTime out = 42;
        QVERIFY(!JQVDateTimeToFileTime(&out, &in));
        QCOMPARE(out, JQVFileTime(0));
        JQVDateTime r = record(1, 1, 1, 1, 1, 1, 1, 1);
        QVERIFY(!JQVFileTimeToDateTime(&r, 0x8000000000000000ull));
        QCOMPARE(show(r), show(record(0, 0, 0, 0, 0, 0, 0, 0)));
    }

    void unixSeconds()
    {
        // One unit before 1970 gives 0 and does not wrap to a huge number. The next line checks
        // the same for the 64-bit form at the very start of 1601.
        QCOMPARE(JQVFileTimeToUnixTime(JQV_FILETIME_UNIX_EPOCH - 1), 0u);
        QCOMPARE(JQVFileTimeToUnixTime64(0), 0ull);
        // One unit short of 91 seconds still counts as 90: fractions are dropped, not rounded.
        QCOMPARE(JQVFileTimeToUnixTime(JQV_FILETIME_UNIX_EPOCH + 90 * kSecond + 9999999), 90u);
        const JQVFileTime last = JQV_FILETIME_UNIX_EPOCH + 0xFFFFFFFFull * kSecond; // 2106-02-07 06:28:15
        QCOMPARE(JQVFileTimeToUnixTime(last - kSecond), 0xFFFFFFFEu);
        // One second past the 32-bit range stays at the largest 32-bit value, while the 64-bit
        // form goes on to 0x100000000.
        QCOMPARE(JQVFileTimeToUnixTime(last + kSecond), 0xFFFFFFFFu);
        QCOMPARE(JQVFileTimeToUnixTime64(last + kSecond), 0x100000000ull);

        JQVFileTime t = 0;
        JQVUnixTimeToFileTime(&t, 0);
        QCOMPARE(t, JQV_FILETIME_UNIX_EPOCH);
        JQVUnixTime64ToFileTime(&t, 0x100000000ull);
        QCOMPARE(t, last + kSecond);
        // Too far for a FILETIME: the latest one, not a wrapped early date.
        JQVUnixTime64ToFileTime(&t, UINT64_MAX / 1000);
        // About 1.8e16 seconds times ten million exceeds 64 bits. The capped value has its top bit
        // set, so JQVFileTimeToDateTime refuses it.
        QCOMPARE(t, UINT64_MAX);

        // The distance is taken in either direction and the limit is included: 10 apart passes, 11
        // does not.
        QVERIFY(JQVFileTimeWithin(100, 90, 10));
        QVERIFY(JQVFileTimeWithin(90, 100, 10));
        QVERIFY(!JQVFileTimeWithin(89, 100, 10));
    }

    void validityIgnoresTheLengthOfTheMonth()
    {
        // 31 February passes because each field is checked against its own range only.
        // JQVDateTimeToFileTime still refuses such a date, so a valid record may fail to convert.
        JQVDateTime r = record(2024, 2, 6, 31, 23, 59, 59, 999);
        QVERIFY(JQVDateTimeIsValid(&r));
        r.dayOfWeek = 7;
        QVERIFY(!JQVDateTimeIsValid(&r));
        // Year 10000 is refused here, although roundTripsOverManyDates converts dates beyond 9999
        // both ways.
        r = record(10000, 1, 0, 1, 0, 0, 0, 0);
        QVERIFY(!JQVDateTimeIsValid(&r));
        QVERIFY(!JQVDateTimeIsValid(JQVDateTimeClear(&r)));
    }

    void biasIsCachedForAMinuteOfTicks()
    {
        g_tick = 0xFFFFFFF0u; // the tick count wraps during this test
        // The bias is what must be added to local time to get UTC, so zones east of Greenwich have
        // a negative one.
        g_bias = -3600 * kSecond; // an hour east of Greenwich
        QVERIFY(JQVTimeInit());
        QCOMPARE(JQVGetTimeZoneBias(), g_bias);
        QCOMPARE(g_biasQueries, 1);

        g_bias = -7200 * kSecond; // daylight time begins
        // The count wraps from 0xFFFFFFF0 to 59983. Unsigned subtraction still gives an age of
        // 59999, one tick short of the minute, so the old bias is kept. The tick after that makes
        // it 60000 and causes the second query.
        g_tick += 59999;
        QCOMPARE(JQVGetTimeZoneBias(), int64_t(-3600 * kSecond));
        QCOMPARE(g_biasQueries, 1);
        g_tick += 1;
        QCOMPARE(JQVGetTimeZoneBias(), g_bias);
        QCOMPARE(g_biasQueries, 2);
    }

    void localTimeRoundTripsWhateverTheBias_data()
    {
        QTest::addColumn<qint64>("bias");
        QTest::newRow("UTC") << qint64(0);
        QTest::newRow("east, daylight") << qint64(-7200 * kSecond);
        // Three and a half hours, which would expose code that handles only whole hours.
        QTest::newRow("west, half hour") << qint64(12600 * kSecond);
    }
    void localTimeRoundTripsWhateverTheBias()
    {
        QFETCH(qint64, bias);
        g_bias = bias;
        g_now = 133537247999990000ull;
        QVERIFY(JQVTimeInit());
        JQVFileTime local = 0;
        JQVGetSystemTime(&local, true);
        // With a bias of -7200 seconds the unsigned subtraction wraps and in effect adds two
        // hours, as it should for a zone to the east.
        QCOMPARE(local, g_now - uint64_t(bias));
        JQVFileTime t = local;
        // Both conversions change the value in place and return the bias they applied, so a caller
        // can tell which offset was used.
        QCOMPARE(JQVFileTimeLocalToUtc(&t), bias);
        QCOMPARE(t, g_now);
        QCOMPARE(JQVFileTimeUtcToLocal(&t), bias);
        QCOMPARE(t, local);
        JQVFileTime utc = 0;
        // The function returns the pointer it was given, hence the dereference of its result.
        QCOMPARE(*JQVGetSystemTime(&utc, false), g_now);
    }

    void parseDateTime_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("dateOnly");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<JQVDateTime>("expected");
        QTest::addColumn<int>("endOffset");
        // What a refused text leaves in the record. Such rows carry -1 as the offset, which is not
        // compared.
        const JQVDateTime zero = record(0, 0, 0, 0, 0, 0, 0, 0);
        QTest::newRow("milliseconds") << QByteArray("2024-02-29 23:59:59.999") << false << true
                                      << record(2024, 2, 0, 29, 23, 59, 59, 999) << 23;
        QTest::newRow("second 60") << QByteArray("2024-02-29 23:59:60") << false << false << zero << -1;
        QTest::newRow("month 13") << QByteArray("2024-13-01 00:00:00") << false << false << zero << -1;
        QTest::newRow("year 1600") << QByteArray("1600-12-31 00:00:00") << false << false << zero << -1;
        // After an apostrophe the digits are hundredths, so 07 means 70 ms.
        QTest::newRow("hundredths") << QByteArray("2024-01-02 03:04:05'07") << false << true
                                    << record(2024, 1, 0, 2, 3, 4, 5, 70) << 22;
        // After a point the digits are a plain count of milliseconds, not a decimal fraction: .5
        // means 5 ms, not 500.
        QTest::newRow("one digit after the point")
            << QByteArray("2024-01-02 03:04:05.5") << false << true << record(2024, 1, 0, 2, 3, 4, 5, 5) << 21;
        // A leading blank is skipped but counts toward the end offset: 1 + 19 = 20.
        QTest::newRow("no fraction") << QByteArray(" 2024-01-02 03:04:05") << false << true
                                     << record(2024, 1, 0, 2, 3, 4, 5, 0) << 20;
        // A blank after the seconds ends the text and is left unread, whereas the letter in the
        // next row makes the whole parse fail.
        QTest::newRow("blank after") << QByteArray("2024-01-02 03:04:05 rest") << false << true
                                     << record(2024, 1, 0, 2, 3, 4, 5, 0) << 19;
        QTest::newRow("letter after") << QByteArray("2024-01-02 03:04:05x") << false << false << zero << -1;
        QTest::newRow("1000 ms") << QByteArray("2024-01-02 03:04:05.1000") << false << false << zero << -1;
        QTest::newRow("hour 24") << QByteArray("2024-01-02 24:04:05") << false << false << zero << -1;
        // In date-only mode parsing stops after ten characters whatever follows. The weekday stays
        // 0 because the text names none, although that day was a Tuesday.
        QTest::newRow("date only") << QByteArray("2024-01-02T10") << true << true << record(2024, 1, 0, 2, 0, 0, 0, 0)
                                   << 10;
        QTest::newRow("date and T") << QByteArray("2024-01-02T10") << false << false << zero << -1;
        QTest::newRow("empty") << QByteArray("") << false << false << zero << -1;
    }
    void parseDateTime()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, dateOnly);
        QFETCH(bool, ok);
        QFETCH(JQVDateTime, expected);
        QFETCH(int, endOffset);
        JQVDateTime r = record(9, 9, 9, 9, 9, 9, 9, 9);
        const char* end = nullptr;
        QCOMPARE(JQVParseDateTimeA(&r, text.constData(), &end, dateOnly), ok);
        QCOMPARE(show(r), show(expected));
        if (ok)
            QCOMPARE(int(end - text.constData()), endOffset);

        const std::u16string w = wideOf(text);
        const char16_t* endW = nullptr;
        JQVDateTime rw = record(9, 9, 9, 9, 9, 9, 9, 9);
        QCOMPARE(JQVParseDateTimeW(&rw, w.c_str(), &endW, dateOnly), ok);
        QCOMPARE(show(rw), show(expected));
        if (ok)
            QCOMPARE(int(endW - w.c_str()), endOffset);
    }

    void parseFileTimeKeepsSuccessForImpossibleDates()
    {
        JQVFileTime t = 1;
        // Success means that the text was well formed. 30 February then fails to convert and
        // leaves 0, so a caller who needs a real date has to look at the value too.
        QVERIFY(JQVParseFileTimeA(&t, "2024-02-30 00:00:00", nullptr, false));
        QCOMPARE(t, JQVFileTime(0));
        QVERIFY(JQVParseFileTimeW(&t, u"1970-01-01 00:00:01", nullptr, false));
        QCOMPARE(t, JQV_FILETIME_UNIX_EPOCH + kSecond);
        // Set to 1 again because the successful calls changed it, so the final 0 comes from the
        // refused text.
        t = 1;
        QVERIFY(!JQVParseFileTimeA(&t, "nonsense", nullptr, false));
        QCOMPARE(t, JQVFileTime(0));
    }

    void parseHttpDate_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("wideOk");
        QTest::addColumn<JQVDateTime>("expected");
        const JQVDateTime nov6 = record(1994, 11, 0, 6, 8, 49, 37, 0);
        QTest::newRow("RFC 1123") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << true << true << nov6;
        QTest::newRow("RFC 850") << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << true << true << nov6;
        // This form puts the year last, has no GMT, and pads a one-digit day with a second blank.
        QTest::newRow("asctime") << QByteArray("Sun Nov  6 08:49:37 1994") << true << true << nov6;
        // Dashes with a four-digit year are read by the narrow parser but refused by the wide one,
        // which is why the wide result has its own column.
        QTest::newRow("dashes") << QByteArray("Sun, 06-Nov-1994 08:49:37 GMT") << true << false << nov6;
        QTest::newRow("lower case") << QByteArray("sun, 06 Nov 1994 08:49:37 GMT") << false << false
                                    << record(0, 0, 0, 0, 0, 0, 0, 0);
        // Two-digit years split between 69 and 70: 70 becomes 1970 here, and 69 in the next row
        // becomes 2069.
        QTest::newRow("RFC 850, 70") << QByteArray("Thursday, 01-Jan-70 00:00:00 GMT") << true << true
                                     << record(1970, 1, 4, 1, 0, 0, 0, 0);
        QTest::newRow("RFC 850, 69") << QByteArray("Tuesday, 01-Jan-69 00:00:00 GMT") << true << true
                                     << record(2069, 1, 2, 1, 0, 0, 0, 0);
        // Begins with a good short name, so it is refused only if the full name is compared to its
        // end.
        QTest::newRow("wrong full name") << QByteArray("Sunxday, 06-Nov-94 08:49:37 GMT") << false << false
                                         << record(0, 0, 0, 0, 0, 0, 0, 0);
        QTest::newRow("no GMT") << QByteArray("Sun, 06 Nov 1994 08:49:37 UTC") << false << false
                                << record(0, 0, 0, 0, 0, 0, 0, 0);
        QTest::newRow("bad month") << QByteArray("Sun, 06 Nox 1994 08:49:37 GMT") << false << false
                                   << record(0, 0, 0, 0, 0, 0, 0, 0);
        QTest::newRow("minute 60") << QByteArray("Sun, 06 Nov 1994 08:60:37 GMT") << false << false
                                   << record(0, 0, 0, 0, 0, 0, 0, 0);
    }
    void parseHttpDate()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(bool, wideOk);
        QFETCH(JQVDateTime, expected);
        const JQVDateTime zero = record(0, 0, 0, 0, 0, 0, 0, 0);
        JQVDateTime r = record(9, 9, 9, 9, 9, 9, 9, 9);
        const char* end = nullptr;
        QCOMPARE(JQVParseHttpDateA(&r, text.constData(), &end), ok);
        // The date fields and the weekday both come from the text, and a refused text leaves all
        // of them zero.
        QCOMPARE(show(r), show(ok ? expected : zero));
        if (ok)
            QCOMPARE(int(end - text.constData()), text.size());

        const std::u16string w = wideOf(text);
        JQVDateTime rw = record(9, 9, 9, 9, 9, 9, 9, 9);
        QCOMPARE(JQVParseHttpDateW(&rw, w.c_str(), nullptr), wideOk);
        QCOMPARE(show(rw), show(wideOk ? expected : zero));
    }

    void formatHttpDate()
    {
        const JQVDateTime nov6 = record(1994, 11, 0, 6, 8, 49, 37, 0);
        QCOMPARE(formatA(&JQVFormatHttpDateA, nov6), QByteArray("Sun, 06 Nov 1994 08:49:37 GMT"));
        char16_t wide[64];
        // The length leaves out the terminator, so this text needs a buffer of at least 30 units.
        QCOMPARE(JQVFormatHttpDateW(&nov6, wide, 64), size_t(29));
        QCOMPARE(QString::fromUtf16(wide), QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT"));

        JQVDateTime bad = nov6;
        bad.month = 0;
        // Starts non-empty so that the check of its first character shows that a bad record
        // empties the buffer.
        char buffer[64] = "x";
        QCOMPARE(JQVFormatHttpDateA(&bad, buffer, 64), size_t(0));
        QCOMPARE(buffer[0], '\0');
        // Without a buffer the result is the space needed, and an empty text still needs one
        // character for its terminator.
        QCOMPARE(JQVFormatHttpDateA(&bad, nullptr, 0), size_t(1));

        JQVFileTime t = 0;
        QVERIFY(JQVParseHttpFileTimeA(&t, "Thu, 01 Jan 1970 00:00:00 GMT", nullptr));
        QCOMPARE(t, JQV_FILETIME_UNIX_EPOCH);
        QCOMPARE(JQVFormatHttpFileTimeA(t, buffer, 64), size_t(29));
        QCOMPARE(QByteArray(buffer), QByteArray("Thu, 01 Jan 1970 00:00:00 GMT"));
    }

    void formatDateTime()
    {
        const JQVDateTime r = record(2024, 1, 2, 2, 3, 4, 5, 78);
        char buffer[32];
        // When the text fits, the result is its length without the terminator, here 23. When it
        // does not, as with the 10-byte buffer below, the result is the space needed with the
        // terminator, 24. A result not below the buffer size therefore means that the text did not
        // fit.
        QCOMPARE(JQVFormatDateTimeA(&r, buffer, 32, false, false), size_t(23));
        QCOMPARE(QByteArray(buffer), QByteArray("2024-01-02 03:04:05.078"));
        // Hundredths are cut, not rounded: 78 ms prints as 07.
        QCOMPARE(JQVFormatDateTimeA(&r, buffer, 32, true, false), size_t(22));
        QCOMPARE(QByteArray(buffer), QByteArray("2024-01-02 03:04:05'07"));
        // The date-only flag wins over the hundredths flag.
        QCOMPARE(JQVFormatDateTimeA(&r, buffer, 32, true, true), size_t(10));
        QCOMPARE(QByteArray(buffer), QByteArray("2024-01-02"));
        // Too small: the size needed.
        QCOMPARE(JQVFormatDateTimeA(&r, buffer, 10, false, false), size_t(24));
        char16_t wide[32];
        QCOMPARE(JQVFormatFileTimeW(JQV_FILETIME_UNIX_EPOCH, wide, 32, false, false), size_t(23));
        QCOMPARE(QString::fromUtf16(wide), QStringLiteral("1970-01-01 00:00:00.000"));
    }

    void durations_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QByteArray>("formatted");
        QTest::newRow("h:m:s") << QByteArray("1:02:03") << true << quint64(3723 * kSecond) << QByteArray("01:02:03");
        // A fourth field in front counts days. As with dates, .5 means 5 ms, which is why it is
        // printed as .005.
        QTest::newRow("d:h:m:s.ms") << QByteArray("2:01:02:03.5") << true
                                    << quint64((2 * 86400 + 3723) * kSecond + 5 * 10000)
                                    << QByteArray("2:01:02:03.005");
        QTest::newRow("d:h:m:s") << QByteArray(" 1:01:01:01") << true << quint64(90061 * kSecond)
                                 << QByteArray("1:01:01:01");
        // Days are left out of the output when they are zero, as the milliseconds are in the rows
        // without any, and hours are padded to two digits.
        QTest::newRow("h:m:s.ms") << QByteArray("0:00:01.500") << true << quint64(15000000)
                                  << QByteArray("00:00:01.500");
        // Fields may exceed their usual range when read: 90 minutes is accepted and comes out as
        // an hour and a half.
        QTest::newRow("fields without range")
            << QByteArray("0:90:00") << true << quint64(5400 * kSecond) << QByteArray("01:30:00");
        QTest::newRow("two fields") << QByteArray("1:02") << false << quint64(0) << QByteArray();
        QTest::newRow("negative") << QByteArray("-1:00:00") << false << quint64(0) << QByteArray();
        // 30 million days come to about 2.6e19 units, more than 64 bits can hold, so the parser
        // has to refuse it and not wrap.
        QTest::newRow("too large") << QByteArray("30000000:00:00:00") << false << quint64(0) << QByteArray();
        QTest::newRow("huge field") << QByteArray("99999999999999999:00:00") << false << quint64(0) << QByteArray();
    }
    void durations()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(quint64, value);
        QFETCH(QByteArray, formatted);
        uint64_t d = 42;
        const char* end = nullptr;
        QCOMPARE(JQVParseDurationA(&d, text.constData(), &end), ok);
        QCOMPARE(quint64(d), value);
        const std::u16string w = wideOf(text);
        QCOMPARE(JQVParseDurationW(&d, w.c_str(), nullptr), ok);
        QCOMPARE(quint64(d), value);
        // Refused rows end here, since they have no formatted text to compare.
        if (!ok)
            return;
        QCOMPARE(int(end - text.constData()), text.size());
        char buffer[32];
        QCOMPARE(JQVFormatDurationA(&d, buffer, 32), size_t(formatted.size()));
        QCOMPARE(QByteArray(buffer), formatted);
    }

    void durationOfOneDayAndABit()
    {
        // 90061 seconds is one day, one hour, one minute and one second, and the five million
        // units add 500 ms.
        const uint64_t d = 90061 * kSecond + 5000000;
        char16_t wide[32];
        JQVFormatDurationW(&d, wide, 32);
        QCOMPARE(QString::fromUtf16(wide), QStringLiteral("1:01:01:01.500"));
        uint64_t none = 0;
        // A null text counts as a failed parse, and a null end pointer is accepted.
        QVERIFY(!JQVParseDurationA(&none, nullptr, nullptr));
    }

    void stringMembers()
    {
        const JQVDateTime r = record(2024, 1, 2, 2, 3, 4, 5, 78);
        JQVStringA a = nullptr;
        JQVStrSetDateTimeA(&a, &r, false, true);
        QCOMPARE(QByteArray(a->chars()), QByteArray("2024-01-02"));
        // Appending returns the string to use from now on, so the result has to be assigned back.
        // The other calls here take the address of the pointer and update it themselves.
        a = JQVStrAppendA(a, " ", 1);
        uint64_t d = 3723 * kSecond;
        JQVStrAppendDurationA(&a, &d);
        QCOMPARE(QByteArray(a->chars()), QByteArray("2024-01-02 01:02:03"));
        // Setting replaces the whole text, including the duration appended just before.
        JQVStrSetHttpFileTimeA(&a, JQV_FILETIME_UNIX_EPOCH);
        QCOMPARE(QByteArray(a->chars()), QByteArray("Thu, 01 Jan 1970 00:00:00 GMT"));
        JQVStrReleaseA(&a);

        JQVStringW w = nullptr;
        // Returns the address it was given, and file time 0 prints as the first moment of 1601.
        QCOMPARE(JQVStrNewFileTimeW(&w, 0, false, false), &w);
        QCOMPARE(QString::fromUtf16(w->chars()), QStringLiteral("1601-01-01 00:00:00.000"));
        JQVStrReleaseW(&w);
        // An empty text makes no string.
        JQVDateTime bad {};
        // A zeroed record has month 0, which formatHttpDate shows giving empty text, so the
        // pointer stays null and there is nothing to release.
        QVERIFY(*JQVStrNewHttpDateW(&w, &bad) == nullptr);
    }
};

HALVARD_TEST_MAIN(TestJQVTime)
#include "test_jqvtime.moc"
