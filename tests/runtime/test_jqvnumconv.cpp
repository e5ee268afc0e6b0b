/*
 * Checks the conversions between numbers and text, for integers and doubles, in narrow and wide
 * characters. Most tests are tables of rows run through the narrow function first and then through
 * its wide twin, which has to give the same result. Writing functions are checked for their text
 * and returned size, parsing functions for their value and the place where they stopped. The digit
 * generator is also called directly, to pin down how it reports digits, decimal point and sign
 * separately.
 */
#include "runtime/jqvnumconv.h"

#include "support/testmain.h"

#include <cmath>
#include <limits>

class TestJqvNumConv : public QObject
{
    Q_OBJECT

private slots:
    // The sign appears only in radix 10; elsewhere a negative value is written as its unsigned
    // bits, so -5 gives 2^32 - 5 = FFFFFFFB. A radix outside 2 to 36 is moved to the nearer limit,
    // which makes 35 in radix 99 the digit Z.
    void integerToText_data()
    {
        QTest::addColumn<qlonglong>("value");
        QTest::addColumn<bool>("isSigned");
        QTest::addColumn<int>("radix");
        QTest::addColumn<bool>("plus");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("negative decimal") << -42LL << true << 10 << false << 0 << QByteArray("-42");
        QTest::newRow("plus decimal") << 42LL << true << 10 << true << 0 << QByteArray("+42");
        QTest::newRow("plus dropped outside radix 10") << 42LL << true << 16 << true << 0 << QByteArray("2A");
        QTest::newRow("negative hex as its bits") << -5LL << true << 16 << false << 0 << QByteArray("FFFFFFFB");
        QTest::newRow("minimum digits") << 255LL << false << 16 << false << 4 << QByteArray("00FF");
        QTest::newRow("radix 1 reads as 2") << 5LL << false << 1 << false << 0 << QByteArray("101");
        QTest::newRow("radix 99 reads as 36") << 35LL << false << 99 << true << 0 << QByteArray("Z");
        QTest::newRow("zero has a digit") << 0LL << false << 10 << false << 0 << QByteArray("0");
        QTest::newRow("most negative") << qlonglong(INT32_MIN) << true << 10 << false << 0 << QByteArray("-2147483648");
        // A 32-bit value has at most 32 binary digits, and the minimum is limited to that: 1000
        // gives 31 zeros and the 1.
        QTest::newRow("minimum beyond the digit area is clamped")
            << 1LL << false << 2 << false << 1000 << QByteArray(31, '0') + "1";
    }

    void integerToText()
    {
        QFETCH(qlonglong, value);
        QFETCH(bool, isSigned);
        QFETCH(int, radix);
        QFETCH(bool, plus);
        QFETCH(int, minimum);
        QFETCH(QByteArray, expected);

        char buffer[80];
        // Filled with a visible character so that a missing terminator shows up as extra text
        // instead of being hidden by zeros.
        std::memset(buffer, 'x', sizeof buffer);
        const size_t n = isSigned ? JQVInt32ToStrA(int32_t(value), buffer, sizeof buffer, radix, plus, minimum)
                                  : JQVUInt32ToStrA(uint32_t(value), buffer, sizeof buffer, radix, plus, minimum);
        QCOMPARE(QByteArray(buffer), expected);
        QCOMPARE(n, size_t(expected.size()));

        char16_t wide[80];
        const size_t w = isSigned ? JQVInt32ToStrW(int32_t(value), wide, 80, radix, plus, minimum)
                                  : JQVUInt32ToStrW(uint32_t(value), wide, 80, radix, plus, minimum);
        QCOMPARE(QString::fromUtf16(wide), QString::fromLatin1(expected));
        // Both functions count characters, so the wide size must equal the narrow one.
        QCOMPARE(w, n);
    }

    void sixtyFourBitLimits()
    {
        char buffer[100];
        // 19 digits and the sign. The magnitude 2^63 does not fit a signed 64-bit integer, so this
        // value breaks a conversion that simply negates its input.
        QCOMPARE(JQVInt64ToStrA(INT64_MIN, buffer, sizeof buffer, 10, false, 0), size_t(20));
        QCOMPARE(QByteArray(buffer), QByteArray("-9223372036854775808"));
        JQVUInt64ToStrA(UINT64_MAX, buffer, sizeof buffer, 16, false, 0);
        QCOMPARE(QByteArray(buffer), QByteArray("FFFFFFFFFFFFFFFF"));
        // 64 digits fill the area exactly; more are clamped.
        QCOMPARE(JQVUInt64ToStrA(1, buffer, sizeof buffer, 2, false, 99), size_t(64));
        // The value 1 is filled with 63 zeros in front, which leaves its only set digit at index
        // 63.
        QCOMPARE(buffer[0], '0');
        QCOMPARE(buffer[63], '1');
    }

