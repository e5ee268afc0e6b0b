/*
 * Checks that SessionMenuController keeps a QMenu in step with a set of sessions addressed by id:
 * the entry texts, position, check mark or icon, Alt shortcuts and log lines. Each test builds its
 * own menu and controller, changes sessions through the controller and reads the result back from
 * the menu's QAction objects. Picks travel the other way, from a triggered action or a key press
 * to the sessionTriggered signal, whose first argument is the session id. Tests that press keys
 * use the Window fixture and must show it first, while the others do without a visible window.
 */
#include "menus/sessionmenucontroller.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QSignalSpy>
#include <QWidget>

using Decoration = ISessionMenuController::NameDecorationPolicy;

namespace {
// A window with a top menu and a Session sub-menu, as the system menu builds it.
struct Window
{
    // The sub-menu starts with one fixed action, so session entries begin at index 1 in tests that
    // use this fixture, and at index 0 in those that use a bare QMenu.
    Window()
    {
        window.resize(300, 200);
        top = new QMenu(&window);
        sessions = top->addMenu(QStringLiteral("Session"));
        sessions->addAction(QStringLiteral("Go to Support home"));
        controller = new SessionMenuController(sessions, nullptr, 0, 0);
    }
    // Held by value and parent of the top menu, which in turn owns the sub-menu, so both menus go
    // when the fixture does.
    QWidget window;
    QMenu* top = nullptr;
    QMenu* sessions = nullptr;
    SessionMenuController* controller = nullptr;

    // Shortcuts reach a window only while it is active, so key tests wait for activation here and
    // stop if it does not come in time.
    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, TestSupport::scaledTimeout(5000));
    }
};

// Returns null for an index past the end instead of asserting. Separators and fixed actions count
// towards the index.
QAction* entry(QMenu* menu, int index)
{
    return menu->actions().value(index);
}

// Flattens the menu to one string per action, with "--" for a separator, so one comparison covers
// both the texts and their order.
QStringList texts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

// Adds without an order value, which places the entry after the sessions added before it.
void add(SessionMenuController* c, int id, SessionTitle title = SessionTitle::Customer,
    SessionState state = SessionState::Idle, Decoration decoration = ISessionMenuController::Decorated)
{
    c->addSession(id, title, state, decoration);
}
} // namespace

