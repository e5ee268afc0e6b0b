// The session manager's side of the console: creating the one console in the window, and the
// launch URLs that a second instance forwards.
#include "channel/frontendchannel.h"
#include "channel/iconsolewindow.h"
#include "channel/sessionmanager.h"
#include "core/appsettings.h"
#include "core/ipcapicontroller.h"
#include "core/ipcserver.h"

#include "support/logcapture.h"
#include "support/testmain.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

// The window as the session manager sees it; it records every call.
class FakeConsoleWindow : public QObject, public IConsoleWindow
{
    Q_OBJECT

public:
    // Turns false with the first createNewZeruvev() call and nothing here sets it back, so later
    // launch URLs meet an occupied window.
    bool hasNoZeruvev() const override { return !consoleCreated; }
    WebZeruvevWidget* createNewZeruvev(const QUrl& url, quint16 port, const QString& connectionId,
        std::unique_ptr<FrontendChannel> channel, bool forceTabActivation, ConnectionIdRenewal renewal) override
    {
        // Kept so that a test can call it later, as a newly loaded document would.
        renewConnectionId = std::move(renewal);
        consoleCreated = true;
        createdUrl = url;
        createdPort = port;
        createdConnectionId = connectionId;
        createdForced = forceTabActivation;
        // The fake takes ownership; as a by-value parameter the channel would otherwise be
        // destroyed when the call returns.
        frontendChannel = std::move(channel);
        calls.append(QStringLiteral("create"));
        return nullptr;
    }
    bool isLoggedIn() const override { return loggedIn; }
    void loginWithAutoLoginUrl(const QUrl& url) override
    {
        autoLoginUrl = url;
        calls.append(QStringLiteral("autoLogin"));
    }
    void bringToFront() override { calls.append(QStringLiteral("bringToFront")); }
    void launchUrlNotOpened(LaunchUrlRefusal reason) override
    {
        // Indexed by the number of the enum value, so the order here has to match
        // LaunchUrlRefusal. A value past the end gives an empty name and logs a bare "refused:".
        static const QStringList names { QStringLiteral("NotAllowed"), QStringLiteral("SignedOut"),
            QStringLiteral("ConsoleOpen") };
        calls.append(QStringLiteral("refused:") + names.value(int(reason)));
    }

    bool consoleCreated = false;
    bool loggedIn = false;
    QUrl createdUrl;
    quint16 createdPort = 0;
    QString createdConnectionId;
    ConnectionIdRenewal renewConnectionId;
    bool createdForced = false;
    QUrl autoLoginUrl;
    std::unique_ptr<FrontendChannel> frontendChannel;
    // Holds the calls in order. Tests compare the whole list, so an extra, absent or swapped call
    // fails them.
    QStringList calls;
};

// The order of the members matters: dir comes before the settings that take their path from it,
// and manager comes last so that it is destroyed first, while the settings and the window it
// points to still exist.
struct Fixture
{
    Fixture()
        : settings(std::make_unique<AppSettings>(dir.filePath(QStringLiteral("settings.ini"))))
    {
        settings->site.setValue(QStringLiteral("https://console.production.invalid"));
        // There is no IPC controller here, so tests using this fixture pass launch URLs to the
        // manager directly.
        manager = std::make_unique<SessionManager>(settings.get(), &window, nullptr);
    }

    QTemporaryDir dir;
    std::unique_ptr<AppSettings> settings;
    FakeConsoleWindow window;
    std::unique_ptr<SessionManager> manager;
};

} // namespace

