#pragma once

#include "support/processrunner.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

class QTcpSocket;

namespace TestSupport {

struct HttpRequest
{
    QByteArray method;
    QByteArray target; // path with query, as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const; // first match, case-insensitive
    QString path() const;                           // target without query
    QUrlQuery query() const;
};

struct HttpResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;     // wait this long before answering
    bool stall = false;  // never answer; the connection stays open
    bool closeAfter = false;

    static HttpResponse json(const QByteArray& body, int status = 200);
    static HttpResponse text(const QByteArray& body, int status = 200);
};

// A scripted HTTP/1.1 server on 127.0.0.1 and a port of the system's choice. Answers come from the
// queue of scripted responses first, then from the handler, else 404. Every request is recorded.
class TestHttpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override;

    bool listen();
    quint16 port() const;
    QUrl url(const QString& pathAndQuery = QString()) const;

    void enqueue(const HttpResponse& response);
    void setHandler(Handler handler);

    QList<HttpRequest> requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    void clearRequests() { m_requests.clear(); }
    bool waitForRequests(int count, int timeoutMs = scaledTimeout(5000));
    void closeAllConnections();

signals:
    void requestReceived(const TestSupport::HttpRequest& request);

private:
    struct Connection
    {
        QByteArray buffer;
        bool busy = false;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    bool takeRequest(QByteArray& buffer, HttpRequest& request);
    void answer(QTcpSocket* socket, const HttpRequest& request);
    void writeResponse(QTcpSocket* socket, const HttpResponse& response);

    QTcpServer m_server;
    QList<HttpResponse> m_queue;
    Handler m_handler;
    QList<HttpRequest> m_requests;
    QHash<QTcpSocket*, Connection> m_connections;
};

} // namespace TestSupport
