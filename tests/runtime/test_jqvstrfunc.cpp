/*
 * Exercises the byte and UTF-16 character-buffer functions with Qt Test: comparing, searching,
 * matching, trimming, tokenising, bounded copying, editing in place and joining paths. Some tests
 * write their cases out directly; the others get them from a function with the suffix _data, whose
 * rows Qt Test feeds one at a time into the test of the same name. Byte rows use a marker text
 * where a null pointer is wanted, and several tests repeat a row on wide text made from the same
 * bytes. The system table is loaded before the first test and released after the last; apart from
 * it the tests share no changing state.
 */
#include "runtime/jqvstrfunc.h"
#include "runtime/jqvsystemtable.h"

#include "support/testmain.h"

#include <cstring>
#include <string>

namespace {

// Reads up to the first NUL, so the text must be terminated; anything behind an embedded NUL is
// left out of the comparison.
QString wide(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Takes the length from the QString rather than from a terminator, so embedded NULs survive. The
// result owns its characters, and pointers from c_str() are good only while it lives.
std::u16string u16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

// A QByteArray cannot carry the difference between null and empty through a data row: constData()
// gives a non-null pointer for both. The marker text stands for the null pointer instead. Any
// other result points into the argument, which must outlive the call under test.
const char* nullable(const QByteArray& text)
{
    return text == "<null>" ? nullptr : text.constData();
}

const size_t NPOS = JQV_NOT_FOUND;

} // namespace

class TestJqvStrFunc : public QObject
{
    Q_OBJECT

private slots:
    // When initTestCase fails, Qt Test runs none of the test functions, so no case works without
    // the table.
    void initTestCase() { QVERIFY(JQVLoadSystemTable()); }
    void cleanupTestCase() { JQVReleaseSystemTable(); }

    // The column cmp is the exact result expected from the case-sensitive comparison, cmpI the
    // sign expected when case is ignored. The equality functions are checked against the same
    // columns, as equal exactly when the value is 0.
    void comparisons_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("cmp");
        QTest::addColumn<int>("cmpI");

        QTest::newRow("equal") << QByteArray("abc") << QByteArray("abc") << 0 << 0;
        // 'A' is 0x41 and 'a' is 0x61, a difference of -32, yet -1 is expected: without counts the
        // comparison gives just the sign.
        QTest::newRow("case only") << QByteArray("ABC") << QByteArray("abc") << -1 << 0;
        QTest::newRow("prefix") << QByteArray("ab") << QByteArray("abc") << -1 << -1;
        QTest::newRow("greater") << QByteArray("abd") << QByteArray("abc") << 1 << 1;
        QTest::newRow("null equals empty") << QByteArray("<null>") << QByteArray("") << 0 << 0;
        QTest::newRow("null before text") << QByteArray("<null>") << QByteArray("a") << -1 << -1;
        // Unsigned, 0xE9 is 233 and sorts after 'e', which is 101. Read as a signed char it would
        // be -23 and the order would turn round.
        QTest::newRow("high bytes unsigned") << QByteArray("\xE9") << QByteArray("e") << 1 << 1;
        // The bytes 0xC9 and 0xE9 differ, so the exact comparison gives -1; they are one letter in
        // two cases, so ignoring case gives 0. Folding limited to A-Z would fail here.
        QTest::newRow("code page letters fold") << QByteArray("\xC9t\xC9") << QByteArray("\xE9t\xE9") << -1 << 0;
    }

