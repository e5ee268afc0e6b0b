/*
 * Answers HTTP requests with scripted responses, all driven by the Qt event loop. Bytes that
 * arrive are collected in a buffer for each connection; once takeRequest() finds a whole request
 * there, it is recorded, announced by requestReceived() and answered. The connection's busy flag
 * lets one request at a time through, so later ones wait in the buffer until writeResponse()
 * clears it. An entry in m_connections marks a socket as live, and delayed work checks it before
 * touching the socket.
 */
#include "support/testhttpserver.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

namespace TestSupport {

namespace {
// A status without an entry still gets a well-formed status line, with "Status" as its phrase.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Returns false while the data is incomplete or a size is not hexadecimal. For
// "5\r\nhello\r\n0\r\n\r\n" the first size line ends at 1, the data starts at 3 and the next chunk
// at 10; the zero chunk then ends the body "hello" with consumed at 15.
bool decodeChunked(const QByteArray& data, QByteArray& body, qsizetype& consumed)
{
    qsizetype pos = 0;
    body.clear();
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return false;
        bool ok = false;
        // A chunk extension after a semicolon is cut off before the size is read.
        const qsizetype size = data.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok)
            return false;
        pos = lineEnd + 2;
        if (size == 0) {
            const qsizetype end = data.indexOf("\r\n", pos);
            if (end < 0)
                return false;
            consumed = end + 2;
            return true;
        }
        // The 2 counts the line break that follows the chunk's data.
        if (data.size() < pos + size + 2)
            return false;
        body.append(data.mid(pos, size));
        pos += size + 2;
    }
}
} // namespace

// A missing header and an empty one both give an empty value.
QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QString HttpRequest::path() const
{
    const qsizetype q = target.indexOf('?');
    return QString::fromUtf8(q < 0 ? target : target.left(q));
}

QUrlQuery HttpRequest::query() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QUrlQuery() : QUrlQuery(QString::fromUtf8(target.mid(q + 1)));
}

HttpResponse HttpResponse::json(const QByteArray& body, int status)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return r;
}

HttpResponse HttpResponse::text(const QByteArray& body, int status)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
    return r;
}

TestHttpServer::TestHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
}

TestHttpServer::~TestHttpServer()
{
    closeAllConnections();
}

bool TestHttpServer::listen()
{
    // Port 0 leaves the choice to the system, so url() and port() are of use only after this
    // succeeds.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpServer::port() const
{
    return m_server.serverPort();
}

QUrl TestHttpServer::url(const QString& pathAndQuery) const
{
    // The path is filled in last, so a percent escape in it, such as %20, is not taken for a
    // placeholder.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void TestHttpServer::enqueue(const HttpResponse& response)
{
    m_queue.append(response);
}

void TestHttpServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

// Keeps the event loop running while it waits, which the server needs to receive anything. The
// count starts again after clearRequests().
bool TestHttpServer::waitForRequests(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return requestCount() >= count; }, timeoutMs);
}

void TestHttpServer::closeAllConnections()
{
    // Works on a copy of the keys, because abort() can emit disconnected(), whose handler removes
    // the socket from m_connections during the loop.
    const auto sockets = m_connections.keys();
    for (QTcpSocket* socket : sockets) {
        socket->abort();
        socket->deleteLater();
    }
    m_connections.clear();
}

void TestHttpServer::onNewConnection()
{
    // One signal can stand for several waiting connections, so take them until none is left.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_connections.insert(socket, Connection());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::onReadyRead(QTcpSocket* socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->buffer.append(socket->readAll());
    // The bytes are kept although the last answer is still due; writeResponse() comes back for
    // them.
    if (it->busy)
        return;
    HttpRequest request;
    if (takeRequest(it->buffer, request)) {
        it->busy = true;
        m_requests.append(request);
        // Emitted before the answer is chosen, so a directly connected slot can still enqueue a
        // response for this very request.
        emit requestReceived(request);
        answer(socket, request);
    }
}

// Takes one complete request off the front of the buffer. On false the buffer is unchanged, and
// the next call parses from the start with a fresh request, so a request may arrive in any number
// of pieces.
bool TestHttpServer::takeRequest(QByteArray& buffer, HttpRequest& request)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    // Splitting at the line feed leaves a carriage return at the end of each line, which the
    // trimming below removes.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() < 2)
        return false;
    request.method = requestLine.at(0);
    request.target = requestLine.at(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.append(qMakePair(lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()));
    }
    const QByteArray rest = buffer.mid(headerEnd + 4);
    if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
        qsizetype consumed = 0;
        if (!decodeChunked(rest, request.body, consumed))
            return false;
        buffer = rest.mid(consumed);
        return true;
    }
    // Without the header the length is 0, so the request has no body and what follows belongs to
    // the next one.
    const qsizetype length = request.header("Content-Length").toLongLong();
    if (rest.size() < length)
        return false;
    request.body = rest.left(length);
    buffer = rest.mid(length);
    return true;
}

void TestHttpServer::answer(QTcpSocket* socket, const HttpRequest& request)
{
    HttpResponse response;
    if (!m_queue.isEmpty())
        response = m_queue.takeFirst();
    else if (m_handler)
        response = m_handler(request);
    else
        response = HttpResponse::text("not found", 404);

    // The connection stays busy, so further requests on it are neither recorded nor answered.
    if (response.stall)
        return;
    // The client may go away during the delay. The guard covers a deleted socket, and the lookup
    // in m_connections covers one that is closed but still waits for its deletion.
    QPointer<QTcpSocket> guard(socket);
    auto send = [this, guard, response] {
        if (guard && m_connections.contains(guard.data()))
            writeResponse(guard.data(), response);
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, send);
    else
        send();
}

void TestHttpServer::writeResponse(QTcpSocket* socket, const HttpResponse& response)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    // A Content-Length given by the test wins, even one that does not match the body; otherwise
    // the real size is added, so that the client knows where the answer ends.
    bool hasLength = false;
    for (const auto& h : response.headers) {
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0)
            hasLength = true;
        out += h.first + ": " + h.second + "\r\n";
    }
    if (!hasLength)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (response.closeAfter)
        out += "Connection: close\r\n";
    out += "\r\n";
    out += response.body;
    socket->write(out);

    auto it = m_connections.find(socket);
    if (response.closeAfter) {
        // Qt closes the socket only after the written bytes have gone out. The busy flag stays
        // set, so nothing more is answered here.
        socket->disconnectFromHost();
        return;
    }
    if (it != m_connections.end()) {
        it->busy = false;
        // A request that came in while this one was being answered causes no new readyRead(), so
        // it is picked up from the event loop. The timer also keeps a row of waiting requests from
        // nesting calls.
        if (!it->buffer.isEmpty()) {
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(0, this, [this, guard] {
                if (guard)
                    onReadyRead(guard.data());
            });
        }
    }
}

} // namespace TestSupport
