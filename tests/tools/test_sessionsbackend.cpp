#include "channel/sessionsapicontroller.h"

#include "core/appsettings.h"

#include "devbackendfixture.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

// The sessions REST client against the stand-in's sessions API, over real HTTP.
class TestSessionsBackend : public QObject
{
    Q_OBJECT

private:
    TestSupport::DevBackendFixture m_backend;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), qPrintable(m_backend.process().output()));
        // Loopback is an allowed sessions host in developer mode only.
        qputenv("HLVD_DEVELOPER_MODE", "1");
    }
    void cleanupTestCase() { qunsetenv("HLVD_DEVELOPER_MODE"); }

    void answers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("authenticationRequired");
        QTest::addColumn<QString>("warning");
        QTest::newRow("session") << "/api/sessions" << true << false << QString();
        QTest::newRow("not JSON") << "/api/sessions/not-json" << false << false
                                  << "session created, but could not parse response";
        QTest::newRow("no id") << "/api/sessions/no-id" << false << false
                               << "session created, but could not read Session ID";
        QTest::newRow("401") << "/api/sessions/unauthorized" << false << true << QString();
        QTest::newRow("500") << "/api/sessions/error" << false << false << QString();
        // The server does not answer here, so it is the transfer timeout of 1000 ms set below that
        // ends the request and causes this warning.
        QTest::newRow("stall") << "/api/sessions/stall" << false << false << "Error=OperationCanceledError";
    }

    void answers()
    {
        QFETCH(QString, path);
        QFETCH(bool, created);
        QFETCH(bool, authenticationRequired);
        QFETCH(QString, warning);
        AppSettings settings(m_dir.filePath(QStringLiteral("settings.ini")));
        settings.site.setValue(QStringLiteral("https://console.development.invalid"));
        settings.accessToken.setValue(QStringLiteral("stand-in-token"));
        settings.sessionsApiEndpointUrl.setValue(
            QStringLiteral("http://localhost:%1%2").arg(m_backend.port()).arg(path));
        SessionsApiController controller(&settings, nullptr);
        controller.setTransferTimeout(1000);
        // The spies and the log capture have to exist before createSession, or an early signal or
        // message would be lost.
        QSignalSpy sessions(&controller, &SessionsApiController::sessionCreated);
        QSignalSpy authentication(&controller, &SessionsApiController::authenticationRequired);
        TestSupport::LogCapture log;
        QVERIFY(controller.createSession(SessionsApiController::SessionType::CameraShare));
        // The 500 row expects neither a signal nor a warning, so this log line is the one end mark
        // that all rows share.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("deleting reply object:")), TestSupport::scaledTimeout(20000));
        QCOMPARE(sessions.size(), created ? 1 : 0);
        // QUuid::fromString gives a null id for text that is not a UUID, so this checks the form
        // of the session id too.
        if (created)
            QVERIFY(!QUuid::fromString(sessions.first().first().toString()).isNull());
        QCOMPARE(authentication.size(), authenticationRequired ? 1 : 0);
        if (!warning.isEmpty())
            QVERIFY2(log.contains(warning), qPrintable(log.messages().join('\n')));
    }
};

HALVARD_TEST_MAIN(TestSessionsBackend)
#include "test_sessionsbackend.moc"
