/*
 * Checks the platform layer below the keyboard client: scan code and layout mapping, the hook
 * chain, and the path from a Qt event to a hook record. send() delivers key events to a focused
 * KeyWindow, recordingHook() stores the resulting records in g_seen and swallows letters, and the
 * window counts the key events that still arrive. Both recording hooks stay installed for the
 * whole run, so they are the oldest in the chain, and init() restores the us layout and clears the
 * records before each test.
 */
#include "platform/keyboardhook.h"
#include "platform/keyboardlayout.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QKeyEvent>
#include <QWindow>

using namespace Platform;

namespace {

// A flat copy of a hook record that QCOMPARE can compare. Side button events reuse it with vk 0
// and put their mouse data into the scan field.
struct Seen
{
    uint32_t message;
    uint32_t vk;
    uint32_t scan;
    uint32_t flags;
    bool operator==(const Seen&) const = default;
};
QList<Seen> g_seen;
QList<int> g_order;

intptr_t recordingHook(int code, uintptr_t wParam, intptr_t lParam)
{
    // The message decides which record type lParam points to, so this test has to come before the
    // keyboard cast. Side buttons end here with 1, which swallows them.
    if (wParam == WM_XBUTTONDOWN || wParam == WM_XBUTTONUP) {
        const auto* r = reinterpret_cast<const MouseHookRecord*>(lParam);
        g_seen << Seen { static_cast<uint32_t>(wParam), 0, r->mouseData, 0 };
        return 1;
    }
    const auto* r = reinterpret_cast<const KeyboardHookRecord*>(lParam);
    g_seen << Seen { static_cast<uint32_t>(wParam), r->vkCode, r->scanCode, r->flags };
    // Swallows letters, passes everything else on.
    return r->vkCode >= 'A' && r->vkCode <= 'Z' ? 1 : callNextHookEx(nullptr, code, wParam, lParam);
}

intptr_t olderHook(int code, uintptr_t wParam, intptr_t lParam)
{
    g_order << 1;
    return callNextHookEx(nullptr, code, wParam, lParam);
}

intptr_t newerHook(int code, uintptr_t wParam, intptr_t lParam)
{
    g_order << 2;
    return callNextHookEx(nullptr, code, wParam, lParam);
}

class KeyWindow : public QWindow
{
public:
    int keyEvents = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keyEvents; }
    void keyReleaseEvent(QKeyEvent*) override { ++keyEvents; }
};

// A key event as the X server would deliver it: evdev code + 8 as the native scan code.
bool send(QWindow* window, QEvent::Type type, unsigned evdev, bool autoRepeat = false,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier, int key = 0)
{
    // The native virtual key and modifiers stay 0, so the record has to come from the scan code,
    // the Qt key and the Qt modifiers. The A key, evdev 30, goes in as native code 38.
    QKeyEvent event(type, key, modifiers, evdev + 8, 0, 0, QString(), autoRepeat);
    QCoreApplication::sendEvent(window, &event);
    return true;
}

} // namespace

Q_DECLARE_METATYPE(QList<Seen>)

class TestKeyboardPlatform : public QObject
{
    Q_OBJECT

private:
    KeyWindow m_window;
    HookHandle m_hook = nullptr;
    HookHandle m_mouseHook = nullptr;

private slots:
    void initTestCase()
    {
        m_window.show();
        m_window.requestActivate();
        // Key events feed the hooks while their window is the active one, so no test may start
        // before the focus has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), &m_window, TestSupport::scaledTimeout(10000));
        m_hook = setWindowsHookEx(WH_KEYBOARD_LL, &recordingHook);
        QVERIFY(m_hook);
        m_mouseHook = setWindowsHookEx(WH_MOUSE_LL, &recordingHook);
        QVERIFY(m_mouseHook);
    }

    void cleanupTestCase()
    {
        QVERIFY(unhookWindowsHookEx(m_hook));
        QVERIFY(unhookWindowsHookEx(m_mouseHook));
    }

    void init()
    {
        QVERIFY(useKeyboardLayoutByNames("us"));
        g_seen.clear();
        m_window.keyEvents = 0;
    }

