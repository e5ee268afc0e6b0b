/*
 * Starts the application's telemetry with collection on and off and judges the outcome mostly from
 * the captured log. The collector and its database file must exist either way, while the timer and
 * the stored correlation depend on the setting.
 */
#include "app/applicationservices.h"
#include "core/appsettings.h"
#include "telemetry/collector.h"

#include "support/logcapture.h"
#include "support/testmain.h"

#include <QFile>

// The collector's place in the application context.
class TestTelemetryContext : public QObject
{
    Q_OBJECT

private slots:
    void initTelemetry_data()
    {
        QTest::addColumn<bool>("collect");
        QTest::newRow("collecting") << true;
        QTest::newRow("switched off") << false;
    }

    void initTelemetry()
    {
        QFETCH(bool, collect);
        TestSupport::LogCapture log;
        {
            // This scope ends before the last log checks, so they also cover what is logged while
            // the services are destroyed.
            ApplicationServices services;
            services.initSettings();
            // Set before initTelemetry(), whose outcome depends on it.
            services.settings->runPerformanceDiagnostics.setValue(collect);
            services.initTelemetry();
            QVERIFY(services.telemetryCollector);
            QCOMPARE(services.telemetryCollector->databasePath(), services.dataPath);
            QVERIFY(QFile::exists(services.dataPath + QStringLiteral("/telemetry.db")));
            QCOMPARE(log.contains(QStringLiteral("setupCollectionTimer: collectionInterval=5000ms")), collect);
            services.telemetryCollector->track(Telemetry::ApplicationEventType::MainWindow_Resized, {});
        }
        QVERIFY(!log.contains(QStringLiteral("track: failed to add event")));
        QCOMPARE(log.contains(QStringLiteral("setupDatabase: correlation added")), collect);
    }
};

HALVARD_TEST_MAIN(TestTelemetryContext)
#include "test_telemetrycontext.moc"
