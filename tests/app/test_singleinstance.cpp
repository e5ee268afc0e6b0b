#include "core/ipcclient.h"
#include "core/ipcprotocol.h"
#include "core/ipcserver.h"

#include "support/processrunner.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>
#include <vector>

#include <sys/resource.h>

using StringMap = QMap<QString, QString>;

namespace {

// The start record goes to the remote logger only; this line of the deferred start-up follows the
// site check.
const QString kStarted = QStringLiteral("The python API is");

QString halvard()
{
    return TestSupport::programPath(QStringLiteral("halvard"));
}

} // namespace

// A second console hands its launch request to the first and ends; the exit codes and what the
// first one receives.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(!QFile::exists(IpcClient::serverName())); }

    // The test plays the running console, so the packets can be checked field by field.
    void secondStartHandsOver_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("action");
        QTest::addColumn<StringMap>("actionArgs");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("launch url") << QStringList{"--url", "hlvd://h.example/p?x=1"}
                                    << QUrl("https://h.example/p?x=1") << "" << StringMap{}
                                    << "Sticky URL has been sent, exiting";
        QTest::newRow("activation") << QStringList{} << QUrl() << "" << StringMap{} << "Connected to IPC server";
        QTest::newRow("new session") << QStringList{"--action", "CreateNewSession", "--action-args", "x=1"} << QUrl()
                                     << "CreateNewSession" << StringMap{} << "action packet sent";
        QTest::newRow("activate session")
            << QStringList{"--action", "ActivateZeruvev", "--action-args", "ID=12"} << QUrl() << "ActivateZeruvev"
            << StringMap{{"ID", "12"}} << "action packet sent";
    }
    void secondStartHandsOver()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QUrl, url);
        QFETCH(QString, action);
        QFETCH(StringMap, actionArgs);
        QFETCH(QString, logLine);
        IpcServer server(nullptr, false);
        QVERIFY(server.start());
        QSignalSpy urls(&server, &IpcServer::stickyLaunchPacketReceived);
        QSignalSpy activations(&server, &IpcServer::activationRequested);
        QSignalSpy actions(&server, &IpcServer::actionTriggered);

        TestSupport::ProcessRunner second(halvard());
        QVERIFY(second.start(arguments));
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(second.output().contains(logLine), qPrintable(second.output()));
        QVERIFY(!second.output().contains(kStarted));

        QTRY_COMPARE_WITH_TIMEOUT(urls.count() + activations.count() + actions.count(), 1, TestSupport::stateTimeout());
        if (url.isValid())
            QCOMPARE(urls.at(0).at(0).value<IpcProtocol::StickyLaunch>().url, url);
        else if (action.isEmpty())
            QCOMPARE(activations.count(), 1);
        else {
            // Action mode ends through the controller, without the normal end's lines.
            QVERIFY(!second.output().contains(QStringLiteral("Application finished, result:")));
            QCOMPARE(actions.at(0).at(0).toString(), action);
            QCOMPARE(actions.at(0).at(1).value<StringMap>(), actionArgs);
        }
    }

    void invalidActionsEndWithOne_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown action") << QStringList{"--action", "Nope"};
        QTest::newRow("missing id") << QStringList{"--action", "ActivateZeruvev"};
        QTest::newRow("malformed arguments") << QStringList{"--action", "ActivateZeruvev", "--action-args", "ID"};
    }
    void invalidActionsEndWithOne()
    {
        QFETCH(QStringList, arguments);
        IpcServer server(nullptr, false);
        QVERIFY(server.start());
        QSignalSpy connections(&server, &IpcServer::triggerInitialGetVideoRect);
        TestSupport::ProcessRunner second(halvard());
        QVERIFY(second.start(arguments));
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(!second.output().contains(QStringLiteral("Application finished, result:")));
        QCOMPARE(connections.count(), 0);
    }

    void actionWithoutConsoleEndsWithZero()
    {
        TestSupport::ProcessRunner second(halvard());
        QVERIFY(second.start({QStringLiteral("--action"), QStringLiteral("CreateNewSession")}));
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(second.output().contains(QStringLiteral("IPC client error: QLocalSocket::ServerNotFoundError")),
                 qPrintable(second.output()));
        QVERIFY(!second.output().contains(kStarted));
    }

    // Two real consoles: the second hands its launch URL over and ends; only scheme and host of
    // the URL reach either log.
    void realConsolesHandOver()
    {
        TestSupport::ProcessRunner first(halvard());
        // The first console starts with its URL, so the URL must lie on the console's site.
        QVERIFY(first.start(
            { QStringLiteral("--url"), QStringLiteral("hlvd://console.production.invalid/?code=secret0") }));
        QVERIFY2(first.waitForOutput(QStringLiteral("full ServiceName is")), qPrintable(first.output()));
        const QString firstStart = first.output();
        QVERIFY(firstStart.indexOf(QStringLiteral("IPC client error:")) < firstStart.indexOf(kStarted));
        QVERIFY(firstStart.contains(QStringLiteral("The python API is disabled")));

        TestSupport::ProcessRunner second(halvard());
        QVERIFY(second.start({QStringLiteral("--url"), QStringLiteral("tessalypellar://g.example/p?token=secret1")}));
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.output().contains(QStringLiteral("Sticky URL has been sent, exiting")));
        QVERIFY2(first.waitForOutput(QStringLiteral("received sticky packet from IPC: url=https://g.example")),
                 qPrintable(first.output()));

        TestSupport::ProcessRunner third(halvard());
        QVERIFY(third.start({}));
        QVERIFY(third.waitForFinished());
        QCOMPARE(third.exitCode(), 0);

        first.terminate();
        QVERIFY(first.waitForFinished());
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!first.output().contains(QStringLiteral("secret")));
        QVERIFY(!second.output().contains(QStringLiteral("secret")));
        QVERIFY(!first.output().contains(QStringLiteral("Cannot start IPC server")));
    }

    // Every start writes a log of its own and trims the folder, a start that only hands over too:
    // the running console's log survives any number of them, whole.
    void handOverStartsKeepTheRunningConsolesLog()
    {
        TestSupport::ProcessRunner first(halvard());
        QVERIFY(first.start({}));
        QVERIFY2(first.waitForOutput(QStringLiteral("full ServiceName is")), qPrintable(first.output()));
        static const QRegularExpression opened(QStringLiteral("Opening log file: \"([^\"]+)\""));
        const QString firstLog = opened.match(first.output()).captured(1);
        QVERIFY2(QFile::exists(firstLog), qPrintable(first.output()));

        for (int i = 0; i < 11; ++i) {
            TestSupport::ProcessRunner second(halvard());
            QVERIFY(second.start({ QStringLiteral("--url"), QStringLiteral("hlvd://h.example/?n=%1").arg(i) }));
            QVERIFY(second.waitForFinished());
            QVERIFY2(second.output().contains(QStringLiteral("Sticky URL has been sent, exiting")),
                qPrintable(second.output()));
        }
        QVERIFY(QFile::exists(firstLog));
        QVERIFY(first.waitForOutput(QStringLiteral("received sticky packet from IPC: url=https://h.example")));
        first.terminate();
        QVERIFY(first.waitForFinished());

        QFile file(firstLog);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray log = file.readAll();
        QVERIFY(log.contains("Application version:"));
        QCOMPARE(log.count("received sticky packet from IPC"), 11);
        QVERIFY2(log.contains("[Info][default]: Exiting\r\n"), log.constData());
    }

    // A console short of descriptors and flooded with idle connections keeps listening, says so
    // once, and still takes a hand-over.
    void floodedConsoleStillTakesAHandOver()
    {
        // The sanitizers' runtime opens a pipe to probe memory at each new type check and report;
        // in a process left without descriptors on purpose it reports a fault that is not there.
        if (TestSupport::sanitizedBuild())
            QSKIP("the sanitizers need free descriptors in the console");
        TestSupport::ProcessRunner first(halvard());
        QVERIFY(first.start({}));
        QVERIFY2(first.waitForOutput(QStringLiteral("full ServiceName is")), qPrintable(first.output()));
        // The console's web engine needs its descriptors to start: the console runs short of them
        // only once its page has loaded, a few descriptors above what it then holds.
        QVERIFY2(first.waitForOutput(QStringLiteral("load finished: id=0")), qPrintable(first.output()));
        const pid_t pid = pid_t(first.process().processId());
        const rlim_t inUse = rlim_t(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files).size());
        rlimit previous {};
        QCOMPARE(::prlimit(pid, RLIMIT_NOFILE, nullptr, &previous), 0);
        const rlimit limit { inUse + 8, previous.rlim_max };
        QCOMPARE(::prlimit(pid, RLIMIT_NOFILE, &limit, nullptr), 0);

        std::vector<std::unique_ptr<QLocalSocket>> flood;
        for (int i = 0; i < 200; ++i) {
            flood.push_back(std::make_unique<QLocalSocket>());
            flood.back()->connectToServer(IpcClient::serverName());
        }
        QVERIFY2(first.waitForOutput(QStringLiteral("cannot accept a connection, still listening")),
            qPrintable(first.output().right(3000)));

        TestSupport::ProcessRunner second(halvard());
        QVERIFY(second.start({ QStringLiteral("--url"), QStringLiteral("hlvd://h.example/flood") }));
        QVERIFY(second.waitForFinished());
        QVERIFY2(second.output().contains(QStringLiteral("Sticky URL has been sent, exiting")),
            qPrintable(second.output()));
        QVERIFY2(first.waitForOutput(QStringLiteral("received sticky packet from IPC: url=https://h.example")),
            qPrintable(first.output().right(3000)));
        QCOMPARE(first.output().count(QStringLiteral("cannot accept a connection")), 1);
        flood.clear();
        // The web engine's shut-down needs descriptors of its own again.
        QCOMPARE(::prlimit(pid, RLIMIT_NOFILE, &previous, nullptr), 0);
        first.terminate();
        QVERIFY(first.waitForFinished());
        QCOMPARE(first.exitCode(), 0);
    }

    // A crash leaves the socket and the lock behind; the next console clears both.
    void aCrashedConsoleLeavesNoObstacle()
    {
        {
            TestSupport::ProcessRunner crashed(halvard());
            QVERIFY(crashed.start({}));
            // The socket exists once the server reports its name.
            QVERIFY(crashed.waitForOutput(QStringLiteral("full ServiceName is")));
            crashed.kill();
            QVERIFY(crashed.waitForFinished());
        }
        QVERIFY(QFile::exists(IpcClient::serverName()));

        TestSupport::ProcessRunner next(halvard());
        QVERIFY(next.start({}));
        QVERIFY2(next.waitForOutput(QStringLiteral("full ServiceName is")), qPrintable(next.output()));

        TestSupport::ProcessRunner second(halvard());
        QVERIFY(second.start({QStringLiteral("--url"), QStringLiteral("hlvd://h.example/")}));
        QVERIFY(second.waitForFinished());
        QVERIFY(second.output().contains(QStringLiteral("Sticky URL has been sent, exiting")));
        next.terminate();
        QVERIFY(next.waitForFinished());
    }
};

HALVARD_TEST_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
