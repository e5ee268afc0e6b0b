// The main window's actions: menu picks, session-menu picks and forwarded command-line actions
// become commands to the console page; the session tools follow the current session; links and
// windows that the page opens; the reactions to settings.
#include "channel/sessionsapicontroller.h"
#include "core/appsettings.h"
#include "keyboard/hostkeystatemachine.h"
#include "keyboard/keyboardclient.h"
#include "mainwindow/mainwindow.h"
#include "menus/menucontrollerhub.h"
#include "telemetry/collector.h"
#include "telemetry/eventtypes.h"
#include "telemetry/telemetrybrowser.h"
#include "theme/pellartheme.h"
#include "webconsole/mdmwebwindow.h"
#include "webconsole/webwindow.h"
#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"
#include "webconsole/zeruvev.h"
#include "widgets/pellaraboutdialog.h"

#include "mainwindowfixture.h"
#include "support/dialoganswerer.h"
#include "support/fakedialogfactory.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "tools/devbackendfixture.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QScopeGuard>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <functional>

using namespace MainWindowTest;
using A = IMenuActionController;

namespace {

// broughtToFront() counts log lines that hold this text, and the tests take that count as the
// proof that the window was raised. If the window's log message is reworded, the expected counts
// of 1 turn into 0.
const QString BroughtToFront = QStringLiteral("bringing to front");

// Counts the matching messages held by the capture. The tests start or clear the capture after the
// window is set up, so raising done during set-up is not counted.
int broughtToFront(const TestSupport::LogCapture& log)
{
    return int(log.messages().filter(BroughtToFront).size());
}

// Records the enabled and visible states that a main window's menu hub passes on, from before the
// window sets its start-up states. The window makes its hub and sets those states within its
// constructor, so the recorder joins the hub as one more menu at the first event that reaches the
// window once the hub is there: the window builds more of its parts before it sets up its menus.
class StartingMenuRecorder : public AbstractMenuActionController
{
public:
    // The filter sits on the application object, so it sees events for objects that do not exist
    // yet. A recorder must therefore be made before its window, because the window fills its hub
    // inside its constructor.
    StartingMenuRecorder() { qApp->installEventFilter(this); }
    // Removes the filter in case no hub was ever met. After a successful join it is already gone,
    // and removing it a second time has no effect.
    ~StartingMenuRecorder() override { qApp->removeEventFilter(this); }

    // Both setters pass through note() into one list, so the order between enabling and hiding is
    // kept as well as the order within each kind.
    void setActionEnabled(Action action, bool enabled) override { note(QStringLiteral("Enabled"), action, enabled); }
    void setActionVisible(Action action, bool visible) override { note(QStringLiteral("Visible"), action, visible); }
    bool joined() const { return m_joined; }

    QStringList calls;

protected:
    // Runs for events of the whole application until the hub is found. The cast yields null for
    // other objects, and also for a window whose base class constructors are still running, since
    // it is not yet a MainWindow then.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window's hub is its direct child; one that is still being made is no hub yet.
        if (!m_joined && qobject_cast<MainWindow*>(watched)) {
            if (auto* hub = watched->findChild<MenuControllerHub*>(QString(), Qt::FindDirectChildrenOnly)) {
                hub->addControllers({ QPointer<AbstractMenuActionController>(this) });
                // From here on the hub calls the recorder directly, so the search must not run
                // again: a second join would record each call twice.
                m_joined = true;
                // Qt allows an event filter to be removed while it is running, so this is fine in
                // the middle of the event being handled.
                qApp->removeEventFilter(this);
            }
        }
        // The recorder itself consumes no event. Whether the event goes on to the window is left
        // to the base class.
        return AbstractMenuActionController::eventFilter(watched, event);
    }

private:
    // Builds the text that startingMenus_data() writes out for comparison. With "Enabled" and
    // false the result begins "setActionEnabled: action=", then comes the action's name, then ",
    // enabled=false". A change of this format has to be made in both places.
    void note(const QString& what, Action action, bool on)
    {
        const QString state = on ? QStringLiteral("true") : QStringLiteral("false");
        calls.append(QStringLiteral("setAction%1: action=%2, %3=%4").arg(what, actionName(action), what.toLower(), state));
    }

    bool m_joined = false;
};

// A console whose page announced one support session, "s1" (menu number 2), and activated it.
struct SessionWindow : Window
{
    // openConsole() needs the finished Window base, and the recorder needs the console's api.
    // Members are initialised in the order of their declaration, so api has to stay declared
    // before recorder.
    SessionWindow()
        : api(openConsole())
        , recorder(api)
    {
        // Makes the window count as signed in, which the signed-in rows of supportHomeAction()
        // check through isLoggedIn() without any further step.
        emit api->userInfoUpdated({ QStringLiteral("u"), QStringLiteral("c"), QStringLiteral("n"),
            QStringLiteral("tech@example.com"), QUrl(), {} });
        // goneSessionsLeaveTheMenus(), sessionMenu() and ipcActions() address "s1" by the number
        // 2, so a change to the apps announced here can break them.
        emit api->availableAppsReceived({ app(QStringLiteral("support"), QStringLiteral("support")),
            app(QStringLiteral("s1"), QStringLiteral("session")) });
        emit api->appActivated(QStringLiteral("s1"), QStringLiteral("session"));
        // Drops whatever the set-up itself sent. Tests can then compare the whole list of commands
        // and so prove that nothing extra went to the page.
        recorder.commands.clear();
    }

    Api* api;
    CommandRecorder recorder;
};

