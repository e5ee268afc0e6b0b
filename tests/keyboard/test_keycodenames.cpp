#include "keyboard/keycodenames.h"
#include "support/testmain.h"

class TestKeyCodeNames : public QObject
{
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<bool>("remoteLayout");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("sent");
        QTest::newRow("left Windows by key id") << false << 99 << "WindowsLeft";
        QTest::newRow("left Windows by virtual key") << true << 91 << "WindowsLeft";
        QTest::newRow("right Ctrl by key id") << false << 105 << "CtrlRight";
        QTest::newRow("right Ctrl by virtual key") << true << 163 << "CtrlRight";
        QTest::newRow("right Alt by key id") << false << 102 << "AltRight";
        QTest::newRow("right Alt by virtual key") << true << 165 << "AltRight";
        QTest::newRow("A by key id") << false << 65 << "KeyA";
        QTest::newRow("M by key id") << false << 88 << "KeyM";
        QTest::newRow("Z by virtual key") << true << 90 << "KeyZ";
        QTest::newRow("0 by key id") << false << 32 << "Digit0";
        QTest::newRow("0 by virtual key") << true << 48 << "Digit0";
        QTest::newRow("keypad minus by virtual key") << true << 109 << "NumpadSubtract";
        QTest::newRow("F5 by key id") << false << 6 << QString();
        QTest::newRow("F5 by virtual key") << true << 116 << QString();
    }

    void names()
    {
        QFETCH(bool, remoteLayout);
        QFETCH(int, key);
        QFETCH(QString, sent);
        const KeyCodeNameMap& table = keyCodeNameTable(remoteLayout);
        if (sent.isEmpty()) {
            QVERIFY(!table.contains(key));
            return;
        }
        QCOMPARE(normalizeKeyCodeName(table.value(key)), sent);
    }

    void bothTablesAreComplete()
    {
        QCOMPARE(keyCodeNamesByKeyId.size(), 52);
        QCOMPARE(keyCodeNamesByVirtualKey.size(), 52);
        QCOMPARE(keyCodeNameTable(false).value(99), QLatin1String("MetaLeft"));
    }

    void eventTypes()
    {
        QCOMPARE(keyCodeEventType("Space", false), QStringLiteral("keyup"));
        QCOMPARE(keyCodeEventType("Space", true), QStringLiteral("keydown"));
        QCOMPARE(keyCodeEventType("KeyA", false), QStringLiteral("keydown"));
        QVERIFY(isKeyDownAction(0x10007));
        QVERIFY(!isKeyDownAction(0x10006));
    }
};

HALVARD_TEST_MAIN(TestKeyCodeNames)
#include "test_keycodenames.moc"
