/*
 * Checks how lines are read from a stream and how URLs are parsed, merged and written back. The
 * line tests feed a reader from an in-memory stream that hands out its bytes in chosen pieces,
 * then look at what the stream still holds to see how far the reader went. The URL tests are
 * tables: each row is parsed, its parts are joined into one text for comparison, and the URL is
 * written out again. The URL getters hand over counted strings that the caller has to release,
 * which a small helper does after copying them.
 */
#include "runtime/cjqvlinereader.h"
#include "runtime/cjqvurl.h"

#include "jqvtestfixture.h"
#include "support/testmain.h"

#include <cstring>

namespace {

// Delivers its bytes in the pieces given: one peek never crosses a piece.
class PiecewiseStream : public CJQVStream
{
public:
    explicit PiecewiseStream(const QList<QByteArray>& pieces)
        : m_pieces(pieces)
    {
    }
    // Reads by peeking and then dropping the peeked bytes from the front piece. A piece that
    // becomes empty is removed at once, so the next Peek starts on the following one. At the end
    // of the data this gives true with zero bytes, not a failure.
    bool Read(void* buffer, size_t size, size_t* n) override
    {
        Peek(buffer, size, n);
        if (!m_pieces.isEmpty()) {
            m_pieces.first().remove(0, qsizetype(*n));
            if (m_pieces.first().isEmpty())
                m_pieces.removeFirst();
        }
        return true;
    }
    // Gives at most the rest of the first piece, even if the buffer could hold more. With pieces
    // "ab" and "c\r\nd", a request for 100 bytes gets 2, and gets 4 only after those 2 have been
    // read.
    bool Peek(void* buffer, size_t size, size_t* n) override
    {
        *n = 0;
        if (m_pieces.isEmpty())
            return true;
        *n = std::min(size, size_t(m_pieces.first().size()));
        std::memcpy(buffer, m_pieces.first().constData(), *n);
        return true;
    }
    bool Write(const void*, size_t, size_t* n) override
    {
        *n = 0;
        return false;
    }
    bool Available() override { return true; }
    bool WaitAvailable(uint32_t) override { return true; }
    bool Shutdown() override { return true; }
    bool Close() override { return true; }
    bool Abort(const char16_t*) override { return true; }
    // Shows what has not been read yet, so a test can tell whether the reader took bytes that
    // belong after the line.
    QByteArray rest() const { return m_pieces.join(); }

private:
    QList<QByteArray> m_pieces;
};

// A null string gives an empty array, which compares equal to an expected empty text. The stored
// length is used, so an embedded NUL would not shorten the copy.
QByteArray bytes(const JQVStringA s)
{
    return s ? QByteArray(s->chars(), qsizetype(s->length)) : QByteArray();
}

// For strings the caller owns: the bytes are copied before the release, because the characters may
// be gone after it.
QByteArray taken(JQVStringA s)
{
    const QByteArray out = bytes(s);
    JQVStrReleaseA(&s);
    return out;
}

} // namespace

class TestCJqvUrl : public QObject
{
    Q_OBJECT

    JqvRuntimeFixture* m_runtime = nullptr;

private slots:
    // One fixture spans the whole class: Qt Test calls this before the first test and
    // cleanupTestCase after the last.
    void initTestCase() { m_runtime = new JqvRuntimeFixture; }
    void cleanupTestCase() { delete m_runtime; }

