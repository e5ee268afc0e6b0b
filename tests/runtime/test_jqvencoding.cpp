/*
 * Pins down the text conversions of the runtime: code page, Latin-1, UTF-8, UTF-16 and UTF-32, and
 * the hex, URL, XML, C and Base64 codings. The text conversions checked here share one size rule:
 * if the result fits, the count without the terminator comes back; if not, or when only measuring,
 * the size needed with the terminator. A short buffer then gets as many whole characters as fit,
 * and a NUL. Hex and the Base64 decoders differ, as their tests show. The system table is loaded
 * before the first test and released after the last.
 */
#include "runtime/jqvencoding.h"
#include "runtime/jqvsystemtable.h"

#include "support/testmain.h"

#include <cstring>
#include <string>

namespace {

QString wide(const char16_t* text, size_t n)
{
    return QString::fromUtf16(text, qsizetype(n));
}

// Copies the units into a string of its own, so the result stays valid when the QString passed in
// was a temporary, and c_str() ends in a NUL.
std::u16string u16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

// Builds text from raw UTF-16 units. Lone surrogates have to be made this way, since decoding them
// from UTF-8 would replace them.
QString units(std::initializer_list<char16_t> list)
{
    QString s;
    for (char16_t c : list)
        s.append(QChar(c));
    return s;
}

} // namespace

