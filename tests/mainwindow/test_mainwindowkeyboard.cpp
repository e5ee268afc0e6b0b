// The main window between the keyboard capture and the console page, with the real capture fed
// low-level key events and the channel API's commands recorded: forwarding and releasing keys, move
// mode, the capture decision under a real window manager, the host key and its combinations, and
// real typed keys (XTEST) that must not act locally while the remote side has the keyboard.
#include "channel/frontendchannel.h"
#include "channel/frontendchannelapiv2.h"
#include "core/appsettings.h"
#include "core/ipcapicontroller.h"
#include "core/ipcserver.h"
#include "keyboard/keyboardclient.h"
#include "login/permissioncontroller.h"
#include "mainwindow/mainwindow.h"
#include "menus/menuactions.h"
#include "menus/menucontrollerhub.h"
#include "platform/keyboardgrab.h"
#include "platform/keyboardhook.h"
#include "platform/keyboardlayout.h"
#include "webconsole/webwindow.h"
#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"
#include "webconsole/zeruvev.h"
#include "widgets/developersettingsdialog.h"
#include "widgets/dialogfactory.h"
#include "widgets/settingsdialog.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testhttpserver.h"
#include "support/testmain.h"
#include "support/windowmanagerstate.h"
#include "webconsole/webconsolefixture.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QWheelEvent>

#include <memory>

#include <csignal>

namespace {

using Api = FrontendChannelApiV2;
using Packet = QList<int>;

const QString kOpenbox = QStringLiteral("/usr/bin/openbox");
const QString kXdotool = QStringLiteral("/usr/bin/xdotool");
const QString kNativeKey = QStringLiteral("support-session-send-native-key-event");
const QString kShortcutAction = QStringLiteral("support-session-trigger-shortcut-action");

// Only against a hang: a render process's first page is slow on a busy machine, slower still under
// the sanitizers.
const int kPageGuardMs = TestSupport::scaledTimeout(90000);

constexpr int kDown = 0x10005; // a Unicode key packet going down
constexpr int kUp = 0x10004;

// One low-level key event into the capture's hook chain; true when it was swallowed.
bool hookKey(unsigned vk, bool down)
{
    Platform::KeyboardHookRecord record;
    record.vkCode = vk;
    record.flags = (down ? 0 : Platform::LLKHF_UP) | (vk == 163 ? Platform::LLKHF_EXTENDED : 0);
    return Platform::dispatchKeyboardHook(down ? Platform::WM_KEYDOWN : Platform::WM_KEYUP, record) != 0;
}

// The host key (Right Ctrl) held around one key.
void hostKeyCombination(unsigned vk)
{
    hookKey(163, true);
    hookKey(vk, true);
    hookKey(vk, false);
    hookKey(163, false);
}

bool runXdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(kXdotool, arguments);
    return process.waitForFinished(TestSupport::scaledTimeout(30000)) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

class KeyRecorder : public QWidget
{
public:
    KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
    QList<int> keys;

    int wheels = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
    void keyReleaseEvent(QKeyEvent* event) override { keys << -event->key(); }
    void wheelEvent(QWheelEvent* event) override
    {
        ++wheels;
        event->accept();
    }
};

// A main window with the real keyboard capture; the console's channel API is driven through its own
// signals and its commands are recorded.
struct Window : WebConsoleFixture
{
    Window()
        : keyboard(std::make_unique<KeyboardClient>())
        , settingsDialog(std::make_unique<SettingsDialog>(settings.get(), *theme, *language, nullptr))
        , permissions(std::make_unique<PermissionController>())
        , dialogs(std::make_unique<DialogFactory>(language.get(), theme.get()))
    {
        window = new MainWindow(keyboard.get(), settings.get(), nullptr, settingsDialog.get(), nullptr, nullptr,
            permissions.get(), nullptr, nullptr, theme.get(), language.get(), dialogs.get());
    }
    ~Window()
    {
        delete window.data();
        keyboard->unloadKeyboardHook();
    }

    Api* openConsole()
    {
        auto channel = std::make_unique<FrontendChannel>();
        api = channel->apiV2();
        commands = std::make_unique<QSignalSpy>(api, &Api::appCommandDispatchRequested);
        window->createNewZeruvev(QUrl(), 0, QStringLiteral("{id}"), std::move(channel), false, {});
        return api;
    }

    // The recorded commands of one type, their fields without the type; then forgotten.
    QList<QJsonObject> take(const QString& type)
    {
        QList<QJsonObject> found;
        for (qsizetype i = 0; i < commands->size();) {
            QJsonObject command = commands->at(i).at(0).toJsonObject();
            if (command.take(QStringLiteral("type")).toString() == type) {
                found.append(command);
                commands->removeAt(i);
            } else {
                ++i;
            }
        }
        return found;
    }

    QList<Packet> takePackets()
    {
        QList<Packet> packets;
        for (const QJsonObject& c : take(kNativeKey))
            packets.append({ c.value(QStringLiteral("keyAction")).toInt(), c.value(QStringLiteral("key")).toInt(),
                c.value(QStringLiteral("character")).toInt(), c.value(QStringLiteral("modifiers")).toInt() });
        return packets;
    }

    QStringList takeTypes()
    {
        QStringList types;
        for (const QList<QVariant>& call : std::as_const(*commands))
            types.append(call.at(0).toJsonObject().value(QStringLiteral("type")).toString());
        commands->clear();
        return types;
    }

    void packet(const Packet& p) { emit keyboard->virtualKeyEvent(p[0], p[1], p[2], p[3]); }

    // A support session of the page is active and its remote-control area has the focus.
    void focusSession(const QString& id = QStringLiteral("s1"))
    {
        emit api->appActivated(id, QStringLiteral("session"));
        emit api->sessionRcAreaFocusChanged(id, true);
    }

