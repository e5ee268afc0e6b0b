// The console end to end, as a new user meets it: the real halvard on a desktop of its own with a
// window manager, against the stand-in back end. Input is real (xdotool); the test reads what the
// user sees: the window title, the menus through the accessibility tree, the tray menu over
// dbusmenu, the page through the stand-in page's hooks. Every step leaves a screenshot in
// build/test-artifacts/e2e; a failing step names its screenshot and shows the console's log.
#include "desktop.h"
#include "mainwindow/consoleprocess.h"

#include "core/appsettings.h"
#include "support/testmain.h"
#include "tools/devbackendfixture.h"
#include "webconsole/webconsolehosts.h"

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrlQuery>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

using TestSupport::AccessibleNode;
using TestSupport::ConsoleProcess;
using TestSupport::Desktop;

const QString kApiKey = QStringLiteral("e2e-monitoring-key");

// The monitoring and sessions back ends at the stand-in; the settings that the console keeps sealed
// are written as the console writes them.
bool storeBackendSettings(const QUrl& backend)
{
    const bool testMode = QStandardPaths::isTestModeEnabled();
    QStandardPaths::setTestModeEnabled(false);
    {
        AppSettings settings(ConsoleProcess::settingsPath());
        settings.monitoringUrl.setValue(backend.toString(QUrl::StripTrailingSlash));
        // A loopback name: the console sends its token only to the hosts it allows.
        settings.sessionsApiEndpointUrl.setValue(
            QStringLiteral("http://localhost:%1/api/sessions").arg(backend.port()));
        settings.monitoringApiKey.setValue(kApiKey);
    }
    QStandardPaths::setTestModeEnabled(testMode);
    return QSettings(ConsoleProcess::settingsPath(), QSettings::IniFormat)
        .contains(QStringLiteral("Backend/MonitoringApiKey"));
}

// With an assistive technology listening, Qt's accessibility bridge holds each key event until the
// accessibility registry has answered it (or 100 ms have passed), then hands it on to its window. When
// that window is gone by then (the release of the Return that accepts the save dialog), the bridge
// drops its copy of the event without freeing it: one 88-byte block, allocated by the library itself
// (LeakSanitizer's stack of it is that frame alone, without a symbol in Debian's Qt), and the event's
// text, 20 bytes reachable from it. Under load the answer comes late enough for that. The one rule that
// matches the event names the library, and a rule matches any frame of a stack: on its own it would
// hide every leak whose stack passes through the library, the console's own in slots of the library's
// signals and in overrides that it calls. So the console of this test, the one that runs with the bridge
// on, gets the rule on top of the project's suppressions, LeakSanitizer lists at the end what each rule
// kept out of its report, and what the library's rule kept out must be no more than the bridge's dropped
// events (bridgeLeakFinding()). The text is not counted there: a block reachable from a suppressed leak
// is no leak.
const QString kBridgeRule = QStringLiteral("libQt6Gui.so.6");
constexpr qint64 kDroppedEventBytes = 88;
// The one key event of this test whose window can be gone before the registry answers it: the release
// of the Return that accepts the save dialog, which the bridge holds for the dialog's window while the
// press ends the dialog.
// (The page's context menu and the window's menus stay when they close; the message after the export
// is closed with the mouse; alt+F4 goes to the window manager.)
constexpr qint64 kMostDroppedEvents = 1;

// The options for a program of this test with the bridge on: the project's suppressions with the
// bridge's rule, and the list of the suppressions used. Options without a suppressions file (the build
// without sanitizers) are returned as they are; an empty result says the file could not be written.
QString leakOptionsForTheBridge(const QString& options, const QString& folder)
{
    static const QRegularExpression file(QStringLiteral("(^|:)suppressions=([^:]+)"));
    const QRegularExpressionMatch match = file.match(options);
    if (!match.hasMatch())
        return options;
    QFile project(match.captured(2));
    if (!project.open(QIODevice::ReadOnly))
        return {};
    QFile combined(folder + QStringLiteral("/lsan-accessibility-bridge.supp"));
    if (!combined.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || combined.write(project.readAll() + "\nleak:" + kBridgeRule.toUtf8() + '\n') < 0 || !combined.flush())
        return {};
    QString result = options;
    result.replace(match.capturedStart(2), match.capturedLength(2), combined.fileName());
    static const QRegularExpression listing(QStringLiteral("(^|:)print_suppressions=[^:]*"));
    result.remove(listing);
    return result + QStringLiteral(":print_suppressions=1");
}

// What one rule kept out of LeakSanitizer's reports in a program's output, summed over the lists of
// used suppressions that it printed (one for each sanitized process that wrote there).
struct Suppressed
{
    qint64 blocks = 0;
    qint64 bytes = 0;
};

Suppressed suppressedBy(const QString& output, const QString& rule)
{
    // "Suppressions used:", a heading, then one line for each rule that matched: count, bytes, rule.
    static const QRegularExpression entry(QStringLiteral("^\\s*(\\d+)\\s+(\\d+)\\s+(\\S+)\\s*$"));
    Suppressed suppressed;
    enum { Outside, Heading, Rows } state = Outside;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.trimmed() == QLatin1String("Suppressions used:")) {
            state = Heading;
            continue;
        }
        if (state == Heading) {
            state = line.simplified() == QLatin1String("count bytes template") ? Rows : Outside;
            continue;
        }
        if (state != Rows)
            continue;
        const QRegularExpressionMatch match = entry.match(line);
        if (!match.hasMatch()) {
            state = Outside;
            continue;
        }
        if (match.captured(3) == rule) {
            suppressed.blocks += match.captured(1).toLongLong();
            suppressed.bytes += match.captured(2).toLongLong();
        }
    }
    return suppressed;
}

