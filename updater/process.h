#pragma once

#include <QDebug>
#include <QObject>
#include <QString>
#include <QStringList>

// Starts the programs of the update program: attached (end and exit code reported), detached, or
// detached in a signed-in user's session.
class Process : public QObject
{
    Q_OBJECT

public:
    enum class LaunchMode : quint8
    {
        Attached = 0,
        Detached = 1,
    };

    enum class Error : quint8
    {
        AbnormalExit = 0,
        ProcessError = 1,
    };

    using QObject::QObject;

    virtual bool start(const QString& path, LaunchMode mode, const QStringList& arguments) = 0;
    virtual bool startDetachedAsElevatedUser(
        const QString& path, const QString& userSessionId, const QString& desktop, const QStringList& arguments)
        = 0;

signals:
    void finished();
    void errorOccurred(Process::Error error);
    void detached();
};

QString launchModeName(Process::LaunchMode mode);
QDebug operator<<(QDebug debug, Process::Error error);
