/*
 * Feeds key events, written as short texts, to a KeyCombinationListener and checks which callbacks
 * run after each one. A key-down arms the combination made of that key and the modifiers held at
 * that moment, and a later event fires it, often a release once no modifier is held. The listener
 * keeps modifiers and the armed combination between events, so the order of the events decides the
 * result.
 */
#include "keyboard/keycombinationlistener.h"
#include "platform/keyboardhook.h"
#include "support/testmain.h"

namespace {

// "+C" key down, "-C" key up, "+X!" key down with Alt held.
Platform::KeyboardHookRecord parse(const QString& text)
{
    static const QHash<QString, unsigned> named = { { "LShift", 160 }, { "LCtrl", 162 }, { "LAlt", 164 },
        { "Tab", 9 }, { "F5", 116 }, { "Shift", 16 } };
    Platform::KeyboardHookRecord record;
    QString name = text.mid(1);
    // The mark has to go before the lookup: "X!" has two characters and isn't in the table, so it
    // would end as virtual key 0. A single letter is its own virtual key, C being 67.
    if (name.endsWith('!')) {
        record.flags |= Platform::LLKHF_ALTDOWN;
        name.chop(1);
    }
    record.vkCode = named.value(name, name.size() == 1 ? name[0].unicode() : 0);
    if (text.startsWith('-'))
        record.flags |= Platform::LLKHF_UP;
    return record;
}

} // namespace

class TestKeyCombinationListener : public QObject
{
    Q_OBJECT

private slots:
    void firing_data()
    {
        // The two lists run in parallel: entry i names the callbacks that ran during event i,
        // joined by commas, or is empty when none did.
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("firedAfterEach");
        QTest::newRow("key alone fires at its release") << QStringList { "+C", "-C" } << QStringList { "", "C" };
        QTest::newRow("Shift+C fires at the Shift release")
            << QStringList { "+LShift", "+C", "-C", "-LShift" } << QStringList { "", "", "", "Shift+C" };
        // The modifiers are fixed when C goes down, so a later Shift delays the callback but
        // doesn't turn C into Shift+C.
        QTest::newRow("C then Shift keeps C") << QStringList { "+C", "+LShift", "-C", "-LShift" }
                                              << QStringList { "", "", "", "C" };
        // B replaces the armed A, and the release of A already fires it, so nothing is left for
        // the release of B.
        QTest::newRow("second key re-arms") << QStringList { "+A", "+B", "-A", "-B" }
                                            << QStringList { "", "", "B", "" };
        QTest::newRow("unmapped key does not arm, Tab fires")
            << QStringList { "+F5", "-F5", "+C", "+F5", "+Tab" } << QStringList { "", "", "", "", "C" };
        QTest::newRow("an Alt key-down fires an armed combination")
            << QStringList { "+C", "+LAlt", "-C", "-LAlt" } << QStringList { "", "C", "", "" };
        QTest::newRow("Ctrl+V") << QStringList { "+LCtrl", "+V", "-V", "-LCtrl" }
                                << QStringList { "", "", "", "Ctrl+V" };
        // The plain key-up of X clears Alt too late: Alt+X never fires, and B works normally
        // afterwards.
        QTest::newRow("Alt stays set until a key without Alt")
            << QStringList { "+LAlt", "+X!", "-X", "-LAlt", "+B", "-B" } << QStringList { "", "", "", "", "", "B" };
    }

    void firing()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, firedAfterEach);
        KeyCombinationListener listener;
        QStringList fired;
        const auto add = [&](QKeyCombination combination, const QString& name) {
            // The name is captured by value because the callback runs long after add() has
            // returned; the list is captured by reference, so all callbacks fill the same one.
            listener.registerListener(combination, [&fired, name] { fired << name; });
        };
        add(QKeyCombination(Qt::Key_C), "C");
        add(QKeyCombination(Qt::ShiftModifier, Qt::Key_C), "Shift+C");
        add(QKeyCombination(Qt::Key_B), "B");
        add(QKeyCombination(Qt::ControlModifier, Qt::Key_V), "Ctrl+V");
        add(QKeyCombination(Qt::MetaModifier, Qt::Key_V), "Meta+V");
        add(QKeyCombination(Qt::AltModifier, Qt::Key_X), "Alt+X");
        for (qsizetype i = 0; i < events.size(); ++i) {
            fired.clear();
            listener.onKeyEvent(parse(events[i]));
            QCOMPARE(fired.join(','), firedAfterEach[i]);
        }
    }

    void sameCombinationFiresInRegistrationOrder()
    {
        KeyCombinationListener listener;
        QStringList fired;
        listener.registerListener(QKeyCombination(Qt::Key_C), [&] { fired << "first"; });
        listener.registerListener(QKeyCombination(Qt::Key_C), [&] { fired << "second"; });
        listener.onKeyEvent(parse("+C"));
        listener.onKeyEvent(parse("-C"));
        QCOMPARE(fired, QStringList({ "first", "second" }));
    }

    void tokens()
    {
        KeyCombinationListener listener;
        int calls = 0;
        const quint64 first = listener.registerListener(QKeyCombination(Qt::Key_C), [&] { ++calls; });
        const quint64 second = listener.registerListener(QKeyCombination(Qt::Key_D), [&] { ++calls; });
        QCOMPARE(second, first + 1);
        QCOMPARE(listener.unregisterListener(77), 0);
        QCOMPARE(listener.unregisterListener(first), 1);
        QCOMPARE(listener.unregisterListener(first), 0);
        // Moves the second registration from D to C. The single call then proves both that the
        // change took effect and that the removed first callback stays silent.
        listener.updateKeyCombinationForRegistration(second, QKeyCombination(Qt::Key_C));
        listener.onKeyEvent(parse("+C"));
        listener.onKeyEvent(parse("-C"));
        QCOMPARE(calls, 1);
    }

    void resetModifiersLetsTheNextCombinationFire()
    {
        KeyCombinationListener listener;
        int calls = 0;
        listener.registerListener(QKeyCombination(Qt::Key_C), [&] { ++calls; });
        listener.onKeyEvent(parse("+LShift"));
        // Shift is never released, so without the reset C would arm as Shift+C, for which nothing
        // is registered here.
        listener.resetModifiers();
        listener.onKeyEvent(parse("+C"));
        listener.onKeyEvent(parse("-C"));
        QCOMPARE(calls, 1);
    }
};

HALVARD_TEST_MAIN(TestKeyCombinationListener)
#include "test_keycombinationlistener.moc"
