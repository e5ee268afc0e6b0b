/*
 * Checks the transitions of SessionStateMachine, most of them through a table of start state,
 * event and expected state. A fresh machine is first driven to the start state by its own events,
 * then one event is fired by name, and the result is read from state(), the stateChanged signal
 * and the log. The signal carries the new state first and the old one second. The remaining tests
 * cover what the table cannot express: the permission check, the warning, the wrap-up flag and the
 * reconnect flag.
 */
#include "menus/sessionstatemachine.h"

#include "debugtext.h"
#include "support/logcapture.h"
#include "support/testmain.h"

#include <QSignalSpy>

#include <functional>

using Logic::SessionStateMachine;
using State = SessionStateMachine::State;

namespace {
// Drives a fresh machine into a state through its own events.
void driveTo(SessionStateMachine& m, State target)
{
    // Takes a short route from Idle, not the one a real session would follow. Unknown has no event
    // that leads to it, so asking for it fails the comparison at the end.
    switch (target) {
    case SessionStateMachine::Idle: break;
    case SessionStateMachine::PinGenerated: m.pinGenerated(); break;
    case SessionStateMachine::PickedUp: m.pickedUp(); break;
    case SessionStateMachine::RCInitiated:
        m.pickedUp();
        m.rcInitiated();
        break;
    case SessionStateMachine::RVInitiated: m.rvInitiated(); break;
    case SessionStateMachine::RVRunning:
        m.rvInitiated();
        m.rvStarted();
        break;
    // The same event means different things by state: the first rvStarted begins the remote view,
    // the second turns it into an agent share.
    case SessionStateMachine::RVAgentShare:
        m.rvInitiated();
        m.rvStarted();
        m.rvStarted();
        break;
    // Reaches RCRunning only if the permission controller grants remote control; otherwise
    // rcStarted leads to RVRunning. This route therefore depends on init().
    case SessionStateMachine::RCRunning: m.rcStarted(); break;
    case SessionStateMachine::RCAgentShare:
        m.rcStarted();
        m.rvStarted();
        break;
    case SessionStateMachine::Ended: m.sessionEnded(false); break;
    case SessionStateMachine::Moved: m.moved(); break;
    case SessionStateMachine::Transferred: m.transferred(); break;
    case SessionStateMachine::Unknown: break;
    }
    // Confirms the arrival, so that a broken route is reported as a setup failure and not just as
    // an odd result of the event under test.
    QCOMPARE(m.state(), target);
}

// Maps the names used in the table rows to calls, so a row can hold its event as plain text.
// sessionEnded is bound with wrapUp false; the flag has a test of its own.
const QMap<QString, std::function<void(SessionStateMachine&)>>& events()
{
    static const QMap<QString, std::function<void(SessionStateMachine&)>> map = {
        { "agentShareEnded", [](auto& m) { m.agentShareEnded(); } },
        { "moved", [](auto& m) { m.moved(); } },
        { "pickedUp", [](auto& m) { m.pickedUp(); } },
        { "pinGenerated", [](auto& m) { m.pinGenerated(); } },
        { "rcDeclined", [](auto& m) { m.rcDeclined(); } },
        { "rcEnded", [](auto& m) { m.rcEnded(); } },
        { "rcInitiated", [](auto& m) { m.rcInitiated(); } },
        { "rcStarted", [](auto& m) { m.rcStarted(); } },
        { "rvDeclined", [](auto& m) { m.rvDeclined(); } },
        { "rvEnded", [](auto& m) { m.rvEnded(); } },
        { "rvInitiated", [](auto& m) { m.rvInitiated(); } },
        { "rvStarted", [](auto& m) { m.rvStarted(); } },
        { "sessionEnded", [](auto& m) { m.sessionEnded(false); } },
        { "transferred", [](auto& m) { m.transferred(); } },
    };
    return map;
}
} // namespace

class TestSessionStateMachine : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests and handed to the machines by pointer, so capabilities set in one test
    // would carry over without init().
    PermissionController m_permissions;

