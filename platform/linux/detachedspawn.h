#pragma once

#include <QStringList>

#include <optional>
#include <sys/types.h>

namespace Platform::Detail {

// One program started detached (in a session of its own, reparented away from the caller) from an
// argument vector; nothing goes through a shell.
struct SpawnRequest
{
    QStringList arguments; // the program's absolute path first
    std::optional<QStringList> environment; // KEY=VALUE; the caller's when not given
    std::optional<uid_t> uid; // switch to this user (and group) before the start
    gid_t gid = 0;
    int channelFd = -1; // handed to the program as its descriptor 3
    bool silent = false; // standard output and error to /dev/null
};

// 0 and the new process's id, or the errno of what failed (the program's exec included).
int spawnDetached(const SpawnRequest& request, pid_t* processId);

} // namespace Platform::Detail
