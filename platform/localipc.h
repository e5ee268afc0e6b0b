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

// A stream socket listening at the path, reachable by this user only, that does not block; -1 on
// failure, with the reason in errorText.
qintptr listenLocalSocket(const QString& path, QString* errorText);

enum class AcceptStatus
{
    Accepted,
    NoneWaiting,
    // The process or the system has no descriptor or memory left; the peer stays in the backlog.
    OutOfResources,
    // This peer is lost (it gave up, say); others may still be waiting.
    Failed,
};

struct AcceptResult
{
    AcceptStatus status = AcceptStatus::Failed;
    qintptr descriptor = -1;
    QString errorText;
};

// Takes the next waiting connection of a listening socket, without blocking.
AcceptResult acceptLocalConnection(qintptr listener);
void closeLocalSocket(qintptr descriptor);

// True when the process at the other end of the connected local socket runs as this user.
bool isPeerSameUser(qintptr socketDescriptor);

} // namespace Platform
