#include "runtime/cjqvgzipdecoder.h"
#include "runtime/cjqvmemorystream.h"
#include "runtime/cjqvplainhttpquery.h"
#include "runtime/cjqvinetproxy.h"
#include "runtime/cjqvtcpsocket.h"
#include "runtime/ijqvhttpcredentials.h"
#include "runtime/ijqvhttptrace.h"
#include "runtime/jqvuseragent.h"

#include "jqvtestfixture.h"
#include "rawhttpserver.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "trickleserver.h"

#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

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


// Answers every challenge with the same credentials and counts the questions.
class FixedCredentials : public IJQVHTTPCredentials
{
public:
    bool QueryCredentials(CJQVPlainHTTPQuery*, int32_t scheme, const JQVStringA& host, uint16_t port,
        JQVStringW* user, JQVStringW* password) override
    {
        asked << QStringLiteral("%1 %2:%3").arg(scheme).arg(QString::fromUtf8(JQVStrCStrA(&host))).arg(port);
        *user = JQVStrAssignW(*user, u"user", 4);
        *password = JQVStrAssignW(*password, u"pass", 4);
        return true;
    }
    QStringList asked;
};

// Rewrites what the query logs.
class MarkingTrace : public IJQVHTTPTrace
{
public:
    void FilterRequest(JQVStringA* line, JQVStringA* headers) override
    {
        *line = JQVStrAssignA(*line, "REQUEST\r\n", 9);
        *headers = JQVStrTruncateA(*headers, 0);
    }
    void FilterResponse(JQVStringA* line, JQVStringA* headers) override
    {
        *line = JQVStrAssignA(*line, "RESPONSE", 8);
        *headers = JQVStrTruncateA(*headers, 0);
    }
};

const QByteArray kBasicChallenge = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\", charset=\"UTF-8\"\r\n"
                                   "Content-Length: 0\r\n\r\n";
const QByteArray kEmptyOk = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

// Sees whether an answer waits on the query's connection.
class ProbedQuery : public CJQVPlainHTTPQuery
{
public:
    bool answerWaiting() { return Inner() && Inner()->Available(); }
};

// A request body whose later blocks come only once the server's answer has arrived, so that the query
// meets it between blocks however the machine is loaded.
class GatedBody : public CJQVMemoryStream
{
public:
    GatedBody(const QByteArray& data, ProbedQuery* query)
        : CJQVMemoryStream(data.constData(), size_t(data.size()), nullptr, 0)
        , m_query(query)
    {
    }
    bool Read(void* buffer, size_t size, size_t* transferred) override
    {
        if (m_reads++ == 1) {
            QDeadlineTimer deadline(TestSupport::scaledTimeout(30000));
            while (!m_query->answerWaiting() && !deadline.hasExpired())
                QThread::msleep(5);
        }
        return CJQVMemoryStream::Read(buffer, size, transferred);
    }

private:
    ProbedQuery* m_query;
    int m_reads = 0;
};

