/*
 * Tests crash reporting from the outside and the dump folder's housekeeping from the inside. Most
 * tests fill a temporary data folder, run the separate program crashchild on it and then look at
 * what is left: the exit status, the child's output, the files under crashes and the requests that
 * a local HTTP server received. Uploading takes two runs on the same folder: the first crashes and
 * leaves a dump, the second starts normally and sends it. The tests of limits call DumpStore
 * directly, with small bounds, and make a new store for each simulated start.
 */
#include "app/crashhandlersetup.h"
#include "core/appsettings.h"
#include "core/environment.h"

#include "crashhandler/dumpfile.h"
#include "crashhandler/dumpstore.h"
#include "platform/dataprotection.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testhttpserver.h"
#include "support/testmain.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using TestSupport::ProcessRunner;

namespace {

// The tests search for these bytes in the settings file, the output, the dump folder and the
// request address. The value holds only characters that URL encoding leaves alone, so the address
// can be compared with it as it stands.
const QByteArray kToken = "eyJhbGciOiJIUzI1NiJ9.c2VjcmV0LXRva2VuLWZvci10ZXN0cw.dGVzdC1zaWduYXR1cmU";
// Compared byte for byte with the copy beside the dump, and looked for in the body of the upload.
const QByteArray kLogContent = "[2026-12-14T09:00:00.000Z][info][default]: a log line\n";

// One run of the crash child. It can be moved but not copied, because it owns the runner.
struct Child
{
    std::unique_ptr<ProcessRunner> runner;
    // Empty until finishChild() has read it from the child's output.
    QString correlation;
};

// Starts the crash child; finishChild() waits for its end.
Child startChild(const QString& mode, const QString& dataPath, bool developerMode = false)
{
    // The environment has to be complete before start(), since a process gets its variables when
    // it is created.
    Child child{std::make_unique<ProcessRunner>(TestSupport::programPath(QStringLiteral("crashchild"))), {}};
    // The variable is removed as well as set, so that a value in the environment of the test run
    // cannot switch the child's mode.
    if (developerMode)
        child.runner->environment().insert(QStringLiteral("HLVD_DEVELOPER_MODE"), QStringLiteral("1"));
    else
        child.runner->environment().remove(QStringLiteral("HLVD_DEVELOPER_MODE"));
    // The sanitizers' own fault handlers would take the signals before the crash handler does.
    if (TestSupport::sanitizedBuild()) {
        // Options already set for the test run stay: the new ones are appended after a colon,
        // which separates the entries.
        const QString options = child.runner->environment().value(QStringLiteral("ASAN_OPTIONS"));
        child.runner->environment().insert(QStringLiteral("ASAN_OPTIONS"),
            options + QStringLiteral(":handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0"));
    }
    // The order is the one in which the child reads its arguments; with fewer than three it exits
    // with code 2. The log is the file that prepareDataFolder() writes.
    child.runner->start({mode, dataPath, dataPath + QStringLiteral("/halvard.log")});
    return child;
}

// A child that hangs is killed and fails the test.
void finishChild(Child& child)
{
    if (!child.runner->waitForFinished(90000))
        child.runner->kill();
    // The child prints this line before it sets anything up and flushes it with Qt::endl, so it
    // arrives even when the child crashes later. Without a match the captured text is empty.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("correlation=(\\S+)")).match(QString::fromUtf8(child.runner->standardOutput()));
    child.correlation = m.captured(1);
}

// Runs the crash child to its end.
Child runChild(const QString& mode, const QString& dataPath, bool developerMode = false)
{
    Child child = startChild(mode, dataPath, developerMode);
    finishChild(child);
    return child;
}

// In an INI file the part before the slash becomes the group, so the line itself starts with
// CrashDumpAccessToken= and the test of the stored form looks for that.
const QString kTokenKey = QStringLiteral("Backend/CrashDumpAccessToken");

// The token as the console stores it (sealed), or as a clear value that an older version left.
QString prepareDataFolder(const QTemporaryDir& dir, const QString& monitoringUrl = QString(), bool sealed = false)
{
    // The file is closed when the function returns, so the content is on disk before a child
    // starts.
    QFile log(dir.filePath(QStringLiteral("halvard.log")));
    if (log.open(QIODevice::WriteOnly))
        log.write(kLogContent);
    {
        // The inner block ends the life of this QSettings, which writes the file out before
        // AppSettings opens the same path below.
        QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("InstallationId"), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
        settings.setValue(QStringLiteral("Backend/MonitoringUrl"), monitoringUrl);
        if (!sealed)
            settings.setValue(kTokenKey, QString::fromLatin1(kToken));
    }
    // AppSettings seals the value on the way to the file. The child can open it only with the same
    // key, so this form relies on the key path that initTestCase() sets.
    if (sealed)
        AppSettings(dir.filePath(QStringLiteral("settings.ini"))).crashDumpAccessToken.setValue(QString::fromLatin1(kToken));
    // Only the path is returned: the QTemporaryDir must outlive the child, because its destructor
    // removes the folder.
    return dir.path();
}

// A failed QVERIFY2 returns from this helper only: the test is marked as failed, but its caller
// carries on. The file is closed on return, so callers can link it, date it or read it at once.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// A dump as the writer leaves it: the metadata block, then the rest.
QByteArray storedDump(const QByteArray& version)
{
    // The empty line ends the metadata, and signal= belongs to the rest. Callers pass a telling
    // text as the version, which lets them recognise this dump in a request body or check that it
    // was left unchanged.
    return "HLVD-DUMP 1\nversion=" + version + "\nhostName=h\n\nsignal=11\n";
}

QString dumpId(int n)
{
    // The number is padded with zeros to twelve digits, so 7 becomes
    // 00000000-0000-4000-8000-000000000007. The padding makes the names sort in the order of the
    // numbers, on which the expected file lists rely.
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Dumps 0 .. count - 1, each with its log beside it, the nth modified step * n seconds after a day ago.
void writeDatedDumps(const QString& crashes, int count, int step)
{
    // Starting a day back keeps all the times in the past for the small steps used here: 19 steps
    // of 60 seconds are only 19 minutes. A positive step makes higher numbers newer, a negative
    // one makes them older.
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int n = 0; n < count; ++n) {
        for (const QString& suffix : {QStringLiteral(".dmp"), QStringLiteral(".halvard.log")}) {
            const QString path = crashes + QLatin1Char('/') + dumpId(n) + suffix;
            // The content is written and the file closed first, because writing would set the
            // modification time anew.
            writeFile(path, storedDump(QByteArray::number(n)));
            QFile file(path);
            // setFileTime() needs an open file. ReadWrite opens it without cutting off the
            // content, which WriteOnly would do.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(base.addSecs(qint64(step) * n), QFileDevice::FileModificationTime));
        }
    }
}

// A monitoring stand-in that accepts every dump, a data folder that sends to it, and a folder
// outside it.
struct Uploads
{
    Uploads()
    {
        // The outcome is kept in a member so that each test can check it with QVERIFY and stop.
        // When listening fails, the data folder stays unprepared.
        listening = server.listen();
        if (listening) {
            server.setHandler([](const TestSupport::HttpRequest&) { return TestSupport::HttpResponse::text("ok"); });
            // The address goes into the settings only after listen(), when the server's port is
            // settled.
            prepareDataFolder(dir, server.url().toString());
        }
    }

