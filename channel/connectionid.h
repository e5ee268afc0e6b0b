#pragma once

#include <QString>

// The connection id is the only credential of a console's web channel: it is drawn from the system's
// random source and never written whole into the log.
namespace ConnectionId {

// A new id: a random UUID in braced, lower-case form.
QString create();
// The id as a log line may show it: its first group only, enough to tell consoles apart.
QString forLog(const QString& connectionId);

} // namespace ConnectionId
