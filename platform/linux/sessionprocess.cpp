/*
 * Finds the leading process of a login session through /proc, reads that process's user and group
 * as a token, and starts a command under them. The calls chain: the process id from the search
 * feeds the token call, and the token feeds the process creation. Output pointers are written only
 * on success.
 */
#include "platform/sessionprocess.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "detachedspawn.h"
#include "platform/windowscommandline.h"

namespace Platform::SessionProcess {

namespace {

std::optional<quint64> readNumberFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    bool ok = false;
    const quint64 value = file.readAll().trimmed().toULongLong(&ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

// The real user and group of a process, from its status file.
bool readOwner(quint32 processId, Token* token)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(processId));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    bool haveUid = false;
    bool haveGid = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // simplified() turns tabs into single spaces, so the real id, the first number after
        // "Uid:" or "Gid:", lands at index 1.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2) {
            continue;
        }
        bool ok = false;
        const quint32 value = fields.at(1).toUInt(&ok);
        if (fields.first() == "Uid:" && ok) {
            token->uid = uid_t(value);
            haveUid = true;
        } else if (fields.first() == "Gid:" && ok) {
            token->gid = gid_t(value);
            haveGid = true;
        }
    }
    return haveUid && haveGid;
}

} // namespace

// sessionId is matched against the sessionid file in /proc, which is not the number getsid
// returns. The getsid test then picks a process that leads its own POSIX session.
FindResult findSessionLeader(quint32 sessionId, quint32* processId)
{
    QDir proc(QStringLiteral("/proc"));
    if (!proc.exists()) {
        return FindResult::SnapshotFailed;
    }
    QList<quint32> ids;
    for (const QString& name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const quint32 id = name.toUInt(&ok);
        if (ok && id > 0) {
            ids.append(id);
        }
    }
    // Names sort as text, with 10 before 9; the numeric sort makes the lowest matching id win.
    std::sort(ids.begin(), ids.end());
    for (const quint32 id : ids) {
        const auto session = readNumberFile(QStringLiteral("/proc/%1/sessionid").arg(id));
        // A process that exited since the listing has no readable file and is passed over.
        if (!session || *session != sessionId) {
            continue;
        }
        if (getsid(pid_t(id)) == pid_t(id)) {
            *processId = id;
            return FindResult::Found;
        }
    }
    return FindResult::NotFound;
}

quint32 openProcessToken(quint32 processId, Token* token)
{
    // Filled locally first, since readOwner may set one id and still fail.
    Token owner;
    if (!readOwner(processId, &owner)) {
        return ErrorInvalidParameter;
    }
    // Root may open a token for another user's process; other callers only for their own.
    if (geteuid() != 0 && owner.uid != geteuid()) {
        return ErrorAccessDenied;
    }
    *token = owner;
    return 0;
}

quint32 createProcessAsUser(const Token& token, const QString& commandLine, const QString& desktop, quint32* processId)
{
    // One interactive desktop here; any other name does not exist.
    if (desktop.compare(QStringLiteral("WinSta0\\Default"), Qt::CaseInsensitive) != 0) {
        return ErrorInvalidParameter;
    }
    Detail::SpawnRequest request;
    request.arguments = splitWindowsCommandLine(commandLine);
    // Changing ids takes privileges, so it is requested only when the token names another user.
    if (token.uid != geteuid()) {
        request.uid = token.uid;
        request.gid = token.gid;
    }
    pid_t id = 0;
    const int error = Detail::spawnDetached(request, &id);
    switch (error) {
    case 0: *processId = quint32(id); return 0;
    case ENOENT:
    case ENOTDIR: return ErrorFileNotFound;
    case EACCES:
    case EPERM: return ErrorAccessDenied;
    default: return ErrorGeneral;
    }
}

} // namespace Platform::SessionProcess
