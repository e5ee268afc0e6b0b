#pragma once

#include "core/logmasking.h"

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QString>

#include <utility>

struct VideoControllerInfo;

namespace Logging {

// Key-value pairs carried inside a log message; they become fields of the remote record. Pairs
// keep the order in which they were added.
class Attributes : public QList<std::pair<QString, QString>>
{
public:
    using QList<std::pair<QString, QString>>::QList;
};

// The support session a message belongs to.
struct SessionContext
{
    SessionContext(QString sessionId, QString supportType);

    QString sessionId;
    QString supportType;
};

// Writes the pairs as "<meta>key=value</meta>" segments. Keys and values pass outsideText, so that
// only the pairs themselves are read back as attributes. What a writer writes is noted where it stands
// in the string the stream writes into, so that the handler of that message reads these segments and
// no others.
QDebug operator<<(QDebug debug, const Attributes& attributes);
// Writes the attributes "SessionId" and "SupportType".
QDebug operator<<(QDebug debug, const SessionContext& context);

// Takes out of a message the segments that the writers above noted in this very string, on this
// thread, and only those: the remaining text (trimmed) and their attributes, each segment read as
// extractAttributes reads one. Marker text that came any other way (a file's, a server's or a page's
// text logged as it stands, markers joined from pieces around a segment) stays text. The notes of
// the string are used up.
std::pair<QString, Attributes> takeWrittenAttributes(const QString& message);
// Drops what the writers noted of a string that is not handled as a message.
void forgetWrittenAttributes(const QString* message);

// Text that the console did not write, as a log message carries it: whatever a page, a Site, a server
// or another program chooses (a console message, an address or its parts, a title, a file's name, an
// answer, a dialog's text). Its attribute markers are written as text, so that attributes come only
// from the console's own lists. Every road that logs such text calls this.
QString outsideText(const QString& text);

// Takes the "<meta>" segments out of a message, in one pass: the remaining text (trimmed) and the
// attributes. Each segment runs from the first opening marker to the first closing marker of the
// text left so far; a closing marker before any opening one ends the reading there.
std::pair<QString, Attributes> extractAttributes(const QString& message);

Attributes uiEvent(const QString& scope, const QString& control, const QString& event);
Attributes cliEvent(const QString& action);
Attributes telemetryDataEvent(const QByteArray& data);
Attributes displayInfo(const VideoControllerInfo& info);

// The texts of the console's event records.
namespace Attr {
inline const QString ApplicationEvent = QStringLiteral("ApplicationEvent");
inline const QString Started = QStringLiteral("Started");
inline const QString Closing = QStringLiteral("Closing");
inline const QString TabOpened = QStringLiteral("TabOpened");
inline const QString TabLoadFinished = QStringLiteral("TabLoadFinished");
inline const QString RenderProcessTerminated = QStringLiteral("RenderProcessTerminated");
inline const QString CompanyIdUpdated = QStringLiteral("CompanyIdUpdated");
inline const QString CompanyId = QStringLiteral("CompanyId");
inline const QString UiEvent = QStringLiteral("UiEvent");
inline const QString CliEvent = QStringLiteral("CliEvent");
inline const QString VideoControllerInfoObtained = QStringLiteral("VideoControllerInfoObtained");
inline const QString TelemetryDatabaseSnapshotCreated = QStringLiteral("TelemetryDatabaseSnapshotCreated");
inline const QString ApplicationVersion = QStringLiteral("ApplicationVersion");
inline const QString Architecture = QStringLiteral("Architecture");
inline const QString GraphicsApi = QStringLiteral("GraphicsApi");
inline const QString InstallationType = QStringLiteral("InstallationType");
inline const QString OsVersion = QStringLiteral("OsVersion");
inline const QString TabType = QStringLiteral("TabType");
inline const QString Master = QStringLiteral("Master");
inline const QString Child = QStringLiteral("Child");
inline const QString OpenTabCount = QStringLiteral("OpenTabCount");
inline const QString ForceTabActivation = QStringLiteral("ForceTabActivation");
inline const QString TabLoadSuccessful = QStringLiteral("TabLoadSuccessful");
inline const QString RenderProcessTerminationReason = QStringLiteral("RenderProcessTerminationReason");
inline const QString QuickMenu = QStringLiteral("QuickMenu");
inline const QString SystemMenu = QStringLiteral("SystemMenu");
inline const QString SystemTrayMenu = QStringLiteral("SystemTrayMenu");
inline const QString WindowHeader = QStringLiteral("WindowHeader");
inline const QString SessionSelector = QStringLiteral("SessionSelector");
inline const QString MenuButton = QStringLiteral("MenuButton");
inline const QString Clicked = QStringLiteral("Clicked");
inline const QString Timestamp = QStringLiteral("Timestamp");
} // namespace Attr

} // namespace Logging
