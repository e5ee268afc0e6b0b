/*
 * Drives the system menu controller through a real QMenu and reads the outcome back from the
 * actions: texts, enabled and visible flags, shortcuts, roles and style sheet. Each test builds
 * its own Window, where variant 1 gives the full menu and 0 the small one, then works on it
 * through the controller, the services or key presses. Actions are looked up by their "Action"
 * property, which doesn't change with the language, and sub-menus by their translated title. The
 * developer entries hang on an environment variable that is set before the Window is built. The
 * application display name is shared by the whole process, so a test that changes it has to put it
 * back.
 */
#include "menus/systemmenucontroller.h"

#include "menuservices.h"

#include "realkeyboard.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

using Action = IMenuActionController::Action;

namespace {
// Flattens one level of a menu, with "--" for a separator, so that a single compare covers
// wording, order and grouping. Hidden actions are listed too, because QMenu::actions() doesn't
// look at visibility, and a sub-menu shows up as its title only.
QStringList texts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

// The title must be the one in the language now in force, such as "Datei" after a switch to
// German. Tests use the result without a null check, so the title has to exist.
QMenu* subMenu(QMenu* top, const QString& title)
{
    for (QAction* a : top->actions()) {
        if (a->menu() && a->text() == title)
            return a->menu();
    }
    return nullptr;
}

// Searches all descendants of the menu, so entries inside sub-menus are found as well, hidden or
// not. Null means that there is no such entry, and several tests use that to prove absence.
QAction* actionOf(QMenu* top, Action action)
{
    for (QAction* a : top->findChildren<QAction*>()) {
        // A property that was never set reads as 0 through toInt(), which would match an action
        // whose value is 0, so validity is tested first.
        if (a->property("Action").isValid() && a->property("Action").toInt() == int(action))
            return a;
    }
    return nullptr;
}

// The main window's set-up: a window with its system menu and a text field that has the focus.
struct Window
{
    // The layout, field and menu belong to the window and go with it. Nothing is shown here, so
    // tests that only read actions don't have to wait for an active window.
    explicit Window(int variant, PermissionController* permissions = nullptr)
    {
        window.resize(400, 200);
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        layout->addWidget(field);
        menu = new QMenu(&window);
        controller = new SystemMenuController(menu, permissions, &services.theme, &services.languages, variant);
    }
    // Declared ahead of the window so that it is destroyed after it: the controller was given
    // pointers to the theme and the languages, and these must outlive the menu.
    MenuServices services;
    // Needed before any key press, since Qt matches window shortcuts only in the active window.
    // The result is false if activation takes too long, so callers have to check it.
    bool show()
    {
        window.show();
        window.activateWindow();
        field->setFocus();
        return QTest::qWaitForWindowActive(&window, TestSupport::scaledTimeout(5000));
    }
    QWidget window;
    QLineEdit* field = nullptr;
    QMenu* menu = nullptr;
    SystemMenuController* controller = nullptr;
};
} // namespace

