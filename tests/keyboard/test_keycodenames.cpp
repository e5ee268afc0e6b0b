/*
 * Checks the two tables that turn a key number into a key code name, one indexed by key id and one
 * by virtual key, and the helpers that choose an event type and read the action word. names()
 * looks up single keys and normalizes the result, while tablesAreWhole() compares the raw names of
 * both tables with a full listing.
 */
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
        // An empty name in a row means that the table must not hold the key at all, as with F5. A
        // lookup would return an empty value and hide the difference.
        if (sent.isEmpty()) {
            QVERIFY(!table.contains(key));
            return;
        }
        // The tables hold raw names, and normalizing evens them out: key id 99 is listed as
        // MetaLeft and virtual key 91 as WindowsLeft, but both rows expect WindowsLeft.
        QCOMPARE(normalizeKeyCodeName(table.value(key)), sent);
    }

    // Both tables whole: a changed id or name, a missing or an extra key fails.
    void tablesAreWhole_data()
    {
        QTest::addColumn<bool>("remoteLayout");
        QTest::addColumn<QString>("golden");
        // Each entry is name=number, parted by exactly one space, and holds the raw name from the
        // table, before normalizing.
        QTest::newRow("by key id") << false
                                   << "Digit1=23 Digit2=24 Digit3=25 Digit4=26 Digit5=27 Digit6=28 Digit7=29 Digit8=30 "
                                      "Digit9=31 Digit0=32 KeyQ=44 KeyW=45 KeyE=46 KeyR=47 KeyT=48 KeyY=49 KeyU=50 "
                                      "KeyI=51 KeyO=52 KeyP=53 KeyA=65 KeyS=66 KeyD=67 KeyF=68 KeyG=69 KeyH=70 KeyJ=71 "
                                      "KeyK=72 KeyL=73 KeyZ=82 KeyX=83 KeyC=84 KeyV=85 KeyB=86 KeyN=87 KeyM=88 "
                                      "Escape=1 NumpadSubtract=41 NumpadAdd=63 Numpad0=109 ShiftLeft=80 ShiftRight=92 "
                                      "CtrlLeft=98 MetaLeft=99 AltLeft=100 Space=101 AltRight=102 CtrlRight=105 "
                                      "ArrowUp=93 ArrowLeft=106 ArrowDown=107 ArrowRight=108";
        QTest::newRow("by virtual key")
            << true
            << "Digit0=48 Digit1=49 Digit2=50 Digit3=51 Digit4=52 Digit5=53 Digit6=54 Digit7=55 Digit8=56 Digit9=57 "
               "KeyA=65 KeyB=66 KeyC=67 KeyD=68 KeyE=69 KeyF=70 KeyG=71 KeyH=72 KeyI=73 KeyJ=74 KeyK=75 KeyL=76 "
               "KeyM=77 KeyN=78 KeyO=79 KeyP=80 KeyQ=81 KeyR=82 KeyS=83 KeyT=84 KeyU=85 KeyV=86 KeyW=87 KeyX=88 "
               "KeyY=89 KeyZ=90 Escape=27 Space=32 ArrowLeft=37 ArrowUp=38 ArrowRight=39 ArrowDown=40 "
               "WindowsLeft=91 Numpad0=96 NumpadAdd=107 NumpadSubtract=109 ShiftLeft=160 ShiftRight=161 "
               "CtrlLeft=162 CtrlRight=163 AltLeft=164 AltRight=165";
    }

    void tablesAreWhole()
    {
        QFETCH(bool, remoteLayout);
        QFETCH(QString, golden);
        QMap<int, QString> expected;
        for (const QString& entry : golden.split(QLatin1Char(' '))) {
            const QStringList parts = entry.split(QLatin1Char('='));
            // Inserting a number twice would replace the first name without notice, so a slip in
            // the listing is caught here; the count of 52 below catches a lost entry.
            QVERIFY(!expected.contains(parts[1].toInt()));
            expected.insert(parts[1].toInt(), parts[0]);
        }
        QCOMPARE(expected.size(), 52);
        // Both sides are ordered maps, and the loop below walks the keys of both. A key missing on
        // one side yields an empty name there, so 65 would compare "=65" with "KeyA=65" and fail.
        QMap<int, QString> actual;
        const KeyCodeNameMap& table = keyCodeNameTable(remoteLayout);
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            actual.insert(it.key(), it.value());
        // Key by key, so that a failure names the key.
        for (int key : expected.keys() + actual.keys())
            QCOMPARE(QStringLiteral("%1=%2").arg(actual.value(key)).arg(key),
                QStringLiteral("%1=%2").arg(expected.value(key)).arg(key));
    }

    void eventTypes()
    {
        // Space is the odd one out: it gives keyup with false and keydown with true, while KeyA
        // gives keydown with false.
        QCOMPARE(keyCodeEventType("Space", false), QStringLiteral("keyup"));
        QCOMPARE(keyCodeEventType("Space", true), QStringLiteral("keydown"));
        QCOMPARE(keyCodeEventType("KeyA", false), QStringLiteral("keydown"));
        // The two action words differ in bit 0 alone, which marks the press.
        QVERIFY(isKeyDownAction(0x10007));
        QVERIFY(!isKeyDownAction(0x10006));
    }
};

HALVARD_TEST_MAIN(TestKeyCodeNames)
#include "test_keycodenames.moc"