    void comparisons()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, cmp);
        QFETCH(int, cmpI);
        QCOMPARE(JQVStrCmpA(nullable(a), nullable(b)), cmp);
        // The size of this result is left open, so it is reduced to its sign first: below zero
        // becomes -1, otherwise the bool becomes 0 or 1. The counted forms further down are held
        // to exactly -1, 0 or 1.
        QCOMPARE(JQVStrCmpIA(nullable(a), nullable(b)) < 0 ? -1 : (JQVStrCmpIA(nullable(a), nullable(b)) > 0), cmpI);
        QCOMPARE(JQVStrEqualA(nullable(a), nullable(b)), cmp == 0);
        QCOMPARE(JQVStrEqualIA(nullable(a), nullable(b)), cmpI == 0);
        QCOMPARE(JQVStrCmpNIA(nullable(a), JQV_COUNT_ALL, nullable(b), JQV_COUNT_ALL), cmpI);
        QCOMPARE(JQVStrEqualNIA(nullable(a), JQV_COUNT_ALL, nullable(b), JQV_COUNT_ALL), cmpI == 0);

        // The wide twins agree.
        const QString wa = QString::fromLatin1(a), wb = QString::fromLatin1(b);
        // Latin-1 turns each byte into the code unit of the same value, 0xC9 into U+00C9, so the
        // expected order and folding carry over to the wide functions. The two strings must stay
        // alive as long as pa and pb are used.
        const std::u16string ua = u16(wa), ub = u16(wb);
        const char16_t* pa = a == "<null>" ? nullptr : ua.c_str();
        const char16_t* pb = b == "<null>" ? nullptr : ub.c_str();
        QCOMPARE(JQVStrCmpW(pa, pb), cmp);
        QCOMPARE(JQVStrCmpIW(pa, pb) < 0 ? -1 : (JQVStrCmpIW(pa, pb) > 0), cmpI);
        QCOMPARE(JQVStrCmpNIW(pa, JQV_COUNT_ALL, pb, JQV_COUNT_ALL), cmpI);
    }

    // With explicit counts the lengths come from the caller and not from a terminator. The
    // case-sensitive forms return the difference of the first unequal characters, the forms
    // ignoring case return a sign.
    void countedComparisons()
    {
        // The shorter text runs out after an equal beginning and therefore sorts first.
        QCOMPARE(JQVStrCmpNA("ab", 2, "abc", 3), -1);
        QCOMPARE(JQVStrCmpNA("abd", 3, "abc", 3), 1);
        QCOMPARE(JQVStrCmpNA("a\x80", 2, "a\x01", 2), -0x80 - 1); // 8-bit characters are signed
        // Wide units are unsigned: 0x8000 - 0x0001 is 0x7FFF. The byte case above gives -128 - 1 =
        // -129 because there 0x80 is negative.
        QCOMPARE(JQVStrCmpNW(u"a\x8000", 2, u"a\x0001", 2), 0x7FFF);
        QVERIFY(JQVStrEqualNA("abX", 2, "abY", 2));
        QVERIFY(!JQVStrEqualNA("ab", 2, "abc", 3));
        QCOMPARE(JQVStrCmpNIA("", 0, "", 0), 0);
        QCOMPARE(JQVStrCmpNIA("", 0, "a", 1), -1);
        QCOMPARE(JQVStrCmpNIA("a", 1, "", 0), 1);
        // Embedded NULs are compared as characters.
        QCOMPARE(JQVStrCmpNIA("a\0b", 3, "A\0B", 3), 0);
        // At index 1 a NUL meets 'b', and 0 is the smaller value. Stopping at the NUL would have
        // ended the left text there.
        QCOMPARE(JQVStrCmpNIA("a\0b", 3, "Ab\0", 3), -1);
        QCOMPARE(JQVStrCmpNIW(u"HELLO world", 11, u"hello WORLD", 11), 0);
    }

    void prefixesAndSuffixes()
    {
        // The third argument limits how many characters are compared: "ab" agrees within 2, while
        // 'c' and 'd' differ within 3.
        QVERIFY(JQVStrEqualPrefixA("abc", "abd", 2));
        QVERIFY(!JQVStrEqualPrefixA("abc", "abd", 3));
        // Nothing is compared for a count of 0, so even null and "xyz" agree. With a count of 1
        // null acts as the empty text and fails against 'x'.
        QVERIFY(JQVStrEqualPrefixA(nullptr, "xyz", 0));
        QVERIFY(!JQVStrEqualPrefixA(nullptr, "xyz", 1));
        // The count may exceed both texts: null and "" both end at once, which makes them equal
        // before 5 is reached.
        QVERIFY(JQVStrEqualPrefixA(nullptr, "", 5));
        QVERIFY(JQVStrStartsWithA("filename.txt", "file"));
        QVERIFY(!JQVStrStartsWithA("fi", "file"));
        QVERIFY(JQVStrStartsWithIA("FileName", "file"));
        QVERIFY(!JQVStrStartsWithIA("Fi", "file"));
        QVERIFY(JQVStrStartsWithIW(u"HTTP/1.1", u"http/"));
        QVERIFY(JQVStrEndsWithA("archive.tar.gz", ".gz"));
        // An empty suffix matches, while a suffix longer than the text, as in the next line, does
        // not.
        QVERIFY(JQVStrEndsWithA("x", ""));
        QVERIFY(!JQVStrEndsWithA("gz", ".gz"));
        QVERIFY(JQVStrEndsWithIA("ARCHIVE.ZIP", ".zip"));
        QVERIFY(JQVStrEndsWithW(u"abc", u"bc", 3, JQV_COUNT_ALL));
        QVERIFY(JQVStrEndsWithIW(u"abcXY", u"xy"));
    }

    void searches()
    {
        QCOMPARE(JQVStrFindCharA("hello", 'l'), size_t(2));
        // Searching for NUL finds the terminator, so the result equals the length: 5 here, and 3
        // for "abc" in the backward search below.
        QCOMPARE(JQVStrFindCharA("hello", '\0'), size_t(5));
        QCOMPARE(JQVStrFindCharA(nullptr, 'a'), NPOS);
        QCOMPARE(JQVStrFindCharW(u"hello", u'z'), NPOS);
        QCOMPARE(JQVStrFindLastCharA("a/b/c", '/'), size_t(3));
        // The slashes are at 1 and 3. The limit of 2 keeps the one at 3 out of the backward
        // search, which leaves 1.
        QCOMPARE(JQVStrFindLastCharA("a/b/c", '/', 2), size_t(1));
        QCOMPARE(JQVStrFindLastCharA("abc", '\0'), size_t(3));
        QCOMPARE(JQVStrFindA("hello world", "o w"), size_t(4));
        QCOMPARE(JQVStrFindA("hello", ""), size_t(0));
        QCOMPARE(JQVStrFindA(nullptr, "x"), NPOS);
        QVERIFY(JQVStrContainsW(u"hello", u"ell"));
        // The count of 4 cuts the text to "abca", which still holds "bc" at 1. An empty search
        // text is found at 0, and one longer than the text is not found.
        QCOMPARE(JQVStrFindNA("abcabc", 4, "bc", 2), size_t(1));
        QCOMPARE(JQVStrFindNA("abcabc", 6, "ca", 2), size_t(2));
        QCOMPARE(JQVStrFindNA("ab", 2, "abc", 3), NPOS);
        QCOMPARE(JQVStrFindNA("ab", 2, "", 0), size_t(0));
        QCOMPARE(JQVStrFindIA("Content-TYPE: x", "type"), size_t(8));
        QCOMPARE(JQVStrFindIA("abc", ""), size_t(0));
        QVERIFY(!JQVStrContainsIA("abc", "abcd"));
        QCOMPARE(JQVStrFindNIW(u"xxHeLLo", 7, u"hello", 5), size_t(2));
        // Six characters end at "xxHeLL", so the final 'o' lies outside the text although it is
        // there in memory.
        QCOMPARE(JQVStrFindNIW(u"xxHeLLo", 6, u"hello", 5), NPOS);
    }

    void setsAndSpans()
    {
        // A text made up entirely of characters from the set gives NPOS, not its length. A number
        // means the index of the first character outside the set, as the 2 for "aab".
        QCOMPARE(JQVStrSpanA("aaa", "a"), NPOS);
        QCOMPARE(JQVStrSpanA("aab", "a"), size_t(2));
        // Null gives 0 here, unlike the searches, where it gives NPOS.
        QCOMPARE(JQVStrSpanA(nullptr, "a"), size_t(0));
        QCOMPARE(JQVStrFindAnyA("abc", "x"), NPOS);
        // The order inside the set does not matter; the result is the position in the text, where
        // 'c' stands at 2.
        QCOMPARE(JQVStrFindAnyA("abc", "xc"), size_t(2));
        QCOMPARE(JQVStrFindAnyW(nullptr, u"x"), NPOS);
        QCOMPARE(JQVStrFindLastOfA("a,b;c", ",;"), size_t(3));
        QCOMPARE(JQVStrFindLastOfA("a,b;c", ",;", 2), size_t(1));
        QCOMPARE(JQVStrFindLastOfA("abc", ""), NPOS);
        QCOMPARE(JQVStrFindLastOfA("", "a"), NPOS);
        QCOMPARE(JQVStrFindLastNotOfA("path///", "/"), size_t(3));
        // With an empty set no character is excluded, so the last one, at index 2, is the answer.
        // The opposite search in an empty set finds nothing.
        QCOMPARE(JQVStrFindLastNotOfA("abc", ""), size_t(2));
        QCOMPARE(JQVStrFindLastNotOfW(u"///", u"/"), NPOS);
    }

    void multiStrings()
    {
        // The array has 14 bytes including the terminator added by the compiler. The calls pass
        // 13, so "four" is ended by the count and not by a NUL. The strings start at 0, 4, 8 and
        // 9; the one at 8 is empty and does not end the list.
        const char list[] = "one\0two\0\0four";
        QCOMPARE(JQVMultiStrIndexA(list, sizeof list - 1, 0), size_t(0));
        QCOMPARE(JQVMultiStrIndexA(list, sizeof list - 1, 1), size_t(4));
        QCOMPARE(JQVMultiStrIndexA(list, sizeof list - 1, 2), size_t(8));
        QCOMPARE(JQVMultiStrIndexA(list, sizeof list - 1, 3), size_t(9));
        QCOMPARE(JQVMultiStrIndexA(list, sizeof list - 1, 4), NPOS);
        QCOMPARE(JQVMultiStrIndexA(nullptr, 10, 0), NPOS);
    }

    // The expected result is the length of the value if it fits, 0 if no usable attribute is
    // found, and the size needed with terminator if the buffer is too small.
    void attributes_data()
    {
        QTest::addColumn<QByteArray>("markup");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("result");

        QTest::newRow("plain") << QByteArray("<a href=\"x.html\">") << QByteArray("x.html") << 6;
        QTest::newRow("blanks around equals") << QByteArray("<a\thref =  \"y\"/>") << QByteArray("y") << 1;
        // The name counts only after a blank, so a match at index 0 is passed over. The same rule
        // skips "xhref" in the next row.
        QTest::newRow("at the very start") << QByteArray("href=\"x\"") << QByteArray("") << 0;
        QTest::newRow("part of a longer name") << QByteArray("<a xhref=\"no\" href=\"yes\">") << QByteArray("yes") << 3;
        // The first href is followed by a blank and then another name instead of an equals sign.
        // The search has to go on from there rather than give up.
        QTest::newRow("no equals, later match") << QByteArray("<a href data-x=1 href=\"z\">") << QByteArray("z") << 1;
        QTest::newRow("unclosed value") << QByteArray("<a href=\"open") << QByteArray("") << 0;
        // The value has 16 characters and needs 17 cells, but the buffer has 8. The text is left
        // empty instead of cut short.
        QTest::newRow("value does not fit") << QByteArray("<a href=\"0123456789abcdef\">") << QByteArray("") << 17;
    }

    void attributes()
    {
        QFETCH(QByteArray, markup);
        QFETCH(QByteArray, value);
        QFETCH(int, result);
        char buffer[8];
        // The filling holds no NUL, so an empty value read back below shows that the function
        // wrote a terminator even when it found nothing.
        std::memset(buffer, 'x', sizeof buffer);
        QCOMPARE(JQVStrGetAttributeA(buffer, sizeof buffer, markup.constData(), "href"), size_t(result));
        QCOMPARE(QByteArray(buffer), value);
    }

    // The plain literals in these rows are stored as QString, because Qt Test converts a streamed
    // const char* to one; that matches the column type.
    void wildcards_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("match");
        QTest::addColumn<bool>("matchI");

        QTest::newRow("star inside") << "abc"
                                     << "a*c" << true << true;
        QTest::newRow("question") << "abc"
                                  << "a?c" << true << true;
        QTest::newRow("case") << "abc"
                              << "A*" << false << true;
        QTest::newRow("star on empty") << ""
                                       << "*" << true << true;
        QTest::newRow("question needs a character") << ""
                                                    << "?" << false << false;
        // The pattern has to cover the whole text. "a*c" fits "abc", but nothing in it can take
        // the final 'd'.
        QTest::newRow("trailing text") << "abcd"
                                       << "a*c" << false << false;
        // The first "p?" candidate is "pp" at 8, which leaves the last 'i' over. The second star
        // has to grow by one more character until "p?" takes "pi" at 9.
        QTest::newRow("backtracking") << "mississippi"
                                      << "m*iss*p?" << true << true;
        QTest::newRow("stars collapse") << "host.example.com"
                                        << "**.example.*" << true << true;
        QTest::newRow("non-ascii case") << QString::fromUtf8("Ärger") << QString::fromUtf8("ä*") << false << true;
    }

    void wildcards()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, match);
        QFETCH(bool, matchI);
        const std::u16string t = u16(text), p = u16(pattern);
        QCOMPARE(JQVStrMatchW(t.c_str(), JQV_COUNT_ALL, p.c_str(), JQV_COUNT_ALL), match);
        QCOMPARE(JQVStrMatchIW(t.c_str(), JQV_COUNT_ALL, p.c_str(), JQV_COUNT_ALL), matchI);
        const QByteArray ta = text.toLatin1(), pa = pattern.toLatin1();
        // The real length goes with the text in this call and with the pattern in the next, so
        // counted and terminated arguments are both tried on either side.
        QCOMPARE(JQVStrMatchA(ta.constData(), size_t(ta.size()), pa.constData(), JQV_COUNT_ALL), match);
        QCOMPARE(JQVStrMatchIA(ta.constData(), JQV_COUNT_ALL, pa.constData(), size_t(pa.size())), matchI);
    }

    void caseConversion()
    {
        char text[] = "Hello \xE9t\xE9 \x9A";
        // The result is the number of characters processed: 5 + 1 + 3 + 1 + 1 = 11. The text is
        // changed in place and therefore needs a writable array.
        QCOMPARE(JQVStrUpperA(text), size_t(11));
        QCOMPARE(QByteArray(text), QByteArray("HELLO \xC9T\xC9 \x8A"));
        QCOMPARE(JQVStrLowerA(text, 3), size_t(3));
        QCOMPARE(QByteArray(text), QByteArray("helLO \xC9T\xC9 \x8A"));
        // Conversion works unit by unit and keeps the length: the sharp s has no single capital
        // and stays as it is, while U+00FF becomes U+0178, outside Latin-1.
        char16_t w[] = u"Straße ÿ Жук";
        JQVStrUpperW(w);
        QCOMPARE(wide(w), QString::fromUtf8("STRAßE Ÿ ЖУК"));
        JQVStrLowerW(w);
        QCOMPARE(wide(w), QString::fromUtf8("straße ÿ жук"));
    }

    // The trimming functions return how many characters they removed, not the length that is left.
    void trimming()
    {
        char blanks[] = "   ";
        QCOMPARE(JQVStrTrimRightA(blanks), size_t(3));
        QCOMPARE(QByteArray(blanks), QByteArray(""));
        char both[] = " \t a b \r\n";
        // Three blanks go in front (space, tab, space) and three behind (space, CR, LF), which
        // makes 6. The space between the letters stays.
        QCOMPARE(JQVStrTrimA(both), size_t(6));
        QCOMPARE(QByteArray(both), QByteArray("a b"));
        char left[] = "  xy";
        QCOMPARE(JQVStrTrimLeftA(left), size_t(2));
        QCOMPARE(QByteArray(left), QByteArray("xy"));
        // Counted: the text is moved but not terminated; the caller knows the new length.
        char counted[] = "  ab  |";
        // The count of 6 stops before the bar. Four blanks are removed, so 2 characters are left
        // at the front, and the bar at index 6 must stay untouched.
        QCOMPARE(JQVStrTrimA(counted, 6), size_t(4));
        QCOMPARE(QByteArray(counted, 2), QByteArray("ab"));
        QCOMPARE(counted[6], '|');
        char16_t w[] = u"\v value\f";
        QCOMPARE(JQVStrTrimW(w), size_t(3));
        QCOMPARE(wide(w), QStringLiteral("value"));
        QCOMPARE(JQVStrTrimA(nullptr), size_t(0));
    }

    void tokens_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("empty token between") << QByteArray("a,,b") << QStringList { "a", "", "b" };
        QTest::newRow("trailing delimiter") << QByteArray("a,") << QStringList { "a", "" };
        QTest::newRow("leading delimiter") << QByteArray(",a") << QStringList { "", "a" };
        QTest::newRow("several delimiters") << QByteArray("k=v;x") << QStringList { "k", "v", "x" };
        // Empty and null texts give one empty token rather than none, in line with the empty
        // tokens around a leading or trailing delimiter.
        QTest::newRow("empty text") << QByteArray("") << QStringList { "" };
        QTest::newRow("null text") << QByteArray("<null>") << QStringList { "" };
    }

    void tokens()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, tokens);
        const char* cursor = nullable(text);
        // This value starts a new walk. After each call cursor and length describe the token
        // found, and both must go back unchanged for the next one.
        size_t length = JQV_COUNT_ALL;
        QStringList found;
        // For "a,,b" the tokens lie at 0, 2 and 3 with lengths 1, 0 and 1. A token is not
        // terminated, so it is read with its length.
        while (JQVStrNextTokenA(&cursor, &length, ",=;"))
            found << QString::fromLatin1(cursor, int(length));
        QCOMPARE(found, tokens);

        const std::u16string w = u16(QString::fromLatin1(text));
        const char16_t* wc = text == "<null>" ? nullptr : w.c_str();
        length = JQV_COUNT_ALL;
        found.clear();
        while (JQVStrNextTokenW(&wc, &length, u",=;"))
            found << QString::fromUtf16(wc, int(length));
        QCOMPARE(found, tokens);
    }

    // The copying functions return true only if everything fits with its terminator: "hello" needs
    // exactly the 6 cells, "hello!" would need 7.
    void boundedCopies()
    {
        char buffer[6];
        QVERIFY(JQVStrCopyToA(buffer, sizeof buffer, "hello"));
        QVERIFY(!JQVStrCopyToA(buffer, sizeof buffer, "hello!"));
        QCOMPARE(QByteArray(buffer), QByteArray("hello"));
        QVERIFY(!JQVStrCopyToA(buffer, 0, "x"));
        QVERIFY(JQVStrCopyToNA(buffer, sizeof buffer, "hello world", 3));
        QCOMPARE(QByteArray(buffer), QByteArray("hel"));
        // The exact form copies the NUL in the middle as well. Four bytes are compared to include
        // the terminator behind the 3 characters.
        QVERIFY(JQVStrCopyToExactA(buffer, sizeof buffer, "a\0b", 3));
        QCOMPARE(QByteArray(buffer, 4), QByteArray("a\0b\0", 4));
        QVERIFY(JQVStrCopyToA(buffer, sizeof buffer, "ab"));
        QVERIFY(JQVStrCatA(buffer, sizeof buffer, "cd"));
        // "abcd" and "ef" need 7 cells. The call reports failure, yet adds what fits, so "abcde"
        // remains. Appending nothing to this full buffer then succeeds.
        QVERIFY(!JQVStrCatA(buffer, sizeof buffer, "ef"));
        QCOMPARE(QByteArray(buffer), QByteArray("abcde"));
        QVERIFY(JQVStrCatA(buffer, sizeof buffer, ""));
        QVERIFY(JQVStrCopyToA(buffer, sizeof buffer, "x"));
        QVERIFY(JQVStrCatNA(buffer, sizeof buffer, "yzzz", 2));
        QCOMPARE(QByteArray(buffer), QByteArray("xyz"));
        // No NUL lies within the 3 bytes, so there is no end to append to and the call must fail
        // without looking further.
        char full[3] = { 'a', 'b', 'c' };
        QVERIFY(!JQVStrCatA(full, sizeof full, "d"));

        // The bytes are read back as char16_t below, which needs that type's alignment.
        alignas(char16_t) char bytes[8];
        // Sizes are in bytes here: 4 characters and a terminator need 10. The 8 bytes available
        // take 3 characters and the terminator.
        QCOMPARE(JQVStrCopyWToBytes(bytes, sizeof bytes, u"abcd"), size_t(10));
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes)), QStringLiteral("abc"));
        char16_t w[3];
        // The target is measured in cells and the source in bytes: 4 bytes are 2 characters. The 6
        // bytes further down need 4 cells where 3 exist, so the result is 4.
        QCOMPARE(JQVStrCopyBytesToW(w, 3, u"xy", 4), size_t(2));
        QCOMPARE(wide(w), QStringLiteral("xy"));
        QCOMPARE(JQVStrCopyBytesToW(w, 3, u"xyz", 6), size_t(4));
        QCOMPARE(wide(w), QStringLiteral("xy"));
    }

    // These functions return the new length on success and otherwise the size needed with
    // terminator, so a result not below the buffer size means failure.
    void editing()
    {
        char out[16];
        QCOMPARE(JQVStrInsertIntoA(out, sizeof out, "held", JQV_COUNT_ALL, 3, "lo wor", JQV_COUNT_ALL), size_t(10));
        QCOMPARE(QByteArray(out), QByteArray("hello word"));
        // A position beyond the end is taken as the end, so 99 appends to "ab".
        QCOMPARE(JQVStrInsertIntoA(out, sizeof out, "ab", 2, 99, "c", 1), size_t(3));
        QCOMPARE(QByteArray(out), QByteArray("abc"));
        // In place, and nothing written when it does not fit.
        char text[8] = "abcdef";
        QCOMPARE(JQVStrInsertIntoA(text, sizeof text, text, JQV_COUNT_ALL, 1, "XY", 2), size_t(9));
        QCOMPARE(QByteArray(text), QByteArray("abcdef"));
        // Six characters, one more and the terminator fill the 8 cells exactly. Source and target
        // are the same buffer, so the tail must be moved before the gap is filled.
        QCOMPARE(JQVStrInsertIntoA(text, sizeof text, text, JQV_COUNT_ALL, 1, "X", 1), size_t(7));
        QCOMPARE(QByteArray(text), QByteArray("aXbcdef"));
        QCOMPARE(JQVStrDeleteA(text, sizeof text, text, JQV_COUNT_ALL, 1, 2), size_t(5));
        QCOMPARE(QByteArray(text), QByteArray("acdef"));
        // Just 2 characters follow index 3; the count of 99 is cut down to them.
        QCOMPARE(JQVStrDeleteA(text, sizeof text, text, JQV_COUNT_ALL, 3, 99), size_t(3));
        QCOMPARE(QByteArray(text), QByteArray("acd"));
        QCOMPARE(JQVStrReplaceRangeA(out, sizeof out, "hello world", JQV_COUNT_ALL, 6, 5, "there", 5), size_t(11));
        QCOMPARE(QByteArray(out), QByteArray("hello there"));
        QCOMPARE(JQVStrReplaceRangeA(out, 4, "hello", JQV_COUNT_ALL, 0, 1, "J", 1), size_t(6));
    }

    void replaceAll_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("search");
        QTest::addColumn<QByteArray>("replacement");
        QTest::addColumn<QByteArray>("expected");
        // Matches are taken from the left and the scan goes on behind each one: "aa" at 0 becomes
        // "b", and the single 'a' left is copied.
        QTest::newRow("no overlaps") << QByteArray("aaa") << QByteArray("aa") << QByteArray("b") << QByteArray("ba");
        QTest::newRow("grows") << QByteArray("a.b.c") << QByteArray(".") << QByteArray("::") << QByteArray("a::b::c");
        QTest::newRow("empty search copies")
            << QByteArray("abc") << QByteArray("") << QByteArray("x") << QByteArray("abc");
        QTest::newRow("removal") << QByteArray("x--y--") << QByteArray("--") << QByteArray("") << QByteArray("xy");
        QTest::newRow("empty text") << QByteArray("") << QByteArray("a") << QByteArray("b") << QByteArray("");
    }

    // Each row runs twice, first into a buffer with ample room, then without a buffer. The second
    // result is larger by 1 because it counts the terminator.
    void replaceAll()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, search);
        QFETCH(QByteArray, replacement);
        QFETCH(QByteArray, expected);
        char out[32];
        QCOMPARE(JQVStrReplaceAllA(out, sizeof out, text.constData(), JQV_COUNT_ALL, search.constData(), JQV_COUNT_ALL,
                     replacement.constData(), JQV_COUNT_ALL),
            size_t(expected.size()));
        QCOMPARE(QByteArray(out), expected);
        // Measuring gives the size needed.
        QCOMPARE(JQVStrReplaceAllA(nullptr, 0, text.constData(), JQV_COUNT_ALL, search.constData(), JQV_COUNT_ALL,
                     replacement.constData(), JQV_COUNT_ALL),
            size_t(expected.size() + 1));
    }

    // The whole result "a::b::c" has 7 characters, so the call returns 8 although it writes less.
    void replaceAllKeepsWholePieces()
    {
        char out[5];
        // "a::b::c": the pieces "a", "::" and "b" fit, the second "::" does not.
        QCOMPARE(JQVStrReplaceAllA(out, sizeof out, "a.b.c", JQV_COUNT_ALL, ".", 1, "::", 2), size_t(8));
        QCOMPARE(QByteArray(out), QByteArray("a::b"));
    }

    // The expected paths show the normal form: backslashes as separators, no doubled ones inside,
    // and no "." or ".." segments.
    void pathCombination_data()
    {
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<QByteArray>("relative");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("parent segment") << QByteArray("C:\\dir") << QByteArray("sub/../file.txt")
                                        << QByteArray("C:\\dir\\file.txt");
        QTest::newRow("drive only") << QByteArray("C:") << QByteArray("") << QByteArray("C:\\");
        // The second ".." has nothing left to remove but the drive, so it is dropped.
        QTest::newRow("never past the drive") << QByteArray("C:\\a") << QByteArray("..\\..\\x") << QByteArray("C:\\x");
        QTest::newRow("absolute relative part") << QByteArray("C:\\base") << QByteArray("D:\\x") << QByteArray("D:\\x");
        // The double backslash in front names a server and must stay, while the one between a and
        // b shrinks to a single separator.
        QTest::newRow("server name kept")
            << QByteArray("\\\\server\\share") << QByteArray("a\\\\b") << QByteArray("\\\\server\\share\\a\\b");
        QTest::newRow("dot segments") << QByteArray("C:\\a\\.\\b\\") << QByteArray(".\\c\\.")
                                      << QByteArray("C:\\a\\b\\c");
        QTest::newRow("file scheme") << QByteArray("file://C:\\a") << QByteArray("b") << QByteArray("C:\\a\\b");
        QTest::newRow("no base") << QByteArray("") << QByteArray("x/y") << QByteArray("x\\y");
        // Only whole segments "." and ".." are resolved; names that merely begin with dots are
        // ordinary.
        QTest::newRow("dotted names stay")
            << QByteArray("C:\\a") << QByteArray("..b\\.c") << QByteArray("C:\\a\\..b\\.c");
    }

    void pathCombination()
    {
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, relative);
        QFETCH(QByteArray, expected);
        char out[64];
        QCOMPARE(JQVPathCombineA(out, sizeof out, base.constData(), relative.constData()), size_t(expected.size()));
        QCOMPARE(QByteArray(out), expected);
        char16_t w[64];
        const std::u16string wb = u16(QString::fromLatin1(base)), wr = u16(QString::fromLatin1(relative));
        JQVPathCombineW(w, 64, wb.c_str(), wr.c_str());
        QCOMPARE(wide(w), QString::fromLatin1(expected));
    }

    void pathCombinationSizes()
    {
        char out[8];
        std::memset(out, 'x', sizeof out);
        // "C:\dir", a separator and "file" make 11 characters, 12 with the terminator. The buffer
        // of 8 stays as it was filled.
        QCOMPARE(JQVPathCombineA(out, sizeof out, "C:\\dir", "file"), size_t(12));
        QCOMPARE(out[0], 'x');
        // Long paths: the counters do not wrap and nothing is written past the buffer.
        const std::string base = "C:\\" + std::string(40000, 'a');
        // The lengths 40003 and 30005 add up to 70008, beyond what 16 bits can count. The long
        // segment is cancelled by the ".." after it, so the result is just 2 longer than the base.
        const std::string relative = std::string(30000, 'b') + "\\..\\c";
        // The 2 is for separator and terminator. The 16 cells after that are not reported to the
        // function, so a changed last one reveals writing past the end.
        std::string big(base.size() + relative.size() + 2 + 16, '#');
        const size_t n = JQVPathCombineA(big.data(), base.size() + relative.size() + 2, base.c_str(), relative.c_str());
        QCOMPARE(n, base.size() + 2);
        QCOMPARE(big.substr(0, n), base + "\\c");
        QCOMPARE(big.back(), '#');
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its generated code has to be included here, after
// the class definition.
HALVARD_TEST_MAIN(TestJqvStrFunc)
#include "test_jqvstrfunc.moc"
