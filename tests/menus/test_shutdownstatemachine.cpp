/*
 * Checks the order of steps in which ShutdownStateMachine closes the application: optional
 * confirmation, waiting for sessions to close under a timer, optionally waiting for an update,
 * then finished. begin() starts the run from a Config, the machine asks for each step by signal,
 * and the test answers by calling methods such as confirmClose() or sessionsClosed(). These return
 * false in the wrong state and leave it unchanged. The tests compare the state, the signal counts,
 * the timer and the log after each answer.
 */
#include "menus/shutdownstatemachine.h"

#include "debugtext.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QSignalSpy>

#include <functional>

using Machine = ShutdownStateMachine;

namespace {
// The default of ten seconds is long enough not to run out in tests that answer by hand; the
// time-out tests pass 30 ms.
Machine::Config config(bool withoutConfirmation, bool waitForUpdate, int timeoutMs = 10000)
{
    Machine::Config c;
    c.withoutConfirmation = withoutConfirmation;
    c.waitForUpdate = waitForUpdate;
    c.sessionCloseTimeoutMs = timeoutMs;
    return c;
}

// Has to be created before begin(), which emits its first request before it returns.
struct Spies
{
    explicit Spies(Machine* m)
        : confirmation(m, &Machine::closeConfirmationRequired)
        , sessions(m, &Machine::sessionCloseRequired)
        , timedOut(m, &Machine::closeTimerTimedOut)
        , finished(m, &Machine::finished)
    {
    }
    QSignalSpy confirmation;
    QSignalSpy sessions;
    QSignalSpy timedOut;
    QSignalSpy finished;
};

// Finds the machine's timer as a QObject child, because it is not reached through a method of its
// own. The tests rely on it existing before it is started, and on it being the one QTimer found
// there.
QTimer* closeTimer(Machine* m)
{
    return m->findChild<QTimer*>();
}
} // namespace

class TestShutdownStateMachine : public QObject
{
    Q_OBJECT

private slots:
    void stateDebugTexts()
    {
        QCOMPARE(debugText(Machine::Idle), QStringLiteral("Idle"));
        QCOMPARE(debugText(Machine::WaitingForConfirmation), QStringLiteral("WaitingForConfirmation"));
        QCOMPARE(debugText(Machine::WaitingForSessionsToClose), QStringLiteral("WaitingForSessionsToClose"));
        QCOMPARE(debugText(Machine::WaitingForUpdateToFinish), QStringLiteral("WaitingForUpdateToFinish"));
        QCOMPARE(debugText(Machine::Finished), QStringLiteral("Finished"));
        // A value without a name gives an empty text.
        QCOMPARE(debugText(static_cast<Machine::State>(5)), QString());
    }

    // Walks the full path with confirmation. The timer stays off while the user is being asked and
    // runs only from confirmClose() to sessionsClosed().
    void confirmationPathAndSecondBeginRefused()
    {
        Machine m;
        Spies spies(&m);
        TestSupport::LogCapture log;
        QVERIFY(m.begin(config(false, false)));
        QCOMPARE(spies.confirmation.count(), 1);
        QCOMPARE(spies.sessions.count(), 0);
        QCOMPARE(m.state(), Machine::WaitingForConfirmation);
        QVERIFY(m.isInProgress());
        QVERIFY(!closeTimer(&m)->isActive());
        QVERIFY(
            log.contains(QStringLiteral("begin: config.withoutConfirmation=false, config.sessionCloseTimeoutMs=10000, "
                                        "config.waitForUpdate=false")));

        // This config would skip the question, so if the second begin() were accepted, a session
        // close request would be counted below.
        QVERIFY(!m.begin(config(true, false)));
        QVERIFY(log.contains(QStringLiteral("begin: not in Idle state, state=WaitingForConfirmation")));
        QCOMPARE(m.state(), Machine::WaitingForConfirmation);
        QCOMPARE(spies.sessions.count(), 0);

        QVERIFY(m.confirmClose());
        QCOMPARE(m.state(), Machine::WaitingForSessionsToClose);
        QVERIFY(m.isWaitingForSessionsToClose());
        QCOMPARE(spies.sessions.count(), 1);
        QVERIFY(closeTimer(&m)->isActive());
        QCOMPARE(closeTimer(&m)->interval(), 10000);
        QVERIFY(log.contains(QStringLiteral("ShutdownStateMachine::confirmClose")));

        QVERIFY(m.sessionsClosed());
        QVERIFY(m.isFinished());
        QCOMPARE(spies.finished.count(), 1);
        QVERIFY(!closeTimer(&m)->isActive());
        // A finished machine cannot be started again, in contrast to one that was rejected.
        QVERIFY(!m.begin(config(false, false)));
        QVERIFY(log.contains(QStringLiteral("begin: not in Idle state, state=Finished")));
    }

