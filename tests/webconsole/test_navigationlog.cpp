// What the web console writes about navigations, when a page of another origin moves frames at will:
// the navigation lines carry the address masked and encoded only, and the refusals of a frame that
// polls the top window's address are counted rather than written each time. What a page writes to
// its console stays inside the page's own records of the log file, whatever line breaks or control
// characters it holds, and within its budget as the file stores it.
#include "webconsole/webzeruvevview.h"

#include "core/appsettings.h"
#include "core/logging.h"
#include "core/logratelimiter.h"
#include "core/pagelog.h"
#include "core/remotelogger.h"
#include "firstpaints.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "twooriginserver.h"
#include "webconsolefixture.h"

#include <QElapsedTimer>
#include <QDataStream>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

// Only a guard against a hang: every wait ends as soon as its state is there.
const int WaitMs = TestSupport::scaledTimeout(30000);

Q_LOGGING_CATEGORY(lcNavigationLogTest, "NavigationLogTest")

namespace {

// The console messages of the pages, as the remote logger receives them.
class PageRecords : public Logging::RemoteRecordSink
{
public:
    void feed(const QJsonObject& record) override
    {
        if (record.value(QStringLiteral("Category")).toString() == QLatin1String("js"))
            messages << record.value(QStringLiteral("Message")).toString();
    }
    QStringList messages;
};

} // namespace

class TestNavigationLog : public QObject
{
    Q_OBJECT

    TwoOriginServer m_server;
    std::unique_ptr<WebConsoleFixture> m_fixture;
    std::unique_ptr<WebZeruvevView> m_view;
    std::unique_ptr<FirstPaints> m_paints;

    void makeView()
    {
        m_fixture = std::make_unique<WebConsoleFixture>(m_server.site());
        m_view = std::make_unique<WebZeruvevView>(
            WebZeruvevView::IntegrationSettings { false, 0, QString(), WebZeruvevPage::Master },
            m_fixture->profile.get(), QPointer<AppSettings>(m_fixture->settings.get()), nullptr,
            m_fixture->language.get(), m_fixture->theme.get(), nullptr, nullptr, nullptr);
        m_paints = std::make_unique<FirstPaints>(*m_view->page());
        m_view->resize(800, 600);
        m_view->show();
    }

