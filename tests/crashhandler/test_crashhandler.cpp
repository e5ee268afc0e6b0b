#include "app/crashhandlersetup.h"
#include "core/appsettings.h"
#include "core/environment.h"

#include "crashhandler/dumpfile.h"

#include "support/processrunner.h"
#include "support/testhttpserver.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>

using TestSupport::ProcessRunner;

namespace {

const QByteArray kToken = "eyJhbGciOiJIUzI1NiJ9.c2VjcmV0LXRva2VuLWZvci10ZXN0cw.dGVzdC1zaWduYXR1cmU";
const QByteArray kLogContent = "[2026-12-14T09:00:00.000Z][info][default]: a log line\n";

struct Child
{
    std::unique_ptr<ProcessRunner> runner;
    QString correlation;
};

// Runs the crash child to its end; a child that hangs is killed and fails the test.
Child runChild(const QString& mode, const QString& dataPath, bool developerMode = false)
{
    Child child{std::make_unique<ProcessRunner>(TestSupport::programPath(QStringLiteral("crashchild"))), {}};
    if (developerMode)
        child.runner->environment().insert(QStringLiteral("HLVD_DEVELOPER_MODE"), QStringLiteral("1"));
    else
        child.runner->environment().remove(QStringLiteral("HLVD_DEVELOPER_MODE"));
    // The sanitizers' own fault handlers would take the signals before the crash handler does.
    if (TestSupport::sanitizedBuild()) {
        const QString options = child.runner->environment().value(QStringLiteral("ASAN_OPTIONS"));
        child.runner->environment().insert(QStringLiteral("ASAN_OPTIONS"),
            options + QStringLiteral(":handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0"));
    }
    child.runner->start({mode, dataPath, dataPath + QStringLiteral("/halvard.log")});
    if (!child.runner->waitForFinished(90000))
        child.runner->kill();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("correlation=(\\S+)")).match(QString::fromUtf8(child.runner->standardOutput()));
    child.correlation = m.captured(1);
    return child;
}

QString prepareDataFolder(const QTemporaryDir& dir, const QString& monitoringUrl = QString())
{
    QFile log(dir.filePath(QStringLiteral("halvard.log")));
    if (log.open(QIODevice::WriteOnly))
        log.write(kLogContent);
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("InstallationId"), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    settings.setValue(QStringLiteral("Backend/MonitoringUrl"), monitoringUrl);
    settings.setValue(kCrashDumpTokenKey, QString::fromLatin1(kToken));
    return dir.path();
}