    // The state of the action's entry in the window menu.
    bool actionEnabled(IMenuActionController::Action action) const
    {
        for (QAction* item : window->systemMenu()->findChildren<QAction*>())
            if (taggedAction(item) == action)
                return item->isEnabled();
        qWarning() << "no menu entry for" << action;
        return false;
    }

    bool showActive(QWidget* widget)
    {
        widget->show();
        widget->activateWindow();
        return QTest::qWaitForWindowActive(widget, TestSupport::scaledTimeout(20000));
    }

    std::unique_ptr<KeyboardClient> keyboard;
    std::unique_ptr<SettingsDialog> settingsDialog;
    std::unique_ptr<PermissionController> permissions;
    std::unique_ptr<DialogFactory> dialogs;
    QPointer<MainWindow> window;
    Api* api = nullptr;
    std::unique_ptr<QSignalSpy> commands;
};

} // namespace

class TestMainWindowKeyboard : public QObject
{
    Q_OBJECT

    QProcess m_windowManager;
    QTemporaryDir m_pages;

    bool haveWindowManager() const { return m_windowManager.state() == QProcess::Running; }

    // What typing for real under the window manager lacks here; null when nothing.
    const char* missingForTyping() const
    {
        if (!haveWindowManager())
            return "openbox is not installed";
        return QFileInfo(kXdotool).isExecutable() ? nullptr : "xdotool is not installed";
    }

    // Typed keys arrive in the display's own layout while it lives.
    struct LiveKeyboardLayout
    {
        LiveKeyboardLayout() { Platform::useLiveKeyboardLayout(); }
        ~LiveKeyboardLayout() { Platform::useKeyboardLayoutByNames("us"); }
    };

    QUrl popOutPage(const QString& fragment)
    {
        QFile file(m_pages.filePath(QStringLiteral("popup-container.html")));
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write("<!DOCTYPE html><html><body>pop-out</body></html>");
        QUrl url = QUrl::fromLocalFile(file.fileName());
        url.setFragment(fragment);
        return url;
    }

