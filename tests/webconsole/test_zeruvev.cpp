// The console object: its support-session table and what it owns.
#include "webconsole/zeruvev.h"

#include "channel/frontendchannel.h"
#include "channel/sessionsapicontroller.h"
#include "core/appsettings.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"
#include "webconsolefixture.h"

#include <QSignalSpy>

using State = FrontendChannelApiV2::SessionState;

// Exercises the console object on a real widget: its table of session states, the current session
// id kept apart from that table, the objects that go when it is destroyed, and the log lines of a
// page load. Each test gets a new fixture and widget from init() and builds its own Zeruvev on the
// widget's raw pointer. State changes are observed through the signal, destruction through
// QPointers and the captured log.
class TestZeruvev : public QObject
{
    Q_OBJECT

    std::unique_ptr<WebConsoleFixture> m_fixture;
    // Built from the fixture's profile, settings, theme and language, so it is declared after the
    // fixture and goes before it.
    std::unique_ptr<WebZeruvevWidget> m_widget;

private slots:
    void init()
    {
        m_fixture = std::make_unique<WebConsoleFixture>();
        m_widget = std::make_unique<WebZeruvevWidget>(m_fixture->profile.get(), 0, QStringLiteral("{id}"),
            QPointer<AppSettings>(m_fixture->settings.get()), nullptr, *m_fixture->theme, *m_fixture->language,
            nullptr, WebZeruvevPage::Master, nullptr);
    }

    void cleanup()
    {
        // The widget goes first: a web engine profile must outlive the pages that use it, and this
        // profile belongs to the fixture.
        m_widget.reset();
        m_fixture.reset();
    }

    void sessionTable()
    {
        Zeruvev console(m_widget.get());
        QSignalSpy changed(&console, &Zeruvev::sessionStateChanged);

        console.addSession(QStringLiteral("abc"));
        QCOMPARE(console.sessionState(QStringLiteral("abc")), State::Idle);
        QCOMPARE(console.sessionState(QStringLiteral("unknown")), State::Unknown);

        // Setting the state a session already has emits nothing; only the real change from Idle to
        // RCRunning brings the count to 1.
        console.setSessionState(QStringLiteral("abc"), State::Idle);
        QCOMPARE(changed.size(), 0);
        console.setSessionState(QStringLiteral("abc"), State::RCRunning);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toString(), QStringLiteral("abc"));
        QCOMPARE(changed.first().at(1).value<State>(), State::RCRunning);
        QCOMPARE(console.sessionState(QStringLiteral("abc")), State::RCRunning);

        // Adding again keeps the state; an absent id is neither changed nor added.
        console.addSession(QStringLiteral("abc"));
        QCOMPARE(console.sessionState(QStringLiteral("abc")), State::RCRunning);
        console.setSessionState(QStringLiteral("never"), State::Ended);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(console.sessionCount(), std::size_t(1));

        // Ids are case-sensitive: "ABC" becomes a second entry that starts Idle, while "abc" stays
        // in RCRunning.
        console.addSession(QStringLiteral("ABC"));
        QCOMPARE(console.sessionCount(), std::size_t(2));
        QCOMPARE(console.sessionState(QStringLiteral("ABC")), State::Idle);

        console.setSessionId(QStringLiteral("abc"));
        // The result is the number of entries removed, so a second removal of the same id gives 0
        // and is no error. "ABC" stays as the one entry.
        QCOMPARE(console.removeSession(QStringLiteral("abc")), std::size_t(1));
        QCOMPARE(console.removeSession(QStringLiteral("abc")), std::size_t(0));
        QCOMPARE(console.sessionCount(), std::size_t(1));
        // The current session is independent of the table.
        QCOMPARE(console.sessionId(), QStringLiteral("abc"));
        console.clearSessionId();
        QVERIFY(console.sessionId().isEmpty());
    }

    void destructionTakesWhatItOwns()
    {
        TestSupport::LogCapture log;
        auto console = std::make_unique<Zeruvev>(m_widget.get());
        console->frontendChannel = std::make_unique<FrontendChannel>();
        console->sessionsApiController = std::make_unique<SessionsApiController>(m_fixture->settings.get(), nullptr);
        // QPointers become null when their object is destroyed, so they show the deletion without
        // taking part in the ownership.
        QPointer<FrontendChannel> channel = console->frontendChannel.get();
        QPointer<QObject> client = console->sessionsApiController.get();
        // The address is taken while the console still exists, since reset() leaves nothing to
        // ask. It is written as 0x and hexadecimal digits, the form the log line is compared with.
        const QString address = QStringLiteral("0x%1").arg(quintptr(console.get()), 0, 16);

        console.reset();
        QVERIFY(!channel);
        QVERIFY(!client);
        QVERIFY(log.contains(QStringLiteral("destroyed: id=0, this=") + address));
        QVERIFY(m_widget);
    }

    void logsEachLoadOnce()
    {
        Zeruvev console(m_widget.get());
        TestSupport::LogCapture log;
        // The spy is connected before the load starts, so the signal cannot be missed.
        QSignalSpy finished(m_widget->view()->page(), &QWebEnginePage::loadFinished);
        m_widget->view()->setHtml(QStringLiteral("<p>console</p>"));
        QVERIFY(finished.wait(TestSupport::scaledTimeout(20000)));
        QVERIFY(log.contains(QStringLiteral("load started: id=0")));
        // The page's signal may reach the spy before the console has written its line, so the log
        // is polled rather than read once.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("load finished: id=0, ok=true")), TestSupport::scaledTimeout(20000));
        const QStringList lines = log.messages();
        // The filter leaves out the ok value, so a second finished line counts whether it reports
        // success or failure.
        QCOMPARE(lines.filter(QStringLiteral("load finished: id=0")).size(), 1);
    }
};

HALVARD_WEBENGINE_TEST_MAIN(TestZeruvev)
#include "test_zeruvev.moc"
