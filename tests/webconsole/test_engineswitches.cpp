// The switches the console gives the web engine join those the environment already gives it.
#include "webconsole/engineswitches.h"

#include "support/testmain.h"

#include <QTest>

class TestEngineSwitches : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS"); }

    void addsToWhatIsGiven_data()
    {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("nothing given") << QByteArray() << QByteArray("--site-per-process --b=1");
        QTest::newRow("others given") << QByteArray("--a --c=2")
                                      << QByteArray("--a --c=2 --site-per-process --b=1");
        QTest::newRow("one given already") << QByteArray("--site-per-process  --a")
                                           << QByteArray("--site-per-process  --a --b=1");
    }

    void addsToWhatIsGiven()
    {
        QFETCH(QByteArray, given);
        QFETCH(QByteArray, expected);
        if (!given.isEmpty())
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", given);
        EngineSwitches::add(EngineSwitches::console() + QByteArrayList{QByteArrayLiteral("--b=1")});
        // Twice, as developer mode adds its own after the console's.
        EngineSwitches::add(EngineSwitches::console());
        QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), expected);
    }
};

HALVARD_TEST_MAIN(TestEngineSwitches)
#include "test_engineswitches.moc"
