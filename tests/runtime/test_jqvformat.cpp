/*
 * Checks the printf-style formatter, whose narrow and wide engines are compared with fixed texts
 * and, for plain integers, with the C library's snprintf. The helpers formatA and formatW turn
 * variable arguments into a va_list, run one engine on a stack buffer and return the text as a Qt
 * string. Tests about truncation call JQVFormatA and JQVFormatW directly instead, since they look
 * at the returned size and the buffer contents. The system table has to be loaded before the first
 * conversion, so the class loads it once for the whole run and releases it at the end.
 */
#include "runtime/jqvformat.h"
#include "runtime/jqvsystemtable.h"

#include "support/testmain.h"

#include <cstdio>
#include <cstring>

namespace {

QByteArray formatA(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const size_t n = JQVFormatEngineA(buffer, sizeof buffer, format, args);
    va_end(args);
    // The engine returns the length without terminator when the text fits and a larger size when
    // it does not, so a result equal to the capacity already means cut text.
    if (n >= sizeof buffer)
        return QByteArray("<too long>");
    return QByteArray(buffer, qsizetype(n));
}

QString formatW(const char16_t* format, ...)
{
    char16_t buffer[1024];
    va_list args;
    va_start(args, format);
    // The capacity counts char16_t units, not bytes; sizeof buffer would be 2048 here and allow
    // writes past the array.
    const size_t n = JQVFormatEngineW(buffer, 1024, format, args);
    va_end(args);
    if (n >= 1024)
        return QStringLiteral("<too long>");
    return QString::fromUtf16(buffer, qsizetype(n));
}

// Runs a format with one integer through both engines and the C library.
struct IntCase
{
    const char* format;
    long long value;
};

} // namespace

