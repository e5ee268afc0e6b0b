// The log folder as real consoles and hand-over starts share it: a start that only hands its command
// line to the running console keeps its lines apart and takes none of the places kept for consoles'
// logs, so the log of a console that ended is still there after any number of them.
#include "core/logging.h"

#include "support/processrunner.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The console's start-up reaches this line once it is the running console.
const QString kStarted = QStringLiteral("full ServiceName is");

QString halvard()
{
    return TestSupport::programPath(QStringLiteral("halvard"));
}

QString openedLog(const TestSupport::ProcessRunner& process)
{
    static const QRegularExpression opened(QStringLiteral("Opening log file: \"([^\"]+)\""));
    return opened.match(process.output()).captured(1);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestHandOverLogs : public QObject
{
    Q_OBJECT

private slots:
    void consoleLogOutlastsHandOvers()
    {
        TestSupport::ProcessRunner first(halvard());
        QVERIFY(first.start({}));
        QVERIFY2(first.waitForOutput(kStarted), qPrintable(first.output()));
        const QString firstLog = openedLog(first);
        QVERIFY2(QFile::exists(firstLog), qPrintable(first.output()));
        const QDir logs = QFileInfo(firstLog).absoluteDir();

        // Launch URLs and command-line actions, as a day's work hands them over.
        constexpr int HandOvers = 20;
        QStringList handOverLogs;
        for (int i = 0; i < HandOvers; ++i) {
            TestSupport::ProcessRunner second(halvard());
            const QStringList arguments = i % 5 == 4
                ? QStringList { QStringLiteral("--action"), QStringLiteral("CreateNewSession") }
                : QStringList { QStringLiteral("--url"), QStringLiteral("hlvd://h.example/?n=%1").arg(i) };
            QVERIFY(second.start(arguments));
            QVERIFY(second.waitForFinished());
            QCOMPARE(second.exitCode(), 0);
            QVERIFY2(second.output().contains(QStringLiteral("Log file of this hand-over start moved to:")),
                qPrintable(second.output()));
            handOverLogs << QFileInfo(openedLog(second)).fileName();
        }
        QVERIFY(first.waitForOutput(QStringLiteral("received sticky packet from IPC: url=https://h.example")));
        first.terminate();
        QVERIFY(first.waitForFinished());

        TestSupport::ProcessRunner next(halvard());
        QVERIFY(next.start({}));
        QVERIFY2(next.waitForOutput(kStarted), qPrintable(next.output()));
        const QByteArray log = readAll(firstLog);
        QVERIFY2(log.contains("Application version:"), qPrintable(firstLog));
        QVERIFY(log.contains("[Info][default]: Exiting\r\n"));
        // The hand-overs' lines are kept apart, the newest of them.
        const QStringList consoles = logs.entryList({ QStringLiteral("hlvd-*.log") }, QDir::Files);
        QCOMPARE(consoles.size(), 2);
        const QDir apart(logs.filePath(QLatin1String(Logging::kHandOverLogFolder)));
        const QStringList kept = apart.entryList({ QStringLiteral("hlvd-*.log") }, QDir::Files, QDir::Name);
        QCOMPARE(kept.size(), Logging::kKeptLogFiles);
        QCOMPARE(kept, handOverLogs.mid(HandOvers - Logging::kKeptLogFiles));
        QVERIFY(readAll(apart.filePath(kept.last())).contains("Log file of this hand-over start moved to:"));
        next.terminate();
        QVERIFY(next.waitForFinished());
        QCOMPARE(next.exitCode(), 0);
    }
};

HALVARD_TEST_MAIN(TestHandOverLogs)
#include "test_handoverlogs.moc"
