// The main window in this process: its construction and profile, and how it follows the console
// channel's events (driven here through the channel API's own signals).
#include "channel/frontendchannel.h"
#include "channel/frontendchannelapiv2.h"
#include "channel/sessionmanager.h"
#include "channel/sessionsapicontroller.h"
#include "core/appsettings.h"
#include "core/ipcapicontroller.h"
#include "core/ipcserver.h"
#include "keyboard/keyboardclient.h"
#include "login/loginenvironment.h"
#include "login/loginorchestrator.h"
#include "login/logintokenstore.h"
#include "login/permissioncontroller.h"
#include "mainwindow/mainwindow.h"
#include "menus/menuactions.h"
#include "menus/menucontrollerhub.h"
#include "menus/systemmenucontroller.h"
#include "menus/taskbarjumplistcontroller.h"
#include "theme/themekey.h"
#include "webconsole/downloadcontroller.h"
#include "webconsole/downloaditemmodel.h"
#include "webconsole/repaircontroller.h"
#include "webconsole/webconsolehosts.h"
#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"
#include "webconsole/zeruvev.h"
#include "widgets/customwindowchrome.h"
#include "widgets/developersettingsdialog.h"
#include "widgets/dialogfactory.h"
#include "widgets/loginwidget.h"
#include "widgets/noticebar.h"
#include "widgets/settingsdialog.h"
#include "widgets/windowheaderwidget.h"

#include "mainwindowfixture.h"
#include "support/freeports.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "tools/devbackendfixture.h"
#include "webconsole/realinput.h"
#include "webconsole/webconsolefixture.h"
#include "webconsole/webwindows.h"

#include <QAction>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>

using namespace MainWindowTest;

namespace {

// An access token in the shape the console reads its claims from, valid for the given time.
QString accessTokenValidFor(qint64 seconds)
{
    const auto part = [](const QJsonObject& object) {
        return QString::fromLatin1(QJsonDocument(object)
                                       .toJson(QJsonDocument::Compact)
                                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part({ { QStringLiteral("alg"), QStringLiteral("none") } }) + QLatin1Char('.')
        + part({ { QStringLiteral("sub"), QStringLiteral("standin-user") },
            { QStringLiteral("locale"), QStringLiteral("en-us") },
            { QStringLiteral("exp"), QDateTime::currentSecsSinceEpoch() + seconds } })
        + QStringLiteral(".standin");
}

// The identity service's host, where the stand-in's site sends a browser that is not signed in; the
// console's web engine finds it on loopback (the test case's start maps it there).
const QString kIdentityHost = QStringLiteral(HALVARD_IDENTITY_HOST_PRODUCTION);
const QStringList kSiteSendsToSignIn { QStringLiteral("--sign-in-host"), kIdentityHost };

// Stands in for the technician's browser while it lives: it opens the identity provider's sign-in
// page it is sent to and follows the provider's answer back to the console's loopback listener.
class SystemBrowser : public QObject
{
    Q_OBJECT

public:
    SystemBrowser()
    {
        m_network.setProxy(QNetworkProxy::NoProxy);
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    }
    ~SystemBrowser() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    int opened = 0;
    int cameBack = 0;

public slots:
    void openUrl(const QUrl& url)
    {
        ++opened;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = m_network.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            const QUrl back(QString::fromLatin1(reply->rawHeader("Location")), QUrl::StrictMode);
            if (!back.isValid())
                return;
            QNetworkReply* answer = m_network.get(QNetworkRequest(back));
            connect(answer, &QNetworkReply::finished, this, [this, answer] {
                answer->deleteLater();
                ++cameBack;
            });
        });
    }

private:
    QNetworkAccessManager m_network;
};

// The main window on the stand-in's site as the start makes it: the console opened by the session
// manager on its real channel, then the stored sign-in examined. A stored access token is handed
// to the page with the home page.
struct StandInConsole
{
    explicit StandInConsole(const QStringList& backendArguments = QStringList())
    {
        started = backend.start(backendArguments);
        qputenv("HLVD_DEVELOPER_MODE", "1");
        w = std::make_unique<Window>();
        w->settings->site.setValue(backend.siteUrl().toString());
        useIdentityProvider(backend.port());
    }
    ~StandInConsole()
    {
        w.reset();
        qunsetenv("HLVD_DEVELOPER_MODE");
    }

    // The stand-in identity provider the console signs in with: the Site's own back end unless the
    // test starts another, before the console opens.
    void useIdentityProvider(quint16 port)
    {
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(port);
        const LoginEnvironment row { TestSupport::kStandInClientId, QString(),
            origin + QStringLiteral("/oauth/authorize"), origin + QStringLiteral("/oauth/token"), origin };
        w->window->loginOrchestrator()->setEnvironmentSource([row](const QString&) { return row; });
    }

    // The Site, and the identity service it sends the page on to once it is up there, on a loopback
    // port where nothing listens yet: the port, or 0 when none was free.
    quint16 useSiteThatIsDown()
    {
        const QList<quint16> closed = TestSupport::freeLoopbackPorts(1);
        if (closed.size() != 1)
            return 0;
        w->settings->site.setValue(QStringLiteral("http://site.localhost:%1").arg(closed[0]));
        useIdentityProvider(closed[0]);
        return closed[0];
    }

    bool open()
    {
        manager = std::make_unique<SessionManager>(w->settings.get(), w->window.data(), nullptr);
        return started && manager->openHomePage();
    }
    // The sign-in through the console's own card: the stand-in identity provider sends the browser
    // back to ports of the test's own, from which the window's sign-in draws.
    bool signInThroughTheCard()
    {
        return clickSignIn()
            && QTest::qWaitFor([this] { return w->window->isLoggedIn(); }, TestSupport::scaledTimeout(60000));
    }
    // "Sign in" on the card, once the stand-in identity provider (the Site's back end's unless another
    // port is given) is set to answer; true once clicked.
    bool clickSignIn(quint16 providerPort = 0)
    {
        if (providerPort == 0)
            providerPort = backend.port();
        const QList<quint16> ports = TestSupport::freeLoopbackPorts(3);
        if (ports.size() != 3)
            return false;
        w->window->loginOrchestrator()->setRedirectPorts(ports);
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        QNetworkReply* configured = network.get(QNetworkRequest(QUrl(
            QStringLiteral("http://127.0.0.1:%1/oauth/standin?token=normal&exchange=ok&secret=&lifetime=3600"
                           "&redirectPorts=%2,%3,%4")
                .arg(providerPort)
                .arg(ports[0])
                .arg(ports[1])
                .arg(ports[2]))));
        // The waits only guard against a hang: the sign-in goes through the browser, the stand-in
        // provider and the window's listener, each slower in the sanitizers' build.
        const int hangGuardMs = TestSupport::scaledTimeout(60000);
        if (!QTest::qWaitFor([configured] { return configured->isFinished(); }, hangGuardMs)
            || configured->error() != QNetworkReply::NoError)
            return false;
        auto* button = console()->loginWidget()->findChild<QPushButton*>();
        if (!button || !button->isVisible())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // Opened with a stored sign-in, which the page is handed with the home page; true once signed in.
    bool openSignedIn()
    {
        return LoginTokenStore(w->settings.get()).saveAccessToken(accessTokenValidFor(3600)) && open()
            && QTest::qWaitFor([this] { return w->window->isLoggedIn(); }, TestSupport::scaledTimeout(60000));
    }
    // Signs out here; true once the Site's sign-out page has loaded behind the card and reported the
    // sign-out too, the second time the window says it shows the sign-in page since the log began.
    bool signOutHere(const TestSupport::LogCapture& log)
    {
        w->window->signOut();
        return QTest::qWaitFor(
            [&] {
                return WebConsoleTest::countLines(log, QStringLiteral("signed out, showing the sign-in page")) == 2;
            },
            TestSupport::scaledTimeout(60000));
    }
    // The sign-in stored as the sign-in service stores one, then the page's own sign-out from the
    // document shown: true once the window has taken it (the third such line) and the stored sign-in is gone.
    bool pageSignOutEndsTheStoredSignIn(const TestSupport::LogCapture& log)
    {
        LoginTokenStore store(w->settings.get());
        if (!store.saveAccessToken(accessTokenValidFor(3600))
            || !store.saveRefreshToken(QStringLiteral("stored-refresh-token")))
            return false;
        WebConsoleTest::run(page(), QStringLiteral("__standin.emit('frame', {type: 'logout'});"));
        return QTest::qWaitFor(
                   [&] {
                       return WebConsoleTest::countLines(log, QStringLiteral("signed out, showing the sign-in page"))
                           == 3;
                   },
                   TestSupport::scaledTimeout(30000))
            && !w->window->isLoggedIn() && !store.loadAccessToken().has_value()
            && !store.loadRefreshToken().has_value();
    }

    WebZeruvevWidget* console() const { return w->window->activeZeruvev()->widget; }
    QWebEnginePage* page() const { return console()->view()->page(); }

    TestSupport::DevBackendFixture backend;
    bool started = false;
    std::unique_ptr<Window> w;
    std::unique_ptr<SessionManager> manager;
};

// The desktop's file associations as its opener (xdg-open) reads them where no desktop environment
// runs: in the test's own folders, with one program for one type (a program that notes the files it
// is given, or one that fails), or no program at all. The machine's own associations are out of reach.
// A desktop may lack the opener itself: then no folder on the search path holds it.
class TestDesktop
{
public:
    enum class Program
    {
        None,
        Records,
        Fails,
        NoOpener,
    };

