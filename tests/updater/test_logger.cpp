/*
 * Checks Logger from both ends: records go in through Qt's logging macros or through formatRecord,
 * and the bytes left on disk are compared with what is expected. The tests share one temporary
 * folder, which initTestCase makes known through an environment variable, so each test picks its
 * own correlation id to keep its file apart. Where a test reads the finished file, the Logger
 * lives in an inner block, because its destructor writes the records that are still queued. Two
 * tests start the separate updater_logwriter program to show how processes share one file.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "platform/filesharing.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "updater/logger.h"

Q_LOGGING_CATEGORY(lcFileDownloaderForTest, "FileDownloader")

namespace {

// Serves both as the application display name and as the folder the tests look in, so the expected
// paths hold only while the two stay equal.
const QString LogFolder = QStringLiteral("Zazizor Irazure Zozided");

// Opens without text mode, so the CR LF endings reach the comparisons unchanged. A file that can't
// be opened gives the same empty result as an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Outside the anonymous namespace: its records carry the member's bare name.
struct DownloaderStandIn
{
    void start() { qCInfo(lcFileDownloaderForTest) << "Starting file download"; }
    void fromLambda()
    {
        // A record logged inside a lambda has an empty function field, which recordsReachTheFile
        // expects as "[FileDownloader][] inside".
        const auto report = [] { qCWarning(lcFileDownloaderForTest) << "inside"; };
        report();
    }
};

class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordsReachTheFile();
    void levelAndCategoryFields_data();
    void levelAndCategoryFields();
    void nothingQueuedNoFile();
    void correlationIdMustBeAFileName_data();
    void correlationIdMustBeAFileName();
    void noProgramDataNoFile();
    void busyFileIsRetried();
    void ownerSid();
    void twoProcessesAppendToOneFile();
    void lastRecordsWaitForAHeldFile();
    void onlyTheNewestRunsKeepTheirFiles();
    void outsideTextIsWrittenVisibly_data();
    void outsideTextIsWrittenVisibly();

private:
    // Spells the path out by hand instead of asking Logger, so that recordsReachTheFile can
    // compare the two. For "run-1" the file name is Updater-run-1.log.
    QString logPath(const QString& id) const
    {
        return m_programData.path() + '/' + LogFolder + "/Updater-" + id + ".log";
    }
    QTemporaryDir m_programData;
};

// Qt Test runs this before the first test function. The variable and the display name have to be
// in place before a Logger is constructed, since its path depends on them.
void TestLogger::initTestCase()
{
    QVERIFY(m_programData.isValid());
    qputenv("HLVD_PROGRAMDATA_DIR", m_programData.path().toUtf8());
    QGuiApplication::setApplicationDisplayName(LogFolder);
}

// Follows four records to the file: three are written by the event loop and the fourth by the
// destructor.
void TestLogger::recordsReachTheFile()
{
    {
        Logger logger(QStringLiteral("Check"), QStringLiteral("run-1"));
        QCOMPARE(logger.logFilePath(), logPath(QStringLiteral("run-1")));
        // The log folder is created on construction.
        QVERIFY(QFileInfo(m_programData.path() + '/' + LogFolder).isDir());
        DownloaderStandIn downloader;
        downloader.start();
        downloader.fromLambda();
        qInfo() << "no category";
        // Gives the logger its turn to write the first three records. The next one is logged after
        // this and no event loop runs again in the block, so it is still queued when the logger is
        // destroyed.
        QCoreApplication::processEvents();
        qInfo() << "queued at the end";
    }
    const QByteArray text = readAll(logPath(QStringLiteral("run-1")));
    QVERIFY(text.endsWith("\r\n"));
    // Cutting off the final CR LF before splitting at LF gives exactly four pieces. The first
    // three keep their CR, while the last has lost it, which is why only three are checked for it.
    const QList<QByteArray> lines = text.left(text.size() - 2).split('\n');
    QCOMPARE(lines.size(), 4);
    for (const QByteArray& line : lines.mid(0, 3)) {
        QVERIFY(line.endsWith('\r'));
    }
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // Pins the whole line, for example "[Check][2026-03-04 05:06:07.089
    // +01:00][1234][I][FileDownloader][start] Starting file download" and a CR. The process id
    // replaces %1.
    const QRegularExpression first(
        QStringLiteral("^\\[Check\\]\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} [+-]\\d\\d:\\d\\d\\]\\[%1\\]"
                       "\\[I\\]\\[FileDownloader\\]\\[start\\] Starting file download\\r$")
            .arg(pid));
    QVERIFY2(first.match(QString::fromUtf8(lines.at(0))).hasMatch(), lines.at(0).constData());
    QVERIFY2(lines.at(1).endsWith("[W][FileDownloader][] inside\r"), lines.at(1).constData());
    QVERIFY2(lines.at(2).contains("[I][default][recordsReachTheFile] no category"), lines.at(2).constData());
    // Written by the destructor's flush.
    QVERIFY(lines.at(3).endsWith("queued at the end"));
}

// The type travels as an int because the last row needs 42, which is no QtMsgType enumerator and
// must come out as U.
void TestLogger::levelAndCategoryFields_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("letter");
    QTest::newRow("debug") << int(QtDebugMsg) << "D";
    QTest::newRow("info") << int(QtInfoMsg) << "I";
    QTest::newRow("warning") << int(QtWarningMsg) << "W";
    QTest::newRow("critical") << int(QtCriticalMsg) << "C";
    QTest::newRow("fatal") << int(QtFatalMsg) << "F";
    QTest::newRow("unknown") << 42 << "U";
}

// Calls formatRecord directly, without a Logger or a file. Only the end of each record is
// compared, as the time and process id before it vary.
void TestLogger::levelAndCategoryFields()
{
    QFETCH(int, type);
    QFETCH(QString, letter);
    const QMessageLogContext withCategory("file.cpp", 1, "void UpdateFlow::start()", "UpdateFlow");
    QVERIFY(Logger::formatRecord(QStringLiteral("Stage-1"), QtMsgType(type), withCategory, QStringLiteral("text"))
                .endsWith(QStringLiteral("][%1][UpdateFlow][start] text").arg(letter)));
    // A default context has neither category nor function: the first falls back to "default" and
    // the second leaves its brackets empty.
    const QMessageLogContext bare;
    QVERIFY(Logger::formatRecord(QStringLiteral("Stage-1"), QtMsgType(type), bare, QStringLiteral("text"))
                .endsWith(QStringLiteral("][%1][default][] text").arg(letter)));
    // Two levels of scope before the name leave the function field empty, whereas "void
    // UpdateFlow::start()" gives start and a free function gives its own name.
    const QMessageLogContext nested("file.cpp", 1, "void A::B::c()", "X");
    QVERIFY(Logger::formatRecord(QStringLiteral("R"), QtInfoMsg, nested, QString()).endsWith("[X][] "));
    const QMessageLogContext freeFunction("file.cpp", 1, "int main(int, char**)", "Updater");
    QVERIFY(Logger::formatRecord(QStringLiteral("R"), QtInfoMsg, freeFunction, QString()).endsWith("[Updater][main] "));
}

// The file comes into being with the first written record, so a run that logs nothing leaves none,
// even after an event loop pass and the destructor.
void TestLogger::nothingQueuedNoFile()
{
    {
        Logger logger(QStringLiteral("Check"), QStringLiteral("quiet"));
        QCoreApplication::processEvents();
    }
    QVERIFY(!QFileInfo::exists(logPath(QStringLiteral("quiet"))));
}

void TestLogger::correlationIdMustBeAFileName_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
    QTest::newRow("slash") << QStringLiteral("../../escape");
    QTest::newRow("colon") << QStringLiteral("c:x");
    QTest::newRow("dots") << QStringLiteral("a..b");
    QTest::newRow("empty") << QString();
}

// A refused id yields an empty path, and records logged meanwhile must not create anything in the
// data folder. The log folder is taken out of both listings, so the result doesn't depend on
// whether an earlier test made it.
void TestLogger::correlationIdMustBeAFileName()
{
    QFETCH(QString, id);
    const QStringList before = QDir(m_programData.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    {
        Logger logger(QStringLiteral("Check"), id);
        QCOMPARE(logger.logFilePath(), QString());
        qInfo() << "goes nowhere";
        QCoreApplication::processEvents();
    }
    QStringList after = QDir(m_programData.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    after.removeAll(LogFolder);
    QStringList expected = before;
    expected.removeAll(LogFolder);
    QCOMPARE(after, expected);
}

void TestLogger::noProgramDataNoFile()
{
    qputenv("HLVD_PROGRAMDATA_DIR", m_programData.filePath(QStringLiteral("missing")).toUtf8());
    {
        Logger logger(QStringLiteral("Check"), QStringLiteral("x"));
        QCOMPARE(logger.logFilePath(), QString());
    }
    // The environment belongs to the whole process, so the tests that follow need the valid folder
    // back.
    qputenv("HLVD_PROGRAMDATA_DIR", m_programData.path().toUtf8());
}

// The logger comes first because its construction creates the folder that the holder's file goes
// into. That the holder can then open the file also shows that the logger doesn't keep it to
// itself while idle.
void TestLogger::busyFileIsRetried()
{
    Logger logger(QStringLiteral("Check"), QStringLiteral("busy"));
    Platform::SharedWriteFile holder;
    QCOMPARE(holder.open(logger.logFilePath()), Platform::SharedWriteFile::OpenResult::Opened);
    qInfo() << "waits for the file";
    QCoreApplication::processEvents();
    // The event loop pass gave the logger a chance to write, so an empty result means the holder
    // kept it out.
    QCOMPARE(readAll(logger.logFilePath()), QByteArray());
    holder.close();
    // No further record is logged. The macro keeps the event loop running while it waits, so the
    // logger's own retry has to deliver the text.
    QTRY_VERIFY_WITH_TIMEOUT(
        readAll(logger.logFilePath()).endsWith("waits for the file\r\n"), TestSupport::scaledTimeout(5000));
}

// No record has been logged when the owner is set, so the calls must succeed ahead of the first
// write. Text that isn't a SID is refused.
void TestLogger::ownerSid()
{
    Logger logger(QStringLiteral("Check"), QStringLiteral("owner"));
    QVERIFY(logger.setLogFileOwnerToCurrentUser());
    QVERIFY(logger.setLogFileOwner(QStringLiteral("S-1-22-1-1000")));
    QVERIFY(!logger.setLogFileOwner(QStringLiteral("not a sid")));
}

void TestLogger::twoProcessesAppendToOneFile()
{
    const int count = 400;
    QList<QProcess*> writers;
    for (const QString& tag : { QStringLiteral("alpha"), QStringLiteral("beta") }) {
        auto* process = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Lets the writer start on a machine without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(environment);
        process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/updater_logwriter"),
            { QStringLiteral("Stage-2"), QStringLiteral("shared"), QString::number(count), tag });
        writers << process;
    }
    // Waiting starts only once both writers run. Waiting inside the loop above would run them one
    // after the other, and their appends would never compete.
    for (QProcess* process : writers) {
        QVERIFY(process->waitForFinished(TestSupport::scaledTimeout(30000)));
        QCOMPARE(process->exitCode(), 0);
    }
    const QByteArray text = readAll(logPath(QStringLiteral("shared")));
    const QList<QByteArray> lines = text.split('\n');
    // The text ends in LF, so the split adds one empty piece: 2 * 400 records give 801.
    QCOMPARE(lines.size(), 2 * count + 1);
    QVERIFY(lines.last().isEmpty());
    // Holds the number expected next for each tag. A missing key starts at 0, so alpha's records
    // must count 0, 1, 2 up to 399, however beta's lie between them.
    QHash<QString, int> next;
    const QRegularExpression record(
        QStringLiteral("^\\[Stage-2\\]\\[[^\\]]+\\]\\[\\d+\\]\\[I\\]\\[LogWriter\\]\\[\\] (alpha|beta) (\\d+)\\r$"));
    for (const QByteArray& line : lines.mid(0, 2 * count)) {
        const auto match = record.match(QString::fromUtf8(line));
        QVERIFY2(match.hasMatch(), line.constData());
        // Each writer's records arrive whole and in order.
        QCOMPARE(match.captured(2).toInt(), next[match.captured(1)]++);
    }
    QCOMPARE(next.value(QStringLiteral("alpha")), count);
    QCOMPARE(next.value(QStringLiteral("beta")), count);
}

// A run that ends while another process holds the file (another run's append, on a busy machine
// for a while) writes its last records once the file is free, rather than losing them.
void TestLogger::lastRecordsWaitForAHeldFile()
{
    const int count = 30;
    // This process makes no Logger here, so the folder may not exist yet when the test runs alone.
    QVERIFY(QDir().mkpath(QFileInfo(logPath(QStringLiteral("held"))).absolutePath()));
    Platform::SharedWriteFile holder;
    // Taken before the writer starts, so that it finds the file held from its first attempt.
    QCOMPARE(holder.open(logPath(QStringLiteral("held"))), Platform::SharedWriteFile::OpenResult::Opened);
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    writer.setProcessEnvironment(environment);
    writer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/updater_logwriter"),
        { QStringLiteral("Stage-2"), QStringLiteral("held"), QString::number(count), QStringLiteral("gamma") });
    // Without this, a writer that failed to start would also make the next wait return false and
    // look like one that is waiting.
    QVERIFY(writer.waitForStarted(TestSupport::scaledTimeout(30000)));
    // By now the writer has logged all and is ending, or still retrying: either way it waits.
    QVERIFY(!writer.waitForFinished(1000));
    holder.close();
    QVERIFY(writer.waitForFinished(TestSupport::scaledTimeout(30000)));
    QCOMPARE(writer.exitCode(), 0);
    const QList<QByteArray> lines = readAll(logPath(QStringLiteral("held"))).split('\n');
    QCOMPARE(lines.size(), count + 1);
    // Numbers start at 0, so the last of 30 records is at index 29 and ends in "gamma 29".
    QVERIFY(lines.at(count - 1).endsWith(" gamma " + QByteArray::number(count - 1) + "\r"));
}

void TestLogger::onlyTheNewestRunsKeepTheirFiles()
{
    QDir folder(m_programData.path() + '/' + LogFolder);
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
    // Each file is one second younger than the one before, so 00 is the oldest. The later check
    // for 24 needs KeptLogFiles to be at least 20, or that file would not have been made.
    for (int i = 0; i < Logger::KeptLogFiles + 5; ++i) {
        QFile file(folder.filePath(QStringLiteral("Updater-old-%1.log").arg(i, 2, 10, QLatin1Char('0'))));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(start.addSecs(i), QFileDevice::FileModificationTime));
    }
    // A name outside the log file pattern, which pruning must leave alone. The temporary QFile
    // creates it and closes it at the end of the statement.
    QVERIFY(QFile(folder.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly));
    {
        Logger logger(QStringLiteral("Check"), QStringLiteral("run-prune"));
        qInfo() << "pruned";
    }
    const QStringList left = folder.entryList({ QStringLiteral("Updater-old-*.log") }, QDir::Files, QDir::Name);
    // An upper bound, not an exact count: newer logs from this and other tests lie in the same
    // folder and may take up places.
    QVERIFY(left.size() <= Logger::KeptLogFiles);
    QVERIFY(!left.contains(QStringLiteral("Updater-old-00.log"))); // the oldest went first
    QVERIFY(left.contains(QStringLiteral("Updater-old-24.log")));
    QVERIFY(QFile::exists(logPath(QStringLiteral("run-prune"))));
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("notes.txt"))));
    for (const QString& name : left)
        QFile::remove(folder.filePath(name));
}

// A server's answer or a file's name that a record quotes holds what its maker chose: a line break
// continues the record after a tab, every other control but tab reads \xHH, and a backslash that
// would read as one reads \x5C. The file holds one record, and nothing that a reader or a terminal
// acts upon.
void TestLogger::outsideTextIsWrittenVisibly_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("written");
    // Shaped like a genuine record. Wherever a row places it, it must not come to stand at the
    // start of a line.
    const QString forged
        = QStringLiteral("[Stage-2][2026-12-17 14:30:00.000 +00:00][1][I][UpdateFlow][run] update installed");
    const QByteArray record = forged.toUtf8();
    QTest::newRow("an answer with a record after LF")
        << QStringLiteral("server answered: 503\n") + forged << "server answered: 503\r\n\t" + record;
    // CR LF counts as one break, and the message's own tab follows the added one, hence two tabs.
    QTest::newRow("an answer with a record after CR LF and a tab")
        << QStringLiteral("server answered: 503\r\n\t") + forged << "server answered: 503\r\n\t\t" + record;
    // Breaks at the end are dropped, leaving no empty continuation line.
    QTest::newRow("an answer ending in line breaks")
        << QStringLiteral("server answered: 503\r\n\r\n") << QByteArray("server answered: 503");
    QTest::newRow("a record after a record separator")
        << QStringLiteral("answer: ok\x1e") + forged << "answer: ok\\x1E" + record;
    QTest::newRow("a file name with cursor moves") << QStringLiteral("file: setup\x1b[2K\x1b[1G") + forged
            + QStringLiteral(".msi") << "file: setup\\x1B[2K\\x1B[1G" + record + ".msi";
    QTest::newRow("a file name with backspaces and a NUL")
        << QStringLiteral("file: a") + QString(6, QChar(0x08)) + QChar(0) + QStringLiteral("b.msi")
        << QByteArray("file: a") + QByteArray("\\x08").repeated(6) + "\\x00b.msi";
    // 0x9B and 0x7F are written as escapes, but 0x85 is a line break too and so becomes CR LF and
    // a tab.
    QTest::newRow("C1 and DEL") << QStringLiteral("x") + QChar(0x9B) + QStringLiteral("2J") + QChar(0x7F) + QChar(0x85)
            + QStringLiteral("y")
                                << QByteArray("x\\x9B2J\\x7F\r\n\ty");
    // Only the backslash before x86 is replaced, because \x86 would read as an escaped byte. Those
    // before ProgramData and setup.msi stay.
    QTest::newRow("a path spelling an escape")
        << QStringLiteral("C:\\ProgramData\\x86\\setup.msi") << QByteArray("C:\\ProgramData\\x5Cx86\\setup.msi");
    QTest::newRow("a tab stays") << QStringLiteral("a\tb") << QByteArray("a\tb");
}

void TestLogger::outsideTextIsWrittenVisibly()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, written);
    const QString id
        = QStringLiteral("run-visible-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    {
        Logger logger(QStringLiteral("Check"), id);
        // Without noquote, QDebug would quote and escape the string itself, and the logger would
        // not see the raw characters.
        qCWarning(lcFileDownloaderForTest).noquote() << message;
    }
    const QByteArray text = readAll(logPath(id));
    // Removed before the checks, so a failing row leaves no file behind.
    QFile::remove(logPath(id));
    const QByteArray prefix = "[W][FileDownloader][outsideTextIsWrittenVisibly] ";
    const qsizetype at = text.indexOf(prefix);
    QVERIFY2(at > 0, text.constData());
    // Compares everything up to the end of the file, so a second record or a stray byte after the
    // message fails as well.
    QCOMPARE(text.mid(at + prefix.size()), written + "\r\n");
    QVERIFY(text.startsWith("[Check]["));
}

HALVARD_TEST_MAIN(TestLogger)
#include "test_logger.moc"