class TestSystemMenuController : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the tests. "About Halvard" and "Quit Halvard" in the expected lists are
    // built from this name.
    void initTestCase() { QGuiApplication::setApplicationDisplayName(QStringLiteral("Halvard")); }
    // Qt Test calls this after each test and each data row, also when a check has failed and left
    // the test early, so developer mode can't leak into the next row.
    void cleanup() { qunsetenv("HLVD_DEVELOPER_MODE"); }

    // For a desktop without a tray the full menu takes the tray menu's own entries, after its sub-menus and
    // before "Repair...", in the state the menus were last given (the small menu never does); hidden again
    // they stay out of sight.
    void trayStandIns_data()
    {
        QTest::addColumn<bool>("developer");
        QTest::newRow("user") << false;
        QTest::newRow("developer") << true;
    }
    void trayStandIns()
    {
        QFETCH(bool, developer);
        if (developer)
            qputenv("HLVD_DEVELOPER_MODE", "1");
        Window w(1);
        w.controller->setActionEnabled(Action::SignOut, false);
        w.controller->setTrayStandInsShown(true);
        QStringList top = { "File", "Edit", "Session", "Tools", "View", "Downloads", "--", "Help", "Sign out", "--",
            "Repair..." };
        if (developer)
            top << "--"
                << "Developer";
        QCOMPARE(texts(w.menu), top);
        QVERIFY(!actionOf(w.menu, Action::SignOut)->isEnabled());
        QVERIFY(actionOf(w.menu, Action::Help)->isEnabled());
        QSignalSpy spy(w.controller, qOverload<Action, QVariantMap>(&SystemMenuController::actionTriggered));
        w.controller->setActionEnabled(Action::SignOut, true);
        actionOf(w.menu, Action::SignOut)->trigger();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().at(0).value<Action>(), Action::SignOut);
        w.controller->setTrayStandInsShown(false);
        // Hiding leaves the actions in the menu: actionOf() still finds them and only their
        // visible flag is off.
        for (auto action : { Action::Help, Action::SignOut })
            QVERIFY(!actionOf(w.menu, action)->isVisible());
        // cleanup() runs only at the end of the row, so the variable goes here to have the small
        // menu built without developer mode in both rows.
        qunsetenv("HLVD_DEVELOPER_MODE");

        Window small(0);
        small.controller->setTrayStandInsShown(true);
        QVERIFY(!actionOf(small.menu, Action::SignOut));
    }

    void fullVariantLayout_data()
    {
        QTest::addColumn<bool>("developer");
        QTest::newRow("user") << false;
        QTest::newRow("developer") << true;
    }
    void fullVariantLayout()
    {
        QFETCH(bool, developer);
        if (developer)
            qputenv("HLVD_DEVELOPER_MODE", "1");
        Window w(1);
        QStringList top = { "File", "Edit", "Session", "Tools", "View", "Downloads", "--", "Repair..." };
        if (developer)
            top << "--"
                << "Developer";
        QCOMPARE(texts(w.menu), top);
        // The File sub-menu is the same in both variants; smallVariantLayout() expects this very
        // list.
        QCOMPARE(texts(subMenu(w.menu, "File")),
            (QStringList { "About Halvard", "--", "Preferences...", "--", "Quit Halvard" }));
        QCOMPARE(texts(subMenu(w.menu, "Edit")),
            (QStringList { "Cut", "Copy", "Paste", "--", "Select all", "--", "Search" }));
        // "Join session", "Invite agent" and "Transfer session" start hidden, as
        // stateRolesAndKeysAfterConstruction() checks, yet they are expected here because texts()
        // ignores visibility.
        QCOMPARE(texts(subMenu(w.menu, "Session")),
            (QStringList { "Create new session", "Create new Camera share session", "Join session", "--",
                "Invite agent", "Transfer session", "End session", "--", "Go to Support home" }));
        QCOMPARE(texts(subMenu(w.menu, "Tools")),
            (QStringList { "Chat", "File browser", "Device info", "Notes", "--", "Zeruvev dashboard",
                "Unattended devices", "Go to downloads folder" }));
        QStringList view = { "Actual size", "Scale to fit", "Zoom in", "Zoom out", "Go to Devices", "Go to Support",
            "Go to Helpdesk", "Go to Reporting" };
        if (developer)
            view << "Toggle full screen mode";
        QCOMPARE(texts(subMenu(w.menu, "View")), view);
        QVERIFY(w.controller->downloadsMenu());
        // The accessor gives out the sub-menu that is shown, not a copy, so whatever is added
        // through the pointer appears in the top menu.
        QCOMPARE(w.controller->downloadsMenu(), subMenu(w.menu, "Downloads"));
        QVERIFY(w.controller->downloadsMenu()->actions().isEmpty());
        if (developer) {
            QCOMPARE(
                texts(subMenu(w.menu, "Developer")), (QStringList { "Telemetry Browser", "Initiate OAuth login" }));
            QCOMPARE(actionOf(w.menu, Action::View_ToggleFullScreen)->shortcut(),
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11));
        }
    }

    void smallVariantLayout_data() { fullVariantLayout_data(); }
    void smallVariantLayout()
    {
        QFETCH(bool, developer);
        if (developer)
            qputenv("HLVD_DEVELOPER_MODE", "1");
        Window w(0);
        QStringList top = { "File", "--", "Repair..." };
        if (developer)
            top << "--"
                << "Developer";
        QCOMPARE(texts(w.menu), top);
        QCOMPARE(texts(subMenu(w.menu, "File")),
            (QStringList { "About Halvard", "--", "Preferences...", "--", "Quit Halvard" }));
        // The small menu has no Downloads entry and the accessor returns null, so a caller that
        // serves both variants must test the pointer.
        QVERIFY(!w.controller->downloadsMenu());
        // Session operations have nowhere to go.
        w.controller->addSession(1, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        QVERIFY(!w.controller->hasSession(1));
    }

    void stateRolesAndKeysAfterConstruction()
    {
        Window w(1);
        // No permission controller was passed, and without one camera sharing stays off.
        // cameraShareFollowsPermission() covers the case with one.
        QVERIFY(!actionOf(w.menu, Action::Session_CreateNewCameraShareSession)->isEnabled());
        QVERIFY(!actionOf(w.menu, Action::Session_JoinSession)->isVisible());
        QVERIFY(!actionOf(w.menu, Action::Session_InviteAgent)->isVisible());
        QVERIFY(!actionOf(w.menu, Action::Session_TransferSession)->isVisible());
        // Ending a session is disabled but still visible, while joining, inviting and transferring
        // are hidden altogether.
        QVERIFY(!actionOf(w.menu, Action::Session_EndSession)->isEnabled());
        QVERIFY(actionOf(w.menu, Action::Session_CreateNewSession)->isEnabled());
        // On macOS Qt moves entries to the application menu by guessing from their text, which
        // fails for translated texts. An explicit role makes the place independent of the
        // language.
        QCOMPARE(actionOf(w.menu, Action::AboutApplication)->menuRole(), QAction::ApplicationSpecificRole);
        QCOMPARE(actionOf(w.menu, Action::Preferences)->menuRole(), QAction::ApplicationSpecificRole);
        QCOMPARE(actionOf(w.menu, Action::Repair)->menuRole(), QAction::ApplicationSpecificRole);
        QCOMPARE(actionOf(w.menu, Action::File_Quit)->menuRole(), QAction::QuitRole);
        // The standard keys are compared as the platform defines them, not as literal key
        // combinations, since they differ between systems.
        QCOMPARE(actionOf(w.menu, Action::File_Quit)->shortcut(), QKeySequence(QKeySequence::Quit));
        QCOMPARE(actionOf(w.menu, Action::Edit_Search)->shortcut(), QKeySequence(QKeySequence::Find));
        QCOMPARE(actionOf(w.menu, Action::View_Devices)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_1));
        QCOMPARE(actionOf(w.menu, Action::Tools_Downloads)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_J));
        QVERIFY(actionOf(w.menu, Action::Repair)->shortcut().isEmpty());
        // These two are valid action values without an entry in a fresh full menu;
        // unknownActionIsIgnored() relies on that.
        QVERIFY(!actionOf(w.menu, Action::Tools_SendFile));
        QVERIFY(!actionOf(w.menu, Action::Help));
    }

    void cameraShareFollowsPermission()
    {
        PermissionController permissions;
        // Granted before the menu is built, so the first check shows that the constructor reads
        // the current permissions and doesn't wait for a signal.
        permissions.setCapabilities({ QStringLiteral("camera-share") });
        Window w(1, &permissions);
        QAction* camera = actionOf(w.menu, Action::Session_CreateNewCameraShareSession);
        QAction* create = actionOf(w.menu, Action::Session_CreateNewSession);
        QVERIFY(camera->isEnabled());
        // Switched off by hand, so that a later change of this entry can only come from its own
        // permission.
        w.controller->setActionEnabled(Action::Session_CreateNewSession, false);

        // The signals are emitted directly to test the controller's reaction alone; the capability
        // list in the permission controller isn't changed by this line.
        emit permissions.revoked(PermissionController::CameraShare);
        QVERIFY(!camera->isEnabled());
        emit permissions.granted(PermissionController::CameraShare);
        QVERIFY(camera->isEnabled());
        // Neither permission belongs to one of the two entries: camera sharing must stay enabled
        // and the new session entry disabled.
        emit permissions.granted(PermissionController::RemoteControl);
        emit permissions.revoked(PermissionController::Snapshot);
        QVERIFY(camera->isEnabled());
        QVERIFY(!create->isEnabled());
        // The grant overrides the earlier setActionEnabled(false), so the last call or signal
        // decides.
        emit permissions.granted(PermissionController::AttendedSession);
        QVERIFY(create->isEnabled());

        // A new capability list without camera sharing takes the entry away again.
        permissions.setCapabilities({ QStringLiteral("attended-session") });
        QVERIFY(!camera->isEnabled());
        QVERIFY(create->isEnabled());
    }

    void unknownActionIsIgnored()
    {
        Window w(1);
        // Created after the window, so that only messages from the calls below count. Asking for
        // an action the menu lacks must be silent.
        TestSupport::LogCapture log;
        w.controller->setActionEnabled(Action::Tools_SendFile, true);
        w.controller->setActionVisible(Action::Help, false);
        w.controller->setActionVisible(static_cast<Action>(99), false);
        QVERIFY(log.lines().isEmpty());
        QVERIFY(!actionOf(w.menu, Action::Tools_SendFile));
    }

    void pickReportsAction()
    {
        Window w(0);
        QSignalSpy spy(w.controller, qOverload<Action, QVariantMap>(&SystemMenuController::actionTriggered));
        actionOf(w.menu, Action::File_Quit)->trigger();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<Action>(), Action::File_Quit);
        QVERIFY(spy.at(0).at(1).toMap().isEmpty());
        // Fetched before the property is spoilt, because actionOf() searches by that same
        // property.
        QAction* quit = actionOf(w.menu, Action::File_Quit);
        quit->setProperty("Action", QStringLiteral("not a number"));
        quit->trigger();
        // The property is read again at each pick. A value that can't be turned into a number
        // gives no signal, so the count stays at 1.
        QCOMPARE(spy.count(), 1);
    }

    void keyFiresOnlyWhenEnabledAndVisible()
    {
        Window w(1);
        QSignalSpy spy(w.controller, qOverload<Action, QVariantMap>(&SystemMenuController::actionTriggered));
        QVERIFY(w.show());
        // The menu is never opened here: its shortcuts have to work while it is closed.
        QVERIFY(!w.menu->isVisible());
        // Two presses that must do nothing: first disabled but visible, then enabled but hidden.
        // The zero count covers both, and the third press, with both flags on, proves that the key
        // itself works.
        w.controller->setActionEnabled(Action::Session_CreateNewSession, false);
        QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
        w.controller->setActionEnabled(Action::Session_CreateNewSession, true);
        w.controller->setActionVisible(Action::Session_CreateNewSession, false);
        QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(spy.count(), 0);
        w.controller->setActionVisible(Action::Session_CreateNewSession, true);
        QTest::keyClick(&w.window, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<Action>(), Action::Session_CreateNewSession);
        QVERIFY(spy.at(0).at(1).toMap().isEmpty());

        // "End session" starts disabled, so the first press leaves the count at 1, and only the
        // press after enabling raises it to 2.
        QTest::keyClick(&w.window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(spy.count(), 1);
        w.controller->setActionEnabled(Action::Session_EndSession, true);
        QTest::keyClick(&w.window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).value<Action>(), Action::Session_EndSession);
    }

    void sessionPickIsReported()
    {
        Window w(1);
        QSignalSpy spy(w.controller, &SystemMenuController::sessionTriggered);
        w.controller->addSession(4, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        QVERIFY(w.controller->hasSession(4));
        QMenu* session = subMenu(w.menu, "Session");
        // Session entries come after the fixed ones, so the only session is the last action of the
        // sub-menu.
        QAction* entry = session->actions().last();
        QCOMPARE(entry->text(), QStringLiteral("Customer Session (Idle)"));
        QCOMPARE(entry->shortcut(), QKeySequence(QStringLiteral("Alt+0")));
        entry->trigger();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 4);
        // The picked session is marked with a check here; the tray menu's session entries aren't
        // checkable.
        QVERIFY(entry->isChecked());
        QVERIFY(w.show());
        // Session 2 takes over Alt+0, which session 4 held until now. A shortcut therefore doesn't
        // stay with a session, and the same key now reports 2.
        w.controller->addSession(2, SessionTitle::Zeruvev, SessionState::Idle, ISessionMenuController::Decorated);
        QTest::keyClick(&w.window, Qt::Key_0, Qt::AltModifier);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toInt(), 2);
    }

    void styleFollowsTheTheme()
    {
        Window w(1);
        QVERIFY(w.menu->styleSheet().isEmpty());
        // The sheet is still empty right after construction and arrives through the event loop, so
        // this has to wait rather than compare at once.
        QTRY_VERIFY_WITH_TIMEOUT(!w.menu->styleSheet().isEmpty(), TestSupport::scaledTimeout(5000));
        const QString light = w.menu->styleSheet();
        // The fourth number of each colour is its opacity out of 255: 127 is about half, 76 about
        // 30 percent and 25 about 10 percent.
        QVERIFY2(
            light.contains(QLatin1String("QMenu { background-color: rgba(255,255,255,255); color: rgba(0,0,0,255); "
                                         "border: 1px solid rgba(88,121,143,127); }")),
            qPrintable(light));
        QVERIFY(light.contains(QLatin1String("QMenu::item:selected { background-color: rgba(88,121,143,25); }")));
        QVERIFY(light.contains(QLatin1String("QMenu::item:disabled { color: rgba(0,0,0,76); }")));
        QVERIFY(light.contains(QLatin1String("QMenu::separator { height: 1px; background: rgba(88,121,143,127); }")));
        QVERIFY(light.contains(QLatin1String("padding: 5px 25px 5px 20px; min-width: 100px;")));
        QVERIFY(light.contains(QLatin1String("QMenu::indicator { width: 13px; height: 13px; }")));
        // Sub-menus take the top menu's sheet over.
        QVERIFY(subMenu(w.menu, "View")->styleSheet().isEmpty());

        w.services.theme.setDarkModeEnabled(true);
        // No wait here: once the first sheet is in place, a theme change is applied before
        // setDarkModeEnabled() returns.
        QVERIFY(w.menu->styleSheet().contains(
            QLatin1String("QMenu { background-color: rgba(0,0,0,255); color: rgba(255,255,255,255);")));
    }

    void languageChangeRetranslates()
    {
        Window w(1);
        w.controller->addSession(
            3, SessionTitle::Customer, SessionState::RemoteControl, ISessionMenuController::Decorated);
        // Changed ahead of the language, because the texts take in the current name when they are
        // translated again.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Halvard Pro"));
        w.services.languages.setLanguage(Language::DeDe);
        QCOMPARE(texts(w.menu),
            (QStringList {
                "Datei", "Bearbeiten", "Sitzung", "Werkzeuge", "Ansicht", "Downloads", "--", "Reparieren..." }));
        QCOMPARE(texts(subMenu(w.menu, "Datei")),
            (QStringList { "Über Halvard Pro", "--", "Einstellungen...", "--", "Halvard Pro beenden" }));
        QCOMPARE(texts(subMenu(w.menu, "Sitzung")).last(), QStringLiteral("Sitzung Kunde (Fernsteuerung)"));
        QCOMPARE(subMenu(w.menu, "Ansicht")->actions().first()->text(), QStringLiteral("Originalgröße"));
        QCOMPARE(w.controller->downloadsMenu()->title(), QStringLiteral("Downloads"));

        w.services.languages.setLanguage(Language::FrFr);
        // The German title equals the English one and can't show a change by itself; the French
        // one proves that this title is translated too.
        QCOMPARE(w.controller->downloadsMenu()->title(), QStringLiteral("Téléchargements"));
        QCOMPARE(texts(subMenu(w.menu, "Session")).last(), QStringLiteral("Session Client (Contrôle à distance)"));
        // Put back for the tests that follow, which expect "Halvard"; cleanup() doesn't touch the
        // name.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Halvard"));
        w.services.languages.setLanguage(Language::EnUs);
        QCOMPARE(texts(subMenu(w.menu, "File")).first(), QStringLiteral("About Halvard"));
    }

    void viewKeysUnderRealTyping()
    {
        // Shift+1..4 are printable keys: typed into a text field they must reach the field.
        Window w(1);
        // Sends keys through the X server, so they take the same way as a user's typing, unlike
        // QTest::keyClick(), which makes the events inside the process.
        RealKeyboard keyboard;
        if (!keyboard.isAvailable())
            QSKIP("no X server with the XTest extension");
        QSignalSpy spy(w.controller, qOverload<Action, QVariantMap>(&SystemMenuController::actionTriggered));
        QVERIFY(w.show());
        QVERIFY(w.field->hasFocus());
        // A focused QLineEdit claims printable keys before Qt looks for a shortcut, so Shift+1
        // becomes text although it is also the key of "Go to Devices".
        keyboard.type(0x31, true); // Shift+1
        keyboard.type(0x32, true);
        keyboard.type(0x61); // a
        // The keys arrive later through the event loop. Only when all three characters are in the
        // field does an action count of zero mean anything.
        QTRY_COMPARE_WITH_TIMEOUT(w.field->text().size(), 3, TestSupport::scaledTimeout(5000));
        qInfo() << "typed into the field:" << w.field->text() << "actions:" << spy.count();
        // Shift+1 and Shift+2 give "!" and "@" on a US keyboard layout, which this test takes for
        // granted.
        QCOMPARE(w.field->text(), QStringLiteral("!@a"));
        QCOMPARE(spy.count(), 0);

        // Without a text field in focus the same keys reach the menu's actions.
        w.field->clearFocus();
        w.window.setFocus();
        // Shift+3 belongs to the third "Go to" entry: Devices, Support, Helpdesk.
        keyboard.type(0x33, true);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, TestSupport::scaledTimeout(5000));
        QCOMPARE(spy.at(0).at(0).value<Action>(), Action::View_Helpdesk);
    }
};

// The .moc file is included below because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same file.
HALVARD_TEST_MAIN(TestSystemMenuController)
#include "test_systemmenucontroller.moc"
