// Downloads: files that a page saves, under the names the download rules must cope with.
//   /downloads/file?name=<name>[&size=<bytes>]  attachment of that name (percent-encoded, UTF-8)
//   /downloads/unknown-size?name=<name>           40 KiB slowly, without Content-Length: the body ends with the connection
//   /downloads/slow?name=<name>&chunks=<n>        1 KiB every 50 ms, n KiB in all (default 200)
//   /downloads/cut-off?name=<name>                 announces 64 KiB, sends 16 KiB, then drops the connection
#include "backends.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace DevBackend {

namespace {

QString query(const QHttpServerRequest& request, const QString& key, const QString& fallback = QString())
{
    const QUrlQuery q(request.url());
    return q.hasQueryItem(key) ? q.queryItemValue(key, QUrl::FullyDecoded) : fallback;
}

void writeHead(QHttpServerResponder& responder, const QHttpServerRequest& request, qint64 length)
{
    writeAttachmentHead(responder, query(request, QStringLiteral("name"), QStringLiteral("file.bin")), length);
}

void closeAfterWrite(QTcpSocket* socket)
{
    if (socket)
        socket->disconnectFromHost();
}

} // namespace

QByteArray attachmentBody(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

void writeAttachmentHead(QHttpServerResponder& responder, const QString& name, qint64 length)
{
    responder.writeStatusLine();
    responder.writeHeader("Content-Type", "application/octet-stream");
    responder.writeHeader("Content-Disposition", "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(name));
    if (length >= 0)
        responder.writeHeader("Content-Length", QByteArray::number(length));
    responder.writeHeader("Connection", "close");
}

// Keeps the responder (and with it the connection) until the timer has sent every chunk.
void streamSlowly(QHttpServerResponder&& responder, qint64 chunks)
{
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> socket = held->socket();
    auto* timer = new QTimer(socket.data());
    auto sent = std::make_shared<qint64>(0);
    const QByteArray chunk = attachmentBody(kAttachmentChunk);
    QObject::connect(timer, &QTimer::timeout, timer, [held, socket, timer, sent, chunks, chunk] {
        if (!socket)
            return;
        held->writeBody(chunk);
        if (++*sent >= chunks) {
            timer->stop();
            closeAfterWrite(socket);
        }
    });
    timer->start(50);
}

// Sends part of the announced body, then resets the connection: the client sees a transfer that broke.
void cutOff(QHttpServerResponder&& responder, qint64 sent)
{
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> socket = held->socket();
    held->writeBody(attachmentBody(sent));
    QTimer::singleShot(200, socket.data(), [held, socket] {
        if (socket)
            socket->abort();
    });
}

void registerDownloads(QHttpServer& server)
{
    server.route(
        QStringLiteral("/downloads/file"), [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            const qint64 size = query(request, QStringLiteral("size"), QStringLiteral("4096")).toLongLong();
            writeHead(responder, request, size);
            responder.writeBody(attachmentBody(size));
        });
    server.route(QStringLiteral("/downloads/unknown-size"),
        [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            writeHead(responder, request, -1);
            streamSlowly(std::move(responder), 40);
        });
    server.route(
        QStringLiteral("/downloads/slow"), [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            const qint64 chunks
                = qMax<qint64>(1, query(request, QStringLiteral("chunks"), QStringLiteral("200")).toLongLong());
            writeHead(responder, request, chunks * kAttachmentChunk);
            streamSlowly(std::move(responder), chunks);
        });
    server.route(QStringLiteral("/downloads/cut-off"), [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        writeHead(responder, request, 64 * kAttachmentChunk);
        cutOff(std::move(responder), 16 * kAttachmentChunk);
    });
}

} // namespace DevBackend