class TestSessionManagerConsole : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also after a failed one, so a
    // row that switches developer mode on can't affect the next.
    void cleanup() { qunsetenv("HLVD_DEVELOPER_MODE"); }

    void createsTheOneConsole()
    {
        Fixture f;
        // Only the scheme changes on the way to the window, from hlvd to https; path, query and
        // fragment must arrive untouched.
        f.manager->createWithUrl(QUrl(QStringLiteral("hlvd://console.production.invalid/a/b?x=1#f")), false);
        QCOMPARE(f.window.createdUrl, QUrl(QStringLiteral("https://console.production.invalid/a/b?x=1#f")));
        QCOMPARE(f.window.createdPort, f.manager->serverPort());
        // Without this the comparison above would also pass if both ports were 0, that is, with no
        // server listening.
        QVERIFY(f.window.createdPort != 0);
        // The braced text form of a UUID in lower case: 32 hex digits in groups of 8, 4, 4, 4 and
        // 12.
        static const QRegularExpression braced(
            QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
        QVERIFY2(braced.match(f.window.createdConnectionId).hasMatch(), qPrintable(f.window.createdConnectionId));
        QVERIFY(f.window.frontendChannel);
        // Each document the console loads presents an id of its own, the last one revoked.
        QVERIFY(f.window.renewConnectionId);
        const QString next = f.window.renewConnectionId(f.window.createdConnectionId);
        QVERIFY2(braced.match(next).hasMatch(), qPrintable(next));
        QVERIFY(next != f.window.createdConnectionId);
        // The renewal above has used up the first id, so offering it again yields an empty string.
        // Asking the manager itself also shows that the callback and the method work on the same
        // ids.
        QVERIFY(f.manager->renewConnectionId(f.window.createdConnectionId).isEmpty());

        TestSupport::LogCapture log;
        QCOMPARE(f.manager->createWithUrl(QUrl(QStringLiteral("https://console.production.invalid/")), true),
            nullptr);
        // The fake returns null for a successful creation too, so the null result alone proves
        // nothing. The log line and the single "create" call show that the second attempt was
        // refused.
        QVERIFY(log.contains(QStringLiteral("a new console can't be created")));
        QCOMPARE(f.window.calls, QStringList { QStringLiteral("create") });
    }

    void theHomePageIsTheSite()
    {
        Fixture f;
        f.manager->openHomePage();
        QCOMPARE(f.window.createdUrl, QUrl(QStringLiteral("https://console.production.invalid")));
        QVERIFY(!f.window.createdForced);
    }

    void noWindowNoConsole()
    {
        // Only the settings of the fixture are used; the manager under test is the local one
        // below.
        Fixture f;
        auto* window = new FakeConsoleWindow;
        SessionManager manager(f.settings.get(), window, nullptr);
        // The window goes before the manager, which holds no ownership of it and has to notice the
        // deletion by itself.
        delete window;
        TestSupport::LogCapture log;
        QCOMPARE(manager.openHomePage(), nullptr);
        QVERIFY(log.contains(QStringLiteral("a new console can't be created")));
    }

    void forwardedUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("developerMode");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("logged");
        const QString host = QStringLiteral("hlvd://console.production.invalid");
        const QStringList front { QStringLiteral("bringToFront") };
        const QStringList notAllowed { QStringLiteral("refused:NotAllowed") };
        const QStringList autoLogin { QStringLiteral("autoLogin"), QStringLiteral("bringToFront") };
        // Auto-login works in both login states: this row is signed out, the next one signed in
        // with the path in lower case.
        QTest::newRow("auto-login") << host + "/x/RidivavAppSetupStickyLogin?t=1" << false << false << autoLogin
                                    << "auto-login URL detected";
        QTest::newRow("auto-login, any case") << host + "/ridivavappsetupstickylogin" << true << false << autoLogin
                                              << "auto-login URL detected";
        // A link that is not opened is explained to the technician.
        QTest::newRow("signed in: front, no second console")
            << host + "/session" << true << false
            << QStringList { QStringLiteral("refused:ConsoleOpen"), QStringLiteral("bringToFront") }
            << "a new console can't be created";
        QTest::newRow("signed out") << host + "/session" << false << false
                                    << QStringList { QStringLiteral("refused:SignedOut") }
                                    << "new tab won't be created in logged out state";
        // With no path there is nothing to open or to refuse, so the window just comes to the
        // front.
        QTest::newRow("empty path") << host << true << false << front << "ignoring URL with empty path";
        QTest::newRow("other host") << "hlvd://example.com/RidivavAppSetupStickyLogin" << true << false << notAllowed
                                    << "received forbidden sticky launch URL";
        // The host ends with the text "production.invalid" but has no dot before it, so a plain
        // comparison of endings would let it in.
        QTest::newRow("look-alike host") << "hlvd://evilproduction.invalid/RidivavAppSetupStickyLogin" << true << false
                                         << notAllowed << "received forbidden sticky launch URL";
        // This row and the next use the same URL; developer mode alone decides whether http is
        // accepted.
        QTest::newRow("plain http") << "http://console.production.invalid/RidivavAppSetupStickyLogin" << true << false
                                    << notAllowed << "received forbidden sticky launch URL";
        QTest::newRow("plain http, developer mode")
            << "http://console.production.invalid/RidivavAppSetupStickyLogin" << true << true << autoLogin
            << "auto-login URL detected";
        // The space in the host makes the URL invalid, which has a log message different from that
        // of a forbidden host.
        QTest::newRow("invalid") << "hlvd://a b" << true << false << notAllowed << "received invalid sticky launch URL";
    }
    void forwardedUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, loggedIn);
        QFETCH(bool, developerMode);
        QFETCH(QStringList, calls);
        QFETCH(QString, logged);
        if (developerMode)
            qputenv("HLVD_DEVELOPER_MODE", "1");
        Fixture f;
        // The console has to exist first, or the "/session" row would create one and not be
        // refused with ConsoleOpen. The "create" call this records is then cleared from the list.
        f.manager->openHomePage();
        f.window.calls.clear();
        f.window.loggedIn = loggedIn;
        TestSupport::LogCapture log;
        // Strict parsing stops QUrl from repairing the text, so the manager gets the malformed row
        // as an invalid URL.
        f.manager->handleUrlProtocolEvent(QUrl(url, QUrl::StrictMode));
        QCOMPARE(f.window.calls, calls);
        QVERIFY2(log.contains(logged), qPrintable(log.messages().join(QLatin1Char('\n'))));
        if (calls.contains(QStringLiteral("autoLogin")))
            QCOMPARE(f.window.autoLoginUrl.host(), QStringLiteral("console.production.invalid"));
        // The developer mode row starts with http and is left out here, since the change to https
        // is expected for hlvd links only.
        if (calls.contains(QStringLiteral("autoLogin")) && url.startsWith(QLatin1String("hlvd:")))
            QCOMPARE(f.window.autoLoginUrl.scheme(), QStringLiteral("https"));
    }

    // A second instance's launch URL arrives through the IPC controller.
    void urlsArriveFromTheIpcController()
    {
        QTemporaryDir dir;
        AppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
        FakeConsoleWindow window;
        // Declared before the manager, so it outlives the manager that is given its address.
        IpcApiController ipc(nullptr);
        SessionManager manager(&settings, &window, &ipc);
        manager.openHomePage();
        window.calls.clear();
        // The result is compared right after the emit, with no event loop in between, so the
        // manager has to handle the signal synchronously.
        emit ipc.protocolUrlReceived(QUrl(QStringLiteral("hlvd://console.production.invalid/RidivavAppSetupStickyLogin")));
        QCOMPARE(window.calls, (QStringList { QStringLiteral("autoLogin"), QStringLiteral("bringToFront") }));
    }
};

HALVARD_TEST_MAIN(TestSessionManagerConsole)
#include "test_sessionmanagerconsole.moc"
