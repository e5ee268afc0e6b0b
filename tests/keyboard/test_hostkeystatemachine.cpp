/*
 * Feeds presses and releases of native key codes to a host-key state machine and checks the state
 * after each, the signals sent and the effect of changing the host keys. The machine starts
 * Disabled, so setHostKeys() with a non-empty list has to come before any key counts. Holding all
 * host keys gives Pressed, and letting them go leads to Active, or to NotActive if another key was
 * pressed meanwhile.
 */
#include "keyboard/hostkeystatemachine.h"
#include "support/testmain.h"

#include <QSignalSpy>

using State = HostKeyStateMachine::State;

class TestHostKeyStateMachine : public QObject
{
    Q_OBJECT

private slots:
    // Keys as +vk (down) and -vk (up); the state after each.
    void transitions_data()
    {
        QTest::addColumn<QList<int>>("hostKeys");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<int>>("states");
        const int RCtrl = 163;
        const int RAlt = 165;
        const int C = 'C';
        const int A = 'A';
        QTest::newRow("one key pressed and released") << QList<int> { RCtrl } << QList<int> { RCtrl, -RCtrl }
                                                      << QList<int> { State::Pressed, State::Active };
        // ComboPressed lasts until the last key is up, whichever is released first, and ends in
        // NotActive instead of Active.
        QTest::newRow("combination, key released first")
            << QList<int> { RCtrl } << QList<int> { RCtrl, C, -C, -RCtrl }
            << QList<int> { State::Pressed, State::ComboPressed, State::ComboPressed, State::NotActive };
        QTest::newRow("combination, host key released first")
            << QList<int> { RCtrl } << QList<int> { RCtrl, C, -RCtrl, -C }
            << QList<int> { State::Pressed, State::ComboPressed, State::ComboPressed, State::NotActive };
        // With two host keys the first gives BeginPressed and the second Pressed. Releasing one of
        // them changes nothing yet; Active comes when both are up.
        QTest::newRow("chord, second key released first")
            << QList<int> { RCtrl, RAlt } << QList<int> { RCtrl, RAlt, -RAlt, -RCtrl }
            << QList<int> { State::BeginPressed, State::Pressed, State::Pressed, State::Active };
        // A is down before the host key, so pressing RCtrl does nothing. The block lasts until
        // both keys are up, after which a fresh press and release of RCtrl works.
        QTest::newRow("other key first blocks, then unblocks")
            << QList<int> { RCtrl } << QList<int> { A, RCtrl, -A, -RCtrl, RCtrl, -RCtrl }
            << QList<int> { State::NotActive, State::NotActive, State::NotActive, State::NotActive, State::Pressed,
                   State::Active };
        QTest::newRow("chord blocked midway")
            << QList<int> { RCtrl, RAlt } << QList<int> { RCtrl, A, -RCtrl, -A }
            << QList<int> { State::BeginPressed, State::BeginPressed, State::BeginPressed, State::NotActive };
        // Held keys must be told apart by code: counting presses would take the repeats of RCtrl
        // for a full chord of two.
        QTest::newRow("auto-repeated first key does not complete a chord")
            << QList<int> { RCtrl, RAlt } << QList<int> { RCtrl, RCtrl, RCtrl, -RCtrl }
            << QList<int> { State::BeginPressed, State::BeginPressed, State::BeginPressed, State::NotActive };
        QTest::newRow("auto-repeated single host key stays pressed")
            << QList<int> { RCtrl } << QList<int> { RCtrl, RCtrl, -RCtrl }
            << QList<int> { State::Pressed, State::Pressed, State::Active };
        // Key events do not leave Active; deactivate() or new host keys do, as the tests below
        // show.
        QTest::newRow("active ignores keys") << QList<int> { RCtrl } << QList<int> { RCtrl, -RCtrl, A, -A, RCtrl }
                                             << QList<int> { State::Pressed, State::Active, State::Active,
                                                    State::Active, State::Active };
    }