QFileInfoList dumpsIn(const QString& dataPath)
{
    return QDir(dataPath + QStringLiteral("/crashes")).entryInfoList({QStringLiteral("*.dmp")}, QDir::Files);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Symbolises the crashed thread's frames that lie in the child program with addr2line.
QStringList crashedThreadFunctions(const QByteArray& dump)
{
    const QList<QByteArray> lines = dump.split('\n');
    QList<quint64> frames;
    bool inCrashed = false;
    for (const QByteArray& line : lines) {
        if (line.startsWith("thread "))
            inCrashed = line.endsWith(" crashed");
        else if (inCrashed && line.startsWith("frame "))
            frames << line.mid(6).toULongLong(nullptr, 16);
        else if (line == "maps")
            break;
    }
    const QString program = QFileInfo(TestSupport::programPath(QStringLiteral("crashchild"))).canonicalFilePath();
    QStringList addresses;
    const qsizetype mapsAt = dump.indexOf("\nmaps\n");
    for (int i = 0; i < frames.size(); ++i) {
        // Return addresses point after the call: step back into it.
        const quint64 address = frames[i] - (i > 0 ? 1 : 0);
        for (const QByteArray& map : dump.mid(mapsAt + 6).split('\n')) {
            const QList<QByteArray> f = map.simplified().split(' ');
            if (f.size() < 6 || QString::fromUtf8(f[5]) != program)
                continue;
            const QList<QByteArray> range = f[0].split('-');
            const quint64 start = range[0].toULongLong(nullptr, 16), end = range[1].toULongLong(nullptr, 16);
            if (address >= start && address < end)
                addresses << QStringLiteral("0x%1").arg(address - start + f[2].toULongLong(nullptr, 16), 0, 16);
        }
    }
    if (addresses.isEmpty())
        return {};
    QProcess addr2line;
    addr2line.start(QStringLiteral("/usr/bin/addr2line"), QStringList{QStringLiteral("-f"), QStringLiteral("-C"),
                                                                      QStringLiteral("-e"), program} + addresses);
    addr2line.waitForFinished(60000);
    return QString::fromUtf8(addr2line.readAllStandardOutput()).split(QLatin1Char('\n'));
}

} // namespace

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
        QTest::newRow("trailing slash") << "https://mon.example/base/" << "t" << false
                                        << "https://mon.example/base/api/dump?token=t";
        QTest::newRow("token encoded") << "https://mon.example" << "a&b=c" << false
                                       << "https://mon.example/api/dump?token=a%26b%3Dc";
        QTest::newRow("http outside developer mode") << "http://127.0.0.1:8080" << "t" << false << "";
        QTest::newRow("http in developer mode") << "http://127.0.0.1:8080" << "t" << true
                                                << "http://127.0.0.1:8080/api/dump?token=t";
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
        QCOMPARE(crashUploadUrl(monitoringUrl, token, developerMode), expected);
    }

    void tokenSettingIsACredential()
    {
        QVERIFY(AppSettings::isCredentialKey(kCrashDumpTokenKey));
    }

    void metadataSurvivesHostileValues()
    {
        const QByteArray dump = "HLVD-DUMP 1\n" + CrashHandler::metadataLine("version", "1.2\n\nsignal=9")
            + CrashHandler::metadataLine("annotation.k", "v=w") + "\nsignal=11\nannotation.late=x\n";
        const CrashHandler::DumpMetadata metadata = CrashHandler::readDumpMetadata(dump);
        QCOMPARE(metadata.version, QByteArray("1.2  signal=9"));
        QCOMPARE(metadata.annotations.size(), 1);
        QCOMPARE(metadata.annotations.first().second, QByteArray("v=w"));
        QVERIFY(CrashHandler::readDumpMetadata("not a dump").annotations.isEmpty());
    }

    void crashLeavesOneDump_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("function");
        QTest::newRow("crashTest") << "crashTest" << int(SIGSEGV) << "Utils::crashTest()";
        QTest::newRow("abort") << "abort" << int(SIGABRT) << "abortHere";
        QTest::newRow("stack overflow") << "overflow" << int(SIGSEGV) << "overflowStack";
        QTest::newRow("worker") << "worker" << int(SIGSEGV) << "faultInWorker";
        QTest::newRow("busy allocator") << "malloc" << int(SIGSEGV) << "Utils::crashTest()";
    }
    void crashLeavesOneDump()
    {
        QFETCH(QString, mode);
        QFETCH(int, signal);
        QFETCH(QString, function);
        const int runs = mode == QLatin1String("malloc") ? 20 : 1;
        for (int run = 0; run < runs; ++run) {
            QTemporaryDir dir;
            const Child child = runChild(mode, prepareDataFolder(dir));
            QCOMPARE(child.runner->exitStatus(), QProcess::CrashExit);
            QCOMPARE(child.runner->exitCode(), signal);
            const QFileInfoList dumps = dumpsIn(dir.path());
            QCOMPARE(dumps.size(), 1);
            struct stat info;
            QCOMPARE(::stat(QFile::encodeName(dumps.first().filePath()).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
            QVERIFY(QDir(dir.filePath(QStringLiteral("crashes"))).entryList({QStringLiteral("*.partial")}).isEmpty());
            const QByteArray dump = readFile(dumps.first().filePath());
            QVERIFY(dump.contains("\nsignal=" + QByteArray::number(signal) + "\n"));
            QVERIFY(dump.contains("\nmaps\n"));
            QCOMPARE(readFile(dumps.first().path() + QLatin1Char('/') + dumps.first().completeBaseName()
                              + QStringLiteral(".halvard.log")),
                     kLogContent);

            const CrashHandler::DumpMetadata metadata = CrashHandler::readDumpMetadata(dump);
            QCOMPARE(metadata.version, QByteArray("9.8.7.6"));
            using Pair = QPair<QByteArray, QByteArray>;
            const QList<Pair> expected{
                {"correlationId", child.correlation.toUtf8()},
                {"developerMode", "0"},
                {"developmentBuild", "0"},
                {"installationId", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                {"installationType", installationTypeName(installationType()).toUtf8()},
                {"productVariant", "Pellar"}};
            QVERIFY(!child.correlation.isEmpty());
            QCOMPARE(metadata.annotations, expected);

            const QStringList functions = crashedThreadFunctions(dump);
            QVERIFY2(functions.join(QLatin1Char('\n')).contains(function), qPrintable(functions.join(QLatin1Char(' '))));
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
        QTest::newRow("accepted") << 200 << true << 1 << false;
        QTest::newRow("server error") << 500 << true << 1 << true;
        QTest::newRow("http outside developer mode") << 200 << false << 0 << true;
    }
    void nextStartUploadsPendingDumps()
    {
        QFETCH(int, status);
        QFETCH(bool, developerMode);
        QFETCH(int, requests);
        QFETCH(bool, kept);
        TestSupport::TestHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([status](const TestSupport::HttpRequest&) {
            return TestSupport::HttpResponse::text("ok", status);
        });
        QTemporaryDir dir;
        prepareDataFolder(dir, server.url().toString());
        const Child crashed = runChild(QStringLiteral("crashTest"), dir.path());
        QCOMPARE(crashed.runner->exitStatus(), QProcess::CrashExit);
        QCOMPARE(dumpsIn(dir.path()).size(), 1);
        const QString dumpName = dumpsIn(dir.path()).first().fileName();

        const Child next = runChild(QStringLiteral("none"), dir.path(), developerMode);
        QCOMPARE(next.runner->exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.requestCount(), requests);
        // The dump of the process that crashed, never the one that sent it.
        QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("crashes/") + dumpName)), kept);
        QCOMPARE(dumpsIn(dir.path()).size(), kept ? 1 : 0);
        QVERIFY(!next.runner->output().contains(QString::fromLatin1(kToken)));
        QVERIFY(!crashed.runner->output().contains(QString::fromLatin1(kToken)));
        for (const QFileInfo& file : QDir(dir.filePath(QStringLiteral("crashes"))).entryInfoList(QDir::Files))
            QVERIFY(!readFile(file.filePath()).contains(kToken));
        if (requests == 0)
            return;
        // The outcome's line ends as a sentence does, with no empty quotes after it.
        static const QRegularExpression outcome(QStringLiteral("dump \"[^\"]+\" to [^ ]+: (sent|kept, status=500, error=\\d+)\\r?\\n"));
        const QRegularExpressionMatch told = outcome.match(next.runner->output());
        QVERIFY2(told.hasMatch(), qPrintable(next.runner->output()));
        QCOMPARE(told.captured(1) == QLatin1String("sent"), !kept);
        const TestSupport::HttpRequest request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, "/api/dump?token=" + kToken);
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
        for (const QByteArray& part : {QByteArray("name=\"dump\"; filename=\"") + dumpName.toUtf8(),
                                      QByteArray("name=\"attachment\"; filename=\"halvard.log\""),
                                      QByteArray("name=\"version\"\r\n\r\n9.8.7.6"),
                                      QByteArray("name=\"hostName\""),
                                      QByteArray("name=\"annotation.productVariant\"\r\n\r\nPellar"),
                                      QByteArray("name=\"annotation.correlationId\"\r\n\r\n") + crashed.correlation.toUtf8(),
                                      kLogContent})
            QVERIFY2(request.body.contains(part), part.constData());
    }

    void refusedSetupShowsTheBoxAndGoesOn()
    {
        QTemporaryDir dir;
        prepareDataFolder(dir);
        QFile blocker(dir.filePath(QStringLiteral("crashes")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const Child child = runChild(QStringLiteral("none"), dir.path());
        QCOMPARE(child.runner->exitStatus(), QProcess::NormalExit);
        const QString out = QString::fromUtf8(child.runner->standardOutput());
        QVERIFY2(out.contains(QStringLiteral("box=The application crash handling component can't be set up properly.")),
                 qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("setup=0")));
        QVERIFY(out.contains(QStringLiteral("continued")));
    }
};

HALVARD_TEST_MAIN(TestCrashHandler)
#include "test_crashhandler.moc"