    // Receivers may answer while the request signal is still being delivered, so the whole run
    // nests inside begin(). The machine must therefore be ready before it emits; a timer started
    // only after the signal would still be active at the end.
    void answersFromInsideTheSignalsFinishWithinBegin()
    {
        Machine m;
        Spies spies(&m);
        connect(
            &m, &Machine::closeConfirmationRequired, &m, [&m] { QVERIFY(m.confirmClose()); }, Qt::DirectConnection);
        connect(
            &m, &Machine::sessionCloseRequired, &m,
            [&m] {
                // The state is already changed when the signal goes out.
                QCOMPARE(m.state(), Machine::WaitingForSessionsToClose);
                QVERIFY(m.sessionsClosed());
            },
            Qt::DirectConnection);
        QVERIFY(m.begin(config(false, true)));
        QVERIFY(m.isFinished());
        // The update flag is set, yet closing the sessions in time leads straight to Finished. The
        // wait for the update comes after a time-out or a call to waitForUpdate().
        QVERIFY(m.shouldWaitForUpdate());
        QCOMPARE(spies.finished.count(), 1);
        QCOMPARE(spies.timedOut.count(), 0);
        QVERIFY(!closeTimer(&m)->isActive());
    }

    void timeOutFinishesOrWaitsForUpdate_data()
    {
        QTest::addColumn<bool>("waitForUpdate");
        QTest::newRow("finish") << false;
        QTest::newRow("wait for update") << true;
    }
    // With no answer the timer decides: without the update flag the run finishes, with it the
    // machine waits for updateFinished().
    void timeOutFinishesOrWaitsForUpdate()
    {
        QFETCH(bool, waitForUpdate);
        Machine m;
        Spies spies(&m);
        QVERIFY(m.begin(config(true, waitForUpdate, 30)));
        QCOMPARE(spies.confirmation.count(), 0);
        QCOMPARE(spies.sessions.count(), 1);
        // The timer can fire only once events are processed, which happens in this wait, so the
        // counts above are taken before the time-out.
        QVERIFY(spies.timedOut.wait(TestSupport::scaledTimeout(5000)));
        if (!waitForUpdate) {
            QCOMPARE(spies.finished.count(), 1);
            QVERIFY(m.isFinished());
            return;
        }
        QCOMPARE(m.state(), Machine::WaitingForUpdateToFinish);
        QCOMPARE(spies.finished.count(), 0);
        QVERIFY(!closeTimer(&m)->isActive());
        // Sessions that close after the time-out come too late: the call is refused and the
        // machine keeps waiting for the update.
        QVERIFY(!m.sessionsClosed());
        QVERIFY(m.updateFinished());
        QVERIFY(m.isFinished());
        QCOMPARE(spies.finished.count(), 1);
    }

    void beginWhileWaitingForUpdateFinishes()
    {
        Machine m;
        Spies spies(&m);
        QVERIFY(m.begin(config(true, true)));
        // Gives up the session wait at once, without the timer.
        QVERIFY(m.waitForUpdate());
        // During the update wait a new begin() is accepted and means finish now. Its config asks
        // for confirmation, but the confirmation count stays 0.
        QVERIFY(m.begin(config(false, false)));
        QVERIFY(m.isFinished());
        QCOMPARE(spies.finished.count(), 1);
        QCOMPARE(spies.confirmation.count(), 0);
    }

