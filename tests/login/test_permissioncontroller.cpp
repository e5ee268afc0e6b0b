/*
 * Checks how PermissionController turns a list of capability names into a set of permissions, and
 * how it reports changes through its signals, hasPermission() and the log. Each signal test builds
 * its own controller and attaches the spies before the calls it wants recorded, so a spy holds
 * nothing from another test. permissionsOf() makes a spy comparable with an expected list, order
 * included. The last test looks at the debug stream text of the enum alone.
 */
#include "login/permissioncontroller.h"

#include "support/logcapture.h"
#include "support/testmain.h"

#include <QSignalSpy>

using Permission = PermissionController::Permission;

namespace {
// Takes the first signal argument of each emission, oldest first; a spy without emissions gives an
// empty list.
QList<Permission> permissionsOf(const QSignalSpy& spy)
{
    QList<Permission> out;
    for (const auto& args : spy)
        out << args.at(0).value<Permission>();
    return out;
}

QString debugText(Permission p)
{
    QString text;
    // nospace() stops QDebug from adding its separating spaces, which would spoil an exact
    // comparison.
    QDebug(&text).nospace() << p;
    return text;
}
} // namespace

class TestPermissionController : public QObject
{
    Q_OBJECT

private slots:
    void grantsInCapabilityOrderIgnoringCase()
    {
        PermissionController pc;
        QSignalSpy granted(&pc, &PermissionController::granted);
        QSignalSpy revoked(&pc, &PermissionController::revoked);
        TestSupport::LogCapture log;
        // The upper-case name must match, and the unknown "teleport" must pass without a signal.
        // Audio is expected first although it is supplied second.
        pc.setCapabilities({ QStringLiteral("REMOTE-CONTROL"), QStringLiteral("audio"), QStringLiteral("teleport") });
        QCOMPARE(permissionsOf(granted),
            (QList<Permission> { PermissionController::Audio, PermissionController::RemoteControl }));
        QCOMPARE(revoked.count(), 0);
        QVERIFY(pc.hasPermission(PermissionController::RemoteControl));
        QVERIFY(!pc.hasPermission(PermissionController::Snapshot));
        QVERIFY(log.contains(QStringLiteral("permission granted: Audio")));
        QVERIFY(log.contains(QStringLiteral("permission granted: RemoteControl")));
    }

    void sameListTwiceSignalsAgain()
    {
        PermissionController pc;
        QSignalSpy granted(&pc, &PermissionController::granted);
        QSignalSpy revoked(&pc, &PermissionController::revoked);
        const QStringList list
            = { QStringLiteral("camera-share"), QStringLiteral("camera-share"), QStringLiteral("attended-session") };
        // Two calls with three entries each give four signals, not six: the repeated camera-share
        // counts once per call, while the second call announces both permissions again.
        pc.setCapabilities(list);
        pc.setCapabilities(list);
        QCOMPARE(permissionsOf(granted),
            (QList<Permission> { PermissionController::AttendedSession, PermissionController::CameraShare,
                PermissionController::AttendedSession, PermissionController::CameraShare }));
        QCOMPARE(revoked.count(), 0);
    }

    void permissionMissingFromNewListIsRevoked()
    {
        PermissionController pc;
        // Runs before the spies exist, so these first grants are not among the recorded signals.
        pc.setCapabilities({ QStringLiteral("camera-share"), QStringLiteral("attended-session") });
        QSignalSpy granted(&pc, &PermissionController::granted);
        QSignalSpy revoked(&pc, &PermissionController::revoked);
        // Starts as true so that the final check also fails when the revoked handler never runs.
        bool stillGrantedWhenRevoked = true;
        // The handler runs directly inside the emission, so it sees what a receiver of revoked
        // would see: the permission must be gone from the set already.
        connect(&pc, &PermissionController::revoked, this,
            [&](Permission p) { stillGrantedWhenRevoked = pc.hasPermission(p); });
        pc.setCapabilities({ QStringLiteral("attended-session") });
        QVERIFY(!pc.hasPermission(PermissionController::CameraShare));
        QVERIFY(pc.hasPermission(PermissionController::AttendedSession));
        QCOMPARE(permissionsOf(granted), QList<Permission> { PermissionController::AttendedSession });
        QCOMPARE(permissionsOf(revoked), QList<Permission> { PermissionController::CameraShare });
        QVERIFY(!stillGrantedWhenRevoked);
    }

    void emptyListEmptiesTheSet()
    {
        PermissionController pc;
        QSignalSpy granted(&pc, &PermissionController::granted);
        QSignalSpy revoked(&pc, &PermissionController::revoked);
        TestSupport::LogCapture log;
        pc.setCapabilities({});
        // Nothing was granted before, so the empty list has nothing to revoke and leaves just the
        // log line.
        QCOMPARE(granted.count() + revoked.count(), 0);
        QVERIFY(log.contains(QStringLiteral("supplied user capabilities list is empty")));

        pc.setCapabilities({ QStringLiteral("snapshot") });
        pc.setCapabilities({});
        QVERIFY(!pc.hasPermission(PermissionController::Snapshot));
        QCOMPARE(permissionsOf(revoked), QList<Permission> { PermissionController::Snapshot });
    }

    void everyCapability()
    {
        PermissionController pc;
        QSignalSpy granted(&pc, &PermissionController::granted);
        // The names come in mixed order; the expected signals follow the alphabetical order of
        // these names, so RidivavAppDownloadAccess stands where desktopapp-download-access sorts,
        // between camera-share and file-transfer.
        pc.setCapabilities({ "unattended-session", "reporting-access", "file-transfer", "audio", "snapshot",
            "desktopapp-download-access", "mobile-addon-trial", "mobile", "recording-access", "camera-share",
            "remote-control", "attended-session" });
        QCOMPARE(permissionsOf(granted),
            (QList<Permission> { PermissionController::AttendedSession, PermissionController::Audio,
                PermissionController::CameraShare, PermissionController::RidivavAppDownloadAccess,
                PermissionController::FileTransfer, PermissionController::Mobile,
                PermissionController::MobileAddOnTrial, PermissionController::RecordingAccess,
                PermissionController::RemoteControl, PermissionController::ReportingAccess,
                PermissionController::Snapshot, PermissionController::UnattendedSession }));
    }

    void debugNames()
    {
        QCOMPARE(debugText(PermissionController::RidivavAppDownloadAccess), QStringLiteral("RidivavAppDownloadAccess"));
        QCOMPARE(debugText(PermissionController::AttendedSession), QStringLiteral("AttendedSession"));
        QCOMPARE(debugText(static_cast<Permission>(12)), QStringLiteral("Unknown"));
        QCOMPARE(debugText(static_cast<Permission>(-1)), QStringLiteral("Unknown"));
    }
};

HALVARD_TEST_MAIN(TestPermissionController)
#include "test_permissioncontroller.moc"
