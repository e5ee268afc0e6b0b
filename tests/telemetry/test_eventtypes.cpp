/*
 * Checks the functions that turn numeric telemetry codes into names, above all what they return
 * for numbers without a name. Event type codes run as a data-driven test: eventTypeNames_data()
 * fills rows of code and expected name, and eventTypeNames() runs once for each row. Process types
 * and application events are compared directly in one further test, with enum casts to pass values
 * that have no name.
 */
#include "telemetry/eventtypes.h"

#include "support/testmain.h"

using namespace Telemetry;

class TestEventTypes : public QObject
{
    Q_OBJECT

private slots:
    void eventTypeNames_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("1000") << qint64(1000) << QStringLiteral("GlobalMemoryLoadPct");
        QTest::newRow("1007") << qint64(1007) << QStringLiteral("LogicalProcessorCount");
        QTest::newRow("2004") << qint64(2004) << QStringLiteral("ProcessPeakPageFileBytes");
        QTest::newRow("3003") << qint64(3003) << QStringLiteral("GlobalCpuPercentageOfMaximumFrequency");
        QTest::newRow("6002") << qint64(6002) << QStringLiteral("ProcessGpuVramBytes");
        QTest::newRow("7000") << qint64(7000) << QStringLiteral("ApplicationEvent");
        // 1008 and 2005 come directly after the named codes 1007 and 2004, so the end of a number
        // group must give Unknown.
        QTest::newRow("1008") << qint64(1008) << QStringLiteral("Unknown");
        QTest::newRow("2005") << qint64(2005) << QStringLiteral("Unknown");
        QTest::newRow("0") << qint64(0) << QStringLiteral("Unknown");
        QTest::newRow("-1") << qint64(-1) << QStringLiteral("Unknown");
        // The low 32 bits equal 1000, so a lookup that narrowed the code to 32 bits would answer
        // GlobalMemoryLoadPct.
        QTest::newRow("above 32 bits") << (qint64(1) << 32 | 1000) << QStringLiteral("Unknown");
    }

    void eventTypeNames()
    {
        QFETCH(qint64, code);
        QFETCH(QString, name);
        QCOMPARE(eventTypeToString(code), name);
    }

    void processAndApplicationEventNames()
    {
        QCOMPARE(processTypeToString(ProcessType::Main), QStringLiteral("Main"));
        QCOMPARE(processTypeToString(ProcessType::WebEngine), QStringLiteral("WebEngine"));
        QCOMPARE(processTypeToString(ProcessType(2)), QStringLiteral("Unknown"));
        QCOMPARE(processTypeToString(ProcessType(255)), QStringLiteral("Unknown"));
        QCOMPARE(applicationEventTypeToString(ApplicationEventType(1500)), QStringLiteral("WebView_UnknownLoadEvent"));
        QCOMPARE(applicationEventTypeToString(ApplicationEventType(1004)), QStringLiteral("WebView_WindowCreated"));
        QCOMPARE(applicationEventTypeToString(ApplicationEventType(3001)), QStringLiteral("UiFrame_SessionCreated"));
        // 1005 and 1499 sit beside the named 1004 and 1500; 7000 has a name as an event type but
        // none as an application event.
        for (int unknown : { 1005, 1499, 7000 })
            QCOMPARE(applicationEventTypeToString(ApplicationEventType(unknown)), QStringLiteral("Unknown"));
    }
};

HALVARD_TEST_MAIN(TestEventTypes)
#include "test_eventtypes.moc"