    void readLine_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<bool>("keepLineEnd");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("rest");
        // The line is joined from two pieces, and "d", which shares a piece with the line end, has
        // to stay in the stream.
        QTest::newRow("split line") << QList<QByteArray> { "ab", "c\r\nd" } << false << true << QByteArray("abc")
                                    << QByteArray("d");
        QTest::newRow("kept end") << QList<QByteArray> { "ab", "c\r\nd" } << true << true << QByteArray("abc\r\n")
                                  << QByteArray("d");
        // The CR closes one piece and the LF opens the next, so a single peek cannot show whether
        // the CR belongs to the line end.
        QTest::newRow("CR and LF apart") << QList<QByteArray> { "abc\r", "\nd" } << false << true << QByteArray("abc")
                                         << QByteArray("d");
        QTest::newRow("last line without LF") << QList<QByteArray> { "abc" } << false << true << QByteArray("abc")
                                              << QByteArray();
        // With no data left the call fails and the text becomes empty; the "old" put there by
        // readLine must not survive.
        QTest::newRow("ended") << QList<QByteArray> {} << false << false << QByteArray() << QByteArray();
        QTest::newRow("bare LF") << QList<QByteArray> { "a\nb" } << false << true << QByteArray("a") << QByteArray("b");
        // A CR without an LF directly after it is ordinary text and does not end the line.
        QTest::newRow("lone CR") << QList<QByteArray> { "a\rb\n" } << false << true << QByteArray("a\rb")
                                 << QByteArray();
        // The line has exactly the 100 characters the reader allows, so the CR and LF must not
        // count towards the limit.
        QTest::newRow("longest line") << QList<QByteArray> { QByteArray(100, 'x') + "\r\n" } << false << true
                                      << QByteArray(100, 'x') << QByteArray();
    }
    void readLine()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(bool, keepLineEnd);
        QFETCH(bool, result);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, rest);
        auto* inner = new PiecewiseStream(pieces);
        CJQVLineReader reader(inner, true, 100);
        // Starting with a text that is not empty shows that a call without appending replaces what
        // was there.
        JQVStringA text = JQVStrNewA("old", 3);
        QCOMPARE(reader.ReadLine(&text, keepLineEnd, false), result);
        QCOMPARE(bytes(text), line);
        QCOMPARE(inner->rest(), rest);
        JQVStrReleaseA(&text);
    }

    void readLineRefusesEndlessLines()
    {
        auto* inner = new PiecewiseStream({ QByteArray(5000, 'x') });
        CJQVLineReader reader(inner, true, 4096);
        JQVStringA text = nullptr;
        QVERIFY(!reader.ReadLine(&text, false, false));
        QCOMPARE(reader.GetError(), JQV_E_BUFFERTOOSMALL);
        // A reader that stops at its limit of 4096 leaves 5000 - 4096 = 904 bytes. The bound of
        // 800 allows it some bytes past the limit but not draining the stream.
        QVERIFY(inner->rest().size() > 800);
        JQVStrReleaseA(&text);

        // Appending keeps the text before and counts only the new line.
        auto* more = new PiecewiseStream({ "de\n" });
        CJQVLineReader appender(more, true, 2);
        // The result has six characters although the limit is 2: "abc" was there before, and the
        // kept LF does not count, which leaves "de".
        text = JQVStrNewA("abc", 3);
        QVERIFY(appender.ReadLine(&text, true, true));
        QCOMPARE(bytes(text), QByteArray("abcde\n"));
        JQVStrReleaseA(&text);

        CJQVLineReader none(nullptr, true, 10);
        QVERIFY(!none.ReadLine(&text, false, false));
        QCOMPARE(none.GetError(), JQV_E_NOFILTEREDSTREAM);
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("fields"); // scheme|user|password|host|port|path|query|fragment|default|ipv6
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("full") << QByteArray("http://u:p@example.test:8080/a/b?x=1#top") << true
                              << QByteArray("http|u|p|example.test|8080|/a/b|x=1|top|80|0")
                              << QByteArray("http://u:p@example.test:8080/a/b?x=1#top");
        // The host is stored without its brackets, and the IPv6 flag is what brings them back in
        // the written form. The missing path becomes "/".
        QTest::newRow("IPv6 literal") << QByteArray("https://[::1]:8080") << true
                                      << QByteArray("https|||::1|8080|/|||443|1")
                                      << QByteArray("https://[::1]:8080/");
        // Port 0 means that the text named none; the default of 443 is kept apart from it and is
        // not written. The scheme is matched without regard to case but stored as given.
        QTest::newRow("scheme in capitals") << QByteArray("HTTPS://h") << true
                                            << QByteArray("HTTPS|||h|0|/|||443|0") << QByteArray("HTTPS://h/");
        QTest::newRow("other scheme") << QByteArray("ftp://h/") << true << QByteArray("ftp|||h|0|/|||0|0")
                                      << QByteArray("ftp://h/");
        // An at sign after the first slash of the path does not mark user information, so the host
        // stays "h".
        QTest::newRow("at sign in the path") << QByteArray("http://h/a@b") << true
                                             << QByteArray("http|||h|0|/a@b|||80|0") << QByteArray("http://h/a@b");
        QTest::newRow("relative") << QByteArray("c?q#f") << true << QByteArray("||||0|c|q|f|0|0")
                                  << QByteArray("c?q#f");
        // The first two slashes open an empty authority and the rest is the path. They must be
        // written back, or "//[1]:" would be read as a host when parsed again.
        QTest::newRow("empty authority, path of two slashes")
            << QByteArray("////[1]:") << true << QByteArray("||||0|//[1]:|||0|0") << QByteArray("////[1]:");
        QTest::newRow("empty") << QByteArray("") << true << QByteArray("||||0||||0|0") << QByteArray("");
        QTest::newRow("user without password") << QByteArray("http://user@h/") << false << QByteArray()
                                               << QByteArray();
        // Refused as a whole, since the text could be read as naming either host.
        QTest::newRow("two at signs") << QByteArray("http://u:p@evil.test@good.test/") << false << QByteArray()
                                      << QByteArray();
        QTest::newRow("open bracket") << QByteArray("http://[::1/") << false << QByteArray() << QByteArray();
        // 65535 is the largest port that fits in 16 bits; this is one more and must not wrap round
        // to 0.
        QTest::newRow("port past 16 bits") << QByteArray("http://h:65536/") << false << QByteArray() << QByteArray();
        QTest::newRow("port with a sign") << QByteArray("http://h:+80/") << false << QByteArray() << QByteArray();
        QTest::newRow("CR LF in the path") << QByteArray("http://h/a\r\nX-Injected: 1") << false << QByteArray()
                                           << QByteArray();
        QTest::newRow("DEL character") << QByteArray("http://h/\x7f") << false << QByteArray() << QByteArray();
        QTest::newRow("tab in the host") << QByteArray("http://h\tx/") << false << QByteArray() << QByteArray();
    }
    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(QByteArray, fields);
        QFETCH(QByteArray, written);
        CJQVURL url;
        // Parsing a known URL first lets the failing rows prove that a refused text leaves the
        // object as it was.
        url.Parse("keep://k/");
        QCOMPARE(url.Parse(text.constData()), ok);
        if (!ok) {
            QCOMPARE(taken(url.ToString()), QByteArray("keep://k/"));
            return;
        }
        const QByteArray got = taken(url.GetScheme()) + "|" + taken(url.GetUser()) + "|" + taken(url.GetPassword())
            + "|" + taken(url.GetHost()) + "|" + QByteArray::number(url.GetPort()) + "|" + taken(url.GetPath()) + "|"
            + taken(url.GetQuery()) + "|" + taken(url.GetFragment()) + "|" + QByteArray::number(url.GetDefaultPort())
            + "|" + (url.IsIPv6Literal() ? "1" : "0");
        QCOMPARE(got, fields);
        QCOMPARE(taken(url.ToString()), written);
        CJQVURL copy = url;
        QCOMPARE(taken(copy.ToString()), written);
    }

    void merge_data()
    {
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<QByteArray>("reference");
        QTest::addColumn<QByteArray>("result");
        // The last segment of the base path gives way to the reference: "/a/b" with "c" becomes
        // "/a/c".
        QTest::newRow("relative path") << QByteArray("http://h/a/b") << QByteArray("c") << QByteArray("http://h/a/c");
        // A lone query keeps the path, but the fragment of the base is dropped.
        QTest::newRow("query only") << QByteArray("http://h/a/b#f") << QByteArray("?x") << QByteArray("http://h/a/b?x");
        QTest::newRow("fragment only") << QByteArray("http://h/a/b?q") << QByteArray("#f")
                                       << QByteArray("http://h/a/b?q#f");
        QTest::newRow("absolute path") << QByteArray("http://h:81/a/b?q") << QByteArray("/z")
                                       << QByteArray("http://h:81/z");
        // Only the scheme comes from the base. User, password and port belong to the old host and
        // must not be carried over to the new one.
        QTest::newRow("other host") << QByteArray("http://u:p@h/a") << QByteArray("//g:82/y")
                                    << QByteArray("http://g:82/y");
        QTest::newRow("other scheme") << QByteArray("http://h/a") << QByteArray("https://g/") << QByteArray("https://g/");
        // An empty reference changes nothing; even the fragment of the base stays.
        QTest::newRow("nothing") << QByteArray("http://h/a?q#f") << QByteArray("") << QByteArray("http://h/a?q#f");
    }
    void merge()
    {
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, reference);
        QFETCH(QByteArray, result);
        CJQVURL b;
        CJQVURL r;
        QVERIFY(b.Parse(base.constData()));
        QVERIFY(r.Parse(reference.constData()));
        // The merge changes b in place, with b as the base and r as the reference.
        QVERIFY(b.Merge(r));
        QCOMPARE(taken(b.ToString()), result);
        // The base was http with default port 80, so the default must have followed the new
        // scheme.
        if (result.startsWith("https"))
            QCOMPARE(b.GetDefaultPort(), uint16_t(443));
    }

    void setAndParts()
    {
        CJQVURL url;
        // The host is given without brackets and is still recognised as IPv6. A null path is
        // written as "/", and a user without a password does not count as user information, so
        // "me" is missing from the written URL.
        url.Set("http", "fe80::1", 0, nullptr, "a=b", nullptr, "me", nullptr);
        QVERIFY(url.IsIPv6Literal());
        QVERIFY(url.HasNoUserInfo());
        QCOMPARE(taken(url.ToString()), QByteArray("http://[fe80::1]/?a=b"));
        QCOMPARE(url.GetPortOrDefault(), uint16_t(80));
        // The user "me" is still stored, so adding the password completes the pair.
        url.SetPassword("pw");
        QVERIFY(url.HasUserInfo());
        // An empty path behaves like the null one above and still comes out as "/".
        url.SetPath("");
        url.SetFragment("x");
        QCOMPARE(taken(url.GetPathQueryFragment()), QByteArray("/?a=b#x"));
    }
};

HALVARD_TEST_MAIN(TestCJqvUrl)
#include "test_cjqvurl.moc"
