/*
 * Checks a hub that passes menu calls on to registered controllers and gathers their picks back
 * into its own signals. Going out, fakes write what reaches them into one global journal, and
 * comparing the whole journal proves the arguments as well as the order among controllers. Coming
 * back, the tests emit the fakes' signals by hand and watch the hub with signal spies and a log
 * capture. The journal outlives each test function, so it has to be emptied before the next one
 * starts. The final test puts the console's real menu controllers in place of the fakes.
 */
#include "menus/menucontrollerhub.h"
#include "menus/systemmenucontroller.h"
#include "menus/systemtraymenucontroller.h"
#include "menus/taskbarjumplistcontroller.h"

#include "menuservices.h"

#include "support/logcapture.h"
#include "support/recordsink.h"
#include "support/testmain.h"

#include <QAction>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMenu>
#include <QSignalSpy>
#include <QWidget>

using Action = IMenuActionController::Action;

namespace {
// Every fake writes "<name>:<call>" into one shared journal, so the forwarding order shows.
QStringList g_journal;

// Stands for a controller that takes both action and session calls. It writes down every argument
// with enumerations as plain numbers, so a value swapped or dropped on the way shows as a
// different journal line.
class FakeCompound : public AbstractCompoundMenuController
{
public:
    // The known ids are fixed here: addSession and removeSession only write to the journal and
    // never change them. What hasSession answers therefore depends on the test's set-up alone, not
    // on the calls made before.
    explicit FakeCompound(QString name, QSet<int> known = {})
        : m_name(std::move(name))
        , m_known(std::move(known))
    {
    }
    // The flag is printed as 0 or 1, so disabling action 28 reads "enable 28 0".
    void setActionEnabled(Action a, bool e) override { note(QStringLiteral("enable %1 %2").arg(int(a)).arg(e)); }
    void setActionVisible(Action a, bool v) override { note(QStringLiteral("show %1 %2").arg(int(a)).arg(v)); }
    void addSession(int id, SessionTitle t, SessionState s, NameDecorationPolicy d) override
    {
        note(QStringLiteral("add %1 %2 %3 %4").arg(id).arg(int(t)).arg(int(s)).arg(int(d)));
    }
    // The word "order" in the line tells this overload from the one above, so a hub that forwarded
    // to the wrong one would be caught.
    void addSession(int id, qint64 o, SessionTitle t, SessionState s, NameDecorationPolicy d) override
    {
        note(QStringLiteral("add %1 order %2 %3 %4 %5").arg(id).arg(o).arg(int(t)).arg(int(s)).arg(int(d)));
    }
    void removeSession(int id) override { note(QStringLiteral("remove %1").arg(id)); }
    void renameSession(int id, SessionTitle t) override { note(QStringLiteral("rename %1 %2").arg(id).arg(int(t))); }
    // The quotes mark the overload that takes a free name; the one that takes a SessionTitle
    // writes a bare number.
    void renameSession(int id, const QString& n) override { note(QStringLiteral("rename %1 '%2'").arg(id).arg(n)); }
    void changeSessionState(int id, SessionState s) override
    {
        note(QStringLiteral("state %1 %2").arg(id).arg(int(s)));
    }
    void setSessionActive(int id) override { note(QStringLiteral("active %1").arg(id)); }
    void deactivateSessions() override { note(QStringLiteral("deactivate")); }
    void clearSessions() override { note(QStringLiteral("clear")); }
    // The question itself goes into the journal, so a test can see who was asked and not just the
    // combined answer. It writes to the journal directly because note() is not const.
    bool hasSession(int id) const override
    {
        g_journal << m_name + QStringLiteral(":has %1").arg(id);
        return m_known.contains(id);
    }

private:
    void note(const QString& call) { g_journal << m_name + QLatin1Char(':') + call; }
    QString m_name;
    QSet<int> m_known;
};

// Takes action calls only. Together with FakeCompound it shows in which order the hub serves the
// two kinds of controller.
class FakeActions : public AbstractMenuActionController
{
public:
    explicit FakeActions(QString name)
        : m_name(std::move(name))
    {
    }
    void setActionEnabled(Action a, bool e) override
    {
        g_journal << m_name + QStringLiteral(":enable %1 %2").arg(int(a)).arg(e);
    }
    void setActionVisible(Action a, bool v) override
    {
        g_journal << m_name + QStringLiteral(":show %1 %2").arg(int(a)).arg(v);
    }

private:
    QString m_name;
};

// Takes session calls only. Its add lines leave out title, state and decoration, which the tests
// check through FakeCompound; a journal line such as "sessions:add 4" is complete as it stands.
class FakeSessions : public AbstractSessionMenuController
{
public:
    // As in FakeCompound, the known ids stay as given and are not touched by add, remove or clear.
    explicit FakeSessions(QString name, QSet<int> known = {})
        : m_name(std::move(name))
        , m_known(std::move(known))
    {
    }
    void addSession(int id, SessionTitle, SessionState, NameDecorationPolicy) override
    {
        note(QStringLiteral("add %1").arg(id));
    }
    void addSession(int id, qint64 o, SessionTitle, SessionState, NameDecorationPolicy) override
    {
        note(QStringLiteral("add %1 order %2").arg(id).arg(o));
    }
    void removeSession(int id) override { note(QStringLiteral("remove %1").arg(id)); }
    void renameSession(int id, SessionTitle t) override { note(QStringLiteral("rename %1 %2").arg(id).arg(int(t))); }
    void renameSession(int id, const QString& n) override { note(QStringLiteral("rename %1 '%2'").arg(id).arg(n)); }
    void changeSessionState(int id, SessionState s) override
    {
        note(QStringLiteral("state %1 %2").arg(id).arg(int(s)));
    }
    void setSessionActive(int id) override { note(QStringLiteral("active %1").arg(id)); }
    void deactivateSessions() override { note(QStringLiteral("deactivate")); }
    void clearSessions() override { note(QStringLiteral("clear")); }
    bool hasSession(int id) const override
    {
        g_journal << m_name + QStringLiteral(":has %1").arg(id);
        return m_known.contains(id);
    }

private:
    void note(const QString& call) { g_journal << m_name + QLatin1Char(':') + call; }
    QString m_name;
    QSet<int> m_known;
};
} // namespace

