#pragma once

#include <QString>

#include <sys/types.h>

namespace Platform {

// Starting a program in a signed-in user's session with that session's identity. The stand-in of a
// session's logon process is the leader of the login (audit) session; its "token" is the user and
// group it runs as. Errors are Windows error numbers.
namespace SessionProcess {

constexpr quint32 ErrorFileNotFound = 2;
constexpr quint32 ErrorAccessDenied = 5;
constexpr quint32 ErrorInvalidParameter = 87;
constexpr quint32 ErrorGeneral = 31;

enum class FindResult
{
    Found,
    SnapshotFailed,
    NotFound,
};

// The first session leader, in process-id order, of the login session.
FindResult findSessionLeader(quint32 sessionId, quint32* processId);

struct Token
{
    uid_t uid = 0;
    gid_t gid = 0;
};

// The process's user; refused unless the caller may act as that user (it is that user, or root).
quint32 openProcessToken(quint32 processId, Token* token);

// Starts the command line, split as Windows splits it (its first element an absolute path),
// detached and as the token's user; the new process inherits the caller's environment and folder.
quint32 createProcessAsUser(const Token& token, const QString& commandLine, const QString& desktop, quint32* processId);

} // namespace SessionProcess

} // namespace Platform