    void evdevAndSetOneCodesRoundTrip()
    {
        QCOMPARE(scanCodeFromEvdev(30), 0x1Eu);
        // Evdev 69 is 0x45 in hex, but the plain 0x45 belongs to Pause, evdev 119; Num Lock takes
        // the 0xE0 prefix instead. Mixing up the two would swap the keys.
        QCOMPARE(scanCodeFromEvdev(69), 0xE045u); // Num Lock
        QCOMPARE(scanCodeFromEvdev(119), 0x45u); // Pause
        QCOMPARE(scanCodeFromEvdev(97), 0xE01Du);
        QCOMPARE(scanCodeFromEvdev(100), 0xE038u);
        QCOMPARE(scanCodeFromEvdev(158), 0xE06Au);
        QCOMPARE(scanCodeFromEvdev(183), 0x64u); // F13
        QCOMPARE(scanCodeFromEvdev(240), 0u);
        // Codes that have no scan code give 0, as 240 does above, and are skipped; the others must
        // come back unchanged.
        for (unsigned evdev = 1; evdev < 256; ++evdev) {
            if (const unsigned scan = scanCodeFromEvdev(evdev))
                QCOMPARE(evdevFromScanCode(scan), evdev);
        }
    }

    void virtualKeysFollowTheLayoutsLetters_data()
    {
        QTest::addColumn<QByteArray>("layout");
        QTest::addColumn<uint>("scan");
        QTest::addColumn<uint>("vk");
        QTest::newRow("us Y") << QByteArray("us") << 0x15u << uint('Y');
        QTest::newRow("de Z on the Y key") << QByteArray("de") << 0x15u << uint('Z');
        QTest::newRow("de Y on the Z key") << QByteArray("de") << 0x2Cu << uint('Y');
        QTest::newRow("fr A on the Q key") << QByteArray("fr") << 0x10u << uint('A');
        QTest::newRow("fr M beside L") << QByteArray("fr") << 0x27u << uint('M');
        // Letters move with the layout while digits keep their place: on fr, scan 0x10 gives A
        // instead of Q, but 0x02 stays '1' although that key needs Shift for the digit.
        QTest::newRow("fr digits stay positional") << QByteArray("fr") << 0x02u << uint('1');
        QTest::newRow("fr comma on the M key") << QByteArray("fr") << 0x32u << 0xBCu;
        QTest::newRow("Right Ctrl") << QByteArray("us") << 0xE01Du << 163u;
        QTest::newRow("Left Windows") << QByteArray("us") << 0xE05Bu << 91u;
    }

    void virtualKeysFollowTheLayoutsLetters()
    {
        QFETCH(QByteArray, layout);
        QFETCH(uint, scan);
        QFETCH(uint, vk);
        QVERIFY(useKeyboardLayoutByNames(layout.constData()));
        QCOMPARE(mapVirtualKeyEx(scan, MAPVK_VSC_TO_VK_EX, 0), vk);
        QCOMPARE(mapVirtualKeyEx(vk, MAPVK_VK_TO_VSC_EX, 0), scan);
    }

    void genericModifiers()
    {
        // Without the EX variants left and right merge and the prefix is lost: 0x1D gives 17
        // rather than 162, and 163 gives 0x1D rather than 0xE01D. Generic Shift, 16, maps to the
        // left key.
        QCOMPARE(mapVirtualKeyEx(0x1D, MAPVK_VSC_TO_VK, 0), 17u);
        QCOMPARE(mapVirtualKeyEx(163, MAPVK_VK_TO_VSC, 0), 0x1Du);
        QCOMPARE(mapVirtualKeyEx(16, MAPVK_VK_TO_VSC, 0), 0x2Au);
    }

    void layoutHandles()
    {
        QCOMPARE(getKeyboardLayout(), kUsKeyboardLayout);
        QVERIFY(useKeyboardLayoutByNames("de"));
        QCOMPARE(getKeyboardLayout(), KeyboardLayoutHandle(0x04070407));
        QVERIFY(useKeyboardLayoutByNames("us", "intl"));
        QCOMPARE(getKeyboardLayout(), KeyboardLayoutHandle(0xF0020409));
        QVERIFY(useKeyboardLayoutByNames("pl"));
        QCOMPARE(getKeyboardLayout(), kUsKeyboardLayout);
        // Five fields separated by null characters: 6 + 6 + 6 + 6 + 20 = 44. The length has to be
        // given, since the view would otherwise end at the first null. Layouts and variants pair
        // up by index, so "us" gets "intl" and "de" an empty variant.
        const std::string_view rules("evdev\0pc105\0us,de\0intl,\0grp:alt_shift_toggle", 44);
        QCOMPARE(layoutHandleFromRulesNames(rules, 0), KeyboardLayoutHandle(0xF0020409));
        QCOMPARE(layoutHandleFromRulesNames(rules, 1), KeyboardLayoutHandle(0x04070407));
        // An index past the last layout falls back to the us handle, as does a record that ends
        // before its layout field.
        QCOMPARE(layoutHandleFromRulesNames(rules, 2), kUsKeyboardLayout);
        QCOMPARE(layoutHandleFromRulesNames(std::string_view("evdev\0pc105", 11), 0), kUsKeyboardLayout);
    }

