/*
 * Tests the service control functions and the starting of processes for a session with real child
 * processes. init gives each test its own service folder through an environment variable,
 * registerHost enters a small host program there, and cleanup stops it. The tests then follow the
 * host through its reported statuses and the file it writes. Starting and stopping finish later
 * than the calls that ask for them, so the results are polled with a time limit.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "platform/servicecontrol.h"
#include "platform/sessionprocess.h"
#include "support/processrunner.h"
#include "support/testmain.h"

namespace Scm = Platform::ServiceControl;
namespace Session = Platform::SessionProcess;

class TestServiceControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unknownAndStoppedServices();
    void startHandsOverTheArgumentsAndStopEndsTheService();
    void programStartedWithoutTheChannelIsNoService();
    void createProcessAsUserSplitsTheCommandLine();
    void sessionLeaderAndToken();

private:
    QString hostPath() const;
    bool registerHost();

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Found through an environment variable, which therefore has to be set when the test runs.
QString TestServiceControl::hostPath() const
{
    return QDir(qEnvironmentVariable("HALVARD_BINARY_DIR")).filePath(QStringLiteral("tests/platform/servicehost"));
}

// The second list is the environment handed to the host: the same service folder as here, and the
// file into which it writes the arguments it receives.
bool TestServiceControl::registerHost()
{
    return Scm::registerService(QStringLiteral("test-service"), { hostPath() },
        { { QStringLiteral("HLVD_SERVICE_DIR"), m_dir->path() },
            { QStringLiteral("SERVICE_HOST_OUTPUT"), m_dir->filePath(QStringLiteral("arguments")) } });
}

void TestServiceControl::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("HLVD_SERVICE_DIR", QFile::encodeName(m_dir->path()));
}

// The stop comes first, because the service is looked up in the folder that the variable names.
// Its result is ignored, since a test may have no running service.
void TestServiceControl::cleanup()
{
    Scm::controlService(QStringLiteral("test-service"), Scm::ControlStop);
    qunsetenv("HLVD_SERVICE_DIR");
}

void TestServiceControl::unknownAndStoppedServices()
{
    QCOMPARE(Scm::openManager(), 0u);
    QCOMPARE(Scm::openService(QStringLiteral("test-service")), Scm::ErrorServiceDoesNotExist);
    QCOMPARE(Scm::startService(QStringLiteral("test-service"), {}), Scm::ErrorServiceDoesNotExist);
    // A name with path parts is answered as unknown and not followed out of the service folder.
    QCOMPARE(Scm::startService(QStringLiteral("../test-service"), {}), Scm::ErrorServiceDoesNotExist);
    QVERIFY(registerHost());
    QCOMPARE(Scm::openService(QStringLiteral("test-service")), 0u);
    // Registered but not started: the service is known, yet there is nothing to stop.
    QCOMPARE(Scm::controlService(QStringLiteral("test-service"), Scm::ControlStop), Scm::ErrorServiceNotActive);

    // A registered program that cannot be started.
    QVERIFY(Scm::registerService(QStringLiteral("missing"), { m_dir->filePath(QStringLiteral("nothing")) }, {}));
    QVERIFY(Scm::startService(QStringLiteral("missing"), {}) != 0);

    // With a service folder that does not exist, opening the manager already fails.
    qputenv("HLVD_SERVICE_DIR", QFile::encodeName(m_dir->filePath(QStringLiteral("absent"))));
    QVERIFY(Scm::openManager() != 0);
}

void TestServiceControl::startHandsOverTheArgumentsAndStopEndsTheService()
{
    QVERIFY(registerHost());
    // Arguments that are easily damaged on the way: a backslash, blanks with quotes, an empty
    // string and non-ASCII letters.
    const QStringList arguments { QStringLiteral("--desktop"), QStringLiteral("winsta0\\default"),
        QStringLiteral("a b \"c\""), QString(), QStringLiteral("Grüße") };
    QCOMPARE(Scm::startService(QStringLiteral("test-service"), arguments), 0u);
    QVERIFY(QTest::qWaitFor(
        [] {
            const auto statuses = Scm::reportedStatuses(QStringLiteral("test-service"));
            return !statuses.isEmpty() && statuses.last().state == Scm::Running;
        },
        TestSupport::scaledTimeout(10000)));
    QFile output(m_dir->filePath(QStringLiteral("arguments")));
    QVERIFY(output.open(QIODevice::ReadOnly));
    // The service name comes first, like the program name in argv. The split gives exactly six
    // entries, including the empty one, so the host writes no line break at the end.
    QCOMPARE(QString::fromUtf8(output.readAll()).split(QLatin1Char('\n')),
        QStringList { QStringLiteral("test-service") } + arguments);

    QCOMPARE(Scm::startService(QStringLiteral("test-service"), {}), Scm::ErrorServiceAlreadyRunning);
    QCOMPARE(Scm::controlService(QStringLiteral("test-service"), Scm::ControlStop), 0u);
    // Control code 0 serves as a query here: it is sent repeatedly until the answer says that the
    // service is no longer active.
    QVERIFY(QTest::qWaitFor(
        [] { return Scm::controlService(QStringLiteral("test-service"), 0) == Scm::ErrorServiceNotActive; },
        TestSupport::scaledTimeout(10000)));
    const auto statuses = Scm::reportedStatuses(QStringLiteral("test-service"));
    // The four reports are start pending, running, stop pending and stopped. The second is not
    // compared here, because the wait above already saw it as the latest one.
    QCOMPARE(statuses.size(), 4);
    QCOMPARE(statuses.at(0).state, quint32(Scm::StartPending));
    QCOMPARE(statuses.at(0).checkPoint, 1u);
    QCOMPARE(statuses.at(2).state, quint32(Scm::StopPending));
    QCOMPARE(statuses.at(2).checkPoint, 2u);
    QCOMPARE(statuses.at(3).state, quint32(Scm::Stopped));
}

void TestServiceControl::programStartedWithoutTheChannelIsNoService()
{
    QProcess host;
    // Started directly, the host finds no service channel and must exit with 1.
    host.start(hostPath(), {});
    QVERIFY(host.waitForFinished(TestSupport::scaledTimeout(10000)));
    QCOMPARE(host.exitCode(), 1);
    // Nor does a forged channel variable without the socket make it one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HLVD_SERVICE_CHANNEL_FD"), QStringLiteral("3"));
    host.setProcessEnvironment(environment);
    host.start(hostPath(), {});
    QVERIFY(host.waitForFinished(TestSupport::scaledTimeout(10000)));
    QCOMPARE(host.exitCode(), 1);
    QVERIFY(Scm::reportedStatuses(QStringLiteral("test-service")).isEmpty());
}

void TestServiceControl::createProcessAsUserSplitsTheCommandLine()
{
    Session::Token token;
    QCOMPARE(Session::openProcessToken(quint32(QCoreApplication::applicationPid()), &token), 0u);
    const QString output = m_dir->filePath(QStringLiteral("split"));
    // The program, its options and its arguments each stand in quotes, and \" inside them means a
    // plain quote. %1 becomes the output path, which the shell takes as $0. The script prints each
    // remaining argument followed by a bar, so a b, q"x and the empty string give a b|q"x||.
    const QString commandLine
        = QStringLiteral(R"("/bin/sh" "-c" "printf '%s|' \"$@\" > \"$0\"" "%1" "a b" "q\"x" "")").arg(output);
    quint32 processId = 0;
    QCOMPARE(Session::createProcessAsUser(token, commandLine, QStringLiteral("winsta0\\default"), &processId), 0u);
    QVERIFY(processId != 0);
    // The call returns without waiting for the process, so the file is polled until it has
    // content.
    QVERIFY(QTest::qWaitFor([&] { return QFile(output).size() > 0; }, TestSupport::scaledTimeout(10000)));
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("a b|q\"x||"));

    // Only the default desktop is accepted. The next call, spelled with different capitals, gets
    // past this check and fails on its relative program path instead.
    QCOMPARE(Session::createProcessAsUser(
                 token, QStringLiteral("\"/bin/true\""), QStringLiteral("WinSta0\\Other"), &processId),
        Session::ErrorInvalidParameter);
    QCOMPARE(Session::createProcessAsUser(
                 token, QStringLiteral("\"relative\""), QStringLiteral("WinSta0\\Default"), &processId),
        Session::ErrorFileNotFound);
}

void TestServiceControl::sessionLeaderAndToken()
{
    quint32 leader = 0;
    QCOMPARE(Session::findSessionLeader(4294967294u, &leader), Session::FindResult::NotFound);
    Session::Token token;
    QCOMPARE(Session::openProcessToken(quint32(QCoreApplication::applicationPid()), &token), 0u);
    QCOMPARE(token.uid, getuid());
    // The number lies far above the largest pid that Linux assigns, so no such process can exist.
    QVERIFY(Session::openProcessToken(4294967294u, &token) != 0);
}

HALVARD_TEST_MAIN(TestServiceControl)
#include "test_servicecontrol.moc"
