/*
 * Translates a list of capability strings into a set of permissions and signals what was granted
 * or lost. setCapabilities walks a fixed table, rebuilds the set from the entries found in the
 * list, then compares it with the previous set to find the revoked ones. hasPermission answers
 * from that same set, so its result changes while a new list is being applied.
 */
#include "login/permissioncontroller.h"

#include <QLoggingCategory>
#include <QMap>

Q_LOGGING_CATEGORY(lcPermissions, "PermissionController")

namespace {
const char* permissionName(PermissionController::Permission permission)
{
    // There is no default label, so compilers that check enum switches can point out an enumerator
    // added without a name. The final return serves values outside the enumerators, such as a cast
    // integer.
    switch (permission) {
    case PermissionController::AttendedSession: return "AttendedSession";
    case PermissionController::UnattendedSession: return "UnattendedSession";
    case PermissionController::RemoteControl: return "RemoteControl";
    case PermissionController::CameraShare: return "CameraShare";
    case PermissionController::RecordingAccess: return "RecordingAccess";
    case PermissionController::Mobile: return "Mobile";
    case PermissionController::MobileAddOnTrial: return "MobileAddOnTrial";
    case PermissionController::RidivavAppDownloadAccess: return "RidivavAppDownloadAccess";
    case PermissionController::Snapshot: return "Snapshot";
    case PermissionController::Audio: return "Audio";
    case PermissionController::FileTransfer: return "FileTransfer";
    case PermissionController::ReportingAccess: return "ReportingAccess";
    }
    return "Unknown";
}

// Ordered by the capability string (QString compares UTF-16 code units, with case).
const QMap<QString, PermissionController::Permission>& capabilityTable()
{
    // Built once, on the first call. The key order is also the order of the granted signals:
    // "attended-session" comes before "audio", and "audio" before "camera-share".
    static const QMap<QString, PermissionController::Permission> table = {
        { QStringLiteral("attended-session"), PermissionController::AttendedSession },
        { QStringLiteral("unattended-session"), PermissionController::UnattendedSession },
        { QStringLiteral("remote-control"), PermissionController::RemoteControl },
        { QStringLiteral("camera-share"), PermissionController::CameraShare },
        { QStringLiteral("recording-access"), PermissionController::RecordingAccess },
        { QStringLiteral("mobile"), PermissionController::Mobile },
        { QStringLiteral("mobile-addon-trial"), PermissionController::MobileAddOnTrial },
        { QStringLiteral("desktopapp-download-access"), PermissionController::RidivavAppDownloadAccess },
        { QStringLiteral("snapshot"), PermissionController::Snapshot },
        { QStringLiteral("audio"), PermissionController::Audio },
        { QStringLiteral("file-transfer"), PermissionController::FileTransfer },
        { QStringLiteral("reporting-access"), PermissionController::ReportingAccess },
    };
    return table;
}
} // namespace

PermissionController::PermissionController(QObject* parent)
    : QObject(parent)
{
    // Makes the enum known to Qt's meta-type system, which queued connections need to copy the
    // signal argument.
    qRegisterMetaType<PermissionController::Permission>();
    qCDebug(lcPermissions) << "created";
}

PermissionController::~PermissionController() = default;

void PermissionController::setCapabilities(const QStringList& capabilities)
{
    // The set is emptied before the grants are rebuilt, so a directly connected slot that calls
    // hasPermission during this pass sees just the permissions granted so far.
    const std::set<Permission> previous = std::exchange(m_granted, {});
    // An empty list does not return early: the loop at the end must still run and revoke whatever
    // was held.
    if (capabilities.isEmpty()) {
        qCWarning(lcPermissions) << "supplied user capabilities list is empty";
    } else {
        const auto& table = capabilityTable();
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            // Looping over the table rather than the list means a duplicate string grants once and
            // an unknown one is ignored. Whole strings are compared without case, so
            // "Remote-Control" matches "remote-control".
            if (!capabilities.contains(it.key(), Qt::CaseInsensitive))
                continue;
            qCInfo(lcPermissions) << "permission granted:" << it.value();
            // Inserted before the signal, so that a slot asking hasPermission already gets true.
            m_granted.insert(it.value());
            emit granted(it.value());
        }
    }
    // Without this, entries enabled for a permission the user lost would stay enabled.
    for (Permission permission : previous) {
        // With RemoteControl and Audio held and a new list of just "audio", Audio is granted again
        // above and RemoteControl is revoked here.
        if (m_granted.count(permission) == 0) {
            qCInfo(lcPermissions) << "permission revoked:" << permission;
            emit revoked(permission);
        }
    }
}

bool PermissionController::hasPermission(Permission permission) const
{
    return m_granted.count(permission) != 0;
}

QDebug operator<<(QDebug debug, PermissionController::Permission permission)
{
    // Restores the stream's quoting and spacing on return; otherwise the rest of the caller's log
    // line would lose them.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << permissionName(permission);
    return debug;
}