    TestSupport::TestHttpServer server;
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    bool listening = false;
};

mode_t modeOf(const QString& path)
{
    // lstat() describes a link itself and does not follow it. On failure the result is mode_t(-1),
    // which no mode masked with 07777 can equal, so a comparison fails.
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

QFileInfoList dumpsIn(const QString& dataPath)
{
    // The pattern has to match the whole name, so neither .dmp.partial files nor attachments are
    // counted. A folder that does not exist gives an empty list.
    return QDir(dataPath + QStringLiteral("/crashes")).entryInfoList({QStringLiteral("*.dmp")}, QDir::Files);
}

QByteArray readFile(const QString& path)
{
    // A file that cannot be opened reads as empty, so comparing with content that is not empty
    // also proves that the file is there.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One addr2line for the whole run, fed addresses on its standard input: reading the child's debug
// information is most of what a lookup costs, and a started addr2line each dump paid it every time.
class Symboliser
{
public:
    ~Symboliser()
    {
        // At the end of its input addr2line ends.
        m_process.closeWriteChannel();
        // Waits for the orderly end, since the destructor of QProcess kills a process that is
        // still running.
        m_process.waitForFinished(TestSupport::stateTimeout());
    }

    // Each address's lines: its function (with -i, the functions inlined there too) and its place.
    QStringList functions(const QString& program, const QStringList& addresses)
    {
        // The process starts with the first lookup, and again if it has ended. The program is
        // passed only at that start: while the process runs, a different program argument would
        // have no effect.
        if (m_process.state() == QProcess::NotRunning) {
            m_process.start(QStringLiteral("/usr/bin/addr2line"),
                            {QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("-i"), QStringLiteral("-C"),
                             QStringLiteral("-e"), program});
            if (!m_process.waitForStarted(TestSupport::stateTimeout()))
                return {};
        }
        // Address 0 holds no code: its answer marks the end of the answers to the real ones.
        m_process.write((addresses.join(QLatin1Char('\n')) + QStringLiteral("\n0\n")).toLatin1());
        // With -a and -f an answer has at least three lines: the address, the function and the
        // place. The address line makes this marker distinct from a real address whose function is
        // unknown, which also ends in question marks.
        static const QByteArray end = "0x0000000000000000\n??\n??:0\n";
        QByteArray answer;
        // One deadline covers the whole answer, so output that trickles in cannot extend the wait
        // with every read.
        QDeadlineTimer deadline(TestSupport::scaledTimeout(60000));
        // The end is checked before waiting, because one read may already hold the whole answer.
        // The lower bound of 1 keeps the timeout positive if the deadline passes between the two
        // calls.
        while (!answer.endsWith(end) && !deadline.hasExpired()
               && m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            answer += m_process.readAllStandardOutput();
        // The marker is cut off only if it arrived. After a timeout the caller gets what was read
        // so far, and its failure message then shows that part.
        return QString::fromUtf8(answer.chopped(answer.endsWith(end) ? end.size() : 0)).split(QLatin1Char('\n'));
    }

private:
    QProcess m_process;
};

// Symbolises the crashed thread's frames that lie in the child program.
QStringList crashedThreadFunctions(Symboliser& symboliser, const QByteArray& dump)
{
    // The parser relies on this layout: a line for each thread, the crashed one ending in "
    // crashed", then its frames as hexadecimal addresses, and after all threads the line maps
    // followed by the memory mappings.
    const QList<QByteArray> lines = dump.split('\n');
    QList<quint64> frames;
    bool inCrashed = false;
    for (const QByteArray& line : lines) {
        // A thread line without the suffix switches collecting off again, so the frames of other
        // threads are passed over wherever they stand.
        if (line.startsWith("thread "))
            inCrashed = line.endsWith(" crashed");
        else if (inCrashed && line.startsWith("frame "))
            frames << line.mid(6).toULongLong(nullptr, 16);
        else if (line == "maps")
            break;
    }
    // The mappings name the file by its resolved path, so links in the build folder's path must be
    // resolved before the two are compared.
    const QString program = QFileInfo(TestSupport::programPath(QStringLiteral("crashchild"))).canonicalFilePath();
    QStringList addresses;
    // The caller has already checked that this line is there. The 6 added below is its length with
    // both line breaks, so reading begins at the first mapping.
    const qsizetype mapsAt = dump.indexOf("\nmaps\n");
    // Frame 0 is taken as it is, because it is the place of the fault itself and not a return
    // address.
    for (int i = 0; i < frames.size(); ++i) {
        // Return addresses point after the call: step back into it.
        const quint64 address = frames[i] - (i > 0 ? 1 : 0);
        for (const QByteArray& map : dump.mid(mapsAt + 6).split('\n')) {
            // A mapping has the fields range, permissions, offset, device, inode and path.
            // Anonymous memory has no path and so fewer than six fields; simplified() first
            // collapses the padding before the path.
            const QList<QByteArray> f = map.simplified().split(' ');
            if (f.size() < 6 || QString::fromUtf8(f[5]) != program)
                continue;
            // The range is written as start-end in hexadecimal, and the end is exclusive.
            const QList<QByteArray> range = f[0].split('-');
            const quint64 start = range[0].toULongLong(nullptr, 16), end = range[1].toULongLong(nullptr, 16);
            // Turns an address in the running process into one in the program file, since the
            // program may be loaded anywhere. With a mapping that starts at 0x401000 and has the
            // offset 0x1000, the address 0x401234 becomes 0x234 + 0x1000 = 0x1234.
            if (address >= start && address < end)
                addresses << QStringLiteral("0x%1").arg(address - start + f[2].toULongLong(nullptr, 16), 0, 16);
        }
    }
    // No frame lay in the child program, so there is nothing to ask; the caller's search for the
    // function then fails on the empty list.
    if (addresses.isEmpty())
        return {};
    return symboliser.functions(program, addresses);
}

} // namespace

// Qt Test runs the slots in the order of their declaration, except that initTestCase() comes
// before all the others. The tests share nothing but the key path set there and the symboliser.
class TestCrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void uploadAddress_data()
    {
        QTest::addColumn<QString>("monitoringUrl");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("developerMode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https") << "https://mon.example" << "a.b.c" << false << "https://mon.example/api/dump?token=a.b.c";
        // The address already ends in a slash and has a path of its own: the path is kept, and no
        // double slash appears.
        QTest::newRow("trailing slash") << "https://mon.example/base/" << "t" << false
                                        << "https://mon.example/base/api/dump?token=t";
        // Left unencoded, the & would end the token and start a second parameter.
        QTest::newRow("token encoded") << "https://mon.example" << "a&b=c" << false
                                       << "https://mon.example/api/dump?token=a%26b%3Dc";
        // This row and the next differ only in developer mode, which is what permits plain http.
        QTest::newRow("http outside developer mode") << "http://127.0.0.1:8080" << "t" << false << "";
        QTest::newRow("http in developer mode") << "http://127.0.0.1:8080" << "t" << true
                                                << "http://127.0.0.1:8080/api/dump?token=t";
        // Developer mode is on here and in the row for ftp, so the refusal cannot come from the
        // rule about http.
        QTest::newRow("empty address") << "" << "t" << true << "";
        QTest::newRow("no host") << "https:///x" << "t" << false << "";
        QTest::newRow("other scheme") << "ftp://mon.example" << "t" << true << "";
        QTest::newRow("no token") << "https://mon.example" << "" << false << "";
    }
    void uploadAddress()
    {
        QFETCH(QString, monitoringUrl);
        QFETCH(QString, token);
        QFETCH(bool, developerMode);
        QFETCH(QString, expected);
        // An empty string means that there is nowhere to send to.
        QCOMPARE(crashUploadUrl(monitoringUrl, token, developerMode), expected);
    }

    void initTestCase()
    {
        // The child reads the key where a console outside test mode does.
        Platform::DataProtection::setKeyFilePath(qEnvironmentVariable("XDG_DATA_HOME")
                                                 + QStringLiteral("/halvard/protection.key"));
    }

    void tokenIsStoredSealed()
    {
        QTemporaryDir dir;
        prepareDataFolder(dir, QString(), true);
        QVERIFY(AppSettings::isCredentialKey(kTokenKey));
        const QByteArray file = readFile(dir.filePath(QStringLiteral("settings.ini")));
        // The key has to be in the file first: if nothing had been stored, the two checks below
        // would pass without proving anything.
        QVERIFY2(file.contains("CrashDumpAccessToken="), file.constData());
        QVERIFY(!file.contains(kToken));
        // The first characters alone are looked for too, which catches a clear value that was cut
        // short or wrapped.
        QVERIFY(!file.contains(kToken.left(12)));
        // A second AppSettings reads the file afresh, so the value makes the full way through
        // sealing and opening.
        QCOMPARE(AppSettings(dir.filePath(QStringLiteral("settings.ini"))).crashDumpAccessToken.value(),
                 QString::fromLatin1(kToken));
    }

    void metadataSurvivesHostileValues()
    {
        // An unchanged value would end the metadata at its empty line and slip in a signal of its
        // own. metadataLine() turns each line break into a space, so the two breaks become the two
        // spaces expected below.
        const QByteArray dump = "HLVD-DUMP 1\n" + CrashHandler::metadataLine("version", "1.2\n\nsignal=9")
            + CrashHandler::metadataLine("annotation.k", "v=w") + "\nsignal=11\nannotation.late=x\n";
        const CrashHandler::DumpMetadata metadata = CrashHandler::readDumpMetadata(dump);
        QCOMPARE(metadata.version, QByteArray("1.2  signal=9"));
        // annotation.late stands after the empty line that ends the block, so it must not be
        // counted.
        QCOMPARE(metadata.annotations.size(), 1);
        // Only the first = separates the key from the value; the second one belongs to the value.
        QCOMPARE(metadata.annotations.first().second, QByteArray("v=w"));
        QVERIFY(CrashHandler::readDumpMetadata("not a dump").annotations.isEmpty());
    }

    void crashLeavesOneDump_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("function");
        QTest::addColumn<bool>("developerMode");
        // The function column names what must appear among the crashed thread's frames. For the
        // worker row that is the thread's own function, which shows that the right thread was
        // marked as crashed.
        QTest::newRow("crashTest") << "crashTest" << int(SIGSEGV) << "Utils::crashTest()" << false;
        QTest::newRow("developer mode") << "crashTest" << int(SIGSEGV) << "Utils::crashTest()" << true;
        QTest::newRow("abort") << "abort" << int(SIGABRT) << "abortHere" << false;
        QTest::newRow("stack overflow") << "overflow" << int(SIGSEGV) << "overflowStack" << false;
        QTest::newRow("worker") << "worker" << int(SIGSEGV) << "faultInWorker" << false;
        QTest::newRow("busy allocator") << "malloc" << int(SIGSEGV) << "Utils::crashTest()" << false;
    }
    void crashLeavesOneDump()
    {
        QFETCH(QString, mode);
        QFETCH(int, signal);
        QFETCH(QString, function);
        QFETCH(bool, developerMode);
        // In this mode two threads allocate and free without pause while the main thread crashes.
        // Whether one of them is inside the allocator at that moment is chance, so a single run
        // would say little about a handler that must not wait for it.
        const int runs = mode == QLatin1String("malloc") ? 20 : 1;
        // The runs are independent: they start together, so that on a busy machine they wait for
        // their turns together rather than one after the other.
        std::vector<std::unique_ptr<QTemporaryDir>> dirs;
        // Declared after the folders, so the children are destroyed first, also when a failed
        // check leaves the function early.
        std::vector<Child> children;
        for (int run = 0; run < runs; ++run) {
            dirs.push_back(std::make_unique<QTemporaryDir>());
            // Each run has a data folder of its own; otherwise the count of one dump per crash
            // could not hold for runs that overlap.
            children.push_back(startChild(mode, prepareDataFolder(*dirs.back()), developerMode));
        }
        for (int run = 0; run < runs; ++run) {
            const QTemporaryDir& dir = *dirs[run];
            Child& child = children[run];
            finishChild(child);
            QCOMPARE(child.runner->exitStatus(), QProcess::CrashExit);
            // For a process that a signal ended, QProcess on Unix reports the signal's number
            // here. The handler must therefore let the original signal end the process once the
            // dump is written, and not exit by itself.
            QCOMPARE(child.runner->exitCode(), signal);
            const QFileInfoList dumps = dumpsIn(dir.path());
            QCOMPARE(dumps.size(), 1);
            struct stat info;
            QCOMPARE(::stat(QFile::encodeName(dumps.first().filePath()).constData(), &info), 0);
            // A dump holds memory addresses and installation details, so only its owner may read
            // or write it.
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
            QVERIFY(QDir(dir.filePath(QStringLiteral("crashes"))).entryList({QStringLiteral("*.partial")}).isEmpty());
            const QByteArray dump = readFile(dumps.first().filePath());
            // The line breaks on both sides make sure that the whole line matches, so that 1 is
            // not found in 11.
            QVERIFY(dump.contains("\nsignal=" + QByteArray::number(signal) + "\n"));
            QVERIFY(dump.contains("\nmaps\n"));
            // completeBaseName() drops only the last suffix, .dmp, and leaves the id. The name
            // halvard.log is the one that the child gave for its log at setup.
            QCOMPARE(readFile(dumps.first().path() + QLatin1Char('/') + dumps.first().completeBaseName()
                              + QStringLiteral(".halvard.log")),
                     kLogContent);

            const CrashHandler::DumpMetadata metadata = CrashHandler::readDumpMetadata(dump);
            QCOMPARE(metadata.version, QByteArray("9.8.7.6"));
            using Pair = QPair<QByteArray, QByteArray>;
            // The whole list is compared, so an annotation too many, too few or in a different
            // place fails the test. A new one has to be added here in its position, which at
            // present follows the alphabet.
            const QList<Pair> expected{
                {"correlationId", child.correlation.toUtf8()},
                {"developerMode", developerMode ? "1" : "0"},
                {"developmentBuild", "0"},
                {"installationId", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                {"installationType", installationTypeName(installationType()).toUtf8()},
                {"productVariant", "Pellar"}};
            // Checked first, because two empty ids would also compare equal.
            QVERIFY(!child.correlation.isEmpty());
            QCOMPARE(metadata.annotations, expected);

            const QStringList functions = crashedThreadFunctions(m_symboliser, dump);
            QVERIFY2(functions.join(QLatin1Char('\n')).contains(function), qPrintable(functions.join(QLatin1Char(' '))));
            // A thread line that ends right after its number is one that did not crash, and at
            // least one frame must follow it. The main thread is waiting in join() at that time.
            if (mode == QLatin1String("worker"))
                QVERIFY2(QRegularExpression(QStringLiteral("\nthread \\d+\nframe ")).match(QString::fromLatin1(dump)).hasMatch(),
                         "the main thread's frames are missing");
        }
    }

    void nextStartUploadsPendingDumps_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("developerMode");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("sealed");
        // The columns are: the server's answer, developer mode of the second run, the expected
        // number of requests, whether the dump stays, and whether the token is stored sealed.
        QTest::newRow("accepted") << 200 << true << 1 << false << false;
        QTest::newRow("accepted, sealed token") << 200 << true << 1 << false << true;
        QTest::newRow("server error") << 500 << true << 1 << true << false;
        // The server speaks plain http, so without developer mode nothing may be sent, and the
        // dump waits for a later start.
        QTest::newRow("http outside developer mode") << 200 << false << 0 << true << false;
    }
    void nextStartUploadsPendingDumps()
    {
        QFETCH(int, status);
        QFETCH(bool, developerMode);
        QFETCH(int, requests);
        QFETCH(bool, kept);
        QFETCH(bool, sealed);
        TestSupport::TestHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([status](const TestSupport::HttpRequest&) {
            return TestSupport::HttpResponse::text("ok", status);
        });
        QTemporaryDir dir;
        prepareDataFolder(dir, server.url().toString(), sealed);
        const Child crashed = runChild(QStringLiteral("crashTest"), dir.path());
        QCOMPARE(crashed.runner->exitStatus(), QProcess::CrashExit);
        QCOMPARE(dumpsIn(dir.path()).size(), 1);
        // Remembered from before the second run, since an accepted upload removes the file.
        const QString dumpName = dumpsIn(dir.path()).first().fileName();

        // The mode none matches no branch in the child: it sets up crash reporting, which handles
        // the pending dump, and then leaves its event loop normally.
        const Child next = runChild(QStringLiteral("none"), dir.path(), developerMode);
        QCOMPARE(next.runner->exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.requestCount(), requests);
        // The dump of the process that crashed, never the one that sent it.
        QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("crashes/") + dumpName)), kept);
        QCOMPARE(dumpsIn(dir.path()).size(), kept ? 1 : 0);
        // The token is part of the upload address, so any message that printed the full address
        // would give it away.
        QVERIFY(!next.runner->output().contains(QString::fromLatin1(kToken)));
        QVERIFY(!crashed.runner->output().contains(QString::fromLatin1(kToken)));
        // Covers whatever is left in the folder, attachments included: a dump that is kept must
        // not hold the token either.
        for (const QFileInfo& file : QDir(dir.filePath(QStringLiteral("crashes"))).entryInfoList(QDir::Files))
            QVERIFY(!readFile(file.filePath()).contains(kToken));
        // Without a request there is no outcome line to look for and no request to inspect.
        if (requests == 0)
            return;
        // The outcome's line ends as a sentence does, with no empty quotes after it.
        static const QRegularExpression outcome(QStringLiteral("dump \"[^\"]+\" to [^ ]+: (sent|kept, status=500, error=\\d+)\\r?\\n"));
        const QRegularExpressionMatch told = outcome.match(next.runner->output());
        QVERIFY2(told.hasMatch(), qPrintable(next.runner->output()));
        // The message and the folder must tell the same story: sent exactly when the dump is gone,
        // kept exactly when it is still there.
        QCOMPARE(told.captured(1) == QLatin1String("sent"), !kept);
        const TestSupport::HttpRequest request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, "/api/dump?token=" + kToken);
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
        // The parts must come from the process that crashed: the correlation id is the first
        // run's, while the sending process has its own. The empty line in some entries separates a
        // part's headers from its value, so those entries check name and value together.
        for (const QByteArray& part : {QByteArray("name=\"dump\"; filename=\"") + dumpName.toUtf8(),
                                      QByteArray("name=\"attachment\"; filename=\"halvard.log\""),
                                      QByteArray("name=\"version\"\r\n\r\n9.8.7.6"),
                                      QByteArray("name=\"hostName\""),
                                      QByteArray("name=\"annotation.productVariant\"\r\n\r\nPellar"),
                                      QByteArray("name=\"annotation.correlationId\"\r\n\r\n") + crashed.correlation.toUtf8(),
                                      kLogContent})
            QVERIFY2(request.body.contains(part), part.constData());
    }

    // Written under a name the next start skips, and renamed only when whole.
    void dumpIsWrittenAsPartialThenRenamed()
    {
        QTemporaryDir dir;
        prepareDataFolder(dir);
        // Created in advance because inotify can watch only a folder that exists, and the watch
        // has to be in place before the child crashes.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("crashes")));
        // Non-blocking, so that the reading loop below ends with -1 once the queue is empty
        // instead of waiting for more events.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(dir.filePath(QStringLiteral("crashes"))).constData(),
                                    IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO) >= 0);
        // The kernel queues the events while the child runs, so reading them after its end loses
        // no step and keeps their order.
        const Child child = runChild(QStringLiteral("crashTest"), dir.path());
        QCOMPARE(child.runner->exitStatus(), QProcess::CrashExit);
        QStringList events;
        // The events are read in place through a cast, so the buffer needs the alignment of their
        // type.
        alignas(inotify_event) char buffer[16384];
        ssize_t n;
        while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // The name field exists only when len is not 0.
                const QString name = QFile::decodeName(event->len ? event->name : "");
                // This also matches the .dmp.partial names, while events for the log copies are
                // left out because their order does not matter here.
                if (name.contains(QLatin1String(".dmp")))
                    events << (event->mask & IN_CREATE ? QStringLiteral("create ")
                               : event->mask & IN_MOVED_FROM ? QStringLiteral("from ") : QStringLiteral("to "))
                            + name;
                // Events vary in size: len counts the name with its padding, so this sum leads to
                // the start of the next one.
                at += sizeof(inotify_event) + event->len;
            }
        }
        ::close(watch);
        const QFileInfoList dumps = dumpsIn(dir.path());
        QCOMPARE(dumps.size(), 1);
        const QString name = dumps.first().fileName();
        // A rename reports the old name and then the new one. With no create event under the final
        // name, a reader can never meet a half-written file there.
        QCOMPARE(events, (QStringList{QStringLiteral("create ") + name + QStringLiteral(".partial"),
                                      QStringLiteral("from ") + name + QStringLiteral(".partial"),
                                      QStringLiteral("to ") + name}));
    }

    // The address carries the token: a redirect to another server is not followed, the dump stays.
    void uploadFollowsNoRedirect_data()
    {
        QTest::addColumn<int>("status");
        // A client that follows a 302 usually goes on with a GET, while 307 and 308 repeat the
        // method and the body, so these two would pass on the whole dump.
        QTest::newRow("302") << 302;
        QTest::newRow("307") << 307;
        QTest::newRow("308") << 308;
    }
    void uploadFollowsNoRedirect()
    {
        QFETCH(int, status);
        TestSupport::TestHttpServer second;
        QVERIFY(second.listen());
        second.setHandler([](const TestSupport::HttpRequest&) { return TestSupport::HttpResponse::text("ok"); });
        TestSupport::TestHttpServer first;
        QVERIFY(first.listen());
        // The target is a complete, valid upload address on the second server, so a client that
        // followed it would succeed and be counted there.
        const QByteArray location = second.url(QStringLiteral("/api/dump?token=") + QString::fromLatin1(kToken))
                                        .toEncoded();
        first.setHandler([status, location](const TestSupport::HttpRequest&) {
            TestSupport::HttpResponse response = TestSupport::HttpResponse::text("moved", status);
            response.headers.append({"Location", location});
            return response;
        });
        QTemporaryDir dir;
        prepareDataFolder(dir, first.url().toString());
        QCOMPARE(runChild(QStringLiteral("crashTest"), dir.path()).runner->exitStatus(), QProcess::CrashExit);
        // Developer mode is needed for the plain http address; without it the first server would
        // get no request and the test would show nothing.
        const Child next = runChild(QStringLiteral("none"), dir.path(), true);
        QCOMPARE(next.runner->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.requestCount(), 1);
        QCOMPARE(second.requestCount(), 0);
        // A redirect does not count as accepted, so the dump has to stay for a later start.
        QCOMPARE(dumpsIn(dir.path()).size(), 1);
    }

    // A dump folder that is a link to another folder is not used: nothing there is removed,
    // changed or sent.
    void linkedDumpFolderIsRefused()
    {
        Uploads fixture;
        QVERIFY(fixture.listening);
        TestSupport::TestHttpServer& server = fixture.server;
        const QTemporaryDir& dir = fixture.dir;
        const QTemporaryDir& elsewhere = fixture.elsewhere;
        // QTemporaryDir creates its folder for the owner alone. Widening it to 0755 makes a change
        // visible: if setup restricted the folder through the link, the check of the mode below
        // would fail.
        QVERIFY(QFile::setPermissions(elsewhere.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                            | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                            | QFile::ExeOther));
        // One file of each kind that would be handled in a real dump folder: a foreign file, a
        // dump to send with its attachment, and a partial file to remove.
        const QStringList names{QStringLiteral("notes.txt"), dumpId(1) + QStringLiteral(".dmp"),
                                dumpId(1) + QStringLiteral(".halvard.log"), dumpId(2) + QStringLiteral(".dmp.partial")};
        for (const QString& name : names)
            writeFile(elsewhere.filePath(name), storedDump("user's own"));
        QVERIFY(QFile::link(elsewhere.path(), dir.filePath(QStringLiteral("crashes"))));

        const Child child = runChild(QStringLiteral("none"), dir.path(), true);
        QCOMPARE(child.runner->exitStatus(), QProcess::NormalExit);
        QVERIFY(child.runner->standardOutput().contains("setup=0"));
        // The count also shows that nothing was added; the loop below checks that the files
        // themselves are unchanged.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name).size(), names.size());
        for (const QString& name : names)
            QCOMPARE(readFile(elsewhere.filePath(name)), storedDump("user's own"));
        QCOMPARE(modeOf(elsewhere.path()), mode_t(0755));
        QCOMPARE(server.requestCount(), 0);
    }

    // Inside the folder only regular files of the writer's names and of a bounded size are read,
    // sent or removed; links are neither followed nor taken for dumps.
    void onlyTheWritersOwnFilesAreSent()
    {
        Uploads fixture;
        QVERIFY(fixture.listening);
        TestSupport::TestHttpServer& server = fixture.server;
        const QTemporaryDir& dir = fixture.dir;
        const QTemporaryDir& elsewhere = fixture.elsewhere;
        const QString crashes = dir.filePath(QStringLiteral("crashes"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("crashes")));
        // The marker words in these files appear in no permitted content, so finding one in the
        // request shows that a link was followed.
        writeFile(elsewhere.filePath(QStringLiteral("secret-dump")), storedDump("SECRET-DUMP"));
        writeFile(elsewhere.filePath(QStringLiteral("secret-log")), "SECRET-ATTACHMENT");

        const QString sent = dumpId(1);
        // The one dump that may be sent. It has three more files under its id so far: a regular
        // attachment, which goes along, and two links, which must not.
        writeFile(crashes + QLatin1Char('/') + sent + QStringLiteral(".dmp"), storedDump("sent"));
        writeFile(crashes + QLatin1Char('/') + sent + QStringLiteral(".notes"), "regular attachment");
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("secret-log")),
                            crashes + QLatin1Char('/') + sent + QStringLiteral(".halvard.log")));
        QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), crashes + QLatin1Char('/') + sent + QStringLiteral(".passwd")));
        const QString linkedDump = crashes + QLatin1Char('/') + dumpId(2) + QStringLiteral(".dmp");
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("secret-dump")), linkedDump));
        // Sparse: a gigabyte that takes no room.
        const QString oversized = crashes + QLatin1Char('/') + dumpId(3) + QStringLiteral(".dmp");
        {
            QFile file(oversized);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(storedDump("OVERSIZED"));
            // Growing the file keeps the valid beginning written above, so it is the size and not
            // the content that rules this dump out.
            QVERIFY(file.resize(qint64(1) << 30));
        }
        // This name is not one of the writer's, so the file is neither counted as skipped nor
        // removed.
        const QString foreign = crashes + QStringLiteral("/notes.txt");
        writeFile(foreign, "not the writer's");
        // Hard links: a user's file under a name of the writer's, as an attachment and as a dump.
        writeFile(elsewhere.filePath(QStringLiteral("linked-notes")), "SECRET-HARD-LINKED");
        writeFile(elsewhere.filePath(QStringLiteral("linked-dump")), storedDump("SECRET-HARD-LINKED-DUMP"));
        const QString hardAttachment = crashes + QLatin1Char('/') + sent + QStringLiteral(".notes2");
        const QString hardDump = crashes + QLatin1Char('/') + dumpId(4) + QStringLiteral(".dmp");
        // A hard link is a regular file to every check of the file type; what gives it away is a
        // link count above one. Both folders must lie on the same file system for link() to work.
        QCOMPARE(::link(QFile::encodeName(elsewhere.filePath(QStringLiteral("linked-notes"))).constData(),
                        QFile::encodeName(hardAttachment).constData()), 0);
        QCOMPARE(::link(QFile::encodeName(elsewhere.filePath(QStringLiteral("linked-dump"))).constData(),
                        QFile::encodeName(hardDump).constData()), 0);

        const Child child = runChild(QStringLiteral("none"), dir.path(), true);
        QCOMPARE(child.runner->exitStatus(), QProcess::NormalExit);
        QVERIFY(child.runner->standardOutput().contains("setup=1"));
        // Three links, the oversized dump and two hard links, in one line.
        QVERIFY2(child.runner->output().contains(QStringLiteral("crash folder: dumps=1, skipped=6,")),
                 qPrintable(child.runner->output()));
        // All skipped entries share one summary, so a crowded folder does not flood the log.
        QCOMPARE(child.runner->output().count(QStringLiteral("crash folder:")), 1);
        QCOMPARE(server.requestCount(), 1);
        const QByteArray body = server.requests().first().body;
        QVERIFY(body.contains(storedDump("sent")));
        QVERIFY(body.contains("regular attachment"));
        // The text root: would come from /etc/passwd, the target of one of the links.
        for (const QByteArray& secret : {QByteArray("SECRET"), QByteArray("root:"), QByteArray("OVERSIZED")})
            QVERIFY2(!body.contains(secret), secret.constData());
        QCOMPARE(readFile(hardAttachment), QByteArray("SECRET-HARD-LINKED"));
        QCOMPARE(readFile(hardDump), storedDump("SECRET-HARD-LINKED-DUMP"));
        // The marker text SECRET-HARD-LINKED is 18 bytes long, so the user's own file was neither
        // cut nor extended through the other name.
        QCOMPARE(QFileInfo(elsewhere.filePath(QStringLiteral("linked-notes"))).size(), qint64(18));
        // After a successful upload the dump goes together with the attachment that was sent.
        QVERIFY(!QFileInfo::exists(crashes + QLatin1Char('/') + sent + QStringLiteral(".dmp")));
        QVERIFY(!QFileInfo::exists(crashes + QLatin1Char('/') + sent + QStringLiteral(".notes")));
        QCOMPARE(QFileInfo(oversized).size(), qint64(1) << 30);
        QVERIFY(QFileInfo(linkedDump).isSymLink());
        QCOMPARE(readFile(elsewhere.filePath(QStringLiteral("secret-dump"))), storedDump("SECRET-DUMP"));
        QCOMPARE(readFile(elsewhere.filePath(QStringLiteral("secret-log"))), QByteArray("SECRET-ATTACHMENT"));
        QCOMPARE(readFile(foreign), QByteArray("not the writer's"));
        // mkdir() created the folder with the mode that the umask allowed; setup must have
        // narrowed it to the owner.
        QCOMPARE(modeOf(crashes), mode_t(0700));
    }

    // The ten newest dumps are kept with their attachments; older ones and what an interrupted
    // crash left go.
    void startKeepsTheTenNewestDumps()
    {
        QTemporaryDir dir;
        // No monitoring address is given, so nothing can be uploaded and files disappear only
        // through the tidying.
        prepareDataFolder(dir);
        const QString crashes = dir.filePath(QStringLiteral("crashes"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("crashes")));
        // Newest first by time, while the names sort the other way.
        writeDatedDumps(crashes, 12, -60);
        // The partial file is the newest entry of all, written just now, and still has to go: its
        // age does not protect it.
        writeFile(crashes + QLatin1Char('/') + dumpId(20) + QStringLiteral(".dmp.partial"), "half");

        const Child child = runChild(QStringLiteral("none"), dir.path());
        QCOMPARE(child.runner->exitStatus(), QProcess::NormalExit);
        QStringList expected;
        // With the negative step, number 0 is the newest, so 0 to 9 stay, while 10 and 11 go with
        // their logs. Keeping by name instead of time would leave 2 to 11.
        for (int n = 0; n < 10; ++n)
            expected << dumpId(n) + QStringLiteral(".dmp") << dumpId(n) + QStringLiteral(".halvard.log");
        expected.sort();
        QCOMPARE(QDir(crashes).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }

    // A dump folder that another user owns is not used: nothing there is read, sent or removed.
    void foreignOwnedDumpFolderIsRefused()
    {
        Uploads fixture;
        QVERIFY(fixture.listening);
        const QString crashes = fixture.dir.filePath(QStringLiteral("crashes"));
        QVERIFY(QDir(fixture.dir.path()).mkdir(QStringLiteral("crashes")));
        const QStringList names{dumpId(1) + QStringLiteral(".dmp"), dumpId(1) + QStringLiteral(".halvard.log"),
                                dumpId(2) + QStringLiteral(".dmp.partial")};
        for (const QString& name : names)
            writeFile(crashes + QLatin1Char('/') + name, storedDump("theirs"));
        // nobody: any user but the one who runs the console.
        const uid_t other = 65534;
        // Giving a folder to another user takes root's rights, so the test has to run with them;
        // the files were written before, while the folder was still the test's own.
        QCOMPARE(::chown(QFile::encodeName(crashes).constData(), other, other), 0);
        QCOMPARE(::chmod(QFile::encodeName(crashes).constData(), 0755), 0);

        const Child child = runChild(QStringLiteral("none"), fixture.dir.path(), true);
        QCOMPARE(child.runner->exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.runner->standardOutput().contains("setup=0"), qPrintable(child.runner->output()));
        // Root can read the folder whoever owns it, so the refusal must come from the check of the
        // owner and not from a failed access.
        QVERIFY(child.runner->output().contains(QStringLiteral("not the user's own")));
        QCOMPARE(QDir(crashes).entryList(QDir::Files | QDir::Hidden).size(), names.size());
        for (const QString& name : names)
            QCOMPARE(readFile(crashes + QLatin1Char('/') + name), storedDump("theirs"));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(crashes).constData(), &info), 0);
        // Neither the owner nor the mode may have been put right on the way: a refused folder
        // stays as it was found.
        QCOMPARE(info.st_uid, other);
        QCOMPARE(info.st_mode & 07777, mode_t(0755));
        QCOMPARE(fixture.server.requestCount(), 0);
    }

    // The bound holds for a dump together with its attachments: one whose files are each within the
    // bound but too large together is not read or sent; the others go as usual.
    void dumpWithItsAttachmentsIsBounded()
    {
        Uploads fixture;
        QVERIFY(fixture.listening);
        const QString crashes = fixture.dir.filePath(QStringLiteral("crashes"));
        QVERIFY(QDir(fixture.dir.path()).mkdir(QStringLiteral("crashes")));
        // This text is short; it is the three attachments below, 3 * 12 = 36 MiB in total, that
        // push the dump over the bound.
        writeFile(crashes + QLatin1Char('/') + dumpId(1) + QStringLiteral(".dmp"), storedDump("LARGE"));
        for (int n = 0; n < 3; ++n) {
            // Sparse: 12 MiB each that take no room.
            QFile file(crashes + QLatin1Char('/') + dumpId(1) + QStringLiteral(".part%1").arg(n));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(12 * 1024 * 1024));
        }
        writeFile(crashes + QLatin1Char('/') + dumpId(2) + QStringLiteral(".dmp"), storedDump("small"));
        writeFile(crashes + QLatin1Char('/') + dumpId(2) + QStringLiteral(".halvard.log"), kLogContent);

        const Child child = runChild(QStringLiteral("none"), fixture.dir.path(), true);
        QCOMPARE(child.runner->exitStatus(), QProcess::NormalExit);
        // The large dump still counts among the two dumps and is not among the skipped entries,
        // because each of its files is acceptable by itself.
        QVERIFY2(child.runner->output().contains(QStringLiteral("crash folder: dumps=2, skipped=0, too large=1,")),
                 qPrintable(child.runner->output()));
        QCOMPARE(fixture.server.requestCount(), 1);
        QVERIFY(fixture.server.requests().first().body.contains(storedDump("small")));
        QVERIFY(!fixture.server.requests().first().body.contains("LARGE"));
        // What is left is the large dump with its three attachments; the small dump and its log
        // were sent and removed.
        QCOMPARE(QDir(crashes).entryList(QDir::Files).size(), 4);
        QVERIFY(QFileInfo::exists(crashes + QLatin1Char('/') + dumpId(1) + QStringLiteral(".dmp")));
    }

    // What one start does in the folder is bounded; the rest waits for the next start, and the
    // starts after it end with the ten newest dumps, whole.
    void workPerStartIsBounded()
    {
        QTemporaryDir dir;
        const QString crashes = dir.filePath(QStringLiteral("crashes"));
        QVERIFY(QDir().mkpath(crashes));
        // Twenty dumps with their logs and the partial file below make 41 entries, more than the
        // 30 that one start may list.
        writeDatedDumps(crashes, 20, 60);
        writeFile(crashes + QLatin1Char('/') + dumpId(30) + QStringLiteral(".dmp.partial"), "half");
        CrashHandler::DumpStore::Limits limits;
        limits.listedEntries = 30;
        // In all 21 files have to go: the ten oldest dumps, their logs and the partial file. At
        // three for each start that takes seven starts at least.
        limits.removals = 3;
        limits.uploads = 2;

        // The first group is the number of files removed; the second one matches only if the
        // listing was cut, so an empty capture means that the whole folder was seen.
        static const QRegularExpression summary(QStringLiteral("crash folder: dumps=\\d+, skipped=0, too large=0, "
                                                               "removed=(\\d+), left=\\d+(, listing cut)?"));
        QList<CrashHandler::DumpStore::Dump> toSend;
        bool cut = true;
        int starts = 0;
        // The bound of 20 only stops the loop if the folder never shrinks enough; the check after
        // the loop then fails.
        for (; cut && starts < 20; ++starts) {
            TestSupport::LogCapture log;
            // A new store for each round plays the part of a new program start, so any progress
            // has to come from the state of the folder.
            CrashHandler::DumpStore store(crashes, limits);
            QVERIFY(store.open());
            toSend = store.tidy();
            const QStringList lines = log.messages().filter(QStringLiteral("crash folder:"));
            QCOMPARE(lines.size(), 1);
            const QRegularExpressionMatch told = summary.match(lines.first());
            QVERIFY2(told.hasMatch(), qPrintable(lines.first()));
            QVERIFY(told.captured(1).toInt() <= limits.removals);
            cut = !told.captured(2).isEmpty();
            // 41 entries cannot fit into a listing of 30, so the first start has to report the
            // cut.
            if (starts == 0)
                QVERIFY(cut);
            // From part of the folder it cannot be told which dumps are the newest, so such a
            // start offers none for sending.
            if (cut)
                QVERIFY(toSend.isEmpty());
        }
        QVERIFY(starts > 1);
        QVERIFY(!cut);
        // The whole folder seen at last: what is left over goes, within the bound, then nothing more.
        for (int more = 0; more < 5; ++more) {
            CrashHandler::DumpStore store(crashes, limits);
            QVERIFY(store.open());
            toSend = store.tidy();
        }
        QStringList expected;
        // The step is positive here, so the higher numbers are the newer ones and 10 to 19 stay.
        for (int n = 10; n < 20; ++n)
            expected << dumpId(n) + QStringLiteral(".dmp") << dumpId(n) + QStringLiteral(".halvard.log");
        expected.sort();
        QCOMPARE(QDir(crashes).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        QCOMPARE(toSend.size(), limits.uploads);
        // Number 10 is the oldest of those kept, so the sending begins with the dump that has
        // waited longest.
        QCOMPARE(toSend.first().fileName, dumpId(10) + QStringLiteral(".dmp"));
        QCOMPARE(toSend.first().attachments.size(), 1);
    }

    // Entries that stay in the folder for good, or that only removals clear, never hold a real dump
    // back for more than a few starts, however many of them there are beyond the listing's cut.
    void dumpsAreSentWhateverElseTheFolderHolds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("staysForGood");
        // The second column tells whether tidying must leave the entries alone; only the
        // attachments without a dump may be removed.
        QTest::newRow("hard links") << "hard link" << true;
        QTest::newRow("symbolic links") << "symbolic link" << true;
        QTest::newRow("files over the bound") << "oversized" << true;
        QTest::newRow("attachments of no dump") << "orphan attachment" << false;
    }
    void dumpsAreSentWhateverElseTheFolderHolds()
    {
        QFETCH(QString, kind);
        QFETCH(bool, staysForGood);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString crashes = dir.filePath(QStringLiteral("crashes"));
        QVERIFY(QDir().mkpath(crashes));
        const QString target = elsewhere.filePath(QStringLiteral("user-file"));
        writeFile(target, storedDump("SOMEONE-ELSES"));
        CrashHandler::DumpStore::Limits limits;
        // The 40 entries exceed both bounds, so neither one listing nor one round of removals can
        // deal with all of them.
        limits.listedEntries = 16;
        limits.removals = 10;
        constexpr int kJunk = 40;
        for (int n = 0; n < kJunk; ++n) {
            // The numbers begin at 100, which keeps them clear of the real dump's number 1;
            // otherwise an orphan attachment would belong to it.
            const QByteArray path = QFile::encodeName(
                crashes + QLatin1Char('/') + dumpId(100 + n)
                + (kind == QLatin1String("orphan attachment") ? QStringLiteral(".halvard.log") : QStringLiteral(".dmp")));
            if (kind == QLatin1String("hard link")) {
                // All the hard links lead to one file, so its link count is above one under each
                // of these names.
                QCOMPARE(::link(QFile::encodeName(target).constData(), path.constData()), 0);
            } else if (kind == QLatin1String("symbolic link")) {
                QCOMPARE(::symlink(QFile::encodeName(target).constData(), path.constData()), 0);
            } else {
                QFile file(QFile::decodeName(path));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(kLogContent);
                // Sparse: over the bound without taking room.
                if (kind == QLatin1String("oversized"))
                    QVERIFY(file.resize(CrashHandler::DumpStore::kMaximumFileSize + 1));
            }
        }
        // The real dump comes last, after everything else.
        const QString real = dumpId(1);
        writeFile(crashes + QLatin1Char('/') + real + QStringLiteral(".dmp"), storedDump("real"));
        writeFile(crashes + QLatin1Char('/') + real + QStringLiteral(".halvard.log"), kLogContent);

        int starts = 0;
        QList<CrashHandler::DumpStore::Dump> toSend;
        // Orphans need several starts: 42 files shrink by ten each time to 32, 22 and 12, and the
        // fourth start sees them all, removes the last ten and offers the dump. The limit of five
        // leaves one to spare.
        while (toSend.isEmpty() && starts < 5) {
            ++starts;
            CrashHandler::DumpStore store(crashes, limits);
            QVERIFY(store.open());
            toSend = store.tidy();
        }
        QCOMPARE(toSend.size(), 1);
        QCOMPARE(toSend.first().fileName, real + QStringLiteral(".dmp"));
        QCOMPARE(toSend.first().attachments.size(), 1);
        // Never used, never counted: the first start sends it.
        if (staysForGood)
            QCOMPARE(starts, 1);
        // The 2 stands for the real dump and its log: tidy() only picks them for sending and
        // leaves them in the folder.
        const int left = QDir(crashes).entryList(QDir::Files | QDir::System | QDir::Hidden).size() - 2;
        QCOMPARE(left, staysForGood ? kJunk : 0);
        // Symbolic and hard links both lead to this file, so a write through any of them would
        // show here.
        QCOMPARE(readFile(target), storedDump("SOMEONE-ELSES"));
    }

    // After a cut listing, an attachment seen without its dump stays when the dump is there, further
    // on in the folder: no dump loses its attachments to the cut.
    void cutListingKeepsTheAttachmentsOfUnseenDumps()
    {
        QTemporaryDir dir;
        const QString crashes = dir.filePath(QStringLiteral("crashes"));
        QVERIFY(QDir().mkpath(crashes));
        QStringList written;
        // Exactly as many dumps as may be kept, so none is surplus and any file that disappears is
        // a mistake.
        for (int n = 0; n < CrashHandler::DumpStore::kMaximumDumps; ++n) {
            // Each dump before its attachments, so that a folder that lists the newest first shows
            // attachments whose dump lies beyond the cut.
            written << dumpId(n) + QStringLiteral(".dmp");
            writeFile(crashes + QLatin1Char('/') + written.last(), storedDump(QByteArray::number(n)));
            for (int a = 0; a < 4; ++a) {
                written << dumpId(n) + QStringLiteral(".part%1").arg(a);
                writeFile(crashes + QLatin1Char('/') + written.last(), kLogContent);
            }
        }
        written.sort();
        CrashHandler::DumpStore::Limits limits;
        // Each dump has five files, so twelve entries cover only a small part of the folder and
        // every start is cut.
        limits.listedEntries = 12;
        TestSupport::LogCapture log;
        // Several starts, because a wrong removal in one of them would change what the next one
        // sees.
        for (int start = 0; start < 3; ++start) {
            CrashHandler::DumpStore store(crashes, limits);
            QVERIFY(store.open());
            QVERIFY(store.tidy().isEmpty());
            QCOMPARE(QDir(crashes).entryList(QDir::Files | QDir::Hidden, QDir::Name), written);
        }
        // The capture spans the loop, so three messages mean that each start was cut; without a
        // cut the test would not reach the case it is about.
        QCOMPARE(log.messages().filter(QStringLiteral("listing cut")).size(), 3);
    }

    void refusedSetupShowsTheBoxAndGoesOn()
    {
        QTemporaryDir dir;
        prepareDataFolder(dir);
        // A regular file takes the name that the dump folder needs, so the folder can be neither
        // created nor opened.
        QFile blocker(dir.filePath(QStringLiteral("crashes")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const Child child = runChild(QStringLiteral("none"), dir.path());
        QCOMPARE(child.runner->exitStatus(), QProcess::NormalExit);
        const QString out = QString::fromUtf8(child.runner->standardOutput());
        // The child's dialog answerer prints the text of the box and then closes it; otherwise the
        // box would hold the child up until the time limit.
        QVERIFY2(out.contains(QStringLiteral("box=The application crash handling component can't be set up properly.")),
                 qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("setup=0")));
        // Printed only after the event loop has returned, so the program ran on to its normal end
        // despite the refusal.
        QVERIFY(out.contains(QStringLiteral("continued")));
    }

private:
    // Lives as long as the test object, so that all rows and runs share one addr2line process,
    // which ends with it.
    Symboliser m_symboliser;
};

HALVARD_TEST_MAIN(TestCrashHandler)
#include "test_crashhandler.moc"
