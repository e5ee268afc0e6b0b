/*
 * Checks the jump list controller as a store of plain data: tests change it through the menu
 * interfaces and read tasks() and sessionItems() back. An item carries a program and arguments, so
 * picking one means starting the application with them, and the controller itself emits no pick
 * signals here. Session items are kept in a list whose order depends on the order value given on
 * adding. Icons come only with the first call that activates or deactivates sessions.
 */
#include "menus/taskbarjumplistcontroller.h"

#include "support/logcapture.h"
#include "support/testmain.h"

#include <QSignalSpy>

using Action = IMenuActionController::Action;
using Jump = TaskBarJumpListController;

namespace {
// Reduces the items to their IDs in list order, so that the ordering tests can compare plain
// lists.
QList<int> ids(const Jump& jump)
{
    QList<int> out;
    for (const auto& item : jump.sessionItems())
        out << item.id;
    return out;
}

// Draws the icon at a fixed size and format, as QIcon has no comparison of its own.
QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}
} // namespace

class TestTaskBarJumpListController : public QObject
{
    Q_OBJECT

private slots:
    void startsWithTheNewSessionTask()
    {
        Jump jump(nullptr);
        QCOMPARE(jump.tasks().size(), 1);
        const Jump::TaskItemData& task = jump.tasks().first();
        QCOMPARE(task.action, Action::Session_CreateNewSession);
        // The task points back at the running executable; the arguments tell the new process what
        // to do.
        QCOMPARE(task.program, QCoreApplication::applicationFilePath());
        QCOMPARE(task.arguments, (QStringList { "--action", "CreateNewSession" }));
        QVERIFY(task.visible);
        QVERIFY(!task.icon.isNull());
        QCOMPARE(imageOf(task.icon), imageOf(QIcon(QStringLiteral(":/gfx/jumplist-new-session.png"))));
        QVERIFY(jump.sessionItems().isEmpty());
    }

    void actionsToggleOnlyTheirTask()
    {
        Jump jump(nullptr);
        // A task has no separate enabled state in these checks: disabling hides it, and
        // setActionVisible(true) alone brings it back. The last call wins.
        jump.setActionEnabled(Action::Session_CreateNewSession, false);
        QVERIFY(!jump.tasks().first().visible);
        jump.setActionVisible(Action::Session_CreateNewSession, true);
        QVERIFY(jump.tasks().first().visible);
        // Actions without a task are ignored: they neither change the existing task nor add one.
        jump.setActionEnabled(Action::Tools_Chat, false);
        jump.setActionVisible(Action::Help, false);
        QVERIFY(jump.tasks().first().visible);
        QCOMPARE(jump.tasks().size(), 1);
    }

    void newSessionItem()
    {
        Jump jump(nullptr);
        jump.addSession(7, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::NonDecorated);
        QCOMPARE(jump.sessionItems().size(), 1);
        const Jump::SessionItemData& item = jump.sessionItems().first();
        QCOMPARE(item.id, 7);
        // The session ID travels as text in the last argument, here "ID=7" for session 7.
        QCOMPARE(item.arguments, (QStringList { "--action", "ActivateZeruvev", "--action-args", "ID=7" }));
        QCOMPARE(item.program, QCoreApplication::applicationFilePath());
        // A new item has no icon until setSessionActive() or deactivateSessions() gives out the
        // avatars.
        QVERIFY(item.icon.isNull());
        QVERIFY(item.visible);
        // Adding without an order value counts as order 0.
        QCOMPARE(item.order, 0);
        QCOMPARE(item.title, SessionTitle::Customer);
        QCOMPARE(item.state, SessionState::Idle);
        QCOMPARE(item.decoration, ISessionMenuController::NonDecorated);
        QVERIFY(item.customName.isEmpty());
        QVERIFY(jump.hasSession(7));
        QVERIFY(!jump.hasSession(8));
    }

