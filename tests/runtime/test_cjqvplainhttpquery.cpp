#include "runtime/cjqvgzipdecoder.h"
#include "runtime/cjqvmemorystream.h"
#include "runtime/cjqvplainhttpquery.h"

#include "jqvtestfixture.h"
#include "support/testmain.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

Q_DECLARE_METATYPE(JQVError)

namespace {

// Reads one reply from memory as the request engine reads it after sending a request.
class ReplyReader : public CJQVPlainHTTPQuery
{
public:
    struct Outcome
    {
        JQVError error = 0;
        QByteArray body;
        bool close = false;
    };

    Outcome read(const QByteArray& reply, int32_t method, size_t limit = 65536)
    {
        SetStream(new CJQVMemoryStream(reply.constData(), size_t(reply.size()), nullptr, 0));
        m_method = method;
        ResetResponse();
        JQVStringA text = nullptr;
        {
            CJQVStringWriterStream writer(&text, limit);
            if (ReadStatus() && ReadHeaders())
                ReadBody(&writer);
        }
        Outcome outcome { GetError(), QByteArray(JQVStrCStrA(&text), text ? qsizetype(text->length) : 0),
            m_closeConnection };
        JQVStrReleaseA(&text);
        return outcome;
    }
};

QByteArray headers(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "X-Header-" + QByteArray::number(i) + ": v\r\n";
    return out;
}

QByteArray gzip(const QByteArray& data)
{
    z_stream z {};
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

const QByteArray kOk = "HTTP/1.1 200 OK\r\n";

// A raw HTTP server on 127.0.0.1 in its own thread: answers each request with the next scripted
// reply, recording the exact bytes of every request and the connection it came on.
class RawServer
{
public:
    struct Reply
    {
        QByteArray bytes;
        bool closeAfter = false;
    };

    explicit RawServer(QList<Reply> replies)
        : m_replies(std::move(replies))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(m_listener, 4);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~RawServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }

    uint16_t port() const { return m_port; }
    QByteArray url(const char* path) const { return "http://127.0.0.1:" + QByteArray::number(m_port) + path; }
    // The requests, each with the number of the connection it came on.
    QList<QPair<int, QByteArray>> requests()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_requests;
    }
    // Waits until the server has closed the connection after the given reply.
    void waitClosed(int replies)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        m_changed.wait(guard, [&] { return m_closedAfter >= replies; });
    }

private:
    void serve()
    {
        int connection = -1;
        int connections = 0;
        for (int i = 0; i < m_replies.size(); ++i) {
            if (connection < 0) {
                connection = ::accept(m_listener, nullptr, nullptr);
                if (connection < 0)
                    return;
                ++connections;
            }
            QByteArray request;
            if (!readRequest(connection, &request)) {
                ::close(connection);
                connection = -1;
                --i;
                continue;
            }
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                m_requests.append({ connections, request });
            }
            ::send(connection, m_replies[i].bytes.constData(), size_t(m_replies[i].bytes.size()), MSG_NOSIGNAL);
            if (m_replies[i].closeAfter) {
                ::close(connection);
                connection = -1;
                std::lock_guard<std::mutex> guard(m_mutex);
                m_closedAfter = i + 1;
                m_changed.notify_all();
            }
        }
        if (connection >= 0)
            ::close(connection);
    }

    // Headers, then a Content-Length body or chunks up to the last one.
    static bool readRequest(int connection, QByteArray* request)
    {
        auto complete = [&] {
            const qsizetype end = request->indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            const QByteArray head = request->left(end).toLower();
            if (head.contains("transfer-encoding: chunked"))
                return request->endsWith("\r\n0\r\n\r\n");
            const qsizetype at = head.indexOf("content-length: ");
            const qsizetype length = at < 0 ? 0 : head.mid(at + 16, head.indexOf("\r\n", at) - at - 16).toLongLong();
            return request->size() >= end + 4 + length;
        };
        char buffer[65536];
        while (!complete()) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            request->append(buffer, n);
        }
        return true;
    }

    QList<Reply> m_replies;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<QPair<int, QByteArray>> m_requests;
    int m_closedAfter = 0;
};

} // namespace

class TestCJqvPlainHttpQuery : public QObject
{
    Q_OBJECT

    JqvRuntimeFixture* m_runtime = nullptr;

private slots:
    void initTestCase() { m_runtime = new JqvRuntimeFixture; }
    void cleanupTestCase() { delete m_runtime; }
    void cleanup() { JQVGzipDecoderFactory = nullptr; }

