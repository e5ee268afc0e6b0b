/*
 * Launches programs attached through the one QProcess member, detached through QProcess's static
 * call, or detached in a given session under the token of that session's leader process. Outcomes
 * come back as signals: an attached program's exit code is translated, looked up in the success
 * list and turned into finished or errorOccurred, while a detached one is announced once and not
 * followed further. Only the session start builds its own command line; the other two hand
 * QProcess the argument list.
 */
#include "updater/processimpl.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include "platform/sessionprocess.h"

Q_LOGGING_CATEGORY(lcProcess, "Process")

QString launchModeName(Process::LaunchMode mode)
{
    switch (mode) {
    case Process::LaunchMode::Attached: return QStringLiteral("Attached");
    case Process::LaunchMode::Detached: return QStringLiteral("Detached");
    }
    return QStringLiteral("Unknown");
}

QDebug operator<<(QDebug debug, Process::Error error)
{
    QDebugStateSaver saver(debug);
    switch (error) {
    case Process::Error::AbnormalExit: debug.noquote() << "AbnormalExit"; break;
    case Process::Error::ProcessError: debug.noquote() << "ProcessError"; break;
    default: debug.noquote() << "Unknown"; break;
    }
    return debug;
}

namespace {

// Windows' splitting treats backslashes as escapes only when a quote follows them, so a run is
// counted first and written once the next character is known. An empty text becomes two quotes and
// so survives as an element.
QString quoted(const QString& text)
{
    QString result = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"')) {
            // The run is doubled and one more backslash escapes the quote itself: one backslash
            // before a quote becomes three, none becomes one.
            result += QString(backslashes * 2 + 1, QLatin1Char('\\'));
            result += c;
        } else {
            result += QString(backslashes, QLatin1Char('\\'));
            result += c;
        }
        backslashes = 0;
    }
    result += QString(backslashes * 2, QLatin1Char('\\'));
    result += QLatin1Char('"');
    return result;
}

} // namespace

ProcessImpl::ProcessImpl(QObject* parent)
    : Process(parent)
    , m_process(new QProcess(this))
{
    connect(m_process, &QProcess::finished, this, &ProcessImpl::onProcessFinished);
    connect(m_process, &QProcess::errorOccurred, this, &ProcessImpl::onProcessErrorOccurred);
}

// Replaces the whole list, the default 0 included, so codes must contain 0 if it is still to count
// as success.
void ProcessImpl::setSuccessExitCodes(const QList<int>& codes)
{
    m_successExitCodes = codes;
}

QString ProcessImpl::buildCommandLine(const QString& program, const QStringList& arguments)
{
    QString commandLine = quoted(program);
    for (const QString& argument : arguments) {
        commandLine += QLatin1Char(' ');
        commandLine += quoted(argument);
    }
    return commandLine;
}

bool ProcessImpl::start(const QString& path, LaunchMode mode, const QStringList& arguments)
{
    qCInfo(lcProcess).nospace() << "Starting, path=" << path << ", launchMode=" << qPrintable(launchModeName(mode))
                                << ", arguments=" << arguments;
    // This refuses detached starts too, although they do not use m_process, and it emits no
    // signal.
    if (m_process->state() != QProcess::NotRunning) {
        qCWarning(lcProcess) << "Process is already running";
        return false;
    }
    switch (mode) {
    // Returns true without waiting for the launch; a program that cannot be started is reported
    // through errorOccurred.
    case LaunchMode::Attached: m_process->start(path, arguments, QIODevice::ReadWrite); return true;
    case LaunchMode::Detached:
        if (QProcess::startDetached(path, arguments)) {
            // Queued so that the caller has the return value before the signal arrives; delivery
            // needs a running event loop in this object's thread.
            QMetaObject::invokeMethod(this, &Process::detached, Qt::QueuedConnection);
            return true;
        }
        qCCritical(lcProcess) << "Failed to start detached process";
        QMetaObject::invokeMethod(
            this, [this] { emit errorOccurred(Error::ProcessError); }, Qt::QueuedConnection);
        return false;
    }
    return false;
}

