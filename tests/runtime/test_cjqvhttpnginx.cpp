/*
 * Runs CJQVPlainHTTPQuery against a real local nginx and compares status, error, body and log
 * lines with what each case expects. initTestCase() registers files, a user and long headers
 * before it starts the server, and the tests then share that server, the runtime fixture and
 * m_file. Tests that look at the log call take() before the request, so that only messages from
 * that request count. The gzip decoder factory is global state, which cleanup() resets after each
 * test.
 */
#include "runtime/cjqvgzipdecoder.h"
#include "runtime/cjqvplainhttpquery.h"
#include "runtime/ijqvhttpcredentials.h"

#include "jqvtestfixture.h"
#include "support/nginxserver.h"
#include "support/processrunner.h"
#include "support/testmain.h"

// Needed for the JQVError column in longHeaders_data(). The macro must stand at global scope,
// outside the anonymous namespace.
Q_DECLARE_METATYPE(JQVError)

namespace {

// Collects a response body.
class CollectingStream : public CJQVStream
{
public:
    bool Read(void*, size_t, size_t* transferred) override { return *transferred = 0, true; }
    bool Peek(void*, size_t, size_t* transferred) override { return *transferred = 0, true; }
    // Takes the whole block in one call, so the sender never has to deal with a short write.
    bool Write(const void* data, size_t size, size_t* transferred) override
    {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
        *transferred = size;
        return true;
    }
    bool Available() override { return false; }
    bool WaitAvailable(uint32_t) override { return false; }
    bool Shutdown() override { return true; }
    bool Close() override { return true; }
    bool Abort(const char16_t*) override { return true; }
    QByteArray bytes;
};

class Credentials : public IJQVHTTPCredentials
{
public:
    explicit Credentials(const char16_t* password)
        : m_password(password)
    {
    }
    bool QueryCredentials(
        CJQVPlainHTTPQuery*, int32_t, const JQVStringA&, uint16_t, JQVStringW* user, JQVStringW* password) override
    {
        // Counts the calls, so that basic() can check how often a query asks before it gives up.
        ++asked;
        *user = JQVStrAssignW(*user, u"tester", 6);
        *password = JQVStrAssignW(*password, m_password, std::char_traits<char16_t>::length(m_password));
        return true;
    }
    int asked = 0;

private:
    // Borrowed, not copied: the caller's string must outlive this object and stay unmodified.
    const char16_t* m_password;
};

// Sees whether the server has closed the query's idle kept connection.
class ProbedQuery : public CJQVPlainHTTPQuery
{
public:
    // No request is pending when this is asked, so a readable connection means the server has
    // ended it. Without a connection the result is false, and a test waiting on it times out
    // instead of passing.
    bool idleConnectionClosed() { return Inner() && Inner()->Available(); }
};

// The fixed seed makes the content repeatable: the same size gives the same bytes, so a test can
// call this again for the expected body instead of keeping a copy.
QByteArray document(int size)
{
    QByteArray out;
    out.reserve(size);
    uint32_t x = 12345;
    while (out.size() < size) {
        // Unsigned arithmetic wraps at 32 bits, which is well defined. The first step gives x =
        // 3554416254; its top byte is 211, 211 % 4 is 3, so the first character comes from the
        // text and is 'l'. The text has 13 characters, so the index never reaches its terminating
        // null.
        x = x * 1103515245u + 12345u;
        // Text with some repetition, so that gzip has something to do, and some noise.
        out += (x >> 24) % 4 == 0 ? char('a' + (x >> 16) % 26) : "line of text "[out.size() % 13];
    }
    return out;
}

} // namespace

class TestCJqvHttpNginx : public QObject
{
    Q_OBJECT

