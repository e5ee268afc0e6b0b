#pragma once

#include <QDebug>
#include <QObject>
#include <QStringList>

#include <set>

// The signed-in user's permissions, derived from the capability strings of the page's user
// information. Main thread only.
class PermissionController : public QObject
{
    Q_OBJECT

public:
    enum Permission : int
    {
        AttendedSession = 0,
        UnattendedSession = 1,
        RemoteControl = 2,
        CameraShare = 3,
        RecordingAccess = 4,
        Mobile = 5,
        MobileAddOnTrial = 6,
        RidivavAppDownloadAccess = 7,
        Snapshot = 8,
        Audio = 9,
        FileTransfer = 10,
        ReportingAccess = 11,
    };
    Q_ENUM(Permission)

    explicit PermissionController(QObject* parent = nullptr);
    ~PermissionController() override;

    // Replaces the granted set: every listed permission is granted (and signalled) again, and a
    // permission that the new list no longer names is revoked.
    void setCapabilities(const QStringList& capabilities);
    bool hasPermission(Permission permission) const;

signals:
    void granted(PermissionController::Permission permission);
    void revoked(PermissionController::Permission permission);

private:
    std::set<Permission> m_granted;
};

QDebug operator<<(QDebug debug, PermissionController::Permission permission);
