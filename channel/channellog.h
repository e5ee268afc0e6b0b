#pragma once

#include "core/pagelog.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

// What the channel writes into its log lines about page events and sessions. The page's events carry the
// access token, the technician's e-mail address and links with their own tokens; none of these may reach
// the log file, which the remote logger uploads.
namespace ChannelLog {

// The URL as it may appear in a log line: scheme, host, port and path only.
QUrl urlForLog(const QUrl& url);

// Text from the page as it may appear in a log line: attribute markers in it are escaped, so the page
// cannot add attributes to the remote log records.
QString text(const QString& pageText);
// The same for text that may be of any length, such as a message that is not an event: a page's piece
// (Logging::pagePiece) cut after a few hundred characters, masked only if its line is written.
Logging::PagePiece shortText(const QString& pageText);

// A copy of an event for a log line: "token" members redacted, e-mail addresses masked, URLs passed
// through urlForLog, and nesting and long lists cut short so that a hostile event cannot flood the log.
QJsonObject eventForLog(const QJsonObject& event);
QJsonValue valueForLog(const QJsonValue& value);

} // namespace ChannelLog
