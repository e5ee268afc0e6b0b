#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

namespace Platform {

// Who runs the process and in which session and desktop, in the forms the update program passes
// between its processes. A user is named by a SID of the Unix-user authority, "S-1-22-1-<uid>";
// the session is the login (audit) session of the process; the desktop is always the interactive
// one, "WinSta0\Default".
namespace UserSession {

std::optional<QString> currentUserSid();
std::optional<QString> currentSessionId();
std::optional<QString> currentDesktop();

QString sidForUid(uid_t uid);
// The user id of a SID of the Unix-user authority; nothing for any other text.
std::optional<uid_t> uidFromSid(const QString& sid);

// True while a process with that id exists and has not ended (a zombie has ended).
bool isProcessRunning(quint32 processId);

} // namespace UserSession

} // namespace Platform