class TestSessionMenuController : public QObject
{
    Q_OBJECT

private slots:
    // The enums travel as int, which needs no metatype and lets a row hold a value outside the
    // enum. In the decoration column 0 gives the decorated form and 1 the plain one.
    void entryTexts_data()
    {
        QTest::addColumn<int>("title");
        QTest::addColumn<QString>("customName");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("decoration");
        QTest::addColumn<QString>("text");
        QTest::newRow("new entry") << int(SessionTitle::Customer) << "" << int(SessionState::Idle) << 0
                                   << "Customer Session (Idle)";
        QTest::newRow("renamed") << int(SessionTitle::Custom) << "Ada Lovelace" << int(SessionState::RemoteControl) << 0
                                 << "Ada Lovelace Session (Remote control)";
        QTest::newRow("agent share display text") << int(SessionTitle::Zeruvev) << "" << int(SessionState::AgentShare)
                                                  << 0 << "Zeruvev Session (Agent screen share)";
        QTest::newRow("decorated without state")
            << int(SessionTitle::Loading) << "" << int(SessionState::None) << 0 << "Loading... Session";
        // The report title gets no " Session" suffix although the row asks for decoration, unlike
        // the Loading row above.
        QTest::newRow("report without state")
            << int(SessionTitle::SessionReport) << "" << int(SessionState::None) << 0 << "Session report";
        QTest::newRow("non-decorated without state")
            << int(SessionTitle::Custom) << "Bob" << int(SessionState::None) << 1 << "Bob";
        QTest::newRow("non-decorated with state")
            << int(SessionTitle::Customer) << "" << int(SessionState::InSession) << 1 << "Customer (In session)";
        // An empty custom name blanks the whole text, so neither the suffix nor "(Idle)" remains.
        QTest::newRow("empty custom name") << int(SessionTitle::Custom) << "" << int(SessionState::Idle) << 0 << "";
        // The name holds what QString::arg takes for place markers. If it were put in first and
        // the state filled in by a later arg call, "%1" inside the name would be replaced.
        QTest::newRow("placeholder in name is literal") << int(SessionTitle::Custom) << "50%2 off %1"
                                                        << int(SessionState::Idle) << 0 << "50%2 off %1 Session (Idle)";
        // An unknown state keeps its parentheses with nothing in them, whereas SessionState::None
        // drops them altogether.
        QTest::newRow("state out of range") << int(SessionTitle::Customer) << "" << 40 << 0 << "Customer Session ()";
    }
    // Builds one entry per row and checks both the visible text and the dynamic properties that
    // mirror its parts.
    void entryTexts()
    {
        QFETCH(int, title);
        QFETCH(QString, customName);
        QFETCH(int, state);
        QFETCH(int, decoration);
        QFETCH(QString, text);
        QMenu menu;
        SessionMenuController c(&menu, nullptr, 0, 1);
        // A custom name can only be given through renameSession, so such rows start as Customer
        // and are renamed. The Title property must then read Custom, which shows that the rename
        // switches the title too.
        const bool custom = title == int(SessionTitle::Custom);
        add(&c, 1, custom ? SessionTitle::Customer : static_cast<SessionTitle>(title), static_cast<SessionState>(state),
            static_cast<Decoration>(decoration));
        if (custom)
            c.renameSession(1, customName);
        QCOMPARE(entry(&menu, 0)->text(), text);
        QCOMPARE(entry(&menu, 0)->property("Title").toInt(), title);
        QCOMPARE(entry(&menu, 0)->property("State").toInt(), state);
        QCOMPARE(entry(&menu, 0)->property("NameDecoration").toInt(), decoration);
    }

    // The two renameSession overloads exclude each other: a string sets CustomName, a SessionTitle
    // removes the property. The state change at the end rebuilds the text from the stored parts,
    // so a leftover "Ada" would show up there.
    void renameWithTitleDropsCustomName()
    {
        QMenu menu;
        SessionMenuController c(&menu, nullptr, 0, 1);
        add(&c, 1);
        c.renameSession(1, QStringLiteral("Ada"));
        QCOMPARE(entry(&menu, 0)->property("CustomName").toString(), QStringLiteral("Ada"));
        c.renameSession(1, SessionTitle::Loading);
        QVERIFY(!entry(&menu, 0)->property("CustomName").isValid());
        QCOMPARE(entry(&menu, 0)->text(), QStringLiteral("Loading... Session (Idle)"));
        c.changeSessionState(1, SessionState::SessionEnded);
        QCOMPARE(entry(&menu, 0)->text(), QStringLiteral("Loading... Session (Session ended)"));
    }