    void transitions()
    {
        QFETCH(QList<int>, hostKeys);
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, states);
        HostKeyStateMachine machine;
        machine.setHostKeys(hostKeys);
        QCOMPARE(machine.state(), State::NotActive);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // The sign gives the direction and the absolute value the key code: -163 is the
            // release of 163.
            machine.onNativeKey(static_cast<ulong>(std::abs(keys[i])), keys[i] > 0);
            QVERIFY2(machine.state() == states[i], qPrintable(QStringLiteral("after key %1: %2").arg(i).arg(
                                                       HostKeyStateMachine::hostKeyStateName(machine.state()))));
        }
    }

    // A change reports stateChanged first, then the signal for the state reached. Two steps add
    // nothing to the list: the second setHostKeys(), because the machine is already NotActive, and
    // the release of S, which was never pressed. Going to Disabled also emits deactivated.
    void everyChangeEmitsStateChangedThenItsSignal()
    {
        HostKeyStateMachine machine;
        QStringList order;
        connect(&machine, &HostKeyStateMachine::stateChanged, this,
            [&](State s) { order << HostKeyStateMachine::hostKeyStateName(s); });
        connect(&machine, &HostKeyStateMachine::pressed, this, [&] { order << "pressed"; });
        connect(&machine, &HostKeyStateMachine::activated, this, [&] { order << "activated"; });
        connect(&machine, &HostKeyStateMachine::deactivated, this, [&] { order << "deactivated"; });
        connect(&machine, &HostKeyStateMachine::beginPressed, this, [&] { order << "beginPressed"; });
        connect(&machine, &HostKeyStateMachine::hostComboStarted, this, [&] { order << "hostComboStarted"; });
        machine.setHostKeys({ 163 });
        machine.onNativeKey(163, true);
        machine.onNativeKey(163, false);
        machine.deactivate();
        machine.setHostKeys({ 163, 165 });
        machine.onNativeKey(163, true);
        machine.onNativeKey('S', false);
        machine.disable();
        QCOMPARE(order,
            QStringList({ "NotActive", "deactivated", "Pressed", "pressed", "Active", "activated", "NotActive",
                "deactivated", "BeginPressed", "beginPressed", "Disabled", "deactivated" }));
    }

    // A new machine is already Disabled. An empty host-key list leaves it so, as do deactivate(),
    // disable() and a key press, all without a signal.
    void disabledIgnoresEverything()
    {
        HostKeyStateMachine machine;
        QSignalSpy spy(&machine, &HostKeyStateMachine::stateChanged);
        machine.deactivate();
        machine.disable();
        machine.setHostKeys({});
        machine.onNativeKey(163, true);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(machine.state(), State::Disabled);
        QVERIFY(machine.hostKeys().isEmpty());
    }

    // Keys are followed even in Active, so the machine knows that A is still down when the host
    // key becomes 162. That blocks 162 until both are up; the next press gives Pressed.
    void newHostKeysKeepPressedKeysAndBlock()
    {
        HostKeyStateMachine machine;
        machine.setHostKeys({ 163 });
        machine.onNativeKey(163, true);
        machine.onNativeKey(163, false);
        machine.onNativeKey('A', true); // held while the host key changes
        machine.setHostKeys({ 162 });
        QCOMPARE(machine.state(), State::NotActive);
        machine.onNativeKey(162, true);
        QCOMPARE(machine.state(), State::NotActive);
        machine.onNativeKey(162, false);
        machine.onNativeKey('A', false);
        machine.onNativeKey(162, true);
        QCOMPARE(machine.state(), State::Pressed);
    }

    void stateNames()
    {
        QCOMPARE(HostKeyStateMachine::hostKeyStateName(State::ComboPressed), QStringLiteral("ComboPressed"));
        QCOMPARE(HostKeyStateMachine::hostKeyStateName(static_cast<State>(9)), QStringLiteral("Unknown"));
    }
};

HALVARD_TEST_MAIN(TestHostKeyStateMachine)
#include "test_hostkeystatemachine.moc"
