#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <string>

Q_DECLARE_LOGGING_CATEGORY(lcWinUtils)

// Result of a folder compression request; the log prints its name.
enum class CompressionResult : qint32
{
    Ok = 0,
    AlreadyCompressed = 1,
    OpenFailed = 2,
    CompressFailed = 3,
};

// One video controller of the machine.
struct VideoControllerInfo
{
    QString name;
    quint32 verticalResolution = 0;
    quint32 horizontalResolution = 0;
    quint32 refreshRate = 0;
    quint64 numberOfColors = 0;
    QString deviceId;
    QString driverVersion;
    QString driverDate;
    QString installedDisplayDrivers;
    QString pnpDeviceId;
    QString videoProcessor;
};

namespace WinUtils {

// Switches the file system's compression of a folder on or off.
CompressionResult compressFolder(const QString& path, bool compress = true);
QString compressionResultName(CompressionResult result);

std::string toUtf8StdString(const std::wstring& text);

} // namespace WinUtils

// The machine's video controllers; empty when none can be read.
QList<VideoControllerInfo> obtainVideoControllerInfo();
// The records of the given adapter property maps (see platform/displayadapters.h).
QList<VideoControllerInfo> videoControllerInfoFrom(const QList<QVariantMap>& adapters);
// One property of an adapter; invalid, with a warning, when it is missing or null.
QVariant readObjectProperty(const QVariantMap& object, const QString& name);