// Empty when what the bridge's rule kept out of the leak report is what the bridge's dropped key
// events account for: blocks of 88 bytes, no more than the key events that can be dropped. Otherwise
// says what the rule matched.
QString bridgeLeakFinding(const QString& output)
{
    const Suppressed hidden = suppressedBy(output, kBridgeRule);
    if (hidden.blocks <= kMostDroppedEvents && hidden.bytes == hidden.blocks * kDroppedEventBytes)
        return {};
    return QStringLiteral("the rule for the accessibility bridge's dropped key events (leak:%1) kept %2 bytes in %3"
                          " blocks out of the leak report, more than the bridge's dropped events (at most %4, of %5"
                          " bytes each): run the program with the rule removed to see the leaks")
        .arg(kBridgeRule)
        .arg(hidden.bytes)
        .arg(hidden.blocks)
        .arg(kMostDroppedEvents)
        .arg(kDroppedEventBytes);
}

// The test's browser answers http and https on the test's private desktop, as a user's default
// browser does: a .desktop entry and mimeapps.list in the private XDG folders, found by xdg-open.
bool registerBrowser(const QString& journal)
{
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir().mkpath(applications) || !QDir().mkpath(config))
        return false;
    QFile entry(applications + QStringLiteral("/e2e-browser.desktop"));
    QFile mimeApps(config + QStringLiteral("/mimeapps.list"));
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !mimeApps.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream(&entry) << "[Desktop Entry]\nType=Application\nName=E2E Browser\nExec=/usr/bin/python3 "
                        << TestSupport::sourcePath(QStringLiteral("tests/e2e/signin-browser.py")) << ' ' << journal
                        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nTerminal=false\n";
    QTextStream(&mimeApps) << "[Default Applications]\nx-scheme-handler/http=e2e-browser.desktop\n"
                              "x-scheme-handler/https=e2e-browser.desktop\n";
    return true;
}

// The installation's sign-in configuration, naming the stand-in's identity provider and token
// exchange for the row that the Custom environment signs in with.
bool writeSignInConfiguration(const QString& path, quint16 port)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QTextStream(&file) << "[Production]\nClientId=" << TestSupport::kStandInClientId << "\nIdentityHost=" << origin
                       << "\nExchangeHost=" << origin << '\n';
    return true;
}

QList<QJsonObject> readJournal(const QString& path)
{
    QList<QJsonObject> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            entries << QJsonDocument::fromJson(line).object();
    }
    return entries;
}

QString emitApp(const QString& json)
{
    return QStringLiteral("window.__standin.emit('app', %1), true").arg(json);
}

// Whether one of the log files (the console's, a second start's) begins with the text.
bool isPrefixOfALogFile(const QString& text)
{
    QDir logs(QFileInfo(ConsoleProcess::settingsPath()).absolutePath() + QStringLiteral("/Logs"));
    for (const QFileInfo& info : logs.entryInfoList({ QStringLiteral("*.log") }, QDir::Files)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).startsWith(text))
            return true;
    }
    return false;
}

// The console's log file of this run.
QString logFile()
{
    QDir logs(QFileInfo(ConsoleProcess::settingsPath()).absolutePath() + QStringLiteral("/Logs"));
    QString text;
    for (const QFileInfo& info :
        logs.entryInfoList({ QStringLiteral("*.log") }, QDir::Files, QDir::Time | QDir::Reversed)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

} // namespace

// A failed check of a step shows what the user saw and what the console logged; built only then.
#define STEP_VERIFY(condition, step, what)                                                                             \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            QFAIL(failure(step, what).constData());                                                                    \
    } while (false)

class TestConsoleE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void leakCheckSeesLeaksWhereTheGuiLibraryCalls_data();
    void leakCheckSeesLeaksWhereTheGuiLibraryCalls();
    void startsAndConnects();
    void sessionsReachTheMenus();
    void createsSwitchesAndEndsASession();
    void keysReachTheRemoteSide();
    void launchUrlIsHandedOver();
    void exportsLogs();
    void signsOutAndBackIn();
    void closes();
    void cleanupTestCase();

private:
    // What a failed check shows: the step's screenshot and the end of the console's output.
    QByteArray failure(const QString& step, const QString& what);
    qint64 consolePid() { return m_console ? m_console->process().process().processId() : 0; }
    QJsonObject monitoringReceived();
    // Clicks "Sign in" on the sign-in page, checks the authorization the browser was sent to, and
    // waits until the browser came back to the console and the console page is connected again.
    void signInThroughBrowser(const QString& step);
    // Whether the stand-in's token exchange accepts the access token that the page was given.
    bool pageHasIssuedToken();
    // Opens the system menu and the named submenu, and gives the submenu's entries.
    QList<AccessibleNode> openSubmenu(TestSupport::MenuReader& reader, const QString& submenu, QString* problem);
    QStringList systemSubmenu(TestSupport::MenuReader& reader, const QString& submenu);
    // Chooses an entry of a submenu of the window's menu by keyboard.
    bool chooseFromMenu(const QString& submenu, const QString& entry, QString* problem);
    // How many times the page was told to switch to the app.
    int switchesTo(const QString& appId);
    void closeMenus();
    // Waits until a menu has popped up over the window: keys typed before would go to the window.
    bool waitForPopup();

    TestSupport::DevBackendFixture m_backend;
    TestSupport::StatusNotifierWatcher m_watcher;
    TestSupport::FileManagerStandIn m_fileManager;
    std::unique_ptr<ConsoleProcess> m_console;
    QString m_window;
    QString m_journal;
    QString m_signInConfiguration;
    QString m_menuButton = QStringLiteral("Ridivav Zeruvev");
};

