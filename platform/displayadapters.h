#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace Platform {

// The display adapters of the machine, one property map each, with the properties that the
// console's video controller record reads: "Name", "CurrentVerticalResolution",
// "CurrentHorizontalResolution", "CurrentRefreshRate", "CurrentNumberOfColors", "DeviceID",
// "DriverVersion", "DriverDate", "InstalledDisplayDrivers", "PNPDeviceID", "VideoProcessor".
// Every property is present; one that the system does not tell is an invalid (null) value.
// Read from the kernel's DRM devices under drmRoot; empty when there are none.
QList<QVariantMap> displayAdapters(const QString& drmRoot = QStringLiteral("/sys/class/drm"));

} // namespace Platform