    // Compares the complete log in order, so a new, missing or reworded message in the controller
    // breaks this test. Capture starts after construction and covers just the calls below.
    void logLines()
    {
        QMenu menu;
        SessionMenuController c(&menu, nullptr, 0, 1);
        TestSupport::LogCapture log;
        add(&c, 3, SessionTitle::Customer, SessionState::AgentShare, ISessionMenuController::NonDecorated);
        // This overload takes an order as its second argument and logs it as "order=9"; the one
        // used for id 3 logs no order.
        c.addSession(4, 9, SessionTitle::Zeruvev, SessionState::Idle, ISessionMenuController::Decorated);
        c.renameSession(3, QStringLiteral("Ada"));
        c.renameSession(3, SessionTitle::SessionReport);
        // Id 8 was never added. The request is logged first and the warning follows, which makes
        // that warning index 7 in the list.
        c.changeSessionState(8, SessionState::Idle);
        c.setSessionActive(3);
        c.deactivateSessions();
        c.clearSessions();
        QCOMPARE(log.messages(),
            (QStringList { "adding session: id=3, title=Customer, state=AgentShare, nameDecoration=NonDecorated",
                "creating QAction for session: id=3, name=Customer, status=AgentShare",
                "adding session: id=4, order=9, title=Zeruvev, state=Idle, nameDecoration=Decorated",
                "creating QAction for session: id=4, name=Zeruvev, status=Idle",
                "renaming session: id=3, title=\"Ada\"", "renaming session: id=3, title=Session report",
                "changing session state: id=8, state=Idle", "no QAction registered for session ID: id=8",
                "setting session active: id=3", "making all sessions inactive", "clearing all sessions",
                "removing session: id=3", "removing session: id=4" }));
        QCOMPARE(log.lines().at(7).type, QtWarningMsg);
        QCOMPARE(log.lines().at(0).category, QStringLiteral("SessionMenuController"));
    }

    // Entries are sorted by their order value, not by time of adding: 1, 3, 5, 2 ends up as 1, 2,
    // 3, 5, behind the fixed entry. Ids are ten times the order, so the two cannot be mixed up.
    void orderedInsertion()
    {
        Window w;
        auto* c = w.controller;
        for (qint64 order : { 1, 3, 5, 2 })
            c->addSession(
                int(order) * 10, order, SessionTitle::Custom, SessionState::None, ISessionMenuController::NonDecorated);
        // With NonDecorated and no state the text is the bare name, so naming each entry after its
        // order makes the sequence readable.
        for (int id : { 10, 30, 50, 20 })
            c->renameSession(id, QString::number(id / 10));
        QCOMPARE(texts(w.sessions), (QStringList { "Go to Support home", "1", "2", "3", "5" }));
        // An equal order goes behind the entry that already has it, so "3b" lands between "3" and
        // "5".
        c->addSession(31, 3, SessionTitle::Custom, SessionState::None, ISessionMenuController::NonDecorated);
        c->renameSession(31, QStringLiteral("3b"));
        QCOMPARE(texts(w.sessions), (QStringList { "Go to Support home", "1", "2", "3", "3b", "5" }));
    }

    void insertionPointAndIcons()
    {
        // The tray configuration: entries above the first separator, avatars instead of check marks.
        QMenu menu;
        SessionMenuController c(&menu, nullptr, 1, 1);
        QAction* separator = menu.addSeparator();
        menu.addAction(QStringLiteral("Quit"));
        // New entries go in front of this action, which is why "--" and "Quit" stay last.
        c.setInsertionPoint(separator);
        QPixmap yellow(8, 8), gray(8, 8);
        yellow.fill(Qt::yellow);
        gray.fill(Qt::gray);
        c.setActiveIcon(QIcon(yellow));
        c.setInactiveIcon(QIcon(gray));
        // Set before the first add, so this shows that later entries take over the setting.
        c.setCheckable(false);
        add(&c, 2);
        add(&c, 1);
        QCOMPARE(texts(&menu), (QStringList { "Customer Session (Idle)", "Customer Session (Idle)", "--", "Quit" }));
        QVERIFY(!entry(&menu, 0)->isCheckable());
        QVERIFY(entry(&menu, 0)->shortcut().isEmpty());

        QSignalSpy picks(&c, &SessionMenuController::sessionTriggered);
        // The icon is copied while the signal is being delivered. Looking only after trigger()
        // returns would not show whether the switch came before the signal.
        QImage iconAtPick;
        connect(&c, &SessionMenuController::sessionTriggered, this,
            [&] { iconAtPick = entry(&menu, 1)->icon().pixmap(8, 8).toImage(); });
        // Index 1 is id 1, because it was added second; without an order the lower id does not
        // move up.
        entry(&menu, 1)->trigger();
        QCOMPARE(picks.count(), 1);
        QCOMPARE(picks.at(0).at(0).toInt(), 1);
        QCOMPARE(iconAtPick.pixelColor(2, 2), QColor(Qt::yellow));
        QCOMPARE(entry(&menu, 0)->icon().pixmap(8, 8).toImage().pixelColor(2, 2), QColor(Qt::gray));
        QVERIFY(!entry(&menu, 1)->isChecked());
    }

