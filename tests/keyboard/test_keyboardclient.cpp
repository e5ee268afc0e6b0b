/*
 * Dispatches made-up keyboard and mouse hook records to a KeyboardClient and checks what it
 * swallows, which packets it emits and what an older hook still gets. key() and sideButton() feed
 * the hook chain and turn a non-zero result into "swallowed", signal spies collect packets and
 * host key changes, and downstream() notes in g_passedOn what travels on. The downstream hooks are
 * installed once, before the first client, because the chain runs its newest hook first. Client,
 * spies and g_passedOn start afresh for each test.
 */
#include "keyboard/keyboardclient.h"
#include "platform/keyboardhook.h"
#include "platform/keyboardlayout.h"
#include "support/logcapture.h"
#include "support/testmain.h"

#include <QSignalSpy>

using namespace Platform;

namespace {

// An older hook of the chain: records what the client passes on.
QList<unsigned> g_passedOn;
// Returns 0, so an event that the client lets through counts as not swallowed. Mouse messages are
// sorted out first because their lParam is no keyboard record; they are stored with 0x10000 added,
// which keeps them apart from virtual keys.
intptr_t downstream(int, uintptr_t wParam, intptr_t lParam)
{
    if (wParam == WM_XBUTTONDOWN || wParam == WM_XBUTTONUP)
        g_passedOn << 0x10000u + static_cast<unsigned>(wParam);
    else
        g_passedOn << reinterpret_cast<const KeyboardHookRecord*>(lParam)->vkCode;
    return 0;
}

bool extendedKey(unsigned vk)
{
    return vk == 163 || vk == 165 || vk == 91 || vk == 92;
}

// True when the client swallowed the event.
bool key(unsigned vk, bool down, uint32_t flags = 0, uint32_t message = 0)
{
    KeyboardHookRecord record;
    record.vkCode = vk;
    // The caller's flags are added to those that follow from key and direction: key(163, false,
    // LLKHF_ALTDOWN) gives up, extended and Alt together. A given message doesn't change them, so
    // it has to agree with down.
    record.flags = flags | (down ? 0 : LLKHF_UP) | (extendedKey(vk) ? LLKHF_EXTENDED : 0);
    return dispatchKeyboardHook(message ? message : (down ? WM_KEYDOWN : WM_KEYUP), record) != 0;
}

bool sideButton(uint16_t button, bool down)
{
    MouseHookRecord record;
    record.mouseData = static_cast<uint32_t>(button) << 16;
    return dispatchMouseHook(down ? WM_XBUTTONDOWN : WM_XBUTTONUP, record) != 0;
}

using Packet = QList<int>;

} // namespace