    void hooksRunNewestFirst()
    {
        HookHandle older = setWindowsHookEx(WH_KEYBOARD_LL, &olderHook);
        HookHandle newer = setWindowsHookEx(WH_KEYBOARD_LL, &newerHook);
        g_order.clear();
        KeyboardHookRecord record;
        record.vkCode = 'A';
        // Both test hooks call on down the chain, so the 1 comes from recordingHook() at its end,
        // which swallows 'A', and travels back through them to the dispatcher.
        QCOMPARE(dispatchKeyboardHook(WM_KEYDOWN, record), intptr_t(1));
        QCOMPARE(g_order, (QList<int> { 2, 1 }));
        QVERIFY(unhookWindowsHookEx(newer));
        QVERIFY(unhookWindowsHookEx(older));
        QVERIFY(!unhookWindowsHookEx(older));
        QVERIFY(!setWindowsHookEx(99, &olderHook));
    }

    void keyEventsOfTheActiveWindowFeedTheHooks()
    {
        send(&m_window, QEvent::KeyPress, 30);
        send(&m_window, QEvent::KeyRelease, 30);
        QCOMPARE(g_seen, (QList<Seen> { { WM_KEYDOWN, 'A', 0x1E, 0 }, { WM_KEYUP, 'A', 0x1E, LLKHF_UP } }));
        QCOMPARE(m_window.keyEvents, 0); // swallowed
        send(&m_window, QEvent::KeyPress, 97);
        // Evdev 97 maps to 0xE01D; the record splits this into scan code 0x1D and the extended
        // flag.
        QCOMPARE(g_seen.last(), (Seen { WM_KEYDOWN, 163, 0x1D, LLKHF_EXTENDED }));
        QCOMPARE(m_window.keyEvents, 1); // passed on
        send(&m_window, QEvent::KeyRelease, 97);
        send(&m_window, QEvent::KeyPress, 79, false, Qt::KeypadModifier, Qt::Key_1);
        QCOMPARE(g_seen.last().vk, 0x61u);
        send(&m_window, QEvent::KeyRelease, 79, false, Qt::KeypadModifier, Qt::Key_1);
    }

    void autoRepeatGivesRepeatedDownsOnly()
    {
        send(&m_window, QEvent::KeyPress, 30);
        send(&m_window, QEvent::KeyRelease, 30, true);
        send(&m_window, QEvent::KeyPress, 30, true);
        send(&m_window, QEvent::KeyRelease, 30);
        // Down, down, up: the release marked as auto-repeat is dropped, so a held key looks like
        // repeated presses with one release at the end.
        QCOMPARE(g_seen.size(), 3);
        QCOMPARE(g_seen[1].message, WM_KEYDOWN);
        QCOMPARE(m_window.keyEvents, 0); // the dropped release goes with its swallowed press
    }

    void altGrSendsTheLeftControlHalf()
    {
        QVERIFY(useKeyboardLayoutByNames("de"));
        send(&m_window, QEvent::KeyPress, 100);
        send(&m_window, QEvent::KeyRelease, 100);
        // One AltGr key makes four records: the left Ctrl half comes before right Alt on the press
        // and after it on the release, with the Alt flag on all four. On the us layout the same
        // key makes one record each way.
        QCOMPARE(g_seen,
            (QList<Seen> { { WM_KEYDOWN, 162, 0x1D, LLKHF_ALTDOWN },
                { WM_KEYDOWN, 165, 0x38, LLKHF_EXTENDED | LLKHF_ALTDOWN },
                { WM_KEYUP, 165, 0x38, LLKHF_EXTENDED | LLKHF_ALTDOWN | LLKHF_UP },
                { WM_KEYUP, 162, 0x1D, LLKHF_ALTDOWN | LLKHF_UP } }));
        g_seen.clear();
        QVERIFY(useKeyboardLayoutByNames("us"));
        send(&m_window, QEvent::KeyPress, 100);
        send(&m_window, QEvent::KeyRelease, 100);
        QCOMPARE(g_seen.size(), 2);
        QCOMPARE(g_seen[0].message, WM_SYSKEYDOWN);
    }