    // A fit returns the length, anything else the size needed with the terminator. 1234 needs 5:
    // capacity 5 returns 4, while capacity 4 returns 5 and keeps "123". Capacity 0 writes nothing,
    // so a null buffer can be used to measure.
    void bufferConvention()
    {
        char buffer[8];
        std::memset(buffer, 'x', sizeof buffer);
        QCOMPARE(JQVUInt32ToStrA(1234, buffer, 3, 10, false, 0), size_t(5));
        QCOMPARE(QByteArray(buffer), QByteArray("12"));
        std::memset(buffer, 'x', sizeof buffer);
        QCOMPARE(JQVUInt32ToStrA(1234, buffer, 0, 10, false, 0), size_t(5));
        QCOMPARE(buffer[0], 'x');
        QCOMPARE(JQVUInt32ToStrA(1234, nullptr, 0, 10, false, 0), size_t(5));
        QCOMPARE(JQVUInt32ToStrA(1234, buffer, 5, 10, false, 0), size_t(4));
        QCOMPARE(JQVUInt32ToStrA(1234, buffer, 4, 10, false, 0), size_t(5));
        QCOMPARE(QByteArray(buffer), QByteArray("123"));
    }

    // The style is "e" for exponent, "g" for the shorter general form and "f" for fixed; precision
    // -1 means six. The general form goes to an exponent below 10^-4 or once the exponent reaches
    // the precision: 100000 stays plain, 1000000 becomes 1e+006.
    void doubleToText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<bool>("alternate");
        QTest::addColumn<QByteArray>("expected");

        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("e 1.5") << 1.5 << -1 << "e" << false << false << QByteArray("1.500000e+000");
        QTest::newRow("e zero") << 0.0 << -1 << "e" << false << false << QByteArray("0.000000e+000");
        QTest::newRow("e negative exponent") << 0.00125 << 2 << "e" << false << false << QByteArray("1.25e-003");
        QTest::newRow("E upper") << 12345.678 << 3 << "e" << true << false << QByteArray("1.235E+004");
        QTest::newRow("e precision 0 alternate") << 2.0 << 0 << "e" << false << true << QByteArray("2.e+000");
        QTest::newRow("g zero") << 0.0 << -1 << "g" << false << false << QByteArray("0");
        QTest::newRow("g 100000") << 100000.0 << -1 << "g" << false << false << QByteArray("100000");
        QTest::newRow("g 1000000") << 1000000.0 << -1 << "g" << false << false << QByteArray("1e+006");
        QTest::newRow("g 1234567") << 1234567.0 << -1 << "g" << false << false << QByteArray("1.23457e+006");
        QTest::newRow("g 0.0001") << 0.0001 << -1 << "g" << false << false << QByteArray("0.0001");
        QTest::newRow("g 0.00001") << 0.00001 << -1 << "g" << false << false << QByteArray("1e-005");
        QTest::newRow("g 1.5") << 1.5 << -1 << "g" << false << false << QByteArray("1.5");
        QTest::newRow("g negative") << -2.25 << -1 << "g" << false << false << QByteArray("-2.25");
        QTest::newRow("g precision 0 means 1") << 25.0 << 0 << "g" << false << false << QByteArray("3e+001");
        // The carry runs through all digits and adds one before the point: 9.96 becomes 10.0.
        QTest::newRow("f rounding carries") << 9.96 << 1 << "f" << false << false << QByteArray("10.0");
        QTest::newRow("f small value") << 0.0001 << 2 << "f" << false << false << QByteArray("0.00");
        QTest::newRow("f precision 0") << 0.7 << 0 << "f" << false << false << QByteArray("1");
        QTest::newRow("f precision 0 alternate") << 0.7 << 0 << "f" << false << true << QByteArray("1.");
        QTest::newRow("f default precision") << 3.25 << -1 << "f" << false << false << QByteArray("3.250000");
        // The first digit of 0.046 lies in the second decimal place, so a zero must be put in
        // after the point before the rounded 5.
        QTest::newRow("f fraction below one") << 0.046 << 2 << "f" << false << false << QByteArray("0.05");
        QTest::newRow("f negative") << -12.5 << 1 << "f" << false << false << QByteArray("-12.5");
        QTest::newRow("f large") << 1e20 << 0 << "f" << false << false << QByteArray("100000000000000000000");
        QTest::newRow("nan") << std::nan("") << -1 << "f" << false << false << QByteArray("nan");
        QTest::newRow("minus infinity upper") << -inf << -1 << "g" << true << false << QByteArray("-INF");
        QTest::newRow("infinity") << inf << -1 << "e" << false << false << QByteArray("inf");
    }

    void doubleToText()
    {
        QFETCH(double, value);
        QFETCH(int, precision);
        QFETCH(QString, style);
        QFETCH(bool, upper);
        QFETCH(bool, alternate);
        QFETCH(QByteArray, expected);

        char buffer[400];
        // The four flags are general, exponent, upper case and alternate, in that order; fixed
        // style is what remains when the first two are false.
        const size_t n
            = JQVDoubleToStrA(value, buffer, sizeof buffer, precision, style == "g", style == "e", upper, alternate);
        QCOMPARE(QByteArray(buffer), expected);
        QCOMPARE(n, size_t(expected.size()));
        char16_t wide[400];
        JQVDoubleToStrW(value, wide, 400, precision, style == "g", style == "e", upper, alternate);
        QCOMPARE(QString::fromUtf16(wide), QString::fromLatin1(expected));
    }

    // 3.25 is written as 3.250000, so 8 characters and a terminator make 9, with or without a
    // buffer. Five places hold "3.25" and the terminator.
    void doubleTextCutByBuffer()
    {
        char buffer[5];
        QCOMPARE(JQVDoubleToStrA(3.25, buffer, sizeof buffer, -1, false, false, false, false), size_t(9));
        QCOMPARE(QByteArray(buffer), QByteArray("3.25"));
        QCOMPARE(JQVDoubleToStrA(3.25, nullptr, 0, -1, false, false, false, false), size_t(9));
    }

    void extremeDoublesStayInBounds()
    {
        // The largest double with the highest precision needs more digits than the work area
        // holds: the text is cut short of the fraction, never written past the buffers.
        char buffer[1024];
        const size_t n = JQVDoubleToStrA(
            std::numeric_limits<double>::max(), buffer, sizeof buffer, 400, false, false, false, false);
        // The full text would take 309 + 1 + 400 = 710 characters.
        QVERIFY(n < sizeof buffer);
        QCOMPARE(QByteArray(buffer).left(4), QByteArray("1797"));
        // A colon follows 9 in ASCII, so one in the text would mean a digit was raised past 9
        // without a carry.
        QCOMPARE(QByteArray(buffer).indexOf(':'), -1);
        // The smallest positive double; its exponent uses all three digits.
        const size_t tiny = JQVDoubleToStrA(5e-324, buffer, sizeof buffer, 6, false, true, false, false);
        QCOMPARE(QByteArray(buffer, int(tiny)).right(5), QByteArray("e-324"));
    }

    // The last argument selects what the count means: significant digits when true, places after
    // the point when false. The digits come without a point, and k says how many of them stand
    // before it: "1235" with k = 3 is 123.5. The sign is returned separately.
    void digitGenerator()
    {
        char work[JQV_DOUBLE_WORK_SIZE];
        int k = 0;
        bool negative = false;
        QCOMPARE(JQVDoubleDigits(-123.456, work, 4, &k, &negative, true), 4);
        QCOMPARE(QByteArray(work), QByteArray("1235"));
        QCOMPARE(k, 3);
        QVERIFY(negative);
        // Fraction mode: too few positions leave the string empty.
        QCOMPARE(JQVDoubleDigits(0.0001, work, 2, &k, &negative, false), 0);
        // The value vanishes at two places, and k is then -2, minus the places asked for, rather
        // than the position of a real digit.
        QCOMPARE(k, -2);
        // Rounding past the first digit adds one in fraction mode.
        QCOMPARE(JQVDoubleDigits(99.96, work, 1, &k, &negative, false), 4);
        // 99.96 at one place is 100.0, four digits where 99.9 has three, so the work area needs
        // room for the extra one.
        QCOMPARE(QByteArray(work), QByteArray("1000"));
        QCOMPARE(k, 3);
    }

    // The end column is the offset where parsing stopped. Two blanks and "-42" give 5, and a text
    // that does not start with a number gives 0.
    void textToInteger_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("radix");
        QTest::addColumn<qlonglong>("expected");
        QTest::addColumn<int>("end");

        QTest::newRow("blanks, sign, stop") << QByteArray("  -42xyz") << 10 << -42LL << 5;
        QTest::newRow("radix 0 hex") << QByteArray("0x1F") << 0 << 31LL << 4;
        QTest::newRow("radix 0 octal") << QByteArray("017") << 0 << 15LL << 3;
        QTest::newRow("radix 0 decimal") << QByteArray("+17") << 0 << 17LL << 3;
        // The prefix is consumed even though no digit follows, so the end is 2 and not 1.
        QTest::newRow("prefix without digits") << QByteArray("0x") << 16 << 0LL << 2;
        // A sign is read only in radix 10; here the minus already stops the parser.
        QTest::newRow("no sign outside radix 10") << QByteArray("-5") << 16 << 0LL << 0;
        // 4294967297 is 2^32 + 1: the value wraps to 1, yet all ten digits are consumed.
        QTest::newRow("wraps") << QByteArray("4294967297") << 10 << 1LL << 10;
        QTest::newRow("letters up to the radix")
            << QByteArray("zZ9") << 36 << qlonglong(35 * 36 * 36 + 35 * 36 + 9) << 3;
        // Reads 101 as 5 and stops at the 2, which is no binary digit.
        QTest::newRow("digit beyond radix ends") << QByteArray("1012") << 2 << 5LL << 3;
        QTest::newRow("blanks only") << QByteArray(" \t\r\n") << 10 << 0LL << 4;
        QTest::newRow("octal with prefix") << QByteArray("0777") << 8 << 511LL << 4;
    }

    void textToInteger()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, radix);
        QFETCH(qlonglong, expected);
        QFETCH(int, end);

        const char* stop = nullptr;
        QCOMPARE(JQVStrToInt32A(text.constData(), radix, &stop), int32_t(expected));
        QCOMPARE(int(stop - text.constData()), end);
        // The unsigned parser must give the same bits, so -42 is expected as 2^32 - 42. The null
        // shows that the stop pointer is optional.
        QCOMPARE(JQVStrToUInt32A(text.constData(), radix, nullptr), uint32_t(expected));

        // Has to outlive wide and wideStop, which both point into it.
        const QString wideText = QString::fromLatin1(text);
        const char16_t* wide = reinterpret_cast<const char16_t*>(wideText.utf16());
        const char16_t* wideStop = nullptr;
        QCOMPARE(JQVStrToInt32W(wide, radix, &wideStop), int32_t(expected));
        QCOMPARE(int(wideStop - wide), end);
    }

    void sixtyFourBitParsing()
    {
        QCOMPARE(JQVStrToUInt64A("18446744073709551615", 10, nullptr), UINT64_MAX);
        // The text is 2^64 + 1, so it wraps to 1 in the same way as in 32 bits.
        QCOMPARE(JQVStrToUInt64A("18446744073709551617", 10, nullptr), uint64_t(1));
        QCOMPARE(JQVStrToInt64A("-9223372036854775808", 10, nullptr), INT64_MIN);
        QCOMPARE(JQVStrToInt64W(u"0x7fffffffffffffff", 0, nullptr), INT64_MAX);
        // A null text reads as zero.
        QCOMPARE(JQVStrToUInt32A(nullptr, 10, nullptr), 0u);
    }

    // Signs, a point and an exponent letter are consumed even when no digits follow them, so the
    // end can lie behind a text that has the value 0.
    void textToDouble_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("end");

        QTest::newRow("exponent") << QByteArray("1.5e3") << 1500.0 << 5;
        QTest::newRow("no integer digits") << QByteArray("-.5") << -0.5 << 3;
        // Without a mantissa the value is 0, but the exponent is still read to its end.
        QTest::newRow("exponent without mantissa") << QByteArray("e5") << 0.0 << 2;
        // The e is consumed and the blank then ends the exponent, so the value stays 1 and the 5
        // is left unread.
        QTest::newRow("blank after e") << QByteArray("1e 5") << 1.0 << 2;
        QTest::newRow("negative exponent") << QByteArray(" +25E-2x") << 0.25 << 7;
        QTest::newRow("sign only") << QByteArray("-") << 0.0 << 1;
        QTest::newRow("lone point") << QByteArray(".") << 0.0 << 1;
        QTest::newRow("not a number") << QByteArray("abc") << 0.0 << 0;
    }

    void textToDouble()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, expected);
        QFETCH(int, end);
        const char* stop = nullptr;
        // QCOMPARE compares doubles with a small tolerance, so a difference in the last bits would
        // not fail here.
        QCOMPARE(JQVStrToDoubleA(text.constData(), &stop), expected);
        QCOMPARE(int(stop - text.constData()), end);
        const QString wideText = QString::fromLatin1(text);
        QCOMPARE(JQVStrToDoubleW(reinterpret_cast<const char16_t*>(wideText.utf16()), nullptr), expected);
    }

    // 0x120 has the low byte 0x20: the narrow test looks at that byte alone and sees a space,
    // while the wide one takes the whole character and does not. The no-break space 0xA0 does not
    // count as blank.
    void blanks()
    {
        for (int c : { 32, 9, 10, 11, 12, 13, 0x120 })
            QVERIFY2(JQVIsSpaceA(c), qPrintable(QString::number(c)));
        for (int c : { 0, 8, 14, 97, 0xA0 })
            QVERIFY(!JQVIsSpaceA(c));
        QVERIFY(JQVIsSpaceW(u'\t'));
        QVERIFY(!JQVIsSpaceW(char16_t(0x120)));
    }
};

HALVARD_TEST_MAIN(TestJqvNumConv)
#include "test_jqvnumconv.moc"
