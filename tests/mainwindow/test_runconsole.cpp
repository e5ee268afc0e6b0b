// `make run` a second time from the same folder: the console of the first run comes to the front,
// and its settings and its stand-in back end stay as they are.
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

#include <csignal>
#include <sys/types.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool holdsSocket(const QString& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.toStdString(), error))
        if (entry.is_socket(error))
            return true;
    return false;
}

} // namespace

class TestRunConsole : public QObject
{
    Q_OBJECT

private slots:
    void secondRunBringsTheFirstConsoleForward()
    {
        // A build folder of the test's own, so that the run's private folders are the test's.
        QTemporaryDir build;
        QVERIFY(QDir(build.path()).mkpath(QStringLiteral("bin")));
        for (const QString& name : { QStringLiteral("halvard"), QStringLiteral("devbackend") })
            QVERIFY(QFile::link(TestSupport::programPath(name), build.filePath(QStringLiteral("bin/") + name)));
        QVERIFY(QFile::copy(QDir(qEnvironmentVariable("HALVARD_BINARY_DIR")).filePath(QStringLiteral("CMakeCache.txt")),
            build.filePath(QStringLiteral("CMakeCache.txt"))));
        // The console's single-instance socket in a folder of the test's own: no other console is met.
        QTemporaryDir runtime;
        const QString script = TestSupport::sourcePath(QStringLiteral("scripts/run-console"));
        const auto prepare = [&](TestSupport::ProcessRunner& run) {
            run.environment().insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        };

        TestSupport::ProcessRunner first(script);
        prepare(first);
        // However the test ends, the console of the first run ends, and with it the run and its back end.
        const QString consolePidFile = build.filePath(QStringLiteral("run-home/console.pid"));
        const auto endFirstRun = [&] {
            const qint64 console = readAll(consolePidFile).trimmed().toLongLong();
            if (console > 0)
                ::kill(pid_t(console), SIGTERM);
            return first.waitForFinished();
        };
        auto cleanUp = qScopeGuard([&] {
            if (first.process().state() != QProcess::NotRunning && !endFirstRun())
                first.kill();
        });
        QVERIFY(first.start({ build.path() }));
        QVERIFY2(first.waitForOutput(QStringLiteral("run-console: stand-in back end at")), qPrintable(first.output()));
        QVERIFY2(QTest::qWaitFor([&] { return holdsSocket(runtime.path()); }, TestSupport::stateTimeout()),
            qPrintable(first.output()));
        const QString settings = build.filePath(
            QStringLiteral("run-home/config/Tessaly/Vantorel Pellar Ridivav Zeruvev/settings.ini"));
        const QByteArray settingsBefore = readAll(settings);
        QVERIFY(settingsBefore.contains("Site=http://site.localhost:"));
        const QString address
            = QString::fromLatin1(readAll(build.filePath(QStringLiteral("run-home/devbackend.out"))).split('\n').value(0));
        const quint16 port = address.section(QLatin1Char(':'), -1).toUShort();
        QVERIFY2(port != 0, qPrintable(address));
        const int fronted = first.output().count(QStringLiteral("bringing to front"));

        TestSupport::ProcessRunner second(script);
        prepare(second);
        QVERIFY(second.start({ build.path() }));
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(second.output().contains(QStringLiteral("brought it to the front, its settings and back end are untouched")),
            qPrintable(second.output()));
        QVERIFY2(!second.output().contains(QStringLiteral("stand-in back end at")), qPrintable(second.output()));

        // The first console was asked to come forward, and everything of its run is as it was.
        QVERIFY2(QTest::qWaitFor(
                     [&] { return first.output().count(QStringLiteral("bringing to front")) > fronted; },
                     TestSupport::stateTimeout()),
            qPrintable(first.output()));
        QCOMPARE(readAll(settings), settingsBefore);
        QCOMPARE(first.process().state(), QProcess::Running);
        QTcpSocket backend;
        backend.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(backend.waitForConnected(TestSupport::stateTimeout()));
        QVERIFY(!first.output().contains(QStringLiteral("the console exited")));

        // The console ends as the system ends it; the run then stops its back end.
        QVERIFY(endFirstRun());
        QVERIFY2(first.output().contains(QStringLiteral("run-console: the console exited")), qPrintable(first.output()));
    }
};

HALVARD_TEST_MAIN(TestRunConsole)
#include "test_runconsole.moc"