QByteArray TestConsoleE2e::failure(const QString& step, const QString& what)
{
    const QString shot = Desktop::screenshot(step + QStringLiteral("-failed"));
    const QString log = Desktop::artifactsPath() + QLatin1Char('/') + step + QStringLiteral("-console.log");
    QFile file(log);
    if (m_console && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(m_console->output().toUtf8());
    // The message is cut short by the test library: the end of the log goes out whole.
    if (m_console)
        qWarning().noquote() << "console output (end):\n" << m_console->output().right(5000);
    return QStringLiteral("%1 (screenshot %2, console log %3)").arg(what, shot, log).toUtf8();
}

QJsonObject TestConsoleE2e::monitoringReceived()
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/api/dc/standin").arg(m_backend.port()))));
    (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, TestSupport::scaledTimeout(20000));
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

void TestConsoleE2e::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus: run under tests/support/run-with-desktop");
    QVERIFY(m_watcher.registerOnBus());
    QVERIFY(m_fileManager.registerOnBus());
    // The site sends a browser that is not signed in to the identity host, as the real site does.
    QVERIFY(m_backend.start({ QStringLiteral("--sign-in-host"), QStringLiteral(HALVARD_IDENTITY_HOST_PRODUCTION) }));
    m_journal = TestSupport::TestEnvironment::homePath() + QStringLiteral("/browser-journal.jsonl");
    QVERIFY(registerBrowser(m_journal));
    m_signInConfiguration = TestSupport::TestEnvironment::homePath() + QStringLiteral("/signin.ini");
    QVERIFY(writeSignInConfiguration(m_signInConfiguration, m_backend.port()));
    QDir(Desktop::artifactsPath()).removeRecursively();
    QVERIFY(storeBackendSettings(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_backend.port()))));
}

// The console's leaks where Qt's GUI library calls its code (slots of the library's signals, overrides
// of its classes) are reported under the leak rules and the check that the console of this test gets,
// which let through only the accessibility bridge's dropped key events: a program that drops memory
// there, run with those rules, is judged as the console is at its end (closes()).
void TestConsoleE2e::leakCheckSeesLeaksWhereTheGuiLibraryCalls_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("reported");
    QTest::newRow("slot of focusWindowChanged") << QStringLiteral("focus") << 1000 << true;
    QTest::newRow("slot of focusWindowChanged, 64 bytes") << QStringLiteral("focus") << 64 << true;
    QTest::newRow("lambda on contentsChanged") << QStringLiteral("contents") << 1000 << true;
    QTest::newRow("highlightBlock override") << QStringLiteral("highlighter") << 1000 << true;
    QTest::newRow("slot of focusWindowChanged, no leak") << QStringLiteral("focus") << 0 << false;
}

void TestConsoleE2e::leakCheckSeesLeaksWhereTheGuiLibraryCalls()
{
    QFETCH(QString, where);
    QFETCH(int, bytes);
    QFETCH(bool, reported);
    const QString options = qEnvironmentVariable("LSAN_OPTIONS");
    if (!TestSupport::sanitizedBuild() || !options.contains(QLatin1String("suppressions=")))
        QSKIP("leaks are looked for in the sanitizers' build only (make sanitize)");
    const QString leakOptions = leakOptionsForTheBridge(options, TestSupport::TestEnvironment::homePath());
    QVERIFY2(!leakOptions.isEmpty(), "the leak suppressions could not be written");
    TestSupport::ProcessRunner probe(TestSupport::programPath(QStringLiteral("leakprobe")));
    probe.environment().insert(QStringLiteral("LSAN_OPTIONS"), leakOptions);
    // A window of its own: the test's desktop and its focus stay the console's.
    probe.environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QVERIFY(probe.start({ where, QString::number(bytes) }));
    QVERIFY2(probe.waitForFinished(60000), qPrintable(probe.output()));
    QVERIFY2(probe.output().contains(QStringLiteral("leakprobe: %1 reached").arg(where)), qPrintable(probe.output()));
    const bool cleanEnd = probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    const QString finding = bridgeLeakFinding(probe.output());
    qInfo().noquote() << "clean end:" << cleanEnd << "; bridge's rule:" << (finding.isEmpty() ? QStringLiteral("fits") : finding);
    QVERIFY2((!cleanEnd || !finding.isEmpty()) == reported, qPrintable(probe.output()));
}