    JqvRuntimeFixture* m_runtime = nullptr;
    TestSupport::NginxServer* m_nginx = nullptr;
    // The bytes nginx serves as file.bin, kept as the expected body for the large downloads.
    QByteArray m_file;

private slots:
    void initTestCase()
    {
        QString why;
        // The skip comes before anything is allocated, so both pointers are still null and
        // deleting them in cleanupTestCase() does nothing.
        if (!TestSupport::NginxServer::available(&why))
            QSKIP(qPrintable(why));
        m_runtime = new JqvRuntimeFixture;
        // 3,145,745 bytes: not a multiple of 1024, so a transfer in such blocks ends with a
        // partial one.
        m_file = document(3 * 1024 * 1024 + 17);
        m_nginx = new TestSupport::NginxServer;
        m_nginx->addFile("file.bin", m_file);
        m_nginx->addFile("70000.txt", document(70000));
        m_nginx->addUser("tester", "Right-Pass1");
        // Header lines of the given lengths without their CR LF: "Set-Cookie: " and "X-Big-N: " take
        // 12 and 9 bytes.
        const auto cookie
            = [](qsizetype lineLength) { return "a=" + QByteArray(lineLength - 12 - 2 - 8, 'x') + "; Path=/"; };
        // For 4108 the value is 4108 - 12 - 2 - 8 = 4086 characters long. With "a=" that makes the
        // 4088 bytes longHeaders() expects back from the cookie store.
        m_nginx->addHeaders("/cookie4108", { { "Set-Cookie", cookie(4108) } });
        m_nginx->addHeaders("/cookie60000", { { "Set-Cookie", cookie(60000) } });
        const qsizetype bound = qsizetype(CJQVPlainHTTPQuery::kMaxLineLength);
        // Name, colon and space take 9 bytes, so this line is exactly as long as the limit and the
        // next one is a single byte longer.
        m_nginx->addHeaders("/line-at-bound", { { "X-Big-0", QByteArray(bound - 9, 'x') } });
        m_nginx->addHeaders("/line-over-bound", { { "X-Big-0", QByteArray(bound - 9 + 1, 'x') } });
        QList<QPair<QByteArray, QByteArray>> big;
        // Each line is 60,000 bytes, below the limit for one line, so only the total can fail.
        // Four make 240,000 bytes, under 262,144; five make 300,000, over it.
        for (int i = 0; i < 5; ++i)
            big.append({ "X-Big-" + QByteArray::number(i), QByteArray(60000 - 9, 'x') });
        m_nginx->addHeaders("/headers-within-total", big.mid(0, 4));
        m_nginx->addHeaders("/headers-over-total", big);
        QVERIFY2(m_nginx->start(&why), qPrintable(why));
    }
    void cleanupTestCase()
    {
        delete m_nginx;
        delete m_runtime;
    }
    // Runs after every data row, even when a check ended the test early, so the factory set for
    // the gzip row cannot leak into later tests.
    void cleanup() { JQVGzipDecoderFactory = nullptr; }

    // A kept connection carries the next request; one the server closed while idle is noticed and replaced.
    void keepAlive()
    {
        CJQVPlainHTTPQuery kept;
        kept.SetKeepAlive(true);
        m_runtime->log().take();
        // The 70,000-byte body does not fit the text buffer, so the call returns 0 instead of the
        // HTTP status, while the first 65,536 bytes remain readable.
        QCOMPARE(kept.ExecuteToString(m_nginx->url("/70000.txt"), nullptr, 0, nullptr, 1), 0);
        QCOMPARE(kept.GetError(), JQV_E_BUFFERTOOSMALL);
        QCOMPARE(QByteArray(kept.GetResponseText()), document(70000).left(65536));
        // The failed request dropped its connection; the next ones share one.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(kept.ExecuteToString(m_nginx->url("/nothing-here"), nullptr, 0, nullptr, 1), 404);
        // Four requests but two connects: one for the request that failed, one for the three that
        // got 404.
        QCOMPARE(m_runtime->log().messages().count("Connecting."), 2);

        ProbedQuery idle;
        idle.SetKeepAlive(true);
        const QByteArray base = "http://127.0.0.1:" + QByteArray::number(m_nginx->shortKeepAlivePort());
        QCOMPARE(idle.ExecuteToString(base + "/nothing-here", nullptr, 0, nullptr, 1), 404);
        // The server must have closed the connection before the second request goes out; otherwise
        // that request would simply reuse it and log no expiry.
        QTRY_VERIFY_WITH_TIMEOUT(idle.idleConnectionClosed(), TestSupport::scaledTimeout(20000));
        // Drops the first request's "Connecting." so that the count below covers the replacement
        // connection alone.
        m_runtime->log().take();
        QCOMPARE(idle.ExecuteToString(base + "/nothing-here", nullptr, 0, nullptr, 1), 404);
        const QStringList messages = m_runtime->log().messages();
        QVERIFY(messages.contains("Keep-alive expired."));
        QCOMPARE(messages.count("Connecting."), 1);
    }

