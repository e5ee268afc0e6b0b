#include "keyboard/keyboardclient.h"
#include "platform/keyboardgrab.h"
#include "platform/keyboardlayout.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "support/windowmanagerstate.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

const QString kXdotool = QStringLiteral("/usr/bin/xdotool");
const QString kOpenbox = QStringLiteral("/usr/bin/openbox");

class KeyRecorder : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
    void keyReleaseEvent(QKeyEvent* event) override { keys << -event->key(); }
};

// Whether another X client could grab the keyboard now (and would get it).
bool keyboardFree()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    xcb_disconnect(c);
    return free;
}

void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(kXdotool, arguments);
    QVERIFY(process.waitForFinished(TestSupport::scaledTimeout(30000)));
    QCOMPARE(process.exitCode(), 0);
}

bool xdotoolSucceeds(const QStringList& arguments)
{
    QProcess process;
    process.start(kXdotool, arguments);
    return process.waitForFinished(TestSupport::scaledTimeout(30000)) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// Lets go of every key still down on the server, as a test that stopped half-way leaves them (Alt
// held in the middle of a window switch): the next test would type with it.
void releaseHeldKeys()
{
    QStringList held;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        if (auto* keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr)) {
            for (int code = 8; code < 256; ++code) {
                if (keymap->keys[code / 8] & (1 << (code % 8)))
                    held << QStringLiteral("keyup") << QString::number(code);
            }
            std::free(keymap);
        }
    }
    xcb_disconnect(c);
    if (!held.isEmpty())
        QVERIFY(xdotoolSucceeds(held));
}

// A window of another X client: keys typed into it never reach this process.
class ForeignWindow
{
public:
    ForeignWindow()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 200, 100, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~ForeignWindow() { xcb_disconnect(m_connection); }

    QString id() const { return QString::number(m_window); }
    xcb_window_t window() const { return m_window; }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
};

// The keyboard grabbed by another X client for as long as this lives.
class ForeignGrab
{
public:
    ForeignGrab()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        auto* reply = xcb_grab_keyboard_reply(m_connection,
            xcb_grab_keyboard(m_connection, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        m_held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
    }
    ~ForeignGrab() { xcb_disconnect(m_connection); }

    bool held() const { return m_held; }
    void release()
    {
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection;
    bool m_held = false;
};

// The four fields of each packet.
QList<QList<int>> packetsOf(const QSignalSpy& spy)
{
    QList<QList<int>> result;
    for (const auto& p : spy)
        result << QList<int> { p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt() };
    return result;
}

} // namespace

class TestKeyboardCaptureX11 : public QObject
{
    Q_OBJECT

    QProcess m_windowManager;

    // Active and focused, on the keyboard's own layout.
    bool showFocused(QWidget& window)
    {
        Platform::useLiveKeyboardLayout();
        if (!showActive(window))
            return false;
        window.setFocus();
        return true;
    }

    bool showActive(QWidget& window)
    {
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, TestSupport::scaledTimeout(20000));
    }

private slots:
    void initTestCase()
    {
        if (!QFileInfo(kXdotool).isExecutable())
            QSKIP("xdotool is not installed");
        if (!QFileInfo(kOpenbox).isExecutable())
            return;
        m_windowManager.start(kOpenbox, { QStringLiteral("--sm-disable") });
        QVERIFY(m_windowManager.waitForStarted(TestSupport::scaledTimeout(30000)));
        // openbox has taken the screen once the root window names its desktops.
        QTRY_VERIFY_WITH_TIMEOUT(
            xdotoolSucceeds({ QStringLiteral("get_num_desktops") }), TestSupport::scaledTimeout(30000));
    }

    void cleanup()
    {
        if (!QTest::currentTestFailed())
            return;
        releaseHeldKeys();
        // A window switch that was under way ends with its keys; the next test starts with a free keyboard.
        QTRY_VERIFY_WITH_TIMEOUT(keyboardFree(), TestSupport::scaledTimeout(20000));
    }

    void cleanupTestCase()
    {
        if (m_windowManager.state() == QProcess::Running) {
            m_windowManager.terminate();
            m_windowManager.waitForFinished(TestSupport::scaledTimeout(10000));
        }
    }

    // A modifier pressed here and released in another window is not sent along with the next keys
    // once capture starts.
    void modifiersReleasedElsewhereAreNotSent_data()
    {
        QTest::addColumn<QString>("away");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<QList<int>>>("sent");
        QTest::newRow("Alt+Tab away and back, then h")
            << "alt-tab" << "h" << QList<QList<int>> { { 0x10005, 70, 'h', 0 }, { 0x10004, 70, 'h', 0 } };
        QTest::newRow("Shift released in another window, then ab")
            << "shift" << "ab"
            << QList<QList<int>> { { 0x10005, 65, 'a', 0 }, { 0x10004, 65, 'a', 0 }, { 0x10005, 86, 'b', 0 },
                   { 0x10004, 86, 'b', 0 } };
    }