class TestJqvEncoding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(JQVLoadSystemTable()); }
    void cleanupTestCase() { JQVReleaseSystemTable(); }

    void codePageBothWays()
    {
        // Nine bytes. 0x80 and 0x9F are characters of the code page outside Latin-1, while 0x81
        // has none of its own and must pass as U+0081 so that the way back gives the same byte.
        const char text[] = "\x80 caf\xE9 \x9F\x81";
        char16_t w[16];
        QCOMPARE(JQVAnsiToWide(w, 16, text, JQV_COUNT_ALL), size_t(9));
        QCOMPARE(wide(w, 9), QString::fromUtf8("€ café Ÿ\u0081"));
        QCOMPARE(w[9], u'\0');
        char back[16];
        QCOMPARE(JQVWideToAnsi(back, sizeof back, w, JQV_COUNT_ALL), size_t(9));
        QCOMPARE(QByteArray(back), QByteArray(text));
        // Characters outside the code page become "?"; a surrogate pair is one character.
        QCOMPARE(JQVWideToAnsi(back, sizeof back, u"a\u0416\U0001F600b", JQV_COUNT_ALL), size_t(4));
        QCOMPARE(QByteArray(back), QByteArray("a??b"));
    }

    void codePageSizes()
    {
        char16_t w[4];
        // Measuring gives the exact size needed, with and without a count.
        QCOMPARE(JQVAnsiToWide(nullptr, 0, "abcdef", JQV_COUNT_ALL), size_t(7));
        QCOMPARE(JQVAnsiToWide(nullptr, 0, "abcdef", 6), size_t(7));
        // Seven units are needed and four are there, so three characters and the NUL are written.
        // A result not smaller than the buffer size tells the caller that the text was cut.
        QCOMPARE(JQVAnsiToWide(w, 4, "abcdef", JQV_COUNT_ALL), size_t(7));
        QCOMPARE(wide(w, 3), QStringLiteral("abc"));
        QCOMPARE(w[3], u'\0');
        // Four characters fill the buffer without leaving room for the NUL, so this counts as cut:
        // the result is 5 and the last unit is still the NUL.
        QCOMPARE(JQVAnsiToWide(w, 4, "abcd", 4), size_t(5));
        QCOMPARE(w[3], u'\0');
        // The exact fit: three characters and the NUL fill the four units, and the result leaves
        // the NUL out.
        QCOMPARE(JQVAnsiToWide(w, 4, "abc", 3), size_t(3));
        QCOMPARE(JQVAnsiToWide(w, 4, "", 0), size_t(0));
        // A null source counts as empty text, even though the count asks to read up to a
        // terminator.
        QCOMPARE(JQVAnsiToWide(w, 4, nullptr, JQV_COUNT_ALL), size_t(0));
        char a[3];
        QCOMPARE(JQVWideToAnsi(a, 3, u"xyz", 3), size_t(4));
        QCOMPARE(QByteArray(a), QByteArray("xy"));
    }

    void latin1()
    {
        char16_t w[4];
        // Unlike the code page above, Latin-1 keeps each byte value, so 0x80 becomes U+0080 and
        // not the euro sign.
        QCOMPARE(JQVLatin1ToWide(w, 4, "\xE9\x80", 2), size_t(2));
        QCOMPARE(int(w[0]), 0xE9);
        QCOMPARE(int(w[1]), 0x80);
        char a[4];
        // U+00FF is the last character Latin-1 has; U+0100 is the first to become "?".
        QCOMPARE(JQVWideToLatin1(a, 4, u"\u00FF\u0100x", JQV_COUNT_ALL), size_t(3));
        QCOMPARE(QByteArray(a), QByteArray("\xFF?x"));
    }

    void utf8Encoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ascii") << QStringLiteral("abc") << QByteArray("abc");
        QTest::newRow("two and three bytes") << QString::fromUtf8("é€") << QByteArray("\xC3\xA9\xE2\x82\xAC");
        QTest::newRow("surrogate pair") << QString::fromUtf8("😀") << QByteArray("\xF0\x9F\x98\x80");
        QTest::newRow("lone high surrogate") << units({ 'a', 0xD800, 'b' }) << QByteArray("a?b");
        QTest::newRow("lone low surrogate") << units({ 0xDC00 }) << QByteArray("?");
        // 0xD83D is the first half of a pair, and the count of 1 ends the text there, so it is
        // treated like any lone surrogate.
        QTest::newRow("pair cut by the count") << units({ 0xD83D }) << QByteArray("?");
    }

    void utf8Encoding()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, utf8);
        const std::u16string w = u16(text);
        char out[32];
        QCOMPARE(JQVWideToUtf8(out, sizeof out, w.c_str(), w.size()), size_t(utf8.size()));
        QCOMPARE(QByteArray(out), utf8);
        QCOMPARE(JQVWideToUtf8(nullptr, 0, w.c_str(), w.size()), size_t(utf8.size() + 1));
    }

    void utf8EncodingWritesWholeCharacters()
    {
        char out[4];
        // One byte for "a", three for the euro sign and the NUL make 5. After "a" three bytes are
        // left, which would hold the euro sign but not the NUL too, so it is left out whole.
        QCOMPARE(JQVWideToUtf8(out, sizeof out, u"a€", JQV_COUNT_ALL), size_t(5));
        QCOMPARE(QByteArray(out), QByteArray("a"));
    }

    void utf8Decoding_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QString>("text");
        QTest::newRow("valid mix") << QByteArray("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80") << QString::fromUtf8("aé€😀");
        QTest::newRow("stray continuation") << QByteArray("\x80x") << QStringLiteral("?x");
        // The number of "?" in these rows is part of what is checked, because it decides the
        // returned length. Here each of the two bytes gives one.
        QTest::newRow("truncated sequence") << QByteArray("\xE2\x82") << QStringLiteral("??");
        // These bytes would decode to 0x2F, the slash. Overlong forms must not turn into the
        // character, or a check made on the bytes would miss it.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QStringLiteral("?");
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << QStringLiteral("?");
        // The three bytes would give 0xD800, a surrogate, which UTF-8 may not encode. The "z"
        // after them must survive.
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80z") << QStringLiteral("?z");
        // The sequence would give 0x110000, one past the last code point.
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QStringLiteral("??");
        QTest::newRow("overlong four bytes") << QByteArray("\xF0\x80\x80\xAF") << QStringLiteral("??");
        QTest::newRow("five byte form") << QByteArray("\xF8\x88\x80\x80\x80!") << QStringLiteral("?!");
        QTest::newRow("invalid lead") << QByteArray("\xFF") << QStringLiteral("?");
    }

    void utf8Decoding()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QString, text);
        char16_t out[32];
        QCOMPARE(JQVUtf8ToWide(out, 32, utf8.constData(), size_t(utf8.size())), size_t(text.size()));
        QCOMPARE(wide(out, size_t(text.size())), text);
        // Reading up to the NUL must agree with the counted call, which works because no row
        // contains a zero byte. The extra 1 is the terminator.
        QCOMPARE(JQVUtf8ToWide(nullptr, 0, utf8.constData(), JQV_COUNT_ALL), size_t(text.size() + 1));
    }

    void utf8DecodingNeedsRoomForPairs()
    {
        char16_t out[3];
        // "a", two units for the pair and the NUL make 4. Only one unit is free between "a" and
        // the NUL, and half a pair must not be written.
        QCOMPARE(JQVUtf8ToWide(out, 3, "a\xF0\x9F\x98\x80", JQV_COUNT_ALL), size_t(4));
        QCOMPARE(wide(out, 1), QStringLiteral("a"));
        QCOMPARE(out[1], u'\0');
        // Bytes beyond the count are not used.
        QCOMPARE(JQVUtf8ToWide(out, 3, "\xC3\xA9", 1), size_t(1));
        QCOMPARE(out[0], u'?');
    }

    void utf32()
    {
        // The values give 1 + 2 + 1 + 1 = 5 units: the second needs a pair, and the third lies
        // past the last code point and becomes "?". The closing 0 ends the array for
        // JQV_COUNT_ALL.
        const uint32_t values[] = { 0x41, 0x1F600, 0x110000, 0xE9, 0 };
        char16_t out[8];
        QCOMPARE(JQVUtf32ToUtf16(out, 8, values, JQV_COUNT_ALL), size_t(5));
        QCOMPARE(wide(out, 5), QString::fromUtf8("A😀?é"));
        uint32_t back[8];
        // The pair is joined again, so five units give four values.
        QCOMPARE(JQVUtf16ToUtf32(back, 8, out, 5), size_t(4));
        QCOMPARE(back[1], 0x1F600u);
        QCOMPARE(back[2], uint32_t('?'));
        // A low surrogate with nothing before it and a high one with only the terminator after it:
        // each becomes one "?", and the "x" between them is kept.
        const char16_t lone[] = { 0xDC00, 'x', 0xD800, 0 };
        QCOMPARE(JQVUtf16ToUtf32(back, 8, lone, JQV_COUNT_ALL), size_t(3));
        QCOMPARE(back[0], uint32_t('?'));
        QCOMPARE(back[2], uint32_t('?'));
        char16_t small[2];
        // The pair and the NUL need three units. With room for two, only the NUL is written.
        QCOMPARE(JQVUtf32ToUtf16(small, 2, values + 1, 1), size_t(3));
        QCOMPARE(small[0], u'\0');
    }

    void hex()
    {
        const unsigned char bytes[] = { 0x0A, 0xFF };
        char out[8];
        QCOMPARE(JQVHexEncodeA(out, sizeof out, bytes, 2), size_t(4));
        QCOMPARE(QByteArray(out), QByteArray("0AFF"));
        // The marker shows whether a failing call touches the buffer. Four digits and the NUL need
        // 5 bytes but 4 are offered, and hex then writes nothing at all, not even a NUL.
        std::memset(out, 'x', sizeof out);
        QCOMPARE(JQVHexEncodeA(out, 4, bytes, 2), size_t(5));
        QCOMPARE(out[0], 'x');
        char16_t w[8];
        QCOMPARE(JQVHexEncodeW(w, 8, bytes, 2), size_t(4));
        QCOMPARE(wide(w, 4), QStringLiteral("0AFF"));

        unsigned char decoded[4] = {};
        // Digits are taken in pairs and in either case: "0a", "Ff" and "z1" give three bytes.
        QCOMPARE(JQVHexDecodeA(decoded, 4, "0aFfz1", JQV_COUNT_ALL), size_t(3));
        QCOMPARE(decoded[0], 0x0A);
        QCOMPARE(decoded[1], 0xFF);
        QCOMPARE(decoded[2], 0x01); // any other character counts as 0
        // Two whole pairs count and the odd "e" is dropped. The result is 2 although the buffer
        // holds one byte, and decoded bytes have no terminator to count.
        QCOMPARE(JQVHexDecodeA(decoded, 1, "abcde", JQV_COUNT_ALL), size_t(2));
        QCOMPARE(JQVHexDecodeW(nullptr, 0, u"00112", JQV_COUNT_ALL), size_t(2));
    }

    void urlEncoding()
    {
        char out[64];
        // Three characters are escaped to three bytes each and six stay as they are: 9 + 6 = 15.
        // The byte 0xE9 is escaped as it stands, without a conversion to UTF-8.
        QCOMPARE(JQVUrlEncodeA(out, sizeof out, "a b/~._-\xE9", JQV_COUNT_ALL), size_t(15));
        QCOMPARE(QByteArray(out), QByteArray("a%20b%2F~._-%E9"));
        // Wide text goes through UTF-8 first: four bytes with three characters each give 12.
        QCOMPARE(JQVUrlEncodeWA(out, sizeof out, u"\U0001F600", JQV_COUNT_ALL), size_t(12));
        QCOMPARE(QByteArray(out), QByteArray("%F0%9F%98%80"));
        // A lone surrogate becomes "?" on the way to UTF-8, and that character is then escaped
        // like any other.
        const char16_t lone[] = { 0xD800, 0 };
        QCOMPARE(JQVUrlEncodeWA(out, sizeof out, lone, JQV_COUNT_ALL), size_t(3));
        QCOMPARE(QByteArray(out), QByteArray("%3F"));
        char16_t w[16];
        QCOMPARE(JQVUrlEncodeW(w, 16, u"é x", JQV_COUNT_ALL), size_t(10));
        QCOMPARE(wide(w, 10), QStringLiteral("%C3%A9%20x"));
        QCOMPARE(JQVUrlEncodeAW(w, 16, "?", JQV_COUNT_ALL), size_t(3));
        // An escape is written only whole.
        QCOMPARE(JQVUrlEncodeA(out, 3, "a b", JQV_COUNT_ALL), size_t(6));
        // The full text "a%20b" and the NUL need 6. After "a" two bytes are left, too few for an
        // escape and the NUL.
        QCOMPARE(QByteArray(out), QByteArray("a"));
    }

    void urlDecoding_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("escapes and plus") << QByteArray("a+b%2Fc%e9") << QByteArray("a b/c\xE9");
        QTest::newRow("percent and one digit at the end") << QByteArray("x%4") << QByteArray("x%4");
        QTest::newRow("percent at the end") << QByteArray("x%") << QByteArray("x%");
        QTest::newRow("invalid escape stays") << QByteArray("100%zz") << QByteArray("100%zz");
        QTest::newRow("half valid escape stays") << QByteArray("%4g") << QByteArray("%4g");
        // The decoded NUL does not end the text, so callers have to go by the returned count.
        QTest::newRow("encoded NUL is a byte") << QByteArray("a%00b") << QByteArray("a\0b", 3);
    }

    void urlDecoding()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        char out[32];
        QCOMPARE(JQVUrlDecodeA(out, sizeof out, text.constData(), JQV_COUNT_ALL), size_t(bytes.size()));
        // The length is given here because a decoded NUL would otherwise cut the comparison short.
        QCOMPARE(QByteArray(out, bytes.size()), bytes);
        const std::u16string w = u16(QString::fromLatin1(text));
        QCOMPARE(JQVUrlDecodeWA(out, sizeof out, w.c_str(), JQV_COUNT_ALL), size_t(bytes.size()));
        QCOMPARE(QByteArray(out, bytes.size()), bytes);
    }

    void urlDecodingToUtf16()
    {
        char16_t out[16];
        // The escapes are decoded to bytes first and those are read as UTF-8: one unit for é, one
        // for the plus as a space and two for the pair.
        QCOMPARE(JQVUrlDecodeAW(out, 16, "%C3%A9+%F0%9F%98%80", JQV_COUNT_ALL), size_t(4));
        QCOMPARE(wide(out, 4), QString::fromUtf8("é 😀"));
        // Invalid UTF-8 in the decoded bytes becomes "?", overlong forms included.
        QCOMPARE(JQVUrlDecodeW(out, 16, u"%C0%AFx%FF", JQV_COUNT_ALL), size_t(3));
        QCOMPARE(wide(out, 3), QStringLiteral("?x?"));
    }

    void xml()
    {
        char out[64];
        // Double quotes, angle brackets and the ampersand are replaced; apostrophes are left
        // alone. Only the Apos variants below handle those, in both directions.
        QCOMPARE(JQVXmlEscapeA(out, sizeof out, "<a href=\"x\">'&'</a>", JQV_COUNT_ALL), size_t(45));
        QCOMPARE(QByteArray(out), QByteArray("&lt;a href=&quot;x&quot;&gt;'&amp;'&lt;/a&gt;"));
        QCOMPARE(JQVXmlEscapeAposA(out, sizeof out, "'", JQV_COUNT_ALL), size_t(6));
        QCOMPARE(QByteArray(out), QByteArray("&apos;"));
        // Unescaping makes a single pass: "&amp;" becomes "&", and the "&lt;" this forms is not
        // decoded again.
        QCOMPARE(JQVXmlUnescapeA(out, sizeof out, "5 &amp;lt; 6", JQV_COUNT_ALL), size_t(8));
        QCOMPARE(QByteArray(out), QByteArray("5 &lt; 6"));
        // "&apos;" stays with its six characters, "&quot;" becomes one, and the unfinished "&am"
        // stays with three, which makes 10.
        QCOMPARE(JQVXmlUnescapeA(out, sizeof out, "&apos;&quot;&am", JQV_COUNT_ALL), size_t(10));
        QCOMPARE(QByteArray(out), QByteArray("&apos;\"&am"));
        QCOMPARE(JQVXmlUnescapeAposA(out, sizeof out, "&apos;&gt", JQV_COUNT_ALL), size_t(4));
        QCOMPARE(QByteArray(out), QByteArray("'&gt"));
        char16_t w[16];
        QCOMPARE(JQVXmlEscapeW(w, 16, u"é<", JQV_COUNT_ALL), size_t(5));
        QCOMPARE(wide(w, 5), QString::fromUtf8("é&lt;"));
        // An entity is written only whole.
        QCOMPARE(JQVXmlEscapeA(out, 4, "a&", JQV_COUNT_ALL), size_t(7));
        // "a&amp;" and the NUL need 7. Two bytes are free after "a", so the entity is left out and
        // not cut in the middle.
        QCOMPARE(QByteArray(out), QByteArray("a"));
    }

    void cEscapes()
    {
        char out[64];
        // The "<" is written as a hex escape like a control character, while the byte 0xE9 passes
        // unchanged.
        QCOMPARE(JQVCEscapeA(out, sizeof out, "\t\"q\"\\\x01<\xE9\n", JQV_COUNT_ALL), size_t(20));
        QCOMPARE(QByteArray(out), QByteArray("\\t\\\"q\\\"\\\\\\x01\\x3C\xE9\\n"));
        // An unknown escape loses only its backslash, so "\q" gives "q", and a backslash at the
        // very end is kept.
        QCOMPARE(JQVCUnescapeA(out, sizeof out, "a\\tb\\x41\\q\\", JQV_COUNT_ALL), size_t(6));
        QCOMPARE(QByteArray(out), QByteArray("a\tbAq\\"));
        // A hex escape needs two digits. With one it is handled as an unknown escape, leaving
        // "x1".
        QCOMPARE(JQVCUnescapeA(out, sizeof out, "\\x1", JQV_COUNT_ALL), size_t(2));
        QCOMPARE(QByteArray(out), QByteArray("x1"));
        QCOMPARE(JQVCUnescapeA(out, sizeof out, "a\\0b", JQV_COUNT_ALL), size_t(3));
        QCOMPARE(QByteArray(out, 3), QByteArray("a\0b", 3));
        char16_t w[16];
        QCOMPARE(JQVCEscapeW(w, 16, u"é\r", JQV_COUNT_ALL), size_t(3));
        QCOMPARE(wide(w, 3), QString::fromUtf8("é\\r"));
        QCOMPARE(JQVCUnescapeW(w, 16, u"\\x7A\\n", JQV_COUNT_ALL), size_t(2));
        QCOMPARE(wide(w, 2), QStringLiteral("z\n"));
    }

    void base64_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("standard");
        QTest::addColumn<QByteArray>("urlSafe");
        QTest::newRow("three bytes") << QByteArray("abc") << QByteArray("YWJj") << QByteArray("YWJj");
        QTest::newRow("two bytes") << QByteArray("ab") << QByteArray("YWI=") << QByteArray("YWI");
        QTest::newRow("one byte") << QByteArray("a") << QByteArray("YQ==") << QByteArray("YQ");
        // The 16 bits split into the values 62, 63 and 60. The first two are the only ones the
        // alphabets write differently.
        QTest::newRow("alphabets differ") << QByteArray("\xFB\xFF") << QByteArray("+/8=") << QByteArray("-_8");
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    }

    void base64()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, standard);
        QFETCH(QByteArray, urlSafe);
        char out[32];
        QCOMPARE(
            JQVBase64EncodeA(out, sizeof out, bytes.constData(), size_t(bytes.size()), false), size_t(standard.size()));
        QCOMPARE(QByteArray(out), standard);
        QCOMPARE(JQVBase64UrlEncodeA(out, sizeof out, bytes.constData(), size_t(bytes.size())), size_t(urlSafe.size()));
        QCOMPARE(QByteArray(out), urlSafe);

        char decoded[32];
        QCOMPARE(JQVBase64DecodeA(decoded, sizeof decoded, standard.constData(), JQV_COUNT_ALL), size_t(bytes.size()));
        QCOMPARE(QByteArray(decoded, bytes.size()), bytes);
        QCOMPARE(
            JQVBase64UrlDecodeA(decoded, sizeof decoded, urlSafe.constData(), JQV_COUNT_ALL), size_t(bytes.size()));
        QCOMPARE(QByteArray(decoded, bytes.size()), bytes);
        // The wide forms must give the same bytes and the same text as the narrow ones.
        const std::u16string w = u16(QString::fromLatin1(standard));
        QCOMPARE(JQVDecodeBase64W(decoded, sizeof decoded, w.c_str(), JQV_COUNT_ALL), size_t(bytes.size()));
        char16_t wideOut[32];
        QCOMPARE(
            JQVEncodeBase64W(wideOut, 32, bytes.constData(), size_t(bytes.size()), false), size_t(standard.size()));
        QCOMPARE(wide(wideOut, size_t(standard.size())), QString::fromLatin1(standard));
    }

    void base64LineBreaksAndDecoding()
    {
        const QByteArray bytes(100, '\x5A');
        char out[256];
        // The last argument asks for line breaks. The 34th group ends the text without one, so two
        // breaks add four characters to the 136.
        const size_t n = JQVBase64EncodeA(out, sizeof out, bytes.constData(), size_t(bytes.size()), true);
        const QByteArray text(out, qsizetype(n));
        QCOMPARE(text.indexOf("\r\n"), 64);
        QCOMPARE(text.count("\r\n"), 2); // 34 groups: after the 16th and the 32nd
        QCOMPARE(n, size_t(136 + 4));
        char decoded[128];
        // The decoder skips line breaks that stand between groups, so its own encoder's output
        // comes back whole.
        QCOMPARE(JQVBase64DecodeA(decoded, sizeof decoded, out, n), size_t(100));
        QCOMPARE(QByteArray(decoded, 100), bytes);

        // A line break inside a group ends the decoding.
        QCOMPARE(JQVBase64DecodeA(decoded, sizeof decoded, "YWJj\r\nYW\r\nJj", JQV_COUNT_ALL), size_t(4));
        // Bytes beyond the buffer are counted, not written.
        decoded[1] = 'x';
        // The decoders return the full byte count even when the buffer is too small, so a caller
        // has to compare it with the size it offered.
        QCOMPARE(JQVBase64DecodeA(decoded, 1, "YWJj", JQV_COUNT_ALL), size_t(3));
        QCOMPARE(decoded[1], 'x');
        // One character carries six bits, which is less than a byte, so nothing comes out.
        QCOMPARE(JQVBase64DecodeA(decoded, sizeof decoded, "Y", JQV_COUNT_ALL), size_t(0));
        // The "=" ends the decoding: "YW" gives one byte and the "j" after it is ignored.
        QCOMPARE(JQVBase64DecodeA(decoded, sizeof decoded, "YW=j", JQV_COUNT_ALL), size_t(1));
        // A group is written only whole.
        QCOMPARE(JQVBase64EncodeA(out, 6, "abcabc", 6, false), size_t(9));
        // Eight characters and the NUL need 9. Six bytes hold one group of four and the NUL; the
        // two bytes left over stay unused.
        QCOMPARE(QByteArray(out), QByteArray("YWJj"));
    }
};

HALVARD_TEST_MAIN(TestJqvEncoding)
#include "test_jqvencoding.moc"
