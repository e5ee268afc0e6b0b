#include "core/ipcclient.h"
#include "core/ipcprotocol.h"
#include "core/ipcserver.h"
#include "telemetry/database.h"

#include "support/processrunner.h"
#include "support/testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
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

QString captured(const QString& output, const QString& pattern)
{
    return QRegularExpression(pattern).match(output).captured(1);
}

QString dataPathOf(const TestSupport::ProcessRunner& console)
{
    return captured(console.output(), QStringLiteral("Application data path: \"([^\"]+)\""));
}

QString runOf(const TestSupport::ProcessRunner& console)
{
    return captured(console.output(), QStringLiteral("Correlation ID of the current instance: \"([^\"]+)\""));
}

QStringList runsIn(const QString& dataPath)
{
    return Telemetry::Database(dataPath, 1).getCorrelationIds();
}

std::size_t eventsOf(const QString& dataPath, const QString& run)
{
    return Telemetry::Database(dataPath, 1).getEventsByCorrelationId(run).size();
}

// A start that hands a launch URL over, with its wall time; empty when it did not hand over.
std::optional<qint64> handOverMs(int n, QString* output)
{
    QElapsedTimer timer;
    timer.start();
    TestSupport::ProcessRunner second(halvard());
    if (!second.start({ QStringLiteral("--url"), QStringLiteral("hlvd://h.example/?n=%1").arg(n) })
        || !second.waitForFinished())
        return std::nullopt;
    const qint64 ms = timer.elapsed();
    *output = second.output();
    if (second.exitCode() != 0 || !output->contains(QStringLiteral("Sticky URL has been sent, exiting")))
        return std::nullopt;
    return ms;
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
        const QString code = TestSupport::plantedValue("code");
        const QString token = TestSupport::plantedValue("token");
        TestSupport::ProcessRunner first(halvard());
        // The first console starts with its URL, so the URL must lie on the console's site.
        QVERIFY(first.start(
            { QStringLiteral("--url"), QStringLiteral("hlvd://console.production.invalid/?code=") + code }));
        QVERIFY2(first.waitForOutput(QStringLiteral("full ServiceName is")), qPrintable(first.output()));
        const QString firstStart = first.output();
        QVERIFY(firstStart.indexOf(QStringLiteral("IPC client error:")) < firstStart.indexOf(kStarted));
        QVERIFY(firstStart.contains(QStringLiteral("The python API is disabled")));

        TestSupport::ProcessRunner second(halvard());
        QVERIFY(second.start({QStringLiteral("--url"), QStringLiteral("tessalypellar://g.example/p?token=") + token}));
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
        for (const QString& planted : { code, token }) {
            QVERIFY(!first.output().contains(planted));
            QVERIFY(!second.output().contains(planted));
        }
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

    // A start that only hands over adds no run and applies no retention: the running console's
    // run and its events outlast any number of them.
    void handOversKeepTheRunningConsolesTelemetry()
    {
        TestSupport::ProcessRunner first(halvard());
        QVERIFY(first.start({}));
        QVERIFY2(first.waitForOutput(QStringLiteral("full ServiceName is")), qPrintable(first.output()));
        const QString dataPath = dataPathOf(first);
        const QString run = runOf(first);
        QVERIFY2(!dataPath.isEmpty() && !run.isEmpty(), qPrintable(first.output()));
        // The first collection comes one interval after the start.
        QTRY_VERIFY_WITH_TIMEOUT(eventsOf(dataPath, run) > 0, TestSupport::stateTimeout());
        const std::size_t events = eventsOf(dataPath, run);
        const QStringList runs = runsIn(dataPath);
        QVERIFY(runs.contains(run));

        for (int i = 0; i < 20; ++i) {
            QString output;
            QVERIFY2(handOverMs(i, &output), qPrintable(output));
            QVERIFY2(!output.contains(QStringLiteral("connectionName=Telemetry")), qPrintable(output));
        }
        QCOMPARE(runsIn(dataPath), runs);
        QVERIFY(eventsOf(dataPath, run) >= events);
        first.terminate();
        QVERIFY(first.waitForFinished());
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(runsIn(dataPath), runs);
        QVERIFY(eventsOf(dataPath, run) >= events);
    }

    // A hand-over never waits on the telemetry database: with its write lock held elsewhere (the
    // running console's collection, another start's clean-up) it takes no longer than without.
    void handOverDoesNotWaitOnTheTelemetryDatabase()
    {
        TestSupport::ProcessRunner first(halvard());
        QVERIFY(first.start({}));
        QVERIFY2(first.waitForOutput(QStringLiteral("full ServiceName is")), qPrintable(first.output()));
        const QString dataPath = dataPathOf(first);
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(dataPath + QStringLiteral("/telemetry.db")), TestSupport::stateTimeout());
        QString output;
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        writer.setDatabaseName(dataPath + QStringLiteral("/telemetry.db"));
        QVERIFY(writer.open());
        const auto closeWriter = qScopeGuard([&writer] {
            writer.close();
            writer = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        });
        // Free and held, alternating, so that a busy spell of the machine meets both sides alike; the
        // best of each side. A hand-over that waited on the lock would wait out SQLite's busy timeout,
        // seconds, on every held start.
        qint64 free = std::numeric_limits<qint64>::max();
        qint64 held = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 3; ++i) {
            const std::optional<qint64> freeMs = handOverMs(2 * i, &output);
            QVERIFY2(freeMs, qPrintable(output));
            free = std::min(free, *freeMs);
            QSqlQuery lock(writer);
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE;")));
            const std::optional<qint64> heldMs = handOverMs(2 * i + 1, &output);
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK;")));
            QVERIFY2(heldMs, qPrintable(output));
            held = std::min(held, *heldMs);
        }
        QVERIFY2(held < free + 2500, qPrintable(QStringLiteral("%1 ms against %2 ms").arg(held).arg(free)));
        first.terminate();
        QVERIFY(first.waitForFinished());
        QCOMPARE(first.exitCode(), 0);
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
