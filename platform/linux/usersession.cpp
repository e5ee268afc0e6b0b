/*
 * Describes the current user, audit session and processes of a Linux system with Windows-style
 * identifiers. User ids map to SIDs and back by plain text conversion, without a look at the user
 * database; session and process state come from /proc and a signal probe.
 */
#include "platform/usersession.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <signal.h>
#include <unistd.h>

namespace Platform::UserSession {

namespace {
// The kernel's value for "no audit session".
constexpr quint64 NoSession = 4294967295ULL;
} // namespace

// Uid 1000 gives "S-1-22-1-1000"; uidFromSid reads the same form back.
QString sidForUid(uid_t uid)
{
    return QStringLiteral("S-1-22-1-%1").arg(quint64(uid));
}

std::optional<uid_t> uidFromSid(const QString& sid)
{
    // Ten digits hold the largest 32-bit id and cannot overflow the 64-bit conversion.
    static const QRegularExpression pattern(QStringLiteral("^S-1-22-1-(\\d{1,10})$"));
    const auto match = pattern.match(sid);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const quint64 value = match.captured(1).toULongLong(&ok);
    // uid_t(-1) is reserved as "no user" by the system calls, and larger values would be cut by
    // the cast.
    if (!ok || value >= quint64(uid_t(-1))) {
        return std::nullopt;
    }
    return uid_t(value);
}

std::optional<QString> currentUserSid()
{
    return sidForUid(geteuid());
}

std::optional<QString> currentSessionId()
{
    QFile file(QStringLiteral("/proc/self/sessionid"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    bool ok = false;
    const quint64 id = file.readAll().trimmed().toULongLong(&ok);
    if (!ok || id >= NoSession) {
        return std::nullopt;
    }
    return QString::number(id);
}

std::optional<QString> currentDesktop()
{
    return QStringLiteral("WinSta0\\Default");
}

bool isProcessRunning(quint32 processId)
{
    // Id 0 would address the caller's process group, and ids above INT_MAX are negative pids.
    if (processId == 0 || processId > quint32(INT_MAX)) {
        return false;
    }
    // Signal 0 delivers nothing and only tests for existence; EPERM means that the process exists
    // but belongs to someone else.
    if (kill(pid_t(processId), 0) != 0 && errno != EPERM) {
        return false;
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    // The state follows the closing parenthesis of the command name.
    const QByteArray text = stat.readAll();
    // The name may itself hold parentheses, so the last one counts: in "12 (a) b) S 1" the state
    // is two places after it.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0 || close + 2 >= text.size()) {
        return true;
    }
    const char state = text.at(close + 2);
    // A zombie still answers the probe above although it has ended.
    return state != 'Z' && state != 'X';
}

} // namespace Platform::UserSession
