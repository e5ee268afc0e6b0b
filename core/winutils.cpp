/*
 * Translates what the platform layer returns into the console's own types. Folder compression
 * results are mapped value by value, and adapter property maps become VideoControllerInfo records
 * through readObjectProperty(), which logs gaps without stopping the conversion. No state is kept
 * between calls.
 */
#include "core/winutils.h"

#include "platform/displayadapters.h"
#include "platform/foldercompression.h"

Q_LOGGING_CATEGORY(lcWinUtils, "WinUtils")

namespace WinUtils {

CompressionResult compressFolder(const QString& path, bool compress)
{
    // Mapped by name and not by a cast, so the two enums may number their values differently.
    // Anything unmatched ends as CompressFailed.
    switch (Platform::setFolderCompression(path, compress)) {
    case Platform::FolderCompressionResult::Ok: return CompressionResult::Ok;
    case Platform::FolderCompressionResult::AlreadyCompressed: return CompressionResult::AlreadyCompressed;
    case Platform::FolderCompressionResult::OpenFailed: return CompressionResult::OpenFailed;
    case Platform::FolderCompressionResult::CompressFailed: break;
    }
    return CompressionResult::CompressFailed;
}

QString compressionResultName(CompressionResult result)
{
    switch (result) {
    case CompressionResult::Ok: return QStringLiteral("Ok");
    case CompressionResult::AlreadyCompressed: return QStringLiteral("AlreadyCompressed");
    case CompressionResult::OpenFailed: return QStringLiteral("OpenFailed");
    case CompressionResult::CompressFailed: return QStringLiteral("CompressFailed");
    }
    // Reached only by a number outside the enum, for example 7, which is then logged as "7".
    return QString::number(qint32(result));
}

std::string toUtf8StdString(const std::wstring& text)
{
    // The text passes through QString's UTF-16, so it does not depend on the system's code page.
    return QString::fromStdWString(text).toStdString();
}

} // namespace WinUtils

QVariant readObjectProperty(const QVariantMap& object, const QString& name)
{
    const auto it = object.constFind(name);
    if (it == object.constEnd()) {
        qCWarning(lcWinUtils).nospace().noquote() << "readObjectProperty failed: name=" << name;
        return QVariant();
    }
    // A null value is warned about but handed back as it is. isNull() is true for it and for the
    // invalid QVariant above, so one test covers both cases.
    if (it->isNull())
        qCWarning(lcWinUtils).nospace().noquote() << "readObjectProperty: got null value, name=" << name;
    return *it;
}

QList<VideoControllerInfo> videoControllerInfoFrom(const QList<QVariantMap>& adapters)
{
    QList<VideoControllerInfo> controllers;
    for (const QVariantMap& adapter : adapters) {
        // Every adapter gives one record, in the same order. A property that is missing converts
        // to 0 or an empty string, so an incomplete adapter is still listed.
        VideoControllerInfo info;
        info.name = readObjectProperty(adapter, QStringLiteral("Name")).toString();
        info.verticalResolution = readObjectProperty(adapter, QStringLiteral("CurrentVerticalResolution")).toUInt();
        info.horizontalResolution = readObjectProperty(adapter, QStringLiteral("CurrentHorizontalResolution")).toUInt();
        info.refreshRate = readObjectProperty(adapter, QStringLiteral("CurrentRefreshRate")).toUInt();
        // Needs 64 bits: 32-bit colour means 4294967296 colours, one more than a quint32 can hold.
        info.numberOfColors = readObjectProperty(adapter, QStringLiteral("CurrentNumberOfColors")).toULongLong();
        info.deviceId = readObjectProperty(adapter, QStringLiteral("DeviceID")).toString();
        info.driverVersion = readObjectProperty(adapter, QStringLiteral("DriverVersion")).toString();
        info.driverDate = readObjectProperty(adapter, QStringLiteral("DriverDate")).toString();
        info.installedDisplayDrivers
            = readObjectProperty(adapter, QStringLiteral("InstalledDisplayDrivers")).toString();
        info.pnpDeviceId = readObjectProperty(adapter, QStringLiteral("PNPDeviceID")).toString();
        info.videoProcessor = readObjectProperty(adapter, QStringLiteral("VideoProcessor")).toString();
        controllers << info;
    }
    return controllers;
}

QList<VideoControllerInfo> obtainVideoControllerInfo()
{
    // Reading the system and converting are separate steps, so the conversion also works on maps
    // that come from elsewhere.
    return videoControllerInfoFrom(Platform::displayAdapters());
}