    void orderedInsertion_data()
    {
        QTest::addColumn<QList<qint64>>("orders");
        QTest::addColumn<QList<int>>("expected");
        // IDs are given out from 1 in the order of adding. Here ID 2 with order 1 goes ahead of ID
        // 1, and ID 3 with order 5 goes behind ID 1, which has the same order.
        QTest::newRow("equal orders keep adding order") << QList<qint64> { 5, 1, 5 } << QList<int> { 2, 1, 3 };
        // ID 4 with order 2 lands between ID 1 (order 1) and ID 2 (order 3).
        QTest::newRow("ascending") << QList<qint64> { 1, 3, 5, 2 } << QList<int> { 1, 4, 2, 3 };
        QTest::newRow("negative goes first") << QList<qint64> { 0, 0, -4 } << QList<int> { 3, 1, 2 };
    }
    void orderedInsertion()
    {
        QFETCH(QList<qint64>, orders);
        QFETCH(QList<int>, expected);
        Jump jump(nullptr);
        for (int i = 0; i < orders.size(); ++i)
            jump.addSession(
                i + 1, orders.at(i), SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        QCOMPARE(ids(jump), expected);
    }

    void unorderedAddAppendsAndCountsAsZero()
    {
        Jump jump(nullptr);
        jump.addSession(1, 5, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        // Without an order value the item goes to the end, whatever stands before it, so the list
        // isn't always sorted: the orders are now 5, 0.
        jump.addSession(2, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        jump.addSession(3, 1, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        // ID 3 with order 1 goes before the first item with a larger order, which is ID 1 with 5.
        // A full sort would have given 2, 3, 1.
        QCOMPARE(ids(jump), (QList<int> { 3, 1, 2 }));
    }

    void activeAndInactiveIcons()
    {
        Jump jump(nullptr);
        for (int id = 1; id <= 3; ++id)
            jump.addSession(id, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        const QImage yellow = imageOf(QIcon(QStringLiteral(":/gfx/jumplist-avatar-yellow.png")));
        const QImage gray = imageOf(QIcon(QStringLiteral(":/gfx/jumplist-avatar-gray.png")));
        QVERIFY(!yellow.isNull());
        QVERIFY(yellow != gray);
        jump.setSessionActive(2);
        QCOMPARE(imageOf(jump.sessionItems().at(0).icon), gray);
        QCOMPARE(imageOf(jump.sessionItems().at(1).icon), yellow);
        QCOMPARE(imageOf(jump.sessionItems().at(2).icon), gray);
        // An unknown ID isn't ignored: no item matches, so the session that was active turns gray
        // as well.
        jump.setSessionActive(9);
        for (const auto& item : jump.sessionItems())
            QCOMPARE(imageOf(item.icon), gray);
        // Makes one item yellow first, so that deactivateSessions() has something to undo.
        jump.setSessionActive(3);
        jump.deactivateSessions();
        for (const auto& item : jump.sessionItems())
            QCOMPARE(imageOf(item.icon), gray);
    }

    void removeAndClear()
    {
        Jump jump(nullptr);
        for (int id : { 4, 5, 6 })
            jump.addSession(id, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        TestSupport::LogCapture log;
        // Removing an unknown ID leaves the list as it is and logs one message, while renaming or
        // changing the state of one is silent, as renameAndState() checks.
        jump.removeSession(9);
        QCOMPARE(ids(jump), (QList<int> { 4, 5, 6 }));
        QCOMPARE(log.messages(), QStringList { QStringLiteral("there is no session with 9 id") });
        jump.removeSession(5);
        QCOMPARE(ids(jump), (QList<int> { 4, 6 }));
        jump.clearSessions();
        QVERIFY(jump.sessionItems().isEmpty());
        QVERIFY(!jump.hasSession(4));
    }

    void renameAndState()
    {
        Jump jump(nullptr);
        jump.addSession(3, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        // A free text sets the title to Custom and keeps the text in customName; renaming to a
        // fixed title empties customName again, so the two never disagree.
        jump.renameSession(3, QStringLiteral("Ada Lovelace"));
        QCOMPARE(jump.sessionItems().first().title, SessionTitle::Custom);
        QCOMPARE(jump.sessionItems().first().customName, QStringLiteral("Ada Lovelace"));
        jump.renameSession(3, SessionTitle::Zeruvev);
        QCOMPARE(jump.sessionItems().first().title, SessionTitle::Zeruvev);
        QVERIFY(jump.sessionItems().first().customName.isEmpty());
        jump.changeSessionState(3, SessionState::RemoteControl);
        QCOMPARE(jump.sessionItems().first().state, SessionState::RemoteControl);
        TestSupport::LogCapture log;
        jump.renameSession(4, QStringLiteral("nobody"));
        jump.changeSessionState(4, SessionState::Idle);
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(jump.sessionItems().size(), 1);
    }

    void neverReportsPicks()
    {
        Jump jump(nullptr);
        QSignalSpy actions(&jump, qOverload<Action, QVariantMap>(&Jump::actionTriggered));
        QSignalSpy sessions(&jump, &Jump::sessionTriggered);
        jump.addSession(1, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        jump.setSessionActive(1);
        jump.setActionEnabled(Action::Session_CreateNewSession, true);
        // Counts can't be negative, so a sum of zero means that neither signal was emitted.
        QCOMPARE(actions.count() + sessions.count(), 0);
    }
};

HALVARD_TEST_MAIN(TestTaskBarJumpListController)
#include "test_taskbarjumplistcontroller.moc"