    WebWindow* openWebWindow(Window& w, const QString& fragment)
    {
        auto* webWindow = new WebWindow(w.window->webProfile(), w.language.get(), w.theme.get(),
            w.window->webWindowRegistry(), nullptr);
        QSignalSpy loaded(webWindow->view()->page(), &QWebEnginePage::loadFinished);
        webWindow->view()->load(popOutPage(fragment));
        // The first page of a web window starts a render process: slow on a loaded machine.
        if (!loaded.wait(kPageGuardMs))
            qWarning() << "pop-out page did not load";
        return webWindow;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Platform::useKeyboardLayoutByNames("us"));
        if (QFileInfo(kOpenbox).isExecutable()) {
            m_windowManager.start(kOpenbox, { QStringLiteral("--sm-disable") });
            QVERIFY(m_windowManager.waitForStarted(TestSupport::scaledTimeout(30000)));
            // The window manager is there once it minimises a window when asked.
            // A window mapped while the manager is still taking the screen over may miss its first
            // exposure: it is shown again until one comes.
            QWidget probe;
            probe.resize(100, 100);
            QVERIFY(QTest::qWaitFor(
                [&] {
                    probe.hide();
                    probe.show();
                    return QTest::qWaitForWindowExposed(&probe, TestSupport::scaledTimeout(5000));
                },
                TestSupport::stateTimeout()));
            probe.showMinimized();
            QTRY_VERIFY_WITH_TIMEOUT(probe.isMinimized(), TestSupport::stateTimeout());
        }
    }

    void cleanupTestCase()
    {
        if (haveWindowManager()) {
            m_windowManager.terminate();
            m_windowManager.waitForFinished(TestSupport::scaledTimeout(10000));
        }
    }

    // Every packet goes to the page; the ring keeps the last five distinct ones, and losing the
    // remote-control area's focus sends a key-up for each key-down kept, oldest first.
    void forwardingAndRelease_data()
    {
        QTest::addColumn<QList<Packet>>("typed");
        QTest::addColumn<QList<Packet>>("released");
        const Packet a { kDown, 65, 'a', 0 };
        QTest::newRow("a repeat is recorded once") << QList<Packet> { a, a, a } << QList<Packet> { { kUp, 65, 'a', 0 } };
        QList<Packet> six;
        QList<Packet> lastFiveUp;
        for (int key = 1; key <= 6; ++key) {
            six.append({ kDown, key, 0, 0 });
            if (key > 1)
                lastFiveUp.append({ kUp, key, 0, 0 });
        }
        QTest::newRow("a sixth replaces the oldest") << six << lastFiveUp;
        // Key-ups are kept too; a key already released is released again.
        QTest::newRow("released keys") << QList<Packet> { a, { kUp, 65, 'a', 0 }, { kDown, 66, 'b', 2 } }
                                       << QList<Packet> { { kUp, 65, 'a', 0 }, { kUp, 66, 'b', 2 } };
        QTest::newRow("nothing typed") << QList<Packet> {} << QList<Packet> {};
    }
    void forwardingAndRelease()
    {
        QFETCH(QList<Packet>, typed);
        QFETCH(QList<Packet>, released);
        Window w;
        Api* api = w.openConsole();
        for (const Packet& p : typed)
            w.packet(p);
        QCOMPARE(w.takePackets(), typed);

        emit api->sessionRcAreaFocusChanged(QStringLiteral("s1"), false);
        QCOMPARE(w.takePackets(), released);
        // The ring was emptied.
        emit api->sessionRcAreaFocusChanged(QStringLiteral("s1"), false);
        QCOMPARE(w.takePackets(), QList<Packet> {});
    }

    void noConsoleNoForwarding()
    {
        Window w;
        w.packet({ kDown, 65, 'a', 0 });
        // Nothing was recorded: the console created now has nothing to release.
        Api* api = w.openConsole();
        emit api->sessionRcAreaFocusChanged(QStringLiteral("s1"), false);
        QVERIFY(w.takePackets().isEmpty());
    }

    // The release also starts the capture's key state afresh: a Shift held before it no longer
    // modifies the next key.
    void releaseResetsTheCaptureKeyState_data()
    {
        QTest::addColumn<bool>("focusLost");
        QTest::newRow("focus lost") << true;
        QTest::newRow("focus kept") << false;
    }
    void releaseResetsTheCaptureKeyState()
    {
        QFETCH(bool, focusLost);
        Window w;
        Api* api = w.openConsole();
        w.keyboard->loadKeyboardHook(true);
        hookKey(160, true); // Left Shift
        QCOMPARE(w.takePackets().size(), 1);
        if (focusLost)
            emit api->sessionRcAreaFocusChanged(QStringLiteral("s1"), false);
        w.takePackets();
        w.keyboard->loadKeyboardHook(true);
        QVERIFY(hookKey('A', true));
        const QList<Packet> packets = w.takePackets();
        QCOMPARE(packets.size(), 1);
        QCOMPARE(packets.first().at(3) != 0, !focusLost);
    }

    void moveMode_data()
    {
        QTest::addColumn<bool>("remoteLayout");
        QTest::addColumn<QList<Packet>>("typed"); // {keyAction, key}; {-1, on} switches move mode
        QTest::addColumn<QStringList>("sent");    // eventType shift ctrl code
        // Key ids of the translation (remote layout off).
        QTest::newRow("left Ctrl and Shift become the bits")
            << false
            << QList<Packet> { { kDown, 98 }, { kDown, 80 }, { kDown, 65 }, { kUp, 98 }, { kDown, 66 } }
            << QStringList { "keydown 0 1 CtrlLeft", "keydown 1 1 ShiftLeft", "keydown 1 1 KeyA",
                   "keydown 1 0 CtrlLeft", "keydown 1 0 KeyS" };
        QTest::newRow("MetaLeft is WindowsLeft") << false << QList<Packet> { { kDown, 99 } }
                                                 << QStringList { "keydown 0 0 WindowsLeft" };
        QTest::newRow("Space up is keyup, other releases keydown")
            << false << QList<Packet> { { kDown, 101 }, { kUp, 101 }, { kUp, 65 } }
            << QStringList { "keydown 0 0 Space", "keyup 0 0 Space", "keydown 0 0 KeyA" };
        QTest::newRow("right-hand modifiers leave the bits") << false << QList<Packet> { { kDown, 105 }, { kDown, 92 } }
                                                             << QStringList { "keydown 0 0 CtrlRight",
                                                                    "keydown 0 0 ShiftRight" };
        QTest::newRow("a key without a name sends nothing") << false << QList<Packet> { { kDown, 4000 }, { kDown, 5 } }
                                                            << QStringList {};
        QTest::newRow("bits outlive move mode switched off")
            << false << QList<Packet> { { kDown, 98 }, { -1, 0 }, { kDown, 80 }, { -1, 1 }, { kDown, 65 } }
            << QStringList { "keydown 0 1 CtrlLeft", "keydown 0 1 KeyA" };
        // Windows virtual keys (remote layout on).
        QTest::newRow("virtual keys") << true << QList<Packet> { { kDown, 162 }, { kDown, 160 }, { kDown, 91 },
                                                    { kUp, 32 }, { kDown, 98 } }
                                      << QStringList { "keydown 0 1 CtrlLeft", "keydown 1 1 ShiftLeft",
                                             "keydown 1 1 WindowsLeft", "keyup 1 1 Space" };
    }
    void moveMode()
    {
        QFETCH(bool, remoteLayout);
        QFETCH(QList<Packet>, typed);
        QFETCH(QStringList, sent);
        Window w;
        w.settings->useRemoteKeyboardLayout.setValue(remoteLayout);
        Api* api = w.openConsole();
        emit api->moveModeChanged(QStringLiteral("s1"), true);
        for (const Packet& p : typed) {
            if (p[0] == -1)
                emit api->moveModeChanged(QStringLiteral("s1"), p[1] == 1);
            else
                w.packet({ p[0], p[1], 0, 0 });
        }
        QStringList actions;
        for (const QJsonObject& c : w.take(kShortcutAction))
            actions.append(QStringLiteral("%1 %2 %3 %4")
                               .arg(c.value(QStringLiteral("eventType")).toString())
                               .arg(int(c.value(QStringLiteral("shiftKey")).toBool()))
                               .arg(int(c.value(QStringLiteral("ctrlKey")).toBool()))
                               .arg(c.value(QStringLiteral("code")).toString()));
        QCOMPARE(actions, sent);
        // The packet typed with move mode off went to the page as a key; nothing in move mode did,
        // and nothing of move mode is released later.
        const QList<Packet> native = w.takePackets();
        QCOMPARE(native.size(), typed.contains(Packet { -1, 0 }) ? 1 : 0);
        emit api->sessionRcAreaFocusChanged(QStringLiteral("s1"), false);
        QCOMPARE(w.takePackets().size(), native.size());
    }

    // Capture is on only while a session's remote-control area has the focus in a window that is
    // active, visible and not minimised: the main window, or a pop-out session window.
    void captureDecision_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("captured");
        QTest::addColumn<QString>("switchedTo");
        QTest::newRow("session focused") << "" << true << "";
        QTest::newRow("remote-control area not focused") << "unfocused" << false << "";
        QTest::newRow("support home active") << "home" << false << "";
        QTest::newRow("session app removed") << "removed" << false << "";
        QTest::newRow("signed out") << "signed out" << false << "";
        QTest::newRow("main window minimised") << "minimised" << false << "";
        QTest::newRow("main window hidden") << "hidden" << false << "";
        QTest::newRow("other window active") << "other window" << false << "";
        QTest::newRow("pop-out session window active") << "pop-out" << true << "pop-1";
        // It was active before it was minimised: the page switched to its session then.
        QTest::newRow("pop-out session window minimised") << "pop-out minimised" << false << "pop-1";
        QTest::newRow("web window without a session") << "plain web window" << false << "";
    }
    void captureDecision()
    {
        QFETCH(QString, situation);
        QFETCH(bool, captured);
        QFETCH(QString, switchedTo);
        if (!haveWindowManager())
            QSKIP("openbox is not installed");
        Window w;
        Api* api = w.openConsole();
        emit api->userInfoUpdated({ QStringLiteral("u"), QStringLiteral("c"), QStringLiteral("n"),
            QStringLiteral("tech@example.com"), QUrl(), {} });
        QVERIFY(w.showActive(w.window));
        w.focusSession();
        QTRY_VERIFY_WITH_TIMEOUT(w.keyboard->isKeyboardHookLoaded(), TestSupport::scaledTimeout(20000));
        w.takeTypes();

        std::unique_ptr<QWidget> other;
        // What the window manager is to iconify before the decision is checked.
        QList<QWidget*> minimised;
        if (situation == "unfocused") {
            emit api->sessionRcAreaFocusChanged(QStringLiteral("s1"), false);
        } else if (situation == "home") {
            emit api->appActivated(QStringLiteral("support"), QStringLiteral("support"));
        } else if (situation == "removed") {
            emit api->appRemoved(QStringLiteral("s1"), QStringLiteral("session"));
            emit api->appActivated(QStringLiteral("support"), QStringLiteral("support"));
        } else if (situation == "signed out") {
            emit api->loggedOut();
            emit api->appActivated(QStringLiteral("support"), QStringLiteral("support"));
        } else if (situation == "minimised") {
            w.window->showMinimized();
            minimised << w.window;
        } else if (situation == "hidden") {
            w.window->hide();
        } else if (situation == "other window") {
            other = std::make_unique<QWidget>();
            QVERIFY(w.showActive(other.get()));
        } else if (situation.startsWith("pop-out") || situation == "plain web window") {
            // Only the pop-out window can hold the keyboard: the main window is out of the way.
            w.window->showMinimized();
            QTRY_VERIFY_WITH_TIMEOUT(!w.keyboard->isKeyboardHookLoaded(), TestSupport::scaledTimeout(20000));
            QTRY_VERIFY_WITH_TIMEOUT(TestSupport::isIconified(w.window), TestSupport::scaledTimeout(20000));
            WebWindow* webWindow = openWebWindow(w, situation == "plain web window" ? QString() : "session/pop-1");
            QCOMPARE(webWindow->popOutSessionId().has_value(), situation != "plain web window");
            QVERIFY(w.showActive(webWindow));
            if (situation == "pop-out minimised") {
                webWindow->showMinimized();
                minimised << webWindow;
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(w.keyboard->isKeyboardHookLoaded(), captured, TestSupport::scaledTimeout(20000));
        // Settled once the window manager has iconified what was minimised and moved the focus away
        // from it; the activation changes on the way must leave the decision as it is.
        for (QWidget* window : std::as_const(minimised))
            QTRY_VERIFY_WITH_TIMEOUT(
                TestSupport::isIconified(window) && !window->isActiveWindow(), TestSupport::scaledTimeout(20000));
        QCOMPARE(w.keyboard->isKeyboardHookLoaded(), captured);
        QCOMPARE(Platform::isKeyboardGrabActive(), captured);
        QList<QJsonObject> switches = w.take(QStringLiteral("switch-to-app"));
        if (switchedTo.isEmpty()) {
            QVERIFY(switches.isEmpty());
        } else {
            QVERIFY(!switches.isEmpty());
            for (const QJsonObject& s : switches)
                QCOMPARE(s.value(QStringLiteral("app")).toString(), switchedTo);
        }
    }

    // The session tools follow the active session's state; the support home is no session.
    void sessionTools_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<Api::SessionState>("state");
        QTest::addColumn<bool>("panels");
        QTest::addColumn<bool>("endSession");
        QTest::addColumn<bool>("tools");
        QTest::newRow("idle") << "s1" << Api::SessionState::Idle << false << false << false;
        QTest::newRow("PIN generated") << "s1" << Api::SessionState::PinGenerated << false << true << false;
        QTest::newRow("remote control") << "s1" << Api::SessionState::RCRunning << true << true << true;
        QTest::newRow("picked up") << "s1" << Api::SessionState::PickedUp << true << true << true;
        QTest::newRow("wrap-up") << "s1" << Api::SessionState::WrapUp << true << false << false;
        QTest::newRow("ended") << "s1" << Api::SessionState::Ended << false << false << false;
        QTest::newRow("transferred") << "s1" << Api::SessionState::Transferred << false << false << false;
        QTest::newRow("support home") << "support" << Api::SessionState::RCRunning << false << false << false;
    }
    void sessionTools()
    {
        QFETCH(QString, app);
        QFETCH(Api::SessionState, state);
        QFETCH(bool, panels);
        QFETCH(bool, endSession);
        QFETCH(bool, tools);
        using A = IMenuActionController;
        Window w;
        Api* api = w.openConsole();
        emit api->userInfoUpdated({ QStringLiteral("u"), QStringLiteral("c"), QStringLiteral("n"),
            QStringLiteral("tech@example.com"), QUrl(), {} });
        emit api->availableAppsReceived({ { QStringLiteral("s1"), QStringLiteral("session"), 1 } });
        emit api->appActivated(QStringLiteral("s1"), QStringLiteral("session"));
        emit api->sessionStateChanged(QStringLiteral("s1"), Api::SessionState::RCRunning);
        QVERIFY(w.actionEnabled(A::Tools_FileBrowser));
        emit api->appActivated(app, app == "s1" ? QStringLiteral("session") : app);
        emit api->sessionStateChanged(QStringLiteral("s1"), state);
        for (A::Action action : { A::Tools_Chat, A::Tools_DeviceInfo, A::Tools_Notes })
            QCOMPARE(w.actionEnabled(action), panels);
        QCOMPARE(w.actionEnabled(A::Session_EndSession), endSession);
        for (A::Action action : { A::Tools_FileBrowser, A::View_ActualSize, A::View_ScaleToFit, A::View_ZoomIn,
                 A::View_ZoomOut })
            QCOMPARE(w.actionEnabled(action), tools);
        QVERIFY(w.actionEnabled(A::Session_SupportHome));

        // Signing out disables them all; the support home, with no session app left active, stays offered.
        emit api->loggedOut();
        for (A::Action action : { A::Tools_Chat, A::Session_EndSession, A::Tools_FileBrowser })
            QVERIFY(!w.actionEnabled(action));
        QVERIFY(w.actionEnabled(A::Session_SupportHome));
    }

    // The host key clears the focus; the page's report of a focused remote-control area ends an
    // active host key.
    void hostKey()
    {
        if (!haveWindowManager())
            QSKIP("openbox is not installed");
        Window w;
        w.settings->hostKey.setValue(QStringLiteral("RightControl"));
        Api* api = w.openConsole();
        auto* edit = new QLineEdit(w.window->centralWidget());
        QVERIFY(w.showActive(w.window));
        edit->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), edit, TestSupport::scaledTimeout(20000));

        emit w.keyboard->hostKeyActivated(false);
        QCOMPARE(QApplication::focusWidget(), edit);

        w.keyboard->loadKeyboardHook(true);
        hookKey(163, true);
        hookKey(163, false);
        QVERIFY(w.keyboard->isHostKeyActive());
        QVERIFY(!edit->hasFocus());

        emit api->sessionRcAreaFocusChanged(QStringLiteral("s1"), true);
        QVERIFY(!w.keyboard->isHostKeyActive());
    }

    // All six combinations work with their default keys as soon as the console exists.
    void combinationsOfANewConsole_data()
    {
        QTest::addColumn<unsigned>("vk");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("chat") << unsigned('C') << "support-session-select-panel" << "panel" << "Chat"
                              << "handleChatWindowToggle: called.";
        QTest::newRow("snapshot") << unsigned('S') << "support-session-trigger-toolbar-action" << "action"
                                  << "CreateSnapshot" << "handleSnapshot: Creating snapshot for console";
        QTest::newRow("end session") << unsigned('E') << "support-session-end" << "id" << "s1"
                                     << "trying to end session in the active console";
        QTest::newRow("Ctrl+Alt+Del") << 46u << "" << "" << "" << "handleCtrlAltDel: called.";
        QTest::newRow("quality indicator") << unsigned('I') << "" << "" << "" << "handleQualityIndicator: called.";
        QTest::newRow("full screen") << unsigned('F') << "" << "" << "" << "handleFullScreenToggle: called.";
    }
    void combinationsOfANewConsole()
    {
        QFETCH(unsigned, vk);
        QFETCH(QString, command);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, logLine);
        Window w;
        Api* api = w.openConsole();
        QCOMPARE(w.window->hostKeyCombinationTokens().size(), 6);
        emit api->appActivated(QStringLiteral("s1"), QStringLiteral("session"));
        w.keyboard->loadKeyboardHook(true);
        w.takeTypes();
        TestSupport::LogCapture log;
        QLoggingCategory::setFilterRules(QStringLiteral("MainWindow.debug=true"));
        hostKeyCombination(vk);
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join('\n')));
        const QStringList types = w.takeTypes();
        if (command.isEmpty()) {
            QVERIFY2(types.isEmpty(), qPrintable(types.join(',')));
        } else {
            QCOMPARE(types, QStringList { command });
        }
        if (!field.isEmpty()) {
            hostKeyCombination(vk);
            const QList<QJsonObject> sent = w.take(command);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().value(field).toString(), value);
        }
    }

    // Before the console nothing registers; clearing a sequence removes its registration, and a
    // new sequence registers anew under a new token; a changed sequence moves the combination.
    void registrationFollowsTheSequence()
    {
        Window w;
        const QString snapshot = w.settings->snapShot.key;
        w.window->updateHostKeyCombination(snapshot, QKeySequence(Qt::Key_X));
        QVERIFY(w.window->hostKeyCombinationTokens().isEmpty());

        Api* api = w.openConsole();
        emit api->appActivated(QStringLiteral("s1"), QStringLiteral("session"));
        w.keyboard->loadKeyboardHook(true);
        const QString action = QStringLiteral("support-session-trigger-toolbar-action");
        const auto snapshotsAfter = [&](unsigned vk) {
            hostKeyCombination(vk);
            return w.take(action).size();
        };
        QCOMPARE(snapshotsAfter('S'), 1);
        const quint64 first = w.window->hostKeyCombinationTokens().value(snapshot);

        w.window->updateHostKeyCombination(snapshot, QKeySequence());
        QVERIFY(!w.window->hostKeyCombinationTokens().contains(snapshot));
        QCOMPARE(snapshotsAfter('S'), 0);

        w.window->updateHostKeyCombination(snapshot, QKeySequence(Qt::Key_X));
        QVERIFY(w.window->hostKeyCombinationTokens().contains(snapshot));
        QVERIFY(w.window->hostKeyCombinationTokens().value(snapshot) != first);
        QCOMPARE(snapshotsAfter('X'), 1);
        QCOMPARE(snapshotsAfter('S'), 0);

        // Only the first chord of a sequence counts.
        const quint64 second = w.window->hostKeyCombinationTokens().value(snapshot);
        w.window->updateHostKeyCombination(snapshot, QKeySequence(Qt::Key_Y, Qt::Key_X));
        QCOMPARE(w.window->hostKeyCombinationTokens().value(snapshot), second);
        QCOMPARE(snapshotsAfter('Y'), 1);
        QCOMPARE(snapshotsAfter('X'), 0);

        TestSupport::LogCapture log;
        w.window->updateHostKeyCombination(QStringLiteral("HostKeySettings/Unknown"), QKeySequence(Qt::Key_U));
        QVERIFY(log.contains(QStringLiteral("registerHostKeyCombination: no handler found for HostKeySettings/Unknown")));
        QCOMPARE(w.window->hostKeyCombinationTokens().size(), 6);
    }

    // Each of the six settings, changed as the settings dialog changes it, moves its own combination
    // and no other: a new sequence takes over the registration, a cleared one ends it, set again it
    // registers anew, and a reset brings the default back. Without a console nothing registers.
    void combinationSettingChanges_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<unsigned>("defaultVk");
        QTest::addColumn<QString>("handler");
        QTest::newRow("Ctrl+Alt+Del") << "HostKeySettings/CtrlAltDel" << 46u << "handleCtrlAltDel";
        QTest::newRow("snapshot") << "HostKeySettings/SnapShot" << unsigned('S') << "handleSnapshot";
        QTest::newRow("full screen") << "HostKeySettings/FullScreenToggle" << unsigned('F') << "handleFullScreenToggle";
        QTest::newRow("quality indicator")
            << "HostKeySettings/QualityIndicator" << unsigned('I') << "handleQualityIndicator";
        QTest::newRow("end session") << "HostKeySettings/EndSessionPopup" << unsigned('E') << "handleEndSessionPopup";
        QTest::newRow("chat") << "HostKeySettings/ChatWindowToggle" << unsigned('C') << "handleChatWindowToggle";
    }
    void combinationSettingChanges()
    {
        QFETCH(QString, key);
        QFETCH(unsigned, defaultVk);
        QFETCH(QString, handler);
        Window w;
        Setting<QKeySequence>* setting = nullptr;
        for (Setting<QKeySequence> AppSettings::*member :
            { &AppSettings::ctrlAltDel, &AppSettings::snapShot, &AppSettings::fullScreenToggle,
                &AppSettings::qualityIndicator, &AppSettings::endSessionPopup, &AppSettings::chatWindowToggle })
            if ((w.settings.get()->*member).key == key)
                setting = &(w.settings.get()->*member);
        QVERIFY(setting);
        QLoggingCategory::setFilterRules(QStringLiteral("MainWindow.debug=true"));

        setting->setValue(QKeySequence(Qt::Key_K));
        QVERIFY(w.window->hostKeyCombinationTokens().isEmpty());
        setting->resetToDefault();
        QVERIFY(w.window->hostKeyCombinationTokens().isEmpty());

        Api* api = w.openConsole();
        emit api->appActivated(QStringLiteral("s1"), QStringLiteral("session"));
        // The handler's calls for one host-key combination typed. The full-screen handler shows the
        // window, whose activation may end the capture: it is loaded again before each key.
        const auto calls = [&](unsigned vk) {
            TestSupport::LogCapture log;
            if (!w.keyboard->isKeyboardHookLoaded())
                w.keyboard->loadKeyboardHook(true);
            hostKeyCombination(vk);
            return log.messages().filter(handler + QStringLiteral(": called.")).size();
        };
        const auto others = [&] {
            QMap<QString, quint64> tokens = w.window->hostKeyCombinationTokens();
            tokens.remove(key);
            return tokens;
        };
        QCOMPARE(w.window->hostKeyCombinationTokens().size(), 6);
        const QMap<QString, quint64> otherTokens = others();
        const quint64 first = w.window->hostKeyCombinationTokens().value(key);
        QCOMPARE(calls(defaultVk), 1);

        // A changed sequence keeps the registration and moves it to the new key.
        setting->setValue(QKeySequence(Qt::Key_K));
        QCOMPARE(w.window->hostKeyCombinationTokens().value(key), first);
        QCOMPARE(calls('K'), 1);
        QCOMPARE(calls(defaultVk), 0);

        setting->setValue(QKeySequence());
        QVERIFY(!w.window->hostKeyCombinationTokens().contains(key));
        QCOMPARE(calls('K'), 0);
        QCOMPARE(calls(defaultVk), 0);

        setting->setValue(QKeySequence(Qt::Key_J));
        QVERIFY(w.window->hostKeyCombinationTokens().contains(key));
        const quint64 second = w.window->hostKeyCombinationTokens().value(key);
        QVERIFY(second != first);
        QCOMPARE(calls('J'), 1);
        QCOMPARE(calls('K'), 0);

        setting->resetToDefault();
        QCOMPARE(w.window->hostKeyCombinationTokens().value(key), second);
        QCOMPARE(calls(defaultVk), 1);
        QCOMPARE(calls('J'), 0);
        QCOMPARE(others(), otherTokens);
    }

    // "End session" typed as a host-key combination ends the page's active session; without one the
    // user is told why nothing happened.
    void endSessionCombination_data()
    {
        QTest::addColumn<QString>("active"); // the app the page activated; none when empty
        QTest::addColumn<bool>("ends");
        QTest::newRow("session") << "s1" << true;
        QTest::newRow("support home") << "support" << false;
        QTest::newRow("nothing active") << QString() << false;
    }
    void endSessionCombination()
    {
        QFETCH(QString, active);
        QFETCH(bool, ends);
        Window w;
        QStringList notices;
        w.window->setNoticeSink([&](const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int) {
            notices.append(QStringLiteral("%1: %2 (%3)").arg(title, text).arg(int(icon)));
        });
        Api* api = w.openConsole();
        if (!active.isEmpty())
            emit api->appActivated(active, active == QLatin1String("s1") ? QStringLiteral("session") : active);
        w.takeTypes();
        TestSupport::LogCapture log;
        w.keyboard->loadKeyboardHook(true);
        hostKeyCombination('E');

        const QList<QJsonObject> sent = w.take(QStringLiteral("support-session-end"));
        if (ends) {
            QVERIFY(sent == (QList<QJsonObject> { QJsonObject { { QStringLiteral("id"), QStringLiteral("s1") } } }));
            QVERIFY(notices.isEmpty());
            QVERIFY(!log.contains(QStringLiteral("endSessionInActiveZeruvev:")));
        } else {
            QVERIFY(sent.isEmpty());
            QCOMPARE(notices,
                QStringList { QStringLiteral("Session not ended: No support session is active. (%1)")
                                  .arg(int(QSystemTrayIcon::Warning)) });
            QVERIFY(log.contains(QStringLiteral("endSessionInActiveZeruvev: no active session")));
        }
    }

    // Ctrl+V while capturing pastes into the remote lock screen.
    void pasteShortcut()
    {
        Window w;
        w.openConsole();
        w.keyboard->loadKeyboardHook(true);
        w.takeTypes();
        hookKey(162, true);
        hookKey('V', true);
        hookKey('V', false);
        hookKey(162, false);
        QCOMPARE(w.take(QStringLiteral("support-session-paste-clipboard-contents-to-lock-screen")).size(), 1);
    }

    // The capture, with its keyboard grab, ends as soon as the page can no longer have the focus or
    // the host key asks, though the page reports nothing: typed Escape reaches the local window
    // again, and Alt+Tab the window manager.
    void grabEndsWithTheRemoteFocus_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("ends");
        QTest::newRow("error page") << "error page" << true;
        QTest::newRow("another page loads") << "load" << true;
        QTest::newRow("render process ended") << "render process" << true;
        QTest::newRow("signed out") << "signed out" << true;
        QTest::newRow("host key typed") << "host key" << true;
        // The console's own routes are no new page.
        QTest::newRow("the page changes its route") << "route" << false;
    }
    void grabEndsWithTheRemoteFocus()
    {
        QFETCH(QString, event);
        QFETCH(bool, ends);
        if (const char* missing = missingForTyping())
            QSKIP(missing);
        const LiveKeyboardLayout layout;
        Window w;
        w.settings->hostKey.setValue(QStringLiteral("RightControl"));
        Api* api = w.openConsole();
        auto* recorder = new KeyRecorder();
        w.window->centralWidget()->layout()->addWidget(recorder);
        QWidget other;
        QVERIFY(w.showActive(&other));
        QVERIFY(w.showActive(w.window));
        WebZeruvevWidget* console = w.window->activeZeruvev()->widget;
        // The console's window shows only the Site: the page comes from a Site of the test's own.
        auto site = std::make_unique<TestSupport::TestHttpServer>();
        QVERIFY(site->listen());
        site->setHandler([](const TestSupport::HttpRequest&) {
            TestSupport::HttpResponse page;
            page.body = "<!DOCTYPE html><p>console</p>";
            page.headers << qMakePair(QByteArray("Content-Type"), QByteArray("text/html"));
            return page;
        });
        const QUrl siteUrl = site->url(QStringLiteral("/"));
        w.settings->site.setValue(siteUrl.toString());
        QSignalSpy loaded(console->view(), &QWebEngineView::loadFinished);
        console->load(siteUrl);
        QVERIFY(loaded.wait(kPageGuardMs));
        QCOMPARE(loaded.last().first().toBool(), true);
        recorder->setFocus();
        w.focusSession();
        QTRY_VERIFY_WITH_TIMEOUT(
            w.keyboard->isKeyboardHookLoaded() && Platform::isKeyboardGrabActive(), TestSupport::scaledTimeout(20000));

        if (event == "error page") {
            // The Site stops answering: its next page is the console's error page.
            site.reset();
            console->load(siteUrl.resolved(QUrl(QStringLiteral("gone"))));
            QTRY_COMPARE_WITH_TIMEOUT(console->currentPage(), int(WebZeruvevWidget::ErrorPage), kPageGuardMs);
        } else if (event == "load") {
            console->load(QUrl(QStringLiteral("data:text/html,<p>another page</p>")));
        } else if (event == "render process") {
            // Ended from outside, as a crash would end it; the reload that follows comes too late to
            // count here.
            console->view()->setRenderProcessReloadDelay(std::chrono::minutes(10));
            QSignalSpy ended(console->view(), &QWebEngineView::renderProcessTerminated);
            const qint64 renderer = console->view()->page()->renderProcessPid();
            QVERIFY(renderer > 0);
            QCOMPARE(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
            QVERIFY(ended.wait(kPageGuardMs));
        } else if (event == "signed out") {
            emit api->loggedOut();
        } else if (event == "host key") {
            QVERIFY(runXdotool({ QStringLiteral("key"), QStringLiteral("105") })); // Right Ctrl, by key code
        } else if (event == "route") {
            QSignalSpy routed(console->view(), &QWebEngineView::urlChanged);
            console->view()->page()->runJavaScript(QStringLiteral("location.hash = 'session/s1'"));
            QVERIFY(routed.wait(kPageGuardMs));
            // A round trip through the page: what the route change set off has been told by then.
            bool answered = false;
            console->view()->page()->runJavaScript(QStringLiteral("0"), [&](const QVariant&) { answered = true; });
            QTRY_VERIFY_WITH_TIMEOUT(answered, kPageGuardMs);
            QVERIFY(w.keyboard->isKeyboardHookLoaded() && Platform::isKeyboardGrabActive());
        }
        if (!ends)
            return;
        QTRY_VERIFY_WITH_TIMEOUT(!w.keyboard->isKeyboardHookLoaded() && !Platform::isKeyboardGrabActive(),
            TestSupport::scaledTimeout(20000));

        recorder->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(recorder->hasFocus(), TestSupport::scaledTimeout(20000));
        QVERIFY(runXdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
        QTRY_VERIFY_WITH_TIMEOUT(recorder->keys.contains(Qt::Key_Escape), TestSupport::scaledTimeout(20000));
        QVERIFY(TestSupport::altTabFrom(w.window->winId()));
        QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), TestSupport::scaledTimeout(20000));
    }

    // Ctrl+wheel over the window never reaches the page (it would zoom it); the wheel alone does.
    void ctrlWheelIsSwallowed()
    {
        if (const char* missing = missingForTyping())
            QSKIP(missing);
        Window w;
        auto* recorder = new KeyRecorder();
        w.window->centralWidget()->layout()->addWidget(recorder);
        QVERIFY(w.showActive(w.window));
        recorder->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(recorder->hasFocus() && recorder->width() > 20, TestSupport::scaledTimeout(20000));
        const QPoint centre = recorder->mapTo(w.window, recorder->rect().center());
        QVERIFY(runXdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"),
            QString::number(w.window->winId()), QString::number(centre.x()), QString::number(centre.y()) }));
        QVERIFY(runXdotool({ QStringLiteral("click"), QStringLiteral("4") }));
        QTRY_COMPARE_WITH_TIMEOUT(recorder->wheels, 1, TestSupport::scaledTimeout(20000));

        QVERIFY(runXdotool({ QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"),
            QStringLiteral("4"), QStringLiteral("keyup"), QStringLiteral("ctrl") }));
        // A key typed after it arrives after it: by then the wheel with Ctrl was handled.
        QVERIFY(runXdotool({ QStringLiteral("key"), QStringLiteral("a") }));
        QTRY_VERIFY_WITH_TIMEOUT(recorder->keys.contains(Qt::Key_A), TestSupport::scaledTimeout(20000));
        QCOMPARE(recorder->wheels, 1);
        QVERIFY(runXdotool({ QStringLiteral("click"), QStringLiteral("4") }));
        QTRY_COMPARE_WITH_TIMEOUT(recorder->wheels, 2, TestSupport::scaledTimeout(20000));
    }

    // Typed for real: while the remote side has the keyboard, a session's Alt shortcut does not act in
    // the window and no key reaches its widgets; the keys go to the page instead.
    void typedShortcutDoesNotActLocally()
    {
        if (const char* missing = missingForTyping())
            QSKIP(missing);
        const LiveKeyboardLayout layout;
        Window w;
        Api* api = w.openConsole();
        emit api->userInfoUpdated({ QStringLiteral("u"), QStringLiteral("c"), QStringLiteral("n"),
            QStringLiteral("tech@example.com"), QUrl(), {} });
        emit api->availableAppsReceived({ { QStringLiteral("s1"), QStringLiteral("session"), 1 } });
        QSignalSpy sessionPicked(w.window->menuHub(), &MenuControllerHub::sessionTriggered);
        auto* recorder = new KeyRecorder();
        w.window->centralWidget()->layout()->addWidget(recorder);
        QVERIFY(w.showActive(w.window));
        recorder->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(recorder->hasFocus(), TestSupport::scaledTimeout(20000));

        // The shortcut of the first session entry of the window menu.
        QKeySequence shortcut;
        for (QAction* action : w.window->systemMenu()->findChildren<QAction*>())
            if (action->shortcut().toString().startsWith(QStringLiteral("Alt+")))
                shortcut = action->shortcut();
        QVERIFY(!shortcut.isEmpty());
        const QString typed = shortcut.toString().toLower();

        // Without capture it acts in the window, and the Alt key reaches the focused widget.
        QVERIFY(runXdotool({ QStringLiteral("key"), typed }));
        QTRY_COMPARE_WITH_TIMEOUT(sessionPicked.size(), 1, TestSupport::scaledTimeout(20000));
        QTRY_VERIFY_WITH_TIMEOUT(recorder->keys.contains(Qt::Key_Alt), TestSupport::scaledTimeout(20000));

        w.focusSession();
        QTRY_VERIFY_WITH_TIMEOUT(w.keyboard->isKeyboardHookLoaded(), TestSupport::scaledTimeout(20000));
        recorder->keys.clear();
        w.takePackets();
        QVERIFY(runXdotool({ QStringLiteral("key"), typed }));
        // Alt and the digit, down and up, reach the page; the local events came before the last.
        QList<Packet> packets;
        QTRY_VERIFY_WITH_TIMEOUT((packets += w.takePackets()).size() >= 4, TestSupport::scaledTimeout(20000));
        QCOMPARE(sessionPicked.size(), 1);
        QVERIFY2(recorder->keys.isEmpty(), qPrintable(QString::number(recorder->keys.size())));
    }
};

HALVARD_WEBENGINE_TEST_MAIN(TestMainWindowKeyboard)
#include "test_mainwindowkeyboard.moc"