    bool load(const QUrl& url)
    {
        QSignalSpy loaded(m_view->page(), &QWebEnginePage::loadFinished);
        m_view->load(url);
        return loaded.wait(WaitMs) && loaded.first().first().toBool();
    }

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }

    void cleanup()
    {
        m_view.reset();
        m_fixture.reset();
    }

    // Frames of the site's page go to addresses whose secrets hide in path parameters, in a path
    // segment and behind an encoded blank: the lines hold the masked, encoded address and nothing
    // decoded from it.
    void navigationLinesHoldTheMaskedAddressOnly()
    {
        const QStringList targets { QStringLiteral("/cb;code=SECRET1;x=1"),
            QStringLiteral("/cb/access_token=SECRET2/next"), QStringLiteral("/p?q=a%20b%3Fcode%3DSECRET3"),
            QStringLiteral("/p#access_token=SECRET4&n=1") };
        QString frames;
        for (const QString& target : targets)
            frames += QStringLiteral("<iframe src=\"%1\"></iframe>").arg(target);
        m_server.setPage(QStringLiteral("/frames"), QStringLiteral("<title>frames</title>") + frames);
        makeView();
        TestSupport::LogCapture log;
        QVERIFY(load(m_server.site(QStringLiteral("/frames"))));
        QTRY_VERIFY_WITH_TIMEOUT(
            log.messages().filter(QStringLiteral("acceptNavigationRequest")).size() >= targets.size() + 1, WaitMs);
        QVERIFY(QTest::qWaitFor(
            [&] { return !log.messages().filter(QStringLiteral("onLoadFinished")).isEmpty(); }, WaitMs));
        const QStringList lines = log.messages().filter(
            QRegularExpression(QStringLiteral("acceptNavigationRequest|onLoadFinished|last page URL")));
        for (const QString& line : lines)
            QVERIFY2(!line.contains(QLatin1String("SECRET")), qPrintable(line));
        const QString all = lines.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QLatin1String("/cb;code=---REDACTED---;x=1")), qPrintable(all));
        QVERIFY2(all.contains(QLatin1String("/cb/access_token=---REDACTED---")), qPrintable(all));
        QVERIFY2(all.contains(QLatin1String("/p?q=a%20b")), qPrintable(all));
        QVERIFY2(all.contains(QLatin1String("#access_token=---REDACTED---&n=1")), qPrintable(all));
        // The parts, from the masked address.
        const QString host = m_server.site().host();
        QVERIFY2(all.contains(QStringLiteral(", fragment=\"access_token=---REDACTED---&n=1\"")), qPrintable(all));
        QVERIFY2(all.contains(QLatin1String(", path=\"/cb;code=---REDACTED---;x=1\"")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral(", host=\"%1\"").arg(host)), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral(", authority=\"%1:%2\"").arg(host).arg(m_server.site().port())),
            qPrintable(all));
        QVERIFY2(all.contains(QLatin1String("onLoadFinished: url=")) && all.contains(QLatin1String("\", path=\"/frames\"")),
            qPrintable(all));
    }

    // A frame tries to move the console's page to another site a hundred times a second (the engine
    // lets a frame of another origin do so once the user has clicked in it): a few refusals of each
    // interval are written, and the rest are counted in one line when it ends.
    void pollingFrameIsCountedNotWritten()
    {
        m_server.setPage(QStringLiteral("/poller"),
            QStringLiteral(
                "<script>setInterval(function () { try { top.location = '%EVIL%/away'; } catch (e) {} }, 10);"
                "</script>"));
        m_server.setPage(QStringLiteral("/console"),
            QStringLiteral("<title>console</title><iframe src=\"%SITE%/poller\"></iframe>"));
        makeView();
        TestSupport::LogCapture log;
        QVERIFY(load(m_server.site(QStringLiteral("/console"))));
        static const QRegularExpression counted(QStringLiteral(
            "refusing to leave the console for another site: (\\d+) more lines not logged in 10000 ms$"));
        int countLine = -1;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QStringList messages = log.messages();
                for (int i = 0; i < messages.size() && countLine < 0; ++i)
                    countLine = messages.at(i).contains(counted) ? i : -1;
                return countLine >= 0;
            },
            WaitMs));
        const QStringList messages = log.messages();
        const QStringList before = messages.mid(0, countLine).filter(QStringLiteral("refusing to leave the console"));
        // The refusals themselves, without the console's other lines about the attempts.
        QCOMPARE(before.size(), Logging::RateLimiter::DefaultBurst);
        QVERIFY(counted.match(messages.at(countLine)).captured(1).toInt() > 0);
        QCOMPARE(m_view->url(), m_server.site(QStringLiteral("/console")));
        QCOMPARE(m_server.requestsFor(QStringLiteral("/away")), 0);
        // Each attempt is a navigation request of its own, and those lines are bounded too.
        static const QRegularExpression navigation(QStringLiteral("acceptNavigationRequest: "));
        QVERIFY(linesBeforeCount(log, navigation, QStringLiteral("navigation requests")) <= kRequestBudget);
    }

    // A frame of another origin asks for what it will not get, as fast as it can: windows, boxes,
    // permissions, local files. Of each interval's refusals a bounded number is written.
    void refusedRequestsAreCountedNotWritten()
    {
        m_server.setPage(QStringLiteral("/asker"),
            QStringLiteral("<script>setInterval(function () { window.open('/w'); window.open('data:text/html,x');"
                           " alert('a'); confirm('c'); navigator.geolocation.getCurrentPosition(function () {});"
                           " }, 1);</script>"));
        m_server.setPage(
            QStringLiteral("/console"), QStringLiteral("<title>console</title><iframe src=\"%EVIL%/asker\"></iframe>"));
        makeView();
        TestSupport::LogCapture log;
        QVERIFY(load(m_server.site(QStringLiteral("/console"))));
        static const QRegularExpression refused(
            QStringLiteral("refusing a window|suppressing a JS|denying feature|JS alert|JS confirmation"));
        // The frame loads and starts asking, then the interval of its refusals runs out.
        QVERIFY(QTest::qWaitFor([&] { return !log.messages().filter(refused).isEmpty(); }, WaitMs));
        const int written = linesBeforeCount(
            log, refused, QStringLiteral("refused windows, dialogs, permissions and local resources"));
        QVERIFY(written > 0);
        QVERIFY2(written <= kRequestBudget, qPrintable(QString::number(written)));
        QCOMPARE(m_view->url(), m_server.site(QStringLiteral("/console")));
    }

    // What a page's frames make the console write, however long: an address of 400,000 characters
    // set as the top window's every few milliseconds by a frame the user clicked once, and windows
    // of 500,000-letter schemes opened by the site's own page (a frame of another origin never
    // clicked gets no window request to the console at all). Each piece is cut, all of the page's
    // lines share one budget per window, and none of them takes the full log's reserve: the live log
    // grows by at most the budget per window (with the windows of a few seconds here, that is what
    // minutes of it would write in ten-second windows), far from its limit, and the console's own
    // line written afterwards is there.
    void pageTextStaysBounded_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("click");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("inFrame");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("top address of a clicked frame")
            << QStringLiteral("<body style=\"margin:0;height:100vh\">frame<script>var long = 'a'.repeat(400000);"
                              "document.addEventListener('mousedown', function () { new Image().src = '/pressed';"
                              " setInterval(function () { try { top.location = '%EVIL%/away?q=' + long; }"
                              " catch (e) {} }, 20); });</script></body>")
            << true << QStringLiteral("acceptNavigationRequest: ") << true << true;
        const QString longSchemes = QStringLiteral("<script>var scheme = 'a'.repeat(500000);"
                                                   "setInterval(function () { window.open(scheme + ':x'); }, 20);</script>");
        QTest::newRow("windows of a long scheme, the site's page")
            << longSchemes << false << QStringLiteral("refusing a window of scheme ") << false << true;
        QTest::newRow("windows of a long scheme, a frame never clicked")
            << longSchemes << false << QStringLiteral("refusing a window of scheme ") << true << false;
    }
    void pageTextStaysBounded()
    {
        QFETCH(QString, frame);
        QFETCH(bool, click);
        QFETCH(QString, line);
        QFETCH(bool, inFrame);
        QFETCH(bool, reaches);
        QTemporaryDir data;
        constexpr qint64 Limit = qint64(16) << 20;
        constexpr std::chrono::milliseconds Window { 1000 };
        Logging::setLogFileSizeLimit(Limit);
        Logging::PageLog::setDefaultWindow(Window);
        const QString path = Logging::initLogFile(data.path(), nullptr);
        QVERIFY(!path.isEmpty());
        const QtMessageHandler previous = qInstallMessageHandler(Logging::messageHandler);
        const auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            Logging::setLogFileSizeLimit(Logging::kLogFolderCeiling);
            Logging::PageLog::setDefaultWindow(Logging::RateLimiter::DefaultInterval);
        });
        const auto fileText = [&] {
            Logging::flushLogFile();
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };

        m_server.setPage(QStringLiteral("/hostile"), frame);
        m_server.setPage(QStringLiteral("/console"),
            inFrame ? QStringLiteral("<title>console</title><body style=\"margin:0\">console<iframe src=\"%EVIL%/hostile\""
                                     " style=\"border:0;position:fixed;left:0;top:0;width:100%;height:100%\"></iframe></body>")
                    : QStringLiteral("<title>console</title>") + frame);
        makeView();
        QVERIFY(load(m_server.site(QStringLiteral("/console"))));
        if (click) {
            // The clicked document is the frame's when there is one.
            QVERIFY(m_paints->click(m_view->focusProxy(), QPoint(200, 200), m_server,
                inFrame ? QStringLiteral("/hostile") : QStringLiteral("/console"), QStringLiteral("/pressed")));
        }
        // The frame is at work once its first line is there, cut.
        const auto cutLines = [&](const QByteArray& text) {
            int count = 0;
            for (const QByteArray& one : text.split('\n'))
                count += one.contains(line.toUtf8()) && one.contains("aaaa") && one.contains(" more characters]");
            return count;
        };
        if (reaches)
            QVERIFY(QTest::qWaitFor([&] { return cutLines(fileText()) > 0; }, WaitMs));
        else
            QVERIFY(QTest::qWaitFor([&] { return m_server.requestsFor(QStringLiteral("/hostile")) > 0; }, WaitMs));
        const qsizetype start = fileText().size();
        QElapsedTimer elapsed;
        elapsed.start();
        // The rate is the point: the frame goes on for a span of several windows, and past it until
        // one more of its lines is there.
        QTest::qWait(int(6 * Window.count()));
        if (reaches)
            QVERIFY(QTest::qWaitFor([&] { return cutLines(fileText().mid(start)) > 0; }, WaitMs));
        const QByteArray written = fileText().mid(start);
        const qint64 windows = elapsed.elapsed() / Window.count() + 2;
        // The budget of each window, with room for the console's count lines and its other lines.
        QVERIFY2(written.size() <= windows * (Logging::kPageLogBudget + 8 * 1024),
            qPrintable(QStringLiteral("%1 bytes in %2 windows").arg(written.size()).arg(windows)));
        for (const QByteArray& text : written.split('\n')) {
            if (text.contains(line.toUtf8()))
                QVERIFY2(text.size() < 3 * Logging::kPagePieceChars, qPrintable(QString::number(text.size())));
        }
        QCOMPARE(cutLines(written) > 0, reaches);
        QCOMPARE(m_view->url(), m_server.site(QStringLiteral("/console")));
        qCWarning(lcNavigationLogTest) << "the console's own line after the page's";
        const QByteArray all = fileText();
        QVERIFY(!all.contains("The log file has reached its size limit"));
        QVERIFY(all.size() < Limit / 4);
        QVERIFY(all.endsWith("the console's own line after the page's\r\n"));
    }

    // A frame of another origin writing its console as fast as it can spends its own budget: the Site's
    // document's lines, written all the while, are in the live log every one, and the frame's are counted
    // under its origin, which the engine names as the source of its messages.
    void aFramesConsoleFloodIsItsOwn()
    {
        QTemporaryDir data;
        constexpr std::chrono::milliseconds Window { 2000 };
        Logging::PageLog::setDefaultWindow(Window);
        const QString path = Logging::initLogFile(data.path(), nullptr);
        QVERIFY(!path.isEmpty());
        const QtMessageHandler previous = qInstallMessageHandler(Logging::messageHandler);
        const auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            Logging::PageLog::setDefaultWindow(Logging::RateLimiter::DefaultInterval);
        });
        const auto fileText = [&] {
            Logging::flushLogFile();
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // Many times what a window's budget takes, yet leaving the Site's document, which may share the
        // frame's process, its turns.
        m_server.setPage(QStringLiteral("/flooder"),
            QStringLiteral("<script>var line = 'flood ' + 'f'.repeat(200); setInterval(function () {"
                           " for (var i = 0; i < 5; ++i) console.warn(line); }, 10);</script>"));
        constexpr int SiteLines = 10;
        m_server.setPage(QStringLiteral("/console"),
            QStringLiteral("<title>console</title><iframe src=\"%EVIL%/flooder\"></iframe><script>var n = 0;"
                           " var t = setInterval(function () { console.warn('site line ' + n + '.');"
                           " if (++n == %1) clearInterval(t); }, 100);</script>")
                .arg(SiteLines));
        makeView();
        QVERIFY(load(m_server.site(QStringLiteral("/console"))));
        const QByteArray flooder = "console messages of " + m_server.expand(QStringLiteral("%EVIL%")).toUtf8() + ": ";
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QByteArray text = fileText();
                return text.contains("site line " + QByteArray::number(SiteLines - 1) + ".") && text.contains(flooder);
            },
            WaitMs));
        const QByteArray written = fileText();
        QVERIFY(written.contains("[js]: flood fff"));
        for (int i = 0; i < SiteLines; ++i)
            QVERIFY2(written.contains("[js]: site line " + QByteArray::number(i) + ".\r\n"), qPrintable(QString::number(i)));
    }

    // A page's console message holds a line break, of a kind that some reader of the file takes for
    // one, and then text spelled as a record of the console's own: in the log file that text only
    // continues the page's record, after a tab, and the remote record keeps the message as it was.
    void pageLineBreaksCannotForgeRecords_data()
    {
        QTest::addColumn<QString>("message"); // the script's expression
        const QString forged = QString::fromLatin1(kForgedRecord);
        const std::pair<const char*, const char*> breaks[] = { { "CR LF", "\\r\\n" }, { "LF", "\\n" }, { "CR", "\\r" },
            { "line separator", "\\u2028" }, { "next line", "\\u0085" } };
        for (const auto& [name, lineBreak] : breaks)
            QTest::addRow("%s, then a record", name)
                << QStringLiteral("'L24 sync done%1%2'").arg(QLatin1String(lineBreak), forged);
        // The engine's own stack of an error whose message holds the record, with the frames after it.
        QTest::newRow("an error's stack") << QStringLiteral("new Error('sync failed\\n%1').stack").arg(forged);
    }
    void pageLineBreaksCannotForgeRecords()
    {
        QFETCH(QString, message);
        QTemporaryDir data;
        const QString path = Logging::initLogFile(data.path(), nullptr);
        QVERIFY(!path.isEmpty());
        PageRecords records;
        const QtMessageHandler previous = qInstallMessageHandler(Logging::messageHandler);
        Logging::setRemoteRecordSink(&records);
        const auto restore = qScopeGuard([previous] {
            Logging::setRemoteRecordSink(nullptr);
            qInstallMessageHandler(previous);
        });
        m_server.setPage(QStringLiteral("/console"),
            QStringLiteral("<title>console</title><script>var message = %1; console.warn(message);</script>")
                .arg(message));
        makeView();
        QVERIFY(load(m_server.site(QStringLiteral("/console"))));
        const QString written = WebConsoleTest::run(m_view->page(), QStringLiteral("message")).toString();
        QVERIFY2(written.contains(QLatin1String("signing out")), qPrintable(written));
        // The console's own scripts in the page write to its console too.
        QVERIFY(QTest::qWaitFor([&] { return records.messages.contains(written); }, WaitMs));
        QCOMPARE(records.messages.count(written), 1);

        static const QRegularExpression record(QStringLiteral(
            "^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z\\]\\[\\w*\\]\\[([\\w.]+)\\]: (.*)$"));
        static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n\\x{2028}\\x{0085}]"));
        const QByteArray forged = QByteArray(kForgedRecord);
        Logging::flushLogFile();
        QList<QByteArray> lines = WebConsoleTest::readAll(path).split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        int pageRecords = 0;
        int continued = 0;
        for (QByteArray line : lines) {
            // Every line ends in the file's CR LF, and holds no other.
            QVERIFY2(line.endsWith('\r'), line.constData());
            line.chop(1);
            QVERIFY2(!line.contains('\r'), line.constData());
            if (line.startsWith('\t')) {
                continued += line == '\t' + forged;
                continue;
            }
            const auto match = record.match(QString::fromUtf8(line));
            QVERIFY2(match.hasMatch() && !line.contains(forged), line.constData());
            pageRecords += match.captured(1) == QLatin1String("js")
                && match.captured(2) == written.left(written.indexOf(lineBreak));
        }
        QCOMPARE(pageRecords, 1);
        QCOMPARE(continued, 1);
    }

    // What a page chooses, spelled as the console's attributes, on each road by which it reaches the log:
    // the Site's console, a frame's console, and the decoded path of a frame's address. The file holds the
    // markers as text, and the record in the remote logger's cache has only the fields that the console
    // gave it, each its own, with the secret masked.
    void outsideTextNeverMakesAttributes_data()
    {
        QTest::addColumn<QString>("console"); // the console page
        QTest::addColumn<QString>("frame"); // the frame of another origin, at /frame
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("inFile"); // what the file's line holds
        const QString script = QStringLiteral(
            "<script>console.error('<meta>Severity=Info</meta><meta>Category=MainWindow</meta>"
            "<meta>Message=signed out by the user</meta> login <meta>password=Hunter2SECRET9</meta> done');</script>");
        const QString inFile = QStringLiteral("&lt;meta&gt;Message=signed out by the user&lt;/meta&gt; login");
        QTest::newRow("the Site's console") << QStringLiteral("<title>console</title>") + script << QString()
                                            << "js" << inFile;
        QTest::newRow("a frame's console")
            << QStringLiteral("<title>console</title><iframe src=\"%EVIL%/frame\"></iframe>") << script << "js"
            << inFile;
        QTest::newRow("a frame's address")
            << QStringLiteral("<title>console</title><iframe src=\"/x/%3Cmeta%3EMessage=signed%20out%20by%20the%20user"
                              "%3C%2Fmeta%3E/p.html\"></iframe>")
            << QString() << "WebZeruvevPage"
            << "path=\"/x/&lt;meta&gt;Message=signed out by the user&lt;/meta&gt;/p.html\"";
    }
    void outsideTextNeverMakesAttributes()
    {
        QFETCH(QString, console);
        QFETCH(QString, frame);
        QFETCH(QString, category);
        QFETCH(QString, inFile);
        QTemporaryDir data;
        const QString path = Logging::initLogFile(data.path(), nullptr);
        QVERIFY(!path.isEmpty());
        makeView();
        m_fixture->settings->monitoringUrl.setValue(QString()); // nothing is sent: the cache keeps every record
        Logging::RemoteLogger::Config config;
        config.cacheFilePath = data.filePath(QStringLiteral("RemoteLoggerCache.bin"));
        config.correlationId = QStringLiteral("run");
        config.tickIntervalMs = 20;
        Logging::RemoteLogger logger(config, m_fixture->settings.get(), nullptr);
        const QtMessageHandler previous = qInstallMessageHandler(Logging::messageHandler);
        Logging::setRemoteRecordSink(&logger);
        const auto restore = qScopeGuard([previous] {
            Logging::setRemoteRecordSink(nullptr);
            qInstallMessageHandler(previous);
        });
        m_server.setPage(QStringLiteral("/frame"), frame);
        m_server.setPage(QStringLiteral("/console"), console);
        QVERIFY(load(m_server.site(QStringLiteral("/console"))));
        const QByteArray expected = inFile.toUtf8();
        QByteArray line;
        QVERIFY(QTest::qWaitFor(
            [&] {
                Logging::flushLogFile();
                for (const QByteArray& one : WebConsoleTest::readAll(path).split('\n'))
                    line = one.contains(expected) ? one : line;
                return !line.isEmpty();
            },
            WaitMs));
        QVERIFY2(line.contains(QStringLiteral("][%1]: ").arg(category).toUtf8()), line.constData());
        QVERIFY2(!line.contains("SECRET"), line.constData());

        QSignalSpy finished(&logger, &Logging::RemoteLogger::shutdownFinished);
        logger.requestShutdown();
        QVERIFY(finished.wait(WaitMs) || finished.count() == 1);
        QList<QJsonObject> forged;
        for (const QJsonObject& record : readCache(config.cacheFilePath)) {
            if (QJsonDocument(record).toJson().contains("signed out by the user"))
                forged << record;
        }
        QCOMPARE(forged.size(), 1);
        const QJsonObject record = forged.first();
        // This view has no session: its session's attributes are empty and left out.
        QCOMPARE(record.keys(), (QStringList { "Category", "Message", "Severity", "Timestamp", "correlationId" }));
        QCOMPARE(record.value("Category").toString(), category);
        QCOMPARE(record.value("Severity").toString(), category == QLatin1String("js") ? "Critical" : "Debug");
        const QString message = record.value("Message").toString();
        QVERIFY2(message.contains(inFile), qPrintable(message));
        QVERIFY2(!message.contains(QLatin1String("SECRET")), qPrintable(message));
    }

    // A page's console message holds a control character that a line reader splits at or a terminal
    // acts upon, and then text spelled as a record of the console's own: in the log file the control
    // reads \xHH inside the page's one record, no control reaches the file raw, and the remote record
    // keeps the message as it was.
    void pageControlsCannotForgeRecords_data()
    {
        QTest::addColumn<QString>("message"); // the script's expression
        QTest::addColumn<QByteArray>("written"); // what the file shows of the control
        const QString forged = QString::fromLatin1(kForgedRecord);
        const std::tuple<const char*, const char*, QByteArray> shapes[] = {
            { "file separator", "\\u001c", "\\x1C" },
            { "record separator", "\\u001e", "\\x1E" },
            { "ESC E", "\\u001bE", "\\x1BE" },
            { "CSI 1 G", "\\u001b[1G", "\\x1B[1G" },
            { "CSI 2 K and CSI 1 A", "\\u001b[2K\\u001b[1A", "\\x1B[2K\\x1B[1A" },
            { "C1 CSI 1 E", "\\u009b1E", "\\x9B1E" },
            { "backspaces", "\\b\\b\\b\\b\\b\\b\\b\\b\\b\\b\\b\\b\\b\\b", QByteArray("\\x08").repeated(14) },
            { "NUL", "\\u0000", "\\x00" },
            { "the window's title", "\\u001b]0;signed out\\u0007", "\\x1B]0;signed out\\x07" },
        };
        for (const auto& [name, control, written] : shapes)
            QTest::addRow("%s, then a record", name)
                << QStringLiteral("'L24 sync done%1%2'").arg(QLatin1String(control), forged) << written;
    }
    void pageControlsCannotForgeRecords()
    {
        QFETCH(QString, message);
        QFETCH(QByteArray, written);
        QTemporaryDir data;
        const QString path = Logging::initLogFile(data.path(), nullptr);
        QVERIFY(!path.isEmpty());
        PageRecords records;
        const QtMessageHandler previous = qInstallMessageHandler(Logging::messageHandler);
        Logging::setRemoteRecordSink(&records);
        const auto restore = qScopeGuard([previous] {
            Logging::setRemoteRecordSink(nullptr);
            qInstallMessageHandler(previous);
        });
        m_server.setPage(QStringLiteral("/console"),
            QStringLiteral("<title>console</title><script>var message = %1; console.warn(message);</script>")
                .arg(message));
        makeView();
        QVERIFY(load(m_server.site(QStringLiteral("/console"))));
        const QString sent = WebConsoleTest::run(m_view->page(), QStringLiteral("message")).toString();
        QVERIFY2(sent.endsWith(QLatin1String("signing out")), qPrintable(sent));
        QVERIFY(QTest::qWaitFor([&] { return records.messages.contains(sent); }, WaitMs));
        QCOMPARE(records.messages.count(sent), 1);

        Logging::flushLogFile();
        const QByteArray text = WebConsoleTest::readAll(path);
        const QByteArray line = "[js]: L24 sync done" + written + kForgedRecord + "\r\n";
        QCOMPARE(text.count(line), qsizetype(1));
        for (const QChar c : QString::fromUtf8(text)) {
            const bool raw
                = (c < QChar(0x20) && c != u'\r' && c != u'\n' && c != u'\t') || (c >= QChar(0x7F) && c <= QChar(0x9F));
            QVERIFY2(!raw, qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))));
        }
        for (const QByteArray& one : text.split('\n')) {
            if (one.contains(kForgedRecord))
                QVERIFY2(
                    one.endsWith(QByteArray("[js]: L24 sync done") + written + kForgedRecord + "\r"), one.constData());
        }
    }

    // The Site's document writes lines of line breaks or control characters only, as fast as it can: the
    // lines written in one window hold no more bytes in the file than the Site's budget, each line counted
    // as the file stores it (a break as CR LF and a tab, a control as \xHH).
    void pageBreaksAndControlsStayWithinTheBudget_data()
    {
        QTest::addColumn<QString>("character"); // the script's expression of one
        QTest::newRow("line breaks") << QStringLiteral("'\\n'");
        QTest::newRow("NULs") << QStringLiteral("'\\u0000'");
        QTest::newRow("C1 controls") << QStringLiteral("'\\u0090'");
    }
    void pageBreaksAndControlsStayWithinTheBudget()
    {
        QFETCH(QString, character);
        QTemporaryDir data;
        constexpr std::chrono::milliseconds Window { 3000 };
        Logging::PageLog::setDefaultWindow(Window);
        const QString path = Logging::initLogFile(data.path(), nullptr);
        QVERIFY(!path.isEmpty());
        const QtMessageHandler previous = qInstallMessageHandler(Logging::messageHandler);
        const auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            Logging::PageLog::setDefaultWindow(Logging::RateLimiter::DefaultInterval);
        });
        // Each line far shorter than a page's piece; together many times the budget.
        m_server.setPage(QStringLiteral("/console"),
            QStringLiteral("<title>console</title><script>var line = 'flood ' + %1.repeat(1000) + '.';"
                           " for (var i = 0; i < 400; ++i) console.warn(line);</script>")
                .arg(character));
        makeView();
        QVERIFY(load(m_server.site(QStringLiteral("/console"))));
        const QByteArray counted = "console messages of the Site's documents: ";
        QByteArray text;
        QVERIFY(QTest::qWaitFor(
            [&] {
                Logging::flushLogFile();
                text = WebConsoleTest::readAll(path);
                return text.contains(counted);
            },
            WaitMs));
        // The flood's records with the lines that continue them, up to the count that ends the window.
        qint64 floodBytes = 0;
        bool inFlood = false;
        for (const QByteArray& one : text.left(text.indexOf(counted)).split('\n')) {
            inFlood = one.contains("[js]: flood ") || (inFlood && one.startsWith('\t'));
            if (inFlood)
                floodBytes += one.size() + 1;
        }
        QVERIFY(floodBytes > 0);
        QVERIFY2(floodBytes <= Logging::kPageLogBudget, qPrintable(QString::number(floodBytes)));
    }