// Qt Test runs the private slots one after the other on one object. Each test builds its own hub
// and controllers, so the journal and the logging filter rules are what could leak from one test
// to the next.
class TestMenuControllerHub : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function. Without it the journal comparisons would
    // also see the lines of earlier tests.
    void init() { g_journal.clear(); }

    // With no controller registered, calls must simply have no effect and hasSession must answer
    // false.
    void emptyHubForwardsNothing()
    {
        MenuControllerHub hub;
        hub.setActionEnabled(Action::Help, true);
        hub.addSession(1, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        hub.clearSessions();
        QVERIFY(!hub.hasSession(1));
        // The empty list names its element type because a bare {} would fit the overloads for the
        // other controller kinds too. Registering nothing must leave the hub as it was.
        hub.addControllers(std::initializer_list<QPointer<AbstractCompoundMenuController>> {});
        QVERIFY(!hub.hasSession(1));
        QVERIFY(g_journal.isEmpty());
    }

    // Controllers of a single kind are served before the compound ones, and within a kind the
    // order of registration holds. The compound controllers are registered first here on purpose
    // of the check: were registration order alone decisive, "system" would lead each group.
    void forwardingOrder()
    {
        MenuControllerHub hub;
        FakeCompound system(QStringLiteral("system"));
        FakeCompound tray(QStringLiteral("tray"));
        FakeActions actions(QStringLiteral("actions"));
        FakeSessions sessions(QStringLiteral("sessions"));
        hub.addControllers(
            { QPointer<AbstractCompoundMenuController>(&system), QPointer<AbstractCompoundMenuController>(&tray) });
        hub.addControllers({ QPointer<AbstractMenuActionController>(&actions) });
        hub.addControllers({ QPointer<AbstractSessionMenuController>(&sessions) });

        // A state passed on is no event of its own: it writes no line, debug lines on or not (the log
        // and the remote records would take one for each of the many a start makes).
        TestSupport::LogCapture log;
        QLoggingCategory::setFilterRules(QStringLiteral("MenuControllerHub.debug=true"));
        hub.setActionEnabled(Action::Tools_Chat, false);
        hub.setActionVisible(Action::Tools_ShowDashboard, true);
        // The rules go back to the defaults before the comparisons, because a failing QCOMPARE
        // returns at once and would leave debug lines on for the tests that follow.
        QLoggingCategory::setFilterRules(QString());
        // Tools_Chat is 28 and Tools_ShowDashboard is 32, so disabling the first gives "enable 28
        // 0" and showing the second gives "show 32 1", each from the action controller first, then
        // system, then tray.
        QCOMPARE(g_journal,
            (QStringList { "actions:enable 28 0", "system:enable 28 0", "tray:enable 28 0", "actions:show 32 1",
                "system:show 32 1", "tray:show 32 1" }));
        QCOMPARE(log.messages(), QStringList());
        g_journal.clear();

        // Two calls cover both addSession overloads, with different values for title, state and
        // decoration so that mixed-up arguments cannot cancel out.
        hub.addSession(4, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        hub.addSession(5, 7, SessionTitle::Zeruvev, SessionState::InSession, ISessionMenuController::NonDecorated);
        hub.renameSession(4, QStringLiteral("Ada"));
        hub.renameSession(4, SessionTitle::Loading);
        hub.changeSessionState(5, SessionState::RemoteView);
        hub.setSessionActive(5);
        hub.deactivateSessions();
        hub.removeSession(4);
        hub.clearSessions();
        // The numbers follow the argument order. "add 4 0 1 0" is id 4, Customer 0, Idle 1,
        // Decorated 0; "add 5 order 7 1 3 1" is id 5, order 7, Zeruvev 1, InSession 3,
        // NonDecorated 1. Loading is title 2 and RemoteView is state 5. Renumbering one of these
        // enumerations breaks this list.
        QCOMPARE(g_journal,
            (QStringList { "sessions:add 4", "system:add 4 0 1 0", "tray:add 4 0 1 0", "sessions:add 5 order 7",
                "system:add 5 order 7 1 3 1", "tray:add 5 order 7 1 3 1", "sessions:rename 4 'Ada'",
                "system:rename 4 'Ada'", "tray:rename 4 'Ada'", "sessions:rename 4 2", "system:rename 4 2",
                "tray:rename 4 2", "sessions:state 5 5", "system:state 5 5", "tray:state 5 5", "sessions:active 5",
                "system:active 5", "tray:active 5", "sessions:deactivate", "system:deactivate", "tray:deactivate",
                "sessions:remove 4", "system:remove 4", "tray:remove 4", "sessions:clear", "system:clear",
                "tray:clear" }));
    }

    // One controller that knows the id is enough for a yes, yet the hub does not stop at the first
    // yes.
    void hasSessionAsksEveryController()
    {
        MenuControllerHub hub;
        FakeSessions first(QStringLiteral("first"), { 3 });
        FakeCompound last(QStringLiteral("last"), { 9 });
        hub.addControllers({ QPointer<AbstractCompoundMenuController>(&last) });
        hub.addControllers({ QPointer<AbstractSessionMenuController>(&first) });
        QVERIFY(hub.hasSession(9));
        // The session controller is asked before the compound one although it was registered after
        // it, the same precedence as for forwarded calls.
        QCOMPARE(g_journal, (QStringList { "first:has 9", "last:has 9" }));
        g_journal.clear();
        QVERIFY(hub.hasSession(3));
        // "first" already knows session 3, and "last" is asked all the same. A short-circuiting
        // search would leave out the second line.
        QCOMPARE(g_journal, (QStringList { "first:has 3", "last:has 3" }));
        QVERIFY(!hub.hasSession(4));
    }

    // The hub does not keep its controllers alive: it holds them through QPointer, which turns
    // null when the object is destroyed. Such an entry, or one that was null from the start, must
    // be passed over.
    void destroyedControllerIsSkipped()
    {
        MenuControllerHub hub;
        auto* gone = new FakeCompound(QStringLiteral("gone"), { 1 });
        FakeCompound kept(QStringLiteral("kept"));
        hub.addControllers({ QPointer<AbstractCompoundMenuController>(gone),
            QPointer<AbstractCompoundMenuController>(&kept), QPointer<AbstractCompoundMenuController>() });
        // Deleted after registration, so the hub is left with an entry that has gone null ahead of
        // a live one and must carry on past it.
        delete gone;
        hub.setActionEnabled(Action::Help, true);
        hub.removeSession(1);
        // Only the deleted controller knew session 1, so its answer must be gone with it.
        QVERIFY(!hub.hasSession(1));
        QCOMPARE(g_journal, (QStringList { "kept:enable 3 1", "kept:remove 1", "kept:has 1" }));
    }

    // A pick in a menu takes two steps in the hub: an event record goes to the log, then the hub
    // emits its own signal with the same arguments.
    void pickIsLoggedAsUiEventThenReemitted()
    {
        MenuControllerHub hub;
        FakeCompound system(QStringLiteral("system"));
        FakeCompound tray(QStringLiteral("tray"));
        hub.addControllers(
            { QPointer<AbstractCompoundMenuController>(&system), QPointer<AbstractCompoundMenuController>(&tray) });
        hub.setTelemetryScope(&system, QStringLiteral("SystemMenu"));
        hub.setTelemetryScope(&tray, QStringLiteral("SystemTrayMenu"));
        // The second scope for the same controller must not replace the first; the record expected
        // below still says SystemTrayMenu.
        hub.setTelemetryScope(&tray, QStringLiteral("Other"));
        QSignalSpy actions(&hub, qOverload<Action, QVariantMap>(&MenuControllerHub::actionTriggered));
        QSignalSpy sessions(&hub, &MenuControllerHub::sessionTriggered);
        QStringList logAtEmission;
        TestSupport::LogCapture log;
        // This slot copies the log at the moment the hub emits. A record written only after the
        // emission would be missing from the copy, which is how the order of the two steps is
        // proved.
        connect(&hub, &MenuControllerHub::actionTriggered, this, [&] { logAtEmission = log.messages(); });

        const QVariantMap arguments { { QStringLiteral("k"), 1 } };
        emit tray.actionTriggered(Action::Session_CreateNewSession, arguments);
        QCOMPARE(actions.count(), 1);
        QCOMPARE(actions.at(0).at(0).value<Action>(), Action::Session_CreateNewSession);
        QCOMPARE(actions.at(0).at(1).toMap(), arguments);
        const QString expected
            = QStringLiteral("<meta>ApplicationEvent=UiEvent</meta><meta>Scope=SystemTrayMenu</meta>"
                             "<meta>Control=Session_CreateNewSession</meta><meta>Event=Clicked</meta>");
        // Exactly one line may be there, so a pick that logged twice would fail as well.
        QCOMPARE(logAtEmission, QStringList { expected });
        QCOMPARE(log.lines().at(0).type, QtInfoMsg);
        QCOMPARE(log.lines().at(0).category, QStringLiteral("MenuControllerHub"));

        log.clear();
        emit system.sessionTriggered(12);
        QCOMPARE(sessions.count(), 1);
        QCOMPARE(sessions.at(0).at(0).toInt(), 12);
        // Session picks share one control name, SessionSelector, whatever the session; the id 12
        // travels in the signal and stays out of the record.
        QCOMPARE(log.messages(),
            QStringList { QStringLiteral("<meta>ApplicationEvent=UiEvent</meta><meta>Scope=SystemMenu"
                                         "</meta><meta>Control=SessionSelector</meta><meta>Event=Clicked</meta>") });
    }

    // Through the console's handler, a pick's event record uploads its list as the record's members.
    void pickUploadsItsEventRecord()
    {
        MenuControllerHub hub;
        FakeCompound tray(QStringLiteral("tray"));
        hub.addControllers({ QPointer<AbstractCompoundMenuController>(&tray) });
        hub.setTelemetryScope(&tray, QStringLiteral("SystemTrayMenu"));
        TestSupport::RecordSink sink;
        emit tray.actionTriggered(Action::Session_CreateNewSession, {});
        emit tray.sessionTriggered(12);
        // Checked before the loop, since a failing QCOMPARE leaves the function and at(i) is then
        // never reached with too few records.
        QCOMPARE(sink.records.size(), 2);
        const QStringList controls { "Session_CreateNewSession", "SessionSelector" };
        for (int i = 0; i < 2; ++i) {
            QJsonObject record = sink.records.at(i);
            // The time differs from run to run, so it is checked for presence and taken out; what
            // is left can then be compared as a whole, and an unexpected extra member fails the
            // test. Message is empty because the logged text consists of nothing but meta tags.
            QCOMPARE(record.take("Timestamp").toString().isEmpty(), false);
            QCOMPARE(record,
                (QJsonObject { { "ApplicationEvent", "UiEvent" }, { "Scope", "SystemTrayMenu" },
                    { "Control", controls.at(i) }, { "Event", "Clicked" }, { "Severity", "Info" },
                    { "Category", "MenuControllerHub" }, { "Message", "" } }));
        }
    }

    // A controller registered without a scope still gets its picks through; the record then
    // carries Unknown, preceded by a warning.
    void pickWithoutScope()
    {
        MenuControllerHub hub;
        FakeCompound unscoped(QStringLiteral("unscoped"));
        hub.addControllers({ QPointer<AbstractCompoundMenuController>(&unscoped) });
        QSignalSpy actions(&hub, qOverload<Action, QVariantMap>(&MenuControllerHub::actionTriggered));
        TestSupport::LogCapture log;
        // 77 lies beyond the last action, which makes the control name Unknown too. Two lines are
        // expected: the warning about the scope, then the event record.
        emit unscoped.actionTriggered(static_cast<Action>(77));
        QCOMPARE(actions.count(), 1);
        QCOMPARE(log.lines().size(), 2);
        QCOMPARE(log.lines().at(0).type, QtWarningMsg);
        QVERIFY(log.lines().at(0).message.startsWith(QStringLiteral("can't find tracking scope: controller=")));
        QVERIFY(log.lines().at(1).message.contains(
            QStringLiteral("<meta>Scope=Unknown</meta><meta>Control=Unknown</meta>")));

        // With info messages off the pick still goes through, without look-up or warning.
        log.clear();
        QSignalSpy sessions(&hub, &MenuControllerHub::sessionTriggered);
        // The rule silences info lines only, so a warning would still be captured. The empty log
        // therefore shows that the scope was not even looked up.
        QLoggingCategory::setFilterRules(QStringLiteral("MenuControllerHub.info=false"));
        emit unscoped.sessionTriggered(3);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(sessions.count(), 1);
    }

    // The hub does not weed out duplicates: the same controller listed twice gets each call twice,
    // and one pick of its is emitted twice. Callers have to register a controller once.
    void registeringTwiceConnectsTwice()
    {
        MenuControllerHub hub;
        FakeSessions sessions(QStringLiteral("s"));
        hub.addControllers(
            { QPointer<AbstractSessionMenuController>(&sessions), QPointer<AbstractSessionMenuController>(&sessions) });
        QSignalSpy picks(&hub, &MenuControllerHub::sessionTriggered);
        emit sessions.sessionTriggered(1);
        QCOMPARE(picks.count(), 2);
        hub.removeSession(1);
        QCOMPARE(g_journal, (QStringList { "s:remove 1", "s:remove 1" }));
    }

    // Runs the real controllers through the hub in both directions: session and action calls go
    // out to them, and triggered menu entries come back as hub signals and log records.
    void drivesTheConsolesMenus()
    {
        // The main window's set-up: system menu, tray menu and jump list behind one hub.
        MenuServices services;
        // Declared after the services, so the window and its menu are destroyed before the theme
        // and language objects handed to the controllers.
        QWidget window;
        auto* systemMenu = new QMenu(&window);
        QMenu trayMenu;
        auto* system = new SystemMenuController(systemMenu, nullptr, &services.theme, &services.languages, 1);
        auto* tray = new SystemTrayMenuController(&services.languages, &trayMenu);
        auto* jumpList = new TaskBarJumpListController(&services.languages, &window);
        // The hub is a local object with a parent. As it is declared after the window it is
        // destroyed first and leaves the window's list of children, so the window does not delete
        // it again.
        MenuControllerHub hub(&window);
        hub.addControllers({ QPointer<AbstractCompoundMenuController>(system),
            QPointer<AbstractCompoundMenuController>(tray), QPointer<AbstractCompoundMenuController>(jumpList) });
        hub.setTelemetryScope(system, QStringLiteral("SystemMenu"));
        hub.setTelemetryScope(tray, QStringLiteral("SystemTrayMenu"));
        hub.setTelemetryScope(jumpList, QStringLiteral("QuickMenu"));
        QSignalSpy actions(&hub, qOverload<Action, QVariantMap>(&MenuControllerHub::actionTriggered));
        QSignalSpy sessions(&hub, &MenuControllerHub::sessionTriggered);

        QVERIFY(!hub.hasSession(8));
        hub.addSession(8, 0, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        QVERIFY(system->hasSession(8) && tray->hasSession(8) && jumpList->hasSession(8));
        // In the jump list a disabled action shows as a task that is not visible, which is what
        // the next line looks for.
        hub.setActionEnabled(Action::Session_CreateNewSession, false);
        QVERIFY(!jumpList->tasks().first().visible);

        TestSupport::LogCapture log;
        // The session just added stands ahead of the fixed entries. Its text is built from title
        // and state: Customer and Idle give "Customer Session (Idle)".
        QAction* trayEntry = trayMenu.actions().first();
        QCOMPARE(trayEntry->text(), QStringLiteral("Customer Session (Idle)"));
        trayEntry->trigger();
        QCOMPARE(sessions.count(), 1);
        QCOMPARE(sessions.at(0).at(0).toInt(), 8);
        QVERIFY(log.contains(QStringLiteral("<meta>Scope=SystemTrayMenu</meta><meta>Control=SessionSelector</meta>")));

        // Entries are told apart by their "Action" property. One without it reads as 0, which is
        // AboutApplication, so it cannot be mistaken for SignOut. The count of 1 below shows that
        // a single entry matched and fired once.
        for (QAction* a : trayMenu.actions()) {
            if (a->property("Action").toInt() == int(Action::SignOut) && !a->isSeparator())
                a->trigger();
        }
        QCOMPARE(actions.count(), 1);
        QCOMPARE(actions.at(0).at(0).value<Action>(), Action::SignOut);
        QVERIFY(log.contains(QStringLiteral("<meta>Scope=SystemTrayMenu</meta><meta>Control=SignOut</meta>")));

        // Since the hub answers yes as soon as one controller knows the session, this no means
        // that all three have dropped it.
        hub.removeSession(8);
        QVERIFY(!hub.hasSession(8));
    }
};

// The class with Q_OBJECT is defined in a source file, so the code moc generates for it has to be
// included below, after the class.
HALVARD_TEST_MAIN(TestMenuControllerHub)
#include "test_menucontrollerhub.moc"