    void refusedBeginKeepsTheRunningUpdateFlag()
    {
        // A second close request during the session wait must not change what the time-out does.
        Machine m;
        Spies spies(&m);
        QVERIFY(m.begin(config(true, true, 30)));
        // Refused, so its config must not be stored. If waitForUpdate=false were taken over before
        // the state check, the time-out would finish the run instead of waiting.
        QVERIFY(!m.begin(config(true, false, 30)));
        QVERIFY(m.shouldWaitForUpdate());
        QVERIFY(spies.timedOut.wait(TestSupport::scaledTimeout(5000)));
        QCOMPARE(m.state(), Machine::WaitingForUpdateToFinish);
        QCOMPARE(spies.finished.count(), 0);
    }

    // Each row calls one operation on a fresh machine. Idle is the wrong state for these five, and
    // the warning names both the state needed and the actual one.
    void operationsInTheWrongState_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("warning");
        QTest::newRow("confirmClose") << "confirmClose"
                                      << "confirmClose: not in WaitingForConfirmation state, state=Idle";
        QTest::newRow("rejectClose") << "rejectClose"
                                     << "rejectClose: not in WaitingForConfirmation state, state=Idle";
        QTest::newRow("sessionsClosed") << "sessionsClosed"
                                        << "sessionsClosed: not in WaitingForSessionsToClose state, state=Idle";
        QTest::newRow("updateFinished") << "updateFinished"
                                        << "updateFinished: not in WaitingForUpdateToFinish state, state=Idle";
        QTest::newRow("waitForUpdate") << "waitForUpdate"
                                       << "waitForUpdate: not in WaitingForSessionsToClose state, state=Idle";
    }
    void operationsInTheWrongState()
    {
        QFETCH(QString, operation);
        QFETCH(QString, warning);
        Machine m;
        Spies spies(&m);
        TestSupport::LogCapture log;
        const QMap<QString, std::function<bool()>> operations = {
            { QStringLiteral("confirmClose"), [&] { return m.confirmClose(); } },
            { QStringLiteral("rejectClose"), [&] { return m.rejectClose(); } },
            { QStringLiteral("sessionsClosed"), [&] { return m.sessionsClosed(); } },
            { QStringLiteral("updateFinished"), [&] { return m.updateFinished(); } },
            { QStringLiteral("waitForUpdate"), [&] { return m.waitForUpdate(); } },
        };
        const bool result = operations.value(operation)();
        QVERIFY(!result);
        QCOMPARE(m.state(), Machine::Idle);
        QVERIFY(!m.isInProgress());
        // The three counts are summed, as a sum of 0 means that none of the signals went out.
        QCOMPARE(spies.finished.count() + spies.sessions.count() + spies.confirmation.count(), 0);
        // Kept in a local so that both iterators, and the one found, refer to the same list.
        const auto lines = log.lines();
        const auto it = std::find_if(lines.cbegin(), lines.cend(), [&](const auto& l) { return l.message == warning; });
        // On failure the whole captured log is printed, which shows how the actual wording
        // differs.
        QVERIFY2(it != lines.cend(), qPrintable(log.messages().join(QLatin1Char('\n'))));
        QCOMPARE(it->type, QtWarningMsg);
        QCOMPARE(it->category, QStringLiteral("ShutdownStateMachine"));
    }

    // Rejecting is the one way back to Idle. It emits none of the spied signals, and the next
    // begin() asks again, which makes the confirmation count 2.
    void rejectReturnsToIdleSilently()
    {
        Machine m;
        Spies spies(&m);
        QVERIFY(m.begin(config(false, false)));
        QVERIFY(m.rejectClose());
        QCOMPARE(m.state(), Machine::Idle);
        QCOMPARE(spies.sessions.count() + spies.finished.count() + spies.timedOut.count(), 0);
        QVERIFY(m.begin(config(false, false)));
        QCOMPARE(spies.confirmation.count(), 2);
    }
};

HALVARD_TEST_MAIN(TestShutdownStateMachine)
#include "test_shutdownstatemachine.moc"
