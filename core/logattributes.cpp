#include "core/logattributes.h"

#include "core/winutils.h"

namespace Logging {

namespace {

const QString kOpen = QStringLiteral("<meta>");
const QString kClose = QStringLiteral("</meta>");

void writeAttribute(QDebug& debug, const QString& key, const QString& value)
{
    debug << kOpen << outsideText(key) << '=' << outsideText(value) << kClose;
}

} // namespace

SessionContext::SessionContext(QString sessionId, QString supportType)
    : sessionId(std::move(sessionId))
    , supportType(std::move(supportType))
{
}

QDebug operator<<(QDebug debug, const Attributes& attributes)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote();
    for (const auto& [key, value] : attributes)
        writeAttribute(debug, key, value);
    return debug;
}

QDebug operator<<(QDebug debug, const SessionContext& context)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote();
    writeAttribute(debug, QStringLiteral("SessionId"), context.sessionId);
    writeAttribute(debug, QStringLiteral("SupportType"), context.supportType);
    return debug;
}

QString outsideText(const QString& text)
{
    if (!containsText(text, QLatin1String("meta>")))
        return text;
    QString escaped = text;
    escaped.replace(kOpen, QStringLiteral("&lt;meta&gt;"));
    escaped.replace(kClose, QStringLiteral("&lt;/meta&gt;"));
    return escaped;
}

namespace {

bool endsWithMarker(const QString& text, const QString& marker)
{
    return text.size() >= marker.size() && QStringView(text).right(marker.size()) == marker;
}

void appendAttribute(Attributes& attributes, QStringView content)
{
    const qsizetype equals = content.indexOf(QLatin1Char('='));
    if (equals <= 0 || equals + 1 == content.size())
        return; // no "=", or an empty key or value
    attributes.append({ content.left(equals).toString(), content.mid(equals + 1).toString() });
}

} // namespace

std::pair<QString, Attributes> extractAttributes(const QString& message)
{
    Attributes attributes;
    if (!containsText(message, QLatin1String("<meta>")))
        return { message.trimmed(), attributes };
    // The text is copied as it is read; a segment is cut off the end of the copy once its closing
    // marker arrives. A marker that the cut brings together from both sides of the segment is found as
    // the text after it is copied, so every character is read once.
    QString text;
    text.reserve(message.size());
    qsizetype open = -1; // where the segment being read starts in the copy
    const QStringView rest(message);
    for (qsizetype from = 0; from < rest.size();) {
        // A marker ends in ">": the text up to the next one is copied as it stands.
        const qsizetype end = rest.indexOf(QLatin1Char('>'), from);
        const qsizetype next = end < 0 ? rest.size() : end + 1;
        text.append(rest.mid(from, next - from));
        from = next;
        if (end < 0)
            break;
        if (open < 0 && endsWithMarker(text, kOpen)) {
            open = text.size() - kOpen.size();
        } else if (endsWithMarker(text, kClose)) {
            if (open < 0) {
                text.append(rest.mid(from));
                break;
            }
            const qsizetype contentStart = open + kOpen.size();
            appendAttribute(attributes, QStringView(text).mid(contentStart, text.size() - kClose.size() - contentStart));
            text.truncate(open);
            open = -1;
        }
    }
    return { text.trimmed(), attributes };
}

Attributes uiEvent(const QString& scope, const QString& control, const QString& event)
{
    return { { Attr::ApplicationEvent, Attr::UiEvent }, { QStringLiteral("Scope"), scope },
        { QStringLiteral("Control"), control }, { QStringLiteral("Event"), event } };
}

Attributes cliEvent(const QString& action)
{
    return { { Attr::ApplicationEvent, Attr::CliEvent }, { QStringLiteral("Action"), action } };
}

Attributes telemetryDataEvent(const QByteArray& data)
{
    return { { Attr::ApplicationEvent, Attr::TelemetryDatabaseSnapshotCreated },
        { QStringLiteral("TelemetryData"), QString::fromLatin1(data) } };
}

Attributes displayInfo(const VideoControllerInfo& info)
{
    return { { Attr::ApplicationEvent, Attr::VideoControllerInfoObtained },
        { QStringLiteral("DeviceID"), info.deviceId }, { QStringLiteral("Name"), info.name },
        { QStringLiteral("HorizontalResolution"), QString::number(info.horizontalResolution) },
        { QStringLiteral("VerticalResolution"), QString::number(info.verticalResolution) },
        { QStringLiteral("ColorCount"), QString::number(info.numberOfColors) },
        { QStringLiteral("RefreshRate"), QString::number(info.refreshRate) },
        { QStringLiteral("DriverVersion"), info.driverVersion }, { QStringLiteral("DriverDate"), info.driverDate },
        { QStringLiteral("InstalledDrivers"), info.installedDisplayDrivers },
        { QStringLiteral("PnpDeviceId"), info.pnpDeviceId },
        { QStringLiteral("VideoProcessor"), info.videoProcessor } };
}

} // namespace Logging