// The owner's answer for proxy credentials, to a proxy object that names no proxy itself.
class CredentialProvider : public IJQVINetProxyCredentials
{
public:
    bool QueryCredentials(
        CJQVINetProxy*, int32_t scheme, const char*, uint16_t, JQVStringW* user, JQVStringW* password) override
    {
        ++asked;
        if (!give)
            return false;
        schemes << scheme;
        *user = JQVStrAssignW(*user, u"proxyuser", 9);
        *password = JQVStrAssignW(*password, u"proxypass", 9);
        return true;
    }
    bool give = true;
    int asked = 0;
    QList<int> schemes;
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
        const int bound = int(CJQVPlainHTTPQuery::kMaxLineLength);
        const QByteArray longLine(bound + 1000, 'a');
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
        // The line limit is 65536 characters without the line end.
        QTest::newRow("header at the bound")
            << kOk + "X: " + QByteArray(bound - 3, 'a') + "\r\nContent-Length: 1\r\n\r\nx" << 1 << JQVError(0)
            << QByteArray("x") << "";
        QTest::newRow("header over the bound")
            << kOk + "X: " + QByteArray(bound - 2, 'a') + "\r\nContent-Length: 1\r\n\r\nx" << 1 << JQV_E_BUFFERTOOSMALL
            << QByteArray() << "Error in ReadLine. Line longer than 65536 bytes.";
        QTest::newRow("status at the bound")
            << "HTTP/1.1 200 " + QByteArray(bound - 13, 'a') + "\r\nContent-Length: 1\r\n\r\nx" << 1 << JQVError(0)
            << QByteArray("x") << "";
        QTest::newRow("status over the bound")
            << "HTTP/1.1 200 " + QByteArray(bound - 12, 'a') + "\r\nContent-Length: 1\r\n\r\nx" << 1
            << JQV_E_BUFFERTOOSMALL << QByteArray() << "";
        // All header text of one response is bounded as well: the status line, the headers and a
        // chunked body's trailer.
        const QByteArray big = "X-Big: " + QByteArray(60000, 'b') + "\r\n";
        QTest::newRow("headers over the total")
            << kOk + big + big + big + big + big + "Content-Length: 1\r\n\r\nx" << 1 << JQV_E_BUFFERTOOSMALL
            << QByteArray() << "Response headers longer than 262144 bytes.";
        QTest::newRow("trailer over the total")
            << kOk + big + big + "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n" + big + big + big + "\r\n"
            << 1 << JQV_E_BUFFERTOOSMALL << QByteArray("x") << "Response headers longer than 262144 bytes.";
        QTest::newRow("interim answer not counted")
            << "HTTP/1.1 100 Continue\r\n" + big + big + big + "\r\n" + kOk + big + big + "Content-Length: 1\r\n\r\nx"
            << 1 << JQVError(0) << QByteArray("x") << "";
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
        QTest::newRow("chunk size too long") << chunked + QByteArray(bound + 1, '0') + "1\r\nx\r\n0\r\n\r\n"
                                             << 1 << JQV_E_BUFFERTOOSMALL << QByteArray() << "";
        QTest::newRow("bare LF after chunk")
            << chunked + "5\r\nhello\nX0\r\n\r\n"
            << 1 << JQV_E_UNEXPECTED << QByteArray() << "Invalid chunk terminator (not CR/LF): 0a 58.";
        QTest::newRow("bare CR after chunk")
            << chunked + "5\r\nhello\r0\r\n\r\n"
            << 1 << JQV_E_UNEXPECTED << QByteArray() << "Invalid chunk terminator (not CR/LF): 0d 30.";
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
        QTest::newRow("bytes beyond the length")
            << kOk + "Content-Length: 2\r\n\r\nabHTTP/1.1 200 OK\r\n\r\n"
            << 1 << JQVError(0) << QByteArray("ab") << "Read 2 bytes of fixed response.";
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