// Failures here are logged and returned as false; unlike a failed detached start(), they emit no
// errorOccurred.
bool ProcessImpl::startDetachedAsElevatedUser(
    const QString& path, const QString& userSessionId, const QString& desktop, const QStringList& arguments)
{
    using namespace Platform::SessionProcess;
    qCInfo(lcProcess).nospace() << "Starting detached as elevated user, path=" << path
                                << ", userSessionId=" << userSessionId << ", desktop=" << desktop
                                << ", arguments=" << arguments;
    bool ok = false;
    const qulonglong sessionId = userSessionId.toULongLong(&ok, 10);
    // The bound keeps the cast to quint32 exact: 4294967294 is the largest ID let through, while
    // 4294967296 would otherwise wrap to 0.
    if (!ok || sessionId >= 0xFFFFFFFFULL) {
        qCCritical(lcProcess) << "Invalid user session ID";
        return false;
    }

    quint32 leader = 0;
    switch (findSessionLeader(quint32(sessionId), &leader)) {
    case FindResult::Found: break;
    case FindResult::SnapshotFailed:
        qCCritical(lcProcess) << "Failed to create process snapshot.";
        qCCritical(lcProcess) << "Failed to find WinLogon";
        return false;
    case FindResult::NotFound:
        qCCritical(lcProcess) << "WinLogon process for the current user not found.";
        qCCritical(lcProcess) << "Failed to find WinLogon";
        return false;
    }

    Token token;
    if (openProcessToken(leader, &token) != 0) {
        qCCritical(lcProcess) << "Failed to open WinLogon process token";
        return false;
    }
    // The token is the session user's identity; a primary copy of it is what starts the process.
    const Token primaryToken = token;

    if (desktop.size() >= DesktopBufferLength) {
        qCCritical(lcProcess) << "Desktop name too long";
        return false;
    }
    const QString commandLine = buildCommandLine(path, arguments);
    // Measured after quoting, since quotes, escapes and separators count towards the limit; a
    // length of exactly 32767 passes.
    if (commandLine.size() > MaximumCommandLineLength) {
        qCCritical(lcProcess).nospace() << "Command line too long, length=" << commandLine.size();
        return false;
    }

    quint32 processId = 0;
    const quint32 error = createProcessAsUser(primaryToken, commandLine, desktop, &processId);
    if (error != 0) {
        qCCritical(lcProcess).noquote() << "Failed to create process. Error: " << error;
        return false;
    }
    qCDebug(lcProcess).nospace() << "Elevated user process created, PID=" << processId;
    QMetaObject::invokeMethod(this, &Process::detached, Qt::QueuedConnection);
    return true;
}

void ProcessImpl::setExitCodeTranslation(std::function<int(int)> translation)
{
    m_exitCodeTranslation = std::move(translation);
}

void ProcessImpl::onProcessFinished(int exitStatusCode, QProcess::ExitStatus exitStatus)
{
    // After a crash the status is not a code the program chose, so it stays untranslated. With the
    // default success list, a translated 3 gives AbnormalExit even though the program ended
    // normally.
    const int exitCode = m_exitCodeTranslation && exitStatus == QProcess::NormalExit
        ? m_exitCodeTranslation(exitStatusCode)
        : exitStatusCode;
    qCInfo(lcProcess).nospace() << "Process finished, exitCode=" << exitCode << ", exitStatus=" << exitStatus;
    if (exitStatus == QProcess::NormalExit && m_successExitCodes.contains(exitCode)) {
        emit finished();
    } else {
        emit errorOccurred(Error::AbnormalExit);
    }
}

void ProcessImpl::onProcessErrorOccurred(QProcess::ProcessError error)
{
    qCCritical(lcProcess) << "Process error:" << error;
    emit errorOccurred(Error::ProcessError);
}