// 1. A new user starts the console: the sign-in page; signing in goes through the user's browser
// to the identity provider and back; the console page loads and connects its channel.
void TestConsoleE2e::startsAndConnects()
{
    m_console = std::make_unique<ConsoleProcess>(m_backend.siteUrl());
    QProcessEnvironment& environment = m_console->process().environment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    if (environment.contains(QStringLiteral("LSAN_OPTIONS"))) {
        const QString leakOptions = leakOptionsForTheBridge(
            environment.value(QStringLiteral("LSAN_OPTIONS")), TestSupport::TestEnvironment::homePath());
        QVERIFY2(!leakOptions.isEmpty(), "the console's leak suppressions could not be written");
        environment.insert(QStringLiteral("LSAN_OPTIONS"), leakOptions);
    }
    environment.insert(QStringLiteral("HLVD_SIGNIN_CONFIG"), m_signInConfiguration);
    // The identity host is the stand-in, as the console's web engine resolves it.
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
        QStringLiteral("\"--host-resolver-rules=MAP " HALVARD_IDENTITY_HOST_PRODUCTION " 127.0.0.1\""));
    // The test's own desktop: no desktop environment of the machine decides how links open.
    for (const char* name :
        { "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID" })
        environment.remove(QLatin1String(name));
    QVERIFY(!TestSupport::hasStoredSignIn());

    QElapsedTimer sinceStart;
    sinceStart.start();
    QVERIFY(m_console->start());
    STEP_VERIFY(Desktop::waitForAccessible(consolePid(), QStringLiteral("push button"), QStringLiteral("Sign in"),
                    nullptr, TestSupport::scaledTimeout(90000)),
        QStringLiteral("01-start"), QStringLiteral("no sign-in page at the first start"));
    const qint64 signInPageMs = sinceStart.elapsed();
    // What the user sees: the console's window with its name. Its largest window is the main
    // window, once the window manager shows it.
    const QString title = QStringLiteral("Vantorel Pellar Ridivav Zeruvev");
    STEP_VERIFY(
        QTest::qWaitFor(
            [&] { return Desktop::windowTitle(m_window = Desktop::waitForWindow(consolePid(), 5000)) == title; },
            TestSupport::scaledTimeout(60000)),
        QStringLiteral("01-start"), QStringLiteral("no console window titled ") + title);
    Desktop::screenshot(QStringLiteral("01-sign-in-page"));

    QElapsedTimer sinceSignIn;
    sinceSignIn.start();
    signInThroughBrowser(QStringLiteral("01-sign-in"));
    if (QTest::currentTestFailed())
        return;
    const qint64 connectedMs = sinceSignIn.elapsed();
    QVERIFY(m_console->waitFor(QStringLiteral("window.__standin.commands.some(function (c) {"
                                              " return c.type === 'get-user-info'; })"),
        true));
    STEP_VERIFY(Desktop::waitForAccessible(consolePid(), QStringLiteral("push button"), m_menuButton, nullptr),
        QStringLiteral("01-start"), QStringLiteral("the window's menu button is not shown"));
    QVERIFY(!Desktop::showingNames(consolePid(), QStringLiteral("push button")).contains(QStringLiteral("Sign in")));
    // The sign-in is kept for the next start.
    QVERIFY(TestSupport::hasStoredSignIn());
    Desktop::screenshot(QStringLiteral("01-started-and-connected"));
    qInfo().noquote() << "start to sign-in page:" << signInPageMs << "ms; sign-in to channel connected:" << connectedMs
                      << "ms; window title:" << Desktop::windowTitle(m_window);
}

