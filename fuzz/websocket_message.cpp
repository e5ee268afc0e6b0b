// Text messages on a console page's WebSocket, as the session manager and the socket's transport read
// them: every message before the connection id takes the pending path, the id binds the socket to a
// console's web channel (with the console's real channel object), the kept messages are replayed into
// it, and later messages go through the transport. The input's lines are the messages; the text
// "%ConnectionId%" stands for the console's connection id, which an input cannot know.
#include "channel/frontendchannel.h"
#include "channel/sessionmanager.h"
#include "channel/websockettransport.h"
#include "core/appsettings.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTemporaryDir>
#include <QWebSocket>

namespace {

struct Console
{
    QTemporaryDir dir;
    AppSettings settings { dir.filePath(QStringLiteral("settings.ini")) };
    SessionManager manager { &settings };
    FrontendChannel channel;
    QString connectionId = manager.createWebChannel(&channel);
};

Console* console = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    static QCoreApplication app(*argc, *argv);
    console = new Console;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    text.replace(QLatin1String("%ConnectionId%"), console->connectionId);

    QPointer<QWebSocket> socket = new QWebSocket;
    console->manager.acceptSocket(socket);
    for (const QString& message : text.split(QLatin1Char('\n'))) {
        if (!socket)
            break;
        if (auto* transport = socket->findChild<WebSocketTransport*>())
            transport->textMessageReceived(message);
        else
            console->manager.receivePendingMessage(socket, message);
    }
    delete socket.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