    // The status line and the headers have one deadline (three receive timeouts) however slowly
    // their bytes come: a server that sends a byte before each receive times out cannot hold the
    // query. A slow answer within it reads as usual.
    void headerBlockHasOneDeadline_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("slow");
        QTest::addColumn<int>("status");
        const QByteArray endless(500, 'x');
        QTest::newRow("status line") << QByteArray() << "HTTP/1.1 200 " + endless << 0;
        QTest::newRow("one header") << kOk << "X-Slow: " + endless << 0;
        QTest::newRow("many headers") << kOk << headers(40) << 0;
        QTest::newRow("after an interim answer") << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") << kOk + "X-Slow: " + endless
                                                 << 0;
        QTest::newRow("slow, within the deadline") << kOk << QByteArray("X-Slow: 0123\r\n") << 200;
    }
    void headerBlockHasOneDeadline()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, slow);
        QFETCH(int, status);
        TrickleServer server(head, slow, 40, "Content-Length: 2\r\n\r\nok");
        CJQVPlainHTTPQuery query;
        query.SetTimeout(1000);
        m_runtime->log().take();
        QCOMPARE(query.ExecuteToString(server.url().constData(), nullptr, 0, nullptr, 1), status);
        const QString log = m_runtime->log().messages().join('\n');
        if (status == 0) {
            QCOMPARE(query.GetError(), JQV_E_TIMEOUT);
            QVERIFY2(log.contains("did not come within three receive timeouts"), qPrintable(log));
            QVERIFY(!server.trickledAll());
        } else {
            QCOMPARE(query.GetError(), JQVError(0));
            QCOMPARE(QByteArray(query.GetResponseText()), QByteArray("ok"));
        }
    }

    // The headers' deadline ends with the headers: a body whose bytes keep coming within each
    // receive timeout may take longer than three of them, whatever its framing.
    void bodyIsNotHeldToTheHeadersDeadline_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("slow");
        QTest::addColumn<QByteArray>("body");
        QByteArray chunked;
        QByteArray whole;
        for (const char* piece : { "abc", "defgh", "ij" }) {
            chunked += QByteArray::number(qsizetype(std::strlen(piece)), 16) + "\r\n" + piece + "\r\n";
            whole += piece;
        }
        chunked += "0\r\n\r\n";
        QTest::newRow("chunked") << kOk + "Transfer-Encoding: chunked\r\n\r\n" << chunked << whole;
        const QByteArray fixed(24, 'f');
        QTest::newRow("fixed length") << kOk + "Content-Length: 24\r\n\r\n" << fixed << fixed;
    }
    void bodyIsNotHeldToTheHeadersDeadline()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, slow);
        QFETCH(QByteArray, body);
        // A byte every 150 ms: well within the receive timeout, past three of them in all.
        const int step = std::max(150, int(3500 / slow.size()) + 1);
        QVERIFY(slow.size() * step > 3000);
        TrickleServer server(head, slow, step, QByteArray());
        CJQVPlainHTTPQuery query;
        query.SetTimeout(1000);
        QCOMPARE(query.ExecuteToString(server.url().constData(), nullptr, 0, nullptr, 1), 200);
        QCOMPARE(query.GetError(), JQVError(0));
        QCOMPARE(QByteArray(query.GetResponseText()), body);
    }

    // A deadline for the whole answer bounds the body too, whichever part comes slowly; an answer
    // that comes whole within it reads as usual.
    void responseDeadlineBoundsTheWholeAnswer_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("slow");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<int>("status");
        const QByteArray endless(400, 'x');
        QByteArray chunks;
        for (int i = 0; i < 70; ++i)
            chunks += "1\r\nc\r\n";
        QTest::newRow("status line") << QByteArray() << "HTTP/1.1 200 " + endless << QByteArray() << 0;
        QTest::newRow("headers") << kOk << "X-Slow: " + endless << QByteArray() << 0;
        QTest::newRow("fixed-length body") << kOk + "Content-Length: 400\r\n\r\n" << endless << QByteArray() << 0;
        QTest::newRow("chunked body") << kOk + "Transfer-Encoding: chunked\r\n\r\n"
                                      << chunks << QByteArray("0\r\n\r\n") << 0;
        QTest::newRow("chunk size line") << kOk + "Transfer-Encoding: chunked\r\n\r\n"
                                         << "1" + QByteArray(300, ';') << QByteArray("\r\nc\r\n0\r\n\r\n") << 0;
        QTest::newRow("within the deadline") << kOk + "Content-Length: 6\r\n\r\n"
                                             << QByteArray("abc") << QByteArray("def") << 200;
    }
    void responseDeadlineBoundsTheWholeAnswer()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, slow);
        QFETCH(QByteArray, rest);
        QFETCH(int, status);
        TrickleServer server(head, slow, 40, rest);
        CJQVPlainHTTPQuery query;
        query.SetResponseDeadline(1500);
        m_runtime->log().take();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(query.ExecuteToString(server.url().constData(), nullptr, 0, nullptr, 1), status);
        if (status == 0) {
            QCOMPARE(query.GetError(), JQV_E_TIMEOUT);
            const QString log = m_runtime->log().messages().join('\n');
            QVERIFY2(log.contains("did not come whole within its deadline"), qPrintable(log));
            QVERIFY(!server.trickledAll());
            // Generous: the trickle alone would take many times as long.
            QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        } else {
            QCOMPARE(query.GetError(), JQVError(0));
            QCOMPARE(QByteArray(query.GetResponseText()), QByteArray("abcdef"));
        }
    }

    // The bounds on header text hold per response: one query reads the same large header block twice.
    void headerBoundsHoldPerResponse()
    {
        QByteArray block;
        for (int i = 0; i < 4; ++i)
            block += "X-Large-" + QByteArray::number(i) + ": " + QByteArray(60 * 1000, 'v') + "\r\n";
        const QByteArray reply = kOk + block + headers(30) + "Content-Length: 2\r\n\r\nok";
        RawServer server({ { reply, false }, { reply, false } });
        CJQVPlainHTTPQuery query;
        query.SetKeepAlive(true);
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(query.ExecuteToString(server.url("/").constData(), nullptr, 0, nullptr, 1), 200);
            QCOMPARE(query.GetError(), JQVError(0));
            QCOMPARE(QByteArray(query.GetResponseText()), QByteArray("ok"));
        }
        QCOMPARE(server.requests().size(), 2);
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
        QCOMPARE(query.ExecuteToString("http://127.0.0.1:1/", "abc", CJQVPlainHTTPQuery::kOpenLength, nullptr, 2), 0);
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
        QVERIFY(log.contains("Authorization: Basic *****"));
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

    void expectContinue_data()
    {
        QTest::addColumn<QByteArray>("interim");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("bodySent");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("100, then the answer")
            << QByteArray("HTTP/1.1 100 Continue\r\nX-Junk: 1\r\n\r\n") << kEmptyOk << 200 << true
            << "Junking 100-continue header: \"X-Junk: 1\".";
        QTest::newRow("final answer instead") << QByteArray("HTTP/1.1 417 Expectation Failed\r\nContent-Length: 0\r\n\r\n")
                                              << QByteArray() << 417 << false << "";
        QTest::newRow("no interim answer") << QByteArray() << kEmptyOk << 200 << true
                                           << "Waiting for 100-continue timed out.";
    }

    // The body waits for the server's go-ahead; a final answer instead keeps it back.
    void expectContinue()
    {
        QFETCH(QByteArray, interim);
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(bool, bodySent);
        QFETCH(QString, logLine);
        RawServer server({ { reply, false, interim } });
        CJQVPlainHTTPQuery query;
        query.SetExpectContinue(4, 300);
        m_runtime->log().take();
        QCOMPARE(query.ExecuteToString(server.url("/up").constData(), "body", 4, "text/plain", 6), status);
        const QStringList messages = m_runtime->log().messages();
        QVERIFY(messages.contains("Waiting for 100-continue."));
        // Without the body the server sees the connection end.
        if (!bodySent)
            server.waitClosed(1);
        if (!logLine.isEmpty())
            QVERIFY2(messages.contains(logLine), qPrintable(messages.join('\n')));
        const QByteArray request = server.requests().value(0).second;
        QVERIFY(request.contains("\r\nExpect: 100-continue\r\n"));
        QCOMPARE(request.endsWith("\r\n\r\nbody"), bodySent);
        // Below the minimum length nothing is expected.
        if (bodySent) {
            RawServer plain({ { kEmptyOk, false } });
            QCOMPARE(query.ExecuteToString(plain.url("/").constData(), "abc", 3, nullptr, 6), 200);
            QVERIFY(!plain.requests().value(0).second.contains("Expect:"));
        }
    }

    void responseGetters()
    {
        RawServer server({ { kOk + "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\nX-Name: value\r\nContent-Length: 0\r\n\r\n",
            false } });
        CJQVPlainHTTPQuery query;
        QCOMPARE(query.ExecuteToString(server.url("/").constData(), nullptr, 0, nullptr, 0), 200);
        JQVStringA value = nullptr;
        QVERIFY(query.GetResponseHeader("X-Name", &value));
        QCOMPARE(QByteArray(JQVStrCStrA(&value)), QByteArray("value"));
        QVERIFY(!query.GetResponseHeader("x-name", &value));
        QVERIFY(!query.GetResponseHeader("X-Nam", &value));
        JQVStrReleaseA(&value);
        JQVFileTime date = 0;
        QVERIFY(query.GetResponseDate(&date));
        QCOMPARE(date, JQV_FILETIME_UNIX_EPOCH + 784111777ull * 10000000ull);
        QCOMPARE(query.GetContentLength(), qint64(0));
    }

    // Without one set, requests carry the process's agent: short name, version and system version.
    void defaultUserAgentAndTrace()
    {
        RawServer server({ { kEmptyOk, false } });
        MarkingTrace trace;
        CJQVPlainHTTPQuery query(nullptr, &trace);
        m_runtime->log().take();
        QCOMPARE(query.ExecuteToString(server.url("/").constData(), nullptr, 0, nullptr, 0), 200);
        const QByteArray request = server.requests().value(0).second;
        QVERIFY2(QRegularExpression("\r\nUser-Agent: T/1\\.0\\.0\\.0 \\([0-9a-f]+-[0-9a-f]+\\)\r\n")
                     .match(QString::fromLatin1(request))
                     .hasMatch(),
            request.constData());
        QCOMPARE(QByteArray(JQVStrCStrA(JQVGetDefaultUserAgent())), request.mid(request.indexOf("User-Agent: ") + 12).split('\r').first());
        const QStringList messages = m_runtime->log().messages();
        QVERIFY(messages.contains("Sending request:\r\nREQUEST\r\n"));
        QVERIFY(messages.contains("Received response:\r\nRESPONSE\r\n"));
    }

    void basicAuthentication_data()
    {
        QTest::addColumn<bool>("provider");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("requests");
        QTest::newRow("no provider") << false << false << 401 << 1;
        QTest::newRow("accepted") << true << true << 200 << 2;
        // A provider that keeps giving refused credentials is asked a bounded number of times.
        QTest::newRow("refused again and again") << true << false << 401 << 4;
    }

    void basicAuthentication()
    {
        QFETCH(bool, provider);
        QFETCH(bool, accepted);
        QFETCH(int, status);
        QFETCH(int, requests);
        QList<RawServer::Reply> replies { { kBasicChallenge } };
        for (int i = 1; i < requests; ++i)
            replies.append({ accepted ? kEmptyOk : kBasicChallenge });
        RawServer server(replies);
        FixedCredentials credentials;
        CJQVPlainHTTPQuery query(provider ? &credentials : nullptr);
        m_runtime->log().take();
        QCOMPARE(query.ExecuteToString(server.url("/a").constData(), "payload", 7, nullptr, 6), status);
        const auto sent = server.requests();
        QCOMPARE(sent.size(), requests);
        QCOMPARE(credentials.asked.size(), provider ? requests - 1 : 0);
        for (int i = 1; i < sent.size(); ++i) {
            QVERIFY(sent[i].second.contains("\r\nAuthorization: Basic dXNlcjpwYXNz\r\n"));
            QVERIFY(sent[i].second.endsWith("\r\n\r\npayload"));
        }
        const QString log = m_runtime->log().messages().join('\n');
        QVERIFY(!log.contains("dXNlcjpwYXNz"));
        if (provider)
            QVERIFY(log.contains("Authorization: Basic *****"));
    }

    // A body that cannot be read again is not sent again: the challenge stands.
    void authenticationKeepsStreamedBody()
    {
        RawServer server({ { kBasicChallenge } });
        FixedCredentials credentials;
        CJQVPlainHTTPQuery query(&credentials);
        CJQVMemoryStream body("abc", 3, nullptr, 0);
        QCOMPARE(query.Execute(server.url("/").constData(), &body, nullptr, 3, nullptr, 6), 401);
        QCOMPARE(server.requests().size(), 1);
    }

    void redirects_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<int>("hops");
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("requests");
        QTest::newRow("302 chain of 5") << QByteArray("302 Found") << 5 << 1 << 200 << 6;
        QTest::newRow("sixth refused") << QByteArray("302 Found") << 6 << 1 << 302 << 6;
        QTest::newRow("307") << QByteArray("307 Temporary Redirect") << 1 << 1 << 200 << 2;
        QTest::newRow("308 not followed") << QByteArray("308 Permanent Redirect") << 1 << 1 << 308 << 1;
        QTest::newRow("POST not followed") << QByteArray("302 Found") << 1 << 2 << 302 << 1;
    }

    void redirects()
    {
        QFETCH(QByteArray, status);
        QFETCH(int, hops);
        QFETCH(int, method);
        QFETCH(int, result);
        QFETCH(int, requests);
        QList<RawServer::Reply> replies;
        for (int i = 0; i < hops; ++i)
            replies.append({ "HTTP/1.1 " + status + "\r\nLocation: /hop" + QByteArray::number(i + 1)
                + "?token=secret\r\nContent-Length: 0\r\n\r\n" });
        replies.append({ kOk + "Content-Length: 4\r\n\r\ndone" });
        RawServer server(replies);
        CJQVPlainHTTPQuery query;
        query.SetKeepAlive(true);
        m_runtime->log().take();
        const QByteArray body = method == 2 ? "x" : "";
        QCOMPARE(query.ExecuteToString(server.url("/start").constData(), method == 2 ? body.constData() : nullptr,
                     uint64_t(body.size()), nullptr, method),
            result);
        const auto sent = server.requests();
        QCOMPARE(sent.size(), requests);
        if (requests > 1) {
            QVERIFY(sent[1].second.startsWith("GET /hop1?token=secret HTTP/1.1\r\n"));
            QCOMPARE(sent.last().first, 1);
        }
        const QStringList messages = m_runtime->log().messages();
        if (requests > 1)
            QVERIFY(messages.contains("Redirect to \"/hop1\"."));
        for (const QString& message : messages)
            QVERIFY(!message.startsWith("Redirect to") || !message.contains("secret"));
        QCOMPARE(messages.contains("Maximum redirection depth exceeded."), hops == 6);
        QCOMPARE(query.SetRedirects(20, false), 10u);
    }

    // Bytes after the body are no answer to the next request on the kept connection.
    void bytesBeyondContentLength()
    {
        RawServer server({ { kOk + "Content-Length: 2\r\n\r\nokHTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nfake" },
            { kOk + "Content-Length: 4\r\n\r\nreal" } });
        CJQVPlainHTTPQuery query;
        query.SetKeepAlive(true);
        QCOMPARE(query.ExecuteToString(server.url("/1").constData(), nullptr, 0, nullptr, 1), 200);
        QCOMPARE(QByteArray(query.GetResponseText()), QByteArray("ok"));
        m_runtime->log().take();
        QCOMPARE(query.ExecuteToString(server.url("/2").constData(), nullptr, 0, nullptr, 1), 200);
        QCOMPARE(QByteArray(query.GetResponseText()), QByteArray("real"));
        QVERIFY(m_runtime->log().messages().contains("Unexpected data on connection."));
        const auto requests = server.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].first, 2);
    }

    // An error line shows no more secrets than the debug dumps do.
    void invalidResponseMasked()
    {
        m_runtime->log().take();
        ReplyReader reader;
        const ReplyReader::Outcome outcome
            = reader.read(kOk + "Set-Cookie: sid=topsecret; Path=/\r\nX-Bad: line\n\r\n", 1);
        QCOMPARE(outcome.error, JQV_E_UNEXPECTED);
        const QString log = m_runtime->log().messages().join('\n');
        QVERIFY2(log.contains("Invalid response:\r\nHTTP/1.1 200 OKSet-Cookie: *****\r\nX-Bad: line"), qPrintable(log));
        QVERIFY(!log.contains("topsecret"));
    }

    // A redirect that is refused leaves the query where it was: a relative request after it goes to
    // the same server.
    void refusedRedirectKeepsUrl_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<bool>("crossSite");
        QTest::newRow("file") << QByteArray("file:///etc/passwd") << true;
        QTest::newRow("https, same host") << QByteArray("https://127.0.0.1:%1/x") << false;
    }

    void refusedRedirectKeepsUrl()
    {
        QFETCH(QByteArray, location);
        QFETCH(bool, crossSite);
        RawServer server(
            [&](const QByteArray& request) {
                if (request.startsWith("GET /a "))
                    return RawServer::Reply { "HTTP/1.1 302 Found\r\nLocation: " + location
                        + "\r\nContent-Length: 0\r\n\r\n" };
                return RawServer::Reply { kOk + "Content-Length: 4\r\n\r\nnext" };
            },
            2);
        location.replace("%1", QByteArray::number(server.port()));
        CJQVPlainHTTPQuery query;
        query.SetRedirects(5, crossSite);
        QCOMPARE(query.ExecuteToString(server.url("/a").constData(), nullptr, 0, nullptr, 1), 302);
        QCOMPARE(query.ExecuteToString("/next?x", nullptr, 0, nullptr, 1), 200);
        QCOMPARE(QByteArray(query.GetResponseText()), QByteArray("next"));
        QVERIFY(server.requests().value(1).second.startsWith("GET /next?x HTTP/1.1\r\n"));
    }

    // Another host on the same port is another site.
    void crossSiteSamePort_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::newRow("other address") << QByteArray("127.0.0.2");
        QTest::newRow("other name") << QByteArray("localhost");
    }

    void crossSiteSamePort()
    {
        QFETCH(QByteArray, host);
        RawServer server(
            [&](const QByteArray&) {
                return RawServer::Reply { "HTTP/1.1 302 Found\r\nLocation: http://" + host + ":"
                    + QByteArray::number(server.port()) + "/b\r\nContent-Length: 0\r\n\r\n" };
            },
            1);
        CJQVPlainHTTPQuery query;
        m_runtime->log().take();
        QCOMPARE(query.ExecuteToString(server.url("/a").constData(), nullptr, 0, nullptr, 1), 302);
        QVERIFY(m_runtime->log().messages().contains("Refusing cross-site redirection."));
        QCOMPARE(server.requests().size(), 1);
    }

    // Another host: refused unless allowed; when followed, the credentials of the first origin stay
    // there and the provider is asked for the new one.
    void crossOriginRedirect()
    {
        RawServer other({ { kBasicChallenge }, { kEmptyOk } }, "127.0.0.2");
        const QByteArray toOther = "HTTP/1.1 302 Found\r\nLocation: " + other.url("/b") + "\r\nContent-Length: 0\r\n\r\n";
        {
            RawServer first({ { toOther } });
            CJQVPlainHTTPQuery query;
            m_runtime->log().take();
            QCOMPARE(query.ExecuteToString(first.url("/a").constData(), nullptr, 0, nullptr, 1), 302);
            QVERIFY(m_runtime->log().messages().contains("Refusing cross-site redirection."));
        }
        RawServer first({ { kBasicChallenge }, { toOther } });
        FixedCredentials credentials;
        CJQVPlainHTTPQuery query(&credentials);
        query.SetRedirects(5, true);
        QVERIFY(query.AddHeader("Authorization", "Bearer callers-own"));
        QCOMPARE(query.ExecuteToString(first.url("/a").constData(), nullptr, 0, nullptr, 1), 200);
        QCOMPARE(credentials.asked,
            QStringList({ QStringLiteral("1 127.0.0.1:%1").arg(first.port()),
                QStringLiteral("1 127.0.0.2:%1").arg(other.port()) }));
        const auto atOther = other.requests();
        QCOMPARE(atOther.size(), 2);
        QVERIFY(!atOther[0].second.contains("Authorization"));
        QVERIFY(atOther[1].second.contains("\r\nAuthorization: Basic dXNlcjpwYXNz\r\n"));
        QVERIFY(!atOther[1].second.contains("callers-own"));
        QVERIFY(first.requests().value(0).second.contains("Authorization: Bearer callers-own"));
        // Back home, the caller's header is there again.
        RawServer again({ { kEmptyOk } });
        QCOMPARE(query.ExecuteToString(again.url("/").constData(), nullptr, 0, nullptr, 1), 200);
        QVERIFY(again.requests().value(0).second.contains("Authorization: Bearer callers-own"));
    }

    void retryOnLostConnection_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("rewindable");
        QTest::addColumn<int>("status");
        QTest::newRow("PUT from memory") << 6 << true << 200;
        QTest::newRow("POST") << 2 << true << 0;
        QTest::newRow("PUT from a stream") << 6 << false << 0;
    }

    // A kept connection that the server drops on the next request: tried once more only when that is safe.
    void retryOnLostConnection()
    {
        QFETCH(int, method);
        QFETCH(bool, rewindable);
        QFETCH(int, status);
        RawServer server({ { kEmptyOk }, { QByteArray(), true }, { kEmptyOk } });
        CJQVPlainHTTPQuery query;
        query.SetKeepAlive(true);
        QCOMPARE(query.ExecuteToString(server.url("/1").constData(), nullptr, 0, nullptr, 1), 200);
        CJQVMemoryStream body("abc", 3, nullptr, 0);
        const int32_t result = rewindable
            ? query.ExecuteToString(server.url("/2").constData(), "abc", 3, nullptr, method)
            : query.Execute(server.url("/2").constData(), &body, nullptr, 3, nullptr, method);
        QCOMPARE(result, status);
        if (status == 0) {
            QCOMPARE(query.GetError(), JQV_E_STREAMCLOSED);
            QCOMPARE(server.requests().size(), 2);
        } else {
            const auto sent = server.requests();
            QCOMPARE(sent.size(), 3);
            QCOMPARE(sent[2].first, 2);
            QVERIFY(sent[2].second.endsWith("\r\n\r\nabc"));
        }
    }

    // CONNECT over the caller's socket, which stays the caller's.
    void tunnel()
    {
        RawServer server({ { "HTTP/1.1 200 Connection established\r\n\r\n" } });
        CJQVTCPSocket socket;
        QVERIFY(socket.Connect("127.0.0.1", server.port()));
        CJQVPlainHTTPQuery query;
        query.SetUserAgent("");
        QCOMPARE(query.OpenTunnel(&socket, "127.0.0.1", server.port(), "target.test", 443), 200);
        QCOMPARE(socket.GetError(), JQVError(0));
        QCOMPARE(server.requests().value(0).second,
            QByteArray("CONNECT target.test:443 HTTP/1.1\r\nHost: target.test:443\r\nProxy-Connection: keep-alive\r\n\r\n"));
    }

    void earlyResponse_data()
    {
        QTest::addColumn<QByteArray>("early");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("final answer") << QByteArray("HTTP/1.1 413 Too Large\r\nContent-Length: 0\r\n\r\n") << 413 << "";
        QTest::newRow("go-ahead") << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") << 200 << "Read 100-continue, resuming.";
    }

    // While a large body goes out, an answer from the server is noticed between blocks.
    void earlyResponse()
    {
        QFETCH(QByteArray, early);
        QFETCH(int, status);
        QFETCH(QString, logLine);
        RawServer server({ { kEmptyOk, false, early } });
        const QByteArray body(1024 * 1024, 'b');
        ProbedQuery query;
        GatedBody source(body, &query);
        query.SetWatchEarlyResponse(true);
        m_runtime->log().take();
        QCOMPARE(query.Execute(server.url("/up").constData(), &source, nullptr, uint64_t(body.size()), nullptr, 6),
            status);
        const QStringList messages = m_runtime->log().messages();
        QVERIFY2(std::any_of(messages.begin(), messages.end(),
                     [](const QString& m) { return m.startsWith("Early response at "); }),
            qPrintable(messages.join('\n')));
        if (!logLine.isEmpty())
            QVERIFY(messages.contains(logLine));
        if (status == 413) {
            server.waitClosed(1);
            QVERIFY(server.requests().value(0).second.size() < body.size());
        } else {
            QVERIFY(server.requests().value(0).second.endsWith(body));
        }
    }

    void proxyAuthentication_data()
    {
        QTest::addColumn<bool>("give");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("rejected");
        QTest::newRow("no credentials") << false << false << 407 << 1 << 0;
        QTest::newRow("accepted") << true << true << 200 << 2 << 0;
        QTest::newRow("refused each time") << true << false << 407 << 4 << 3;
    }

    // A 407 is answered with the proxy object's credentials, a bounded number of times.
    void proxyAuthentication()
    {
        QFETCH(bool, give);
        QFETCH(bool, accepted);
        QFETCH(int, status);
        QFETCH(int, requests);
        QFETCH(int, rejected);
        const QByteArray challenge = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
                                     "Content-Length: 0\r\n\r\n";
        QList<RawServer::Reply> replies { { challenge } };
        for (int i = 1; i < requests; ++i)
            replies.append({ accepted ? kEmptyOk : challenge });
        RawServer server(replies);
        CredentialProvider provider;
        provider.give = give;
        CJQVINetProxy proxy(&provider);
        CJQVPlainHTTPQuery query;
        query.SetProxy(&proxy);
        m_runtime->log().take();
        QCOMPARE(query.ExecuteToString(server.url("/").constData(), nullptr, 0, nullptr, 1), status);
        const auto sent = server.requests();
        QCOMPARE(sent.size(), requests);
        for (int i = 1; i < sent.size(); ++i)
            QVERIFY(sent[i].second.contains("\r\nProxy-Authorization: Basic cHJveHl1c2VyOnByb3h5cGFzcw==\r\n"));
        // Each refusal sends the proxy object back to its provider.
        QCOMPARE(provider.asked, give ? requests - 1 : 1);
        QCOMPARE(proxy.AreCredentialsRejected(), rejected > 0);
        QVERIFY(!m_runtime->log().messages().join('\n').contains("cHJveHl1c2VyOnByb3h5cGFzcw=="));
    }
};

HALVARD_TEST_MAIN(TestCJqvPlainHttpQuery)
#include "test_cjqvplainhttpquery.moc"
