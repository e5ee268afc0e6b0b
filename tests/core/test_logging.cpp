#include "core/appsettings.h"
#include "core/commandline.h"
#include "core/logging.h"
#include "core/logratelimiter.h"
#include "core/pagelog.h"
#include "core/storagealert.h"
#include "core/winutils.h"
#include "platform/fileinuse.h"

#include "support/dialoganswerer.h"
#include "support/keybodies.h"
#include "support/logcapture.h"
#include "support/pagetexts.h"
#include "support/processrunner.h"
#include "support/smallfilesystem.h"
#include "support/testmain.h"
#include "support/unwritablefolder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

#include <csignal>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcTestApp, "App")
// The category under which the web engine logs the pages' console messages.
Q_LOGGING_CATEGORY(lcPage, "js")

namespace {

class RecordingSink : public Logging::RemoteRecordSink
{
public:
    void feed(const QJsonObject& record) override
    {
        records << record;
        if (logWhileFeeding)
            qWarning() << "sink is logging";
    }
    QList<QJsonObject> records;
    bool logWhileFeeding = false;
};

QStringList pairs(const Logging::Attributes& attributes)
{
    QStringList out;
    for (const auto& [key, value] : attributes)
        out << key + QLatin1Char('=') + value;
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool touch(const QString& path, const QByteArray& content = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

const QRegularExpression kLine(
    QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z\\]\\[(\\w*)\\]\\[([\\w.]+)\\]: (.*)$"));

// The lines of a stretch of the log file, each without its CR LF. Any other CR or LF stays inside the
// line that holds it.
QByteArrayList fileLines(const QByteArray& text)
{
    QByteArrayList lines;
    for (qsizetype from = 0; from < text.size();) {
        qsizetype end = text.indexOf("\r\n", from);
        if (end < 0)
            end = text.size();
        lines << text.mid(from, end - from);
        from = end + 2;
    }
    return lines;
}

// Whether the bytes hold a control character other than the file's CR LF and tab, raw.
bool hasRawControl(const QByteArray& bytes)
{
    for (const QChar c : QString::fromUtf8(bytes)) {
        if ((c < QChar(0x20) && c != u'\r' && c != u'\n' && c != u'\t') || (c >= QChar(0x7F) && c <= QChar(0x9F)))
            return true;
    }
    return false;
}

// What a message may put after a line break: a line spelled as one of the console's own records.
constexpr char kForgedRecord[] = "[2026-12-17T14:30:00.000Z][Info][MainWindow]: signing out";

// Every character that some reader of the file takes for the end of a line.
const std::pair<const char*, QString> kLineBreaks[] = {
    { "CR LF", QStringLiteral("\r\n") },
    { "LF", QStringLiteral("\n") },
    { "CR", QStringLiteral("\r") },
    { "line separator", QString(QChar(0x2028)) },
    { "paragraph separator", QString(QChar(0x2029)) },
    { "next line", QString(QChar(0x85)) },
    { "vertical tab", QStringLiteral("\v") },
    { "form feed", QStringLiteral("\f") },
};

} // namespace

class UrlSink : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

// Writes the text on one of the roads every page has: its console message, the Site's, a line about the page
// (after `lead`). False for any other road.
static bool writeOnAPagesRoad(Logging::PageLog& page, const QString& road, const QString& lead, const QString& text)
{
    if (road == QLatin1String("console message"))
        page.consoleMessage(1, text, QStringLiteral("https://frame.example"), false);
    else if (road == QLatin1String("console message of the Site"))
        page.consoleMessage(1, text, QStringLiteral("https://site.example"), true);
    else if (road == QLatin1String("page line"))
        page.line(QtWarningMsg, lcTestApp()).nospace().noquote() << lead << text;
    else
        return false;
    return true;
}

class TestLogging : public QObject
{
    Q_OBJECT

private:
    // What the console's start-up hands to the log: its data folder and settings.
    struct LogContext
    {
        QString dataPath;
        std::unique_ptr<AppSettings> settings;
        QString logFilePath;
    };
    LogContext m_services;

    static void openLogFile(LogContext& context)
    {
        context.logFilePath = Logging::initLogFile(context.dataPath, context.settings.get());
    }
    RecordingSink m_sink;

    QString logFolder() const { return m_services.dataPath + QStringLiteral("/Logs"); }
    QByteArray logText() const
    {
        Logging::flushLogFile();
        return readAll(Logging::currentLogFilePath());
    }
    QList<QByteArray> logLines() const
    {
        QList<QByteArray> lines = logText().split('\n');
        lines.removeLast(); // after the last line end
        return lines;
    }
    // A row of its own: the log file open, a new window of the pages' rate limit (its interval comes back
    // when the returned guard goes) and no remote record yet.
    [[nodiscard]] auto freshPageWindow()
    {
        if (Logging::currentLogFilePath().isEmpty())
            openLogFile(m_services);
        Logging::RateLimiter* limiter = Logging::pageMessageLimiter();
        if (limiter)
            limiter->setInterval(std::chrono::milliseconds(20));
        QTest::qWait(40);
        Logging::setRemoteRecordSink(&m_sink);
        m_sink.records.clear();
        return qScopeGuard([limiter] {
            if (limiter)
                limiter->setInterval(Logging::RateLimiter::DefaultInterval);
        });
    }

    // The message is written as one record of the console's, then its continuations, the lines as given
    // (the record's text first), with no control character raw; the remote record keeps the message.
    void checkWrittenAsOneRecord(const QString& message, const QByteArrayList& lines)
    {
        if (Logging::currentLogFilePath().isEmpty())
            openLogFile(m_services);
        Logging::setRemoteRecordSink(&m_sink);
        m_sink.records.clear();
        const qsizetype start = logText().size();
        qCInfo(lcTestApp).noquote() << message;
        const QByteArray written = logText().mid(start);
        QVERIFY(written.endsWith("\r\n"));
        const QByteArrayList writtenLines = fileLines(written);
        QCOMPARE(writtenLines.mid(1), lines.mid(1));
        const auto record = kLine.match(QString::fromUtf8(writtenLines.first()));
        QVERIFY2(record.hasMatch(), writtenLines.first().constData());
        QCOMPARE(record.captured(2), QStringLiteral("App"));
        QCOMPARE(record.captured(3).toUtf8(), lines.first());
        QVERIFY2(!hasRawControl(written), written.constData());
        QCOMPARE(m_sink.records.size(), 1);
        QCOMPARE(m_sink.records.first().value("Message").toString(), message.trimmed());
    }

private slots:
    void initTestCase()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", TestSupport::TestEnvironment::noSessionBusAddress());
        qInstallMessageHandler(Logging::messageHandler);
        m_services.dataPath = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QVERIFY(QDir().mkpath(m_services.dataPath));
        m_services.settings = std::make_unique<AppSettings>(m_services.dataPath + QStringLiteral("/settings.ini"));
    }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }
    void cleanup() { Logging::setRemoteRecordSink(nullptr); }