    void modifiersReleasedElsewhereAreNotSent()
    {
        QFETCH(QString, away);
        QFETCH(QString, typed);
        QFETCH(QList<QList<int>>, sent);
        if (m_windowManager.state() != QProcess::Running)
            QSKIP("openbox is not installed");
        Platform::useLiveKeyboardLayout();
        ForeignWindow other;
        xdotool({ "windowactivate", "--sync", other.id() });
        KeyRecorder window;
        QVERIFY(showActive(window));
        KeyboardClient client;
        QSignalSpy packets(&client, &KeyboardClient::virtualKeyEvent);
        // The hooks stay installed once capture has run.
        client.loadKeyboardHook(true);
        client.unloadKeyboardHook();
        QTRY_VERIFY_WITH_TIMEOUT(keyboardFree(), TestSupport::scaledTimeout(10000));

        if (away == "alt-tab") {
            // As a hand does, Alt goes up only once the window manager holds the keyboard for its
            // switch, away and back.
            QVERIFY2(TestSupport::altTabFrom(window.winId()), "the window manager did not take Alt+Tab");
            QTRY_VERIFY_WITH_TIMEOUT(!window.isActiveWindow(), TestSupport::scaledTimeout(20000));
            QVERIFY2(TestSupport::altTabFrom(other.window()), "the window manager did not take Alt+Tab");
        } else {
            xdotool({ "keydown", "shift" });
            QTRY_VERIFY_WITH_TIMEOUT(window.keys.contains(Qt::Key_Shift), TestSupport::scaledTimeout(20000));
            xdotool({ "windowactivate", "--sync", other.id(), "keyup", "shift" });
            QTRY_VERIFY_WITH_TIMEOUT(!window.isActiveWindow(), TestSupport::scaledTimeout(20000));
            xdotool({ "windowactivate", "--sync", QString::number(window.winId()) });
        }
        QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), TestSupport::scaledTimeout(20000));
        // The switch is over once the window manager lets the keyboard go; keys typed sooner go to it.
        QTRY_VERIFY_WITH_TIMEOUT(keyboardFree(), TestSupport::scaledTimeout(20000));

        client.loadKeyboardHook(true);
        QTRY_VERIFY_WITH_TIMEOUT(!keyboardFree(), TestSupport::scaledTimeout(10000));
        xdotool({ "type", "--delay", "20", typed });
        QTRY_VERIFY_WITH_TIMEOUT(packets.size() >= sent.size(), TestSupport::scaledTimeout(20000));
        QCOMPARE(packetsOf(packets), sent);
        client.unloadKeyboardHook();
    }

    // A modifier already held when capture starts, which the hooks never saw go down (they were not
    // there yet, and the window kept the focus throughout), reaches the remote side with the first
    // captured key: Shift held, then "a" is Shift+A.
    void modifierHeldWhenCaptureStarts()
    {
        KeyRecorder window;
        QVERIFY(showFocused(window));
        KeyboardClient client;
        QSignalSpy packets(&client, &KeyboardClient::virtualKeyEvent);
        const auto releaseShift = qScopeGuard([] {
            xdotoolSucceeds({ QStringLiteral("keyup"), QStringLiteral("shift") });
        });
        xdotool({ "keydown", "shift" });
        QTRY_VERIFY_WITH_TIMEOUT(window.keys.contains(Qt::Key_Shift), TestSupport::scaledTimeout(20000));

        client.loadKeyboardHook(true);
        QTRY_VERIFY_WITH_TIMEOUT(!keyboardFree(), TestSupport::scaledTimeout(10000));
        xdotool({ "key", "a" });
        const QList<QList<int>> sent { { 0x10007, 80, 0, 0 }, { 0x10005, 65, 'A', 0x100 },
            { 0x10004, 65, 'A', 0x100 } };
        QTRY_VERIFY_WITH_TIMEOUT(packets.size() >= sent.size(), TestSupport::scaledTimeout(20000));
        QCOMPARE(packetsOf(packets).mid(0, sent.size()), sent);
        client.unloadKeyboardHook();
    }

    // AltGr on a key without a virtual key of its own (the level-three key, keycode 92) still makes
    // the remote side's third level.
    void altGrOnTheLevelThreeKey()
    {
        QVERIFY(Platform::useKeyboardLayoutByNames("de"));
        const auto restoreLayout = qScopeGuard([] { Platform::useLiveKeyboardLayout(); });
        KeyRecorder window;
        QVERIFY(showActive(window));
        KeyboardClient client;
        QSignalSpy packets(&client, &KeyboardClient::virtualKeyEvent);
        client.loadKeyboardHook(true);
        QTRY_VERIFY_WITH_TIMEOUT(!keyboardFree(), TestSupport::scaledTimeout(10000));
        // By key code: 92 the level-three key, 24 Q.
        xdotool({ "keydown", "92", "key", "24", "keyup", "92" });
        const QList<QList<int>> sent { { 0x10007, 98, 0, 0 }, { 0x10007, 102, 0, 0 }, { 0x10005, 44, '@', 0x600 },
            { 0x10004, 44, '@', 0x600 }, { 0x10006, 102, 0, 0 }, { 0x10006, 98, 0, 0 } };
        QTRY_VERIFY_WITH_TIMEOUT(packets.size() >= sent.size(), TestSupport::scaledTimeout(20000));
        QCOMPARE(packetsOf(packets), sent);
        // The level-three key passes on as the modifier it is; Q stays away.
        QTRY_VERIFY_WITH_TIMEOUT(window.keys.contains(-Qt::Key_AltGr), TestSupport::scaledTimeout(20000));
        for (int k : window.keys)
            QVERIFY2(std::abs(k) == Qt::Key_AltGr, qPrintable(QString::number(k, 16)));
        client.unloadKeyboardHook();
    }

    // Capture that starts while another client holds the keyboard (the window manager finishing a
    // switch) takes the grab as soon as that client lets go.
    void refusedGrabIsTakenOnceTheKeyboardIsFree()
    {
        Platform::useLiveKeyboardLayout();
        KeyRecorder window;
        QVERIFY(showActive(window));
        ForeignGrab other;
        QVERIFY(other.held());
        KeyboardClient client;
        client.loadKeyboardHook(true);
        QVERIFY(!Platform::isKeyboardGrabActive());
        other.release();
        QTRY_VERIFY_WITH_TIMEOUT(Platform::isKeyboardGrabActive(), TestSupport::scaledTimeout(20000));
        QVERIFY(!keyboardFree());
        client.unloadKeyboardHook();
        QTRY_VERIFY_WITH_TIMEOUT(keyboardFree(), TestSupport::scaledTimeout(10000));
    }

    void typedKeysBecomePacketsAndStayAway()
    {
        KeyRecorder window;
        QVERIFY(showFocused(window));

        KeyboardClient client;
        QSignalSpy packets(&client, &KeyboardClient::virtualKeyEvent);
        QSignalSpy activated(&client, &KeyboardClient::hostKeyActivated);
        int saved = 0;
        client.setHostKey("RightControl");
        client.registerHostKeyCombination(QKeyCombination(Qt::Key_S), [&] { ++saved; });
        client.loadKeyboardHook(true);
        QTRY_VERIFY_WITH_TIMEOUT(!keyboardFree(), TestSupport::scaledTimeout(10000));

        xdotool({ "type", "--delay", "20", "Ab" });
        const auto characters = [&] {
            QList<QPair<bool, QChar>> result;
            for (const auto& p : packets) {
                if (((p[0].toInt() >> 1) & 3) == 2)
                    result << qMakePair(bool(p[0].toInt() & 1), QChar(p[2].toInt()));
            }
            return result;
        };
        const QList<QPair<bool, QChar>> typed { { true, 'A' }, { false, 'A' }, { true, 'b' }, { false, 'b' } };
        QTRY_COMPARE_WITH_TIMEOUT(characters(), typed, TestSupport::scaledTimeout(20000));

        // By key code (Right Ctrl, S): named by keysym, xdotool presses Left Ctrl along with a Ctrl key.
        xdotool({ "key", "--delay", "20", "105" });
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, TestSupport::scaledTimeout(20000));
        QCOMPARE(activated.at(0).at(0).toBool(), true);
        client.deactivateHostKey();

        xdotool({ "keydown", "105", "keydown", "39", "keyup", "39", "keyup", "105" });
        QTRY_COMPARE_WITH_TIMEOUT(saved, 1, TestSupport::scaledTimeout(20000));
        QCOMPARE(characters(), typed); // neither the host key nor S went out
        for (const auto& p : packets)
            QVERIFY(p[1].toInt() != 105 && p[1].toInt() != 66);

        // Only the modifier that passes on locally reached the window.
        for (int k : window.keys)
            QVERIFY2(std::abs(k) == Qt::Key_Shift, qPrintable(QString::number(k, 16)));

        client.unloadKeyboardHook();
        QTRY_VERIFY_WITH_TIMEOUT(keyboardFree(), TestSupport::scaledTimeout(10000));
        const qsizetype before = packets.count();
        xdotool({ "type", "--delay", "20", "x" });
        QTRY_VERIFY_WITH_TIMEOUT(window.keys.contains(Qt::Key_X), TestSupport::scaledTimeout(20000));
        QCOMPARE(packets.count(), before);
    }
};

HALVARD_TEST_MAIN(TestKeyboardCaptureX11)
#include "test_keyboardcapture_x11.moc"