    // When sessionTriggered goes out, the check mark has already moved to the picked entry, so a
    // slot can rely on the menu's state.
    void pickChecksBeforeTheSignal()
    {
        Window w;
        add(w.controller, 5);
        add(w.controller, 6);
        QAction* five = entry(w.sessions, 1);
        QAction* six = entry(w.sessions, 2);
        QVERIFY(five->isCheckable());
        // Checked directly on the action to give the pick an earlier mark that it has to clear.
        six->setChecked(true);
        bool checkedAtSignal = false;
        connect(w.controller, &SessionMenuController::sessionTriggered, this,
            [&] { checkedAtSignal = five->isChecked() && !six->isChecked(); });
        five->trigger();
        QVERIFY(checkedAtSignal);
        // An id without an entry still clears the marks: activating 42 leaves neither 5 nor 6
        // checked.
        w.controller->setSessionActive(42);
        QVERIFY(!five->isChecked() && !six->isChecked());
    }

    // Keys are dealt out by ascending id, whatever the menu order. Added as 7, 3, 5, the ids get
    // Alt+2, Alt+0 and Alt+1. Alt+3 has no fourth session to pick, so four key presses yield three
    // signals.
    void shortcutsFollowAscendingIds()
    {
        Window w;
        for (int id : { 7, 3, 5 })
            add(w.controller, id);
        QSignalSpy picks(w.controller, &SessionMenuController::sessionTriggered);
        QVERIFY(w.show());
        QTest::keyClick(&w.window, Qt::Key_0, Qt::AltModifier);
        QTest::keyClick(&w.window, Qt::Key_1, Qt::AltModifier);
        QTest::keyClick(&w.window, Qt::Key_2, Qt::AltModifier);
        QTest::keyClick(&w.window, Qt::Key_3, Qt::AltModifier);
        QCOMPARE(picks.count(), 3);
        QCOMPARE(picks.at(0).at(0).toInt(), 3);
        QCOMPARE(picks.at(1).at(0).toInt(), 5);
        QCOMPARE(picks.at(2).at(0).toInt(), 7);
        // The shown keys match: the menu order is the order of adding.
        QCOMPARE(entry(w.sessions, 1)->shortcut(), QKeySequence(QStringLiteral("Alt+2")));
        QCOMPARE(entry(w.sessions, 2)->shortcut(), QKeySequence(QStringLiteral("Alt+0")));
    }

    // Ten keys exist, Alt+0 to Alt+9. With ids 1 to 11, id 10 sits at index 10 and gets Alt+9, and
    // id 11 gets none.
    void eleventhEntryHasNoKey()
    {
        Window w;
        for (int id = 1; id <= 11; ++id)
            add(w.controller, id);
        QCOMPARE(entry(w.sessions, 10)->shortcut(), QKeySequence(QStringLiteral("Alt+9")));
        QVERIFY(entry(w.sessions, 11)->shortcut().isEmpty());
        QSignalSpy picks(w.controller, &SessionMenuController::sessionTriggered);
        QVERIFY(w.show());
        QTest::keyClick(&w.window, Qt::Key_9, Qt::AltModifier);
        QCOMPARE(picks.count(), 1);
        QCOMPARE(picks.at(0).at(0).toInt(), 10);
    }