void TestConsoleE2e::signInThroughBrowser(const QString& step)
{
    const QList<QJsonObject> before = readJournal(m_journal);
    const int openedBefore = int(std::count_if(before.cbegin(), before.cend(),
        [](const QJsonObject& entry) { return entry.contains(QStringLiteral("opened")); }));
    QVERIFY(Desktop::clickAccessible(consolePid(), QStringLiteral("push button"), QStringLiteral("Sign in")));

    // The browser writes what it was sent to, then what it met on the way back to the console.
    QList<QJsonObject> opened;
    QJsonArray visits;
    STEP_VERIFY(QTest::qWaitFor(
                    [&] {
                        opened.clear();
                        for (const QJsonObject& entry : readJournal(m_journal)) {
                            if (entry.contains(QStringLiteral("opened")))
                                opened << entry;
                            else if (opened.size() > openedBefore)
                                visits = entry.value(QStringLiteral("visits")).toArray();
                        }
                        return !visits.isEmpty();
                    },
                    TestSupport::scaledTimeout(90000)),
        step, QStringLiteral("the browser was not opened, or did not come back"));
    const QUrl authorize(opened.at(openedBefore).value(QStringLiteral("opened")).toString());
    const QUrlQuery query(authorize);
    QCOMPARE(authorize.authority(), QStringLiteral("127.0.0.1:%1").arg(m_backend.port()));
    QCOMPARE(authorize.path(), QStringLiteral("/oauth/authorize"));
    QCOMPARE(query.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    QCOMPARE(query.queryItemValue(QStringLiteral("client_id")), TestSupport::kStandInClientId);
    QCOMPARE(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    QCOMPARE(query.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
    QVERIFY(!query.queryItemValue(QStringLiteral("state")).isEmpty());
    const QUrl redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QCOMPARE(redirect.host(), QStringLiteral("127.0.0.1"));
    QVERIFY2(redirect.port() >= 65434 && redirect.port() <= 65436, qPrintable(redirect.toString()));
    // The identity provider sent the browser back to the console's loopback address, which answered.
    const QJsonObject last = visits.last().toObject();
    STEP_VERIFY(QUrl(last.value(QStringLiteral("url")).toString()).port() == redirect.port()
            && last.value(QStringLiteral("status")).toInt() == 200,
        step, QStringLiteral("the browser did not come back to the console: ") + QJsonDocument(visits).toJson());
    Desktop::screenshot(step + QStringLiteral("-browser-back"));

    STEP_VERIFY(m_console->waitForConnectedPage(), step, QStringLiteral("the console page did not connect its channel"));
    STEP_VERIFY(QTest::qWaitFor([this] { return pageHasIssuedToken(); }, TestSupport::scaledTimeout(30000)), step,
        QStringLiteral("the page did not get the token that the identity provider issued"));
}

bool TestConsoleE2e::pageHasIssuedToken()
{
    const QString token = m_console->evaluate(QStringLiteral("new URLSearchParams(location.search).get('vrm-token')"))
                              .toString();
    if (token.isEmpty())
        return false;
    QNetworkAccessManager network;
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1/api/token/agent/exchange-vrm-token").arg(m_backend.port())));
    request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    QNetworkReply* reply = network.get(request);
    (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, TestSupport::scaledTimeout(20000));
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

QList<AccessibleNode> TestConsoleE2e::openSubmenu(
    TestSupport::MenuReader& reader, const QString& submenu, QString* problem)
{
    if (!reader.start())
        *problem = QStringLiteral("the accessibility listener did not start");
    else if (!Desktop::clickAccessible(consolePid(), QStringLiteral("push button"), m_menuButton) || !waitForPopup())
        *problem = QStringLiteral("no menu from the menu button");
    else if (!reader.moveTo(submenu))
        *problem = QStringLiteral("no %1 menu, last focus: %2").arg(submenu, reader.focused());
    else if (!Desktop::typeKeys(QStringLiteral("Right")) || !reader.nextFocus())
        *problem = QStringLiteral("the %1 menu did not open").arg(submenu);
    else
        return reader.menu();
    return {};
}

QStringList TestConsoleE2e::systemSubmenu(TestSupport::MenuReader& reader, const QString& submenu)
{
    QString problem;
    QStringList entries;
    for (const AccessibleNode& node : openSubmenu(reader, submenu, &problem)) {
        if (node.role != QLatin1String("separator"))
            entries << node.name;
    }
    return problem.isEmpty() ? entries : QStringList { QLatin1Char('<') + problem + QLatin1Char('>') };
}

bool TestConsoleE2e::waitForPopup()
{
    return QTest::qWaitFor(
        [&] { return Desktop::visibleWindows(consolePid()).size() > 1; }, TestSupport::scaledTimeout(30000));
}

void TestConsoleE2e::closeMenus()
{
    (void)QTest::qWaitFor(
        [&] {
            return Desktop::visibleWindows(consolePid()).size() == 1 || !Desktop::typeKeys(QStringLiteral("Escape"));
        },
        TestSupport::scaledTimeout(30000));
}

// 2. Sessions that the page announces appear in the window's session menu and in the tray menu.
void TestConsoleE2e::sessionsReachTheMenus()
{
    QVERIFY(m_console);
    QVERIFY(m_console->evaluate(emitApp(QStringLiteral("{type: 'app-created', app: {id: 'first', type: 'session'}}")))
                .toBool());
    QVERIFY(m_console->evaluate(emitApp(QStringLiteral("{type: 'app-created', app: {id: 'second', type: 'session'}}")))
                .toBool());
    QVERIFY(m_console->evaluate(emitApp(QStringLiteral("{type: 'available-apps', apps: window.__standin.model.apps}")))
                .toBool());
    STEP_VERIFY(QTest::qWaitFor([&] { return m_console->output().contains(QStringLiteral("adding session: id=3")); },
                    TestSupport::scaledTimeout(30000)),
        QStringLiteral("02-sessions"), QStringLiteral("the console did not take the page's sessions"));

    TestSupport::MenuReader reader(consolePid());
    const QStringList sessionMenu = systemSubmenu(reader, QStringLiteral("Session"));
    Desktop::screenshot(QStringLiteral("02-session-menu"));
    closeMenus();
    qInfo().noquote() << "session menu:" << sessionMenu.join(QStringLiteral(" | "));
    const QString idle = QStringLiteral("Customer (Idle)");
    STEP_VERIFY(sessionMenu.count(idle) == 2 && sessionMenu.contains(QStringLiteral("Create new session")),
        QStringLiteral("02-sessions"), QStringLiteral("session menu: ") + sessionMenu.join(QStringLiteral(" | ")));

    // A session's new state reaches the tray menu's entry of that session.
    QVERIFY(m_console
                ->evaluate(emitApp(QStringLiteral(
                    "{type: 'app-properties-changed', app: 'second', properties: {sessionState: 'RCRunning'}}")))
                .toBool());
    const QString running = QStringLiteral("Customer (Remote control)");
    QString error;
    QStringList tray;
    STEP_VERIFY(QTest::qWaitFor(
                    [&] {
                        tray = m_watcher.menuLabels(&error);
                        return tray.count(idle) == 1 && tray.count(running) == 1;
                    },
                    TestSupport::scaledTimeout(30000)),
        QStringLiteral("02-sessions"),
        QStringLiteral("tray item %1, menu: %2 %3")
            .arg(m_watcher.itemService(), tray.join(QStringLiteral(" | ")), error));
    qInfo().noquote() << "tray menu:" << tray.join(QStringLiteral(" | "));
}

bool TestConsoleE2e::chooseFromMenu(const QString& submenu, const QString& entry, QString* problem)
{
    TestSupport::MenuReader reader(consolePid());
    if (openSubmenu(reader, submenu, problem).isEmpty())
        return false;
    if (reader.focused() != entry && !reader.moveTo(entry)) {
        *problem = QStringLiteral("no %1 in the %2 menu, last focus: %3").arg(entry, submenu, reader.focused());
        closeMenus();
        return false;
    }
    return Desktop::typeKeys(QStringLiteral("Return"));
}

int TestConsoleE2e::switchesTo(const QString& appId)
{
    return m_console
        ->evaluate(QStringLiteral("window.__standin.commands.filter(function (c) {"
                                  " return c.type === 'switch-to-app' && c.app === '%1'; }).length")
                       .arg(appId))
        .toInt();
}

// 3. A session created from the Session menu through the sessions REST API, switched to with the
// Alt shortcut shown beside its entry, and ended from the menu.
void TestConsoleE2e::createsSwitchesAndEndsASession()
{
    QVERIFY(m_console);
    QString problem;
    STEP_VERIFY(chooseFromMenu(QStringLiteral("Session"), QStringLiteral("Create new session"), &problem),
        QStringLiteral("03-create-session"), problem);
    // The sessions REST API names the session; the page announces it too, and the console switches to it.
    static const QRegularExpression created(QStringLiteral("session created, Session ID: \"?([0-9a-f-]{36})"));
    QString sessionId;
    STEP_VERIFY(QTest::qWaitFor(
                    [&] {
                        sessionId = created.match(m_console->output()).captured(1);
                        return !sessionId.isEmpty();
                    },
                    TestSupport::scaledTimeout(60000)),
        QStringLiteral("03-create-session"), QStringLiteral("no session from the sessions REST API"));
    QVERIFY(m_console
                ->evaluate(
                    emitApp(QStringLiteral("{type: 'app-created', app: {id: '%1', type: 'session'}}").arg(sessionId)))
                .toBool());
    QVERIFY(m_console->evaluate(emitApp(QStringLiteral("{type: 'available-apps', apps: window.__standin.model.apps}")))
                .toBool());
    STEP_VERIFY(QTest::qWaitFor([&] { return switchesTo(sessionId) == 1; }, TestSupport::scaledTimeout(30000)),
        QStringLiteral("03-create-session"), QStringLiteral("the page was not switched to the new session"));
    Desktop::screenshot(QStringLiteral("03-session-created"));

    // The shortcuts the user reads in the Session menu: the first session's and the new one's.
    QList<AccessibleNode> sessions;
    {
        TestSupport::MenuReader reader(consolePid());
        for (const AccessibleNode& node : openSubmenu(reader, QStringLiteral("Session"), &problem)) {
            if (node.name.startsWith(QLatin1String("Customer (")))
                sessions << node;
        }
        Desktop::screenshot(QStringLiteral("03-session-menu"));
        closeMenus();
    }
    STEP_VERIFY(sessions.size() == 3 && !sessions.constFirst().keys.isEmpty() && !sessions.constLast().keys.isEmpty(),
        QStringLiteral("03-switch-session"),
        QStringLiteral("session entries: %1 %2").arg(sessions.size()).arg(problem));
    const auto shortcut = [](const AccessibleNode& node) { return node.keys.toLower().remove(QLatin1Char(' ')); };
    qInfo().noquote() << "session shortcuts:" << sessions.constFirst().keys << sessions.constLast().keys;
    QVERIFY(Desktop::typeKeys(shortcut(sessions.constFirst())));
    STEP_VERIFY(
        QTest::qWaitFor([&] { return switchesTo(QStringLiteral("first")) == 1; }, TestSupport::scaledTimeout(30000)),
        QStringLiteral("03-switch-session"),
        QStringLiteral("%1 did not switch to the first session").arg(sessions.constFirst().keys));
    QVERIFY(Desktop::typeKeys(shortcut(sessions.constLast())));
    STEP_VERIFY(QTest::qWaitFor([&] { return switchesTo(sessionId) == 2; }, TestSupport::scaledTimeout(30000)),
        QStringLiteral("03-switch-session"),
        QStringLiteral("%1 did not switch to the new session").arg(sessions.constLast().keys));

    // Once the page reports the session running, the menu can end it.
    QVERIFY(m_console
                ->evaluate(emitApp(QStringLiteral("{type: 'app-properties-changed', app: '%1',"
                                                  " properties: {sessionState: 'RCRunning'}}")
                                       .arg(sessionId)))
                .toBool());
    STEP_VERIFY(
        QTest::qWaitFor([&] { return m_watcher.menuLabels().count(QStringLiteral("Customer (Remote control)")) == 2; },
            TestSupport::scaledTimeout(30000)),
        QStringLiteral("03-end-session"), m_watcher.menuLabels().join(QStringLiteral(" | ")));
    STEP_VERIFY(chooseFromMenu(QStringLiteral("Session"), QStringLiteral("End session"), &problem),
        QStringLiteral("03-end-session"), problem);
    STEP_VERIFY(m_console->waitFor(QStringLiteral("window.__standin.commands.some(function (c) {"
                                                  " return c.type === 'support-session-end' && c.id === '%1'; })")
                                       .arg(sessionId),
                    true),
        QStringLiteral("03-end-session"), QStringLiteral("the page was not asked to end the session"));
    // The page ends it: its entry leaves the tray menu.
    STEP_VERIFY(QTest::qWaitFor(
                    [&] {
                        const QStringList tray = m_watcher.menuLabels();
                        return tray.filter(QRegularExpression(QStringLiteral("^Customer \\("))).size() == 2;
                    },
                    TestSupport::scaledTimeout(30000)),
        QStringLiteral("03-end-session"), m_watcher.menuLabels().join(QStringLiteral(" | ")));
    Desktop::screenshot(QStringLiteral("03-session-ended"));
}

// 4. With the remote-control area of a running session focused, typed keys go to the page as the
// remote side's keys; the host key takes the focus from the page, and Host+S asks it for a snapshot.
void TestConsoleE2e::keysReachTheRemoteSide()
{
    QVERIFY(m_console);
    bool ok = false;
    Desktop::xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window }, &ok);
    QVERIFY(ok);
    const int hooksBefore = m_console->count(QStringLiteral("Loading keyboard hook"));
    QVERIFY(m_console->evaluate(emitApp(QStringLiteral("{type: 'active-app', app: {id: 'second', type: 'session'}}")))
                .toBool());
    QVERIFY(m_console
                ->evaluate(emitApp(QStringLiteral(
                    "{type: 'app-properties-changed', app: 'second', properties: {rcAreaFocused: true}}")))
                .toBool());
    STEP_VERIFY(QTest::qWaitFor([&] { return m_console->count(QStringLiteral("Loading keyboard hook")) > hooksBefore; },
                    TestSupport::scaledTimeout(30000)),
        QStringLiteral("04-keys"), QStringLiteral("the console did not take the keyboard for the remote side"));

    const QString nativeKeys = QStringLiteral("window.__standin.commands.filter(function (c) {"
                                              " return c.type === 'support-session-send-native-key-event'; }).length");
    const int keysBefore = m_console->evaluate(nativeKeys).toInt();
    QElapsedTimer keyToPage;
    keyToPage.start();
    QVERIFY(Desktop::typeKeys(QStringLiteral("x")));
    STEP_VERIFY(QTest::qWaitFor([&] { return m_console->evaluate(nativeKeys).toInt() > keysBefore; },
                    TestSupport::scaledTimeout(30000)),
        QStringLiteral("04-keys"), QStringLiteral("a typed key did not reach the page"));
    const qint64 keyMs = keyToPage.elapsed();
    Desktop::screenshot(QStringLiteral("04-key-forwarded"));
    qInfo().noquote() << "key to page:" << keyMs << "ms";

    // Host+S: a snapshot of the session, asked of the page. xdotool would press Left Ctrl with
    // every Ctrl keysym, a chord that is no host key: the keys go in as raw key codes.
    QVERIFY(Desktop::pressKeys({ QStringLiteral("Control_R"), QStringLiteral("s") }));
    STEP_VERIFY(m_console->waitFor(QStringLiteral("window.__standin.commands.some(function (c) {"
                                                  " return c.type === 'support-session-trigger-toolbar-action'"
                                                  " && c.action === 'CreateSnapshot'; })"),
                    true),
        QStringLiteral("04-host-s"), QStringLiteral("Host+S did not ask the page for a snapshot"));
    // The host key: the remote-control area, the page, loses the keyboard focus.
    const auto pageFocused = [&] {
        for (const AccessibleNode& node : Desktop::accessibleTree(consolePid())) {
            if (node.role == QLatin1String("document web"))
                return node.states.contains(QLatin1String("focused"));
        }
        return false;
    };
    STEP_VERIFY(QTest::qWaitFor(pageFocused, TestSupport::scaledTimeout(30000)), QStringLiteral("04-host-key"),
        QStringLiteral("the page does not have the focus"));
    const int hostKeysBefore = m_console->count(QStringLiteral("Host key pressed, clearing focus"));
    QVERIFY(Desktop::pressKeys({ QStringLiteral("Control_R") }));
    // The page's own accessible focus outlives the widget's: the console's log tells.
    STEP_VERIFY(
        QTest::qWaitFor(
            [&] { return m_console->count(QStringLiteral("Host key pressed, clearing focus")) > hostKeysBefore; },
            TestSupport::scaledTimeout(30000)),
        QStringLiteral("04-host-key"), QStringLiteral("the host key did not take the focus from the page"));
    Desktop::screenshot(QStringLiteral("04-host-key"));
}

// 5. A second start with a launch URL hands it to the running console and ends; the console loads it.
void TestConsoleE2e::launchUrlIsHandedOver()
{
    QVERIFY(m_console);
    TestSupport::ProcessRunner second(TestSupport::programPath(QStringLiteral("halvard")));
    second.environment().insert(QStringLiteral("HLVD_DEVELOPER_MODE"), QStringLiteral("1"));
    QVERIFY(second.start({ QStringLiteral("--url"),
        m_backend.siteUrl(QStringLiteral("/x/RidivavAppSetupStickyLogin?from=second")).toString() }));
    STEP_VERIFY(second.waitForFinished(60000), QStringLiteral("05-launch-url"), second.output());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY2(second.exitCode() == 0, qPrintable(second.output()));
    STEP_VERIFY(m_console->waitFor(QStringLiteral("window.__standin && window.__standin.page + location.search"),
                    QStringLiteral("sticky-login?from=second")),
        QStringLiteral("05-launch-url"), QStringLiteral("the first console did not load the launch URL"));
    STEP_VERIFY(m_console->waitFor(QStringLiteral("window.__standin.connected()"), true),
        QStringLiteral("05-launch-url"), QStringLiteral("the launch URL's page did not connect its channel"));
    Desktop::screenshot(QStringLiteral("05-launch-url-loaded"));

    // Any other link opens no second console page; the technician is told why (the desktop's tray
    // here is the test's own, so the console's log says where the notice went).
    TestSupport::ProcessRunner third(TestSupport::programPath(QStringLiteral("halvard")));
    third.environment().insert(QStringLiteral("HLVD_DEVELOPER_MODE"), QStringLiteral("1"));
    QVERIFY(third.start({ QStringLiteral("--url"), m_backend.siteUrl(QStringLiteral("/editor")).toString() }));
    STEP_VERIFY(third.waitForFinished(60000), QStringLiteral("05-launch-url"), third.output());
    STEP_VERIFY(QTest::qWaitFor(
                    [&] {
                        return m_console->output().contains(
                            QStringLiteral("notice shown: route=Tray, title=Link not opened"));
                    },
                    TestSupport::scaledTimeout(30000)),
        QStringLiteral("05-launch-url"), QStringLiteral("the technician was not told why the link was not opened"));
}

// 6. "Export logs..." from the page's context menu: the file dialog typed into, the copy written,
// and the copy shown in the desktop's file manager.
void TestConsoleE2e::exportsLogs()
{
    QVERIFY(m_console);
    const QString target = TestSupport::TestEnvironment::homePath() + QStringLiteral("/exported-console.log");
    QFile::remove(target);
    TestSupport::MenuReader reader(consolePid());
    QVERIFY(reader.start());
    // A right click in the page, below the window's header.
    bool ok = false;
    Desktop::xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QStringLiteral("400"),
                         QStringLiteral("400"), QStringLiteral("click"), QStringLiteral("3") },
        &ok);
    QVERIFY(ok);
    QVERIFY(waitForPopup());
    STEP_VERIFY(reader.moveTo(QStringLiteral("Export logs...")), QStringLiteral("06-export-logs"),
        QStringLiteral("no \"Export logs...\" in the context menu; last focus: ") + reader.focused());
    Desktop::screenshot(QStringLiteral("06-context-menu"));
    QVERIFY(Desktop::typeKeys(QStringLiteral("Return")));

    // The save dialog opens with the file name field focused: the user types a path and confirms.
    AccessibleNode field;
    STEP_VERIFY(QTest::qWaitFor(
                    [&] {
                        for (const AccessibleNode& node : Desktop::accessibleTree(consolePid())) {
                            if (node.role == QLatin1String("text") && node.states.contains(QLatin1String("focused"))) {
                                field = node;
                                return true;
                            }
                        }
                        return false;
                    },
                    TestSupport::scaledTimeout(60000)),
        QStringLiteral("06-export-logs"), QStringLiteral("no save dialog with a focused file name"));
    QVERIFY(Desktop::typeText(target));
    Desktop::screenshot(QStringLiteral("06-file-dialog"));
    QVERIFY(Desktop::typeKeys(QStringLiteral("Return")));

    const QString revealed = QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded);
    STEP_VERIFY(QTest::qWaitFor(
                    [&] { return m_fileManager.shownItems().contains(revealed); }, TestSupport::scaledTimeout(60000)),
        QStringLiteral("06-export-logs"),
        QStringLiteral("the file manager was not asked to show %1; it was asked for: %2")
            .arg(revealed, m_fileManager.shownItems().join(QLatin1Char(' '))));
    QFile copy(target);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    const QString copied = QString::fromUtf8(copy.readAll());
    // The copy is this run's log, up to the export itself.
    QVERIFY2(copied.contains(QStringLiteral("[Info][MainWindow]"))
            && copied.contains(QStringLiteral("Exporting logs: saveFilePath=") + target),
        qPrintable(copied.right(2000)));
    QVERIFY2(isPrefixOfALogFile(copied), "the copy is not the start of the console's log file");
    // The console says where the copy went, the path on a line of its own; the technician closes the
    // message.
    STEP_VERIFY(QTest::qWaitFor(
                    [&] {
                        return Desktop::showingNames(consolePid(), QStringLiteral("label"))
                            .contains(QStringLiteral("The log was saved as:\n") + target);
                    },
                    TestSupport::scaledTimeout(60000)),
        QStringLiteral("06-export-logs"),
        QStringLiteral("no message saying where the log was saved; labels shown: ")
            + Desktop::showingNames(consolePid(), QStringLiteral("label")).join(QStringLiteral(" | ")));
    Desktop::screenshot(QStringLiteral("06-logs-exported"));
    STEP_VERIFY(Desktop::clickAccessible(consolePid(), QStringLiteral("push button"), QStringLiteral("OK")),
        QStringLiteral("06-export-logs"), QStringLiteral("the message has no OK button"));
}

