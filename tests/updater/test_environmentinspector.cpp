/*
 * Compares what the environment inspector reports with what Qt and the system say about this very
 * process: names, folders, running processes, user and session. Some tests change state that
 * belongs to the whole process, namely an environment variable, the current folder and a static
 * override of the application folder. They put it back at their end because the tests after them
 * run in the same process.
 */
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "support/processrunner.h"
#include "support/testmain.h"
#include "updater/environmentinspectorimpl.h"

class TestEnvironmentInspector : public QObject
{
    Q_OBJECT

private slots:
    void fixedNames();
    void updateCacheFolderFollowsProgramData();
    void applicationFolder();
    void applicationFileNameIsStable();
    void processRunning();
    void userSessionAndDesktop();
};

void TestEnvironmentInspector::fixedNames()
{
    const EnvironmentInspectorImpl inspector(QStringLiteral("0b6e2c4e-8f7a-4d2b-9c1e-123456789abc"));
    QCOMPARE(inspector.companyName(), QStringLiteral("Tessaly"));
    QCOMPARE(inspector.productName(), QStringLiteral("Vantorel Pellar Ridivav Zeruvev"));
    QCOMPARE(inspector.shortProductName(), QStringLiteral("pellar"));
    QCOMPARE(inspector.serviceName(), QStringLiteral("pellar-kmv-update-helper"));
    QCOMPARE(inspector.correlationId(), QStringLiteral("0b6e2c4e-8f7a-4d2b-9c1e-123456789abc"));
    QCOMPARE(inspector.currentProcessId(), quint32(QCoreApplication::applicationPid()));
}

void TestEnvironmentInspector::updateCacheFolderFollowsProgramData()
{
    QTemporaryDir programData;
    qputenv("HLVD_PROGRAMDATA_DIR", programData.path().toUtf8());
    // The folder isn't cached: this one inspector follows each later change of the variable. Only
    // the base folder has to exist, since the two levels below it are never created here.
    const EnvironmentInspectorImpl inspector(QStringLiteral("id"));
    // Joined with the platform's separator, so the folders are real folders.
    QCOMPARE(inspector.programDataProductDirPath(),
        programData.path() + QStringLiteral("/Tessaly/Vantorel Pellar Ridivav Zeruvev"));
    QVERIFY(!inspector.programDataProductDirPath().contains(QLatin1Char('\\')));

    // A base that is missing or relative gives an empty path, not a guess at another place.
    qputenv("HLVD_PROGRAMDATA_DIR", programData.filePath(QStringLiteral("missing")).toUtf8());
    QCOMPARE(inspector.programDataProductDirPath(), QString());
    qputenv("HLVD_PROGRAMDATA_DIR", "relative/folder");
    QCOMPARE(inspector.programDataProductDirPath(), QString());
    qunsetenv("HLVD_PROGRAMDATA_DIR");
}

void TestEnvironmentInspector::applicationFolder()
{
    const EnvironmentInspectorImpl inspector(QStringLiteral("id"));
    QCOMPARE(inspector.applicationDirPath(), QCoreApplication::applicationDirPath());
    QCOMPARE(inspector.applicationDirName(), QDir(QCoreApplication::applicationDirPath()).dirName());
    QDir parent(QCoreApplication::applicationDirPath());
    QVERIFY(parent.cdUp());
    QCOMPARE(inspector.applicationParentDirPath(), std::optional<QString>(parent.absolutePath()));

    // The override is static, so the inspector built earlier sees it, and it would outlast this
    // test without the last call. The root has no folder above it, hence no value.
    EnvironmentInspectorImpl::setApplicationDirPathForTesting(QStringLiteral("/"));
    QCOMPARE(inspector.applicationParentDirPath(), std::nullopt);
    EnvironmentInspectorImpl::setApplicationDirPathForTesting(QString());
}

void TestEnvironmentInspector::applicationFileNameIsStable()
{
    const EnvironmentInspectorImpl inspector(QStringLiteral("id"));
    const QString name = inspector.applicationFileName();
    QCOMPARE(name, QStringLiteral("test_environmentinspector"));
    // The name must not depend on the current folder. The second inspector is built after the
    // change, so a name worked out in the constructor is covered as well.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
    QCOMPARE(EnvironmentInspectorImpl(QStringLiteral("other")).applicationFileName(), name);
    QDir::setCurrent(before);
}

void TestEnvironmentInspector::processRunning()
{
    const EnvironmentInspectorImpl inspector(QStringLiteral("id"));
    QVERIFY(inspector.isProcessRunning(inspector.currentProcessId()));
    // Neither number is a process id, but a plain kill() probe could take them for one: 0
    // addresses the caller's own process group, and 4294967295 becomes -1 as a pid_t, which
    // addresses every process it may signal.
    QVERIFY(!inspector.isProcessRunning(0));
    QVERIFY(!inspector.isProcessRunning(4294967295U));

    QProcess child;
    // Sleeps far longer than the checks take, so it can't end by itself in between.
    child.start(QStringLiteral("/bin/sleep"), { QStringLiteral("30") });
    QVERIFY(child.waitForStarted(TestSupport::scaledTimeout(30000)));
    const quint32 pid = quint32(child.processId());
    QVERIFY(inspector.isProcessRunning(pid));
    child.kill();
    // Waiting also collects the ended child. Until then it would remain as a zombie whose id still
    // exists.
    QVERIFY(child.waitForFinished(TestSupport::scaledTimeout(30000)));
    QVERIFY(!inspector.isProcessRunning(pid));
}

void TestEnvironmentInspector::userSessionAndDesktop()
{
    const EnvironmentInspectorImpl inspector(QStringLiteral("id"));
    const auto sid = inspector.currentUserSid();
    QVERIFY(sid.has_value());
    // The SID is built from the effective user id: user 1000 gives S-1-22-1-1000.
    QCOMPARE(*sid, QStringLiteral("S-1-22-1-%1").arg(::geteuid()));
    QCOMPARE(inspector.currentDesktop(), std::optional<QString>(QStringLiteral("WinSta0\\Default")));
    const auto session = inspector.currentSessionId();
    // Having no session is accepted, as the test may run outside a login; a session that is
    // reported must consist of digits.
    if (session) {
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+$")).match(*session).hasMatch());
    }
}

HALVARD_TEST_MAIN(TestEnvironmentInspector)
#include "test_environmentinspector.moc"