    void bodies_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("gzip");
        QTest::addColumn<QByteArray>("framing");
        QTest::newRow("fixed") << QByteArray("/file.bin") << false << QByteArray("Content-Length: ");
        QTest::newRow("chunked") << QByteArray("/ssi/file.bin") << false << QByteArray("Transfer-Encoding: chunked");
        QTest::newRow("gzip") << QByteArray("/file.bin") << true << QByteArray("Content-Encoding: gzip");
    }

    // Large bodies in each framing arrive equal to the file.
    void bodies()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, gzip);
        QFETCH(QByteArray, framing);
        // Installing the factory is the only difference between this row and the fixed one, which
        // asks for the same path.
        if (gzip)
            JQVGzipDecoderFactory = JQVCreateGzipDecoder;
        CJQVPlainHTTPQuery query;
        CollectingStream body;
        QCOMPARE(query.Execute(m_nginx->url(path.constData()), nullptr, &body, 0, nullptr, 1), 200);
        // Proves that the server really used the framing under test. Without this a gzip row
        // answered uncompressed would still deliver equal bytes and pass.
        QVERIFY2(QByteArray(query.GetResponseHeaders()).contains(framing), query.GetResponseHeaders());
        QCOMPARE(body.bytes.size(), m_file.size());
        // A plain comparison keeps megabytes of content out of the failure message; the size check
        // above already reports a truncated body in readable form.
        QVERIFY(body.bytes == m_file);
    }

    void longHeaders_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<JQVError>("error");
        QTest::addColumn<int>("cookieBytes");
        QTest::addColumn<QString>("logged");
        // The cache's own rule decides on a long cookie (at most 4,096 bytes of name and value); its
        // response arrives either way.
        QTest::newRow("cookie of 4,108 bytes, stored") << QByteArray("/cookie4108") << 200 << JQVError(0) << 4088 << "";
        // The header line stays below the 65,536-byte limit, so the request succeeds and the
        // cookie alone is dropped.
        QTest::newRow("cookie of 60,000 bytes, refused") << QByteArray("/cookie60000") << 200 << JQVError(0) << 0 << "";
        QTest::newRow("line at the bound") << QByteArray("/line-at-bound") << 200 << JQVError(0) << 0 << "";
        // A broken limit yields status 0 rather than the server's 200, because the response never
        // gets past its headers.
        QTest::newRow("line over the bound") << QByteArray("/line-over-bound") << 0 << JQV_E_BUFFERTOOSMALL << 0
                                             << "Error in ReadLine. Line longer than 65536 bytes.";
        QTest::newRow("headers within the total")
            << QByteArray("/headers-within-total") << 200 << JQVError(0) << 0 << "";
        QTest::newRow("headers over the total") << QByteArray("/headers-over-total") << 0 << JQV_E_BUFFERTOOSMALL << 0
                                                << "Response headers longer than 262144 bytes.";
    }

    // Header lines far longer than real ones still arrive; a server that sends more than the
    // bounds fails the request with the reason in the log.
    void longHeaders()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(JQVError, error);
        QFETCH(int, cookieBytes);
        QFETCH(QString, logged);
        CJQVPlainHTTPQuery query;
        m_runtime->log().take();
        const QByteArray url = m_nginx->url(path.constData());
        QCOMPARE(query.ExecuteToString(url, nullptr, 0, nullptr, 1), status);
        QCOMPARE(query.GetError(), error);
        QCOMPARE(QByteArray(query.GetResponseText()), status == 200 ? QByteArray("ok") : QByteArray());
        JQVStringA cookies = nullptr;
        query.GetCookies(url.constData(), &cookies);
        // Copies the characters before the handle is released below. When no cookie is stored the
        // result is empty, which matches the rows expecting 0.
        const QByteArray sent(JQVStrCStrA(&cookies));
        JQVStrReleaseA(&cookies);
        QCOMPARE(sent.size(), cookieBytes);
        if (cookieBytes > 0)
            QVERIFY(sent.startsWith("a=xxx"));
        const QStringList messages = m_runtime->log().messages();
        if (!logged.isEmpty())
            QVERIFY2(messages.contains(logged), qPrintable(messages.join('\n')));
    }

    void redirects_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("crossSite");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("five in a row") << QByteArray("/r2") << false << 200 << "";
        // A redirect that is not followed is no transport failure: the caller gets the 302 itself
        // as the status. The limit is the 5 passed to SetRedirects(), so the fifth hop still
        // succeeds and the sixth does not.
        QTest::newRow("the sixth refused") << QByteArray("/r1") << false << 302 << "Maximum redirection depth exceeded.";
        QTest::newRow("308 not followed") << QByteArray("/p308") << false << 308 << "";
        QTest::newRow("other host refused") << QByteArray("/away") << false << 302 << "Refusing cross-site redirection.";
        // Same path as the row above; only the crossSite flag turns the refusal into a followed
        // redirect.
        QTest::newRow("other host allowed") << QByteArray("/away") << true << 200 << "";
    }

    void redirects()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, crossSite);
        QFETCH(int, status);
        QFETCH(QString, logLine);
        CJQVPlainHTTPQuery query;
        query.SetKeepAlive(true);
        query.SetRedirects(5, crossSite);
        m_runtime->log().take();
        CollectingStream body;
        QCOMPARE(query.Execute(m_nginx->url(path.constData()), nullptr, &body, 0, nullptr, 1), status);
        if (status == 200)
            QVERIFY(body.bytes == m_file);
        if (!logLine.isEmpty())
            QVERIFY(m_runtime->log().messages().contains(logLine));
    }

    void basic_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::newRow("right") << "Right-Pass1" << 200;
        QTest::newRow("wrong") << "wrong" << 401;
    }

    void basic()
    {
        QFETCH(QString, password);
        QFETCH(int, status);
        // The pointer refers to the buffer of password, which is declared earlier and therefore
        // outlives both credentials and the query.
        Credentials credentials(reinterpret_cast<const char16_t*>(password.utf16()));
        CJQVPlainHTTPQuery authenticated(&credentials);
        m_runtime->log().take();
        CollectingStream body;
        QCOMPARE(authenticated.Execute(m_nginx->url("/basic/file.bin"), nullptr, &body, 0, nullptr, 1), status);
        // The upper bound matters for the wrong password: the query must stop asking and return
        // the 401 instead of retrying forever.
        QVERIFY(credentials.asked >= 1 && credentials.asked <= 3);
        if (status == 200)
            QVERIFY(body.bytes == m_file);
        // The password must not show up in any log line. In the second row it is the word "wrong",
        // so a log message containing that ordinary word would fail the test too.
        QVERIFY(!m_runtime->log().messages().join('\n').contains(password));
        // Without a credentials object there is nobody to ask, so the 401 comes straight back. No
        // body stream is passed either.
        CJQVPlainHTTPQuery anonymous;
        QCOMPARE(anonymous.Execute(m_nginx->url("/basic/file.bin"), nullptr, nullptr, 0, nullptr, 1), 401);
    }
};

HALVARD_TEST_MAIN(TestCJqvHttpNginx)
#include "test_cjqvhttpnginx.moc"