// 7. Signing out from the tray menu shows the sign-in page; signing in again goes through the
// browser as at the first start and brings the console page back.
void TestConsoleE2e::signsOutAndBackIn()
{
    QVERIFY(m_console);
    QString problem;
    STEP_VERIFY(m_watcher.clickMenuEntry(QStringLiteral("Sign out"), &problem), QStringLiteral("07-sign-out"),
        QStringLiteral("no Sign out in the tray menu ") + problem);
    STEP_VERIFY(
        QTest::qWaitFor([&] { return m_console->output().contains(QStringLiteral("going to logged out state")); },
            TestSupport::scaledTimeout(30000)),
        QStringLiteral("07-sign-out"), QStringLiteral("the console did not sign out"));
    STEP_VERIFY(Desktop::waitForAccessible(consolePid(), QStringLiteral("push button"), QStringLiteral("Sign in"),
                    nullptr, TestSupport::scaledTimeout(60000)),
        QStringLiteral("07-sign-out"), QStringLiteral("no sign-in page after signing out"));
    QVERIFY(!TestSupport::hasStoredSignIn());
    Desktop::screenshot(QStringLiteral("07-signed-out"));

    signInThroughBrowser(QStringLiteral("07-sign-in"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(TestSupport::hasStoredSignIn());
    Desktop::screenshot(QStringLiteral("07-signed-in-again"));
}

// 7. Closing the window ends the console cleanly, after its last log upload.
void TestConsoleE2e::closes()
{
    QVERIFY(m_console);
    const int uploadsBefore = monitoringReceived().value(QStringLiteral("uploads")).toInt();
    bool ok = false;
    Desktop::xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window }, &ok);
    QVERIFY(ok);
    QVERIFY(Desktop::typeKeys(QStringLiteral("alt+F4")));
    STEP_VERIFY(m_console->process().waitForFinished(90000), QStringLiteral("07-close"),
        QStringLiteral("the console did not end after its window was closed"));
    // Said with the console's output, where a crash or a sanitizer's report at the end shows.
    STEP_VERIFY(m_console->process().exitStatus() == QProcess::NormalExit && m_console->process().exitCode() == 0,
        QStringLiteral("07-close"),
        QStringLiteral("the console did not end cleanly: status %1, code %2")
            .arg(int(m_console->process().exitStatus()))
            .arg(m_console->process().exitCode()));
    // What the accessibility bridge's rule kept out of the leak report is the bridge's dropped key events only.
    const Suppressed bridge = suppressedBy(m_console->output(), kBridgeRule);
    qInfo().noquote() << "kept out of the leak report as the accessibility bridge's:" << bridge.bytes << "bytes in"
                      << bridge.blocks << "blocks";
    const QString hidden = bridgeLeakFinding(m_console->output());
    STEP_VERIFY(hidden.isEmpty(), QStringLiteral("07-close"), hidden);
    const QJsonObject received = monitoringReceived();
    STEP_VERIFY(received.value(QStringLiteral("uploads")).toInt() > uploadsBefore, QStringLiteral("07-close"),
        QStringLiteral("no log upload at the end: ") + QString::fromUtf8(QJsonDocument(received).toJson()).right(2000));
    // The last batch goes out before the end; what does not fit in it waits in the cache for the next start.
    STEP_VERIFY(logFile().contains(QStringLiteral("[Info][RemoteLogger]: Shutdown finished")),
        QStringLiteral("07-close"), QStringLiteral("the remote logger did not finish: ") + logFile().right(2000));
    Desktop::screenshot(QStringLiteral("07-closed"));
}

void TestConsoleE2e::cleanupTestCase()
{
    m_console.reset();
}

int main(int argc, char** argv)
{
    TestSupport::TestEnvironment testEnvironment;
    // The desktop's private bus, which the test environment leaves out for every other test.
    if (const QByteArray bus = qgetenv("HALVARD_TEST_SESSION_BUS"); !bus.isEmpty())
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.constData(), 1);
    QApplication app(argc, argv);
    testEnvironment.afterApplication();
    TestConsoleE2e tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_console_e2e.moc"
