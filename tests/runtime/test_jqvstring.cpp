/*
 * Exercises the reference-counted string handles, where a null handle is the empty string and a
 * block is shared until one holder writes. A modifying call takes over the block it is given and
 * returns the one to use from then on, or updates the handle through its address, so the tests go
 * on with that result. They read the text through its terminated characters, and the sharing
 * through a count that is 0 for a single holder. Small producer functions supply text for the
 * calls that fill a string by callback. The system table has to be loaded before the first test.
 */
#include "runtime/jqvstring.h"
#include "runtime/jqvsystemtable.h"

#include "support/testmain.h"

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Works for a null handle too, since the call gives a terminated text for it. Reading stops at the
// first NUL, so a wrong stored length does not show here and is checked separately.
QString text(const JQVStringW& s)
{
    return QString::fromUtf16(JQVStrCStrW(&s));
}

QByteArray text(const JQVStringA& s)
{
    return QByteArray(JQVStrCStrA(&s));
}

// Counts the holders beyond the first: 0 means exclusive, 1 means two holders. Byte blocks are
// passed here as well, so both block types must keep refs in the same place.
int refs(const void* block)
{
    return static_cast<const JQVStringDataW*>(block)->refs.load();
}

// Holds one reference and drops it at the end of the scope.
template <class S> struct Held
{
    // Public because the tests pass its address and replace it with the block a call returns.
    // Copying a Held would copy the pointer without adding a reference, and both copies would
    // release it.
    S s = nullptr;
    ~Held()
    {
        // Decided at compile time, because the release functions take different handle types and
        // the unused call would not compile for the other one.
        if constexpr (std::is_same_v<S, JQVStringW>)
            JQVStrReleaseW(&s);
        else
            JQVStrReleaseA(&s);
    }
};

// Follows the producer contract: without a buffer return the size needed, or 0 for no text; with
// one, return the length if everything fits and otherwise the size needed with terminator.
size_t produceDigits(char16_t* buffer, size_t size, const void*, uintptr_t count)
{
    const size_t n = count;
    if (!buffer || size == 0)
        return n ? n + 1 : 0;
    size_t i = 0;
    for (; i < n && i + 1 < size; ++i)
        buffer[i] = char16_t(u'0' + i % 10);
    buffer[i] = 0;
    // A text of exactly size characters does not fit either, as the terminator needs a cell. For
    // 40 digits and 16 cells, 15 digits are written and 41 is returned.
    return n < size ? n : n + 1;
}

// Copies its data (a text) like a producer that reads the target's own characters.
size_t produceCopy(char* buffer, size_t size, const void* data, const void*)
{
    const char* source = static_cast<const char*>(data);
    const size_t n = std::strlen(source);
    if (!buffer || size == 0)
        return n + 1;
    // The buffer is filled even though it is too small. If it were the block that source points
    // into, the text would be damaged before a second call could read it.
    if (n >= size) {
        std::memcpy(buffer, source, size - 1);
        buffer[size - 1] = 0;
        return n + 1;
    }
    // Copies the terminator too. memcpy forbids overlap, so the buffer offered must not be the
    // memory the source lies in.
    std::memcpy(buffer, source, n + 1);
    return n;
}

// Passes its arguments on as a va_list. The block given in s is taken over, so the caller has to
// store the returned handle in its place.
JQVStringW formatTwice(JQVStringW s, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    s = JQVStrVFormatW(s, format, args);
    va_end(args);
    return s;
}

} // namespace