private slots:
    // Qt Test runs this before each test function and each data row. It restores the
    // remote-control capability that rcStartedWithoutPermissionIsRemoteView replaces.
    void init() { m_permissions.setCapabilities({ QStringLiteral("remote-control") }); }

    // A row whose two states are equal stands for an event that must be ignored, and transitions()
    // then expects silence. The other rows expect exactly one change.
    void transitions_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("to");
        using S = SessionStateMachine;
        QTest::newRow("idle pin") << int(S::Idle) << "pinGenerated" << int(S::PinGenerated);
        QTest::newRow("pin picked up") << int(S::PinGenerated) << "pickedUp" << int(S::PickedUp);
        QTest::newRow("rc initiated") << int(S::PickedUp) << "rcInitiated" << int(S::RCInitiated);
        QTest::newRow("rc initiated outside picked up") << int(S::RVRunning) << "rcInitiated" << int(S::RVRunning);
        QTest::newRow("rc declined") << int(S::RCInitiated) << "rcDeclined" << int(S::PickedUp);
        QTest::newRow("rc declined outside initiated") << int(S::RCRunning) << "rcDeclined" << int(S::RCRunning);
        QTest::newRow("rc started with permission") << int(S::PickedUp) << "rcStarted" << int(S::RCRunning);
        // Ending remote control or a remote view returns to PickedUp, since the session itself
        // goes on; just sessionEnded leads to Ended.
        QTest::newRow("rc ended") << int(S::RCRunning) << "rcEnded" << int(S::PickedUp);
        QTest::newRow("rv initiated anywhere") << int(S::Ended) << "rvInitiated" << int(S::RVInitiated);
        QTest::newRow("rv started") << int(S::RVInitiated) << "rvStarted" << int(S::RVRunning);
        QTest::newRow("agent share in rv") << int(S::RVRunning) << "rvStarted" << int(S::RVAgentShare);
        QTest::newRow("agent share in rc") << int(S::RCRunning) << "rvStarted" << int(S::RCAgentShare);
        QTest::newRow("rv declined") << int(S::RVInitiated) << "rvDeclined" << int(S::PickedUp);
        QTest::newRow("rv ended") << int(S::RVRunning) << "rvEnded" << int(S::PickedUp);
        // The end of a share returns to the kind of session it started from: RVAgentShare to
        // RVRunning, RCAgentShare to RCRunning.
        QTest::newRow("rv share ended") << int(S::RVAgentShare) << "agentShareEnded" << int(S::RVRunning);
        QTest::newRow("rc share ended") << int(S::RCAgentShare) << "agentShareEnded" << int(S::RCRunning);
        QTest::newRow("share ended without share") << int(S::PickedUp) << "agentShareEnded" << int(S::PickedUp);
        QTest::newRow("ended") << int(S::RCAgentShare) << "sessionEnded" << int(S::Ended);
        QTest::newRow("moved from idle") << int(S::Idle) << "moved" << int(S::Moved);
        // Ended and Transferred are not final: a later event may still lead out of them, as this
        // row and the next show.
        QTest::newRow("transferred after end") << int(S::Ended) << "transferred" << int(S::Transferred);
        QTest::newRow("picked up after transfer") << int(S::Transferred) << "pickedUp" << int(S::PickedUp);
    }
    void transitions()
    {
        QFETCH(int, from);
        QFETCH(QString, event);
        QFETCH(int, to);
        SessionStateMachine m(&m_permissions);
        driveTo(m, static_cast<State>(from));
        // The spy and the log capture are created after driveTo, so the changes made on the way to
        // the start state are not counted.
        QSignalSpy spy(&m, &SessionStateMachine::stateChanged);
        TestSupport::LogCapture log;
        // The name must be a key of events(). For an unknown one, value() returns an empty
        // std::function, and calling that throws.
        events().value(event)(m);
        QCOMPARE(int(m.state()), to);
        // An ignored event must neither emit the signal nor log a change.
        if (from == to) {
            QCOMPARE(spy.count(), 0);
            QVERIFY(!log.contains(QStringLiteral("changed:")));
            return;
        }
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<State>(), static_cast<State>(to));
        QCOMPARE(spy.at(0).at(1).value<State>(), static_cast<State>(from));
        QVERIFY(log.contains(QStringLiteral("changed: %1 -> %2")
                                 .arg(debugText(static_cast<State>(from)), debugText(static_cast<State>(to)))));
    }

    // The machine itself decides what rcStarted means. Without the remote-control capability it
    // goes to RVRunning, in a single step and without passing through RCRunning.
    void rcStartedWithoutPermissionIsRemoteView()
    {
        m_permissions.setCapabilities({ QStringLiteral("audio") });
        SessionStateMachine m(&m_permissions);
        m.pickedUp();
        QSignalSpy spy(&m, &SessionStateMachine::stateChanged);
        m.rcStarted();
        QCOMPARE(m.state(), SessionStateMachine::RVRunning);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<State>(), SessionStateMachine::RVRunning);

        // A null permission controller counts as no permission, so the result is the same, here
        // straight from Idle.
        SessionStateMachine withoutController(nullptr);
        withoutController.rcStarted();
        QCOMPARE(withoutController.state(), SessionStateMachine::RVRunning);
    }

    // rvStarted needs a remote session under way. From PickedUp the state stays, no signal goes
    // out, and a single warning is logged, whose spelling "RvRunning" is compared literally.
    void rvStartedOutsideRemoteSessionWarns()
    {
        SessionStateMachine m(&m_permissions);
        m.pickedUp();
        QSignalSpy spy(&m, &SessionStateMachine::stateChanged);
        TestSupport::LogCapture log;
        m.rvStarted();
        QCOMPARE(m.state(), SessionStateMachine::PickedUp);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(log.lines().at(0).type, QtWarningMsg);
        QCOMPARE(log.lines().at(0).message, QStringLiteral("invalid transition: PickedUp -> RvRunning"));
    }

    // A second sessionEnded emits nothing, because the state is Ended already, yet it still
    // updates the wrap-up flag: passing false clears it. Leaving Ended through pickedUp clears it
    // as well.
    void sessionEndedTwiceKeepsWrapUp()
    {
        SessionStateMachine m(&m_permissions);
        m.rcStarted();
        QSignalSpy spy(&m, &SessionStateMachine::stateChanged);
        TestSupport::LogCapture log;
        m.sessionEnded(true);
        m.sessionEnded(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<State>(), SessionStateMachine::Ended);
        QCOMPARE(spy.at(0).at(1).value<State>(), SessionStateMachine::RCRunning);
        QVERIFY(m.isWrapUp());
        QVERIFY(log.contains(QStringLiteral("sessionEnded: wrapUp=true")));
        m.sessionEnded(false);
        QVERIFY(!m.isWrapUp());
        m.sessionEnded(true);
        m.pickedUp();
        QVERIFY(!m.isWrapUp());
    }

    // The flag is remembered but not reported while the machine is Idle: isReconnecting() is false
    // right after reconnectStarted() and turns true with pickedUp().
    void reconnectFlag()
    {
        SessionStateMachine m(&m_permissions);
        QSignalSpy spy(&m, &SessionStateMachine::stateChanged);
        m.reconnectStarted();
        // Flag changes are announced through stateChanged with equal old and new states, so
        // receivers must accept a signal without a real change. The three signals counted below
        // are Idle to Idle, Idle to PickedUp, and PickedUp to PickedUp.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<State>(), SessionStateMachine::Idle);
        QCOMPARE(spy.at(0).at(1).value<State>(), SessionStateMachine::Idle);
        QVERIFY(!m.isReconnecting());
        m.pickedUp();
        QVERIFY(m.isReconnecting());
        m.reconnected();
        QVERIFY(!m.isReconnecting());
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(2).at(0).value<State>(), SessionStateMachine::PickedUp);
        QCOMPARE(spy.at(2).at(1).value<State>(), SessionStateMachine::PickedUp);
    }

    void stateDebugTexts()
    {
        QCOMPARE(debugText(SessionStateMachine::RCAgentShare), QStringLiteral("RCAgentShare"));
        QCOMPARE(debugText(SessionStateMachine::Unknown), QStringLiteral("Unknown"));
        // A value without a name gives an empty text.
        QCOMPARE(debugText(static_cast<State>(13)), QString());
    }
};

HALVARD_TEST_MAIN(TestSessionStateMachine)
#include "test_sessionstatemachine.moc"
