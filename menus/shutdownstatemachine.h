#pragma once

#include <QDebug>
#include <QObject>
#include <QTimer>

// Sequences the closing of the main window: confirmation, closing of the sessions (bounded by a
// timer), an optional wait for an update, then finished. It only decides and signals; the window
// does the work and reports back through the operations, which return false in the wrong state.
class ShutdownStateMachine : public QObject
{
    Q_OBJECT

public:
    enum State : int
    {
        Idle = 0,
        WaitingForConfirmation = 1,
        WaitingForSessionsToClose = 2,
        WaitingForUpdateToFinish = 3,
        Finished = 4,
    };

    struct Config
    {
        bool withoutConfirmation = false;
        bool waitForUpdate = false;
        int sessionCloseTimeoutMs = 10000;
    };

    explicit ShutdownStateMachine(QObject* parent = nullptr);
    ~ShutdownStateMachine() override;

    bool begin(const Config& config);
    bool confirmClose();
    bool rejectClose();
    bool sessionsClosed();
    bool updateFinished();
    bool waitForUpdate();

    bool isFinished() const { return m_state == Finished; }
    bool isWaitingForSessionsToClose() const { return m_state == WaitingForSessionsToClose; }
    bool isInProgress() const { return m_state != Idle; }
    bool shouldWaitForUpdate() const { return m_waitForUpdate; }
    State state() const { return m_state; }

signals:
    void closeConfirmationRequired();
    void sessionCloseRequired();
    void closeTimerTimedOut();
    void finished();

public slots:
    void onCloseTimerTimedOut();

private:
    void finish();
    void reset();
    bool inState(State expected, const char* operation) const;

    State m_state = Idle;
    QTimer m_closeTimer;
    bool m_waitForUpdate = false;
};

QDebug operator<<(QDebug debug, ShutdownStateMachine::State state);
