/*
 * Sends one command-line action to a console that already runs, then ends this process. run()
 * checks the action and its arguments against a fixed table and queues the send; once the event
 * loop runs, the IPC client connects and its signal leads to sendAction(). Success, a failed send
 * and a connection error all end in finish(), which quits.
 */
#include "app/cliactioncontroller.h"

#include "core/commandline.h"
#include "core/ipcclient.h"

#include <QCoreApplication>
#include <QList>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCliActionController, "CliActionController")

namespace {

using ActionTable = QMap<QString, QList<CliActionController::ActionArgument>>;

// Maps each action to its accepted arguments; true marks a required one. A new action must be
// listed here, or run() rejects it.
const ActionTable kActions = {
    {QStringLiteral("CreateNewSession"), {}},
    {QStringLiteral("ActivateZeruvev"), {{QStringLiteral("ID"), true}}},
};

constexpr qint32 kActionWriteTimeoutMs = 10000;

} // namespace

QMap<QString, QString> parseActionArgs(const QString& text)
{
    QMap<QString, QString> result;
    const QStringList pieces = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const QStringList pair = piece.split(QLatin1Char('='), Qt::SkipEmptyParts);
        // "ID=42" splits into two parts and is stored. "ID=" leaves one part and "a=b=c" three,
        // and either voids the whole text, not just that pair.
        if (pair.size() != 2)
            return {};
        result.insert(pair.at(0), pair.at(1));
    }
    return result;
}

CliActionController::CliActionController(QObject* parent)
    : QObject(parent)
{
}

CliActionController::~CliActionController() = default;

qint32 CliActionController::run(const QString& action, const QString& actionArgs)
{
    if (action.isEmpty())
        return NoAction;
    m_action.clear();
    m_args.clear();
    const auto entry = kActions.constFind(action);
    if (entry == kActions.constEnd())
        return InvalidAction;
    m_action = action;
    const QMap<QString, QString> parsed = parseActionArgs(actionArgs);
    // The parser reports malformed text as an empty map, so an empty result counts as an error
    // only when some text was given.
    if (!actionArgs.isEmpty() && parsed.isEmpty())
        return InvalidAction;
    // Only arguments listed in the table are kept: "ID=42;X=1" for ActivateZeruvev stores ID and
    // silently drops X.
    for (const ActionArgument& argument : entry.value()) {
        const auto value = parsed.constFind(argument.name);
        if (value != parsed.constEnd())
            m_args.insert(argument.name, value.value());
        else if (argument.required)
            return InvalidAction;
    }
    // Queued because finish() quits the application, which works only once the event loop runs.
    QMetaObject::invokeMethod(this, &CliActionController::sendActionToIpcServer, Qt::QueuedConnection);
    return ActionQueued;
}

void CliActionController::sendActionToIpcServer()
{
    // The client is made once and reused, so its signals are not connected twice.
    if (!m_client) {
        m_client = new IpcClient(this);
        connect(m_client, &IpcClient::connected, this, &CliActionController::sendAction);
        connect(m_client, &IpcClient::error, this, &CliActionController::onClientError);
    }
    if (!m_client->connectToServer()) {
        qCCritical(lcCliActionController) << "cannot connect to the other instance, exiting";
        finish();
    }
}

void CliActionController::onClientError(QLocalSocket::LocalSocketError socketError)
{
    qCCritical(lcCliActionController) << "IPC client error:" << socketError;
    finish();
}

void CliActionController::sendAction()
{
    qCDebug(lcCliActionController) << "connected to IPC server";
    IpcProtocol::Action packet{m_action, m_args};
    if (m_client->send(packet, IpcClient::SendOptions{kActionWriteTimeoutMs, true}))
        qCInfo(lcCliActionController) << "action packet sent";
    else
        qCWarning(lcCliActionController).nospace()
            << "Failed to send action packet: action=" << m_action << ", args=" << actionArgsForLog(m_args);
    m_action.clear();
    m_args.clear();
    qCInfo(lcCliActionController) << "exiting";
    finish();
}

// The outcome is final: a socket error after the send (the peer closing) must not be reported
// as a failure.
void CliActionController::finish()
{
    if (m_client)
        m_client->disconnect(this);
    QCoreApplication::quit();
}