    // Every key of the window system reaches the hooks, so that none slips past the capture.
    void keysWithoutAVirtualKeyReachTheHooks_data()
    {
        QTest::addColumn<unsigned>("evdev");
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<QList<Seen>>("seen");
        // Keycode 92, the level-three key: its scan code (System Request) has no virtual key.
        QTest::newRow("a level-three shift key is AltGr")
            << 84u << int(Qt::Key_AltGr)
            << QList<Seen> { { WM_KEYDOWN, 162, 0x1D, LLKHF_ALTDOWN },
                   { WM_KEYDOWN, 165, 0x38, LLKHF_EXTENDED | LLKHF_ALTDOWN },
                   { WM_KEYUP, 165, 0x38, LLKHF_EXTENDED | LLKHF_ALTDOWN | LLKHF_UP },
                   { WM_KEYUP, 162, 0x1D, LLKHF_ALTDOWN | LLKHF_UP } };
        QTest::newRow("a scan code without a virtual key")
            << 84u << int(Qt::Key_SysReq)
            << QList<Seen> { { WM_KEYDOWN, VK_NONE, 0x54, 0 }, { WM_KEYUP, VK_NONE, 0x54, LLKHF_UP } };
        QTest::newRow("a key without a scan code")
            << 240u << 0 << QList<Seen> { { WM_KEYDOWN, VK_NONE, 0, 0 }, { WM_KEYUP, VK_NONE, 0, LLKHF_UP } };
    }

    void keysWithoutAVirtualKeyReachTheHooks()
    {
        QFETCH(unsigned, evdev);
        QFETCH(int, qtKey);
        QFETCH(QList<Seen>, seen);
        // Makes sure that the scan code alone leads to no virtual key. Rows one and two share
        // evdev 84, so the difference between AltGr and VK_NONE can come from nothing but the Qt
        // key.
        QCOMPARE(mapVirtualKeyEx(scanCodeFromEvdev(evdev), MAPVK_VSC_TO_VK_EX, 0), 0u);
        send(&m_window, QEvent::KeyPress, evdev, false, Qt::NoModifier, qtKey);
        send(&m_window, QEvent::KeyRelease, evdev, false, Qt::NoModifier, qtKey);
        QCOMPARE(g_seen, seen);
    }

    void realLeftControlUnderLeftAltHasNoAltFlag()
    {
        send(&m_window, QEvent::KeyPress, 56);
        send(&m_window, QEvent::KeyPress, 29);
        send(&m_window, QEvent::KeyRelease, 29);
        send(&m_window, QEvent::KeyRelease, 56);
        QCOMPARE(g_seen[0], (Seen { WM_SYSKEYDOWN, 164, 0x38, LLKHF_ALTDOWN }));
        // The missing Alt flag tells a real left Ctrl from the half that AltGr sends, which
        // carries LLKHF_ALTDOWN. The client's tests for chords with Alt build on this difference.
        QCOMPARE(g_seen[1], (Seen { WM_KEYDOWN, 162, 0x1D, 0 }));
    }

    void heldKeysAreForgottenWhenTheFocusMoves()
    {
        send(&m_window, QEvent::KeyPress, 56); // Left Alt, released elsewhere
        QWindow other;
        other.show();
        other.requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), &other, TestSupport::scaledTimeout(10000));
        m_window.requestActivate();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), &m_window, TestSupport::scaledTimeout(10000));
        send(&m_window, QEvent::KeyPress, 30);
        send(&m_window, QEvent::KeyRelease, 30);
        // If Alt still counted as held, this would be a system key message with the Alt flag; a
        // plain WM_KEYUP shows that the focus change cleared it.
        QCOMPARE(g_seen.last(), (Seen { WM_KEYUP, 'A', 0x1E, LLKHF_UP }));
    }

    void sideButtonsAndOtherWindows()
    {
        QMouseEvent press(
            QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::BackButton, Qt::BackButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_window, &press);
        QCOMPARE(g_seen, (QList<Seen> { { WM_XBUTTONDOWN, 0, uint32_t(XBUTTON1) << 16, 0 } }));
        // Never shown and so never active: its key press must leave the single mouse record alone.
        QWindow other;
        send(&other, QEvent::KeyPress, 30);
        QCOMPARE(g_seen.size(), 1);
    }

    void shortcutOverridesWhileCapturing()
    {
        QKeyEvent before(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
        before.ignore();
        QCoreApplication::sendEvent(&m_window, &before);
        QVERIFY(!before.isAccepted());
        setHookShortcutOverride(true);
        QKeyEvent during(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
        during.ignore();
        QCoreApplication::sendEvent(&m_window, &during);
        // Switched off before the check, because a failing QVERIFY returns at once and would leave
        // the override on for later tests. An accepted override makes Qt deliver the key as a key
        // press instead of running a shortcut.
        setHookShortcutOverride(false);
        QVERIFY(during.isAccepted());
    }

    void sentInputIsRecorded()
    {
        // Taking the list also empties it, so this drops whatever was sent earlier.
        takeSentInput();
        KeyboardInput input;
        input.virtualKey = 20;
        QCOMPARE(sendInput(&input, 1), 1u);
        QCOMPARE(takeSentInput().size(), size_t(1));
        QVERIFY(takeSentInput().empty());
    }
};

HALVARD_TEST_MAIN(TestKeyboardPlatform)
#include "test_keyboardplatform.moc"