// Qt Test runs the private slots as test cases; a slot ending in _data only fills the table of
// rows for the slot it is named after.
class TestJqvFormat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(JQVLoadSystemTable()); }
    void cleanupTestCase() { JQVReleaseSystemTable(); }

    void bufferConvention()
    {
        char16_t buffer[10];
        QCOMPARE(JQVFormatW(buffer, 10, u"%u.%u.%u.%u", 1, 2, 3, 4), size_t(7));
        QCOMPARE(QString::fromUtf16(buffer), QStringLiteral("1.2.3.4"));
        QCOMPARE(JQVFormatW(buffer, 4, u"%u.%u.%u.%u", 1, 2, 3, 4), size_t(8));
        QCOMPARE(QString::fromUtf16(buffer), QStringLiteral("1.2"));
        QCOMPARE(JQVFormatW(nullptr, 0, u"%u.%u.%u.%u", 1, 2, 3, 4), size_t(8));
        char a[8];
        std::memset(a, 'x', sizeof a);
        QCOMPARE(JQVFormatA(a, 0, "abc"), size_t(4));
        // With capacity 0 not even a terminator is written, so the fill byte survives.
        QCOMPARE(a[0], 'x');
        QCOMPARE(JQVFormatA(a, 4, "abc"), size_t(3));
        QCOMPARE(JQVFormatA(a, 3, "abc"), size_t(4));
        QCOMPARE(QByteArray(a), QByteArray("ab"));
        // A text that does not fit whole is left out; later fill is not written either.
        QCOMPARE(JQVFormatA(a, 8, "ab%s%5d", "cdefgh", 1), size_t(14));
        QCOMPARE(QByteArray(a), QByteArray("ab"));
    }

    void integersMatchTheCLibrary_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<qlonglong>("value");
        const char* formats[] = { "%d", "%5d", "%-5d|", "%05d", "%+d", "% d", "%.3d", "%.0d", "%8.3d", "%-+6d|", "%u",
            "%x", "%X", "%#x", "%#X", "%#o", "%o", "%#.3o", "%08x", "%-#8x|", "%+5u", "%.0u", "%hd", "%hu", "%hx" };
        // Zero tries the cases without digits or prefix, such as %.0d and %#x. 65537 is 0x10001,
        // so %hd, %hu and %hx must cut it to 1.
        const long long values[] = { 0, 7, -42, 255, 8, 65537, -1, 2147483647, -2147483647 - 1 };
        for (const char* f : formats) {
            for (long long v : values)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QString::fromLatin1(f)).arg(v)))
                    << QByteArray(f) << qlonglong(v);
        }
    }

    void integersMatchTheCLibrary()
    {
        QFETCH(QByteArray, format);
        QFETCH(qlonglong, value);
        char expected[64];
        // These formats read an int, so the row's 64-bit value is narrowed before it goes through
        // the variable arguments.
        std::snprintf(expected, sizeof expected, format.constData(), int(value));
        QCOMPARE(formatA(format.constData(), int(value)), QByteArray(expected));
        // Kept in a named variable because the pointer from utf16() is valid only while this
        // string lives.
        const QString wideFormat = QString::fromLatin1(format);
        QCOMPARE(
            formatW(reinterpret_cast<const char16_t*>(wideFormat.utf16()), int(value)), QString::fromLatin1(expected));
    }

    void integerEdgeCases()
    {
        QCOMPARE(formatA("%5d", -42), QByteArray("  -42"));
        QCOMPARE(formatA("%-5d|", -42), QByteArray("-42  |"));
        QCOMPARE(formatA("%05d", -42), QByteArray("-0042"));
        QCOMPARE(formatA("%.3d", 7), QByteArray("007"));
        QCOMPARE(formatA("[%.0d]", 0), QByteArray("[]"));
        QCOMPARE(formatA("%#X", 0), QByteArray("0"));
        QCOMPARE(formatA("%#X", 255), QByteArray("0XFF"));
        QCOMPARE(formatA("%#o", 8), QByteArray("010"));
        // 4660 is 0x1234; pointers are filled to 16 upper-case digits, and # puts 0X in front of
        // them.
        QCOMPARE(formatA("%p", reinterpret_cast<void*>(uintptr_t(4660))), QByteArray("0000000000001234"));
        QCOMPARE(formatA("%#p", reinterpret_cast<void*>(uintptr_t(0xABC))), QByteArray("0X0000000000000ABC"));
        // A negative width taken from an argument means left alignment: -4 gives width 4 with the
        // blanks after the 7. A negative precision from an argument, further down, counts as no
        // precision.
        QCOMPARE(formatA("%*d|", -4, 7), QByteArray("7   |"));
        QCOMPARE(formatA("%*d|", 4, 7), QByteArray("   7|"));
        QCOMPARE(formatA("%.*d", 3, 7), QByteArray("007"));
        QCOMPARE(formatA("%.*d", -1, 7), QByteArray("7"));
        // The precision is capped at 512 digits.
        QCOMPARE(formatA("%.600d", 1).size(), 512);
    }

    void sizes()
    {
        // Needs more than 32 bits, so a conversion that reads too little of the argument shows up
        // as a wrong number.
        const long long big = 0x123456789LL;
        QCOMPARE(formatA("%I64d", big), QByteArray("4886718345"));
        QCOMPARE(formatA("%lld", -big), QByteArray("-4886718345"));
        QCOMPARE(formatA("%Ix", big), QByteArray("123456789"));
        QCOMPARE(formatA("%I64u|%I32u", uint64_t(UINT64_MAX), 5u), QByteArray("18446744073709551615|5"));
        QCOMPARE(formatA("%ld", -5), QByteArray("-5"));
        // The value is cut to 16 signed bits: 70000 - 65536 = 4464, and 0xFFFF becomes -1.
        QCOMPARE(formatA("%hd", 70000), QByteArray("4464"));
        QCOMPARE(formatA("%hd", 0xFFFF), QByteArray("-1"));
        // A bare I before anything else is text; F, L and N are accepted and ignored.
        QCOMPARE(formatA("%Iy"), QByteArray("Iy"));
        QCOMPARE(formatA("a%Is", "x"), QByteArray("aIs"));
        QCOMPARE(formatA("%Ld|%Nd|%Fd", 1, 2, 3), QByteArray("1|2|3"));
        QCOMPARE(formatW(u"%I64X", big), QStringLiteral("123456789"));
    }

    // A conversion the engine does not accept stops the output there, and the literal text behind
    // it is lost too: "abc%yes" gives "abc". %n belongs to these, so count must still be 0 at the
    // end.
    void invalidConversionsEndTheOutput()
    {
        int count = 0;
        QCOMPARE(formatA("abc%n", &count), QByteArray("abc"));
        QCOMPARE(formatA("abc%yes"), QByteArray("abc"));
        // Flags are accepted only before the width, so the minus after the 5 makes the conversion
        // invalid.
        QCOMPARE(formatA("%5-d", 1), QByteArray(""));
        QCOMPARE(formatA("100%%"), QByteArray("100%"));
        QCOMPARE(formatA("end%"), QByteArray("end"));
        QCOMPARE(formatA("a%5.2.1d", 1), QByteArray("a"));
        QCOMPARE(formatW(u"x%ny", &count), QStringLiteral("x"));
        QCOMPARE(count, 0);
    }

    // %S takes the width opposite to the engine's own: wide text in formatA, narrow text in
    // formatW. The prefixes h, l and w name the width outright. Wide text becomes single-byte
    // characters in the narrow engine, with ? for what has no match, while # selects UTF-8
    // instead.
    void strings()
    {
        QCOMPARE(formatA("[%s]", "abc"), QByteArray("[abc]"));
        QCOMPARE(formatA("[%5s]", "abc"), QByteArray("[  abc]"));
        QCOMPARE(formatA("[%-5s]", "abc"), QByteArray("[abc  ]"));
        QCOMPARE(formatA("[%.2s]", "abc"), QByteArray("[ab]"));
        // A null string counts as empty text, and the width still pads it.
        QCOMPARE(formatA("[%4s]", static_cast<const char*>(nullptr)), QByteArray("[    ]"));
        QCOMPARE(formatA("[%S]", u"wide é"), QByteArray("[wide \xE9]"));
        QCOMPARE(formatA("[%ls]", u"\u0416"), QByteArray("[?]"));
        QCOMPARE(formatA("[%#S]", u"é€"), QByteArray("[\xC3\xA9\xE2\x82\xAC]"));
        QCOMPARE(formatA("[%hS]", "narrow"), QByteArray("[narrow]"));
        QCOMPARE(formatW(u"[%s]", u"wide"), QStringLiteral("[wide]"));
        QCOMPARE(formatW(u"[%hs|%S]", "caf\xE9", "\x80"), QString::fromUtf8("[café|€]"));
        QCOMPARE(formatW(u"[%#S]", "\xC3\xA9\xF0\x9F\x98\x80"), QString::fromUtf8("[é😀]"));
        QCOMPARE(formatW(u"[%.1#S]", "\xC3\xA9z"), QStringLiteral("[")); // a flag after the precision
        // The precision counts converted characters here: é is two bytes in the source, yet it
        // comes out whole and the z is dropped.
        QCOMPARE(formatW(u"[%#.1S]", "\xC3\xA9z"), QString::fromUtf8("[é]"));
        QCOMPARE(formatW(u"[%-4.2hs]", "abc"), QStringLiteral("[ab  ]"));
        QCOMPARE(formatW(u"[%ws]", u"w"), QStringLiteral("[w]"));
    }

    void characters()
    {
        QCOMPARE(formatA("[%c%3c]", 'a', 'b'), QByteArray("[a  b]"));
        QCOMPARE(formatA("[%C]", int(u'\u00E9')), QByteArray("[\xE9]"));
        QCOMPARE(formatA("[%lc]", int(u'\u20AC')), QByteArray("[\x80]"));
        QCOMPARE(formatW(u"[%c]", int(u'\u0416')), QString::fromUtf8("[Ж]"));
        // Where char is signed, int('\x80') is -128, so the character must be taken from the low
        // byte.
        QCOMPARE(formatW(u"[%hc|%C]", int('\x80'), int('\xE9')), QString::fromUtf8("[€|é]"));
    }

    // The first member is the length in bytes, and it ends the text instead of a terminator: 3
    // gives "abc", while 4 bytes of wide text give "wx". Unlike %S, %Z means narrow and %wZ wide
    // in both engines.
    void countedStrings()
    {
        const JQVCountedStringA narrow { 3, 8, "abcdef" };
        const char16_t wideChars[] = u"wxyz";
        const JQVCountedStringW wide { 4, 8, wideChars };
        QCOMPARE(formatA("[%Z|%wZ]", &narrow, &wide), QByteArray("[abc|wx]"));
        QCOMPARE(formatW(u"[%Z|%wZ]", &narrow, &wide), QStringLiteral("[abc|wx]"));
        const JQVCountedStringA empty { 3, 3, nullptr };
        QCOMPARE(formatA("[%3Z|%Z]", static_cast<const void*>(nullptr), &empty), QByteArray("[   |]"));
    }

    // The expected texts are written out because the results differ from a usual C library:
    // exponents have three digits and %a prints fixed notation.
    void floatingPoint_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("f") << QByteArray("%f") << 3.5 << QByteArray("3.500000");
        QTest::newRow("f precision") << QByteArray("%.2f") << 2.345 << QByteArray("2.35");
        QTest::newRow("e") << QByteArray("%e") << 1.5 << QByteArray("1.500000e+000");
        QTest::newRow("E") << QByteArray("%.2E") << 12345.0 << QByteArray("1.23E+004");
        QTest::newRow("g") << QByteArray("%g") << 1000000.0 << QByteArray("1e+006");
        QTest::newRow("G") << QByteArray("%G") << 0.00001 << QByteArray("1E-005");
        // Ties round away from zero: 25 becomes 3e+001, 2.25 becomes 2.3 and -1.25 becomes -1.3,
        // where rounding to even would give 2e+001, 2.2 and -1.2.
        QTest::newRow("g precision 0") << QByteArray("%.0g") << 25.0 << QByteArray("3e+001");
        QTest::newRow("a is fixed") << QByteArray("%.1a") << 2.25 << QByteArray("2.3");
        QTest::newRow("width and sign") << QByteArray("%+8.2f") << 3.14159 << QByteArray("   +3.14");
        QTest::newRow("zero fill after sign") << QByteArray("%08.2f") << -3.14159 << QByteArray("-0003.14");
        QTest::newRow("left") << QByteArray("%-8.1f|") << -1.25 << QByteArray("-1.3    |");
        QTest::newRow("space flag") << QByteArray("% .1f") << 1.0 << QByteArray(" 1.0");
        QTest::newRow("alternate") << QByteArray("%#.0f") << 2.0 << QByteArray("2.");
        QTest::newRow("infinity") << QByteArray("%5f") << -HUGE_VAL << QByteArray(" -inf");
        QTest::newRow("upper infinity") << QByteArray("%E") << HUGE_VAL << QByteArray("INF");
    }

    void floatingPoint()
    {
        QFETCH(QByteArray, format);
        QFETCH(double, value);
        QFETCH(QByteArray, expected);
        QCOMPARE(formatA(format.constData(), value), expected);
        const QString wideFormat = QString::fromLatin1(format);
        QCOMPARE(formatW(reinterpret_cast<const char16_t*>(wideFormat.utf16()), value), QString::fromLatin1(expected));
    }

    void longFloatingPointTextStaysBounded()
    {
        // More digits than the digit generator holds: the fraction is cut short, nothing overflows.
        const QByteArray text = formatA("%.300f", 1e300);
        // Uncut, the text would have 301 + 1 + 300 = 602 characters.
        QVERIFY(text.size() < 511);
        QVERIFY(text.startsWith("1000000000"));
        QCOMPARE(text.count('.'), 1);
        QCOMPARE(formatA("%.310f", 1e-300).size(), 312);
    }

    // The two engines treat digits that do not fit differently. The wide one stores them up to the
    // capacity, giving "123"; the narrow one leaves out the whole run and stores just the
    // terminator. Both report 6 + 1 = 7.
    void wideDigitsAreConvertedAsFarAsTheyFit()
    {
        char16_t buffer[4];
        QCOMPARE(JQVFormatW(buffer, 4, u"%d", 123456), size_t(7));
        QCOMPARE(QString::fromUtf16(buffer), QStringLiteral("123"));
        char narrow[4];
        QCOMPARE(JQVFormatA(narrow, 4, "%d", 123456), size_t(7));
        QCOMPARE(QByteArray(narrow), QByteArray(""));
    }
};

HALVARD_TEST_MAIN(TestJqvFormat)
#include "test_jqvformat.moc"