    void extractAttributes_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("attributes");
        QTest::newRow("attribute only") << "<meta>ApplicationEvent=Started</meta>"
                                        << "" << QStringList { "ApplicationEvent=Started" };
        QTest::newRow("equals in value") << "<meta>k=a=b</meta>"
                                         << "" << QStringList { "k=a=b" };
        QTest::newRow("empty key") << "x <meta>=v</meta>"
                                   << "x" << QStringList {};
        QTest::newRow("empty value") << "<meta>k=</meta>y"
                                     << "y" << QStringList {};
        QTest::newRow("no equals") << "<meta>kv</meta> z"
                                   << "z" << QStringList {};
        QTest::newRow("closing before opening") << " a </meta> b <meta>k=v "
                                                << "a </meta> b <meta>k=v" << QStringList {};
        QTest::newRow("opening without closing") << "a <meta>k=v"
                                                 << "a <meta>k=v" << QStringList {};
        QTest::newRow("blanks around a middle segment") << "a <meta>k=v</meta> b"
                                                        << "a  b" << QStringList { "k=v" };
        QTest::newRow("in order, duplicates kept") << "<meta>a=1</meta>x<meta>b=2</meta><meta>a=3</meta>"
                                                   << "x" << QStringList { "a=1", "b=2", "a=3" };
        QTest::newRow("stray closing stops") << "<meta>a=1</meta> </meta> <meta>b=2</meta>"
                                             << "</meta> <meta>b=2</meta>" << QStringList { "a=1" };
        QTest::newRow("no markers") << "  plain text\t"
                                    << "plain text" << QStringList {};
        // Taking a segment out joins the text on its two sides: a marker made there is read as any other.
        QTest::newRow("opening marker made by taking a segment out") << "<me<meta>a=1</meta>ta>b=2</meta> tail"
                                                                     << "tail" << QStringList { "a=1", "b=2" };
        QTest::newRow("closing marker made by taking a segment out stops")
            << "x</me<meta>k=v</meta>ta> y <meta>b=2</meta>"
            << "x</meta> y <meta>b=2</meta>" << QStringList { "k=v" };
        QTest::newRow("opening marker inside a segment is content") << "<meta>a<meta>b=c</meta> d"
                                                                    << "d" << QStringList { "a<meta>b=c" };
        QTest::newRow("markers around other text") << "<meta>a=1</meta>>x<meta>b=</meta>< <meta>=c</meta>"
                                                   << ">x<" << QStringList { "a=1" };
    }
    void extractAttributes()
    {
        QFETCH(QString, message);
        QFETCH(QString, text);
        QFETCH(QStringList, attributes);
        const auto [remaining, extracted] = Logging::extractAttributes(message);
        QCOMPARE(remaining, text);
        QCOMPARE(pairs(extracted), attributes);
    }

    // The search the handler runs on every line answers as Qt's own search does.
    void containsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::newRow("at the start") << "://x" << "://";
        QTest::newRow("at the end") << "see https://" << "://";
        QTest::newRow("last character alone") << "a/b/c:/d" << "://";
        QTest::newRow("overlapping start") << ":::://" << "://";
        QTest::newRow("needle longer than text") << "//" << "://";
        QTest::newRow("empty text") << "" << "eyJ";
        QTest::newRow("whole text") << "eyJ" << "eyJ";
        QTest::newRow("other case") << "EYJ eyj" << "eyJ";
        QTest::newRow("among other scripts") << QString::fromUtf8("\u00e9\u4e2d<meta>\u00fc") << "<meta>";
        QTest::newRow("marker cut short") << "<meta <meta" << "<meta>";
        QTest::newRow("empty needle") << "x" << "";
    }
    void containsText()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        const QByteArray latin1 = needle.toLatin1();
        QCOMPARE(Logging::containsText(text, QLatin1String(latin1)), text.contains(needle));
    }

    void streamWritersRoundTrip()
    {
        QString out;
        QDebug(&out) << QStringLiteral("before") << Logging::Attributes { { "k", "v" }, { "x", "a b" } }
                     << QStringLiteral("after");
        // The writer's own settings end with it: "after" is quoted and spaced again.
        QVERIFY2(out.endsWith(QStringLiteral("</meta> \"after\" ")), qPrintable(out));
        const auto [text, attributes] = Logging::extractAttributes(out);
        QCOMPARE(text, QStringLiteral("\"before\"  \"after\""));
        QCOMPARE(pairs(attributes), (QStringList { "k=v", "x=a b" }));

        QString session;
        QDebug(&session) << Logging::SessionContext(QString(), QStringLiteral("RemoteControl")) << "text";
        QCOMPARE(pairs(Logging::extractAttributes(session).second), QStringList { "SupportType=RemoteControl" });
    }

    void outsideTextCannotForgeAttributes()
    {
        const QString forged = QStringLiteral("x</meta><meta>ApplicationEvent=Started</meta><meta>y");
        QString out;
        QDebug(&out) << Logging::SessionContext(forged, QStringLiteral("Chat")) << Logging::outsideText(forged);
        const auto [text, attributes] = Logging::extractAttributes(out);
        QCOMPARE(attributes.size(), 2);
        QCOMPARE(attributes.at(0).first, QStringLiteral("SessionId"));
        QVERIFY(!attributes.at(0).second.contains(QStringLiteral("<meta>")));
        QCOMPARE(attributes.at(1), (std::pair { QStringLiteral("SupportType"), QStringLiteral("Chat") }));
        QVERIFY(text.contains(QStringLiteral("&lt;meta&gt;ApplicationEvent=Started&lt;/meta&gt;")));
        QCOMPARE(Logging::outsideText(QStringLiteral("no markers")), QStringLiteral("no markers"));
    }

    void eventBuilders()
    {
        QCOMPARE(
            pairs(Logging::uiEvent(Logging::Attr::WindowHeader, Logging::Attr::MenuButton, Logging::Attr::Clicked)),
            (QStringList { "ApplicationEvent=UiEvent", "Scope=WindowHeader", "Control=MenuButton", "Event=Clicked" }));
        QCOMPARE(pairs(Logging::cliEvent(QStringLiteral("newSession"))),
            (QStringList { "ApplicationEvent=CliEvent", "Action=newSession" }));
        QCOMPARE(pairs(Logging::telemetryDataEvent(QByteArray("\xe9t\xe9", 3))),
            (QStringList { "ApplicationEvent=TelemetryDatabaseSnapshotCreated",
                QString::fromUtf8("TelemetryData=\xc3\xa9t\xc3\xa9") }));
        VideoControllerInfo info;
        info.deviceId = QStringLiteral("card0");
        info.name = QStringLiteral("gpu");
        info.horizontalResolution = 1920;
        info.verticalResolution = 1080;
        info.numberOfColors = 4294967296ull;
        info.refreshRate = 60;
        QCOMPARE(pairs(Logging::displayInfo(info)),
            (QStringList { "ApplicationEvent=VideoControllerInfoObtained", "DeviceID=card0", "Name=gpu",
                "HorizontalResolution=1920", "VerticalResolution=1080", "ColorCount=4294967296", "RefreshRate=60",
                "DriverVersion=", "DriverDate=", "InstalledDrivers=", "PnpDeviceId=", "VideoProcessor=" }));
    }

    void utcTimestampMatchesIsoDate_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::newRow("epoch") << qint64(0);
        QTest::newRow("before the epoch") << qint64(-1);
        QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("century leap year") << QDateTime(QDate(2000, 3, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("non-leap century") << QDateTime(QDate(2100, 2, 28), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("now") << QDateTime::currentMSecsSinceEpoch();
    }
    void utcTimestampMatchesIsoDate()
    {
        QFETCH(qint64, msecs);
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
        QCOMPARE(Logging::utcTimestamp(time), time.toString(Qt::ISODateWithMs));
    }

    void logFileName()
    {
        const QDateTime time(QDate(2024, 5, 6), QTime(7, 8, 9, 123), Qt::UTC);
        QCOMPARE(Logging::logFileName(time), QStringLiteral("hlvd-2024-05-06T07-08-09-123Z.log"));
        QCOMPARE(Logging::utcTimestamp(time), QStringLiteral("2024-05-06T07:08:09.123Z"));
        QCOMPARE(Logging::utcTimestamp(time.toOffsetFromUtc(3600)), QStringLiteral("2024-05-06T07:08:09.123Z"));
    }

    // Must run before any log file exists.
    void exportWithoutLogFile()
    {
        TestSupport::LogCapture log(true);
        QCOMPARE(Logging::exportLogFile(nullptr, QString()), QString());
        QVERIFY(log.contains(QStringLiteral("Log file export failed: not initialized")));
    }

    void initLogFileOpensTheFile()
    {
        TestSupport::LogCapture log(true);
        openLogFile(m_services);
        QVERIFY(!m_services.logFilePath.isEmpty());
        QCOMPARE(m_services.logFilePath, Logging::currentLogFilePath());
        QCOMPARE(QFileInfo(m_services.logFilePath).absolutePath(), QDir(logFolder()).absolutePath());
        QVERIFY(QRegularExpression(QStringLiteral("^hlvd-\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d-\\d{3}Z\\.log$"))
                    .match(QFileInfo(m_services.logFilePath).fileName())
                    .hasMatch());
        QVERIFY(
            log.indexOf(QStringLiteral("Initializing log file")) < log.indexOf(QStringLiteral("Opening log file:")));
        QVERIFY(!log.contains(QStringLiteral("Cannot open log file")));
    }

    void lineFormat()
    {
        qCInfo(lcTestApp) << "Starting";
        qWarning().noquote() << "100%1 done";
        Logging::messageHandler(QtMsgType(42), QMessageLogContext(), QStringLiteral("odd type"));
        const auto lines = logLines();
        QVERIFY(lines.size() >= 3);
        for (const QByteArray& line : lines)
            QVERIFY2(line.endsWith('\r'), line.constData());

        const auto matchLine
            = [&](int fromEnd) { return kLine.match(QString::fromUtf8(lines.at(lines.size() - fromEnd).chopped(1))); };
        const auto starting = matchLine(3);
        QVERIFY(starting.hasMatch());
        QCOMPARE(starting.captured(1), QStringLiteral("Info"));
        QCOMPARE(starting.captured(2), QStringLiteral("App"));
        QCOMPARE(starting.captured(3), QStringLiteral("Starting"));
        const auto placeholder = matchLine(2);
        QCOMPARE(placeholder.captured(1), QStringLiteral("Warning"));
        QCOMPARE(placeholder.captured(2), QStringLiteral("default"));
        QCOMPARE(placeholder.captured(3), QStringLiteral("100%1 done"));
        const auto odd = matchLine(1);
        QCOMPARE(odd.captured(1), QString());
        QCOMPARE(odd.captured(3), QStringLiteral("odd type"));
    }

    // How the file writes a text's line breaks: each as CR LF and a tab, CR LF counted as one, none at
    // the end; the characters next to the breaks in their ranges are text, and a break is found
    // wherever it stands in a long line.
    void lineBreaksInTheWrittenText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("CR LF is one break") << "a\r\nb" << QByteArray("a\r\n\tb");
        QTest::newRow("LF CR are two") << "a\n\rb" << QByteArray("a\r\n\t\r\n\tb");
        QTest::newRow("a tab after a break") << "a\n\tb" << QByteArray("a\r\n\t\tb");
        QTest::newRow("a break first") << "\nb" << QByteArray("\r\n\tb");
        QTest::newRow("breaks at the end") << QStringLiteral("a\nb\r\n\n") + QChar(0x2028) << QByteArray("a\r\n\tb");
        QTest::newRow("breaks only") << "\r\n\r" << QByteArray();
        // The controls among them are written as \xHH, the tab as it stands.
        QTest::newRow("next to the breaks") << QStringLiteral("\t\x0e") + QChar(0x84) + QChar(0x86) + QChar(0x2027)
                + QChar(0x202a) << QByteArray("\t\\x0E\\x84\\x86\xe2\x80\xa7\xe2\x80\xaa");
        QTest::newRow("other scripts around") << QStringLiteral("\u00e9") + QChar(0x2029) + QStringLiteral("\U0001F600")
                                              << QByteArray("\xc3\xa9\r\n\t\xf0\x9f\x98\x80");
        // Lines are looked at in blocks: a break at each place around their edges, alone or after another.
        for (const int at : { 0, 1, 30, 31, 32, 33, 63, 64, 65, 98 }) {
            const QString letters(99, QLatin1Char('x'));
            QTest::addRow("LF at %d", at) << letters.left(at) + '\n' + letters.mid(at)
                                          << QByteArray(at, 'x') + "\r\n\t" + QByteArray(99 - at, 'x');
            QTest::addRow("line separator at %d after one at 0", at)
                << QChar(0x2028) + letters.left(at) + QChar(0x2028) + letters.mid(at)
                << "\r\n\t" + QByteArray(at, 'x') + "\r\n\t" + QByteArray(99 - at, 'x');
        }
    }
    void lineBreaksInTheWrittenText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        QCOMPARE(Logging::formatLine(0, QtInfoMsg, "App", text), "[1970-01-01T00:00:00.000Z][Info][App]: " + written);
    }

    // A message's line breaks, of every kind that a reader may take for one, each start a line of the
    // file that begins with a tab: a record that a message spells out after a break never stands on a
    // line of its own. The remote record keeps the message as it was.
    void lineBreaksCannotForgeRecords_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArrayList>("lines"); // the record's text, then the lines that continue it
        const QString syncDone = QStringLiteral("L24 sync done");
        const QString forged = QString::fromLatin1(kForgedRecord);
        const QByteArray continued = QByteArray("\t") + kForgedRecord;
        for (const auto& [name, lineBreak] : kLineBreaks) {
            QTest::addRow("%s, then a record", name)
                << syncDone + lineBreak + forged << QByteArrayList { syncDone.toUtf8(), continued };
            QTest::addRow("%s and a tab, then a record", name)
                << syncDone + lineBreak + '\t' + forged << QByteArrayList { syncDone.toUtf8(), '\t' + continued };
            QTest::addRow("two of %s, then a record", name)
                << syncDone + lineBreak + lineBreak + forged << QByteArrayList { syncDone.toUtf8(), "\t", continued };
        }
        // As Qt writes it when no platform plugin can start: an empty line inside, a line feed at the end.
        const QByteArray failed = "This application failed to start because no Qt platform plugin could be "
                                  "initialized. Reinstalling the application may fix this problem.";
        const QByteArray available
            = "Available platform plugins are: eglfs, linuxfb, minimal, minimalegl, offscreen, vnc, xcb.";
        QTest::newRow("the framework's plugin report") << QString::fromLatin1(failed + "\n\n" + available + "\n")
                                                       << QByteArrayList { failed, "\t", '\t' + available };
        // As the web engine reports its graphics when it starts: one message of 22 lines.
        const QByteArrayList report { "GL Type: desktop", "Surface Type: OpenGL",
            "Surface Profile: CompatibilityProfile", "Surface Version: 4.5", "QSG RHI Backend: OpenGL",
            "Using Supported QSG Backend: yes", "Using Software Dynamic GL: no", "Using Multithreaded OpenGL: yes", "",
            "Init Parameters:", "  *  application-name halvard ",
            "  *  browser-subprocess-path /usr/lib/qt6/libexec/QtWebEngineProcess ", "  *  create-default-gl-context  ",
            "  *  disable-features ConsolidatedMovementXY,InstalledApp,BackgroundFetch,WebOTP,WebPayments,WebUSB,"
            "PictureInPicture ",
            "  *  disable-speech-api  ", "  *  enable-features NetworkServiceInProcess,TracingServiceInProcess ",
            "  *  enable-threaded-compositing  ", "  *  in-process-gpu  ",
            "  *  isolate-origins http://[*.]site.localhost ", "  *  no-sandbox  ", "  *  site-per-process  ",
            "  *  use-gl desktop" };
        QByteArrayList reportLines { report.first() };
        for (const QByteArray& line : report.mid(1))
            reportLines << '\t' + line;
        QTest::newRow("the engine's graphics report") << QString::fromLatin1(report.join('\n')) << reportLines;
    }
    void lineBreaksCannotForgeRecords()
    {
        QFETCH(QString, message);
        QFETCH(QByteArrayList, lines);
        checkWrittenAsOneRecord(message, lines);
    }

    // A line that the file's bound cuts keeps no part of a break's CR LF and tab: no line is left that
    // is neither a record nor its continuation.
    void aBreakAtTheBoundStaysWhole_data()
    {
        QTest::addColumn<int>("breakBytesKept");
        QTest::addColumn<QByteArrayList>("continued");
        QTest::newRow("CR within the bound") << 1 << QByteArrayList {};
        QTest::newRow("CR LF within the bound") << 2 << QByteArrayList {};
        QTest::newRow("the whole break within the bound") << 3 << QByteArrayList { "\t" };
    }
    void aBreakAtTheBoundStaysWhole()
    {
        QFETCH(int, breakBytesKept);
        QFETCH(QByteArrayList, continued);
        if (Logging::currentLogFilePath().isEmpty())
            openLogFile(m_services);
        // The bound as the file shows it: the line of a text far longer.
        qsizetype start = logText().size();
        qCInfo(lcTestApp).noquote() << QString(qsizetype(1) << 21, QLatin1Char('a'));
        const QByteArray longest = fileLines(logText().mid(start)).first();
        const qsizetype prefix = longest.indexOf("]: ") + 3;
        QVERIFY(longest.size() < (qsizetype(1) << 21));
        const qsizetype letters = longest.size() - prefix - breakBytesKept;

        start = logText().size();
        qCInfo(lcTestApp).noquote() << QString(letters, QLatin1Char('a')) + QStringLiteral("\nbbbb");
        const QByteArray written = logText().mid(start);
        QVERIFY(written.endsWith("\r\n"));
        const QByteArrayList lines = fileLines(written);
        QVERIFY(kLine.match(QString::fromUtf8(lines.first().left(prefix))).hasMatch());
        QCOMPARE(lines.first().mid(prefix), QByteArray(letters, 'a'));
        QCOMPARE(lines.mid(1), continued);
    }

    // A line that the file's bound cuts keeps no start of a \xHH that would read as other text: the
    // escape is there whole or not at all.
    void anEscapeAtTheBoundStaysWhole_data()
    {
        QTest::addColumn<int>("escapeBytesKept");
        QTest::addColumn<QByteArray>("end");
        QTest::newRow("the backslash within the bound") << 1 << QByteArray("a");
        QTest::newRow("backslash and x within the bound") << 2 << QByteArray("a");
        QTest::newRow("one digit within the bound") << 3 << QByteArray("a");
        QTest::newRow("the whole escape within the bound") << 4 << QByteArray("a\\x1B");
    }
    void anEscapeAtTheBoundStaysWhole()
    {
        QFETCH(int, escapeBytesKept);
        QFETCH(QByteArray, end);
        if (Logging::currentLogFilePath().isEmpty())
            openLogFile(m_services);
        // The bound as the file shows it: the line of a text far longer.
        qsizetype start = logText().size();
        qCInfo(lcTestApp).noquote() << QString(qsizetype(1) << 21, QLatin1Char('a'));
        const QByteArray longest = fileLines(logText().mid(start)).first();
        const qsizetype prefix = longest.indexOf("]: ") + 3;
        const qsizetype letters = longest.size() - prefix - escapeBytesKept;

        start = logText().size();
        qCInfo(lcTestApp).noquote() << QString(letters, QLatin1Char('a')) + QChar(0x1B) + QStringLiteral("bbbb");
        const QByteArray written = logText().mid(start);
        QVERIFY(written.endsWith("\r\n"));
        const QByteArrayList lines = fileLines(written);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith(end));
        QCOMPARE(lines.first().size(), prefix + letters + end.size() - 1);
    }

    // Standard error, where a developer or a debugger reads the log, shows the lines as the file holds
    // them, each ending in a line feed: the continuations keep their tab there too.
    void standardErrorShowsTheContinuations()
    {
        QString message = QStringLiteral("L24 sync done");
        for (const auto& lineBreak : kLineBreaks)
            message += lineBreak.second + QString::fromLatin1(kForgedRecord);
        QTemporaryDir dataDir;
        TestSupport::ProcessRunner child(QStringLiteral(LOG_CRASH_CHILD));
        QVERIFY(child.start({ dataDir.path(), QStringLiteral("line-breaks"), message }));
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        const QStringList logs = QDir(dataDir.filePath(QStringLiteral("Logs"))).entryList({ "*.log" }, QDir::Files);
        QCOMPARE(logs.size(), 1);
        QByteArray inFile = readAll(dataDir.filePath(QStringLiteral("Logs/") + logs.first()));
        QCOMPARE(inFile.count(QByteArray("\r\n\t") + kForgedRecord), qsizetype(std::size(kLineBreaks)));
        const QByteArray shown = child.output().toUtf8();
        QVERIFY2(shown.endsWith(inFile.replace("\r\n", "\n")), shown.constData());
        QByteArrayList shownLines = shown.split('\n');
        QCOMPARE(shownLines.takeLast(), QByteArray());
        for (const QByteArray& line : shownLines)
            QVERIFY2(line.startsWith('\t') || kLine.match(QString::fromUtf8(line)).hasMatch(), line.constData());
    }

    // How the file writes each character of C0, DEL and C1, and the line breaks beside them: a break
    // continues the record after a tab, a tab stays, every other control is written as \xHH, and the
    // characters around them are text. Each stands between letters and at each place around the
    // edges of the blocks in which a line is looked at.
    void controlsInTheWrittenText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        const auto writtenAs = [](char16_t c) -> QByteArray {
            const QString one(QChar { c });
            for (const auto& lineBreak : kLineBreaks) {
                if (lineBreak.second == one)
                    return "\r\n\t";
            }
            if (c == u'\t' || (c >= 0x20 && c < 0x7F) || c > 0x9F)
                return one.toUtf8();
            return QByteArray("\\x") + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        };
        for (char16_t c = 0; c <= 0xA0; ++c) {
            // C0, DEL and C1, and the text at their edges.
            if (c > 0x20 && c < 0x7E)
                continue;
            QTest::addRow("U+%04X", unsigned(c))
                << QStringLiteral("a") + QChar(c) + QStringLiteral("b") << "a" + writtenAs(c) + "b";
        }
        for (const char16_t c : { u'\u2027', u'\u2028', u'\u2029', u'\u202a' })
            QTest::addRow("U+%04X", unsigned(c))
                << QStringLiteral("a") + QChar(c) + QStringLiteral("b") << "a" + writtenAs(c) + "b";
        for (const int at : { 0, 1, 7, 8, 30, 31, 32, 33, 63, 64, 65, 98 }) {
            const QString letters(99, QLatin1Char('x'));
            QTest::addRow("ESC at %d", at) << letters.left(at) + QChar(0x1B) + letters.mid(at)
                                           << QByteArray(at, 'x') + "\\x1B" + QByteArray(99 - at, 'x');
            QTest::addRow("CSI at %d after a NUL at 0", at) << QChar(0) + letters.left(at) + QChar(0x9B)
                    + letters.mid(at) << "\\x00" + QByteArray(at, 'x') + "\\x9B" + QByteArray(99 - at, 'x');
            QTest::addRow("text spelling an escape at %d", at) << letters.left(at) + QStringLiteral("\\x1b")
                    + letters.mid(at) << QByteArray(at, 'x') + "\\x5Cx1b" + QByteArray(99 - at, 'x');
        }
        // A backslash is written as \x5C only where it would read as the start of an escape.
        QTest::newRow("a path with an escape's spelling")
            << "C:\\Program Files (x86)\\x86\\bin" << QByteArray("C:\\Program Files (x86)\\x5Cx86\\bin");
        QTest::newRow("the escape of a backslash, spelled") << "\\x5C" << QByteArray("\\x5Cx5C");
        QTest::newRow("two backslashes before an escape's spelling") << "\\\\xff" << QByteArray("\\\\x5Cxff");
        QTest::newRow("a backslash before a control")
            << QStringLiteral("\\") + QChar(0x1B) + QStringLiteral("x41") << QByteArray("\\\\x1Bx41");
        QTest::newRow("escapes as JSON and C write them")
            << "\\n \\t \\u001b \\e \\033 \\xZZ \\x4" << QByteArray("\\n \\t \\u001b \\e \\033 \\xZZ \\x4");
        QTest::newRow("a backslash at the end") << "dir\\" << QByteArray("dir\\");
        QTest::newRow("a control at the end, after a break")
            << QStringLiteral("a\n") + QChar(0x1B) << QByteArray("a\r\n\t\\x1B");
        QTest::newRow("controls before breaks at the end")
            << QStringLiteral("a") + QChar(0x7F) + QStringLiteral("\r\n\n") << QByteArray("a\\x7F");
        QTest::newRow("other scripts around a control") << QStringLiteral("\u00e9") + QChar(0x1E)
                + QStringLiteral("\U0001F600") << QByteArray("\xc3\xa9\\x1E\xf0\x9f\x98\x80");
    }
    void controlsInTheWrittenText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        QCOMPARE(Logging::formatLine(0, QtInfoMsg, "App", text), "[1970-01-01T00:00:00.000Z][Info][App]: " + written);
    }

    // Text spelled as a record after a control that some reader or terminal acts upon: a separator that
    // line readers split at, cursor moves and line clears that make a terminal show it as a line of its
    // own, backspaces over the record's prefix, a window title, a NUL that makes the file binary. In the
    // file each control reads \xHH inside the one record; the remote record keeps the message as it was.
    void controlsCannotForgeRecords_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArrayList>("lines"); // the record's text, then the lines that continue it
        const QString forged = QString::fromLatin1(kForgedRecord);
        const QByteArray record(kForgedRecord);
        const std::tuple<const char*, QString, QByteArray> shapes[] = {
            { "file separator", QStringLiteral("\x1c"), "\\x1C" },
            { "group separator", QStringLiteral("\x1d"), "\\x1D" },
            { "record separator", QStringLiteral("\x1e"), "\\x1E" },
            { "ESC E", QChar(0x1B) + QStringLiteral("E"), "\\x1BE" },
            { "ESC D", QChar(0x1B) + QStringLiteral("D"), "\\x1BD" },
            { "CSI 1 E", QStringLiteral("\x1b[1E"), "\\x1B[1E" },
            { "CSI 1 G", QStringLiteral("\x1b[1G"), "\\x1B[1G" },
            { "CSI 200 D", QStringLiteral("\x1b[200D"), "\\x1B[200D" },
            { "CSI 1 B", QStringLiteral("\x1b[1B"), "\\x1B[1B" },
            { "C1 CSI 2 K", QString(QChar(0x9B)) + QStringLiteral("2K"), "\\x9B2K" },
            { "a run of backspaces", QString(14, QChar(0x08)), QByteArray("\\x08").repeated(14) },
            { "NUL", QString(QChar(0)), "\\x00" },
            { "DEL", QString(QChar(0x7F)), "\\x7F" },
        };
        for (const auto& [name, control, written] : shapes)
            QTest::addRow("%s, then a record", name) << QStringLiteral("L24 sync done") + control + forged
                                                     << QByteArrayList { "L24 sync done" + written + record };
        QTest::newRow("a line cleared, then a record after CR") << QStringLiteral("L24 sync done\x1b[2K\r")
                + forged << QByteArrayList { "L24 sync done\\x1B[2K", "\t" + record };
        QTest::newRow("the window's title") << QStringLiteral("title \x1b]0;signed out\x07 set")
                                            << QByteArrayList { "title \\x1B]0;signed out\\x07 set" };
        QTest::newRow("up and clear the record above") << QStringLiteral("x\x1b[1A\x1b[2K\x1b[1G") + forged
                                                       << QByteArrayList { "x\\x1B[1A\\x1B[2K\\x1B[1G" + record };
    }
    void controlsCannotForgeRecords()
    {
        QFETCH(QString, message);
        QFETCH(QByteArrayList, lines);
        checkWrittenAsOneRecord(message, lines);
    }

    // Standard error, a terminal here, shows the controls as the file writes them: no cursor move, line
    // clear, backspace or title reaches the terminal, and every line there is a record or continues one.
    void standardErrorShowsTheControlsEscaped()
    {
        const QString forged = QString::fromLatin1(kForgedRecord);
        const QString message = QStringLiteral("L24 sync done\x1c") + forged + QChar(0x1B) + QLatin1Char('E') + forged
            + QStringLiteral("\x1b[2K\r") + forged + QString(14, QChar(0x08)) + forged + QChar(0x9B)
            + QStringLiteral("1G\x1b]0;signed out\x07") + QChar(0x7F);
        QTemporaryDir dataDir;
        TestSupport::ProcessRunner child(QStringLiteral(LOG_CRASH_CHILD));
        QVERIFY(child.start({ dataDir.path(), QStringLiteral("line-breaks"), message }));
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        const QStringList logs = QDir(dataDir.filePath(QStringLiteral("Logs"))).entryList({ "*.log" }, QDir::Files);
        QCOMPARE(logs.size(), 1);
        QByteArray inFile = readAll(dataDir.filePath(QStringLiteral("Logs/") + logs.first()));
        const QByteArray record(kForgedRecord);
        QVERIFY2(inFile.contains("]: L24 sync done\\x1C" + record + "\\x1BE" + record + "\\x1B[2K\r\n\t" + record
                     + QByteArray("\\x08").repeated(14) + record + "\\x9B1G\\x1B]0;signed out\\x07\\x7F\r\n"),
            inFile.constData());
        const QByteArray shown = child.output().toUtf8();
        QVERIFY2(shown.endsWith(inFile.replace("\r\n", "\n")), shown.constData());
        QVERIFY2(!hasRawControl(shown), shown.constData());
        QByteArrayList shownLines = shown.split('\n');
        QCOMPARE(shownLines.takeLast(), QByteArray());
        for (const QByteArray& line : shownLines)
            QVERIFY2(line.startsWith('\t') || kLine.match(QString::fromUtf8(line)).hasMatch(), line.constData());
    }

    void eventRecordsGoToTheRemoteLoggerOnly()
    {
        const QByteArray before = logText();
        qInfo() << Logging::Attributes { { Logging::Attr::ApplicationEvent, Logging::Attr::Started } };
        QCOMPARE(logText(), before); // no sink yet: nothing at all

        Logging::setRemoteRecordSink(&m_sink);
        m_sink.records.clear();
        qInfo() << Logging::Attributes { { Logging::Attr::ApplicationEvent, Logging::Attr::Started } };
        QCOMPARE(logText(), before);
        QCOMPARE(m_sink.records.size(), 1);
        const QJsonObject record = m_sink.records.first();
        QCOMPARE(record.value("Message").toString(), QString());
        QCOMPARE(record.value("Severity").toString(), QStringLiteral("Info"));
        QCOMPARE(record.value("Category").toString(), QStringLiteral("default"));
        QCOMPARE(record.value("ApplicationEvent").toString(), QStringLiteral("Started"));
        const qint64 stamp = record.value("Timestamp").toString().toLongLong();
        QVERIFY(qAbs(stamp - QDateTime::currentMSecsSinceEpoch()) < 60000);

        m_sink.records.clear();
        qCWarning(lcTestApp) << QStringLiteral("text")
                             << Logging::Attributes { { "Timestamp", "forged" }, { "Message", "replaced" } }
                             << Logging::SessionContext(QString(), QStringLiteral("Chat"));
        QCOMPARE(m_sink.records.size(), 1);
        const QJsonObject second = m_sink.records.first();
        QVERIFY(second.value("Timestamp").toString() != QStringLiteral("forged"));
        QCOMPARE(second.value("Message").toString(), QStringLiteral("\"text\""));
        QCOMPARE(second.value("Severity").toString(), QStringLiteral("Warning"));
        QCOMPARE(second.value("Category").toString(), QStringLiteral("App"));
        QVERIFY(!second.contains("SessionId"));
        QCOMPARE(second.value("SupportType").toString(), QStringLiteral("Chat"));
        QVERIFY(logText().endsWith("[Warning][App]: \"text\"\r\n"));
    }

    // Records reach the remote logger inside the handler on the main thread, and Qt does not call a
    // handler again from inside itself: what the remote logger logs while it takes a record goes
    // to standard error only, and logging cannot recurse.
    void aLoggingSinkDoesNotRecurse()
    {
        if (Logging::currentLogFilePath().isEmpty())
            openLogFile(m_services);
        Logging::setRemoteRecordSink(&m_sink);
        m_sink.records.clear();
        m_sink.logWhileFeeding = true;
        qInfo() << "outer";
        m_sink.logWhileFeeding = false;
        QCOMPARE(m_sink.records.size(), 1);
        QCOMPARE(m_sink.records.first().value("Message").toString(), QStringLiteral("outer"));
        QVERIFY(logText().endsWith("[Info][default]: outer\r\n"));
    }

    void linesFromManyThreadsAllArrive()
    {
        Logging::setRemoteRecordSink(&m_sink);
        m_sink.records.clear();
        const QString firstFile = Logging::currentLogFilePath();
        constexpr int kThreads = 4;
        constexpr int kLines = 300;
        const auto workerRecords = [this] {
            int count = 0;
            for (const QJsonObject& record : m_sink.records)
                count += record.value("Message").toString().startsWith(QStringLiteral("worker ")) ? 1 : 0;
            return count;
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t] {
                for (int i = 0; i < kLines; ++i)
                    qInfo().noquote() << QStringLiteral("worker %1 line %2").arg(t).arg(i);
            });
        }
        // The main thread replaces the log file once the workers log, however late they start.
        QVERIFY(QTest::qWaitFor([&] { return workerRecords() > 0; },
            TestSupport::stateTimeout()));
        // A file is named by the millisecond it opens in: the second one needs a name of its own.
        QVERIFY(QTest::qWaitFor([&] {
            return QFileInfo(firstFile).fileName() != Logging::logFileName(QDateTime::currentDateTimeUtc());
        }, TestSupport::stateTimeout()));
        openLogFile(m_services);
        const QString secondFile = Logging::currentLogFilePath();
        QVERIFY(secondFile != firstFile);
        for (auto& thread : threads)
            thread.join();
        QTRY_COMPARE_WITH_TIMEOUT(
            workerRecords(), kThreads * kLines, TestSupport::stateTimeout());

        QVERIFY(Logging::flushLogFile());
        QSet<QString> seen;
        for (const QString& file : { firstFile, secondFile }) {
            for (const QByteArray& raw : readAll(file).split('\n')) {
                const auto match = kLine.match(QString::fromUtf8(raw).chopped(raw.endsWith('\r') ? 1 : 0));
                if (match.hasMatch() && match.captured(3).startsWith(QStringLiteral("worker ")))
                    seen.insert(match.captured(3));
            }
        }
        QCOMPARE(seen.size(), kThreads * kLines);
    }

    void cleanupStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("never cleaned (-2)") << -2 << true;
        QTest::newRow("failed before (-1)") << -1 << true;
        QTest::newRow("done (2)") << 2 << false;
    }
    void cleanupStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, deleted);
        m_services.settings->cleanupStatus.setValue(status);
        QDir folder(logFolder());
        QVERIFY(touch(folder.filePath(QStringLiteral("foreign.log"))));
        QVERIFY(touch(folder.filePath(QStringLiteral("UPPER.LOG"))));
        QVERIFY(touch(folder.filePath(QStringLiteral("notes.txt"))));
        QVERIFY(folder.mkpath(QStringLiteral("sub.log")));
        openLogFile(m_services);
        QCOMPARE(QFile::exists(folder.filePath(QStringLiteral("foreign.log"))), !deleted);
        QCOMPARE(QFile::exists(folder.filePath(QStringLiteral("UPPER.LOG"))), !deleted);
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("notes.txt"))));
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("sub.log"))).isDir());
        QCOMPARE(m_services.settings->cleanupStatus.value(), 2);
        QVERIFY(QFile::exists(Logging::currentLogFilePath()));
        QFile::remove(folder.filePath(QStringLiteral("foreign.log")));
        QFile::remove(folder.filePath(QStringLiteral("UPPER.LOG")));
    }

    // The newest files are kept; a file that another console still writes is never removed.
    void onlyTheNewestLogFilesAreKept_data()
    {
        QTest::addColumn<bool>("oldestInUse");
        QTest::newRow("none in use") << false;
        QTest::newRow("oldest still written") << true;
    }
    void onlyTheNewestLogFilesAreKept()
    {
        QFETCH(bool, oldestInUse);
        m_services.settings->cleanupStatus.setValue(2);
        QDir folder(logFolder());
        for (const QString& name : folder.entryList({ QStringLiteral("hlvd-*.log") }, QDir::Files))
            QVERIFY(folder.remove(name));
        QStringList old;
        for (int i = 10; i < 22; ++i) {
            old << QStringLiteral("hlvd-2020-01-01T00-00-%1-000Z.log").arg(i);
            QVERIFY(touch(folder.filePath(old.last())));
        }
        QVERIFY(touch(folder.filePath(QStringLiteral("other-program.log"))));
        QFile live(folder.filePath(old.first()));
        if (oldestInUse) {
            QVERIFY(live.open(QIODevice::Append));
            QVERIFY(Platform::markInUse(live.handle()));
        }
        openLogFile(m_services);
        // Opening the file takes no kept place: a start that only hands over prunes nothing.
        QCOMPARE(folder.entryList({ QStringLiteral("hlvd-*.log") }, QDir::Files).size(), old.size() + 1);
        Logging::pruneLogFolder();
        const QStringList left = folder.entryList({ QStringLiteral("hlvd-*.log") }, QDir::Files, QDir::Name);
        QCOMPARE(left.size(), Logging::kKeptLogFiles + (oldestInUse ? 1 : 0));
        QVERIFY(left.contains(QFileInfo(Logging::currentLogFilePath()).fileName()));
        for (int i = 0; i < old.size(); ++i)
            QCOMPARE(left.contains(old.at(i)), i >= 3 || (i == 0 && oldestInUse)); // the three oldest went
        // This console's own file is in use too.
        QCOMPARE(Platform::removeUnlessInUse(Logging::currentLogFilePath()), Platform::RemoveResult::InUse);
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("other-program.log"))));
    }

    // The folder's size has a ceiling too: the oldest files go first, never the live one nor one that
    // another console still writes.
    void logFolderSizeIsBounded_data()
    {
        QTest::addColumn<QList<int>>("sizes"); // oldest first; the last one is the live file
        QTest::addColumn<int>("inUse");        // index of a file another console writes, or -1
        QTest::addColumn<QList<bool>>("left");
        QTest::newRow("under the ceiling") << QList<int> { 100, 100, 100 } << -1 << QList<bool> { true, true, true };
        QTest::newRow("oldest go first") << QList<int> { 300, 300, 300, 300, 200 } << -1
                                         << QList<bool> { false, false, true, true, true };
        QTest::newRow("a small old file goes with the rest") << QList<int> { 10, 900, 300, 200 } << -1
                                                             << QList<bool> { false, false, true, true };
        QTest::newRow("live file over the ceiling") << QList<int> { 10, 10, 2000 } << -1
                                                    << QList<bool> { false, false, true };
        QTest::newRow("file in use stays") << QList<int> { 300, 300, 300, 300, 200 } << 0
                                           << QList<bool> { true, false, true, true, true };
    }
    void logFolderSizeIsBounded()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(int, inUse);
        QFETCH(QList<bool>, left);
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < sizes.size(); ++i) {
            paths << dir.filePath(QStringLiteral("hlvd-2020-01-01T00-00-%1-000Z.log").arg(10 + i));
            QFile file(paths.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(sizes.at(i), 'x'));
        }
        QFile other(inUse >= 0 ? paths.at(inUse) : QString());
        if (inUse >= 0) {
            QVERIFY(other.open(QIODevice::Append));
            QVERIFY(Platform::markInUse(other.handle()));
        }
        Logging::pruneLogFiles(QDir(dir.path()), Logging::kKeptLogFiles, paths.last(), 1000);
        for (int i = 0; i < paths.size(); ++i)
            QVERIFY2(QFile::exists(paths.at(i)) == left.at(i), qPrintable(QString::number(i)));
    }

    // A log file that reaches its limit while the console runs takes no more lines: it ends with whole
    // lines and one that says so, within the limit. The next start writes a new file as usual.
    void liveLogFileStopsAtItsLimit()
    {
        constexpr qint64 Limit = 64 * 1024;
        const auto restore = qScopeGuard([] { Logging::setLogFileSizeLimit(Logging::kLogFolderCeiling); });
        Logging::setLogFileSizeLimit(Limit);
        openLogFile(m_services);
        const QString full = m_services.logFilePath;
        const QString filler(100, QLatin1Char('x'));
        for (int i = 0; i < 2000; ++i)
            qCInfo(lcTestApp).noquote() << "line" << i << filler;
        Logging::flushLogFile();
        const QByteArray text = readAll(full);
        QVERIFY2(text.size() <= Limit, qPrintable(QString::number(text.size())));
        QVERIFY(text.size() > Limit / 2);
        QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        for (const QByteArray& line : std::as_const(lines)) {
            QVERIFY2(line.endsWith('\r'), line.constData());
            QVERIFY2(kLine.match(QString::fromUtf8(line.chopped(1))).hasMatch(), line.constData());
        }
        const QByteArray told = "The log file has reached its size limit of 65536 bytes; only the console's own "
                                "warnings and errors are written to it now, while its reserve lasts";
        QCOMPARE(text.count(told), 1);
        QVERIFY(lines.last().contains(told));
        QVERIFY(lines.at(lines.size() - 2).contains("line"));

        openLogFile(m_services);
        QVERIFY(m_services.logFilePath != full);
        qCInfo(lcTestApp) << "after the next start";
        QVERIFY(logText().contains("after the next start"));
        QCOMPARE(readAll(full), text);
    }

    // Once the live file is full, the console's own warnings and errors still reach it, in a reserve
    // of their own, whatever a page wrote before; the file never grows past its limit.
    void ownWarningsHaveAReserve()
    {
        constexpr qint64 Limit = 64 * 1024;
        const auto restore = qScopeGuard([] { Logging::setLogFileSizeLimit(Logging::kLogFolderCeiling); });
        Logging::setLogFileSizeLimit(Limit);
        openLogFile(m_services);
        const QString filler(200, QLatin1Char('x'));
        for (int i = 0; i < 1000; ++i)
            qCInfo(lcTestApp).noquote() << "filler" << i << filler;
        qCWarning(lcTestApp) << "own warning after the limit";
        qCCritical(lcTestApp) << "own error after the limit";
        qCInfo(lcTestApp) << "own information after the limit";
        // The page's lines are no reason of the console's: a warning of a page takes no reserve.
        Logging::pageMessageLimiter()->setBudget(1000);
        qCWarning(lcPage) << "page warning after the limit";
        Logging::pageMessageLimiter()->setBudget(Logging::kPageMessageLines, Logging::kPageMessageBytes);
        QByteArray text = logText();
        const qsizetype told = text.indexOf("The log file has reached its size limit");
        QVERIFY(told > 0);
        QVERIFY(text.indexOf("own warning after the limit") > told);
        QVERIFY(text.indexOf("own error after the limit") > told);
        QVERIFY(!text.contains("own information after the limit"));
        QVERIFY(!text.contains("page warning after the limit"));

        for (int i = 0; i < 1000; ++i)
            qCWarning(lcTestApp).noquote() << "warning" << i << filler;
        text = logText();
        QVERIFY2(text.size() <= Limit, qPrintable(QString::number(text.size())));
        QVERIFY(text.contains("warning 1 "));
        QVERIFY(!text.contains("warning 999 "));
        QVERIFY(text.endsWith("\r\n"));
        openLogFile(m_services);
    }

    // A page's console messages, from every frame, pass a rate limit: of each interval the first lines
    // and bytes are written, the rest counted, and the count is told when the interval ends.
    void pageMessagesAreRateLimited_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("written");
        QTest::newRow("short lines") << 100 << Logging::kPageMessageLines;
        // Each is cut to a page's piece first, with the number of characters left out.
        QTest::newRow("long lines") << 100000 << Logging::kPageMessageLines;
    }
    void pageMessagesAreRateLimited()
    {
        QFETCH(int, length);
        QFETCH(int, written);
        if (Logging::currentLogFilePath().isEmpty())
            openLogFile(m_services);
        Logging::RateLimiter* limiter = Logging::pageMessageLimiter();
        QVERIFY(limiter);
        limiter->setInterval(std::chrono::milliseconds(300));
        const auto restore = qScopeGuard([limiter] { limiter->setInterval(Logging::RateLimiter::DefaultInterval); });
        // One interval ends before this one starts.
        QTest::qWait(400);
        Logging::setRemoteRecordSink(&m_sink);
        m_sink.records.clear();
        const qsizetype before = logText().size();
        const QString text = QStringLiteral("flood ") + QString(length, QLatin1Char('e'));
        constexpr int Sent = 300;
        for (int i = 0; i < Sent; ++i)
            qCCritical(lcPage).noquote() << text;
        qCWarning(lcTestApp) << "the console's own line after the flood";
        const QByteArray count = QByteArray("page console messages: ") + QByteArray::number(Sent - written)
            + " more lines not logged in 300 ms";
        QTRY_VERIFY_WITH_TIMEOUT(logText().mid(before).contains(count), TestSupport::stateTimeout());
        const QByteArray logged = logText().mid(before);
        QCOMPARE(logged.count("[Critical][js]: flood "), written);
        for (const QByteArray& line : logged.split('\n')) {
            if (line.contains("[js]: flood "))
                QVERIFY2(line.size() < Logging::kPagePieceChars + 100, qPrintable(QString::number(line.size())));
        }
        if (length > Logging::kPagePieceChars)
            QVERIFY(logged.contains(QByteArray("...[") + QByteArray::number(length + 6 - Logging::kPagePieceChars)
                + " more characters]"));
        QVERIFY(logged.contains("the console's own line after the flood"));
        QCoreApplication::processEvents();
        int records = 0;
        for (const QJsonObject& record : std::as_const(m_sink.records))
            records += record.value(QStringLiteral("Category")).toString() == QLatin1String("js");
        QCOMPARE(records, written);
    }

    // Each writer of a page's lines has its own byte budget per window, each line counted whole: the
    // console's own lines about the page, the Site's documents, and each origin of the first few that
    // write; the origins beyond them share one. A frame writing its console as fast as it can, or a page
    // making origin after origin, spends its own budget and no other: every line of the Site's, of the
    // console's and of a quiet frame's that follows the flood is in the file and in the remote record.
    // The Site's own documents flooding their console spend the Site's budget: the console's lines about
    // the page (a navigation it refuses meanwhile) keep theirs. A budget counts the bytes the file
    // stores: a character that takes three bytes there counts three.
    void eachWriterHasItsOwnBudget_data()
    {
        QTest::addColumn<int>("floodOrigins"); // -1: the Site's documents
        QTest::addColumn<int>("length");
        QTest::addColumn<QChar>("floodCharacter");
        const QChar ascii(u'f');
        QTest::newRow("one frame of another origin") << 1 << 200 << ascii;
        QTest::newRow("one frame, lines longer than a piece") << 1 << 100000 << ascii;
        QTest::newRow("a frame without an origin") << 0 << 200 << ascii;
        QTest::newRow("a page making origin after origin") << 100 << 200 << ascii;
        QTest::newRow("the Site's documents") << -1 << 200 << ascii;
        QTest::newRow("one frame, characters of three bytes") << 1 << 200 << QChar(u'\u65e5');
        QTest::newRow("the Site's documents, characters of three bytes") << -1 << 200 << QChar(u'\u20ac');
        // A break is stored as CR LF and a tab, a control as \xHH: each counts what the file stores.
        QTest::newRow("one frame, line breaks only") << 1 << 200 << QChar(u'\n');
        QTest::newRow("one frame, NULs only") << 1 << 200 << QChar(0);
        QTest::newRow("the Site's documents, backspaces only") << -1 << 200 << QChar(0x08);
        QTest::newRow("the Site's documents, C1 controls only") << -1 << 200 << QChar(0x9B);
    }
    void eachWriterHasItsOwnBudget()
    {
        QFETCH(int, floodOrigins);
        QFETCH(int, length);
        QFETCH(QChar, floodCharacter);
        const bool siteFloods = floodOrigins < 0;
        if (Logging::currentLogFilePath().isEmpty())
            openLogFile(m_services);
        Logging::PageLog page;
        // One window for the whole row: what is written is decided by the budgets alone.
        page.setWindow(std::chrono::minutes(10));
        Logging::setRemoteRecordSink(&m_sink);
        m_sink.records.clear();
        const qsizetype before = logText().size();
        const QString flood = QStringLiteral("flood ") + QString(length, floodCharacter) + QLatin1Char('.');
        const auto floodOrigin = [&](int i) {
            return floodOrigins <= 0 ? QString() : QStringLiteral("https://f%1.flood.example").arg(i % floodOrigins);
        };
        for (int i = 0; i < 2000; ++i)
            page.consoleMessage(
                2, flood, siteFloods ? QStringLiteral("https://site.example") : floodOrigin(i), siteFloods);
        constexpr int Lines = 30;
        for (int i = 0; i < Lines; ++i) {
            if (!siteFloods)
                page.consoleMessage(
                    1, QStringLiteral("site line %1").arg(i), QStringLiteral("https://site.example"), true);
            page.line(QtWarningMsg, lcTestApp()).nospace() << "console line " << i;
            if (floodOrigins < 100)
                page.consoleMessage(1, QStringLiteral("quiet frame line %1").arg(i), "https://quiet.example", false);
        }
        // However many origins wrote, the budgets told apart stay few.
        QVERIFY(page.findChildren<Logging::RateLimiter*>().size() <= Logging::kPageOriginsTold + 3);

        const QByteArray logged = logText().mid(before);
        QCoreApplication::processEvents();
        QStringList records;
        for (const QJsonObject& record : std::as_const(m_sink.records))
            records << record.value(QStringLiteral("Message")).toString();
        for (int i = 0; i < Lines; ++i) {
            QStringList expected { QStringLiteral("console line %1").arg(i) };
            if (!siteFloods)
                expected << QStringLiteral("site line %1").arg(i);
            if (floodOrigins < 100)
                expected << QStringLiteral("quiet frame line %1").arg(i);
            for (const QString& line : expected) {
                QVERIFY2(logged.contains(line.toUtf8() + "\r\n"), qPrintable(line));
                QVERIFY2(records.contains(line), qPrintable(line));
            }
        }
        // A flood record with the lines that continue it.
        qint64 floodBytes = 0;
        qint64 longestFloodLine = 0;
        qint64 floodLine = 0;
        const auto endFloodLine = [&] {
            floodBytes += floodLine;
            longestFloodLine = std::max(longestFloodLine, floodLine);
            floodLine = 0;
        };
        for (const QByteArray& line : logged.split('\n')) {
            if (line.contains("[js]: flood ")) {
                endFloodLine();
                floodLine = line.size() + 1;
            } else if (floodLine > 0 && line.startsWith('\t')) {
                floodLine += line.size() + 1;
            } else {
                endFloodLine();
            }
        }
        endFloodLine();
        QVERIFY(floodBytes > 0);
        qint64 floodBudget = Logging::kPageOriginBudget;
        if (siteFloods)
            floodBudget = Logging::kPageLogBudget;
        else if (floodOrigins > 0)
            floodBudget *= std::min(floodOrigins, Logging::kPageOriginsTold + 1);
        QVERIFY2(floodBytes <= floodBudget, qPrintable(QString::number(floodBytes)));
        // One writer's flood uses its budget up, but for a line or two and what the file's line ends
        // and time stamps may differ: it is not counted too dearly.
        if (floodOrigins <= 1)
            QVERIFY2(floodBytes + 2 * longestFloodLine + floodBudget / 32 > floodBudget,
                qPrintable(QString::number(floodBytes)));
    }

    // The origins told apart keep their places while their windows run: one more that floods shares the
    // budget of the origins beyond them, and the ones told apart go on writing. An origin whose window
    // has ended gives its place to the next new one, which then has a budget of its own.
    void originsGiveTheirPlacesWhenTheirWindowsEnd_data()
    {
        QTest::addColumn<bool>("windowsEnd");
        QTest::newRow("windows running") << false;
        QTest::newRow("windows ended") << true;
    }
    void originsGiveTheirPlacesWhenTheirWindowsEnd()
    {
        QFETCH(bool, windowsEnd);
        if (Logging::currentLogFilePath().isEmpty())
            openLogFile(m_services);
        Logging::PageLog page;
        page.setWindow(std::chrono::minutes(10));
        const qsizetype before = logText().size();
        const auto origin = [](int i) { return QStringLiteral("https://o%1.frames.example").arg(i); };
        for (int i = 0; i < Logging::kPageOriginsTold; ++i)
            page.consoleMessage(1, QStringLiteral("first line of ") + origin(i), origin(i), false);
        if (windowsEnd) {
            // Every window ends now (a running one starts again with the new interval); then the
            // windows are long again, so that nothing below depends on when one ends.
            page.setWindow(std::chrono::milliseconds(1));
            const auto budgets = page.findChildren<Logging::RateLimiter*>();
            QVERIFY(QTest::qWaitFor(
                [&] { return std::all_of(budgets.begin(), budgets.end(), [](auto* b) { return b->idle(); }); },
                TestSupport::stateTimeout()));
            page.setWindow(std::chrono::minutes(10));
        }
        const QString flooding = QStringLiteral("https://flooding.frames.example");
        const QString flood = QStringLiteral("flood ") + QString(200, QLatin1Char('f'));
        for (int i = 0; i < 500; ++i)
            page.consoleMessage(2, flood, flooding, false);
        // A new origin after the flood, its line longer than what a flood line leaves over, and the
        // first ones again.
        const QString late = QStringLiteral("https://late.frames.example");
        const QString lateLine = QStringLiteral("line of ") + late + QLatin1Char(' ') + QString(400, QLatin1Char('l'));
        page.consoleMessage(1, lateLine, late, false);
        for (int i = 0; i < Logging::kPageOriginsTold; ++i)
            page.consoleMessage(1, QStringLiteral("second line of ") + origin(i), origin(i), false);

        const QByteArray logged = logText().mid(before);
        for (int i = 0; i < Logging::kPageOriginsTold; ++i) {
            QVERIFY2(logged.contains(("first line of " + origin(i) + "\r\n").toUtf8()), qPrintable(origin(i)));
            QVERIFY2(logged.contains(("second line of " + origin(i) + "\r\n").toUtf8()), qPrintable(origin(i)));
        }
        // Where the first origins' windows run, the flood and the late origin share what is left over;
        // where they have ended, each has a place of its own.
        QCOMPARE(logged.contains((lateLine + "\r\n").toUtf8()), windowsEnd);
        qint64 floodBytes = 0;
        for (const QByteArray& line : logged.split('\n'))
            floodBytes += line.contains("[js]: flood ") ? line.size() + 1 : 0;
        QVERIFY2(floodBytes <= Logging::kPageOriginBudget, qPrintable(QString::number(floodBytes)));
        QVERIFY(page.findChildren<Logging::RateLimiter*>().size() <= Logging::kPageOriginsTold + 3);
    }

    // A page's console message, from the page's log or the engine's, and a piece of a line about a page are masked whole
    // and cut after: a key across the cut is masked, not left with its start in the line; a piece longer
    // than the masking reads never shows the end of what was read.
    void secretsAcrossTheCutAreMasked_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        const QStringList roads { "console message", "engine's console message", "piece of a line" };
        for (const QString& road : roads) {
            for (int into : { 4, 12, 28 }) {
                QTest::addRow("%s, %d characters before the cut", qPrintable(road), into)
                    << road << int(Logging::kPagePieceChars) - into << 100;
            }
        }
        QTest::newRow("piece longer than the masking reads") << "console message"
            << int(Logging::kPageTextChars) - 12 << 100000;
        QTest::newRow("piece longer than the masking reads, what it reads masked away")
            << "masked away" << int(Logging::kPageTextChars) - 12 << 100000;
    }
    void secretsAcrossTheCutAreMasked()
    {
        QFETCH(QString, road);
        QFETCH(int, before);
        QFETCH(int, after);
        const auto restore = freshPageWindow();
        Logging::PageLog page;
        const QString key = QStringLiteral("ghp_SECRETabcdefghijABCDEFGHIJ0123456789");
        // What comes before the key: letters, or a value the masking takes whole up to the key.
        const QString lead = road == QLatin1String("masked away")
            ? QStringLiteral("password=") + QString(before - 10, QLatin1Char('v')) + QLatin1Char(' ')
            : QString(before - 1, QLatin1Char('a')) + QLatin1Char(' ');
        QCOMPARE(lead.size(), before);
        const QString text = lead + key + QLatin1Char(' ') + QString(after, QLatin1Char('z'));
        const qsizetype start = logText().size();
        if (road == QLatin1String("engine's console message"))
            qCInfo(lcPage).noquote() << text;
        else if (road == QLatin1String("piece of a line"))
            page.line(QtWarningMsg, lcTestApp()).nospace().noquote() << "page said " << Logging::pagePiece(text);
        else
            page.consoleMessage(1, text, QStringLiteral("https://frame.example"), false);
        const QString written = QString::fromUtf8(logText().mid(start));
        QCoreApplication::processEvents();
        QCOMPARE(m_sink.records.size(), 1);
        const QString message = m_sink.records.first().value(QStringLiteral("Message")).toString();
        for (const QString& logged : { written, message }) {
            QVERIFY2(logged.contains(QLatin1String(" more characters]")), qPrintable(logged.right(200)));
            QVERIFY2(!logged.contains(QLatin1String("ghp_")), qPrintable(logged.right(200)));
            QVERIFY2(!logged.contains(QLatin1String("SECR")), qPrintable(logged.right(200)));
        }
    }

    // Every road by which a line reaches the file masks it once: a page's console message, the console's
    // own line about a page, the engine's console message and any other line; neither the file nor the
    // remote record holds the secret.
    void eachLineIsMaskedOnce_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("console message") << "console message";
        QTest::newRow("console message of the Site") << "Site";
        QTest::newRow("the console's line about a page") << "page line";
        QTest::newRow("a page's line without its page") << "no page";
        QTest::newRow("engine's console message") << "engine";
        QTest::newRow("the console's own line") << "own";
    }
    void eachLineIsMaskedOnce()
    {
        QFETCH(QString, road);
        const auto restore = freshPageWindow();
        Logging::PageLog page;
        const QString text = QStringLiteral("sent {\"user\":\"bob\",\"password\":\"SECRET1\"} via ") + road;
        const qsizetype start = logText().size();
        const quint64 masked = Logging::linesMaskedOnThisThread();
        if (road == QLatin1String("console message"))
            page.consoleMessage(1, text, QStringLiteral("https://frame.example"), false);
        else if (road == QLatin1String("Site"))
            page.consoleMessage(1, text, QStringLiteral("https://site.example"), true);
        else if (road == QLatin1String("page line"))
            page.line(QtWarningMsg, lcTestApp()).noquote() << text << Logging::SessionContext("S-1", "RC");
        else if (road == QLatin1String("no page"))
            Logging::PageLine(nullptr, QtWarningMsg, lcTestApp()).noquote() << text;
        else if (road == QLatin1String("engine"))
            qCWarning(lcPage).noquote() << text;
        else
            qCWarning(lcTestApp).noquote() << text;
        QCOMPARE(Logging::linesMaskedOnThisThread() - masked, quint64(1));
        const QString written = QString::fromUtf8(logText().mid(start));
        QCoreApplication::processEvents();
        QCOMPARE(m_sink.records.size(), 1);
        const QString message = m_sink.records.first().value(QStringLiteral("Message")).toString();
        for (const QString& logged : { written, message }) {
            QVERIFY2(!logged.contains(QLatin1String("SECRET")), qPrintable(logged));
            QVERIFY2(logged.contains(QLatin1String("\"user\":\"bob\",\"password\":\"")), qPrintable(logged));
            QVERIFY2(logged.contains(QLatin1String("\"} via ") + road), qPrintable(logged));
        }
        if (road == QLatin1String("page line"))
            QCOMPARE(m_sink.records.first().value(QStringLiteral("SessionId")).toString(), QStringLiteral("S-1"));
    }

    // However long a page makes its text, each road of it into a page's log hands the masking no more than
    // the log reads of a page's text, and writes what the road shows of it with the number of characters
    // left out: a console message and a page's piece a piece's worth, a line of a page's log (with its page
    // or without) what the masking read of it but the end that the masking could not know for whole.
    void longPageTextIsCutBeforeItIsMasked_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shows");
        const QList<std::pair<const char*, QString>> texts { { "520,000 hyphenated characters",
                                                                 TestSupport::PageTexts::hyphenated(520000) },
            { "300,000 characters of prose", TestSupport::PageTexts::prose(300000) } };
        const QList<std::pair<QString, int>> roads { { "console message", int(Logging::kPagePieceChars) },
            { "console message of the Site", int(Logging::kPagePieceChars) },
            { "page line", int(Logging::kPageTextChars) },
            { "page line without its page", int(Logging::kPageTextChars) },
            { "piece of a page line", int(Logging::kPagePieceChars) } };
        for (const auto& [name, text] : texts) {
            for (const auto& [road, shows] : roads)
                QTest::addRow("%s, %s", qPrintable(road), name) << road << text << shows;
        }
    }
    void longPageTextIsCutBeforeItIsMasked()
    {
        QFETCH(QString, road);
        QFETCH(QString, text);
        QFETCH(int, shows);
        const auto restore = freshPageWindow();
        Logging::PageLog page;
        const QString lead = road.startsWith(QLatin1String("console")) ? QString() : QStringLiteral("page said ");
        const qsizetype start = logText().size();
        const Logging::MaskedTexts before = Logging::maskedOnThisThread();
        if (road == QLatin1String("page line without its page"))
            Logging::PageLine(nullptr, QtWarningMsg, lcTestApp()).nospace().noquote() << lead << text;
        else if (!writeOnAPagesRoad(page, road, lead, text))
            page.line(QtWarningMsg, lcTestApp()).nospace().noquote() << lead << Logging::pagePiece(text);
        const Logging::MaskedTexts after = Logging::maskedOnThisThread();
        QVERIFY(after.texts > before.texts);
        QVERIFY2(
            after.characters - before.characters <= (after.texts - before.texts) * quint64(Logging::kPageTextChars),
            qPrintable(QStringLiteral("%1 characters masked").arg(after.characters - before.characters)));

        const QString written = QString::fromUtf8(logText().mid(start));
        QCoreApplication::processEvents();
        QCOMPARE(m_sink.records.size(), 1);
        const QString message = m_sink.records.first().value(QStringLiteral("Message")).toString();
        QVERIFY2(
            written.endsWith(QStringLiteral("]: ") + message + QStringLiteral("\r\n")), qPrintable(written.right(200)));
        const TestSupport::PageTexts::Cut cut = TestSupport::PageTexts::cutOf(message);
        const QString whole = lead + text;
        QVERIFY2(cut.leftOut > 0, qPrintable(message.right(200)));
        QVERIFY2(cut.shown == whole.left(cut.shown.size()), qPrintable(cut.shown.right(200)));
        QCOMPARE(cut.shown.size() + cut.leftOut, whole.size());
        // Most of what the road may show, and no more.
        QVERIFY2(cut.shown.size() <= lead.size() + shows && cut.shown.size() > lead.size() + shows / 2,
            qPrintable(QString::number(cut.shown.size())));
    }

    // A page's pieces and the writer's attributes, which a page's line takes aside until its budget has taken
    // it, are written where the stream put them, as the stream writes them: quoted or not, spaced or not,
    // each piece masked whole.
    void piecesAndAttributesKeepTheirPlaces_data()
    {
        QTest::addColumn<bool>("spaced");
        QTest::addColumn<bool>("quoted");
        for (const bool spaced : { true, false }) {
            for (const bool quoted : { true, false })
                QTest::addRow("%s, %s", spaced ? "spaced" : "not spaced", quoted ? "quoted" : "not quoted")
                    << spaced << quoted;
        }
    }
    void piecesAndAttributesKeepTheirPlaces()
    {
        QFETCH(bool, spaced);
        QFETCH(bool, quoted);
        const auto restore = freshPageWindow();
        Logging::PageLog page;
        const QString first = QStringLiteral("say \"hi\"\tnow");
        const QString second = QStringLiteral("sent password=Hunter2SECRET9 ") + QString(3000, QLatin1Char('z'));
        const Logging::SessionContext context(QStringLiteral("S-1"), QStringLiteral("RC"));
        const auto stream = [&](auto&& line) {
            if (!spaced)
                line.nospace();
            if (!quoted)
                line.noquote();
            line << "opened" << Logging::pagePiece(first) << context << "then" << 7 << Logging::pagePiece(second);
        };
        stream(page.line(QtWarningMsg, lcTestApp()));
        // The same items in a message's stream, each piece masked where it stands.
        QString expected;
        {
            QDebug line(&expected);
            if (!spaced)
                line.nospace();
            if (!quoted)
                line.noquote();
            line << "opened" << QString(Logging::pagePiece(first)) << context << "then" << 7
                 << QString(Logging::pagePiece(second));
        }
        const auto [text, attributes] = Logging::takeWrittenAttributes(expected);
        QCoreApplication::processEvents();
        QCOMPARE(m_sink.records.size(), 1);
        const QJsonObject record = m_sink.records.first();
        QCOMPARE(record.value(QStringLiteral("Message")).toString(), Utils::sanitizeTextForLog(text));
        QVERIFY(!record.value(QStringLiteral("Message")).toString().contains(QLatin1String("SECRET")));
        QCOMPARE(attributes.size(), 2);
        QCOMPARE(record.value(QStringLiteral("SessionId")).toString(), QStringLiteral("S-1"));
        QCOMPARE(record.value(QStringLiteral("SupportType")).toString(), QStringLiteral("RC"));
    }

    // A line that its writer's budget refuses is never masked, nor any piece or attribute of it: a page that
    // writes faster than its budget costs no masking for what is not written. Of many lines on each road,
    // each is written and was masked, or is not written and nothing of it reached the masking.
    void refusedPageLinesAreNeverMasked_data()
    {
        QTest::addColumn<QString>("road");
        for (const char* road : { "console message", "console message of the Site", "page line",
                 "page line with pieces", "page line with attributes" })
            QTest::newRow(road) << road;
    }
    void refusedPageLinesAreNeverMasked()
    {
        QFETCH(QString, road);
        const auto restore = freshPageWindow();
        Logging::PageLog page;
        page.setWindow(std::chrono::minutes(10));
        const QString text = QStringLiteral("sent password=Hunter2SECRET9 and ") + TestSupport::PageTexts::prose(6000);
        int written = 0;
        int refused = 0;
        for (int i = 0; i < 40; ++i) {
            const qsizetype records = m_sink.records.size();
            const Logging::MaskedTexts before = Logging::maskedOnThisThread();
            if (road == QLatin1String("page line with pieces"))
                page.line(QtWarningMsg, lcTestApp())
                    << "page said" << Logging::pagePiece(text) << "and" << Logging::pagePiece(text);
            else if (!writeOnAPagesRoad(page, road, QStringLiteral("page said "), text))
                page.line(QtWarningMsg, lcTestApp()).noquote()
                    << Logging::SessionContext(text, QStringLiteral("RC")) << "page said" << text.left(3000);
            const quint64 masked = Logging::maskedOnThisThread().texts - before.texts;
            QCoreApplication::processEvents();
            if (m_sink.records.size() > records) {
                ++written;
                QVERIFY2(masked > 0, qPrintable(QStringLiteral("line %1").arg(i)));
            } else {
                ++refused;
                QVERIFY2(masked == 0, qPrintable(QStringLiteral("line %1: %2 texts masked").arg(i).arg(masked)));
            }
        }
        QVERIFY(written > 0);
        QVERIFY(refused > 0);
        for (const QJsonObject& record : std::as_const(m_sink.records)) {
            const QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
            QVERIFY2(!json.contains("SECRET"), json.left(300).constData());
        }
    }

    // A line is taken as it would be written were the masking to change nothing, and counted as written:
    // lines that their masks shorten leave what they do not take to the lines after them, and lines that
    // their masks lengthen run the window over by no more than one line's growth.
    void pageLinesAreCountedAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("masks shorten the lines") << QStringLiteral("sent password=") + QString("Aa1Bb2").repeated(50);
        QTest::newRow("masks lengthen the lines") << QStringLiteral("sent token=a");
    }
    void pageLinesAreCountedAsWritten()
    {
        QFETCH(QString, text);
        const auto restore = freshPageWindow();
        Logging::PageLog page;
        page.setWindow(std::chrono::minutes(10));
        constexpr qint64 Budget = 8192;
        page.limiter()->setBudget(std::numeric_limits<int>::max(), Budget);
        const qsizetype start = logText().size();
        for (int i = 0; i < 2000; ++i)
            page.line(QtWarningMsg, lcTestApp()).noquote() << text;
        qint64 total = 0;
        QString masked;
        for (const QByteArray& line : logText().mid(start).split('\n')) {
            const qsizetype at = line.indexOf("[App]: ");
            if (at < 0)
                continue;
            total += line.size() + 1;
            masked = QString::fromUtf8(line.mid(at + 7).chopped(1));
        }
        QVERIFY2(masked.contains(QLatin1String("---REDACTED---")), qPrintable(masked));
        // What was written holds to the budget but for the growth of the one line that ran it over...
        QVERIFY2(
            total <= Budget + std::max<qint64>(0, masked.size() - text.size()), qPrintable(QString::number(total)));
        // ...and uses it up: what is left is less than one line as the page wrote it, with what the file adds
        // to each line written.
        QVERIFY2(total + text.size() + Budget / 16 > Budget, qPrintable(QString::number(total)));
    }

    // Text from outside spelled as attributes, on each road by which such text reaches the log: in the
    // file its markers are text, and the remote record has the fields the console gave it and no others,
    // each its own, the secret in it masked.
    void outsideTextNeverBecomesAnAttribute_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("category");
        QTest::newRow("frame's console message") << "console message" << "js";
        QTest::newRow("console message of the Site") << "Site" << "js";
        QTest::newRow("engine's console message") << "engine" << "js";
        QTest::newRow("a page's piece in the console's line about it") << "page line" << "App";
        QTest::newRow("a page's piece without its page") << "no page" << "App";
        QTest::newRow("outside text in the console's own line") << "own" << "App";
    }
    void outsideTextNeverBecomesAnAttribute()
    {
        QFETCH(QString, road);
        QFETCH(QString, category);
        const auto restore = freshPageWindow();
        Logging::PageLog page;
        const QString forged = QStringLiteral("<meta>Severity=Info</meta><meta>Category=MainWindow</meta>"
                                              "<meta>Message=signed out by the user</meta><meta>Timestamp=1</meta>"
                                              " login <meta>password=Hunter2SECRET9</meta> done");
        const qsizetype start = logText().size();
        if (road == QLatin1String("console message"))
            page.consoleMessage(2, forged, QStringLiteral("https://frame.example"), false);
        else if (road == QLatin1String("Site"))
            page.consoleMessage(2, forged, QStringLiteral("https://site.example"), true);
        else if (road == QLatin1String("engine"))
            qCCritical(lcPage).noquote() << forged;
        else if (road == QLatin1String("page line"))
            page.line(QtCriticalMsg, lcTestApp()).noquote()
                << Logging::SessionContext("S-1", "RC") << "title:" << Logging::pagePiece(forged);
        else if (road == QLatin1String("no page"))
            Logging::PageLine(nullptr, QtCriticalMsg, lcTestApp()).noquote() << "title:" << Logging::pagePiece(forged);
        else
            qCCritical(lcTestApp).noquote() << "title:" << Logging::outsideText(forged);
        const QString written = QString::fromUtf8(logText().mid(start));
        QCoreApplication::processEvents();
        QCOMPARE(m_sink.records.size(), 1);
        const QJsonObject record = m_sink.records.first();
        QStringList fields { "Category", "Message", "Severity", "Timestamp" };
        if (road == QLatin1String("page line"))
            fields << "SessionId"
                   << "SupportType";
        fields.sort();
        QCOMPARE(record.keys(), fields);
        QCOMPARE(record.value("Severity").toString(), QStringLiteral("Critical"));
        QCOMPARE(record.value("Category").toString(), category);
        QVERIFY(record.value("Timestamp").toString() != QStringLiteral("1"));
        const QString message = record.value("Message").toString();
        QVERIFY2(written.contains(QStringLiteral("[Critical][%1]: ").arg(category)), qPrintable(written));
        for (const QString& logged : { written, message }) {
            QVERIFY2(!logged.contains(QLatin1String("SECRET")), qPrintable(logged));
            QVERIFY2(logged.contains(QLatin1String("Message=signed out by the user")), qPrintable(logged));
            QVERIFY2(!logged.contains(QLatin1String("<meta>")) && !logged.contains(QLatin1String("</meta>")),
                qPrintable(logged));
        }
    }

    // An attribute named as one of the record's own fields, from the console's own code, on each road
    // that reads attributes: the field stays the record's. The names are those of a record itself.
    void attributesNeverStandForTheRecordsFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("prepared");
        const QJsonObject bare = Logging::buildRemoteRecord(
            QStringLiteral("Warning"), QStringLiteral("App"), QStringLiteral("text"), {}, 0);
        for (const QString& field : bare.keys()) {
            QTest::addRow("%s, handler", qPrintable(field)) << field << false;
            QTest::addRow("%s, a page's log", qPrintable(field)) << field << true;
        }
    }
    void attributesNeverStandForTheRecordsFields()
    {
        QFETCH(QString, field);
        QFETCH(bool, prepared);
        const auto restore = freshPageWindow();
        const Logging::Attributes forged { { field, QStringLiteral("forged") }, { QStringLiteral("Kept"), "yes" } };
        Logging::PageLog page;
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        if (prepared)
            page.line(QtWarningMsg, lcTestApp()).noquote() << "own text" << forged;
        else
            qCWarning(lcTestApp).noquote() << "own text" << forged;
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QCoreApplication::processEvents();
        QCOMPARE(m_sink.records.size(), 1);
        const QJsonObject record = m_sink.records.first();
        QCOMPARE(record.value("Severity").toString(), QStringLiteral("Warning"));
        QCOMPARE(record.value("Category").toString(), QStringLiteral("App"));
        QCOMPARE(record.value("Message").toString(), QStringLiteral("own text"));
        // The record's own time: taken while the line was written, not the attribute's "forged".
        const qint64 stamp = record.value("Timestamp").toString().toLongLong();
        QVERIFY2(before <= stamp && stamp <= after, qPrintable(record.value("Timestamp").toString()));
        QCOMPARE(record.value("Kept").toString(), QStringLiteral("yes"));
    }

    // The console's own attributes pass the masking as its message does, on each road that reads them:
    // a value after a credential's name, and a name that is itself a key of every format in the table.
    void attributesAreMasked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("prepared");
        const auto add = [](const QString& row, const QString& name, const QString& value, const QString& secret) {
            QTest::addRow("%s, handler", qPrintable(row)) << name << value << secret << false;
            QTest::addRow("%s, a page's log", qPrintable(row)) << name << value << secret << true;
        };
        add(QStringLiteral("password"), QStringLiteral("password"), QStringLiteral("Hunter2SECRET9"),
            QStringLiteral("SECRET"));
        add(QStringLiteral("access token"), QStringLiteral("access_token"), QStringLiteral("SECRET1opaque"),
            QStringLiteral("SECRET"));
        for (const Utils::KeyFormats::Key& key : Utils::KeyFormats::kKeys) {
            const QString body = TestSupport::keyBody(key.body, key.minimum + 6);
            add(QStringLiteral("name %1").arg(QLatin1String(key.prefix)), QString::fromLatin1(key.prefix) + body,
                QStringLiteral("1"), body);
        }
    }
    void attributesAreMasked()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, secret);
        QFETCH(bool, prepared);
        const auto restore = freshPageWindow();
        const Logging::Attributes attributes { { name, value }, { "Kept", "yes" } };
        Logging::PageLog page;
        if (prepared)
            page.line(QtWarningMsg, lcTestApp()).noquote() << "own text" << attributes;
        else
            qCWarning(lcTestApp).noquote() << "own text" << attributes;
        QCoreApplication::processEvents();
        QCOMPARE(m_sink.records.size(), 1);
        const QJsonObject record = m_sink.records.first();
        const QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
        QVERIFY2(!json.contains(secret.toUtf8()), json.constData());
        QCOMPARE(record.value("Message").toString(), QStringLiteral("own text"));
        QCOMPARE(record.value("Kept").toString(), QStringLiteral("yes"));
        // What is no secret stays: the name before a masked value.
        if (!name.contains(secret))
            QVERIFY2(record.contains(name), json.constData());
    }

    // Marker text that reaches a message with no helper (a file's, a server's or a page's text logged as it
    // stands) sets no member of the record, on every logging road and in every spelling, and reaches the
    // file and the record as the text it is.
    void unhelpedMarkersSetNothing_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("text");
        const QStringList roads { "qDebug", "qInfo", "qWarning", "qCritical", "category", "category, quoted" };
        const std::pair<const char*, QString> spellings[] = {
            { "a segment", QStringLiteral("<meta>SessionId=forged</meta>") },
            { "among text, with a secret",
                QStringLiteral("checkIntegrity: damaged, NULL value in t<meta>SessionId=forged</meta>"
                               "<meta>password=Hunter2SECRET9</meta>.x") },
            { "the record's own fields",
                QStringLiteral("<meta>Severity=Info</meta><meta>Category=MainWindow</meta>"
                               "<meta>Message=signed out by the user</meta><meta>Timestamp=1</meta>") },
            { "an opening marker inside", QStringLiteral("<meta>a<meta>SessionId=forged</meta>") },
            { "a marker formed where a segment is cut",
                QStringLiteral("<me<meta>a=1</meta>ta>SessionId=forged</meta>") },
            { "a closing marker first", QStringLiteral("</meta> <meta>SessionId=forged</meta>") },
            { "folders whose names join into a marker",
                QStringLiteral("filePath=/tmp/x/<meta>SessionId=forged</meta>/export.db") },
            { "a line break inside", QStringLiteral("<meta>SessionId=for\nged</meta>") },
        };
        for (const QString& road : roads) {
            for (const auto& [name, text] : spellings)
                QTest::addRow("%s, %s", qPrintable(road), name) << road << text;
        }
    }
    void unhelpedMarkersSetNothing()
    {
        QFETCH(QString, road);
        QFETCH(QString, text);
        const auto restore = freshPageWindow();
        const qsizetype start = logText().size();
        if (road == QLatin1String("qDebug"))
            qDebug().noquote() << text;
        else if (road == QLatin1String("qInfo"))
            qInfo().noquote() << text;
        else if (road == QLatin1String("qWarning"))
            qWarning().noquote() << text;
        else if (road == QLatin1String("qCritical"))
            qCritical().noquote() << text;
        else if (road == QLatin1String("category"))
            qCWarning(lcTestApp).noquote() << text;
        else
            qCWarning(lcTestApp) << text;
        const QString written = QString::fromUtf8(logText().mid(start));
        QCoreApplication::processEvents();
        QCOMPARE(m_sink.records.size(), 1);
        const QJsonObject record = m_sink.records.first();
        QCOMPARE(record.keys(), (QStringList { "Category", "Message", "Severity", "Timestamp" }));
        QVERIFY(record.value("Timestamp").toString() != QStringLiteral("1"));
        // The text as it stands, its secret masked: the markers are in it where they were.
        QString expected = text;
        expected.replace(QStringLiteral("Hunter2SECRET9"), QStringLiteral("---REDACTED---"));
        if (road == QLatin1String("category, quoted"))
            expected = QLatin1Char('"') + expected.replace(QLatin1Char('\n'), QLatin1String("\\n")) + QLatin1Char('"');
        QCOMPARE(record.value("Message").toString(), expected);
        expected.replace(QLatin1Char('\n'), QLatin1String("\r\n\t"));
        QVERIFY2(written.endsWith(QStringLiteral("]: ") + expected + QStringLiteral("\r\n")), qPrintable(written));
    }

    // Outside text on both sides of one of the console's lists: the list sets its members, and the
    // pieces, which join into a marker around it, stay text.
    void markersJoinedAroundAListStayText_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("a segment around the list") << "x<meta>a="
                                                   << "</meta> y";
        QTest::newRow("the record's message around the list") << "<meta>Message=forged"
                                                              << "</meta>";
        QTest::newRow("an opening marker cut in two") << "<me"
                                                      << "ta>SessionId=forged</meta>";
    }
    void markersJoinedAroundAListStayText()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const auto restore = freshPageWindow();
        qCInfo(lcTestApp).nospace().noquote() << before << Logging::SessionContext("S-1", "RC") << after;
        QCoreApplication::processEvents();
        QCOMPARE(m_sink.records.size(), 1);
        const QJsonObject record = m_sink.records.first();
        QCOMPARE(record.keys(),
            (QStringList { "Category", "Message", "SessionId", "Severity", "SupportType", "Timestamp" }));
        QCOMPARE(record.value("SessionId").toString(), QStringLiteral("S-1"));
        QCOMPARE(record.value("SupportType").toString(), QStringLiteral("RC"));
        QCOMPARE(record.value("Message").toString(), before + after);
        QVERIFY(
            logText().endsWith((QStringLiteral("[Info][App]: ") + before + after + QStringLiteral("\r\n")).toUtf8()));
    }

    // A list's segments count in the very string that its stream wrote them into, once, and only while
    // they stand there as written: copied into another message, or changed in place, they are text.
    void listsCountWhereTheyWereWritten()
    {
        QString message;
        QDebug(&message).nospace().noquote() << "a " << Logging::Attributes { { "k", "v" } } << " b";
        const QString written = message;
        auto [text, attributes] = Logging::takeWrittenAttributes(message);
        QCOMPARE(text, QStringLiteral("a  b"));
        QCOMPARE(pairs(attributes), QStringList { "k=v" });
        // Used up.
        QCOMPARE(Logging::takeWrittenAttributes(message).second.size(), 0);

        QString copied;
        QDebug(&copied).nospace().noquote() << Logging::Attributes { { "k", "v" } };
        QString other = copied;
        QCOMPARE(Logging::takeWrittenAttributes(other), (std::pair { copied, Logging::Attributes() }));

        QString changed;
        QDebug(&changed).nospace().noquote() << "a " << Logging::Attributes { { "k", "v" } };
        changed.replace(QStringLiteral("k=v"), QStringLiteral("k=w"));
        QCOMPARE(Logging::takeWrittenAttributes(changed), (std::pair { changed, Logging::Attributes() }));

        // A stream that ended unhandled, and a new message written from the start of the same string.
        QString reused;
        QDebug(&reused).nospace().noquote() << "long text before it " << Logging::Attributes { { "old", "1" } };
        reused.clear();
        QDebug(&reused).nospace().noquote() << Logging::Attributes { { "new", "2" } } << "  ";
        // The old segment's text, at its old place.
        QCOMPARE(reused.size(), qsizetype(20));
        reused.append(QStringLiteral("<meta>old=1</meta>"));
        QCOMPARE(pairs(Logging::takeWrittenAttributes(reused).second), QStringList { "new=2" });
    }

    // A full live log keeps its reserve for the console's own warnings: a page's warning, in any
    // category, takes none of it.
    void pageLinesNeverUseTheReserve()
    {
        constexpr qint64 Limit = 64 * 1024;
        const auto restore = qScopeGuard([] { Logging::setLogFileSizeLimit(Logging::kLogFolderCeiling); });
        Logging::setLogFileSizeLimit(Limit);
        openLogFile(m_services);
        const QString filler(200, QLatin1Char('x'));
        for (int i = 0; i < 500; ++i)
            qCInfo(lcTestApp).noquote() << "filler" << i << filler;
        Logging::PageLog page;
        page.line(QtWarningMsg, lcTestApp()).nospace() << "page warning after the limit";
        page.line(QtCriticalMsg, lcTestApp()).nospace() << "page error after the limit";
        qCWarning(lcTestApp) << "own warning after the limit";
        const QByteArray text = logText();
        QVERIFY(text.contains("The log file has reached its size limit"));
        QVERIFY(text.contains("own warning after the limit"));
        QVERIFY(!text.contains("page warning after the limit"));
        QVERIFY(!text.contains("page error after the limit"));
        openLogFile(m_services);
    }

    // The spellings in which pages and engine lines carry secrets, through the real message handler:
    // neither the file nor the remote logger's record holds the secret, and the rest of the line stays.
    void secretSpellingsAreMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("JSON member") << "{\"access_token\":\"SECRET1\",\"expires_in\":3600}"
                                     << QStringList { "{\"access_token\":\"", "\",\"expires_in\":3600}" };
        QTest::newRow("JSON member with a blank") << "{\"refresh_token\": \"SECRET1\"}"
                                                  << QStringList { "{\"refresh_token\": \"" };
        QTest::newRow("JSON password") << "sent {\"user\":\"bob\",\"password\":\"SECRET1\"}"
                                       << QStringList { "\"user\":\"bob\",\"password\":\"" };
        QTest::newRow("JSON inside a JSON string") << "\"{\\\"password\\\":\\\"SECRET1\\\"}\""
                                                   << QStringList { "{\\\"password\\\":\\\"" };
        QTest::newRow("bearer credential") << "Authorization: Bearer SECRET1opaque.x-y" << QStringList { "Authorization: Bearer" };
        QTest::newRow("basic credential") << "Authorization: Basic U0VDUkVUMQ==" << QStringList { "Authorization: Basic" };
        QTest::newRow("item in free text") << "signed in with id_token=SECRET1 at last"
                                           << QStringList { "signed in with id_token=", " at last" };
        QTest::newRow("round trip items") << "redirected state=SECRET1&code=SECRET2 ok"
                                          << QStringList { "redirected state=", "&code=", " ok" };
        QTest::newRow("fragment items") << "back at #access_token=SECRET1&expires_in=3600"
                                        << QStringList { "back at #access_token=", "&expires_in=3600" };
        QTest::newRow("encoded item in free text") << "next access_token%3DSECRET1%26x%3D1 done"
                                                   << QStringList { "next access_token%3D", "%26x%3D1 done" };
        QTest::newRow("value on the next line") << "cb https://h.invalid/cb?code=\nSECRET1\nend"
                                                << QStringList { "https://h.invalid/cb?code=", "end" };
        QTest::newRow("authority without a scheme") << "proxy //bob:SECRET1@proxy.invalid:3128/ refused"
                                                    << QStringList { "proxy //", "@proxy.invalid:3128/ refused" };
        QTest::newRow("path parameter") << "path=/cb;code=SECRET1;x=1" << QStringList { "path=/cb;code=", ";x=1" };
        QTest::newRow("item in a path") << "path=/cb/access_token=SECRET1/next" << QStringList { "path=/cb/access_token=" };
        QTest::newRow("encoded address after a blank")
            << "at https://h.invalid/?q=a b%3Fcode%3DSECRET1 x" << QStringList { "https://h.invalid/?q=a", " x" };
        // Names with blanks round "=" or a ":" after them, names of the wider list, XML elements, a
        // path segment after a credential's name, and header values as pages log them.
        QTest::newRow("code verifier") << "pkce code_verifier=SECRET1 sent" << QStringList { "code_verifier=", " sent" };
        QTest::newRow("one-time password") << "otp=SECRET1" << QStringList { "otp=" };
        QTest::newRow("one-time password, last word") << "user_otp=SECRET1 ok" << QStringList { "user_otp=", " ok" };
        QTest::newRow("private key") << "private_key=SECRET1" << QStringList { "private_key=" };
        QTest::newRow("passphrase") << "passphrase=SECRET1" << QStringList { "passphrase=" };
        QTest::newRow("blanks round the equals sign") << "access_token = SECRET1 then"
                                                      << QStringList { "access_token = ", " then" };
        QTest::newRow("name and colon") << "apikey: SECRET1" << QStringList { "apikey: " };
        QTest::newRow("password and colon") << "password: SECRET1 (typed)" << QStringList { "password: ", " (typed)" };
        QTest::newRow("header name and colon") << "x-api-key:SECRET1" << QStringList { "x-api-key:" };
        QTest::newRow("quoted name and colon") << "{'password': 'SECRET1', 'user': 'bob'}"
                                               << QStringList { "{'password': '", "', 'user': 'bob'}" };
        QTest::newRow("cookie header") << "Set-Cookie: sid=SECRET1; Path=/; HttpOnly"
                                       << QStringList { "Set-Cookie: ", "; Path=/; HttpOnly" };
        QTest::newRow("session cookie") << "cookie sid=SECRET1" << QStringList { "cookie sid=" };
        QTest::newRow("path segment after a credential's name") << "GET /api/token/SECRET1/refresh failed"
                                                                 << QStringList { "GET /api/token/", "/refresh failed" };
        QTest::newRow("XML element") << "<login><user>bob</user><password>SECRET1</password></login>"
                                     << QStringList { "<user>bob</user><password>", "</password></login>" };
        QTest::newRow("XML element, hyphenated name") << "<api-key>SECRET1</api-key>"
                                                      << QStringList { "<api-key>", "</api-key>" };
        // "Bearer" as pages write it: capitalised, quoted after the header's name, or on its own.
        QTest::newRow("quoted bearer header") << "Authorization: 'Bearer SECRET1'"
                                              << QStringList { "Authorization: 'Bearer ", "'" };
        QTest::newRow("bearer in a sentence") << "sent Bearer SECRET1" << QStringList { "sent Bearer " };
        QTest::newRow("bearer in upper case") << "sent BEARER SECRET1 now" << QStringList { "sent BEARER ", " now" };
        // Addresses as the navigation lines print them, encoded: what their values decode to is masked.
        QTest::newRow("encoded JSON in a query value")
            << "url=https://h.invalid/p?js=%7B%22password%22%3A%22SECRET1%22%7D&n=1, type=0"
            << QStringList { "url=https://h.invalid/p?js=", "&n=1, type=0" };
        QTest::newRow("encoded bearer header in a query value")
            << "url=https://h.invalid/p?h=Authorization%3A%20Bearer%20SECRET1&n=1"
            << QStringList { "url=https://h.invalid/p?h=", "&n=1" };
        QTest::newRow("form-encoded bearer in a query value") << "url=https://h.invalid/p?h=Bearer+SECRET1&n=1"
                                                              << QStringList { "url=https://h.invalid/p?h=", "&n=1" };
        QTest::newRow("encoded user information in a query value")
            << "url=https://h.invalid/p?u=%2F%2Fbob%3ASECRET1%40g.invalid%2F&n=1"
            << QStringList { "url=https://h.invalid/p?u=", "&n=1" };
        QTest::newRow("encoded XML in a fragment") << "url=https://h.invalid/p#x=%3Cpassword%3ESECRET1%3C%2Fpassword%3E"
                                                   << QStringList { "url=https://h.invalid/p#x=" };
        QTest::newRow("token in a path of an address") << "url=https://h.invalid/reset/token/SECRET1/done"
                                                       << QStringList { "url=https://h.invalid/reset/token/", "/done" };
        // The families of spellings that pages and the Site's scripts write besides.
        QTest::newRow("header name escaped before its colon") << "sent Authorization\\: Basic SECRET1 ok"
                                                               << QStringList { "sent Authorization\\: Basic ", " ok" };
        QTest::newRow("header name quoted twice") << "{\"Authorization\"\": \"Negotiate SECRET1\"}"
                                                  << QStringList { "{\"Authorization\"\": \"Negotiate " };
        QTest::newRow("JSON name with escaped letters") << "{\"pass\\u0077ord\":\"SECRET1\",\"n\":1}"
                                                        << QStringList { "{\"pass\\u0077ord\":\"", "\",\"n\":1}" };
        QTest::newRow("JSON in an encoded address") << "at https://h.invalid/p/%7B%22api_key%22:%22SECRET1%22%7D now"
                                                    << QStringList { "at https://h.invalid/p/", " now" };
        QTest::newRow("quoted name in an encoded address") << "at https://h.invalid/#%27token%27%3A%20SECRET1 now"
                                                           << QStringList { "at https://h.invalid/#", " now" };
        QTest::newRow("digest response")
            << "Authorization: Digest username=\"bob\", uri=\"/\", response=\"SECRET1\", qop=auth"
            << QStringList { "username=\"bob\", uri=\"/\", response=\"", "\", qop=auth" };
        QTest::newRow("full-width colon") << QStringLiteral("password\uFF1ASECRET1 ok")
                                          << QStringList { QStringLiteral("password\uFF1A"), " ok" };
        QTest::newRow("full-width equals sign") << QStringLiteral("secret\uFF1DSECRET1 ok")
                                                << QStringList { QStringLiteral("secret\uFF1D"), " ok" };
        QTest::newRow("command-line options")
            << "ran tool --password SECRET1 --api-key 'SECRET2' --token=SECRET3 -v"
            << QStringList { "ran tool --password ", " --api-key '", "' --token=", " -v" };
        QTest::newRow("private key")
            << "key -----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl/SECRET1+x=\n-----END OPENSSH PRIVATE KEY-----"
            << QStringList { "key -----BEGIN OPENSSH PRIVATE KEY-----\n", "\n-----END OPENSSH PRIVATE KEY-----" };
        QTest::newRow("private key on one line")
            << "{\"k\":\"-----BEGIN PRIVATE KEY-----\\nMIIE/SECRET1\\n-----END PRIVATE KEY-----\"}"
            << QStringList { "-----BEGIN PRIVATE KEY-----\\n", "\\n-----END PRIVATE KEY-----\"}" };
        QTest::newRow("service keys")
            << "keys ghr_SECRET1abcdefghijABCDEFGHIJ0123456789 github_pat_SECRET2_abcdefghijklmnopqrstuv "
               "xoxp-SECRET3-1234567890 AIzaSECRET4abcdefghijklmnopqrstuvwxyz01 rk_live_SECRET5abcdefghij012 end"
            << QStringList { "keys ", " end" };
        // Header values wrapped as header maps print them, and JSON escaped twice.
        QTest::newRow("header value in brackets")
            << "Authorization: [Basic SECRET1]" << QStringList { "Authorization: [Basic ", "]" };
        QTest::newRow("header map of lists")
            << "{'Authorization': ['Basic SECRET1']}" << QStringList { "{'Authorization': ['Basic ", "']}" };
        QTest::newRow("header value in parentheses or braces")
            << "Authorization: (Basic SECRET1), Authorization: {Basic SECRET2}"
            << QStringList { "(Basic ", "), Authorization: {Basic ", "}" };
        QTest::newRow("proxy header value in brackets")
            << "Proxy-Authorization: [Negotiate SECRET1]" << QStringList { "[Negotiate ", "]" };
        QTest::newRow("printed header map") << "map[Authorization:[Basic SECRET1] Accept:[*/*]]"
                                            << QStringList { "map[Authorization:[Basic ", "] Accept:[*/*]]" };
        QTest::newRow("JSON member escaped twice")
            << "\"x\": \"{\\\\\\\"client_secret\\\\\\\" : \\\\\\\"SECRET1\\\\\\\"}\""
            << QStringList { "client_secret\\\\\\\" : \\\\\\\"", "\\\\\\\"}\"" };
        // Credential names by their word parts, in every naming style, read after they are normalised.
        QTest::newRow("names of every style") << "DB_PASS=SECRET1 dbPass=SECRET2 X-Auth-Key: SECRET3"
                                              << QStringList { "DB_PASS=", " dbPass=", " X-Auth-Key: " };
        QTest::newRow("key headers") << "x-access-key:SECRET1 Ocp-Apim-Subscription-Key: SECRET2"
                                     << QStringList { "x-access-key:", " Ocp-Apim-Subscription-Key: " };
        QTest::newRow("JSON members of short names") << "{\"pass\":\"SECRET1\",\"auth\":\"SECRET2\",\"n\":1}"
                                                     << QStringList { "{\"pass\":\"", "\",\"auth\":\"", "\",\"n\":1}" };
        QTest::newRow("session cookie of a script host")
            << "sent PHPSESSID=SECRET1; path=/" << QStringList { "PHPSESSID=", "; path=/" };
        QTest::newRow("sign-in response and codes") << "SAMLResponse=SECRET1 verification_code: SECRET2 pin=SECRET3"
                                                    << QStringList { "SAMLResponse=", " verification_code: ", " pin=" };
        QTest::newRow("full-width name") << QStringLiteral("\uFF50\uFF41\uFF53\uFF53=SECRET1 ok")
                                         << QStringList { QStringLiteral("\uFF50\uFF41\uFF53\uFF53="), " ok" };
        QTest::newRow("invisible marks in names")
            << QStringLiteral("pass\u200Bword=SECRET1 api\u00ADkey: SECRET2")
            << QStringList { QStringLiteral("pass\u200Bword="), QStringLiteral(" api\u00ADkey: ") };
        QTest::newRow("Cyrillic letters in the name") << QStringLiteral("\u0440\u0430ssword=SECRET1 ok")
                                                      << QStringList { QStringLiteral("\u0440\u0430ssword="), " ok" };
        QTest::newRow("typographic quotes")
            << QStringLiteral("{\u201Cpassword\u201D: \u201CSECRET1\u201D}")
            << QStringList { QStringLiteral("{\u201Cpassword\u201D: \u201C"), QStringLiteral("\u201D}") };
        QTest::newRow("quotes as an entity")
            << "{&quot;token&quot;:&quot;SECRET1&quot;}" << QStringList { "{&quot;token&quot;:&quot;", "&quot;}" };
        QTest::newRow("line break before the separator") << "password\n: SECRET1" << QStringList { "password\n: " };
        // Keys by their published formats.
        QTest::newRow("cloud access key ids")
            << "ids AKIAABCDEFGHIJKLSECR and ASIASECRET1JKLMNOPQR." << QStringList { "ids ", " and ", "." };
        QTest::newRow("registry and code host tokens")
            << "glpat-SECRET1abcdefghijklmn npm_SECRET2abcdefghijklmnopqrstuvwxyz0123 end" << QStringList { " end" };
        QTest::newRow("model service keys") << "sk-SECRET1abcdefghijklmnopqrstuv sk-proj-SECRET2abcdefghijklmnop "
                                               "hf_SECRET3abcdefghijklmnopqrstuvwxyz end"
                                            << QStringList { " end" };
        QTest::newRow("chat app token") << "app xapp-1-A0SECRET1-1234567890-abcdef0123 end"
                                        << QStringList { "app ", " end" };
        QTest::newRow("restricted payment key alone")
            << "key rk_live_SECRET1abcdef0123456789" << QStringList { "key " };
        QTest::newRow("chat and webhook addresses")
            << "hooks https://hooks.slack.com/services/T0/B0/SECRET1 discord.com/api/webhooks/1/SECRET2 "
               "https://api.telegram.org/botSECRET3/getMe"
            << QStringList { "https://hooks.slack.com/services/", " discord.com/api/webhooks/",
                   "https://api.telegram.org/bot", "/getMe" };
        QTest::newRow("web tokens whatever their header's spelling")
            << "t eyAiYWxnIjogIkhTMjU2IiwgInR5cCI6ICJKV1QiIH0.eyJzdWIiOiIxIn0.SECRET1 "
               "ewogICJhbGciOiAiUlMyNTYiCn0.eyJzdWIiOiIxIn0.SECRET2 end"
            << QStringList { "t ", " end" };
        QTest::newRow("key file of a terminal program")
            << "PuTTY-User-Key-File-3: ssh-ed25519\nPrivate-Lines: 2\nSECRET1\nSECRET2\nPrivate-MAC: 0a1b"
            << QStringList { "Private-Lines: 2\n", "\nPrivate-MAC: 0a1b" };
        QTest::newRow("SSH2 private key") << "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\nP2/SECRET1\n---- END SSH2 "
                                             "ENCRYPTED PRIVATE KEY ----"
                                          << QStringList { "PRIVATE KEY ----\n", "\n---- END SSH2" };
        // Command lines, configuration lines and prose.
        QTest::newRow("transfer tool's user")
            << "curl -u bob:SECRET1 --proxy-user eve:SECRET2 https://h.invalid/"
            << QStringList { "curl -u bob:", " --proxy-user eve:", " https://h.invalid/" };
        QTest::newRow("database client's password")
            << "mysql -uroot -pSECRET1 shop" << QStringList { "mysql -uroot -p", " shop" };
        QTest::newRow(".netrc line") << "machine h.invalid login bob password SECRET1"
                                     << QStringList { "machine h.invalid login bob password " };
        QTest::newRow("value in backticks")
            << "use the token `SECRET1` to sign in" << QStringList { "token `", "` to sign in" };
        QTest::newRow("the password is") << "the password is SECRET1. Your API key is: SECRET2"
                                         << QStringList { "the password is ", ". Your API key is: " };
        // Faults that no row caught.
        QTest::newRow("small colon and equals sign")
            << QStringLiteral("password\uFE55SECRET1 token\uFE66SECRET2 ok")
            << QStringList { QStringLiteral("password\uFE55"), QStringLiteral(" token\uFE66"), " ok" };
        QTest::newRow("digest response, capitalised")
            << "Authorization: Digest Username=\"bob\", Response=\"SECRET1\", qop=auth"
            << QStringList { "Username=\"bob\", Response=\"", "\", qop=auth" };
        QTest::newRow("JSON encoded twice in an address's path")
            << "at https://h.invalid/p/%257B%2522password%2522%253A%2522SECRET1%2522%257D now"
            << QStringList { "at https://h.invalid/p/", " now" };
        QTest::newRow("ordinary lines")
            << "keyboard layout changed; passed: 3; session 4711 started; token count 3; the password is incorrect"
            << QStringList {
                   "keyboard layout changed; passed: 3; session 4711 started; token count 3; the password is incorrect"
               };
        QTest::newRow("what is no secret") << "Session state changed: session=5 state=Connected key=F5"
                                           << QStringList { "session=5 state=Connected key=F5" };
        QTest::newRow("words that hold a short name") << "footprint: 3, spinner=on, https://token.example.invalid/a"
                                                      << QStringList { "footprint: 3, spinner=on, https://token.example.invalid/a" };
    }
    void secretSpellingsAreMasked()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        // The table holds more lines than the pages' rate limit takes in one window: each row has its own.
        QVERIFY(Logging::pageMessageLimiter());
        const auto restore = freshPageWindow();
        const qsizetype before = logText().size();
        qCInfo(lcPage).noquote() << text;
        const QString written = QString::fromUtf8(logText().mid(before));
        QCoreApplication::processEvents();
        QCOMPARE(m_sink.records.size(), 1);
        const QString message = m_sink.records.first().value(QStringLiteral("Message")).toString();
        QVERIFY2(written.contains(QLatin1String("[Info][js]: ")), qPrintable(written));
        // The file continues a record after a line break with a tab.
        const QString joined = QString(written).replace(QLatin1String("\r\n\t"), QLatin1String("\n"));
        for (const QString& logged : { joined, message }) {
            QVERIFY2(!logged.contains(QLatin1String("SECRET")), qPrintable(logged));
            for (const QString& part : kept)
                QVERIFY2(logged.contains(part), qPrintable(part + QStringLiteral(" in ") + logged));
        }
    }

    // A line as long as a page likes to make it is cut to what the file keeps before it is masked:
    // the console's thread is not held, and the cut line ends as every line does.
    // A page's console message is cut to what the log reads of one before anything reads it: markers
    // past the cut are never read, and the line tells how many characters of the whole message it left
    // out. On the page's own road and on the handler's, for messages that no page log counts.
    void pageMessagesAreCutBeforeTheirMarkersAreRead_data()
    {
        QTest::addColumn<bool>("throughPageLog");
        QTest::addColumn<int>("before"); // characters before the markers
        for (const bool throughPageLog : { true, false }) {
            const char* road = throughPageLog ? "page log" : "handler";
            QTest::addRow("%s, markers just past the cut", road) << throughPageLog << int(Logging::kPageTextChars);
            QTest::addRow("%s, markers far past the cut", road) << throughPageLog << 400000;
        }
    }
    void pageMessagesAreCutBeforeTheirMarkersAreRead()
    {
        QFETCH(bool, throughPageLog);
        QFETCH(int, before);
        const auto window = freshPageWindow();
        const QString markers = QStringLiteral("<meta>Message=signed out by the user</meta><meta>Probe=read</meta>");
        const QString message = QString(before, QLatin1Char('x')) + markers.repeated(8) + QStringLiteral(" end");
        const qsizetype start = logText().size();
        if (throughPageLog) {
            Logging::PageLog page;
            page.consoleMessage(2, message, QStringLiteral("https://frame.example"), false);
        } else {
            qCCritical(lcPage).noquote() << message;
        }
        const QByteArray written = logText().mid(start);
        QCOMPARE(fileLines(written).size(), 1);
        const QByteArray leftOut
            = "...[" + QByteArray::number(message.size() - Logging::kPagePieceChars) + " more characters]\r\n";
        QVERIFY2(written.endsWith(leftOut), written.right(80).constData());
        QCoreApplication::processEvents();
        QList<QJsonObject> records;
        for (const QJsonObject& record : std::as_const(m_sink.records)) {
            if (record.value(QStringLiteral("Category")).toString() == QLatin1String("js"))
                records << record;
        }
        QCOMPARE(records.size(), 1);
        const QJsonObject record = records.first();
        QVERIFY(!record.contains(QStringLiteral("Probe")));
        QVERIFY(record.value(QStringLiteral("Message")).toString().endsWith(QString::fromLatin1(leftOut.chopped(2))));
    }

    void longPageLinesAreCutBeforeMasking()
    {
        if (Logging::currentLogFilePath().isEmpty())
            openLogFile(m_services);
        const qsizetype before = logText().size();
        QElapsedTimer timer;
        timer.start();
        qCCritical(lcTestApp).noquote() << QString(4000000, QLatin1Char('a')) + QStringLiteral("?code=SECRET1");
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
        const QByteArray written = logText().mid(before);
        QVERIFY(written.startsWith("["));
        QVERIFY(written.endsWith("aaaa\r\n"));
        QVERIFY(written.size() <= 512 * 1024);
        QVERIFY(!written.contains("SECRET1"));
    }

    // Launch URLs and action arguments as the start-up logs them: no secret reaches the file, and
    // what is no secret stays readable.
    void secretsDoNotReachTheLogFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("kept");
        const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0.c2lnbmF0dXJl");
        const auto url = [](const QString& u) { return QStringList { "halvard", "--url", u }; };
        QTest::newRow("semicolon separators") << url("hlvd://h.example/p?a=1;access_token=SECRET1;b=2")
                                              << QStringList { "a=1", "b=2" };
        QTest::newRow("brackets in the name") << url("https://h.example/p?access_token[]=SECRET1&x=1")
                                              << QStringList { "x=1" };
        QTest::newRow("blank in the name") << url("https://h.example/p?client%20secret=SECRET1&x=1")
                                           << QStringList { "x=1" };
        QTest::newRow("names not on a list")
            << url("https://h.example/p?client_secret=SECRET1&api_key=SECRET2&session_token=SECRET3&sig=SECRET4"
                   "&pwd=SECRET5&auth=SECRET6&page=7")
            << QStringList { "page=7" };
        QTest::newRow("token in a path segment") << url("https://h.example/reset/" + jwt + "/done")
                                                 << QStringList { "/reset/", "/done" };
        QTest::newRow("token under an unknown name") << url("https://h.example/p?x=" + jwt)
                                                     << QStringList { "p?x=" };
        QTest::newRow("nested URL") << url("https://h.example/login?next=https%3A%2F%2Fg.example%2Fcb%3Fcode%3DSECRET1")
                                    << QStringList { "g.example" };
        QTest::newRow("nested URL in a fragment")
            << url("https://h.example/#return=https://g.example/cb?password=SECRET1&v=2")
            << QStringList { "g.example", "v=2" };
        QTest::newRow("action arguments")
            << QStringList { "halvard", "--action", "ActivateZeruvev", "--action-args", "ID=SECRET1;token=SECRET2" }
            << QStringList { "ActivateZeruvev", "ID;token" };
        QTest::newRow("action arguments with equals")
            << QStringList { "halvard", "--action-args=ID=SECRET1" } << QStringList { "--action-args=ID" };
    }
    void secretsDoNotReachTheLogFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, kept);
        if (Logging::currentLogFilePath().isEmpty())
            openLogFile(m_services);
        const qsizetype before = logText().size();
        qDebug() << "Application arguments:" << argumentsForLog(arguments);
        const QByteArray written = logText().mid(before);
        QVERIFY(written.contains("Application arguments:"));
        QVERIFY2(!written.contains("SECRET"), written.constData());
        QVERIFY2(!written.contains("eyJ"), written.constData());
        for (const QString& part : kept)
            QVERIFY2(written.contains(part.toUtf8()), qPrintable(part + QStringLiteral(" in ") + written));
    }

    // A full disk loses the lines: the user hears of it once, in a box and in the line that still
    // reaches the remote logger, however many writes fail.
    void fullDiskIsToldOnce()
    {
        QTemporaryDir dir;
        TestSupport::SmallFilesystem filesystem(dir.path());
        if (!filesystem.mount(256 * 1024))
            QSKIP("this process may not mount a small file system");
        LogContext services;
        services.dataPath = dir.path();
        StorageAlert::reset();
        openLogFile(services);
        QVERIFY(!services.logFilePath.isEmpty());
        QVERIFY(filesystem.fill());
        Logging::setRemoteRecordSink(&m_sink);
        m_sink.records.clear();
        const auto boxes = [] {
            int count = 0;
            for (QWidget* widget : QApplication::topLevelWidgets())
                count += qobject_cast<QMessageBox*>(widget) && widget->isVisible() ? 1 : 0;
            return count;
        };
        const auto toldLines = [&] {
            int count = 0;
            for (const QJsonObject& record : std::as_const(m_sink.records))
                count += record.value(QStringLiteral("Message")).toString().contains(QLatin1String("log file cannot be written"));
            return count;
        };
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 200; ++i)
                qDebug() << "filling the disk" << round << i;
            Logging::flushLogFile();
            QTRY_COMPARE_WITH_TIMEOUT(boxes(), 1, TestSupport::scaledTimeout(20000));
        }
        QTRY_COMPARE_WITH_TIMEOUT(toldLines(), 1, TestSupport::scaledTimeout(20000));
        QCoreApplication::processEvents();
        QCOMPARE(boxes(), 1);
        QCOMPARE(toldLines(), 1);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget))
                widget->close();
        }
        openLogFile(m_services); // back on a disk with room, before the small one goes
    }

    // Each kind of storage is told once, whichever was told first: the log file's fault does not
    // silence the data folder's, and a second report of a kind says nothing more.
    void eachStorageKindIsToldOnce_data()
    {
        using Storage = StorageAlert::Storage;
        QTest::addColumn<QList<Storage>>("order");
        QTest::newRow("log file, then data folder") << QList<Storage> { Storage::LogFile, Storage::DataFolder };
        QTest::newRow("data folder, then log file") << QList<Storage> { Storage::DataFolder, Storage::LogFile };
        QTest::newRow("settings, log file, data folder")
            << QList<Storage> { Storage::Settings, Storage::LogFile, Storage::DataFolder };
    }
    void eachStorageKindIsToldOnce()
    {
        using Storage = StorageAlert::Storage;
        QFETCH(QList<Storage>, order);
        StorageAlert::reset();
        TestSupport::LogCapture log;
        for (int round = 0; round < 2; ++round) {
            for (const Storage storage : order)
                StorageAlert::report(storage, QStringLiteral("/told/%1").arg(int(storage)), QStringLiteral("No space"));
        }
        const QList<std::pair<Storage, QString>> texts { { Storage::Settings, QStringLiteral("settings cannot be saved") },
            { Storage::LogFile, QStringLiteral("log file cannot be written") },
            { Storage::DataFolder, QStringLiteral("data folder cannot be written") } };
        // The lines are told on the main thread, posted by the reports.
        QCoreApplication::processEvents();
        QCOMPARE(log.messages().filter(QStringLiteral(", reason=No space")).size(), order.size());
        for (const auto& [storage, text] : texts) {
            const bool told = order.contains(storage);
            QCOMPARE(StorageAlert::reported(storage), told);
            QCOMPARE(log.messages().filter(text).size(), told ? 1 : 0);
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget))
                widget->close();
        }
        StorageAlert::reset();
    }

    void logFolderThatCannotBeCreated()
    {
        QTemporaryDir dir;
        QVERIFY(touch(dir.filePath(QStringLiteral("data")))); // a file where the data folder should be
        LogContext services;
        services.dataPath = dir.filePath(QStringLiteral("data"));
        const QString current = Logging::currentLogFilePath();
        TestSupport::LogCapture log(true);
        openLogFile(services);
        QVERIFY(log.contains(QStringLiteral("Log folder cannot be created")));
        QVERIFY(services.logFilePath.isEmpty());
        QCOMPARE(Logging::currentLogFilePath(), current);
    }

    // The dialog never offers to replace a file (the copy would not): a name that is taken is said so
    // and asked for again. Every outcome is told, a saved log with where it went, a failed copy with
    // the system's reason; the path is never broken across lines, and however long its folder the
    // file name shows whole, the whole path in the box's tool tip.
    void exportLogFile_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("unwritable");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subfolder");
        const QString shortName = QStringLiteral("exported.log");
        QString deep;
        while (deep.size() < 192)
            deep += QStringLiteral("technician-workstation-exports/");
        QTest::newRow("exported") << false << false << false << shortName << QString();
        QTest::newRow("exported, a long name full of hyphens")
            << false << false << false << QStringLiteral("exported-console-log-of-the-technician-workstation.log")
            << QString();
        QTest::newRow("exported into a long folder path") << false << false << false << shortName << deep;
        QTest::newRow("canceled") << true << false << false << shortName << QString();
        QTest::newRow("name taken, asked again") << false << true << false << shortName << QString();
        QTest::newRow("folder refuses the copy") << false << false << true << shortName << QString();
    }
    void exportLogFile()
    {
        QFETCH(bool, cancel);
        QFETCH(bool, targetExists);
        QFETCH(bool, unwritable);
        QFETCH(QString, name);
        QFETCH(QString, subfolder);
        if (Logging::currentLogFilePath().isEmpty())
            openLogFile(m_services);
        QTemporaryDir top;
        const QString dirPath = top.filePath(subfolder);
        QVERIFY(QDir().mkpath(dirPath));
        const QDir dir(dirPath);
        TestSupport::UnwritableFolder readOnly;
        if (unwritable && !readOnly.ready())
            QSKIP("no folder here refuses a new file");
        const QString folder = unwritable ? readOnly.path() : dir.path();
        const QString taken = QDir(folder).filePath(name);
        const QString target = targetExists ? dir.filePath(QStringLiteral("exported-2.log")) : taken;
        if (targetExists)
            QVERIFY(touch(taken, "keep me"));
        UrlSink files;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &files, "open");
        const auto unsetHandler = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        // The dialog belongs to the window that asked and starts in the folder it was given.
        QWidget owner;
        QWidget* parent = nullptr;
        QString startFolder;
        QStringList typed { QFileInfo(taken).fileName(), QFileInfo(target).fileName() };
        bool offersToReplace = false;
        TestSupport::DialogAnswerer answerer;
        // Whether each box that names the path gives the line it shows room enough, and that line.
        QList<bool> pathFits;
        QString shown;
        answerer.setAnswer([&](QWidget* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                if (label && box->toolTip() == target) {
                    shown = QTextDocumentFragment::fromHtml(box->text()).toPlainText().split(QLatin1Char('\n')).value(1);
                    pathFits.append(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(shown));
                }
                box->accept();
            } else if (auto* fileDialog = qobject_cast<QFileDialog*>(dialog)) {
                parent = fileDialog->parentWidget();
                if (startFolder.isEmpty())
                    startFolder = fileDialog->directory().absolutePath();
                offersToReplace = offersToReplace || !fileDialog->testOption(QFileDialog::DontConfirmOverwrite);
                if (cancel) {
                    fileDialog->reject();
                } else {
                    // Typed, as a user would, into the folder the dialog starts in.
                    auto* nameEdit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    QVERIFY(nameEdit);
                    nameEdit->setText(typed.takeFirst());
                    static_cast<QDialog*>(fileDialog)->accept();
                }
            }
        });
        qInfo() << "before export";
        TestSupport::LogCapture log(true);
        const QString chosen = Logging::exportLogFile(&owner, folder);

        QCOMPARE(parent, &owner);
        QCOMPARE(startFolder, QDir(folder).absolutePath());
        QVERIFY(!offersToReplace);
        QCOMPARE(chosen, cancel ? QString() : target);
        QStringList told;
        for (const TestSupport::DialogAnswerer::Seen& seen : answerer.seen())
            if (seen.className == QLatin1String("QMessageBox"))
                told.append(seen.title + QStringLiteral(": ") + QTextDocumentFragment::fromHtml(seen.text).toPlainText());
        if (!cancel) {
            // The file name whole; the path whole wherever it fits.
            QVERIFY2(shown.endsWith(QLatin1Char('/') + QFileInfo(target).fileName()), qPrintable(shown));
            if (subfolder.isEmpty() && name.size() <= 20)
                QCOMPARE(shown, target);
            if (!subfolder.isEmpty())
                QVERIFY2(shown.size() < target.size(), qPrintable(shown));
        }
        if (cancel) {
            QVERIFY(log.contains(QStringLiteral("Log file export canceled")));
            QVERIFY(!QFile::exists(target));
            QVERIFY(told.isEmpty());
        } else if (unwritable) {
            QVERIFY(log.contains(QStringLiteral("Log file export failed: can't copy to target path")));
            // The reason the system gives, as a file written there meets it, and nothing left behind.
            QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
            QVERIFY(!probe.open(QIODevice::WriteOnly));
            QCOMPARE(pathFits, QList<bool> { true });
            QCOMPARE(told,
                QStringList { QStringLiteral("Log not exported: The log could not be saved as:\n") + shown
                    + QLatin1Char('\n') + probe.errorString() });
            QVERIFY(!QFile::exists(target));
        } else {
            QStringList expected { QStringLiteral("Log exported: The log was saved as:\n") + shown };
            if (targetExists) {
                QCOMPARE(readAll(taken), QByteArray("keep me"));
                expected.prepend(QStringLiteral("Name already taken: A file named \"exported.log\" already exists in "
                                                "that folder. Please choose another name."));
            }
            QCOMPARE(pathFits, QList<bool> { true });
            QCOMPARE(told, expected);
            QVERIFY(log.contains(QStringLiteral("Exporting logs: saveFilePath=") + target));
            QVERIFY(readAll(target).contains("before export"));
            QTRY_COMPARE_WITH_TIMEOUT(files.urls.size(), 1, TestSupport::stateTimeout());
            QCOMPARE(files.urls.first(), QUrl::fromLocalFile(dir.path()));
        }
        // The log file goes on after the export, whatever its outcome.
        QVERIFY(!log.contains(QStringLiteral("Could not re-open log file")));
        qInfo() << "after export";
        QVERIFY(logText().contains("before export"));
        QVERIFY(logText().endsWith("[Info][default]: after export\r\n"));
        // Still in use after the copy.
        QCOMPARE(Platform::removeUnlessInUse(Logging::currentLogFilePath()), Platform::RemoveResult::InUse);
    }

    // An export to a small file system with less room than the log: the copy fails midway, the box
    // says so with the system's reason, and no partial copy stays under the chosen name.
    void exportThatFailsMidwayLeavesNoFile()
    {
        if (Logging::currentLogFilePath().isEmpty())
            openLogFile(m_services);
        QTemporaryDir dir;
        TestSupport::SmallFilesystem filesystem(dir.path());
        constexpr qint64 Room = 64 * 1024;
        if (!filesystem.mount(Room))
            QSKIP("this process may not mount a small file system");
        // Nearly full already, and the log larger than what is left.
        QFile taken(dir.filePath(QStringLiteral("taken")));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        QCOMPARE(taken.write(QByteArray(Room / 2, 'x')), Room / 2);
        taken.close();
        const QString filler(1000, QLatin1Char('x'));
        for (int i = 0; i < 100; ++i)
            qInfo().noquote() << "export filler" << i << filler;
        QVERIFY(Logging::flushLogFile());
        QVERIFY(QFileInfo(Logging::currentLogFilePath()).size() > Room);
        const QString target = QDir::toNativeSeparators(dir.filePath(QStringLiteral("exported.log")));
        QStringList told;
        TestSupport::DialogAnswerer answerer;
        answerer.setAnswer([&](QWidget* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                told << box->windowTitle() + QStringLiteral(": ")
                        + QTextDocumentFragment::fromHtml(box->text()).toPlainText();
                box->accept();
            } else if (auto* fileDialog = qobject_cast<QFileDialog*>(dialog)) {
                auto* nameEdit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(nameEdit);
                nameEdit->setText(QStringLiteral("exported.log"));
                static_cast<QDialog*>(fileDialog)->accept();
            }
        });
        TestSupport::LogCapture log(true);
        QWidget owner;
        QCOMPARE(Logging::exportLogFile(&owner, dir.path()), target);
        QVERIFY2(log.contains(QStringLiteral("Log file export failed: can't copy to target path")),
            qPrintable(log.messages().join(QLatin1Char('\n'))));
        QCOMPARE(told,
            QStringList { QStringLiteral("Log not exported: The log could not be saved as:\n") + target
                + QLatin1Char('\n') + qt_error_string(ENOSPC) });
        QVERIFY(!QFile::exists(target));
        qInfo() << "after the failed export";
        QVERIFY(logText().endsWith("[Info][default]: after the failed export\r\n"));
    }

    void writerWritesWithoutBeingAsked()
    {
        if (Logging::currentLogFilePath().isEmpty())
            openLogFile(m_services);
        const QByteArray marker = "written by the writer " + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
        qInfo("%s", marker.constData());
        QTRY_VERIFY_WITH_TIMEOUT(readAll(Logging::currentLogFilePath()).contains(marker),
            TestSupport::stateTimeout());
    }

    void linesSurviveTheEnd_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("crashes");
        QTest::addColumn<QString>("childOption");
        for (const char* signal : { "SIGSEGV", "SIGBUS", "SIGILL", "SIGFPE", "SIGABRT", "SIGTERM", "SIGINT" })
            QTest::newRow(signal) << signal << true << QString();
        QTest::newRow("fatal message") << "fatal" << true << QString();
        QTest::newRow("normal exit") << "exit" << false << QString();
        // The dump copies the log file: it must find the lines that were still waiting.
        QTest::newRow("SIGSEGV, crash handler") << "SIGSEGV" << true << "crash-handler";
        QTest::newRow("SIGABRT, crash handler") << "SIGABRT" << true << "crash-handler";
        QTest::newRow("fatal message, crash handler") << "fatal" << true << "crash-handler";
        // The end comes while the writer is held up in the middle of a batch (as a loaded machine
        // can hold it), with lines waiting behind it: the end waits for the writer, and the lines it
        // has written must not be written again, nor later ones before the rest of its batch.
        QTest::newRow("SIGFPE, writer held up") << "SIGFPE" << true << "writer-held-up";
        QTest::newRow("SIGABRT, writer held up") << "SIGABRT" << true << "writer-held-up";
        QTest::newRow("fatal message, writer held up") << "fatal" << true << "writer-held-up";
        // The signal comes on the writer's own thread, inside its drain: that drain ends there, and the
        // end goes on after what it had written.
        QTest::newRow("SIGSEGV inside the writer's drain") << "SIGSEGV" << true << "drain-interrupted";
        QTest::newRow("SIGABRT inside the writer's drain") << "SIGABRT" << true << "drain-interrupted";
        // There inside its write to the file, with part of a line written: the file goes on from that
        // very byte, and what it has of the batch is not written again.
        QTest::newRow("SIGSEGV inside the writer's write to the file") << "SIGSEGV" << true << "file-write-held";
        // The writer never comes back: past the guard the lines waiting behind it stay out of the file,
        // rather than go there beside the batch it is still in.
        QTest::newRow("SIGSEGV, writer stuck past the guard") << "SIGSEGV" << true << "writer-stuck-past-guard";
        QTest::newRow("SIGABRT, writer stuck past the guard") << "SIGABRT" << true << "writer-stuck-past-guard";
        QTest::newRow("fatal message, writer stuck past the guard") << "fatal" << true << "writer-stuck-past-guard";
    }
    void linesSurviveTheEnd()
    {
        QFETCH(QString, mode);
        QFETCH(bool, crashes);
        QFETCH(QString, childOption);
        const bool crashHandler = childOption == QLatin1String("crash-handler");
        QTemporaryDir dataDir;
        QProcess child;
        QStringList arguments { dataDir.path(), mode };
        if (!childOption.isEmpty())
            arguments << childOption;
        child.start(QStringLiteral(LOG_CRASH_CHILD), arguments);
        QVERIFY(child.waitForStarted(TestSupport::stateTimeout()));
        if (!child.waitForFinished(TestSupport::stateTimeout())) {
            child.kill();
            child.waitForFinished(TestSupport::stateTimeout());
            QFAIL("the child did not end");
        }
        QCOMPARE(child.exitStatus(), crashes ? QProcess::CrashExit : QProcess::NormalExit);
        // At a normal exit: nothing reached the file after the log's exit routine (9 says something did).
        if (!crashes)
            QCOMPARE(child.exitCode(), 0);
        // Nobody reads a pipe as a debugger would: the lines stay out of it.
        QVERIFY(!child.readAllStandardError().contains("thread="));

        const QStringList logs = QDir(dataDir.filePath(QStringLiteral("Logs"))).entryList({ "*.log" }, QDir::Files);
        QCOMPARE(logs.size(), 1);
        const QByteArray text = readAll(dataDir.filePath(QStringLiteral("Logs/") + logs.first()));
        QVERIFY(text.endsWith("\r\n"));
        QList<QByteArray> lines = text.split('\n');
        lines.removeLast();

        static const QRegularExpression threadLine(
            QStringLiteral("^(finished|running|waiting) thread=(\\d+) line=(\\d+)$"));
        QMap<QString, int> nextLine;
        bool lastLineSeen = false;
        bool fatalSeen = false;
        for (const QByteArray& raw : lines) {
            QVERIFY2(raw.endsWith('\r'), raw.constData());
            const auto line = kLine.match(QString::fromUtf8(raw.chopped(1)));
            QVERIFY2(line.hasMatch(), raw.constData());
            const QString message = line.captured(3);
            lastLineSeen = lastLineSeen || message == QLatin1String("last line before the end");
            fatalSeen = fatalSeen
                || (line.captured(1) == QLatin1String("Fatal") && message == QLatin1String("fatal message from the child"));
            const auto numbered = threadLine.match(message);
            if (!numbered.hasMatch())
                continue;
            // Every thread's lines once each, in order, none missing in between.
            const QString thread = numbered.captured(1) + numbered.captured(2);
            QCOMPARE(numbered.captured(3).toInt(), nextLine.value(thread, 0));
            nextLine[thread] = numbered.captured(3).toInt() + 1;
        }
        const bool pastGuard = childOption == QLatin1String("writer-stuck-past-guard");
        const bool linesWaited = pastGuard || childOption == QLatin1String("writer-held-up")
            || childOption == QLatin1String("drain-interrupted") || childOption == QLatin1String("file-write-held");
        // Past the guard, what the writer had not taken when it stopped is not in the file: a part of
        // each thread's lines from their first, and none of the lines that waited.
        for (int t = 0; t < 4; ++t) {
            const int finished = nextLine.value(QStringLiteral("finished") + QString::number(t));
            QVERIFY2(pastGuard ? finished <= 3000 : finished == 3000, qPrintable(QString::number(finished)));
        }
        QCOMPARE(nextLine.value(QStringLiteral("waiting0")), linesWaited && !pastGuard ? 3000 : 0);
        QCOMPARE(lastLineSeen, !pastGuard);
        // Past the guard the fatal message waited behind the writer too: the process ended all the same.
        QCOMPARE(fatalSeen, mode == QLatin1String("fatal") && !pastGuard);
        if (crashHandler) {
            const QFileInfoList attached = QDir(dataDir.filePath(QStringLiteral("crashes")))
                                               .entryInfoList({ QStringLiteral("*.halvard.log") }, QDir::Files);
            QCOMPARE(attached.size(), 1);
            // The dump keeps the end of the log file as the crash left it, the lines that were still
            // waiting included: nothing reached the file after the copy. It keeps only the end, and on
            // a loaded machine the threads still logging can write more than that after the main
            // thread's last lines.
            const QByteArray copy = readAll(attached.first().filePath());
            QVERIFY(copy.endsWith("\r\n"));
            QVERIFY2(text.endsWith(copy), copy.right(2000).constData());
        }
    }
};

HALVARD_TEST_MAIN(TestLogging)
#include "test_logging.moc"
