#include "channel/websockettransport.h"

#include "channel/channellog.h"
#include "channel/connectionid.h"
#include "core/logratelimiter.h"
#include "core/pagelog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QWebSocket>

#include <atomic>
#include <utility>

Q_LOGGING_CATEGORY(lcWebSocketTransport, "WebSocketTransport")

namespace {
// The web channel's message type of a method call.
constexpr int InvokeMethodType = 6;

// While a page's message is handed to the web channel, on the thread that hands it over: the page log
// whose budget bounds the lines about refused input, and the handler that was installed before.
thread_local Logging::PageLog* t_deliveryLog = nullptr;
std::atomic<QtMessageHandler> g_outerHandler { nullptr };

void deliveryMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The web channel's own lines about a message it cannot handle (an unknown object, method or
    // property, a missing member) come in the default category, one per message.
    const bool channelLine = type != QtDebugMsg && (!context.category || qstrcmp(context.category, "default") == 0);
    if (channelLine && t_deliveryLog && !t_deliveryLog->limiter()->admit(message.size()))
        return;
    // Caused by the page's message: never written from the reserve of a full log file.
    const Logging::PageCausedScope pageCaused;
    if (const QtMessageHandler outer = g_outerHandler.load())
        outer(type, context, message);
}

// Routes the lines written while a message is delivered through the bound; nests.
class DeliveryLines
{
public:
    explicit DeliveryLines(Logging::PageLog* log)
        : m_savedLog(std::exchange(t_deliveryLog, log))
    {
        m_previous = qInstallMessageHandler(deliveryMessageHandler);
        if (m_previous != deliveryMessageHandler)
            g_outerHandler.store(m_previous);
    }
    ~DeliveryLines()
    {
        qInstallMessageHandler(m_previous);
        t_deliveryLog = m_savedLog;
    }
    DeliveryLines(const DeliveryLines&) = delete;
    DeliveryLines& operator=(const DeliveryLines&) = delete;

private:
    Logging::PageLog* m_savedLog;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

WebSocketTransport::WebSocketTransport(QWebSocket* socket, Logging::PageLog* inputLog)
    : QWebChannelAbstractTransport(socket)
    , m_socket(socket)
    , m_inputLog(inputLog)
{
    qCDebug(lcWebSocketTransport) << "created: socket=" << socket;
    connect(socket, &QWebSocket::textMessageReceived, this, &WebSocketTransport::textMessageReceived);
    connect(socket, &QWebSocket::disconnected, this, &QObject::deleteLater);
}

WebSocketTransport::~WebSocketTransport()
{
    if (m_socket)
        m_socket->deleteLater();
}

void WebSocketTransport::sendMessage(const QJsonObject& message)
{
    if (m_socket)
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void WebSocketTransport::textMessageReceived(const QString& message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        if (m_inputLog)
            m_inputLog->line(QtWarningMsg, lcWebSocketTransport())
                << "Failed to parse text message as JSON object:" << ChannelLog::shortText(message)
                << "Error is:" << error.errorString();
        return;
    }
    if (!document.isObject()) {
        if (m_inputLog)
            m_inputLog->line(QtWarningMsg, lcWebSocketTransport())
                << "Received JSON message that is not an object: " << ChannelLog::shortText(message);
        return;
    }
    receiveMessage(document.object());
}

void WebSocketTransport::receiveMessage(const QJsonObject& message)
{
    const QJsonValue connectionId = message.value(QLatin1String("connectionId"));
    if (connectionId.isString()) {
        qCDebug(lcWebSocketTransport) << "connection ID received:" << ConnectionId::forLog(connectionId.toString());
        emit connectionIdReceived(connectionId.toString(), m_socket.data());
        return;
    }
    if (isRefusedCall(message)) {
        if (m_inputLog)
            m_inputLog->line(QtWarningMsg, lcWebSocketTransport())
                << "refusing a call of a QObject method from the page:"
                << ChannelLog::valueForLog(message.value(QLatin1String("method")));
        return;
    }
    const DeliveryLines lines(m_inputLog.data());
    emit messageReceived(message, this);
}

bool WebSocketTransport::isRefusedCall(const QJsonObject& message)
{
    if (message.value(QLatin1String("type")).toInt(-1) != InvokeMethodType)
        return false;
    const QMetaObject& base = QObject::staticMetaObject;
    const QJsonValue method = message.value(QLatin1String("method"));
    // The web channel takes a method by its index or by its name, with or without a signature.
    if (method.isDouble()) {
        const double index = method.toDouble();
        return index >= 0 && index < base.methodCount();
    }
    if (!method.isString())
        return false;
    QByteArray name = QMetaObject::normalizedSignature(method.toString().toUtf8().constData());
    if (const qsizetype paren = name.indexOf('('); paren >= 0)
        name.truncate(paren);
    for (int i = 0; i < base.methodCount(); ++i) {
        if (base.method(i).name() == name)
            return true;
    }
    return false;
}