// Hands every URL the desktop would open to a recorder, for the schemes a test may meet.
struct DesktopHandlers
{
    // URL handlers are registered for the whole process, by scheme, and call the recorder's slot
    // by its name "open". A URL of a scheme outside the list would still go to the real desktop.
    DesktopHandlers()
    {
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    }
    // Takes the process-wide registration back, so that a later test without this helper does not
    // find its URLs handed to an old recorder.
    ~DesktopHandlers()
    {
        for (const QString& scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    const QStringList schemes { QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("mailto"),
        QStringLiteral("file") };
    LinkRecorder recorder;
};

// The widgets of one type among the given ones.
template <typename T, typename Widgets> QList<T*> ofType(const Widgets& widgets)
{
    // Keeps the order of the given widgets. The cast accepts subclasses too, so an object can turn
    // up in the list for its own type and in the list for its base type.
    QList<T*> result;
    for (QWidget* widget : widgets)
        if (auto* typed = dynamic_cast<T*>(widget))
            result.append(typed);
    return result;
}

// An MDM window is counted here as well: mdmWindowIsOpenedOnce() expects 2 after opening one MDM
// window and one popup.
QList<WebWindow*> webWindows(MainWindow* window)
{
    return ofType<WebWindow>(window->webWindowRegistry()->windows());
}

QList<MdmWebWindow*> mdmWindows(MainWindow* window)
{
    return ofType<MdmWebWindow>(window->webWindowRegistry()->windows());
}

// The metadata of the stored application events of one type, read over a raw connection: a
// collector that does not sample stores its events under no run.
QList<Telemetry::Metadata> storedApplicationEvents(const QString& folder, Telemetry::ApplicationEventType type)
{
    // The inner block ends the life of the queries and the connection handle before
    // removeDatabase() runs. Qt complains about a connection that is still in use if a handle is
    // left when it is removed.
    QList<Telemetry::Metadata> found;
    {
        // A connection name of its own keeps this reader apart from the default connection and
        // from any that the collector opened.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(folder + QStringLiteral("/telemetry.db"));
        raw.open();
        QSqlQuery events(raw);
        // The placeholders are filled by position, the event type first and the application
        // event's value second. Ordering by id makes the result comparable as a list.
        events.prepare(QStringLiteral("SELECT id FROM events WHERE event_type = ? AND value = ? ORDER BY id"));
        events.addBindValue(qlonglong(Telemetry::EventType::ApplicationEvent));
        events.addBindValue(qlonglong(type));
        events.exec();
        while (events.next()) {
            // A second query object is needed because the outer one is still being stepped
            // through. Running the metadata statement on it would discard the remaining events.
            QSqlQuery metadata(raw);
            metadata.prepare(QStringLiteral("SELECT key, value FROM metadata WHERE event_id = ? ORDER BY id"));
            metadata.addBindValue(events.value(0));
            metadata.exec();
            Telemetry::Metadata entry;
            while (metadata.next())
                entry.emplace(metadata.value(0).toString(), metadata.value(1).toString());
            // Appended even when the event has no metadata, so the length of the result is the
            // number of matching events.
            found.append(entry);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return found;
}

// Goes through all top-level widgets of the application, hidden ones included. A browser that was
// closed but not deleted is still found, which lets the test tell reuse from a second instance.
QList<TelemetryBrowser*> telemetryBrowsers()
{
    return ofType<TelemetryBrowser>(QApplication::topLevelWidgets());
}

// Answers the repair question with "no repair", recording that it was asked.
class RepairQuestion : public TestSupport::FakeDialogFactory
{
public:
    // Lives in the factory and not in the dialog, so that the count can still be read after the
    // dialog has been destroyed.
    int asked = 0;

    std::unique_ptr<IRepairDialog> createRepairDialog(DialogParent, QWidget*) override
    {
        // The dialog holds a reference to the factory's counter, so the factory has to outlive
        // each dialog it made. The test declares the factory before the window for that reason.
        struct Dialog : IRepairDialog
        {
            // The parameter has the same name as the member. In the initialiser the name outside
            // the brackets is the member and the one inside is the parameter.
            explicit Dialog(int& asked)
                : asked(asked)
            {
            }
            bool exec() override
            {
                // Counts when the dialog is run, not when it is made, so a dialog that is created
                // but never shown leaves the count at 0.
                ++asked;
                return false;
            }
            Choice choice() const override { return Choice::None; }
            int& asked;
        };
        return std::make_unique<Dialog>(asked);
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix "_data" supplies the rows
// for its partner. Windows are locals of the test functions, so each row starts with a new window
// and no row may rely on what an earlier one did.
class TestMainWindowActions : public QObject
{
    Q_OBJECT

private slots:
    // Each menu action that speaks to the page sends exactly its one command, about the current
    // session, and brings the window to the front.
    void menuActionsSendTheirCommand_data()
    {
        // For each row: the action picked, the type of the one command expected, and one field of
        // that command with its value. An empty field name means that no field is checked.
        QTest::addColumn<A::Action>("action");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        const QString sw = QStringLiteral("switch-to-app");
        const QString toolbar = QStringLiteral("support-session-trigger-toolbar-action");
        const QString panel = QStringLiteral("support-session-select-panel");
        const QString appField = QStringLiteral("app");
        const QString actionField = QStringLiteral("action");
        const QString panelField = QStringLiteral("panel");
        QTest::newRow("ViewUnattendedDevices") << A::ViewUnattendedDevices << sw << appField << "lit-devices";
        QTest::newRow("Session_SupportHome") << A::Session_SupportHome << sw << appField << "support";
        // Several menu entries lead to the same app. This one and Session_SupportHome both go to
        // "support", and three entries go to "lit-devices", so the command alone does not tell
        // which entry was picked.
        QTest::newRow("Tools_ShowDashboard") << A::Tools_ShowDashboard << sw << appField << "support";
        QTest::newRow("Tools_ShowDeviceList") << A::Tools_ShowDeviceList << sw << appField << "lit-devices";
        QTest::newRow("View_Devices") << A::View_Devices << sw << appField << "lit-devices";
        QTest::newRow("View_Support") << A::View_Support << sw << appField << "support";
        QTest::newRow("View_Helpdesk") << A::View_Helpdesk << sw << appField << "helpdesk";
        QTest::newRow("View_Reporting") << A::View_Reporting << sw << appField << "reporting";
        QTest::newRow("Session_JoinSession") << A::Session_JoinSession << toolbar << actionField << "JoinSession";
        QTest::newRow("Session_InviteAgent") << A::Session_InviteAgent << toolbar << actionField << "InviteAgent";
        QTest::newRow("Session_TransferSession")
            << A::Session_TransferSession << toolbar << actionField << "TransferSession";
        QTest::newRow("Tools_ToggleClipboardSync")
            << A::Tools_ToggleClipboardSync << toolbar << actionField << "ToggleClipboardSync";
        QTest::newRow("Tools_SwitchMonitor") << A::Tools_SwitchMonitor << toolbar << actionField << "SwitchMonitor";
        QTest::newRow("Tools_AddDevice") << A::Tools_AddDevice << toolbar << actionField << "AddDevice";
        QTest::newRow("Tools_TurnOnAdminMode")
            << A::Tools_TurnOnAdminMode << toolbar << actionField << "TurnOnAdminMode";
        QTest::newRow("Tools_RebootDevice") << A::Tools_RebootDevice << toolbar << actionField << "RebootDevice";
        QTest::newRow("Tools_SendFile") << A::Tools_SendFile << toolbar << actionField << "SendFile";
        QTest::newRow("Tools_CreateSnapshot") << A::Tools_CreateSnapshot << toolbar << actionField << "CreateSnapshot";
        // The page's name for an action can differ from the menu's: this one is sent as
        // "ShareAgentScreen", and View_ScaleToFit as "ZoomToFit". The expected values are
        // therefore written out instead of being derived from the action's name.
        QTest::newRow("Tools_ShareYourScreen")
            << A::Tools_ShareYourScreen << toolbar << actionField << "ShareAgentScreen";
        QTest::newRow("View_ActualSize") << A::View_ActualSize << toolbar << actionField << "ZoomToActualSize";
        QTest::newRow("View_ScaleToFit") << A::View_ScaleToFit << toolbar << actionField << "ZoomToFit";
        QTest::newRow("View_ZoomIn") << A::View_ZoomIn << toolbar << actionField << "ZoomIn";
        QTest::newRow("View_ZoomOut") << A::View_ZoomOut << toolbar << actionField << "ZoomOut";
        QTest::newRow("Tools_Chat") << A::Tools_Chat << panel << panelField << "Chat";
        QTest::newRow("Tools_FileBrowser") << A::Tools_FileBrowser << panel << panelField << "FileBrowser";
        QTest::newRow("Tools_DeviceInfo") << A::Tools_DeviceInfo << panel << panelField << "DeviceInfo";
        QTest::newRow("Tools_Notes") << A::Tools_Notes << panel << panelField << "Notes";
        // The value is the id of the session that SessionWindow activated, not a fixed word of the
        // protocol.
        QTest::newRow("Session_EndSession") << A::Session_EndSession << "support-session-end"
                                            << "id"
                                            << "s1";
        QTest::newRow("Edit_Search") << A::Edit_Search << "focus-search-field" << QString() << QString();
    }
    void menuActionsSendTheirCommand()
    {
        QFETCH(A::Action, action);
        QFETCH(QString, type);
        QFETCH(QString, field);
        QFETCH(QString, value);
        SessionWindow w;
        // Created after the window, so that messages from opening the console and activating the
        // session stay out of the count below.
        TestSupport::LogCapture log;
        // Emitting the hub's signal takes the place of a click in a menu. The results are read
        // without an event loop in between, so the command has to be sent within this call.
        emit w.window->menuHub()->actionTriggered(action);
        // Comparing the complete list catches a missing command, a second one and a wrong type at
        // once. It also guards first() below, since a failed comparison leaves the function.
        QCOMPARE(w.recorder.types(), QStringList { type });
        const QJsonObject command = w.recorder.commands.first();
        if (!field.isEmpty())
            QCOMPARE(command.value(field).toString(), value);
        // Session commands name the console's current session.
        if (type.startsWith(QLatin1String("support-session")))
            QCOMPARE(command.value(QStringLiteral("id")).toString(), QStringLiteral("s1"));
        QCOMPARE(broughtToFront(log), 1);
    }

    // Without a console the page actions are dropped; the window still comes to the front.
    void actionsWithoutAConsole_data()
    {
        QTest::addColumn<A::Action>("action");
        // Tells whether the row must log that there is no active console. Rows with false require
        // that the message is absent, not merely that nobody looked.
        QTest::addColumn<bool>("nullConsoleWarning");
        QTest::addColumn<QString>("notice");
        QTest::newRow("Tools_Chat") << A::Tools_Chat << false << QString();
        QTest::newRow("View_Support") << A::View_Support << false << QString();
        // Signed out as well: the technician hears what to do first.
        QTest::newRow("Session_CreateNewSession")
            << A::Session_CreateNewSession << false
            << "Session not created: Please sign in first, then create the session again.";
        QTest::newRow("Edit_Search") << A::Edit_Search << false << QString();
        // Ending a session is the one row here that both logs the missing console and tells the
        // user about it.
        QTest::newRow("Session_EndSession")
            << A::Session_EndSession << true << "Session not ended: The console is not open.";
    }
    void actionsWithoutAConsole()
    {
        QFETCH(A::Action, action);
        QFETCH(bool, nullConsoleWarning);
        QFETCH(QString, notice);
        // openConsole() is deliberately not called, so the window has neither a console nor a
        // signed-in user.
        Window w;
        QStringList notices;
        // The sink has to be in place before the action is triggered. It joins title and text, as
        // in "Session not ended: The console is not open.", so that one string covers both.
        w.window->setNoticeSink([&](const QString& title, const QString& text, QSystemTrayIcon::MessageIcon, int) {
            notices.append(title + QStringLiteral(": ") + text);
        });
        TestSupport::LogCapture log;
        emit w.window->menuHub()->actionTriggered(action);
        QCOMPARE(broughtToFront(log), 1);
        // Compares the presence of the message with the flag, so the test fails on an unexpected
        // warning as well as on a missing one.
        QCOMPARE(log.contains(QStringLiteral("endSessionInActiveZeruvev: active console is null")), nullConsoleWarning);
        // A request that cannot be carried out says so.
        QCOMPARE(notices, notice.isEmpty() ? QStringList() : QStringList { notice });
    }

    // Every action brings the window to the front, even one without an effect here, except the
    // telemetry browser, which opens (once) without raising the console.
    void telemetryBrowserOpensWithoutRaisingTheWindow()
    {
        Window w;
        TestSupport::LogCapture log;
        emit w.window->menuHub()->actionTriggered(A::CheckForUpdates);
        QCOMPARE(broughtToFront(log), 1);
        // Forgets the line that the first action produced, so that the 0 expected below speaks for
        // the two browser picks alone.
        log.clear();

        // Picked twice in a row: the second pick has to find the existing browser, which the count
        // of 1 below confirms.
        emit w.window->menuHub()->actionTriggered(A::Developer_TelemetryBrowser);
        emit w.window->menuHub()->actionTriggered(A::Developer_TelemetryBrowser);
        QCOMPARE(broughtToFront(log), 0);
        const QList<TelemetryBrowser*> browsers = telemetryBrowsers();
        QCOMPARE(browsers.size(), 1);
        QVERIFY(browsers.first()->isVisible());

        // Closing only hides it; the next pick shows the same browser again.
        QPointer<TelemetryBrowser> browser = browsers.first();
        browser->close();
        emit w.window->menuHub()->actionTriggered(A::Developer_TelemetryBrowser);
        // The guarded pointer becomes null if the browser is deleted, so this proves that the same
        // object is shown again and not a replacement.
        QVERIFY(browser && browser->isVisible());
        QCOMPARE(telemetryBrowsers().size(), 1);

        // The window takes its browser with it.
        delete w.window.data();
        QVERIFY(!browser);
    }

    void windowsAndPagesOfTheMenu()
    {
        // Declared before the window, so the handlers are still registered while the window is
        // being destroyed.
        DesktopHandlers desktop;
        Window w;
        emit w.window->menuHub()->actionTriggered(A::AboutApplication);
        QVERIFY(w.window->findChild<PellarAboutDialog*>()->isVisible());
        emit w.window->menuHub()->actionTriggered(A::Preferences);
        QVERIFY(w.settingsDialog->isVisible());

        emit w.window->menuHub()->actionTriggered(A::Help);
        emit w.window->menuHub()->actionTriggered(A::Tools_Downloads);
        // The order of the URLs follows the order of the two picks, and the size check has to come
        // first because at() must not be called out of range.
        QCOMPARE(desktop.recorder.urls.size(), 2);
        // Checks the scheme and not the full address, so the help page may move without breaking
        // the test.
        QCOMPARE(desktop.recorder.urls.at(0).scheme(), QStringLiteral("https"));
        QCOMPARE(desktop.recorder.urls.at(1), QUrl::fromLocalFile(w.settings->downloadsFolderPath()));
    }

    void signOutThenQuit()
    {
        // The profile is given a pointer to the blocker below, so the blocker is declared first
        // and destroyed after the window.
        RequestBlocker blocker;
        SessionWindow w;
        w.window->webProfile()->setUrlRequestInterceptor(&blocker);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window, TestSupport::scaledTimeout(5000)));
        emit w.window->menuHub()->actionTriggered(A::SignOut);
        // The expected address is derived from the site setting by the window's own function, so
        // the test does not depend on which site is configured.
        const QUrl signOut = MainWindow::signOutUrl(w.settings->site.value());
        // The page sends its request asynchronously. The wait ends as soon as the blocker has seen
        // the address, and the limit only matters when it never comes.
        QVERIFY(QTest::qWaitFor([&] { return blocker.urls().contains(signOut); }, TestSupport::scaledTimeout(30000)));

        emit w.window->menuHub()->actionTriggered(A::File_Quit);
        // Quitting counts as done when the window object is gone. The fixture's guarded pointer
        // turns null at that moment, while a window that was merely hidden would let the wait run
        // out.
        QVERIFY(QTest::qWaitFor([&] { return w.window.isNull(); }, TestSupport::scaledTimeout(30000)));
    }

    void repairAsksThroughTheDialogFactory()
    {
        RepairQuestion dialogs;
        // The factory is passed in at construction, so the window asks the counting dialog instead
        // of opening a real one that would block the test.
        Window w(QString(), nullptr, &dialogs);
        emit w.window->menuHub()->actionTriggered(A::Repair);
        QCOMPARE(dialogs.asked, 1);
    }

    // A session made from the menu or by a second instance is created at the sessions back end,
    // and the page switches to it once it announces the session too.
    void newSessionIsCreatedAndOpened_data()
    {
        // The two flags choose the way in and the kind of session. The second instance has only
        // one row, since its action "CreateNewSession" is checked for an attended session alone.
        QTest::addColumn<bool>("fromIpc");
        QTest::addColumn<bool>("cameraShare");
        QTest::newRow("menu") << false << false;
        QTest::newRow("menu, camera share") << false << true;
        QTest::newRow("second instance") << true << false;
    }
    void newSessionIsCreatedAndOpened()
    {
        QFETCH(bool, fromIpc);
        QFETCH(bool, cameraShare);
        TestSupport::DevBackendFixture backend;
        QVERIFY(backend.start());
        // The variable belongs to the whole process. The guard on the next line removes it again
        // even when a failed check returns early, so it does not leak into other tests.
        qputenv("HLVD_DEVELOPER_MODE", "1");
        const auto developerMode = qScopeGuard([] { qunsetenv("HLVD_DEVELOPER_MODE"); });
        SessionWindow w;
        w.settings->accessToken.setValue(QStringLiteral("page.access.token"));
        // The back end picks its port at run time, so the address can only be put together after
        // start() has succeeded.
        w.settings->sessionsApiEndpointUrl.setValue(
            QStringLiteral("http://localhost:%1/api/sessions").arg(backend.port()));
        SessionsApiController* rest = w.window->activeZeruvev()->sessionsApiController.get();
        // The spy has to exist before the action is triggered, or a quick answer could be missed.
        QSignalSpy created(rest, &SessionsApiController::sessionCreated);
        TestSupport::LogCapture log;

        if (fromIpc)
            w.window->onIpcActionTriggered(QStringLiteral("CreateNewSession"), {});
        else
            emit w.window->menuHub()->actionTriggered(
                cameraShare ? A::Session_CreateNewCameraShareSession : A::Session_CreateNewSession);
        // Checked right after the trigger and before any waiting: the kind of session is already
        // settled when the request is made, whatever the back end answers.
        QVERIFY(log.contains(cameraShare ? QStringLiteral("createSession: type=CameraShare")
                                         : QStringLiteral("createSession: type=Attended")));
        QVERIFY(QTest::qWaitFor([&] { return created.size() == 1; }, TestSupport::scaledTimeout(30000)));
        // The first argument of the first recorded signal is the id that the back end assigned. It
        // is not known in advance, so the rest of the test works with this value.
        const QString sessionId = created.first().first().toString();
        // Plays the page's part. The window already knows the id from the back end, and this
        // announcement is the second half that the switch waits for.
        emit w.api->appCreated(app(sessionId, QStringLiteral("session")));

        // From the menu the page gets one switch, to the new session. From a second instance it
        // gets two: first to "support", then to the new session.
        QStringList expected;
        if (fromIpc)
            expected << QStringLiteral("switch-to-app");
        expected << QStringLiteral("switch-to-app");
        QCOMPARE(w.recorder.types(), expected);
        if (fromIpc)
            QCOMPARE(w.recorder.commands.first().value(QStringLiteral("app")).toString(), QStringLiteral("support"));
        // The last command is the switch to the new session in every row. In the menu rows it is
        // also the first.
        QCOMPARE(w.recorder.commands.last().value(QStringLiteral("app")).toString(), sessionId);
    }

    // A session that could not be created is explained to the technician and logged as a warning.
    void failedSessionCreationIsReported_data()
    {
        // The endpoint's "%1" is the stand-in's port.
        QTest::addColumn<QString>("endpoint");
        // A part of the notice's text, enough to tell the causes apart without fixing the whole
        // wording.
        QTest::addColumn<QString>("said");
        // The last part of the path selects the failure that the back end plays, so the client
        // code under test is the same for the first three rows.
        QTest::newRow("error status") << "http://localhost:%1/api/sessions/error"
                                      << "could not be reached: HTTP 500";
        QTest::newRow("token refused") << "http://localhost:%1/api/sessions/unauthorized"
                                       << "did not accept the sign-in";
        QTest::newRow("no session id") << "http://localhost:%1/api/sessions/no-id"
                                       << "could not be read";
        // This row fails because of the host and not because of an answer. The address still
        // carries "%1" because the test fills in the port for every row.
        QTest::newRow("endpoint not allowed") << "http://sessions.example.org:%1/api/sessions"
                                              << "no usable address";
    }
    void failedSessionCreationIsReported()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, said);
        TestSupport::DevBackendFixture backend;
        QVERIFY(backend.start());
        qputenv("HLVD_DEVELOPER_MODE", "1");
        const auto developerMode = qScopeGuard([] { qunsetenv("HLVD_DEVELOPER_MODE"); });
        SessionWindow w;
        QList<QStringList> notices;
        // Stores the icon as a word beside title and text, so that a notice shown with any other
        // icon ends up with an empty third entry and fails the check below.
        w.window->setNoticeSink([&](const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int) {
            notices.append({ title, text, icon == QSystemTrayIcon::Warning ? QStringLiteral("warning") : QString() });
        });
        w.settings->accessToken.setValue(QStringLiteral("page.access.token"));
        w.settings->sessionsApiEndpointUrl.setValue(endpoint.arg(backend.port()));
        TestSupport::LogCapture log;

        emit w.window->menuHub()->actionTriggered(A::Session_CreateNewSession);
        QVERIFY(QTest::qWaitFor([&] { return !notices.isEmpty(); }, TestSupport::scaledTimeout(30000)));
        // One failure must lead to exactly one notice. The wait above ends at the first one, so a
        // second that was raised together with it would show up here.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().at(0), QStringLiteral("Session not created"));
        QVERIFY2(notices.first().at(1).contains(said), qPrintable(notices.first().at(1)));
        QCOMPARE(notices.first().at(2), QStringLiteral("warning"));
        const QList<TestSupport::LogLine> lines = log.lines();
        // Level and text have to match on the same line. A plain search for the text would also
        // accept a message logged at another level.
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const TestSupport::LogLine& line) {
            return line.type == QtWarningMsg && line.message.startsWith(QStringLiteral("session creation failed:"));
        }));
    }

    // Sessions that the page no longer has leave every menu; with the current one go the actions on it.
    void goneSessionsLeaveTheMenus_data()
    {
        // The page can lose its sessions in two ways: it removes one by name, or a new page
        // connects and the old list no longer holds. Both have to leave the same state behind.
        QTest::addColumn<bool>("pageReplaced");
        QTest::newRow("current session removed") << false;
        QTest::newRow("page's channel replaced") << true;
    }
    void goneSessionsLeaveTheMenus()
    {
        QFETCH(bool, pageReplaced);
        SessionWindow w;
        // Switches the session's actions on first. Without this the checks for disabled actions
        // further down would pass even if the removal did nothing to them.
        emit w.api->sessionStateChanged(QStringLiteral("s1"), Api::SessionState::RCRunning);
        QVERIFY(w.actionEnabled(A::Session_EndSession));
        QVERIFY(w.window->menuHub()->hasSession(2));

        if (pageReplaced)
            emit w.api->connectionEstablished();
        else
            emit w.api->appRemoved(QStringLiteral("s1"), QStringLiteral("session"));
        QVERIFY(!w.window->menuHub()->hasSession(2));
        // Looks at the console's own record in addition to the menus, so that an entry that left
        // the menu but stayed in the console is noticed.
        QVERIFY(w.window->activeZeruvev()->sessionId().isEmpty());
        QCOMPARE(w.window->activeZeruvev()->sessionCount(), std::size_t(0));
        for (A::Action action : { A::Session_EndSession, A::Tools_Chat, A::View_ZoomIn })
            QVERIFY2(!w.actionEnabled(action), qPrintable(actionName(action)));
        // The entry for the support home does not depend on a session, so it has to stay usable
        // when the last one is gone.
        QVERIFY(w.actionEnabled(A::Session_SupportHome));

        // The new page's own sessions are listed as it reports them.
        emit w.api->availableAppsReceived({ app(QStringLiteral("s2"), QStringLiteral("session")) });
        // Asks the window for the number of "s2" instead of assuming one, since only the number of
        // "s1" is fixed by the set-up.
        QVERIFY(w.window->menuHub()->hasSession(w.window->numericSessionId(QStringLiteral("s2"))));
        QCOMPARE(w.window->activeZeruvev()->sessionCount(), std::size_t(1));
    }

    // At start the window disables exactly these actions, in this order, then hides two; it sets no
    // other action. A row per step, and one for the end: a step added, left out or moved fails.
    void startingMenus_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("call");
        QStringList steps;
        // The list is the expected order, so its entries must not be sorted or grouped. Fifteen
        // actions are disabled here, which are steps 0 to 14.
        for (A::Action action : { A::SignOut, A::Session_CreateNewSession, A::Session_CreateNewCameraShareSession,
                 A::Tools_ShowDashboard, A::Tools_ShowDeviceList, A::ViewUnattendedDevices, A::Tools_Chat,
                 A::Tools_DeviceInfo, A::Tools_Notes, A::Session_EndSession, A::Tools_FileBrowser, A::View_ActualSize,
                 A::View_ScaleToFit, A::View_ZoomIn, A::View_ZoomOut })
            steps.append(QStringLiteral("setActionEnabled: action=%1, enabled=false").arg(actionName(action)));
        // Steps 15 and 16. Both actions were already disabled above and are now hidden as well.
        for (A::Action action : { A::Tools_ShowDashboard, A::Tools_ShowDeviceList })
            steps.append(QStringLiteral("setActionVisible: action=%1, visible=false").arg(actionName(action)));
        // Names each row after its step. From "setActionEnabled: action=X, enabled=false" the part
        // before the colon gives "setActionEnabled", and the part between the first equals sign
        // and the comma gives "X", so the row is called "setActionEnabled X".
        for (int step = 0; step < steps.size(); ++step)
            QTest::newRow(qPrintable(steps.at(step).section(QLatin1Char(':'), 0, 0) + QLatin1Char(' ')
                + steps.at(step).section(QLatin1Char('='), 1, 1).section(QLatin1Char(','), 0, 0)))
                << step << steps.at(step);
        // The step one past the end, 17 with the lists above. It expects an empty string, which
        // the test reads when the window made no further call.
        QTest::newRow("nothing after") << int(steps.size()) << QString();
    }
    void startingMenus()
    {
        QFETCH(int, step);
        QFETCH(QString, call);
        // Has to come before the window, since the calls to be recorded happen while the window is
        // being constructed.
        StartingMenuRecorder recorder;
        Window w;
        // Without this check a recorder that never joined would have an empty list, and the last
        // row would pass for the wrong reason.
        QVERIFY2(recorder.joined(), "the recorder never met the window's menu hub");
        // value() gives an empty string for a step beyond the recorded calls. A call that is
        // missing therefore fails as a difference in text, and the extra row passes only when
        // nothing followed.
        QCOMPARE(recorder.calls.value(step), call);
    }

    // The entries the start leaves alone and sign-in does not touch stay as the menus made them; the
    // three the window never enables again stay off when signed in, whatever the page reports.
    void signedInMenus()
    {
        SessionWindow signedIn;
        emit signedIn.api->sessionStateChanged(QStringLiteral("s1"), Api::SessionState::RCRunning);
        for (A::Action action : { A::SignOut, A::Session_CreateNewSession, A::Tools_Chat, A::View_ZoomIn })
            QVERIFY2(signedIn.actionEnabled(action), qPrintable(actionName(action)));
        // Signing in and a running session would be the moment for these to come on, so checking
        // them here shows that they are left out on purpose and not just not yet reached.
        for (A::Action action :
            { A::Session_CreateNewCameraShareSession, A::Tools_ShowDashboard, A::Tools_ShowDeviceList })
            QVERIFY2(!signedIn.actionEnabled(action), qPrintable(actionName(action)));
        // Visibility is checked separately from the enabled state, because a disabled entry could
        // still be shown in the menu.
        QVERIFY(!signedIn.menuEntry(A::Tools_ShowDashboard)->isVisible());
        QVERIFY(!signedIn.menuEntry(A::Tools_ShowDeviceList)->isVisible());
    }

    // The session tools follow the state of the console's current session.
    void sessionToolsFollowTheSessionState_data()
    {
        // The tools fall into three groups that switch separately: the panels for chat, device
        // information and notes; ending the session; and the file browser with the zoom actions.
        QTest::addColumn<Api::SessionState>("state");
        QTest::addColumn<bool>("panels");
        QTest::addColumn<bool>("endSession");
        QTest::addColumn<bool>("tools");
        using S = Api::SessionState;
        QTest::newRow("Idle") << S::Idle << false << false << false;
        QTest::newRow("Ended") << S::Ended << false << false << false;
        QTest::newRow("Moved") << S::Moved << false << false << false;
        QTest::newRow("Transferred") << S::Transferred << false << false << false;
        // PinGenerated and WrapUp are opposites and show why three flags are needed: the first
        // allows only ending the session, the second allows only the panels.
        QTest::newRow("PinGenerated") << S::PinGenerated << false << true << false;
        QTest::newRow("WrapUp") << S::WrapUp << true << false << false;
        QTest::newRow("PickedUp") << S::PickedUp << true << true << true;
        QTest::newRow("RCRunning") << S::RCRunning << true << true << true;
        QTest::newRow("AgentShare") << S::AgentShare << true << true << true;
    }
    void sessionToolsFollowTheSessionState()
    {
        QFETCH(Api::SessionState, state);
        QFETCH(bool, panels);
        QFETCH(bool, endSession);
        QFETCH(bool, tools);
        SessionWindow w;
        // From a running session, so that every switch has to change.
        emit w.api->sessionStateChanged(QStringLiteral("s1"), Api::SessionState::RCRunning);
        // For the RCRunning row this repeats the state just set, which must leave everything
        // switched on.
        emit w.api->sessionStateChanged(QStringLiteral("s1"), state);
        for (A::Action action : { A::Tools_Chat, A::Tools_DeviceInfo, A::Tools_Notes })
            QVERIFY2(w.actionEnabled(action) == panels, qPrintable(actionName(action)));
        QCOMPARE(w.actionEnabled(A::Session_EndSession), endSession);
        for (A::Action action :
            { A::Tools_FileBrowser, A::View_ActualSize, A::View_ScaleToFit, A::View_ZoomIn, A::View_ZoomOut })
            QVERIFY2(w.actionEnabled(action) == tools, qPrintable(actionName(action)));

        // Back on the support home every session tool goes off, whatever the state.
        emit w.api->appActivated(QStringLiteral("support"), QStringLiteral("support"));
        // One or two actions from each of the three groups, enough to show that leaving the
        // session switches off every group.
        for (A::Action action : { A::Tools_Chat, A::Session_EndSession, A::Tools_FileBrowser, A::View_ZoomIn })
            QVERIFY2(!w.actionEnabled(action), qPrintable(actionName(action)));
    }

    // The sign-in plays no part: signed out, the state update sets the entry by the same rule.
    void supportHomeAction_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("homeSelected");
        QTest::addColumn<bool>("supportAppActive");
        QTest::addColumn<bool>("enabled");
        // Builds eight rows from three yes-or-no inputs. The result is the same for both values of
        // signedIn, which is what the test is there to show.
        for (const bool signedIn : { true, false }) {
            const char* sign = signedIn ? "" : "signed out, ";
            // The only combination that disables the entry: the support home is selected and its
            // app is active, so picking it would change nothing. Each of the other three
            // combinations leaves it enabled.
            QTest::addRow("%shome, support app active", sign) << signedIn << true << true << false;
            QTest::addRow("%shome, support app not active", sign) << signedIn << true << false << true;
            QTest::addRow("%ssession, support app active", sign) << signedIn << false << true << true;
            QTest::addRow("%ssession, support app not active", sign) << signedIn << false << false << true;
        }
    }
    void supportHomeAction()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, homeSelected);
        QFETCH(bool, supportAppActive);
        QFETCH(bool, enabled);
        SessionWindow w;
        if (!signedIn)
            emit w.api->loggedOut();
        QCOMPARE(w.window->isLoggedIn(), signedIn);
        Zeruvev* console = w.window->activeZeruvev();
        // The console's state is set directly, without going through the page, so that
        // combinations can be tested which a page might not produce by itself.
        console->supportAppActive = supportAppActive;
        if (homeSelected)
            console->clearSessionId();
        else
            console->setSessionId(QStringLiteral("s1"));
        // Called explicitly once both inputs are in place, so that the entry is worked out from
        // the final combination and not from a state in between.
        w.window->updateActionShortcuts();
        QCOMPARE(w.actionEnabled(A::Session_SupportHome), enabled);
    }

    void sessionMenu_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("switchedTo");
        // The number is the one that the menu shows for "s1". The other row uses a number that no
        // session has and expects no command.
        QTest::newRow("known") << 2 << "s1";
        QTest::newRow("unknown") << 99 << QString();
    }
    void sessionMenu()
    {
        QFETCH(int, number);
        QFETCH(QString, switchedTo);
        SessionWindow w;
        TestSupport::LogCapture log;
        emit w.window->menuHub()->sessionTriggered(number);
        if (switchedTo.isEmpty()) {
            QVERIFY(w.recorder.commands.isEmpty());
            // The text contains the number from the "unknown" row, so the two have to be changed
            // together.
            QVERIFY(log.contains(QStringLiteral("numeric session ID not found, id=99")));
        } else {
            QCOMPARE(w.recorder.types(), QStringList { QStringLiteral("switch-to-app") });
            QCOMPARE(w.recorder.commands.first().value(QStringLiteral("app")).toString(), switchedTo);
        }
        // The window is raised in both cases, even when the number leads nowhere.
        QCOMPARE(broughtToFront(log), 1);
    }

    void ipcActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("switchedTo");
        // An empty third column means that no command may be sent. This is the only row that leads
        // to a switch; the others each spoil one part of it.
        QTest::newRow("activate by number") << "ActivateZeruvev" << QStringList { "ID", "2" } << "s1";
        QTest::newRow("number not in the map") << "ActivateZeruvev" << QStringList { "ID", "7" } << QString();
        // Read as hexadecimal this would be 2, the number of an existing session. It has to be
        // turned down, so the number must be parsed as decimal only.
        QTest::newRow("not a decimal number") << "ActivateZeruvev" << QStringList { "ID", "0x2" } << QString();
        QTest::newRow("text") << "ActivateZeruvev" << QStringList { "ID", "s1" } << QString();
        // The argument's name is compared with its case: "Id" is not "ID", even though the number
        // itself is valid.
        QTest::newRow("no ID") << "ActivateZeruvev" << QStringList { "Id", "2" } << QString();
        QTest::newRow("name in other case") << "activatezeruvev" << QStringList { "ID", "2" } << QString();
        // The name reads like a menu action, yet it must not be obeyed: only the actions meant for
        // other instances are accepted by this way in.
        QTest::newRow("unknown action") << "Quit" << QStringList() << QString();
    }
    void ipcActions()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, arguments);
        QFETCH(QString, switchedTo);
        SessionWindow w;
        QMap<QString, QString> map;
        // Takes the list in pairs of name and value, so "ID", "2" becomes one entry. The bound i +
        // 1 skips a name without a value and also holds for an empty list.
        for (qsizetype i = 0; i + 1 < arguments.size(); i += 2)
            map.insert(arguments.at(i), arguments.at(i + 1));
        TestSupport::LogCapture log;
        w.window->onIpcActionTriggered(action, map);
        QCOMPARE(w.recorder.commands.size(), switchedTo.isEmpty() ? 0 : 1);
        if (!switchedTo.isEmpty())
            QCOMPARE(w.recorder.commands.first().value(QStringLiteral("app")).toString(), switchedTo);
        // Holds for every row: a second instance brings the running window forward even when its
        // request is not understood.
        QCOMPARE(broughtToFront(log), 1);
    }

    // The arguments come from another process's command line: their names are logged, never their values.
    void ipcActionArgumentValuesAreNotLogged()
    {
        SessionWindow w;
        TestSupport::LogCapture log;
        w.window->onIpcActionTriggered(QStringLiteral("ActivateZeruvev"),
            { { QStringLiteral("ID"), QStringLiteral("SECRET1") }, { QStringLiteral("token"), QStringLiteral("SECRET2") } });
        // A QMap is sorted by key and capitals sort before small letters, so the names come out as
        // "ID;token" whatever order they were given in.
        QVERIFY(log.contains(QStringLiteral("args=ID;token")));
        // Both values start with the same word, so one search covers the argument that the action
        // uses and the one that it ignores.
        QVERIFY(!log.contains(QStringLiteral("SECRET")));
    }

    // What the page asks to open: the vendor's own sites in the default browser, other web pages
    // and mail addresses in a web window of the console, anything else nowhere.
    void links_data()
    {
        QTest::addColumn<QString>("url");
        // One of three outcomes: "browser" for the default browser, "window" for a web window of
        // the console, and "refused" for a link that is only logged.
        QTest::addColumn<QString>("opened");
        const QString host = MainWindow::defaultBrowserHosts().value(0);
        // value(0) gives an empty string for an empty list. The rows below would then be built
        // around no host at all, so the test stops here.
        QVERIFY(!host.isEmpty());
        QTest::newRow("vendor host") << "https://" + host + "/article"
                                     << "browser";
        // Scheme and host do not depend on case, so this has to be treated like the row above it.
        QTest::newRow("HTTPS in capitals") << "HTTPS://" + host.toUpper() + "/article"
                                           << "browser";
        QTest::newRow("sub-domain") << "https://docs." + host + "/article"
                                    << "browser";
        // The host ends in the same letters but has no dot before them, so it is a different
        // domain. A check that only compares the end of the string would let it through.
        QTest::newRow("look-alike prefix") << "https://evil" + host + "/article"
                                           << "window";
        QTest::newRow("look-alike suffix") << "https://" + host + ".evil.localhost/"
                                           << "window";
        // Everything before the "@" is user information. The host that would be contacted is
        // evil.localhost, so the vendor's name in front must not count.
        QTest::newRow("vendor host as user name") << "https://" + host + "@evil.localhost/"
                                                  << "window";
        QTest::newRow("other site") << "https://other.localhost/page"
                                    << "window";
        QTest::newRow("mailto") << "mailto:support@example.com"
                                << "window";
        // The host is on the list, but the scheme decides first: plain http is refused even for
        // the vendor.
        QTest::newRow("http") << "http://" + host + "/article"
                              << "refused";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "refused";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "refused";
    }
    void links()
    {
        QFETCH(QString, url);
        QFETCH(QString, opened);
        // Declared before the window, so that they outlive it.
        RequestBlocker blocker;
        DesktopHandlers desktop;
        Window w;
        w.window->webProfile()->setUrlRequestInterceptor(&blocker);
        Api* api = w.openConsole();
        TestSupport::LogCapture log;
        emit api->linkOpened(QUrl(url));

        // Checked in every row, so a link meant for a web window must also leave the browser
        // alone. For "window" and "refused" the expected list is empty.
        QCOMPARE(desktop.recorder.urls, opened == QLatin1String("browser") ? QList<QUrl> { QUrl(url) } : QList<QUrl>());
        const QList<WebWindow*> windows = webWindows(w.window);
        QCOMPARE(windows.size(), opened == QLatin1String("window") ? 1 : 0);
        QCOMPARE(log.contains(QStringLiteral("illegal URL detected")), opened == QLatin1String("refused"));
        if (opened == QLatin1String("window")) {
            QVERIFY(windows.first()->isVisible());
            // Without a parent it is a window of its own and does not stay in front of the main
            // window.
            QVERIFY(!windows.first()->parent());
            // Only https pages are checked for a request. The mail address also opens a web
            // window, but it is not expected to be loaded through the profile.
            if (QUrl(url).scheme() == QLatin1String("https"))
                QVERIFY(QTest::qWaitFor(
                    [&] { return blocker.urls().contains(QUrl(url)); }, TestSupport::scaledTimeout(30000)));
        }
        // Links reach the log only through the sanitiser: no user information.
        if (const QString user = QUrl(url).userName(); !user.isEmpty())
            QVERIFY(!log.contains(user + QLatin1Char('@')));
    }

    // The page's "mdm" windows share one MDM window with one connection of its menu; other window
    // types are links.
    void mdmWindowIsOpenedOnce()
    {
        // Declared before the window, so that they outlive it.
        RequestBlocker blocker;
        DesktopHandlers desktop;
        Window w;
        w.window->webProfile()->setUrlRequestInterceptor(&blocker);
        Api* api = w.openConsole();
        const QUrl url(QStringLiteral("https://mdm.localhost/welcome"));
        // The type is written in capitals here and in small letters below. Both have to reach the
        // same window, so the comparison must ignore case.
        emit api->windowOpened(url, QStringLiteral("MDM"));
        QCOMPARE(mdmWindows(w.window).size(), 1);
        QPointer<MdmWebWindow> mdm = mdmWindows(w.window).first();
        QVERIFY(mdm->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return blocker.urls().contains(url); }, TestSupport::scaledTimeout(30000)));

        // Minimised first, so that the second request has something to undo. Otherwise a request
        // that merely found the window again would pass.
        mdm->showMinimized();
        emit api->windowOpened(QUrl(QStringLiteral("https://mdm.localhost/other")), QStringLiteral("mdm"));
        // Compares the pointer and not just the count, so a window that was closed and made anew
        // would fail.
        QCOMPARE(mdmWindows(w.window), QList<MdmWebWindow*> { mdm.data() });
        QVERIFY(!mdm->isMinimized());
        QVERIFY(mdm->isVisible());

        TestSupport::LogCapture log;
        // Sent after two requests for the window. If the second had connected the menu again, the
        // main window would be raised twice and the count would be 2.
        emit mdm->systemMenuActionTriggered(A::CheckForUpdates, {});
        QCOMPARE(broughtToFront(log), 1);

        // Another window type is a link; a plain-http MDM address is refused.
        emit api->windowOpened(QUrl(QStringLiteral("https://other.localhost/")), QStringLiteral("popup"));
        // The MDM window and the popup together. The refused request after it has to leave this
        // number unchanged.
        QCOMPARE(webWindows(w.window).size(), 2);
        emit api->windowOpened(QUrl(QStringLiteral("http://mdm.localhost/")), QStringLiteral("mdm"));
        QCOMPARE(webWindows(w.window).size(), 2);

        // The registry may delete the MDM window; the next request makes a new one.
        w.window->webWindowRegistry()->closeAll();
        // Checked without running the event loop, so the window has to be gone by the time
        // closeAll() returns.
        QVERIFY(!mdm);
        emit api->windowOpened(url, QStringLiteral("mdm"));
        QCOMPARE(mdmWindows(w.window).size(), 1);
    }

    // The menu's edit entries follow the page's own edit actions, each its own.
    void pageEditActionsFollowTheirOwn_data()
    {
        // Passed as a plain int, which Qt Test can store in a column without the enumeration being
        // registered as a meta type.
        QTest::addColumn<int>("webAction");
        QTest::newRow("Cut") << int(QWebEnginePage::Cut);
        QTest::newRow("Copy") << int(QWebEnginePage::Copy);
        QTest::newRow("Paste") << int(QWebEnginePage::Paste);
        QTest::newRow("SelectAll") << int(QWebEnginePage::SelectAll);
    }
    void pageEditActionsFollowTheirOwn()
    {
        QFETCH(int, webAction);
        const QList<QPair<A::Action, QWebEnginePage::WebAction>> pairs { { A::Edit_Cut, QWebEnginePage::Cut },
            { A::Edit_Copy, QWebEnginePage::Copy }, { A::Edit_Paste, QWebEnginePage::Paste },
            { A::Edit_SelectAll, QWebEnginePage::SelectAll } };
        Window w;
        w.openConsole();
        QWebEnginePage* page = w.window->activeZeruvev()->widget->view()->page();
        // Switches exactly one of the page's four actions on and the other three off. The menu
        // entries have to follow through the actions' own change signals.
        for (const auto& [menuAction, pageAction] : pairs)
            page->action(pageAction)->setEnabled(pageAction == webAction);
        // Looks at all four entries in each row. If Cut were tied to the page's Copy, the row for
        // Copy would find the wrong entry enabled.
        for (const auto& [menuAction, pageAction] : pairs)
            QVERIFY2(w.actionEnabled(menuAction) == (pageAction == webAction), qPrintable(actionName(menuAction)));
    }

    // The developer menu's sign-in entry starts the sign-in's grant flow.
    void developerMenuStartsTheSignIn()
    {
        // The sign-in flow may send the user to a web page. With the handlers in place that
        // address goes to the recorder and no real browser opens.
        DesktopHandlers desktop;
        Window w;
        TestSupport::LogCapture log;
        emit w.window->menuHub()->actionTriggered(A::Developer_InitiateOAuthLogin);
        // Exactly one flow may be started by one pick, so the matching lines are counted instead
        // of only looked for.
        QCOMPARE(log.messages().filter(QStringLiteral("initiateGrantFlow: reply handler port=")).size(), 1);
        QCOMPARE(broughtToFront(log), 1);
    }

    // An activated app is stored as telemetry with its id and type.
    void appActivationIsTracked()
    {
        QTemporaryDir data;
        {
            // Declared before the window, so the window, which holds a pointer to it, is destroyed
            // first. The block then ends the collector too, before its database is read.
            Telemetry::Collector collector(data.path(), false);
            Window w;
            w.window->setTelemetryCollector(&collector);
            Api* api = w.openConsole();
            emit api->appActivated(QStringLiteral("s1"), QStringLiteral("session"));
        }
        const Telemetry::Metadata expected { { QStringLiteral("id"), QStringLiteral("s1") },
            { QStringLiteral("type"), QStringLiteral("session") } };
        // Compares the whole list, so a second event for the same activation or an extra metadata
        // entry fails the test as well.
        QCOMPARE(storedApplicationEvents(data.path(), Telemetry::ApplicationEventType::UiFrame_AppActivated),
            QList<Telemetry::Metadata> { expected });
    }

    // The export proposes "telemetry-<installation>-<UTC time>.db" in the downloads folder at first and
    // in the folder last exported to afterwards, over the main window; a cancelled dialog writes nothing
    // and moves no folder.
    void telemetryExport_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("saved") << false;
        QTest::newRow("cancelled") << true;
    }
    void telemetryExport()
    {
        QFETCH(bool, cancel);
        // Three separate folders, so that the folder a dialog proposes shows where it came from:
        // the downloads setting or the last export.
        QTemporaryDir downloads;
        QTemporaryDir data;
        QTemporaryDir target;
        const QString saved = target.filePath(QStringLiteral("export.db"));
        Telemetry::Collector collector(data.path(), false);
        Window w;
        w.window->setTelemetryCollector(&collector);
        w.settings->installationId.setValue(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
        w.settings->setDownloadsFolderPath(downloads.path());
        // These three are filled in by the answer below and overwritten by each further file
        // dialog, so they describe the latest one.
        QWidget* parent = nullptr;
        QString proposedFolder;
        QString proposedName;
        TestSupport::DialogAnswerer answerer;
        // Runs while the dialog is open and the export is waiting for it. Every way through has to
        // close the dialog, or the call that opened it would never return.
        answerer.setAnswer([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            // Any other dialog is closed at once. It still counts in seen(), so the checks on the
            // number of dialogs would reveal it.
            if (!files) {
                dialog->close();
                return;
            }
            // The name belongs to the input field inside Qt's own file dialog. A native dialog of
            // the platform has no such child, and the proposed name would then stay empty.
            auto* nameEdit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            parent = files->parentWidget();
            proposedFolder = files->directory().absolutePath();
            proposedName = nameEdit ? nameEdit->text() : QString();
            // Only the first dialog saves; the second is asked where it starts.
            if (cancel || answerer.seen().size() > 1) {
                files->reject();
                return;
            }
            files->setDirectory(target.path());
            if (nameEdit)
                nameEdit->setText(QFileInfo(saved).fileName());
            // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call
            // is virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(files)->accept();
        });
        // The file name holds whole seconds only. A name made at 12:30:05.700 says 12:30:05, which
        // lies before an exact start time, so both ends get a second of room.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        w.window->exportTelemetryData();
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);

        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(parent, static_cast<QWidget*>(w.window.data()));
        QCOMPARE(proposedFolder, QDir(downloads.path()).absolutePath());
        // The time is written with underscores where ISO 8601 has colons, because a colon is not
        // allowed in file names on Windows. The group captures the time without the prefix and the
        // ending.
        const QRegularExpressionMatch name = QRegularExpression(
            QStringLiteral("^telemetry-0f8fad5b-d9cb-469f-a165-70867728950e-(\\d{4}-\\d\\d-\\d\\dT\\d\\d_\\d\\d_\\d\\dZ)\\.db$"))
                                                 .match(proposedName);
        QVERIFY2(name.hasMatch(), qPrintable(proposedName));
        // Turns T12_30_05Z back into T12:30:05Z. The final Z makes the parsed time UTC, like the
        // two times it is compared with.
        const QDateTime proposedTime
            = QDateTime::fromString(name.captured(1).replace(QLatin1Char('_'), QLatin1Char(':')), Qt::ISODate);
        QVERIFY(proposedTime >= before && proposedTime <= after);
        if (cancel) {
            // The collector is stopped before the folders are inspected, so that an export it
            // might still have in hand does not turn up after the check.
            collector.stopCollecting();
            QVERIFY(QDir(target.path()).isEmpty());
            QVERIFY(QDir(downloads.path()).isEmpty());
        } else {
            // The export is not finished when the call returns, so the file is polled. Waiting for
            // a size above 0 also skips the moment when the file exists but is still empty.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() > 0, TestSupport::scaledTimeout(30000));
        }

        // After a cancelled dialog the start folder stays the downloads folder. After a saved one
        // it is the folder that was chosen, not the one that was proposed.
        const QString nextFolder = QDir(cancel ? downloads.path() : target.path()).absolutePath();
        w.window->exportTelemetryData();
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(proposedFolder, nextFolder);

        // The telemetry browser looks for export files there as well.
        emit w.window->menuHub()->actionTriggered(A::Developer_TelemetryBrowser);
        QCOMPARE(telemetryBrowsers().size(), 1);
        TelemetryBrowser* browser = telemetryBrowsers().first();
        // Waits for the browser to finish loading its current data before the button is used.
        QTRY_VERIFY_WITH_TIMEOUT(!browser->isLoading(), TestSupport::scaledTimeout(30000));
        browser->findChild<QPushButton*>(QStringLiteral("loadFileButton"))->click();
        // The third dialog, opened by the browser. The answer rejects it, since more than one
        // dialog has been seen, and records only its folder.
        QCOMPARE(answerer.seen().size(), 3);
        QCOMPARE(proposedFolder, nextFolder);
    }

    void siteSettingLoadsTheConsole()
    {
        RequestBlocker blocker;
        Window w;
        w.window->webProfile()->setUrlRequestInterceptor(&blocker);
        w.openConsole();
        const QUrl site(QStringLiteral("https://console.localhost/new-site"));
        // Changing the setting is the whole trigger: the console that is already open has to load
        // the new address without a restart.
        w.settings->site.setValue(site.toString());
        QVERIFY(QTest::qWaitFor([&] { return blocker.urls().contains(site); }, TestSupport::scaledTimeout(30000)));
    }

    // Any change of "Theme" puts back the built-in theme and its dark layer.
    void themeSettingReappliesTheBuiltInTheme()
    {
        Window w;
        // A colour that the dark layer changes.
        const QString key = pellarDarkThemeLayer.value(QStringLiteral("Colors")).toObject().keys().value(0);
        QVERIFY(!key.isEmpty());
        const QColor light = w.theme->color(key);
        w.theme->setDarkModeEnabled(true);
        const QColor dark = w.theme->color(key);
        // Were both colours equal, the comparisons at the end could not tell whether the dark
        // layer had come back.
        QVERIFY(dark != light);

        // Brings the theme into a state that is neither of the built-in ones. The odd colour of 1,
        // 2, 3 shows that the replacement really took effect before the setting is changed.
        w.theme->clearLayers();
        w.theme->setBaseTheme(
            QJsonObject { { QStringLiteral("Colors"), QJsonObject { { key, QJsonArray { 1, 2, 3, 255 } } } } });
        QCOMPARE(w.theme->color(key), QColor(1, 2, 3));
        // The value names no theme. Only the change itself matters, and it has to bring back both
        // the base theme and the dark layer.
        w.settings->theme.setValue(QStringLiteral("anything"));
        // Dark mode was never switched off, so the dark colour is expected first. Switching it off
        // below then shows that the base underneath was restored too.
        QCOMPARE(w.theme->color(key), dark);
        w.theme->setDarkModeEnabled(false);
        QCOMPARE(w.theme->color(key), light);
    }

    void hostKeySetting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<int>>("hostKeys");
        // The setting is a text with key names joined by a plus sign, and the state machine keeps
        // the matching key codes in the same order.
        QTest::newRow("left keys") << "LeftControl + LeftAlt" << QList<int> { 162, 164 };
        QTest::newRow("empty disables") << QString() << QList<int>();
    }
    void hostKeySetting()
    {
        QFETCH(QString, value);
        QFETCH(QList<int>, hostKeys);
        KeyboardClient keyboard;
        // The window gets a pointer to the keyboard client, so the client is declared first and
        // outlives it.
        Window w(QString(), &keyboard);
        auto* machine = keyboard.findChild<HostKeyStateMachine*>();
        QVERIFY(machine);
        // Checks the default before the setting is touched, so that both rows are seen to change
        // something.
        QCOMPARE(machine->hostKeys(), QList<int> { 163 });
        w.settings->hostKey.setValue(value);
        QCOMPARE(machine->hostKeys(), hostKeys);
        // The machine has to be disabled exactly when there are no host keys. The row with keys
        // therefore also proves that it was not switched off by mistake.
        QCOMPARE(machine->state() == HostKeyStateMachine::Disabled, hostKeys.isEmpty());
    }
};

// Supplies the program's main function for this test class. The class with Q_OBJECT is defined in
// a source file and not in a header, so its generated code has to be included after it.
HALVARD_WEBENGINE_TEST_MAIN(TestMainWindowActions)
#include "test_mainwindowactions.moc"