class TestKeyboardClient : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<KeyboardClient> m_client;
    std::unique_ptr<QSignalSpy> m_packets;
    std::unique_ptr<QSignalSpy> m_activated;
    HookHandle m_downstreamKeyboard = nullptr;
    HookHandle m_downstreamMouse = nullptr;

    // Drains the spy: the next call returns just what was emitted since this one. Tests also call
    // it bare, to drop packets they don't compare.
    QList<Packet> packets()
    {
        QList<Packet> result;
        for (const auto& args : *m_packets)
            result << Packet { args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt() };
        m_packets->clear();
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(useKeyboardLayoutByNames("us"));
        m_downstreamKeyboard = setWindowsHookEx(WH_KEYBOARD_LL, &downstream);
        QVERIFY(m_downstreamKeyboard);
        m_downstreamMouse = setWindowsHookEx(WH_MOUSE_LL, &downstream);
        QVERIFY(m_downstreamMouse);
    }

    void cleanupTestCase()
    {
        QVERIFY(unhookWindowsHookEx(m_downstreamKeyboard));
        QVERIFY(unhookWindowsHookEx(m_downstreamMouse));
    }

    void init()
    {
        g_passedOn.clear();
        m_client = std::make_unique<KeyboardClient>();
        m_packets = std::make_unique<QSignalSpy>(m_client.get(), &KeyboardClient::virtualKeyEvent);
        m_activated = std::make_unique<QSignalSpy>(m_client.get(), &KeyboardClient::hostKeyActivated);
    }

    void cleanup()
    {
        m_packets.reset();
        m_activated.reset();
        m_client.reset();
    }

    void modifiersHeldBeforeCaptureAreReplayed()
    {
        // Loading and unloading once installs the hooks and leaves them watching without
        // capturing, so the client notices the Shift pressed before the real capture.
        m_client->loadKeyboardHook(true);
        m_client->unloadKeyboardHook();
        QVERIFY(!key(160, true)); // Left Shift held before capture
        m_client->loadKeyboardHook(true);
        QVERIFY(m_client->isKeyboardHookLoaded());
        QVERIFY(key('A', true));
        QCOMPARE(packets(), (QList<Packet> { { 0x10007, 80, 0, 0 }, { 0x10005, 65, 'A', 0x100 } }));
        QVERIFY(key('B', true));
        QCOMPARE(packets().size(), 1); // the mask was emptied
        QVERIFY(!key(160, false));
    }

    // Key events while capturing: +vk down, -vk up. What reaches the remote side is the key field of
    // each packet (negative for a key-up); what reaches the local system is the keys passed on.
    void capturedSequences_data()
    {
        QTest::addColumn<QString>("hostKey");
        QTest::addColumn<QList<int>>("heldBefore");
        QTest::addColumn<QList<int>>("typed");
        QTest::addColumn<QList<int>>("sent");
        QTest::addColumn<QList<unsigned>>("passedOn");
        // The right key of each pair goes down first and Alt before Shift and Ctrl. They go out as
        // 98, 105, 80, 92, 100, 102, which is Ctrl, Shift, Alt with left before right, and the 65
        // of A follows.
        QTest::newRow("held modifiers go out in their order")
            << QString() << QList<int> { 165, 164, 161, 160, 163, 162 } << QList<int> { 'A' }
            << QList<int> { 98, 105, 80, 92, 100, 102, 65 } << QList<unsigned> {};
        QTest::newRow("the last key-up of an abandoned chord is swallowed")
            << "LeftControl + LeftAlt" << QList<int> {} << QList<int> { 162, -162, 'A' } << QList<int> { 65 }
            << QList<unsigned> {};
        // The sign carries the direction, so this row needs VK_NONE to be above zero; a 0 would
        // read as a key-up both times.
        QTest::newRow("a key without a virtual key is swallowed and sends nothing")
            << QString() << QList<int> {} << QList<int> { int(VK_NONE), -int(VK_NONE) } << QList<int> {}
            << QList<unsigned> {};
    }

    void capturedSequences()
    {
        QFETCH(QString, hostKey);
        QFETCH(QList<int>, heldBefore);
        QFETCH(QList<int>, typed);
        QFETCH(QList<int>, sent);
        QFETCH(QList<unsigned>, passedOn);
        if (!hostKey.isEmpty())
            m_client->setHostKey(hostKey);
        m_client->loadKeyboardHook(true);
        m_client->unloadKeyboardHook();
        for (int vk : heldBefore)
            QVERIFY(!key(static_cast<unsigned>(vk), true));
        g_passedOn.clear();
        m_client->loadKeyboardHook(true);
        for (int k : typed)
            key(static_cast<unsigned>(std::abs(k)), k > 0);
        // Bit 0 of the action word is set for a press: 0x10007 and 0x10005 give the id, 0x10006
        // the negated id.
        QList<int> keys;
        for (const Packet& p : packets())
            keys << ((p[0] & 1) ? p[1] : -p[1]);
        QCOMPARE(keys, sent);
        QCOMPARE(g_passedOn, passedOn);
    }

    void lockAndModifierKeysReachTheLocalSystem()
    {
        m_client->loadKeyboardHook(false);
        const QList<unsigned> passed { 20, 144, 145, 160, 161, 162, 163, 164, 165 };
        for (unsigned vk : passed) {
            QVERIFY2(!key(vk, true), qPrintable(QString::number(vk)));
            QVERIFY(!key(vk, false));
        }
        QVERIFY(key('A', true));
        QVERIFY(key('A', false));
        // Nine keys down and up make 18 events passed on. A is swallowed but still sent, which
        // makes 20 packets.
        QCOMPARE(g_passedOn.size(), passed.size() * 2);
        QVERIFY(!g_passedOn.contains('A'));
        QCOMPARE(packets().size(), passed.size() * 2 + 2);
    }

    void hostKeyIsSwallowedAndActivates()
    {
        m_client->setHostKey("RightControl");
        m_client->loadKeyboardHook(true);
        QVERIFY(key(163, true));
        QVERIFY(key(163, false));
        QVERIFY(packets().isEmpty());
        QVERIFY(g_passedOn.isEmpty());
        QCOMPARE(m_activated->count(), 1);
        QCOMPARE(m_activated->at(0).at(0).toBool(), true);
        QVERIFY(m_client->isHostKeyActive());
        // Active swallows everything until deactivated.
        QVERIFY(key('A', true));
        QVERIFY(packets().isEmpty());
        // Ending the capture leaves the host key active; deactivateHostKey() ends that state and
        // reports it with a false.
        m_client->unloadKeyboardHook();
        QVERIFY(m_client->isHostKeyActive());
        m_client->deactivateHostKey();
        QCOMPARE(m_activated->last().at(0).toBool(), false);
    }

    void hostKeyCombinationGoesToItsListenerOnly()
    {
        m_client->setHostKey("RightControl");
        int fired = 0;
        m_client->registerHostKeyCombination(QKeyCombination(Qt::Key_S), [&] { ++fired; });
        m_client->loadKeyboardHook(true);
        QVERIFY(key(163, true));
        QVERIFY(key('S', true));
        QVERIFY(key('S', false));
        QCOMPARE(fired, 1);
        QVERIFY(key(163, false));
        QVERIFY(packets().isEmpty());
        QVERIFY(g_passedOn.isEmpty());
        // The one signal carries false: a host key used in a combination doesn't become active at
        // its release.
        QCOMPARE(m_activated->count(), 1);
        QCOMPARE(m_activated->at(0).at(0).toBool(), false);
    }

    // Left Ctrl with LLKHF_ALTDOWN is the extra half that an AltGr layout sends before right Alt.
    // As right Alt belongs to this host key, its half is swallowed too, or a stray Ctrl would
    // reach the remote side.
    void altGrHalfIsSwallowedForAChordWithRightAlt()
    {
        m_client->setHostKey("RightControl + RightAlt");
        m_client->loadKeyboardHook(true);
        QVERIFY(key(162, true, LLKHF_ALTDOWN));
        QVERIFY(key(165, true, LLKHF_ALTDOWN));
        QVERIFY(key(163, true, LLKHF_ALTDOWN));
        QVERIFY(key(163, false, LLKHF_ALTDOWN));
        QVERIFY(key(165, false));
        QVERIFY(key(162, false));
        QVERIFY(packets().isEmpty());
        QCOMPARE(m_activated->count(), 1);
        QVERIFY(m_client->isHostKeyActive());
    }

    // The same Ctrl and Alt pair as in the chord test, but right Alt is no part of this host key:
    // both halves are sent and also passed on.
    void rightAltOutsideTheHostKeyIsAnOrdinaryKey()
    {
        m_client->setHostKey("RightControl");
        m_client->loadKeyboardHook(true);
        QVERIFY(!key(162, true, LLKHF_ALTDOWN));
        QVERIFY(!key(165, true, LLKHF_ALTDOWN));
        QCOMPARE(packets(), (QList<Packet> { { 0x10007, 98, 0, 0 }, { 0x10007, 102, 0, 0 } }));
        QVERIFY(!key(165, false));
        QVERIFY(!key(162, false));
        QCOMPARE(m_activated->count(), 0);
    }

    // A real Left Ctrl under a held Left Alt carries no Alt flag from the event filter.
    void leftControlLeftAltInEitherOrder()
    {
        m_client->setHostKey("LeftControl + LeftAlt");
        m_client->loadKeyboardHook(true);
        QVERIFY(key(164, true, LLKHF_ALTDOWN, WM_SYSKEYDOWN));
        QVERIFY(key(162, true));
        QVERIFY(key(162, false));
        QVERIFY(key(164, false, 0, WM_SYSKEYUP));
        QVERIFY(m_client->isHostKeyActive());
        QVERIFY(packets().isEmpty());
    }

    void windowsKeyPressedWhileCapturingStaysLocalAfterwards()
    {
        m_client->loadKeyboardHook(true);
        QVERIFY(key(91, true));
        QCOMPARE(packets(), (QList<Packet> { { 0x10007, 99, 0, 0 } }));
        m_client->unloadKeyboardHook();
        QVERIFY(key(91, true)); // its repeats stay swallowed
        QVERIFY(!key(91, false));
        QVERIFY(!key(91, true));
        // These are the release and the new press. The repeat right after unloading is missing, as
        // it belongs to a press that the local system never got.
        QCOMPARE(g_passedOn, (QList<unsigned> { 91, 91 }));
        QVERIFY(packets().isEmpty());
    }

    void sideButtons()
    {
        QVERIFY(!sideButton(XBUTTON1, true)); // hooks not installed yet
        m_client->loadKeyboardHook(true);
        QVERIFY(sideButton(XBUTTON1, true));
        QVERIFY(!sideButton(XBUTTON1, false));
        QVERIFY(sideButton(XBUTTON2, true));
        QVERIFY(!sideButton(3, true));
        // One press sends both down and up: XBUTTON2 is never released here, yet 0x10006 follows
        // for key id 154. Releases are passed on and add no packet, and so is button 3, which
        // gives no packet at all.
        QCOMPARE(packets(), (QList<Packet> { { 0x10007, 153, 0, 0 }, { 0x10006, 153, 0, 0 }, { 0x10007, 154, 0, 0 },
                                { 0x10006, 154, 0, 0 } }));
        m_client->unloadKeyboardHook();
        QVERIFY(!sideButton(XBUTTON2, true));
        QVERIFY(packets().isEmpty());
    }

    void unknownHostKeyKeepsThePreviousOne()
    {
        TestSupport::LogCapture log;
        m_client->setHostKey("RightControl");
        m_client->setHostKey("Bogus");
        QVERIFY(log.contains("setHostKey: Invalid host key to set: \"Bogus\""));
        m_client->loadKeyboardHook(true);
        QVERIFY(key(163, true));
        QVERIFY(key(163, false));
        QVERIFY(m_client->isHostKeyActive());
        // Ends the active state and also frees right Ctrl, which from here on is sent as key id
        // 105 like an ordinary key.
        m_client->disableHostKey();
        QVERIFY(!m_client->isHostKeyActive());
        packets();
        QVERIFY(!key(163, true));
        QCOMPARE(packets(), (QList<Packet> { { 0x10007, 105, 0, 0 } }));
        QVERIFY(!key(163, false));
    }

    void captureShortcutsSeeCapturedKeys()
    {
        int pasted = 0;
        const quint64 token
            = m_client->registerShortcut(QKeyCombination(Qt::ControlModifier, Qt::Key_V), [&] { ++pasted; });
        m_client->loadKeyboardHook(true);
        key(162, true);
        key('V', true);
        key('V', false);
        key(162, false);
        QCOMPARE(pasted, 1);
        QCOMPARE(packets().size(), 4);
        QCOMPARE(m_client->unregisterShortcut(token), 1);
    }

    void resetKeyStateClearsModifiers()
    {
        m_client->loadKeyboardHook(true);
        key(160, true);
        m_client->resetKeyState();
        packets();
        key('A', true);
        // Left Shift was never released, so the lower-case character shows that the reset removed
        // it from the key state.
        QCOMPARE(packets(), (QList<Packet> { { 0x10005, 65, 'a', 0 } }));
    }

    void keysPassOnceTheClientIsGone()
    {
        m_client->loadKeyboardHook(true);
        // The client goes away in the middle of a capture, and its hook must go with it for the
        // key to reach downstream().
        m_packets.reset();
        m_activated.reset();
        m_client.reset();
        QVERIFY(!key('A', true));
        QCOMPARE(g_passedOn, QList<unsigned> { 'A' });
    }
};

HALVARD_TEST_MAIN(TestKeyboardClient)
#include "test_keyboardclient.moc"