    TestDesktop(const QString& type, Program program)
        : m_saved(saveEnvironment())
    {
        qputenv("XDG_CURRENT_DESKTOP", "X-Generic");
        for (const char* name : { "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID" })
            qunsetenv(name);
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir.filePath(QStringLiteral("none"))));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir.filePath(QStringLiteral("none"))));
        // The opener looks a type's program up only where a display is named.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("DISPLAY", ":0");
        const QString data = m_dir.filePath(QStringLiteral("data"));
        const QString config = m_dir.filePath(QStringLiteral("config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        if (program == Program::NoOpener)
            qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("none"))));
        if (program == Program::None || program == Program::NoOpener)
            return;
        const QString exec = program == Program::Fails ? QStringLiteral("/bin/false") : recorder();
        QDir().mkpath(data + QStringLiteral("/applications"));
        QDir().mkpath(config);
        write(data + QStringLiteral("/applications/halvard-test-opener.desktop"),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Test opener\nExec=%1 %f\nMimeType=%2;\n")
                .arg(exec, type));
        write(config + QStringLiteral("/mimeapps.list"), QStringLiteral("[Default Applications]\n%1=halvard-test-opener.desktop\n").arg(type));
    }
    ~TestDesktop()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

    // The files the recording program was given, in order.
    QStringList opened() const
    {
        QFile file(m_dir.filePath(QStringLiteral("opened")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    static QMap<QByteArray, std::optional<QByteArray>> saveEnvironment()
    {
        QMap<QByteArray, std::optional<QByteArray>> saved;
        for (const char* name : { "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                 "GNOME_DESKTOP_SESSION_ID", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS",
                 "DISPLAY", "PATH" })
            saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        return saved;
    }
    static void write(const QString& path, const QString& text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    QString recorder() const
    {
        const QString program = m_dir.filePath(QStringLiteral("record-opened"));
        write(program,
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(m_dir.filePath(QStringLiteral("opened"))));
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return program;
    }

    QTemporaryDir m_dir;
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

// The pages of the console as the technician can see them: each switch of the console's pages is
// read back once the turn that made it is over, as nothing is painted before that.
struct PagesShown : QObject
{
    // A mark of the test's own among the pages, in the order of the turns: the held Site let go.
    static constexpr int SiteAnswers = -1;

    explicit PagesShown(WebZeruvevWidget* console)
    {
        auto* stack = console->findChild<QStackedWidget*>(QStringLiteral("WebZeruvevWidget_StackedWidget"));
        if (!stack)
            return;
        // Two switches read back in one turn show one page: it counts once.
        connect(stack, &QStackedWidget::currentChanged, this, [this, stack] {
            QMetaObject::invokeMethod(
                this,
                [this, stack] {
                    if (pages.isEmpty() || pages.last() != stack->currentIndex())
                        pages.append(stack->currentIndex());
                },
                Qt::QueuedConnection);
        });
    }
    void mark(int what)
    {
        QMetaObject::invokeMethod(this, [this, what] { pages.append(what); }, Qt::QueuedConnection);
    }
    QList<int> pages;
};

// The stand-in's answers held back: its process stopped until the test lets the Site answer, so that a
// load of the Site runs for as long as the test looks at what shows meanwhile.
class HeldSite
{
public:
    explicit HeldSite(TestSupport::DevBackendFixture& backend)
        : m_pid(pid_t(backend.process().process().processId()))
    {
    }
    ~HeldSite() { answer(); }
    bool hold()
    {
        m_held = m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0;
        return m_held;
    }
    bool isHeld() const { return m_held; }
    // Marked among the pages shown before the Site can answer.
    void answer(PagesShown* shown = nullptr)
    {
        if (shown)
            shown->mark(PagesShown::SiteAnswers);
        if (std::exchange(m_held, false))
            ::kill(m_pid, SIGCONT);
    }

private:
    pid_t m_pid;
    bool m_held = false;
};

// The enabled states an action's menu entry goes through, in order, from the time this is made.
struct EnabledChanges : QObject
{
    EnabledChanges(const Window& w, IMenuActionController::Action action)
    {
        QAction* entry = w.menuEntry(action);
        if (!entry)
            return;
        connect(entry, &QAction::changed, this, [this, entry, last = entry->isEnabled()]() mutable {
            if (entry->isEnabled() != last)
                states.append(last = entry->isEnabled());
        });
    }
    QList<bool> states;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    // The window's tray messages as "title: text", in order.
    static void recordTrayMessages(Window& w, QStringList& messages)
    {
        w.window->setNoticeSink([&messages](const QString& title, const QString& text, QSystemTrayIcon::MessageIcon,
                                    int) { messages.append(title + QStringLiteral(": ") + text); });
    }

private slots:
    void initTestCase()
    {
        // Before the web engine starts: the identity service's host is the stand-in on loopback.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            QStringLiteral("\"--host-resolver-rules=MAP %1 127.0.0.1\"").arg(kIdentityHost).toUtf8());
    }

    void construction()
    {
        Window w;
        MainWindow* window = w.window;
        QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(window->size(), QSize(1000, 800));
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));

        QWidget* central = window->centralWidget();
        QCOMPARE(central->objectName(), QStringLiteral("CentralWidget"));
        auto* container = central->findChild<QWidget*>(QStringLiteral("ClientAreaContainer"));
        QVERIFY(container);
        // The chrome's header first, then the client area, which holds the notice bar above the
        // console area.
        QLayout* layout = central->layout();
        QCOMPARE(layout->count(), 2);
        QVERIFY(qobject_cast<WindowHeaderWidget*>(layout->itemAt(0)->widget()));
        QCOMPARE(layout->itemAt(1)->widget(), container);
        QCOMPARE(container->layout()->count(), 2);
        QCOMPARE(container->layout()->itemAt(0)->widget(), window->noticeBar());
        QWidget* area = container->layout()->itemAt(1)->widget();
        QCOMPARE(area->parentWidget(), container);
        QCOMPARE(area->layout()->contentsMargins(), QMargins());
    }

    void defaultProfile()
    {
        Window w(QStringLiteral("de-DE"));
        QWebEngineProfile* profile = w.window->webProfile();
        QCOMPARE(profile->storageName(), QStringLiteral("Default"));
        QVERIFY(!profile->isOffTheRecord());
        QCOMPARE(profile->persistentStoragePath(),
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                + QStringLiteral("/QtWebEngine/Default"));
        QCOMPARE(profile->httpAcceptLanguage(), QStringLiteral("de-DE"));
        QVERIFY(profile->settings()->testAttribute(QWebEngineSettings::JavascriptCanAccessClipboard));
        QVERIFY(profile->settings()->testAttribute(QWebEngineSettings::JavascriptCanPaste));
        QVERIFY(profile->settings()->testAttribute(QWebEngineSettings::ScreenCaptureEnabled));
    }

    // Pop-up windows have no parent: the window closes them before its profile goes, so no page
    // outlives the profile it was made with.
    void popUpWindowsCloseBeforeTheProfile()
    {
        TestSupport::LogCapture log;
        QPointer<QWebEngineView> popUp;
        QPointer<QWebEngineProfile> profile;
        {
            Window w;
            profile = w.window->webProfile();
            popUp = new QWebEngineView();
            popUp->setPage(new QWebEnginePage(profile, popUp));
            popUp->setHtml(QStringLiteral("<p>pop-up</p>"));
            QVERIFY(w.window->webWindowRegistry()->registerWindow(popUp));
            w.openConsole();
        }
        QVERIFY(!popUp);
        QVERIFY(!profile);
        QVERIFY(!log.contains(QStringLiteral("still not deleted")));
    }

    void userInfoEntersTheSignedInStateOnce()
    {
        Window w;
        Api* api = w.openConsole();
        TestSupport::LogCapture log;
        const Api::UserInfo info { QStringLiteral("u"), QStringLiteral("company"), QStringLiteral("Name"),
            QStringLiteral("tech@example.com"), QUrl(), { QStringLiteral("remote-control") } };
        emit api->userInfoUpdated(info);
        emit api->userInfoUpdated(info);
        QVERIFY(w.window->isLoggedIn());
        QCOMPARE(log.messages().filter(QStringLiteral("going to logged in state")).size(), 1);
        QVERIFY(w.actionEnabled(IMenuActionController::SignOut));
        QVERIFY(w.actionEnabled(IMenuActionController::Session_CreateNewSession));
        QVERIFY(w.permissions->hasPermission(PermissionController::RemoteControl));
        QCOMPARE(w.settingsDialog->findChild<QLabel*>(QStringLiteral("signInEmailLabel"))->text(),
            QStringLiteral("tech@example.com"));
    }

    void logoutClearsTheSignedInState()
    {
        Window w;
        Api* api = w.openConsole();
        emit api->userInfoUpdated({ QStringLiteral("u"), QStringLiteral("c"), QStringLiteral("n"),
            QStringLiteral("tech@example.com"), QUrl(), { QStringLiteral("remote-control") } });
        emit api->availableAppsReceived({ app(QStringLiteral("s1"), QStringLiteral("session")) });
        QCOMPARE(w.sessionNumbers(), QList<int> { 2 });
        w.theme->setDarkModeEnabled(true);

        emit api->loggedOut();
        QVERIFY(!w.window->isLoggedIn());
        QCOMPARE(w.window->activeZeruvev()->widget->currentPage(), int(WebZeruvevWidget::LoginPage));
        QVERIFY(w.sessionNumbers().isEmpty());
        QVERIFY(!w.theme->isDarkModeEnabled());
        QVERIFY(w.settingsDialog->findChild<QLabel*>(QStringLiteral("signInEmailLabel"))->text().isEmpty());
        for (auto action : { IMenuActionController::SignOut, IMenuActionController::Session_CreateNewSession,
                 IMenuActionController::ViewUnattendedDevices })
            QVERIFY2(!w.actionEnabled(action), qPrintable(actionName(action)));
        // The sign-out's own state update: the support home, no session app active.
        QVERIFY(w.actionEnabled(IMenuActionController::Session_SupportHome));
        // A withdrawn capability takes its actions with it.
        QVERIFY(!w.permissions->hasPermission(PermissionController::RemoteControl));

        TestSupport::LogCapture log;
        emit api->loggedOut();
        QVERIFY(!log.contains(QStringLiteral("going to logged out state")));
    }

    // The sign-in service gives up a sign-in it held (its refresh was refused): the menus and the tray
    // follow, and the technician is told. A start with nothing stored ends signed out without a word.
    void signInGivenUpByTheService()
    {
        TestSupport::LogCapture log;
        Window w;
        Api* api = w.openConsole();
        QStringList notices;
        recordTrayMessages(w, notices);
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("Starting in logged out state")), TestSupport::scaledTimeout(20000));
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
        // A sign-in granted here; the signed-in page replaces the sign-in page (its load does; here
        // the loading page).
        emit w.window->loginOrchestrator()->granted(QString());
        w.window->activeZeruvev()->widget->showLoadingPage();

        emit api->userInfoUpdated({ QStringLiteral("u"), QStringLiteral("c"), QStringLiteral("n"),
            QStringLiteral("tech@example.com"), QUrl(), {} });
        QVERIFY(w.window->isLoggedIn());
        QVERIFY(notices.isEmpty());
        emit w.window->loginOrchestrator()->tokenRefreshed(QStringLiteral("fresh.access.token"));
        emit w.window->loginOrchestrator()->loggedOut();

        QVERIFY(!w.window->isLoggedIn());
        QCOMPARE(w.window->activeZeruvev()->widget->currentPage(), int(WebZeruvevWidget::LoginPage));
        QCOMPARE(
            notices, QStringList { QStringLiteral("Signed out: Your sign-in has expired. Please sign in again.") });
        int signedInEntries = 0;
        for (QAction* entry : w.window->trayMenu()->actions()) {
            const auto action = taggedAction(entry);
            if (action == IMenuActionController::SignOut || action == IMenuActionController::Session_CreateNewSession
                || action == IMenuActionController::ViewUnattendedDevices) {
                ++signedInEntries;
                QVERIFY2(!entry->isEnabled(), qPrintable(entry->text()));
            }
        }
        QCOMPARE(signedInEntries, 3);
    }

    // Signed out, the window believes no report of the page behind its sign-in page, even one that
    // still answers with the signed-in user and a token: the signed-in actions stay off, no token is
    // kept and no session can be made, from the tray or from a second start. The same while a load of
    // the view's, its Site answering late, shows the loading page over the card.
    void signOutHoldsAgainstAPageThatStillAnswers_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::newRow("the card shown") << false;
        QTest::newRow("a load's loading page over the card") << true;
    }
    void signOutHoldsAgainstAPageThatStillAnswers()
    {
        QFETCH(bool, loading);
        StandInConsole c;
        LoginTokenStore(c.w->settings.get()).saveAccessToken(accessTokenValidFor(3600));
        QVERIFY(c.open());
        QTRY_VERIFY_WITH_TIMEOUT(c.w->window->isLoggedIn(), TestSupport::scaledTimeout(60000));
        QVERIFY(c.w->actionEnabled(IMenuActionController::Session_CreateNewSession));

        TestSupport::LogCapture log;
        c.w->window->signOut();
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("the Site's sign-out page has loaded")), TestSupport::scaledTimeout(60000));
        QVERIFY(!c.w->window->isLoggedIn());
        QCOMPARE(c.console()->currentPage(), int(WebZeruvevWidget::LoginPage));
        QCOMPARE(c.console()->view()->url().path(), QStringLiteral("/oauth/logout"));
        QVERIFY(WebConsoleTest::waitFor(
            c.page(), QStringLiteral("__standin.connected()"), true, TestSupport::scaledTimeout(60000)));
        HeldSite site(c.backend);
        if (loading) {
            QVERIFY(site.hold());
            QSignalSpy started(c.page(), &QWebEnginePage::loadStarted);
            c.console()->view()->load(c.backend.siteUrl());
            QVERIFY(started.wait(TestSupport::scaledTimeout(30000)));
            QCOMPARE(c.console()->currentPage(), int(WebZeruvevWidget::LoadingPage));
        }
        // Said by the sign-out page, the document still shown behind the card or the loading page.
        WebConsoleTest::run(c.page(),
            QStringLiteral("__standin.emit('frame', {type: 'user-info', userInfo: {id: 'standin-user', "
                           "companyId: 'c', name: 'n', email: 'technician@site.localhost', avatarUrl: "
                           "location.origin + '/standin/avatar.svg', capabilities: ['attended-session']}});"
                           "__standin.emit('frame', {type: 'access-token', token: 'stale.access.token'});"));
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("reported an access token")), TestSupport::scaledTimeout(30000));

        QVERIFY(!c.w->window->isLoggedIn());
        QVERIFY(c.w->settings->accessToken.value().isEmpty());
        for (QAction* entry : c.w->window->trayMenu()->actions()) {
            const auto action = taggedAction(entry);
            if (action == IMenuActionController::SignOut || action == IMenuActionController::Session_CreateNewSession)
                QVERIFY2(!entry->isEnabled(), qPrintable(entry->text()));
        }
        c.w->window->onIpcActionTriggered(QStringLiteral("CreateNewSession"), {});
        emit c.w->window->menuHub()->actionTriggered(IMenuActionController::Session_CreateNewSession);
        QVERIFY(!log.contains(QStringLiteral("createSession: type=")));
    }

    // "Sign out" in the tray ends the sign-in on this machine whatever the Site's sign-out page does:
    // with the Site gone the stored tokens go all the same, the signed-in actions go off and the
    // sign-in card shows until the sign-out page's load fails, which shows the error page as every
    // failed load does; with the Site there, its sign-out page loads behind the card and its
    // channel is handed no token. The Site's own sign-out link, followed in the page, hands its
    // sign-out page no token either.
    void signOutEndsTheSignInWhateverThePageDoes_data()
    {
        QTest::addColumn<bool>("siteReachable");
        QTest::addColumn<bool>("fromTray");
        QTest::newRow("tray, site unreachable") << false << true;
        QTest::newRow("tray, site reachable") << true << true;
        QTest::newRow("the Site's own sign-out link") << true << false;
    }
    void signOutEndsTheSignInWhateverThePageDoes()
    {
        QFETCH(bool, siteReachable);
        QFETCH(bool, fromTray);
        StandInConsole c;
        LoginTokenStore store(c.w->settings.get());
        QVERIFY(c.openSignedIn());
        // Stored as a sign-in with the service stores it; the page's own copy of the token too.
        QVERIFY(store.saveRefreshToken(QStringLiteral("stored-refresh-token")));
        QTRY_VERIFY_WITH_TIMEOUT(!c.w->settings->accessToken.value().isEmpty(), TestSupport::scaledTimeout(30000));
        if (!siteReachable) {
            c.backend.process().terminate();
            QVERIFY(c.backend.process().waitForFinished());
        }
        Api* api = c.w->window->activeZeruvev()->frontendChannel->apiV2();
        CommandRecorder sent(api);
        TestSupport::LogCapture log;

        if (fromTray) {
            QAction* signOutEntry = nullptr;
            for (QAction* entry : c.w->window->trayMenu()->actions())
                if (taggedAction(entry) == IMenuActionController::SignOut)
                    signOutEntry = entry;
            QVERIFY(signOutEntry && signOutEntry->isEnabled());
            signOutEntry->trigger();
        } else {
            WebConsoleTest::run(c.page(), QStringLiteral("location.assign('/oauth/logout')"));
        }

        int expectedPage = int(WebZeruvevWidget::LoginPage);
        const auto signedOutHere = [&] {
            QVERIFY(!c.w->window->isLoggedIn());
            QVERIFY(!store.loadAccessToken().has_value());
            QVERIFY(!store.loadRefreshToken().has_value());
            QVERIFY(c.w->settings->accessToken.value().isEmpty());
            QVERIFY(c.w->settings->cachedAccessToken.value().isEmpty());
            QVERIFY(c.w->settings->cachedRefreshToken.value().isEmpty());
            QCOMPARE(c.console()->currentPage(), expectedPage);
            int signedInEntries = 0;
            for (QAction* entry : c.w->window->trayMenu()->actions()) {
                const auto action = taggedAction(entry);
                if (action == IMenuActionController::SignOut
                    || action == IMenuActionController::Session_CreateNewSession) {
                    ++signedInEntries;
                    QVERIFY2(!entry->isEnabled(), qPrintable(entry->text()));
                }
            }
            QCOMPARE(signedInEntries, 2);
        };
        if (fromTray) {
            // At once, before the sign-out page has answered or failed.
            signedOutHere();
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY_WITH_TIMEOUT(
                log.contains(siteReachable ? QStringLiteral("the Site's sign-out page has loaded")
                                           : QStringLiteral("the Site's sign-out page failed to load")),
                TestSupport::scaledTimeout(60000));
            if (!siteReachable)
                expectedPage = int(WebZeruvevWidget::ErrorPage);
            signedOutHere();
            if (QTest::currentTestFailed())
                return;
        }
        if (siteReachable) {
            // The sign-out page connects its channel and reports the sign-out; it was never handed a token.
            QVERIFY(WebConsoleTest::waitFor(c.page(),
                QStringLiteral("!!window.__standin && __standin.page === 'logout' && __standin.connected()"), true,
                TestSupport::scaledTimeout(60000)));
            QTRY_VERIFY_WITH_TIMEOUT(
                sent.types().contains(QStringLiteral("get-user-info")), TestSupport::scaledTimeout(30000));
            QCOMPARE(WebConsoleTest::run(c.page(),
                         QStringLiteral("__standin.commands.filter(function (c) { return 'token' in c; }).length"))
                         .toInt(),
                0);
            // Once at the sign-out from the tray, once at the page's own.
            QTRY_VERIFY_WITH_TIMEOUT(
                WebConsoleTest::countLines(log, QStringLiteral("signed out, showing the sign-in page"))
                    == (fromTray ? 2 : 1),
                TestSupport::scaledTimeout(30000));
            // The window's own sign-out ended the stored sign-in once: the page's report of it
            // abandons nothing begun since (a sign-in started from the card).
            QCOMPARE(WebConsoleTest::countLines(log, QStringLiteral("Clearing tokens")), 1);
            signedOutHere();
        }
        for (const QJsonObject& command : sent.commands)
            QVERIFY2(!command.contains(QStringLiteral("token")), qPrintable(command.value("type").toString()));
    }

    // A start whose stored sign-in is refused: the console ends signed out on its sign-in card, shown
    // at once with the one notice, while the page that was handed the stored token at start is left
    // through the Site's sign-out behind it.
    void refusedStoredSignInEndsSignedOut()
    {
        StandInConsole c;
        QStringList notices;
        int pageAtNotice = -1;
        LoginTokenStore store(c.w->settings.get());
        QVERIFY(store.saveAccessToken(accessTokenValidFor(3600)));
        QVERIFY(store.saveRefreshToken(QStringLiteral("refresh-token-the-service-refuses")));
        TestSupport::LogCapture log;
        QVERIFY(c.open());
        // Every page the console shows from the notice on.
        std::unique_ptr<PagesShown> shown;
        const auto appsAnswered = [&log] { return log.messages().filter(QStringLiteral("available app: id=reporting")).size(); };
        qsizetype appsAnsweredAtNotice = -1;
        c.w->window->setNoticeSink([&](const QString& title, const QString& text, QSystemTrayIcon::MessageIcon, int) {
            notices.append(title + QStringLiteral(": ") + text);
            pageAtNotice = c.console()->currentPage();
            appsAnsweredAtNotice = appsAnswered();
            shown = std::make_unique<PagesShown>(c.console());
        });

        QTRY_VERIFY_WITH_TIMEOUT(!notices.isEmpty(), TestSupport::scaledTimeout(60000));
        QCOMPARE(pageAtNotice, int(WebZeruvevWidget::LoginPage));
        QVERIFY(log.contains(QStringLiteral("The refresh token was refused")));
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("the Site's sign-out page has loaded")), TestSupport::scaledTimeout(60000));
        QCOMPARE(c.console()->view()->url().path(), QStringLiteral("/oauth/logout"));
        QCOMPARE(c.console()->currentPage(), int(WebZeruvevWidget::LoginPage));
        // No page of the ended sign-in showed: the card, and the loading page where the sign-out page's
        // start was the first the engine reported after the home page's load that it replaced.
        QVERIFY2(std::all_of(shown->pages.begin(), shown->pages.end(),
                     [](int page) {
                         return page == int(WebZeruvevWidget::LoginPage) || page == int(WebZeruvevWidget::LoadingPage);
                     }),
            "another page showed while the sign-out page loaded");
        QVERIFY(!c.w->window->isLoggedIn());
        QVERIFY(!c.w->actionEnabled(IMenuActionController::Session_CreateNewSession));
        QCOMPARE(
            notices, QStringList { QStringLiteral("Signed out: Your sign-in has expired. Please sign in again.") });
        QVERIFY(!c.w->window->loginOrchestrator()->accessToken());
        // The sign-out page behind the card answers the window's questions, its apps among them: none of
        // them is offered to a technician who is signed out. "Go to Support home" is, as on any support
        // home with no session app active.
        QVERIFY(WebConsoleTest::waitFor(
            c.page(), QStringLiteral("__standin.connected()"), true, TestSupport::scaledTimeout(60000)));
        QTRY_VERIFY_WITH_TIMEOUT(appsAnswered() > appsAnsweredAtNotice, TestSupport::scaledTimeout(60000));
        for (auto action : { IMenuActionController::View_Support, IMenuActionController::View_Devices,
                 IMenuActionController::View_Helpdesk, IMenuActionController::View_Reporting })
            QVERIFY2(!c.w->actionEnabled(action), qPrintable(actionName(action)));
        QVERIFY(c.w->actionEnabled(IMenuActionController::Session_SupportHome));
    }

    // Once the window has put the sign-in card up after ending a sign-in, no page of the Site that a load
    // of the view lands on, however late it comes, shows in the card's place: a load the view was asked
    // for shows the loading page while it runs, then the card again. The card goes only with a granted
    // sign-in, which shows the signed-in home page.
    void signInCardStaysUpUntilGranted_data()
    {
        QTest::addColumn<QString>("cardBy");
        QTest::addColumn<QString>("lateLoad");
        QTest::newRow("stored sign-in refused, the view loads the Site") << "refused" << "view";
        QTest::newRow("stored sign-in refused, the page loads the Site") << "refused" << "page";
        QTest::newRow("signed out, the view loads the Site") << "signed out" << "view";
        QTest::newRow("signed out, a reload of the home page") << "signed out" << "reload";
    }
    void signInCardStaysUpUntilGranted()
    {
        QFETCH(QString, cardBy);
        QFETCH(QString, lateLoad);
        StandInConsole c;
        LoginTokenStore store(c.w->settings.get());
        QVERIFY(store.saveAccessToken(accessTokenValidFor(3600)));
        if (cardBy == QLatin1String("refused"))
            QVERIFY(store.saveRefreshToken(QStringLiteral("refresh-token-the-service-refuses")));
        TestSupport::LogCapture log;
        QVERIFY(c.open());
        if (cardBy == QLatin1String("signed out")) {
            QTRY_VERIFY_WITH_TIMEOUT(c.w->window->isLoggedIn(), TestSupport::scaledTimeout(60000));
            c.w->window->signOut();
        }
        // The Site's sign-out page loads behind the card first. Its start may be the first the engine
        // reports after the home page's load that it replaced, and so count as that load's: the loading
        // page over the card, until the sign-out page has loaded.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("the Site's sign-out page has loaded")), TestSupport::scaledTimeout(60000));
        QVERIFY(log.contains(QStringLiteral("signed out, showing the sign-in page")));
        QCOMPARE(c.console()->currentPage(), int(WebZeruvevWidget::LoginPage));
        PagesShown shown(c.console());

        QSignalSpy loaded(c.page(), &QWebEnginePage::loadFinished);
        const QUrl site = c.backend.siteUrl();
        if (lateLoad == QLatin1String("view"))
            c.console()->view()->load(site);
        else if (lateLoad == QLatin1String("page"))
            c.page()->load(site);
        else
            emit c.console()->view()->reloadRequested();
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(loaded.begin(), loaded.end(), [](const QList<QVariant>& call) { return call.at(0).toBool(); }),
            TestSupport::scaledTimeout(60000));
        QVERIFY(WebConsoleTest::waitFor(
            c.page(), QStringLiteral("!!window.__standin"), true, TestSupport::scaledTimeout(60000)));
        QCOMPARE(c.console()->currentPage(), int(WebZeruvevWidget::LoginPage));
        // A load the page starts itself leaves the card as it is.
        const QList<int> expected = lateLoad == QLatin1String("page")
            ? QList<int>()
            : QList<int> { int(WebZeruvevWidget::LoadingPage), int(WebZeruvevWidget::LoginPage) };
        QCOMPARE(shown.pages, expected);
        QVERIFY(!c.w->window->isLoggedIn());

        // A granted sign-in takes the card away.
        QVERIFY(store.saveAccessToken(accessTokenValidFor(3600)));
        emit c.w->window->loginOrchestrator()->granted(QString());
        QTRY_VERIFY_WITH_TIMEOUT(c.w->window->isLoggedIn(), TestSupport::scaledTimeout(60000));
        QTRY_COMPARE_WITH_TIMEOUT(
            c.console()->currentPage(), int(WebZeruvevWidget::ViewPage), TestSupport::scaledTimeout(60000));
    }

    // A sign-in the page reports after a sign-out here (an auto-login link) ends that sign-out like a
    // granted one: the page's own sign-out afterwards ends the stored sign-in again.
    void pageSignInAfterASignOutHere()
    {
        StandInConsole c;
        QVERIFY(c.openSignedIn());
        TestSupport::LogCapture log;
        QVERIFY(c.signOutHere(log));

        c.w->window->loginWithAutoLoginUrl(c.backend.siteUrl());
        QTRY_VERIFY_WITH_TIMEOUT(c.w->window->isLoggedIn(), TestSupport::scaledTimeout(60000));
        QVERIFY(WebConsoleTest::waitFor(c.page(),
            QStringLiteral("!!window.__standin && __standin.page === 'home' && __standin.connected()"), true,
            TestSupport::scaledTimeout(60000)));
        QVERIFY(c.pageSignOutEndsTheStoredSignIn(log));
    }

    // Back in the view never reaches the Site's sign-out page again: after a sign-out and a new sign-in,
    // going back (the page's Back action, as the view's context menu offers it) leaves the technician
    // signed in, and nothing is left to go back to.
    void backAfterASignOutKeepsTheNewSignIn()
    {
        StandInConsole c;
        LoginTokenStore store(c.w->settings.get());
        QVERIFY(c.openSignedIn());
        TestSupport::LogCapture log;
        QVERIFY(c.signOutHere(log));

        QVERIFY(store.saveAccessToken(accessTokenValidFor(3600)));
        emit c.w->window->loginOrchestrator()->granted(QString());
        QTRY_VERIFY_WITH_TIMEOUT(c.w->window->isLoggedIn(), TestSupport::scaledTimeout(60000));
        QVERIFY(WebConsoleTest::waitFor(c.page(),
            QStringLiteral("!!window.__standin && __standin.page === 'home' && __standin.connected()"), true,
            TestSupport::scaledTimeout(60000)));
        QTRY_VERIFY_WITH_TIMEOUT(!c.w->settings->accessToken.value().isEmpty(), TestSupport::scaledTimeout(30000));
        QSignalSpy started(c.page(), &QWebEnginePage::loadStarted);
        c.page()->triggerAction(QWebEnginePage::Back);
        // Anything Back set off has begun once the page has answered a script after it.
        WebConsoleTest::run(c.page(), QStringLiteral("1"));
        QVERIFY(started.isEmpty());
        QVERIFY(c.w->window->isLoggedIn());
        QVERIFY(store.loadAccessToken().has_value());
        QCOMPARE(c.console()->currentPage(), int(WebZeruvevWidget::ViewPage));
        QVERIFY(!c.page()->history()->canGoBack());
    }

    // A sign-in begun after a sign-out here belongs to the documents loaded for it. The Site's sign-out
    // page, still shown while the new sign-in's page is on its way, may report its sign-out once more
    // after that sign-in has begun (its channel connects late, or it says it again): that ends nothing.
    // The page loaded for the new sign-in is heard, its own sign-out included. The Site is held (its
    // server stopped) from the start of the sign-in until the sign-out page has said it, so the new page
    // cannot replace the sign-out page before.
    void aLateSignOutOfTheSignOutPageEndsNoNewSignIn_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::newRow("a sign-in granted") << true;
        QTest::newRow("an auto-login link") << false;
    }
    void aLateSignOutOfTheSignOutPageEndsNoNewSignIn()
    {
        QFETCH(bool, granted);
        StandInConsole c;
        LoginTokenStore store(c.w->settings.get());
        QVERIFY(c.openSignedIn());
        TestSupport::LogCapture log;
        QVERIFY(c.signOutHere(log));
        QVERIFY(WebConsoleTest::waitFor(c.page(),
            QStringLiteral("!!window.__standin && __standin.page === 'logout' && __standin.socketsOpen() === 1"), true,
            TestSupport::scaledTimeout(60000)));

        const qint64 site = c.backend.process().process().processId();
        QVERIFY(site > 0);
        QVERIFY(::kill(pid_t(site), SIGSTOP) == 0);
        auto resumeSite = qScopeGuard([site] { ::kill(pid_t(site), SIGCONT); });
        if (granted) {
            QVERIFY(store.saveAccessToken(accessTokenValidFor(3600)));
            QVERIFY(store.saveRefreshToken(QStringLiteral("stored-refresh-token")));
            emit c.w->window->loginOrchestrator()->granted(QString());
        } else {
            c.w->window->loginWithAutoLoginUrl(c.backend.siteUrl());
        }
        // Said by the sign-out page itself, the document still shown.
        QCOMPARE(
            WebConsoleTest::run(c.page(), QStringLiteral("__standin.emit('frame', {type: 'logout'}); __standin.page")),
            QVariant(QStringLiteral("logout")));
        // Either its channel is closed (every message it sent before has reached the console then), or
        // the console has taken the sign-out.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return WebConsoleTest::countLines(log, QStringLiteral("signed out, showing the sign-in page")) > 2
                    || WebConsoleTest::run(c.page(), QStringLiteral("__standin.socketsOpen()")).toInt() == 0;
            },
            TestSupport::scaledTimeout(60000)));
        resumeSite.dismiss();
        QVERIFY(::kill(pid_t(site), SIGCONT) == 0);

        QVERIFY(WebConsoleTest::waitFor(c.page(),
            QStringLiteral("!!window.__standin && __standin.page === 'home' && __standin.connected()"), true,
            TestSupport::scaledTimeout(60000)));
        QTRY_VERIFY_WITH_TIMEOUT(c.w->window->isLoggedIn(), TestSupport::scaledTimeout(60000));
        QCOMPARE(WebConsoleTest::countLines(log, QStringLiteral("signed out, showing the sign-in page")), 2);
        QCOMPARE(WebConsoleTest::countLines(log, QStringLiteral("Clearing tokens")), 1);
        QCOMPARE(c.console()->currentPage(), int(WebZeruvevWidget::ViewPage));
        if (granted) {
            QVERIFY(store.loadAccessToken().has_value());
            QVERIFY(store.loadRefreshToken().has_value());
        }

        // The new sign-in's own page is heard: its sign-out ends the sign-in.
        QVERIFY(c.pageSignOutEndsTheStoredSignIn(log));
        QCOMPARE(c.console()->currentPage(), int(WebZeruvevWidget::LoginPage));
    }

    // A first start signs in through the card: the Site's root and the identity service's page lie under
    // the signed-in home page, and no step back may reach them. Back, from the view's context menu or
    // the mouse's back button, leaves the technician signed in, with no card and nothing to go back to.
    void backAfterTheFirstSignInKeepsTheSignIn_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::newRow("the context menu's Back") << false;
        QTest::newRow("the mouse's back button") << true;
    }
    void backAfterTheFirstSignInKeepsTheSignIn()
    {
        QFETCH(bool, mouse);
        StandInConsole c(kSiteSendsToSignIn);
        SystemBrowser browser;
        LoginTokenStore store(c.w->settings.get());
        QVERIFY(!store.loadAccessToken().has_value());
        c.w->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.w->window, TestSupport::scaledTimeout(30000)));
        QVERIFY(c.open());
        QTRY_VERIFY_WITH_TIMEOUT(c.console()->view()->url().host() == kIdentityHost
                && c.console()->currentPage() == int(WebZeruvevWidget::LoginPage),
            TestSupport::scaledTimeout(60000));

        const auto homeLoaded = std::make_shared<bool>(false);
        connect(c.page(), &QWebEnginePage::loadingChanged, this, [homeLoaded](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
                && QUrlQuery(info.url()).hasQueryItem(QStringLiteral("vrm-token")))
                *homeLoaded = true;
        });
        QVERIFY(c.signInThroughTheCard());
        QCOMPARE(browser.cameBack, 1);
        QVERIFY(WebConsoleTest::waitFor(c.page(),
            QStringLiteral("!!window.__standin && __standin.page === 'home' && __standin.connected()"), true,
            TestSupport::scaledTimeout(60000)));
        // The window has followed the home page's load to its end.
        QTRY_VERIFY_WITH_TIMEOUT(*homeLoaded, TestSupport::scaledTimeout(60000));
        QCOMPARE(c.console()->currentPage(), int(WebZeruvevWidget::ViewPage));
        PagesShown shown(c.console());

        QSignalSpy started(c.page(), &QWebEnginePage::loadStarted);
        if (mouse) {
            // The technician's mouse, through the X server.
            RealInput input;
            QVERIFY(input.isAvailable());
            WebZeruvevView* view = c.console()->view();
            WebConsoleTest::run(c.page(),
                QStringLiteral("window.__buttons = [];"
                               "addEventListener('mouseup', function (e) { __buttons.push(e.button); }, true);"));
            input.click(view->mapToGlobal(view->rect().center()), 1, RealInput::BackButton);
            // The engine goes back, where it can, once the page has had the button's release.
            QVERIFY(WebConsoleTest::waitFor(c.page(), QStringLiteral("__buttons.join(',')"), QStringLiteral("3"),
                TestSupport::scaledTimeout(30000)));
        } else {
            QAction* back = nullptr;
            for (QAction* action : c.console()->view()->contextMenu()->actions())
                if (action->text() == QStringLiteral("Back"))
                    back = action;
            QVERIFY(back);
            back->trigger();
        }
        // Anything Back set off has begun once the page has answered a script after it.
        WebConsoleTest::run(c.page(), QStringLiteral("1"));
        QVERIFY(started.isEmpty());
        QVERIFY(!c.page()->history()->canGoBack());
        QVERIFY(c.w->window->isLoggedIn());
        QVERIFY(store.loadAccessToken().has_value());
        QVERIFY(c.w->actionEnabled(IMenuActionController::SignOut));
        QCOMPARE(c.console()->currentPage(), int(WebZeruvevWidget::ViewPage));
        QVERIFY2(shown.pages.isEmpty(), qPrintable(QString::number(shown.pages.value(0))));
    }

    // Signed in, the console's page lands on the identity service's sign-in page: the Site's session
    // ended and its page was reloaded, a page of the Site moved itself on by script after its load
    // (the Site keeps no session: every load of its home page goes on to the root), or a window of
    // another site that the Site opened moves the console's page there every 120 ms through its opener.
    // The sign-in card shows, once; the technician stays signed in, with the signed-in menus and the
    // stored sign-in, and the console loads nothing of its own. "Sign in" then signs the Site in again
    // through the browser and shows its home page.
    void signInPageWhileSignedInShowsTheCard_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the Site's session ends, its page reloaded") << "reload";
        QTest::newRow("a page of the Site moves itself on after its load") << "script";
        QTest::newRow("a window of another site moves the console's page") << "opener";
    }
    void signInPageWhileSignedInShowsTheCard()
    {
        QFETCH(QString, how);
        const int hangGuardMs = TestSupport::scaledTimeout(60000);
        StandInConsole c(kSiteSendsToSignIn);
        SystemBrowser browser;
        LoginTokenStore store(c.w->settings.get());
        QVERIFY(c.openSignedIn());
        // Stored as a sign-in with the service stores it.
        QVERIFY(store.saveRefreshToken(QStringLiteral("stored-refresh-token")));
        QVERIFY(WebConsoleTest::waitFor(c.page(),
            QStringLiteral("!!window.__standin && __standin.page === 'home' && __standin.connected()"), true,
            hangGuardMs));
        QTRY_COMPARE_WITH_TIMEOUT(c.console()->currentPage(), int(WebZeruvevWidget::ViewPage), hangGuardMs);
        const std::optional<QString> accessToken = store.loadAccessToken();
        QVERIFY(accessToken.has_value());

        // The Site's cookies go; the Site itself asks with no session from then on.
        QWebEngineCookieStore* cookies = c.w->window->webProfile()->cookieStore();
        cookies->deleteAllCookies();
        if (how == QLatin1String("script")) {
            // No session sticks, and the Site's home page goes on to the root once it has loaded.
            cookies->setCookieFilter([](const QWebEngineCookieStore::FilterRequest&) { return false; });
            QWebEngineScript moveOn;
            moveOn.setName(QStringLiteral("moves-on-after-load"));
            moveOn.setInjectionPoint(QWebEngineScript::DocumentReady);
            moveOn.setRunsOnSubFrames(false);
            moveOn.setSourceCode(QStringLiteral("if (location.hostname === '%1' && location.pathname === '/')"
                                                "  window.addEventListener('load', function () {"
                                                "    setTimeout(function () { location.href = '/'; }, 0);"
                                                "  });")
                                     .arg(c.backend.siteUrl().host()));
            c.page()->scripts().insert(moveOn);
        }
        auto filterGuard = qScopeGuard([cookies] { cookies->setCookieFilter(nullptr); });
        QVERIFY(WebConsoleTest::waitFor(c.page(),
            QStringLiteral("fetch('/', {redirect: 'manual'}).then(function (r) { window.__noSession = r.type === "
                           "'opaqueredirect'; }), window.__noSession === true"),
            true, hangGuardMs));
        PagesShown shown(c.console());
        QSignalSpy consoleLoads(c.console()->view(), &WebZeruvevView::manualLoadStarted);
        const auto landed = std::make_shared<QList<QUrl>>();
        connect(c.page(), &QWebEnginePage::loadingChanged, this, [landed](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                landed->append(info.url());
        });
        const auto identityLandings = [landed] {
            return std::count_if(
                landed->begin(), landed->end(), [](const QUrl& url) { return url.host() == kIdentityHost; });
        };

        const QString identityPage = QStringLiteral("http://%1:%2/identity").arg(kIdentityHost).arg(c.backend.port());
        if (how == QLatin1String("reload")) {
            // A Site keeps no token in its address: the page reloads the Site's own address.
            WebConsoleTest::run(c.page(), QStringLiteral("history.replaceState(null, '', '/'); location.reload();"));
        } else if (how == QLatin1String("script")) {
            WebConsoleTest::run(c.page(), QStringLiteral("location.href = '/';"));
        } else {
            const QString other = QStringLiteral("http://127.0.0.1:%1/framed").arg(c.backend.port());
            WebConsoleTest::run(c.page(), QStringLiteral("window.open('%1', '_blank'); 1").arg(other));
            WebWindow* window = nullptr;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    for (WebWindow* each : WebConsoleTest::webWindows(*c.w->window->webWindowRegistry()))
                        if (each->view()->url().host() == QLatin1String("127.0.0.1")
                            && each->view()->title() == "Framed")
                            window = each;
                    return window != nullptr;
                },
                hangGuardMs));
            QVERIFY(WebConsoleTest::waitFor(
                window->view()->page(), QStringLiteral("window.opener !== null"), true, hangGuardMs));
            WebConsoleTest::run(window->view()->page(),
                QStringLiteral("window.__moves = setInterval(function () { opener.location = '%1'; }, 120); 1")
                    .arg(identityPage));
        }
        const qsizetype landings = how == QLatin1String("opener") ? 3 : 1;
        QTRY_VERIFY_WITH_TIMEOUT(identityLandings() >= landings, hangGuardMs);
        // The page's own turn after the load is over: whatever the console did on it has begun.
        WebConsoleTest::run(c.page(), QStringLiteral("1"));
        if (how == QLatin1String("opener")) {
            for (WebWindow* each : WebConsoleTest::webWindows(*c.w->window->webWindowRegistry()))
                WebConsoleTest::run(each->view()->page(), QStringLiteral("clearInterval(window.__moves); 1"));
        }

        QCOMPARE(c.console()->currentPage(), int(WebZeruvevWidget::LoginPage));
        QCOMPARE(shown.pages, QList<int> { int(WebZeruvevWidget::LoginPage) });
        QVERIFY2(consoleLoads.isEmpty(), "the console loaded a page of its own");
        QCOMPARE(landed->first().host(), kIdentityHost);
        if (how != QLatin1String("opener"))
            QCOMPARE(identityLandings(), 1);
        QVERIFY(c.w->window->isLoggedIn());
        for (auto action : { IMenuActionController::SignOut, IMenuActionController::Session_CreateNewSession,
                 IMenuActionController::Session_SupportHome })
            QVERIFY2(c.w->actionEnabled(action), qPrintable(actionName(action)));
        QCOMPARE(store.loadAccessToken(), accessToken);
        QCOMPARE(store.loadRefreshToken(), std::optional<QString>(QStringLiteral("stored-refresh-token")));
        if (how != QLatin1String("reload"))
            return;

        // "Sign in" signs the Site in again through the browser: the Site's home page shows.
        c.w->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.w->window, hangGuardMs));
        QVERIFY(c.clickSignIn());
        QVERIFY(WebConsoleTest::waitFor(c.page(),
            QStringLiteral("!!window.__standin && __standin.page === 'home' && __standin.connected()"), true,
            hangGuardMs));
        QTRY_COMPARE_WITH_TIMEOUT(c.console()->currentPage(), int(WebZeruvevWidget::ViewPage), hangGuardMs);
        QCOMPARE(browser.opened, 1);
        QVERIFY(QUrlQuery(landed->last()).hasQueryItem(QStringLiteral("vrm-token")));
        QVERIFY(c.w->window->isLoggedIn());
        QVERIFY(store.loadAccessToken() != accessToken);
    }

    // A first start with nothing stored, its Site answering late: the loading page shows while the Site's
    // root loads, then the page the load's end gives: the card once the Site has sent the page on to the
    // identity service's, or the console's page where the Site signs in on its own. The card that the
    // sign-in service's answer puts up before the load has begun is the table's too. A sign-in granted
    // from the card then shows the signed-in home page.
    void firstStartShowsTheLoadingPageWhileTheSiteLoads_data()
    {
        QTest::addColumn<bool>("siteSendsToSignIn");
        QTest::newRow("the Site's root goes on to the identity page") << true;
        QTest::newRow("the Site signs in on its own") << false;
    }
    void firstStartShowsTheLoadingPageWhileTheSiteLoads()
    {
        QFETCH(bool, siteSendsToSignIn);
        StandInConsole c(siteSendsToSignIn ? kSiteSendsToSignIn : QStringList());
        LoginTokenStore store(c.w->settings.get());
        QVERIFY(!store.loadAccessToken().has_value());
        HeldSite site(c.backend);
        QVERIFY(site.hold());
        TestSupport::LogCapture log;
        QVERIFY(c.open());
        PagesShown shown(c.console());
        // The engine tells a load's start from the event loop, after the start's own turn.
        QSignalSpy started(c.page(), &QWebEnginePage::loadStarted);
        // As the start does, right after making the console.
        c.w->window->startSignIn();
        QVERIFY(log.contains(QStringLiteral("Starting in logged out state")));
        QVERIFY(started.wait(TestSupport::scaledTimeout(30000)));
        site.answer(&shown);
        const int outcome = int(siteSendsToSignIn ? WebZeruvevWidget::LoginPage : WebZeruvevWidget::ViewPage);
        const QString landing = siteSendsToSignIn ? kIdentityHost : c.backend.siteUrl().host();
        QTRY_VERIFY_WITH_TIMEOUT(
            c.console()->view()->url().host() == landing && c.console()->currentPage() == outcome,
            TestSupport::scaledTimeout(60000));
        // The page's own turn after the load is over.
        WebConsoleTest::run(c.page(), QStringLiteral("1"));
        const QList<int> fromTheLoad = shown.pages.mid(shown.pages.indexOf(int(WebZeruvevWidget::LoadingPage)));
        QCOMPARE(fromTheLoad, (QList<int> { int(WebZeruvevWidget::LoadingPage), PagesShown::SiteAnswers, outcome }));
        if (!siteSendsToSignIn)
            return;

        QVERIFY(store.saveAccessToken(accessTokenValidFor(3600)));
        emit c.w->window->loginOrchestrator()->granted(QString());
        QTRY_VERIFY_WITH_TIMEOUT(c.w->window->isLoggedIn(), TestSupport::scaledTimeout(60000));
        QTRY_COMPARE_WITH_TIMEOUT(
            c.console()->currentPage(), int(WebZeruvevWidget::ViewPage), TestSupport::scaledTimeout(60000));
    }

    // Signed out here, the card up while the Site's sign-out page still loads behind it, the Site answering
    // late: "Sign in" on the card, granted by the identity service (a back end of its own, which answers),
    // shows the loading page while the home page with the new token loads in place of the sign-out page,
    // then the home page.
    void grantedSignInShowsTheLoadingPageUntilTheHome()
    {
        // Started first: the window's start looks for a stored sign-in as soon as the event loop runs.
        TestSupport::DevBackendFixture provider;
        QVERIFY(provider.start());
        StandInConsole c(kSiteSendsToSignIn);
        c.useIdentityProvider(provider.port());
        SystemBrowser browser;
        QVERIFY(c.openSignedIn());
        c.w->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.w->window, TestSupport::scaledTimeout(30000)));
        HeldSite site(c.backend);
        QVERIFY(site.hold());
        QSignalSpy started(c.page(), &QWebEnginePage::loadStarted);
        c.w->window->signOut();
        QCOMPARE(c.console()->currentPage(), int(WebZeruvevWidget::LoginPage));
        // The sign-out page's load has begun, and waits for the Site.
        QVERIFY(started.wait(TestSupport::scaledTimeout(30000)));
        PagesShown shown(c.console());
        QSignalSpy granted(c.w->window->loginOrchestrator(), &LoginOrchestrator::granted);

        QVERIFY(c.clickSignIn(provider.port()));
        QTRY_VERIFY_WITH_TIMEOUT(!granted.isEmpty(), TestSupport::scaledTimeout(60000));
        QCOMPARE(browser.cameBack, 1);
        site.answer(&shown);
        QVERIFY(WebConsoleTest::waitFor(c.page(),
            QStringLiteral("!!window.__standin && __standin.page === 'home' && __standin.connected()"), true,
            TestSupport::scaledTimeout(60000)));
        QTRY_VERIFY_WITH_TIMEOUT(c.w->window->isLoggedIn(), TestSupport::scaledTimeout(60000));
        QCOMPARE(c.console()->currentPage(), int(WebZeruvevWidget::ViewPage));
        QVERIFY(QUrlQuery(c.console()->view()->url()).hasQueryItem(QStringLiteral("vrm-token")));
        QCOMPARE(shown.pages,
            (QList<int> {
                int(WebZeruvevWidget::LoadingPage), PagesShown::SiteAnswers, int(WebZeruvevWidget::ViewPage) }));
    }

    // A first start whose Site refuses the connection: the card shown at the start gives way to the error
    // page with its "Try again", in words that name no server; the card itself tells nothing of it.
    // "Try again" loads again, with no card over the load (a sign-in it would seem to ask for): the
    // error page again while the Site stays down; once the Site is up but answers late, the loading
    // page while it loads, then the card for the identity service's page the Site sends the page on to.
    void firstStartWithTheSiteDownShowsTheErrorPage()
    {
        StandInConsole c(kSiteSendsToSignIn);
        const quint16 closed = c.useSiteThatIsDown();
        QVERIFY(closed != 0);
        QVERIFY(c.open());
        // As the start does, right after making the console.
        c.w->window->startSignIn();
        QCOMPARE(c.console()->currentPage(), int(WebZeruvevWidget::LoginPage));
        QTRY_COMPARE_WITH_TIMEOUT(
            c.console()->currentPage(), int(WebZeruvevWidget::ErrorPage), TestSupport::scaledTimeout(60000));
        QCOMPARE(c.console()->errorWidget()->text(),
            QStringLiteral("The server refused the connection. It may be down or restarting: please try again later."));
        QVERIFY(c.console()->loginWidget()->findChild<QLabel*>(QStringLiteral("errorLabel"))->isHidden());

        PagesShown shown(c.console());
        QSignalSpy failed(c.page(), &QWebEnginePage::loadFinished);
        auto* tryAgain = c.console()->errorWidget()->findChild<QPushButton*>(QStringLiteral("tryAgainButton"));
        QVERIFY(tryAgain);
        emit tryAgain->released();
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), TestSupport::scaledTimeout(60000));
        QTRY_COMPARE_WITH_TIMEOUT(
            c.console()->currentPage(), int(WebZeruvevWidget::ErrorPage), TestSupport::scaledTimeout(30000));
        // The refused retry may end within the turn that began it: only its end is sure to be seen.
        QVERIFY2(!shown.pages.contains(int(WebZeruvevWidget::LoginPage)), "the card showed over the retry");
        QCOMPARE(shown.pages.last(), int(WebZeruvevWidget::ErrorPage));
        QVERIFY(!c.w->window->isLoggedIn());

        TestSupport::DevBackendFixture late;
        QVERIFY(late.start(kSiteSendsToSignIn + QStringList { QStringLiteral("--port"), QString::number(closed) }));
        HeldSite site(late);
        QVERIFY(site.hold());
        shown.pages.clear();
        QSignalSpy started(c.page(), &QWebEnginePage::loadStarted);
        emit tryAgain->released();
        QVERIFY(started.wait(TestSupport::scaledTimeout(30000)));
        site.answer(&shown);
        QTRY_VERIFY_WITH_TIMEOUT(c.console()->view()->url().host() == kIdentityHost
                && c.console()->currentPage() == int(WebZeruvevWidget::LoginPage),
            TestSupport::scaledTimeout(60000));
        WebConsoleTest::run(c.page(), QStringLiteral("1"));
        QCOMPARE(shown.pages,
            (QList<int> {
                int(WebZeruvevWidget::LoadingPage), PagesShown::SiteAnswers, int(WebZeruvevWidget::LoginPage) }));
    }

    // "Go to Support home" is offered everywhere but on the support home with a session app active,
    // signed in or not: at a first start whose first load fails as at one whose Site answers, once the
    // state update that follows the load's end has run.
    void firstStartOffersTheSupportHome_data()
    {
        QTest::addColumn<bool>("siteDown");
        QTest::newRow("the first load fails") << true;
        QTest::newRow("the Site answers") << false;
    }
    void firstStartOffersTheSupportHome()
    {
        QFETCH(bool, siteDown);
        StandInConsole c;
        if (siteDown)
            QVERIFY(c.useSiteThatIsDown() != 0);
        TestSupport::LogCapture log;
        QVERIFY(c.open());
        // As the start does, right after making the console.
        c.w->window->startSignIn();
        // The failed page's sessions cleared, or the Site's home app activated.
        const QString update = siteDown ? QStringLiteral("updateActionShortcuts: activeSessionId=")
                                        : QStringLiteral("app activated: id=support");
        const int page = int(siteDown ? WebZeruvevWidget::ErrorPage : WebZeruvevWidget::ViewPage);
        QTRY_VERIFY_WITH_TIMEOUT(
            c.console()->currentPage() == page && log.contains(update), TestSupport::scaledTimeout(60000));
        QCOMPARE(c.w->window->isLoggedIn(), !siteDown);
        QVERIFY(c.w->actionEnabled(IMenuActionController::Session_SupportHome));
    }

    // A sign-out disables "Go to Support home" with the rest of the sign-in's entries; the state
    // update that follows sets it by the same rule as ever: the sign-out page's support home, with no
    // session app active, offers it.
    void supportHomeAfterASignOut()
    {
        StandInConsole c;
        TestSupport::LogCapture log;
        QVERIFY(c.openSignedIn());
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("app activated: id=support")), TestSupport::scaledTimeout(60000));
        QVERIFY(c.w->actionEnabled(IMenuActionController::Session_SupportHome));
        EnabledChanges changes(*c.w, IMenuActionController::Session_SupportHome);
        log.clear();

        QVERIFY(c.signOutHere(log));
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("app activated: id=support")), TestSupport::scaledTimeout(60000));
        QVERIFY(!c.w->window->isLoggedIn());
        QCOMPARE(changes.states, (QList<bool> { false, true }));
    }

    // A console page that fails to load takes its sessions out of the menus; the same page
    // reconnecting its channel after a dropped socket keeps them, in the states they had.
    void sessionsFollowTheConsolePage()
    {
        StandInConsole c;
        QVERIFY(LoginTokenStore(c.w->settings.get()).saveAccessToken(accessTokenValidFor(3600)));
        TestSupport::LogCapture log;
        QVERIFY(c.open());
        Api* api = c.w->window->activeZeruvev()->frontendChannel->apiV2();
        QSignalSpy connected(api, &Api::connectionEstablished);
        // The page's own answer to the window's first questions is in before the test's events.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("available app: id=support")), TestSupport::scaledTimeout(60000));
        QCOMPARE(connected.size(), 1);
        WebConsoleTest::run(c.page(),
            QStringLiteral("__standin.emit('app', {type: 'app-created', app: {id: 's-1', type: 'session'}});"
                           "__standin.emit('app', {type: 'available-apps', apps: __standin.model.apps});"
                           "__standin.emit('app', {type: 'app-properties-changed', app: 's-1', "
                           "properties: {sessionState: 'RCRunning'}});"));
        const auto shown = [&] {
            QList<SessionState> states;
            for (const auto& item : c.w->jumpList()->sessionItems())
                states.append(item.state);
            return states;
        };
        QTRY_COMPARE_WITH_TIMEOUT(
            shown(), QList<SessionState> { SessionState::RemoteControl }, TestSupport::scaledTimeout(30000));
        QCOMPARE(log.messages().filter(QStringLiteral("available app: id=s-1")).size(), 1);

        // The page drops its socket and reconnects, as after a network blip.
        WebConsoleTest::run(c.page(), QStringLiteral("__standin.dropSockets();"));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, TestSupport::scaledTimeout(60000));
        QTRY_COMPARE_WITH_TIMEOUT(log.messages().filter(QStringLiteral("available app: id=s-1")).size(), 2,
            TestSupport::scaledTimeout(30000));
        QCOMPARE(shown(), QList<SessionState> { SessionState::RemoteControl });

        // With the site gone, a load fails and shows the error page: nothing of the last page is left
        // to pick.
        c.backend.process().terminate();
        QVERIFY(c.backend.process().waitForFinished());
        c.console()->load(c.backend.siteUrl());
        QTRY_COMPARE_WITH_TIMEOUT(
            c.console()->currentPage(), int(WebZeruvevWidget::ErrorPage), TestSupport::scaledTimeout(60000));
        QVERIFY(shown().isEmpty());
        QVERIFY(!c.w->window->menuHub()->hasSession(2));
    }

    // A launch link that a second start hands over and that the console does not open is explained.
    void refusedLaunchLinkIsExplained_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("notice");
        QTest::newRow("console already open") << true << "hlvd://console.production.invalid/session"
                                              << "Link not opened: The console is already open and does not open "
                                                 "links from outside in it. Please find the page in the console.";
        QTest::newRow("signed out") << false << "hlvd://console.production.invalid/session"
                                    << "Link not opened: The console does not open links from outside in it, even "
                                       "once you are signed in. Please sign in and find the page in the console.";
        QTest::newRow("another site") << true << "hlvd://example.com/session"
                                      << "Link not opened: The link does not lead to the console's site.";
    }
    void refusedLaunchLinkIsExplained()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, url);
        QFETCH(QString, notice);
        Window w;
        w.settings->site.setValue(QStringLiteral("https://console.production.invalid"));
        QStringList notices;
        recordTrayMessages(w, notices);
        Api* api = w.openConsole();
        if (signedIn)
            emit api->userInfoUpdated({ QStringLiteral("u"), QStringLiteral("c"), QStringLiteral("n"),
                QStringLiteral("tech@example.com"), QUrl(), {} });
        SessionManager manager(w.settings.get(), w.window.data(), nullptr);
        manager.handleUrlProtocolEvent(QUrl(url));
        QCOMPARE(notices, QStringList { notice });
    }

    // A hard repair lands signed out, and a sign-out in the page ends the stored sign-in: neither may
    // leave tokens that sign the technician straight back in.
    void storedSignInEnds_data()
    {
        QTest::addColumn<bool>("byRepair");
        QTest::newRow("hard repair") << true;
        QTest::newRow("page's sign-out") << false;
    }
    void storedSignInEnds()
    {
        QFETCH(bool, byRepair);
        Window w;
        Api* api = w.openConsole();
        LoginTokenStore store(w.settings.get());
        QVERIFY(store.saveAccessToken(QStringLiteral("stored.access.token")));
        QVERIFY(store.saveRefreshToken(QStringLiteral("stored-refresh")));
        QVERIFY(w.window->loginOrchestrator()->accessToken().has_value());
        if (byRepair)
            emit w.window->findChild<RepairController*>()->storedSignInClearRequested();
        else
            emit api->loggedOut();
        QTRY_VERIFY_WITH_TIMEOUT(
            !w.window->loginOrchestrator()->accessToken().has_value(), TestSupport::scaledTimeout(5000));
        QVERIFY(!store.loadRefreshToken().has_value());
    }

    void numericSessionIdsStartAtTwoAndAreNeverReused()
    {
        Window w;
        Api* api = w.openConsole();
        emit api->availableAppsReceived({ app(QStringLiteral("support"), QStringLiteral("support")),
            app(QStringLiteral("a"), QStringLiteral("session"), 5), app(QStringLiteral("b"), QStringLiteral("session"), 1),
            app(QStringLiteral("session"), QStringLiteral("session")) });
        QCOMPARE(w.window->numericSessionId(QStringLiteral("a")), 2);
        QCOMPARE(w.window->numericSessionId(QStringLiteral("b")), 3);
        // Ordered by the page's order; the app named "session" is no support session.
        QCOMPARE(w.sessionNumbers(), (QList<int> { 3, 2 }));
        QCOMPARE(w.window->activeZeruvev()->sessionCount(), std::size_t(2));

        // Removed and seen again before a clean-up: the same number.
        emit api->appRemoved(QStringLiteral("a"), QStringLiteral("session"));
        QCOMPARE(w.sessionNumbers(), QList<int> { 3 });
        emit api->availableAppsReceived({ app(QStringLiteral("a"), QStringLiteral("session")),
            app(QStringLiteral("b"), QStringLiteral("session")) });
        QCOMPARE(w.window->numericSessionId(QStringLiteral("a")), 2);

        // After a clean-up a returning session gets a new number; numbers are never handed out twice.
        emit api->availableAppsReceived({ app(QStringLiteral("b"), QStringLiteral("session")) });
        emit api->availableAppsReceived({ app(QStringLiteral("a"), QStringLiteral("session")),
            app(QStringLiteral("b"), QStringLiteral("session")) });
        QCOMPARE(w.window->numericSessionId(QStringLiteral("a")), 4);
        QCOMPARE(w.window->numericSessionId(QStringLiteral("b")), 3);
    }

    // The apps the page offers set the View menu's entries while signed in. A page that answers while
    // signed out, before a sign-in or after it (the Site's sign-out page), offers none of them.
    void availableAppsSetTheViewActions()
    {
        TestSupport::LogCapture log;
        Window w;
        Api* api = w.openConsole();
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("Starting in logged out state")), TestSupport::scaledTimeout(20000));
        const auto offered = [&w] {
            QStringList names;
            for (auto action : { IMenuActionController::View_Support, IMenuActionController::View_Devices,
                     IMenuActionController::View_Helpdesk, IMenuActionController::View_Reporting })
                if (w.actionEnabled(action))
                    names.append(actionName(action));
            return names;
        };
        const Api::AppInfoVector apps { app(QStringLiteral("support"), QStringLiteral("support")),
            app(QStringLiteral("reporting"), QStringLiteral("reporting")) };
        emit api->availableAppsReceived(apps);
        QCOMPARE(offered(), QStringList());

        // A sign-in granted here; the signed-in page replaces the card (its load does; here the loading page).
        emit w.window->loginOrchestrator()->granted(QString());
        w.window->activeZeruvev()->widget->showLoadingPage();
        emit api->userInfoUpdated({ QStringLiteral("u"), QStringLiteral("c"), QStringLiteral("n"),
            QStringLiteral("tech@example.com"), QUrl(), {} });
        emit api->availableAppsReceived(apps);
        QCOMPARE(offered(),
            (QStringList {
                actionName(IMenuActionController::View_Support), actionName(IMenuActionController::View_Reporting) }));

        // Signed out by the page; the sign-out page then answers with the same apps.
        emit api->loggedOut();
        QCOMPARE(offered(), QStringList());
        emit api->availableAppsReceived(apps);
        QCOMPARE(offered(), QStringList());
    }

    void sessionStates_data()
    {
        QTest::addColumn<Api::SessionState>("state");
        QTest::addColumn<SessionState>("shown");
        QTest::newRow("Idle") << Api::SessionState::Idle << SessionState::Idle;
        QTest::newRow("PinGenerated") << Api::SessionState::PinGenerated << SessionState::CreatingSession;
        QTest::newRow("PickedUp") << Api::SessionState::PickedUp << SessionState::InSession;
        QTest::newRow("RCInitiated") << Api::SessionState::RCInitiated << SessionState::InSession;
        QTest::newRow("RVInitiated") << Api::SessionState::RVInitiated << SessionState::InSession;
        QTest::newRow("RCRunning") << Api::SessionState::RCRunning << SessionState::RemoteControl;
        QTest::newRow("RVRunning") << Api::SessionState::RVRunning << SessionState::RemoteView;
        QTest::newRow("AgentShare") << Api::SessionState::AgentShare << SessionState::AgentShare;
        QTest::newRow("Ended") << Api::SessionState::Ended << SessionState::SessionEnded;
        QTest::newRow("Moved") << Api::SessionState::Moved << SessionState::SessionMoved;
        QTest::newRow("Transferred") << Api::SessionState::Transferred << SessionState::SessionTransferred;
        QTest::newRow("WrapUp") << Api::SessionState::WrapUp << SessionState::WrapUpSession;
        // Outside the table: the console follows, the menus do not.
        QTest::newRow("Unknown") << Api::SessionState::Unknown << SessionState::CreatingSession;
    }
    void sessionStates()
    {
        QFETCH(Api::SessionState, state);
        QFETCH(SessionState, shown);
        Window w;
        Api* api = w.openConsole();
        emit api->availableAppsReceived({ app(QStringLiteral("s"), QStringLiteral("session")) });
        emit api->sessionStateChanged(QStringLiteral("s"), Api::SessionState::PinGenerated);
        emit api->sessionStateChanged(QStringLiteral("s"), state);
        QCOMPARE(w.jumpList()->sessionItems().value(0).state, shown);
        QCOMPARE(w.window->activeZeruvev()->sessionState(QStringLiteral("s")), state);
    }

    void createdSessionSwitchesOnce_data()
    {
        QTest::addColumn<bool>("restFirst");
        QTest::newRow("REST reply first") << true;
        QTest::newRow("page first") << false;
    }
    void createdSessionSwitchesOnce()
    {
        QFETCH(bool, restFirst);
        Window w;
        Api* api = w.openConsole();
        QSignalSpy commands(api, &Api::appCommandDispatchRequested);
        SessionsApiController* rest = w.window->activeZeruvev()->sessionsApiController.get();
        const QString id = QStringLiteral("new-session");
        if (restFirst) {
            emit rest->sessionCreated(id);
            emit api->appCreated(app(id, QStringLiteral("session")));
        } else {
            emit api->appCreated(app(id, QStringLiteral("session")));
            emit rest->sessionCreated(id);
        }
        // A late repeat of either announcement switches nothing more.
        emit api->appCreated(app(id, QStringLiteral("session")));
        QCOMPARE(commandTypes(commands).count(QStringLiteral("switch-to-app")), 1);
        QCOMPARE(commands.first().at(0).toJsonObject().value(QStringLiteral("app")).toString(), id);
    }

    void unpairedAnnouncementsKeepTheTenNewest()
    {
        Window w;
        Api* api = w.openConsole();
        for (int i = 0; i < 11; ++i)
            emit api->appCreated(app(QString::number(i), QStringLiteral("session")));
        const QStringList pending = w.window->activeZeruvev()->pendingCreatedAppIds;
        QCOMPARE(pending.size(), 10);
        QCOMPARE(pending.first(), QStringLiteral("10"));
        QVERIFY(!pending.contains(QStringLiteral("0")));
    }

    void themeEcho_data()
    {
        QTest::addColumn<bool>("hiddenSetting");
        QTest::addColumn<bool>("fromPreferences");
        QTest::addColumn<int>("sent");
        QTest::newRow("page, setting off") << false << false << 0;
        QTest::newRow("page, setting on") << true << false << 1;
        QTest::newRow("preferences, setting off") << false << true << 1;
    }
    void themeEcho()
    {
        QFETCH(bool, hiddenSetting);
        QFETCH(bool, fromPreferences);
        QFETCH(int, sent);
        Window w;
        w.settings->enableHiddenRaveParty.setValue(hiddenSetting);
        Api* api = w.openConsole();
        QSignalSpy commands(api, &Api::frameCommandDispatchRequested);
        if (fromPreferences)
            emit w.settingsDialog->themeChanged(true);
        else
            emit api->darkModeChanged(true);
        QCOMPARE(commandTypes(commands).count(QStringLiteral("set-theme")), sent);
        // The page's report sets the native theme either way.
        if (!fromPreferences)
            QVERIFY(w.theme->isDarkModeEnabled());
    }

    // What the page hands to the default browser: web pages over https and mail addresses only.
    void linksForTheDefaultBrowser_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://help.example/article" << true;
        QTest::newRow("https in capitals") << "HTTPS://help.example/article" << true;
        QTest::newRow("mailto") << "mailto:support@example.com" << true;
        QTest::newRow("http") << "http://help.example/article" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("custom scheme") << "ms-settings:network" << false;
    }
    void linksForTheDefaultBrowser()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        Window w;
        Api* api = w.openConsole();
        LinkRecorder recorder;
        for (const char* scheme : { "https", "http", "mailto", "file", "ms-settings" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
        emit api->linkOpenedInDefaultBrowser(QUrl(url));
        for (const char* scheme : { "https", "http", "mailto", "file", "ms-settings" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        QCOMPARE(recorder.urls.size(), opened ? 1 : 0);
    }

    void appMetadataSetsTheSessionsEndpoint()
    {
        Window w;
        Api* api = w.openConsole();
        const QString endpoint = QStringLiteral("http://site.localhost:1/sessions-api");
        emit api->appMetadata(QStringLiteral("lit-devices"), QStringLiteral("lit-devices"), {},
            { { QStringLiteral("sessionApiEndpoint"), endpoint } });
        QCOMPARE(w.settings->sessionsApiEndpointUrl.value(), endpoint);
        TestSupport::LogCapture log;
        emit api->appMetadata(QStringLiteral("lit-devices"), QStringLiteral("lit-devices"), {}, {});
        QVERIFY(log.contains(QStringLiteral("App meta data did not contain Session Api Endpoint.")));
        QCOMPARE(w.settings->sessionsApiEndpointUrl.value(), endpoint);
    }

    void localeFromTheToken()
    {
        Window w;
        Api* api = w.openConsole();
        const auto part = [](const QByteArray& json) { return json.toBase64(QByteArray::Base64UrlEncoding
                                                                   | QByteArray::OmitTrailingEquals); };
        const QString token = QString::fromLatin1(part(R"({"alg":"none"})") + '.'
            + part(R"({"locale":"de_DE","exp":4102444800})") + ".sig");
        emit api->accessTokenUpdated(token);
        QCOMPARE(w.language->language(), Language::DeDe);
        QCOMPARE(w.settings->language.value(), QStringLiteral("de-DE"));
        QCOMPARE(w.settings->accessToken.value(), token);

        TestSupport::LogCapture log;
        emit api->accessTokenUpdated(QStringLiteral("not a token"));
        QVERIFY(log.contains(QStringLiteral("failed to process token")));
        QCOMPARE(w.language->language(), Language::DeDe);
    }

    void homePageUrl_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<bool>("developerMode");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no token") << "https://console.example/?a=1" << false << QString()
                                  << "https://console.example/?a=1";
        QTest::newRow("token replaces the query") << "https://console.example/?a=1" << false << "t.k.n"
                                                  << "https://console.example/?vrm-token=t.k.n";
        QTest::newRow("http site, no token handed over") << "http://console.example" << false << "t.k.n"
                                                         << "http://console.example";
        QTest::newRow("http site in developer mode") << "http://site.localhost:8080" << true << "t.k.n"
                                                     << "http://site.localhost:8080?vrm-token=t.k.n";
    }
    void homePageUrl()
    {
        QFETCH(QString, site);
        QFETCH(bool, developerMode);
        QFETCH(QString, token);
        QFETCH(QString, expected);
        if (developerMode)
            qputenv("HLVD_DEVELOPER_MODE", "1");
        const QUrl url = MainWindow::homePageUrl(site, token.isNull() ? std::nullopt : std::optional(token));
        qunsetenv("HLVD_DEVELOPER_MODE");
        QCOMPARE(url.toString(), expected);
    }

    void signOutUrl_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare host") << "https://console.example" << "https://console.example/oauth/logout";
        QTest::newRow("trailing slash") << "https://console.example/" << "https://console.example/oauth/logout";
        QTest::newRow("path") << "https://console.example/app/" << "https://console.example/app/oauth/logout";
        QTest::newRow("query dropped") << "https://console.example/?x=1" << "https://console.example/oauth/logout";
    }
    void signOutUrl()
    {
        QFETCH(QString, site);
        QFETCH(QString, expected);
        QCOMPARE(MainWindow::signOutUrl(site).toString(), expected);
    }

    // A download in the console's profile gets its entry in the window's Downloads menu, and choosing
    // the finished entry hands the saved file to the desktop.
    void downloadsAppearInTheDownloadsMenu()
    {
        TestSupport::DevBackendFixture backend;
        QVERIFY(backend.start());
        Window w;
        QStringList trayMessages;
        recordTrayMessages(w, trayMessages);
        w.openConsole();
        QMenu* downloads = w.window->findChild<SystemMenuController*>()->downloadsMenu();
        QVERIFY(downloads);
        QCOMPARE(downloads->parent(), w.window->systemMenu());

        TestDesktop desktop(QStringLiteral("text/plain"), TestDesktop::Program::Records);

        QUrlQuery query;
        query.addQueryItem(QStringLiteral("name"), QStringLiteral("report.txt"));
        auto* controller = w.window->findChild<DownloadController*>();
        QVERIFY(controller);
        QSignalSpy finished(controller, &DownloadController::downloadFinished);
        QWebEnginePage page(w.window->webProfile());
        page.download(backend.siteUrl(QStringLiteral("/downloads/file?") + query.toString(QUrl::FullyEncoded)));

        const auto entry = [&]() -> QAction* {
            for (QAction* action : downloads->actions())
                if (action->isEnabled() && action->text() == QStringLiteral("report.txt"))
                    return action;
            return nullptr;
        };
        QVERIFY(QTest::qWaitFor([&] { return finished.size() == 1; }, TestSupport::scaledTimeout(30000)));
        QVERIFY(entry());
        // The placeholder made way for the entry.
        const auto visible = downloads->actions();
        QCOMPARE(std::count_if(visible.begin(), visible.end(), [](QAction* a) { return a->isVisible(); }), 1);
        const QString saved = QDir(w.settings->downloadsFolderPath()).filePath(QStringLiteral("report.txt"));
        QVERIFY(QFileInfo::exists(saved));
        // The tray announces the download's start with the full path and its end with the name.
        QCOMPARE(trayMessages,
            (QStringList { QStringLiteral("Download started: File will be saved at: %1.").arg(saved),
                QStringLiteral("Download finished: File successfully downloaded: report.txt.") }));

        TestSupport::LogCapture log;
        entry()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("the downloaded file was opened: status=0")),
            TestSupport::scaledTimeout(60000));
        QCOMPARE(desktop.opened(), QStringList { saved });
        QCOMPARE(trayMessages.size(), 2);
    }

    // A name that invisible characters turn around ("invoice_2026hs.pdf" on screen) is announced
    // under the name it is saved with, which shows its real suffix.
    void downloadNoticesNameTheSavedFile()
    {
        TestSupport::DevBackendFixture backend;
        QVERIFY(backend.start());
        Window w;
        QStringList trayMessages;
        recordTrayMessages(w, trayMessages);
        w.openConsole();
        auto* controller = w.window->findChild<DownloadController*>();
        QVERIFY(controller);
        QSignalSpy finished(controller, &DownloadController::downloadFinished);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("name"),
            QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("invoice_2026\u202efdp.sh"))));
        QWebEnginePage page(w.window->webProfile());
        page.download(backend.siteUrl(QStringLiteral("/downloads/file?") + query.toString(QUrl::FullyEncoded)));
        QVERIFY(QTest::qWaitFor([&] { return finished.size() == 1; }, TestSupport::scaledTimeout(30000)));
        const QString saved = QDir(w.settings->downloadsFolderPath()).filePath(QStringLiteral("invoice_2026_fdp.sh"));
        QCOMPARE(trayMessages,
            (QStringList { QStringLiteral("Download started: File will be saved at: %1.").arg(saved),
                QStringLiteral("Download finished: File successfully downloaded: invoice_2026_fdp.sh.") }));
        QVERIFY(QFileInfo::exists(saved));
    }

    // A finished download that the desktop cannot open: the technician learns that no program could
    // open it and where it is, and the log has the desktop handler's status. A file that can run code
    // is only shown in its folder, which can fail alike where no program shows folders: the notice
    // then says that the folder was not shown.
    void downloadThatNoProgramOpensIsExplained_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type"); // the type the desktop's program is for
        QTest::addColumn<int>("program");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("notice"); // %1 the file's name, %2 its folder
        using P = TestDesktop::Program;
        const QString notOpened = QStringLiteral("File not opened: No program could open %1. It is saved in %2.");
        QTest::newRow("a document, no program for its type")
            << "notes.txt" << "text/plain" << int(P::None) << "the downloaded file was not opened: status="
            << notOpened;
        QTest::newRow("a document, its program fails")
            << "draft.txt" << "text/plain" << int(P::Fails) << "the downloaded file was not opened: status=4"
            << notOpened;
        QTest::newRow("a document, no opener on the desktop")
            << "memo.txt" << "text/plain" << int(P::NoOpener) << "the downloaded file was not opened: status=-1"
            << notOpened;
        QTest::newRow("an installer, no program shows its folder")
            << "install-agent.msi" << "inode/directory" << int(P::None)
            << "the downloaded file was not shown in its folder: status="
            << "Folder not shown: No program could show the folder of %1. It is saved in %2.";
    }
    void downloadThatNoProgramOpensIsExplained()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(int, program);
        QFETCH(QString, logged);
        QFETCH(QString, notice);
        TestSupport::DevBackendFixture backend;
        QVERIFY(backend.start());
        Window w;
        QStringList notices;
        recordTrayMessages(w, notices);
        w.openConsole();
        TestDesktop desktop(type, TestDesktop::Program(program));
        auto* controller = w.window->findChild<DownloadController*>();
        QVERIFY(controller);
        QPointer<DownloadItemModel> model;
        connect(controller, &DownloadController::downloadFinished, this, [&model](DownloadItemModel* item) { model = item; });
        QWebEnginePage page(w.window->webProfile());
        page.download(backend.siteUrl(QStringLiteral("/downloads/file?name=") + name));
        QVERIFY(QTest::qWaitFor([&] { return !model.isNull(); }, TestSupport::scaledTimeout(30000)));
        const QString saved = QDir(w.settings->downloadsFolderPath()).filePath(name);
        QCOMPARE(model->filePath(), saved);
        QAction* entry = nullptr;
        for (QAction* action : w.window->findChild<SystemMenuController*>()->downloadsMenu()->actions())
            if (action->text() == name)
                entry = action;
        QVERIFY(entry);
        notices.clear();

        TestSupport::LogCapture log;
        entry->trigger();
        // The desktop's answer: a notice, or a word that the file was opened or shown, which it was not.
        const QString succeeded = QStringLiteral("status=0");
        QTRY_VERIFY_WITH_TIMEOUT(!notices.isEmpty() || log.contains(succeeded), TestSupport::scaledTimeout(60000));
        QVERIFY2(!log.contains(succeeded), qPrintable(log.messages().join(QLatin1Char('\n'))));
        QCOMPARE(notices,
            QStringList { notice.arg(name, QDir::toNativeSeparators(w.settings->downloadsFolderPath())) });
        QVERIFY2(log.contains(logged), qPrintable(log.messages().join(QLatin1Char('\n'))));
        QVERIFY(desktop.opened().isEmpty());
    }

    // The technician is told why a download failed: where the desktop has neither a system tray nor a
    // notification service (as here), in the window itself.
    void failedDownloadIsAnnounced_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::newRow("notices recorded") << true;
        QTest::newRow("no tray, no notification service") << false;
    }
    void failedDownloadIsAnnounced()
    {
        QFETCH(bool, recorded);
        TestSupport::DevBackendFixture backend;
        QVERIFY(backend.start());
        Window w;
        QStringList trayMessages;
        if (recorded)
            recordTrayMessages(w, trayMessages);
        w.window->resize(900, 700);
        w.window->show();
        w.openConsole();
        auto* controller = w.window->findChild<DownloadController*>();
        QVERIFY(controller);
        QPointer<DownloadItemModel> model;
        connect(
            controller, &DownloadController::downloadFailed, this, [&model](DownloadItemModel* item) { model = item; });
        QWebEnginePage page(w.window->webProfile());
        page.download(backend.siteUrl(QStringLiteral("/downloads/cut-off?name=broken.bin")));

        QVERIFY(QTest::qWaitFor([&] { return !model.isNull(); }, TestSupport::scaledTimeout(30000)));
        QVERIFY(!model->failureReason().isEmpty());
        const QString saved = QDir(w.settings->downloadsFolderPath()).filePath(QStringLiteral("broken.bin"));
        if (!recorded) {
            NoticeBar* bar = w.window->noticeBar();
            QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), TestSupport::scaledTimeout(5000));
            // The download's latest state: the failure takes the place of its start.
            QCOMPARE(bar->title(), QStringLiteral("Download failed"));
            QCOMPARE(bar->waitingCount(), 0);
            QCOMPARE(bar->text(), QStringLiteral("broken.bin was not downloaded: ") + model->failureReason());
            QCOMPARE(bar->width(), bar->parentWidget()->width());
            return;
        }
        QCOMPARE(trayMessages,
            (QStringList { QStringLiteral("Download started: File will be saved at: %1.").arg(saved),
                QStringLiteral("Download failed: broken.bin was not downloaded: ") + model->failureReason() }));
    }

    // The back end learns whether the page asked for the new tab to be brought forward.
    void tabOpenedRecord_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("value");
        QTest::newRow("forced") << true << "1";
        QTest::newRow("not forced") << false << "0";
    }
    void tabOpenedRecord()
    {
        QFETCH(bool, forced);
        QFETCH(QString, value);
        Window w;
        TestSupport::LogCapture log;
        w.window->createNewZeruvev(QUrl(), 0, QStringLiteral("{id}"), std::make_unique<FrontendChannel>(), forced, {});
        const Logging::Attributes expected {
            { QStringLiteral("ApplicationEvent"), QStringLiteral("TabOpened") },
            { QStringLiteral("OpenTabCount"), QStringLiteral("1") },
            { QStringLiteral("TabType"), QStringLiteral("Master") },
            { QStringLiteral("ForceTabActivation"), value },
        };
        QCOMPARE(recordsOf(log, Logging::Attr::TabOpened), QList<Logging::Attributes> { expected });
    }

    // The company of the signed-in technician goes to the back end once it is known.
    void companyIdRecord_data()
    {
        QTest::addColumn<QString>("companyId");
        QTest::newRow("company") << "company-42";
        QTest::newRow("no company") << "";
    }
    void companyIdRecord()
    {
        QFETCH(QString, companyId);
        Window w;
        Api* api = w.openConsole();
        TestSupport::LogCapture log;
        emit api->userInfoUpdated({ QStringLiteral("u"), companyId, QStringLiteral("n"),
            QStringLiteral("tech@example.com"), QUrl(), {} });
        QList<Logging::Attributes> expected;
        if (!companyId.isEmpty())
            expected.append(Logging::Attributes { { QStringLiteral("ApplicationEvent"), QStringLiteral("CompanyIdUpdated") },
                { QStringLiteral("CompanyId"), companyId } });
        QCOMPARE(recordsOf(log, Logging::Attr::CompanyIdUpdated), expected);
    }

    // With the setting on, the cache is cleared once per version: the version is remembered, so
    // the next console of the same version keeps its cache.
    void automaticCacheClearingOncePerVersion_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void automaticCacheClearingOncePerVersion()
    {
        QFETCH(bool, enabled);
        const QString previous = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7.6"));
        const auto restore = qScopeGuard([previous] { QCoreApplication::setApplicationVersion(previous); });
        Window w;
        w.settings->enableCacheClearOnUpdate.setValue(enabled);
        w.settings->lastCacheClearVersion.setValue(QStringLiteral("9.8.7.5"));
        TestSupport::LogCapture log;
        const QString clearing = QStringLiteral("running automatic cache clearing");
        w.openConsole();
        QCOMPARE(log.messages().filter(clearing).size(), enabled ? 1 : 0);
        QCOMPARE(w.settings->lastCacheClearVersion.value(), enabled ? QStringLiteral("9.8.7.6") : QStringLiteral("9.8.7.5"));
        w.openConsole();
        QCOMPARE(log.messages().filter(clearing).size(), enabled ? 1 : 0);
    }

    // A failed sign-in brings the sign-in page back with its error, ready for another try.
    void signInErrorShowsTheErrorOnTheSignInPage()
    {
        Window w;
        w.openConsole();
        WebZeruvevWidget* console = w.window->activeZeruvev()->widget;
        console->showLoginPage();
        auto* login = console->findChild<LoginWidget*>();
        QVERIFY(login);
        auto* error = login->findChild<QLabel*>(QStringLiteral("errorLabel"));
        auto* signIn = login->findChild<QPushButton*>(QStringLiteral("signInButton"));
        QVERIFY(error && signIn);
        QVERIFY(!error->isVisibleTo(login));
        // As after a click on it while the sign-in ran.
        signIn->setEnabled(false);
        emit w.window->loginOrchestrator()->errorOccurred();
        QVERIFY(error->isVisibleTo(login));
        QVERIFY(signIn->isEnabled());
        QCOMPARE(console->currentPage(), int(WebZeruvevWidget::LoginPage));
    }

    // The tray shows the theme's tray icon and the windows the application icon, not the other way round.
    void iconsComeFromTheirThemeKeys()
    {
        Window w;
        const auto image = [](const QIcon& icon) { return icon.pixmap(64).toImage().convertToFormat(QImage::Format_ARGB32); };
        const QImage tray = image(QIcon(w.theme->builtInAsset(ThemeKey::TrayIcon)));
        const QImage app = image(QIcon(w.theme->builtInAsset(ThemeKey::AppIcon)));
        QVERIFY(!tray.isNull() && !app.isNull());
        QVERIFY(tray != app);
        QTRY_VERIFY_WITH_TIMEOUT(!w.window->trayIcon()->icon().isNull(), TestSupport::scaledTimeout(10000));
        QCOMPARE(image(w.window->trayIcon()->icon()), tray);
        QCOMPARE(image(QGuiApplication::windowIcon()), app);
    }

    void closingDeletesTheWindow()
    {
        Window w;
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window, TestSupport::scaledTimeout(5000)));
        TestSupport::LogCapture log;
        w.window->close();
        QVERIFY(QTest::qWaitFor([&] { return w.window.isNull(); }, TestSupport::scaledTimeout(10000)));
        QVERIFY(log.contains(QStringLiteral("closing")));
    }
};

HALVARD_WEBENGINE_TEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