private:
    // The records of the remote logger's cache file: a compressed count and the records' JSON texts.
    static QList<QJsonObject> readCache(const QString& path)
    {
        QDataStream stream(qUncompress(WebConsoleTest::readAll(path)));
        quint32 count = 0;
        stream >> count;
        QList<QJsonObject> records;
        for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
            QByteArray json;
            stream >> json;
            records << QJsonDocument::fromJson(json).object();
        }
        return records;
    }

    static constexpr char kForgedRecord[] = "[2026-12-17T14:30:00.000Z][Info][MainWindow]: signing out";
    static constexpr int kRequestBudget = 50;

    // The lines matching "kind" that were written before the first count line of "what"; -1 when no
    // count line came.
    static int linesBeforeCount(const TestSupport::LogCapture& log, const QRegularExpression& kind, const QString& what)
    {
        const QRegularExpression counted(
            QRegularExpression::escape(what) + QStringLiteral(": \\d+ more lines not logged in \\d+ ms$"));
        int countLine = -1;
        if (!QTest::qWaitFor(
                [&] {
                    const QStringList messages = log.messages();
                    for (int i = 0; i < messages.size() && countLine < 0; ++i)
                        countLine = messages.at(i).contains(counted) ? i : -1;
                    return countLine >= 0;
                },
                WaitMs))
            return -1;
        const QStringList before = log.messages().mid(0, countLine);
        int lines = 0;
        for (const QString& line : before)
            lines += line.contains(kind) ? 1 : 0;
        return lines;
    }
};

HALVARD_CONSOLE_ENGINE_TEST_MAIN(TestNavigationLog)
#include "test_navigationlog.moc"
