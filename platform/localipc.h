#pragma once

#include <QString>
#include <QtGlobal>

namespace Platform {

// The per-user folder that holds the console's local sockets: $XDG_RUNTIME_DIR when set, else a
// folder under /tmp named with the user id, created 0700 and checked to belong to the user.
// Empty when no safe folder can be had.
QString localSocketFolder();

// The full path given to the local server and socket for a service name, so that each user (and
// each private runtime folder) has its own; empty when no safe folder exists.
QString localServerName(const QString& serviceName);

// The longest socket path the system accepts, in bytes.
int maximumLocalServerNameLength();

// True when the process at the other end of the connected local socket runs as this user.
bool isPeerSameUser(qintptr socketDescriptor);

} // namespace Platform
