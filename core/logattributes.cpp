#include "core/logattributes.h"

#include "core/winutils.h"

namespace Logging {

namespace {

const QString kOpen = QStringLiteral("<meta>");
const QString kClose = QStringLiteral("</meta>");

void writeAttribute(QDebug& debug, const QString& key, const QString& value)
{
    debug << kOpen << escapeMarkers(key) << '=' << escapeMarkers(value) << kClose;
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

QString escapeMarkers(const QString& text)
{
    if (!containsText(text, QLatin1String("meta>")))
        return text;
    QString escaped = text;
    escaped.replace(kOpen, QStringLiteral("&lt;meta&gt;"));
    escaped.replace(kClose, QStringLiteral("&lt;/meta&gt;"));
    return escaped;
}

std::pair<QString, Attributes> extractAttributes(const QString& message)
{
    Attributes attributes;
    QString text = message;
    qsizetype open = containsText(text, QLatin1String("<meta>")) ? text.indexOf(kOpen) : -1;
    while (open >= 0) {
        // The first closing marker of the whole text, not the first one after the opening marker.
        const qsizetype close = text.indexOf(kClose);
        if (close < 0 || close < open)
            break;
        const qsizetype contentStart = open + kOpen.size();
        const QString content = text.mid(contentStart, close - contentStart);
        text.remove(open, close + kClose.size() - open);
        const qsizetype equals = content.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            QString key = content.left(equals);
            QString value = content.mid(equals + 1);
            if (!key.isEmpty() && !value.isEmpty())
                attributes.append({ std::move(key), std::move(value) });
        }
        open = text.indexOf(kOpen);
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