    // Every hostile or odd reply ends in a code (or reads cleanly), never in a hang or overrun.
    void replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("method");
        QTest::addColumn<JQVError>("error");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged");

        const QByteArray chunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";
        const QByteArray longLine(5000, 'a');
        // Status lines.
        QTest::newRow("closed before status") << QByteArray() << 1 << JQV_E_STREAMCLOSED << QByteArray() << "";
        QTest::newRow("nothing after code") << QByteArray("HTTP/1.1 200\r\n\r\n") << 1 << JQV_E_UNEXPECTED
                                            << QByteArray() << "Unexpected response: \"HTTP/1.1 200\".";
        for (const char* line :
            { "HTTP/1.1 2000 OK", "HTTP/1.1 099 x", "HTTP/1.1 600 x", "HTTP/2 200 OK", "http/1.1 200 OK",
                "HTTP/1.1 +20 OK", "HTTP/1.1  200 OK", "HTTP/1.1 99999999999999999999 OK", "HTTP/1.1 000 OK" })
            QTest::newRow(line) << QByteArray(line) + "\r\nContent-Length: 0\r\n\r\n"
                                << 1 << JQV_E_UNEXPECTED << QByteArray() << "Unexpected response";
        QTest::newRow("status too long") << "HTTP/1.1 200 " + longLine + "\r\n\r\n"
                                         << 1 << JQV_E_BUFFERTOOSMALL << QByteArray() << "";
        const QByteArray interim = "HTTP/1.1 100 Continue\r\nX-A: b\r\n\r\n";
        QTest::newRow("three interim 100s") << interim + interim + interim + kOk + "Content-Length: 2\r\n\r\nok" << 1
                                            << JQVError(0) << QByteArray("ok") << "";
        QTest::newRow("four interim 100s") << interim + interim + interim + interim + kOk + "\r\n"
                                           << 1 << JQV_E_UNEXPECTED << QByteArray() << "Unexpected response";
        // Header lines.
        QTest::newRow("bare LF header") << kOk + "Content-Length: 0\n\r\n"
                                        << 1 << JQV_E_UNEXPECTED << QByteArray() << "Invalid response:";
        QTest::newRow("headers cut off") << kOk + "Content-Length: 0\r\n"
                                         << 1 << JQV_E_UNEXPECTED << QByteArray() << "Invalid response:";
        QTest::newRow("header too long") << kOk + "X: " + longLine + "\r\n\r\n"
                                         << 1 << JQV_E_BUFFERTOOSMALL << QByteArray() << "";
        QTest::newRow("48 headers") << kOk + headers(47) + "Content-Length: 1\r\n\r\nx" << 1 << JQVError(0)
                                    << QByteArray("x") << "Read 1 bytes of fixed response.";
        QTest::newRow("49 headers") << kOk + headers(48) + "Content-Length: 1\r\n\r\nx" << 1 << JQV_E_UNEXPECTED
                                    << QByteArray() << "Too many response headers.";
        for (const char* value :
            { "-1", "+5", " 5", "0x10", "5 ", "", "9223372036854775808", "99999999999999999999999", "1,1" })
            QTest::newRow(qPrintable(QStringLiteral("Content-Length '%1'").arg(value)))
                << kOk + "Content-Length: " + value + "\r\n\r\n"
                << 1 << JQV_E_UNEXPECTED << QByteArray() << "Invalid Content-Length";
        QTest::newRow("differing lengths") << kOk + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nabc" << 1
                                           << JQV_E_UNEXPECTED << QByteArray() << "Invalid Content-Length";
        QTest::newRow("repeated length") << kOk + "Content-Length: 2\r\ncontent-length: 2\r\n\r\nab" << 1 << JQVError(0)
                                         << QByteArray("ab") << "";
        QTest::newRow("largest length, truncated")
            << kOk + "Content-Length: 9223372036854775807\r\n\r\nab" << 1 << JQV_E_UNEXPECTED << QByteArray("ab")
            << "Truncated response data (9223372036854775805 more bytes "
               "expected).";
        QTest::newRow("no blank after colon") << kOk + "Content-Length:2\r\n\r\nab" << 1 << JQV_E_UNEXPECTED
                                              << QByteArray() << "Cannot determine response length.";
        // Chunk-size lines.
        const QByteArray alphabet = "abcdefghijklmnopqrstuvwxyz";
        QTest::newRow("extension") << chunked + "1a;name=value\r\n" + alphabet + "\r\n0\r\n\r\n"
                                   << 1 << JQVError(0) << alphabet << "Read 26 bytes of chunked response.";
        QTest::newRow("15 digits") << chunked + "00000000000001A\r\n" + alphabet + "\r\n0\r\n\r\n"
                                   << 1 << JQVError(0) << alphabet << "";
        for (const char* line :
             { "1a x", " 1a", "1a ", "+1a", "-1", "0x1a", "", "000000000000001a", "ffffffffffffffff", "g", "1a\t" })
            QTest::newRow(qPrintable(QStringLiteral("chunk '%1'").arg(line))) << chunked + line + "\r\n" + alphabet
                    + "\r\n0\r\n\r\n" << 1 << JQV_E_UNEXPECTED << QByteArray() << "Invalid chunk header:";
        QTest::newRow("huge chunk truncated")
            << chunked + "fffffffffffffff\r\nabc" << 1 << JQV_E_UNEXPECTED << QByteArray("abc")
            << "Truncated chunk (1152921504606846972 more bytes expected).";
        QTest::newRow("chunk size too long") << chunked + QByteArray(5000, '0') + "1\r\nx\r\n0\r\n\r\n"
                                             << 1 << JQV_E_BUFFERTOOSMALL << QByteArray() << "";
        QTest::newRow("bare LF after chunk")
            << chunked + "5\r\nhello\nX0\r\n\r\n"
            << 1 << JQV_E_UNEXPECTED << QByteArray() << "Invalid chunk terminator (not CR/LF): 0a 58.";
        QTest::newRow("chunked cut off") << chunked + "5\r\nhello\r\n"
                                         << 1 << JQV_E_UNEXPECTED << QByteArray("hello")
                                         << "Invalid chunk header: \"\".";
        QTest::newRow("trailers dropped")
            << chunked + "2\r\nab\r\n0\r\nX-T: 1\r\nX-U: 2\r\n\r\n"
            << 1 << JQVError(0) << QByteArray("ab") << "Read 2 bytes of chunked response.";
        QTest::newRow("trailers count as headers")
            << kOk + headers(40) + "Transfer-Encoding: chunked\r\n\r\n0\r\n" + headers(10) + "\r\n"
            << 1 << JQV_E_UNEXPECTED << QByteArray() << "Too many response headers.";
        QTest::newRow("chunked wins over length") << kOk
                + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "3\r\nabc\r\n0\r\n\r\n" << 1 << JQVError(0)
                                                  << QByteArray("abc") << "";
        // Framing choice.
        QTest::newRow("HEAD") << kOk + "Content-Length: 5\r\n\r\nhello" << 7 << JQVError(0) << QByteArray()
                              << "No response body.";
        QTest::newRow("204") << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello") << 1
                             << JQVError(0) << QByteArray() << "No response body.";
        QTest::newRow("304") << QByteArray("HTTP/1.1 304 Not Modified\r\n\r\n") << 1 << JQVError(0) << QByteArray()
                             << "No response body.";
        QTest::newRow("1.1 without length")
            << kOk + "\r\nabc" << 1 << JQV_E_UNEXPECTED << QByteArray() << "Cannot determine response length.";
        QTest::newRow("1.1 close") << kOk + "Connection: close\r\n\r\nabc" << 1 << JQVError(0) << QByteArray("abc")
                                   << "Read 3 bytes of closed response.";
        QTest::newRow("1.0 close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nabc") << 1 << JQVError(0) << QByteArray("abc")
                                   << "Read 3 bytes of closed response.";
        QTest::newRow("empty fixed") << kOk + "Content-Length: 0\r\n\r\n"
                                     << 1 << JQVError(0) << QByteArray() << "Read 0 bytes of fixed response.";
        QTest::newRow("fixed truncated") << kOk + "Content-Length: 5\r\n\r\nab" << 1 << JQV_E_UNEXPECTED
                                         << QByteArray("ab") << "Truncated response data (3 more bytes expected).";
        QTest::newRow("gzip without factory") << kOk + "Content-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc" << 1
                                              << JQVError(0) << QByteArray("abc") << "";
    }

    void replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, method);
        QFETCH(JQVError, error);
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);
        m_runtime->log().take();
        ReplyReader reader;
        const ReplyReader::Outcome outcome = reader.read(reply, method);
        QCOMPARE(outcome.error, error);
        QCOMPARE(outcome.body, body);
        const QStringList messages = m_runtime->log().messages();
        if (!logged.isEmpty()) {
            QVERIFY2(
                std::any_of(messages.begin(), messages.end(), [&](const QString& m) { return m.startsWith(logged); }),
                qPrintable(messages.join('\n')));
        }
    }

    void connectionFate_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("keepAlive");
        QTest::addColumn<bool>("close");
        QTest::newRow("1.1 kept") << kOk + "Content-Length: 0\r\n\r\n" << false << false;
        QTest::newRow("1.1 close") << kOk + "Connection: close\r\nContent-Length: 0\r\n\r\n" << false << true;
        QTest::newRow("length and chunked") << kOk + "Transfer-Encoding: chunked\r\nContent-Length: 9\r\n\r\n0\r\n\r\n"
                                            << false << true;
        QTest::newRow("1.0") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n") << true << true;
        QTest::newRow("1.0 keep-alive, off")
            << QByteArray("HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n") << false << true;
        QTest::newRow("1.0 keep-alive, on")
            << QByteArray("HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n") << true << false;
    }

    void connectionFate()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, keepAlive);
        QFETCH(bool, close);
        ReplyReader reader;
        reader.SetKeepAlive(keepAlive);
        const ReplyReader::Outcome outcome = reader.read(reply, 1);
        QCOMPARE(outcome.error, JQVError(0));
        QCOMPARE(outcome.close, close);
    }

    // The string writer keeps what fits and fails the request with the code of a short buffer.
    void bodyOverLimit()
    {
        const QByteArray body(70000, 'z');
        ReplyReader reader;
        const ReplyReader::Outcome outcome = reader.read(kOk + "Content-Length: 70000\r\n\r\n" + body, 1);
        QCOMPARE(outcome.error, JQV_E_BUFFERTOOSMALL);
        QCOMPARE(outcome.body, body.left(65536));
    }

    void gzipBody_data()
    {
        QTest::addColumn<QByteArray>("trailing");
        QTest::addColumn<JQVError>("error");
        QTest::newRow("clean") << QByteArray() << JQVError(0);
        QTest::newRow("bytes after the gzip data") << QByteArray("junk") << JQV_E_UNEXPECTED;
    }

    void gzipBody()
    {
        QFETCH(QByteArray, trailing);
        QFETCH(JQVError, error);
        JQVGzipDecoderFactory = JQVCreateGzipDecoder;
        QByteArray plain;
        for (int i = 0; i < 50000; ++i)
            plain += char('a' + i % 23);
        const QByteArray coded = gzip(plain) + trailing;
        QByteArray reply = kOk + "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n";
        for (qsizetype at = 0; at < coded.size(); at += 1000)
            reply += QByteArray::number(qMin<qsizetype>(1000, coded.size() - at), 16) + "\r\n" + coded.mid(at, 1000)
                + "\r\n";
        reply += "0\r\n\r\n";
        ReplyReader reader;
        reader.SetAcceptGzip(true);
        const ReplyReader::Outcome outcome = reader.read(reply, 1, 1 << 20);
        QCOMPARE(outcome.error, error);
        if (error == 0)
            QCOMPARE(outcome.body, plain);
    }

    // The request line and headers exactly; the fragment and no user information go out.
    void getRequestBytes()
    {
        RawServer server({ { kOk + "Content-Length: 2\r\n\r\nok", false } });
        CJQVPlainHTTPQuery query;
        query.SetUserAgent("UA/1");
        const int32_t status = query.ExecuteToString(server.url("/a?b#c").constData(), nullptr, 0, nullptr, 0);
        QCOMPARE(status, 200);
        QCOMPARE(QByteArray(query.GetResponseText()), QByteArray("ok"));
        const auto requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].second,
            "GET /a?b HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.port())
                + "\r\nConnection: close\r\nUser-Agent: UA/1\r\n\r\n");
    }

    // An open length goes out in chunks of one block each, then the last chunk.
    void chunkedUpload()
    {
        RawServer server({ { kOk + "Content-Length: 0\r\n\r\n", false } });
        QByteArray data(20000, '\0');
        for (int i = 0; i < data.size(); ++i)
            data[i] = char('A' + i % 26);
        CJQVMemoryStream body(data.constData(), size_t(data.size()), nullptr, 0);
        CJQVPlainHTTPQuery query;
        query.SetUserAgent("");
        QCOMPARE(
            query.Execute(server.url("/up").constData(), &body, nullptr, CJQVPlainHTTPQuery::kOpenLength, nullptr, 0),
            200);
        const QByteArray expected = "POST /up HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.port())
            + "\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n"
              "Content-Type: application/x-www-form-urlencoded; charset=utf-8\r\n\r\n"
              "3ff8\r\n"
            + data.left(16376) + "\r\n0e28\r\n" + data.mid(16376) + "\r\n0\r\n\r\n";
        QCOMPARE(server.requests().value(0).second, expected);
    }

    // A kept connection carries the next request; once the server has closed it, a fresh one is made.
    void keepAlive()
    {
        const QByteArray reply = kOk + "Content-Length: 1\r\n\r\nx";
        RawServer server({ { reply, false }, { reply, true }, { reply, false } });
        CJQVPlainHTTPQuery query;
        query.SetKeepAlive(true);
        QCOMPARE(query.ExecuteToString(server.url("/1").constData(), nullptr, 0, nullptr, 1), 200);
        QCOMPARE(query.ExecuteToString(server.url("/2").constData(), nullptr, 0, nullptr, 1), 200);
        server.waitClosed(2);
        m_runtime->log().take();
        QCOMPARE(query.ExecuteToString(server.url("/3").constData(), nullptr, 0, nullptr, 1), 200);
        QVERIFY(m_runtime->log().messages().contains("Keep-alive expired."));
        const auto requests = server.requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].first, 1);
        QCOMPARE(requests[1].first, 1);
        QCOMPARE(requests[2].first, 2);
        QVERIFY(requests[0].second.contains("Connection: keep-alive\r\n"));
    }

    void refusedInput()
    {
        CJQVPlainHTTPQuery query;
        QCOMPARE(query.Execute("https://127.0.0.1/", nullptr, nullptr, 0, nullptr, 0), 0);
        QCOMPARE(query.GetError(), JQV_E_INVALIDARG);
        QVERIFY(!query.AddHeader("X-A", "b\r\nX-Injected: 1"));
        QVERIFY(!query.AddHeader("X-A\n", "b"));
        QVERIFY(!query.AddRawHeaders("X-A: b\nX-B: c\r\n"));
        QVERIFY(!query.AddRawHeaders("X-A: b"));
        QVERIFY(query.AddHeader("X-A", "b"));
        QVERIFY(query.AddRawHeaders("X-B: c\r\n"));
    }

    // Secret header values never reach the log.
    void secretsMasked()
    {
        RawServer server({ { kOk + "Content-Length: 0\r\n\r\n", false } });
        CJQVPlainHTTPQuery query;
        QVERIFY(query.AddHeader("Authorization", "Basic c2VjcmV0"));
        QVERIFY(query.AddHeader("Cookie", "session=secret"));
        m_runtime->log().take();
        QCOMPARE(query.ExecuteToString(server.url("/").constData(), nullptr, 0, nullptr, 1), 200);
        const QString log = m_runtime->log().messages().join('\n');
        QVERIFY(log.contains("Authorization: *****"));
        QVERIFY(log.contains("Cookie: *****"));
        QVERIFY(!log.contains("secret") && !log.contains("c2VjcmV0"));
        QVERIFY(server.requests().value(0).second.contains("Authorization: Basic c2VjcmV0\r\n"));
    }

    // A cookie set by one answer goes back with the next request, and its value stays out of the log.
    void cookies()
    {
        RawServer server({ { kOk + "Set-Cookie: sid=secret1; Path=/\r\nContent-Length: 0\r\n\r\n", false },
            { kOk + "Content-Length: 0\r\n\r\n", false } });
        CJQVPlainHTTPQuery query;
        QCOMPARE(query.ExecuteToString(server.url("/a").constData(), nullptr, 0, nullptr, 1), 200);
        m_runtime->log().take();
        QCOMPARE(query.ExecuteToString(server.url("/b").constData(), nullptr, 0, nullptr, 1), 200);
        QVERIFY(server.requests().value(1).second.contains("\r\nCookie: sid=secret1\r\n"));
        QVERIFY(!m_runtime->log().messages().join('\n').contains("secret1"));
        JQVStringA value = nullptr;
        query.GetCookies(server.url("/").constData(), &value);
        QCOMPARE(QByteArray(JQVStrCStrA(&value)), QByteArray("sid=secret1"));
        query.ClearCookies();
        query.GetCookies(server.url("/").constData(), &value);
        QCOMPARE(QByteArray(JQVStrCStrA(&value)), QByteArray());
        JQVStrReleaseA(&value);
    }
};

HALVARD_TEST_MAIN(TestCJqvPlainHttpQuery)
#include "test_cjqvplainhttpquery.moc"
