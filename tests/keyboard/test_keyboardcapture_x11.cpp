#include "keyboard/keyboardclient.h"
#include "platform/keyboardlayout.h"
#include "support/testmain.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

const QString kXdotool = QStringLiteral("/usr/bin/xdotool");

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
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
}

} // namespace

class TestKeyboardCaptureX11 : public QObject
{
    Q_OBJECT

private slots:
    void typedKeysBecomePacketsAndStayAway()
    {
        if (!QFileInfo(kXdotool).isExecutable())
            QSKIP("xdotool is not installed");
        Platform::useLiveKeyboardLayout();
        KeyRecorder window;
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, 20000));
        window.setFocus();

        KeyboardClient client;
        QSignalSpy packets(&client, &KeyboardClient::virtualKeyEvent);
        QSignalSpy activated(&client, &KeyboardClient::hostKeyActivated);
        int saved = 0;
        client.setHostKey("RightControl");
        client.registerHostKeyCombination(QKeyCombination(Qt::Key_S), [&] { ++saved; });
        client.loadKeyboardHook(true);
        QTRY_VERIFY_WITH_TIMEOUT(!keyboardFree(), 10000);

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
        QTRY_COMPARE_WITH_TIMEOUT(characters(), typed, 20000);

        // By key code (Right Ctrl, S): named by keysym, xdotool presses Left Ctrl along with a Ctrl key.
        xdotool({ "key", "--delay", "20", "105" });
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 20000);
        QCOMPARE(activated.at(0).at(0).toBool(), true);
        client.deactivateHostKey();

        xdotool({ "keydown", "105", "keydown", "39", "keyup", "39", "keyup", "105" });
        QTRY_COMPARE_WITH_TIMEOUT(saved, 1, 20000);
        QCOMPARE(characters(), typed); // neither the host key nor S went out
        for (const auto& p : packets)
            QVERIFY(p[1].toInt() != 105 && p[1].toInt() != 66);

        // Only the modifier that passes on locally reached the window.
        for (int k : window.keys)
            QVERIFY2(std::abs(k) == Qt::Key_Shift, qPrintable(QString::number(k, 16)));

        client.unloadKeyboardHook();
        QTRY_VERIFY_WITH_TIMEOUT(keyboardFree(), 10000);
        const qsizetype before = packets.count();
        xdotool({ "type", "--delay", "20", "x" });
        QTRY_VERIFY_WITH_TIMEOUT(window.keys.contains(Qt::Key_X), 20000);
        QCOMPARE(packets.count(), before);
    }
};

HALVARD_TEST_MAIN(TestKeyboardCaptureX11)
#include "test_keyboardcapture_x11.moc"