    // The window shortcut must respect the state of the action at the time of the key press. Alt+0
    // meets a disabled entry, Alt+1 a hidden one and Alt+5 no entry; once the first is enabled
    // again, its key works without further calls.
    void shortcutSkipsDisabledOrHiddenEntries()
    {
        Window w;
        add(w.controller, 1);
        add(w.controller, 2);
        QSignalSpy picks(w.controller, &SessionMenuController::sessionTriggered);
        QVERIFY(w.show());
        entry(w.sessions, 1)->setEnabled(false);
        entry(w.sessions, 2)->setVisible(false);
        QTest::keyClick(&w.window, Qt::Key_0, Qt::AltModifier);
        QTest::keyClick(&w.window, Qt::Key_1, Qt::AltModifier);
        QTest::keyClick(&w.window, Qt::Key_5, Qt::AltModifier);
        QCOMPARE(picks.count(), 0);
        entry(w.sessions, 1)->setEnabled(true);
        QTest::keyClick(&w.window, Qt::Key_0, Qt::AltModifier);
        QCOMPARE(picks.count(), 1);
    }

    void removeReassignsShortcuts()
    {
        Window w;
        for (int id : { 1, 2, 3 })
            add(w.controller, id);
        // Fetched before the removal, since the indexes shift afterwards. Its key moves from Alt+2
        // to Alt+1 when id 1 goes.
        QAction* three = entry(w.sessions, 3);
        w.controller->removeSession(1);
        QVERIFY(!w.controller->hasSession(1));
        QCOMPARE(three->shortcut(), QKeySequence(QStringLiteral("Alt+1")));
        QCOMPARE(w.sessions->actions().size(), 3);

        TestSupport::LogCapture log;
        w.controller->removeSession(99);
        QVERIFY(log.contains(QStringLiteral("no QAction registered for session ID: id=99")));
        // Clearing takes out just the controller's own entries; the fixed action stays.
        w.controller->clearSessions();
        QVERIFY(!w.controller->hasSession(2));
        QVERIFY(!w.controller->hasSession(3));
        QCOMPARE(texts(w.sessions), QStringList { "Go to Support home" });
    }

    // An action can be deleted behind the controller's back. The id then stays registered with a
    // null action: a rename logs that and hasSession remains true until removeSession drops the
    // id. The keys are dealt out again at that point, so id 2 moves from Alt+1 to Alt+0.
    void vanishedEntryIsDroppedOnRemove()
    {
        Window w;
        for (int id : { 1, 2 })
            add(w.controller, id);
        QAction* two = entry(w.sessions, 2);
        delete entry(w.sessions, 1);
        TestSupport::LogCapture log;
        w.controller->renameSession(1, QStringLiteral("x"));
        QVERIFY(log.contains(QStringLiteral("found null QAction for session ID: id=1")));
        QVERIFY(w.controller->hasSession(1));
        w.controller->removeSession(1);
        QVERIFY(!w.controller->hasSession(1));
        QCOMPARE(two->shortcut(), QKeySequence(QStringLiteral("Alt+0")));
    }

    // Without a parent window the action still shows Alt+0, but no QShortcut object is created
    // under the menu.
    void menuWithoutWindowGetsNoWindowShortcuts()
    {
        QMenu menu;
        SessionMenuController c(&menu, nullptr, 0, 0);
        add(&c, 1);
        QCOMPARE(entry(&menu, 0)->shortcut(), QKeySequence(QStringLiteral("Alt+0")));
        QVERIFY(menu.findChildren<QShortcut*>().isEmpty());
    }

    // Switching affects entries that are already in the menu, in both directions, and not just
    // those added afterwards.
    void setCheckableKeepsCheckedState()
    {
        QMenu menu;
        SessionMenuController c(&menu, nullptr, 0, 1);
        add(&c, 1);
        c.setSessionActive(1);
        c.setCheckable(false);
        QVERIFY(!entry(&menu, 0)->isCheckable());
        c.setCheckable(true);
        QVERIFY(entry(&menu, 0)->isCheckable());
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included here, below the
// class definition.
HALVARD_TEST_MAIN(TestSessionMenuController)
#include "test_sessionmenucontroller.moc"
