#pragma once

#include <QLocalSocket>
#include <QMap>
#include <QObject>
#include <QString>

class IpcClient;

// Ordered pairs of "key=value" separated by ";"; a malformed text gives the empty map.
QMap<QString, QString> parseActionArgs(const QString& text);

// Checks a command-line action against the table of known actions and hands it to the running
// console over the single-instance socket.
class CliActionController : public QObject
{
    Q_OBJECT

public:
    struct ActionArgument
    {
        QString name;
        bool required = false;
    };

    enum Result : qint32
    {
        NoAction = 0,
        InvalidAction = 1,
        ActionQueued = 2,
    };

    explicit CliActionController(QObject* parent = nullptr);
    ~CliActionController() override;

    // 0: no action; 1: unknown action or bad arguments; 2: the send is queued, run the event loop.
    qint32 run(const QString& action, const QString& actionArgs);

    QString action() const { return m_action; }
    QMap<QString, QString> args() const { return m_args; }

public slots:
    void sendActionToIpcServer();

private:
    void sendAction();
    void onClientError(QLocalSocket::LocalSocketError socketError);
    void finish();

    QString m_action;
    QMap<QString, QString> m_args;
    IpcClient* m_client = nullptr;
};