class TestJqvString : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(JQVLoadSystemTable()); }
    void cleanupTestCase() { JQVReleaseSystemTable(); }

    // A null handle needs no block: its text is readable, creating a string of 0 characters gives
    // null again, and releasing it is allowed.
    void nullIsEmpty()
    {
        JQVStringW s = nullptr;
        QVERIFY(JQVStrCStrW(&s) != nullptr);
        QCOMPARE(text(s), QString());
        QCOMPARE(JQVStrNewW(u"abc", 0), nullptr);
        JQVStrReleaseW(&s);
    }

    // Needs and capacities count cells including the terminator. Sizes double up to 65536 and from
    // there grow in steps of 65536.
    void capacities_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("need");
        QTest::addColumn<int>("capacity");
        // One cell would hold nothing but the terminator, and the null handle already provides an
        // empty text, so no block is made.
        QTest::newRow("no block, tiny need") << 0 << 1 << 0;
        QTest::newRow("no block") << 0 << 17 << 32;
        QTest::newRow("covered") << 16 << 10 << 16;
        // The capacity doubles until it covers the need: 16, 32, 64 for 40 cells.
        QTest::newRow("doubling") << 16 << 40 << 64;
        QTest::newRow("from half the step") << 32768 << 40000 << 65536;
        QTest::newRow("doubling to the step") << 16 << 40000 << 65536;
        // Two steps of 65536 are the smallest multiple that holds 70000. Doubling is no longer
        // used at this size.
        QTest::newRow("steps of 65536") << 16 << 70000 << 131072;
    }

    void capacities()
    {
        QFETCH(int, start);
        QFETCH(int, need);
        QFETCH(int, capacity);
        JQVStringW s = start ? JQVStrReserveW(nullptr, size_t(start)) : nullptr;
        // Checks the starting point first, so that a wrong first reservation is not mistaken for
        // wrong growth.
        if (start)
            QCOMPARE(int(s->capacity), start);
        s = JQVStrReserveW(s, size_t(need));
        QCOMPARE(s ? int(s->capacity) : 0, capacity);
        JQVStrReleaseW(&s);
    }

    // 15 characters and the terminator fill the smallest block of 16; one character more moves to
    // 32.
    void freshBlocks()
    {
        Held<JQVStringW> a, b;
        a.s = JQVStrNewW(u"123456789012345", 15);
        QCOMPARE(int(a.s->capacity), 16);
        b.s = JQVStrNewW(u"1234567890123456", JQV_COUNT_ALL);
        QCOMPARE(int(b.s->capacity), 32);
        QCOMPARE(text(b.s), QStringLiteral("1234567890123456"));
        Held<JQVStringW> room;
        // Null text with a count reserves room: 20 characters and a terminator need 21 cells,
        // which gives 32, and the string stays empty.
        room.s = JQVStrNewW(nullptr, 20);
        QCOMPARE(int(room.s->capacity), 32);
        QCOMPARE(int(room.s->length), 0);
    }

    void copyOnWrite()
    {
        Held<JQVStringW> a, b;
        a.s = JQVStrNewW(u"shared", JQV_COUNT_ALL);
        // Copying into a null handle shares the block. Both handles are then equal and the count
        // is 1.
        b.s = JQVStrCopyW(nullptr, a.s);
        QCOMPARE(b.s, a.s);
        QCOMPARE(refs(a.s), 1);
        // The append must not change what a holds. It builds a new block for b and gives up b's
        // reference to the old one, so the count falls back to 0.
        b.s = JQVStrAppendW(b.s, u"!", 1);
        QVERIFY(b.s != a.s);
        QCOMPARE(refs(a.s), 0);
        QCOMPARE(text(a.s), QStringLiteral("shared"));
        QCOMPARE(text(b.s), QStringLiteral("shared!"));

        // Copying into an exclusive string with room copies the characters.
        Held<JQVStringW> roomy;
        roomy.s = JQVStrReserveW(nullptr, 64);
        JQVStringDataW* block = roomy.s;
        roomy.s = JQVStrCopyW(roomy.s, a.s);
        QCOMPARE(roomy.s, block);
        QCOMPARE(text(roomy.s), QStringLiteral("shared"));
        // A count still at 0 shows that the characters were copied and the source block was not
        // shared.
        QCOMPARE(refs(a.s), 0);
        // Capacity 16 for 15 characters leaves no spare cell: the source block is shared instead.
        Held<JQVStringW> tight, source;
        tight.s = JQVStrNewW(u"x", 1);
        source.s = JQVStrNewW(u"exactly15chars!", 15);
        tight.s = JQVStrCopyW(tight.s, source.s);
        QCOMPARE(tight.s, source.s);
        QCOMPARE(refs(source.s), 1);
        // An empty source empties an exclusive target in place.
        roomy.s = JQVStrCopyW(roomy.s, nullptr);
        QCOMPARE(roomy.s, block);
        QCOMPARE(int(roomy.s->length), 0);
    }

    // Each thread takes and drops 10000 references to one block. Updates that are not atomic could
    // get lost and leave a wrong count, or free the block while a still holds it.
    void sharedBlocksAcrossThreads()
    {
        Held<JQVStringW> a;
        a.s = JQVStrNewW(u"counted", JQV_COUNT_ALL);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 10000; ++i) {
                    JQVStringW copy = JQVStrCopyW(nullptr, a.s);
                    JQVStrReleaseW(&copy);
                }
            });
        }
        // All threads must have ended before the count is read, and before a, which they use by
        // reference, goes out of scope.
        for (auto& thread : threads)
            thread.join();
        QCOMPARE(refs(a.s), 0);
    }

    void assignFromItself()
    {
        Held<JQVStringW> s;
        s.s = JQVStrNewW(u"hello world", JQV_COUNT_ALL);
        JQVStringDataW* block = s.s;
        // The source points at "world" inside the target's own block. As nobody shares it, the
        // text moves to the front and the block stays the same.
        s.s = JQVStrAssignW(s.s, JQVStrCStrW(&s.s) + 6, JQV_COUNT_ALL);
        QCOMPARE(s.s, block);
        QCOMPARE(text(s.s), QStringLiteral("world"));
        // A pointer into the free cells past the length gives the empty string.
        s.s = JQVStrAssignW(s.s, s.s->chars() + 8, 3);
        QCOMPARE(text(s.s), QString());
        // A shared target gets a fresh block; the other holder keeps its text.
        s.s = JQVStrAssignW(s.s, u"abc", 3);
        Held<JQVStringW> other;
        other.s = JQVStrCopyW(nullptr, s.s);
        // The source lies in the block both handles share. It stays valid after s gives up its
        // reference, because other still holds one.
        s.s = JQVStrAssignW(s.s, other.s->chars() + 1, 2);
        QCOMPARE(text(s.s), QStringLiteral("bc"));
        QCOMPARE(text(other.s), QStringLiteral("abc"));
        // Zero characters: a shared block is replaced by a fresh empty one.
        JQVStringW third = JQVStrCopyW(nullptr, other.s);
        third = JQVStrAssignW(third, u"", 0);
        QVERIFY(third != other.s);
        QCOMPARE(int(third->capacity), 16);
        JQVStrReleaseW(&third);
        // Assigning nothing to a null handle makes no block.
        QCOMPARE(JQVStrAssignW(nullptr, u"", 0), nullptr);
    }

    void appendToItself()
    {
        Held<JQVStringW> s;
        s.s = JQVStrNewW(u"0123456789abcd", JQV_COUNT_ALL); // capacity 16: the append moves the block
        s.s = JQVStrAppendW(s.s, JQVStrCStrW(&s.s), JQV_COUNT_ALL);
        QCOMPARE(text(s.s), QStringLiteral("0123456789abcd0123456789abcd"));
        // The length is 28, so just 2 characters follow index 26. The count of 99 is cut to them,
        // and "cd" is added.
        s.s = JQVStrAppendW(s.s, s.s->chars() + 26, 99);
        QCOMPARE(text(s.s), QStringLiteral("0123456789abcd0123456789abcdcd"));
        QCOMPARE(JQVStrAppendW(s.s, u"", 0), s.s);
    }

    void insertion()
    {
        Held<JQVStringW> s;
        s.s = JQVStrNewW(u"held", JQV_COUNT_ALL);
        // "hel", "lo wor" and "d" are joined; the tail behind index 3 moves up to make room.
        s.s = JQVStrInsertW(s.s, 3, u"lo wor", 6);
        QCOMPARE(text(s.s), QStringLiteral("hello word"));
        // Beyond the end appends, as the buffer-level insertion does.
        s.s = JQVStrInsertW(s.s, 99, u"!", 1);
        QCOMPARE(text(s.s), QStringLiteral("hello word!"));
        // From its own characters, and into a shared block.
        s.s = JQVStrInsertW(s.s, 0, s.s->chars() + 6, 4);
        QCOMPARE(text(s.s), QStringLiteral("wordhello word!"));
        Held<JQVStringW> other;
        other.s = JQVStrCopyW(nullptr, s.s);
        // The holder being written to moves to a new block, while the other keeps the text without
        // the blank.
        s.s = JQVStrInsertW(s.s, 4, u" ", 1);
        QCOMPARE(text(s.s), QStringLiteral("word hello word!"));
        QCOMPARE(text(other.s), QStringLiteral("wordhello word!"));
        Held<JQVStringW> fresh;
        fresh.s = JQVStrInsertW(nullptr, 5, u"x", 1);
        QCOMPARE(text(fresh.s), QStringLiteral("x"));
    }

    void buffers()
    {
        Held<JQVStringW> s;
        // Gives direct access to at least 8 writable cells, making a block because the handle is
        // null. The stored length is set afterwards by the release call.
        char16_t* buffer = JQVStrGetBufferW(&s.s, 8);
        QVERIFY(buffer);
        // The 8 counts bytes: three characters and the terminator at 2 bytes each. The next call
        // looks for that terminator to find the length.
        std::memcpy(buffer, u"abc", 8);
        JQVStrReleaseBufferW(&s.s, JQV_COUNT_ALL);
        QCOMPARE(text(s.s), QStringLiteral("abc"));
        // A length beyond the block is cut to capacity - 1, which leaves the last cell for the
        // terminator.
        JQVStrReleaseBufferW(&s.s, 1000);
        QCOMPARE(int(s.s->length), int(s.s->capacity) - 1);
        JQVStrReleaseBufferW(&s.s, 2);
        QCOMPARE(text(s.s), QStringLiteral("ab"));
        Held<JQVStringW> other;
        other.s = JQVStrCopyW(nullptr, s.s);
        // The block is shared, so a private copy with the same text is made before the pointer is
        // handed out. Writing 'X' therefore leaves the other holder at "ab".
        buffer = JQVStrGetBufferW(&s.s, 4);
        buffer[0] = u'X';
        QCOMPARE(text(other.s), QStringLiteral("ab"));
        QCOMPARE(text(s.s), QStringLiteral("Xb"));
        JQVStringW none = nullptr;
        JQVStrReleaseBufferW(&none, 5);
        QCOMPARE(none, nullptr);
    }

    void formatting()
    {
        Held<JQVStringW> s;
        // An empty result still gets a block of 16 cells when formatting replaces the text.
        // Appending an empty result, tested further down, leaves a null handle null.
        const JQVStringW formatted = JQVStrFormatW(&s.s, u"");
        QVERIFY(formatted);
        QCOMPARE(formatted, s.s);
        QCOMPARE(int(s.s->capacity), 16);
        QCOMPARE(int(s.s->length), 0);
        JQVStrFormatW(&s.s, u"%d-%s", 42, u"x");
        QCOMPARE(text(s.s), QStringLiteral("42-x"));
        // Too long for the block: formatted again from a fresh copy of the arguments.
        JQVStrFormatW(&s.s, u"%s|%d|%s", u"a rather long text for sixteen cells", 7, u"end");
        QCOMPARE(text(s.s), QStringLiteral("a rather long text for sixteen cells|7|end"));
        s.s = formatTwice(
            s.s, u"%d %s %d %s %d %s", 1, u"one-two-three-four-five-six-seven-eight-nine-ten", 2, u"b", 3, u"c");
        QCOMPARE(text(s.s), QStringLiteral("1 one-two-three-four-five-six-seven-eight-nine-ten 2 b 3 c"));
        // Formatting into a shared string leaves the other holder alone.
        Held<JQVStringW> other;
        other.s = JQVStrCopyW(nullptr, s.s);
        // The short text would fit the present block, but the block is shared, so the result has
        // to go into another one.
        JQVStrFormatW(&s.s, u"%u", 5u);
        QCOMPARE(text(s.s), QStringLiteral("5"));
        QVERIFY(text(other.s).startsWith(QStringLiteral("1 one")));
    }

    void appendFormatting()
    {
        Held<JQVStringA> s;
        JQVStrAppendFormatA(&s.s, "%s", "");
        QCOMPARE(s.s, nullptr);
        JQVStrAppendFormatA(&s.s, "%d", 1);
        // The string holds "1" in a small block, and the new text does not fit behind it. The text
        // already there must survive the move.
        JQVStrAppendFormatA(&s.s, ",%s,%d", "a long piece of text that grows the block", 2);
        QCOMPARE(text(s.s), QByteArray("1,a long piece of text that grows the block,2"));
        Held<JQVStringA> other;
        other.s = JQVStrCopyA(nullptr, s.s);
        // Appending to a shared string works on a copy, so the other holder does not see the added
        // "!x".
        JQVStrAppendFormatA(&s.s, "!%c", 'x');
        QCOMPARE(text(s.s), QByteArray("1,a long piece of text that grows the block,2!x"));
        QCOMPARE(text(other.s), QByteArray("1,a long piece of text that grows the block,2"));
        Held<JQVStringW> w;
        JQVStrAppendFormatW(&w.s, u"%s", u"x");
        JQVStrAppendFormatW(&w.s, u"%05d", 42);
        QCOMPARE(text(w.s), QStringLiteral("x00042"));
    }

    void producers()
    {
        Held<JQVStringW> s;
        // The producer reports 0 for an empty text, and the null handle stays null.
        s.s = JQVStrProduceW(s.s, &produceDigits, nullptr, 0);
        QCOMPARE(s.s, nullptr);
        s.s = JQVStrProduceW(s.s, &produceDigits, nullptr, 12);
        QCOMPARE(text(s.s), QStringLiteral("012345678901"));
        // The producer asks for 41 cells, more than the 12 digits before needed, so the string has
        // to grow before the text is complete.
        s.s = JQVStrProduceW(s.s, &produceDigits, nullptr, 40);
        QCOMPARE(text(s.s).size(), 40);
        // The 40 digits end in 89, and the producer starts again at 0 for the 3 appended ones,
        // which gives 89012 at the end.
        s.s = JQVStrAppendProducedW(s.s, &produceDigits, nullptr, 3);
        QCOMPARE(text(s.s).right(5), QStringLiteral("89012"));

        // A producer reading the target's own text sees it intact.
        Held<JQVStringA> a;
        a.s = JQVStrNewA("mirror", JQV_COUNT_ALL);
        a.s = JQVStrProduceExA(a.s, &produceCopy, a.s->chars() + 2, nullptr);
        QCOMPARE(text(a.s), QByteArray("rror"));
        a.s = JQVStrAppendProducedExA(a.s, &produceCopy, "!", nullptr);
        QCOMPARE(text(a.s), QByteArray("rror!"));
    }

    void conversions()
    {
        Held<JQVStringA> utf8, ansi;
        // The three characters take 2, 3 and 4 bytes in UTF-8. The last one is a surrogate pair in
        // UTF-16 and must be encoded as one character.
        JQVStrSetWideUtf8A(&utf8.s, u"é€😀", JQV_COUNT_ALL);
        QCOMPARE(text(utf8.s), QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
        // The code page has bytes for the first two characters. The third has none and becomes a
        // single question mark, not one for each surrogate.
        JQVStrSetWideA(&ansi.s, u"é€😀", JQV_COUNT_ALL);
        QCOMPARE(text(ansi.s), QByteArray("\xE9\x80?"));
        Held<JQVStringW> w;
        JQVStrSetUtf8StringW(&w.s, &utf8.s);
        QCOMPARE(text(w.s), QString::fromUtf8("é€😀"));
        // 0xC0 0xAF is an overlong form that UTF-8 does not allow. The pair must come out as one
        // replacement character and not as a slash.
        JQVStrSetUtf8W(&w.s, "\xC0\xAFok", JQV_COUNT_ALL);
        QCOMPARE(text(w.s), QStringLiteral("?ok"));
        JQVStrSetFromStringA(&ansi.s, &w.s);
        QCOMPARE(text(ansi.s), QByteArray("?ok"));

        // An empty text keeps an exclusive block and drops a shared one.
        JQVStringDataA* block = ansi.s;
        JQVStrSetWideA(&ansi.s, u"", JQV_COUNT_ALL);
        QCOMPARE(ansi.s, block);
        QCOMPARE(text(ansi.s), QByteArray());
        JQVStringA shared = JQVStrCopyA(nullptr, utf8.s);
        // Null text counts as empty despite the count of 5. The handle gives up its reference and
        // becomes null, so utf8 is the only holder again.
        JQVStrSetWideUtf8A(&shared, nullptr, 5);
        QCOMPARE(shared, nullptr);
        QCOMPARE(refs(utf8.s), 0);
    }

    void rangesAndReferences()
    {
        Held<JQVStringA> s, left, mid;
        s.s = JQVStrNewA("hello world", JQV_COUNT_ALL);
        // Source and target are separate handles here: the target's former text is replaced and
        // the source keeps its own.
        JQVStrLeftA(&s.s, &left.s, 5);
        QCOMPARE(text(left.s), QByteArray("hello"));
        JQVStrLeftA(&s.s, &left.s, JQV_COUNT_ALL);
        QCOMPARE(text(left.s), QByteArray("hello world"));
        JQVStrMidA(&s.s, &mid.s, 6, JQV_COUNT_ALL);
        QCOMPARE(text(mid.s), QByteArray("world"));
        // Index 4 is the 'o' of "hello", so 3 characters give "o w". A start beyond the end, tried
        // next, gives an empty text.
        JQVStrMidA(&s.s, &mid.s, 4, 3);
        QCOMPARE(text(mid.s), QByteArray("o w"));
        JQVStrMidA(&s.s, &mid.s, 99, 3);
        QCOMPARE(text(mid.s), QByteArray());
        JQVStringA none = nullptr;
        // A null source sets the target to null and drops the text it held before.
        JQVStrLeftA(&none, &left.s, 3);
        QCOMPARE(left.s, nullptr);

        Held<JQVStringA> acquired;
        JQVStrAcquireA(&s.s, &acquired.s);
        QCOMPARE(acquired.s, s.s);
        QCOMPARE(refs(s.s), 1);
        // Removing from a shared string gives a fresh block; the other holder is untouched.
        acquired.s = JQVStrRemoveA(acquired.s, 5, JQV_COUNT_ALL);
        QCOMPARE(text(acquired.s), QByteArray("hello"));
        QCOMPARE(text(s.s), QByteArray("hello world"));
        s.s = JQVStrRemoveA(s.s, 0, 6);
        QCOMPARE(text(s.s), QByteArray("world"));
        // Index 9 lies behind the 5 characters, so nothing is removed.
        s.s = JQVStrRemoveA(s.s, 9, 1);
        QCOMPARE(text(s.s), QByteArray("world"));
        s.s = JQVStrTruncateA(s.s, 3);
        QCOMPARE(text(s.s), QByteArray("wor"));
        JQVStringA copy = JQVStrCopyA(nullptr, s.s);
        // Truncating a shared string to nothing needs no new block: the reference is dropped and
        // the handle becomes null.
        copy = JQVStrTruncateA(copy, 0);
        QCOMPARE(copy, nullptr);
        QCOMPARE(refs(s.s), 0);

        JQVStrAppendCharA(&s.s, 'l');
        JQVStrAppendCharA(&s.s, 'd');
        QCOMPARE(text(s.s), QByteArray("world"));
        JQVStrAssignRangeA(&mid.s, s.s, 1, 99);
        QCOMPARE(text(mid.s), QByteArray("orld"));
        // Source and target are the same string. The range is taken from the old text "orld",
        // where 2 characters from index 1 are "rl".
        JQVStrAssignRangeA(&mid.s, mid.s, 1, 2);
        QCOMPARE(text(mid.s), QByteArray("rl"));
    }

    void base64Append()
    {
        Held<JQVStringA> s;
        s.s = JQVStrNewA("Basic ", JQV_COUNT_ALL);
        // Encodes 9 bytes, which divide evenly into groups of 3, so 12 characters follow the
        // existing text without padding.
        s.s = JQVStrAppendBase64A(s.s, "user:pass", 9, false);
        QCOMPARE(text(s.s), QByteArray("Basic dXNlcjpwYXNz"));
    }

    void sharedEmptyString()
    {
        JQVStringW a = JQVStrEmptyW();
        JQVStringW b = JQVStrEmptyW();
        QCOMPARE(a, b);
        QCOMPARE(int(a->capacity), 16);
        // Two holders alone would give a count of 1. At least 2 means that another reference is
        // kept elsewhere, so releasing a and b does not free the block.
        QVERIFY(refs(a) >= 2);
        // Writing to it makes a copy.
        b = JQVStrAppendW(b, u"x", 1);
        QVERIFY(a != b);
        QCOMPARE(text(a), QString());
        JQVStrReleaseW(&a);
        JQVStrReleaseW(&b);
    }
};

// The generated code for the Q_OBJECT class is included below this line because the class is
// defined in this .cpp file.
HALVARD_TEST_MAIN(TestJqvString)
#include "test_jqvstring.moc"
