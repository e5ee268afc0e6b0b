// Cost of keyboard capture per key event: synthetic key events with their scan codes go through the
// application's event filter, the low-level hooks, the capture client, the translation client and the
// packet handler, against a bare event filter that eats the same events, alternating in one run.

#include "keyboard/keyboardclient.h"
#include "platform/keyboardlayout.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Eats the key events of one window: the baseline of delivering an event at all.
class BareFilter : public QObject
{
public:
    explicit BareFilter(QObject* target)
        : m_target(target)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return watched == m_target && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease);
    }

private:
    QObject* m_target;
};

// Letters of the home and bottom rows: scan code and Qt key.
const std::pair<int, int> kKeys[] = { { 0x1E, Qt::Key_A }, { 0x1F, Qt::Key_S }, { 0x20, Qt::Key_D },
    { 0x21, Qt::Key_F }, { 0x2C, Qt::Key_Z }, { 0x2D, Qt::Key_X }, { 0x2E, Qt::Key_C }, { 0x2F, Qt::Key_V } };

// Microseconds for one press and release sent to the window.
double keyStroke(QWindow* window, int index)
{
    const auto& [scan, key] = kKeys[index % std::size(kKeys)];
    const QString text(QChar(u'a' + (key - Qt::Key_A)));
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, static_cast<quint32>(scan + 8), 0, 0, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, static_cast<quint32>(scan + 8), 0, 0, text);
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::sendEvent(window, &press);
    QCoreApplication::sendEvent(window, &release);
    return static_cast<double>(timer.nsecsElapsed()) / 1000.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    Platform::useKeyboardLayoutByNames("us");

    QWindow captured;
    QWindow bare;
    captured.show();
    bare.show();
    captured.requestActivate();
    QElapsedTimer wait;
    wait.start();
    while (QGuiApplication::focusWindow() != &captured && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (QGuiApplication::focusWindow() != &captured) {
        std::fprintf(stderr, "the window did not become active\n");
        return 1;
    }

    KeyboardClient client;
    long packets = 0;
    QObject::connect(&client, &KeyboardClient::virtualKeyEvent, [&packets] { ++packets; });
    client.setHostKey(QStringLiteral("RightControl"));
    client.loadKeyboardHook(true);
    // Installed last, so it runs first and the capture's filter never sees its window's events.
    BareFilter bareFilter(&bare);
    app.installEventFilter(&bareFilter);

    std::vector<double> capture;
    std::vector<double> baseline;
    const int rounds = 200;
    const int strokes = 50;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < strokes; ++i)
            capture.push_back(keyStroke(&captured, i));
        for (int i = 0; i < strokes; ++i)
            baseline.push_back(keyStroke(&bare, i));
    }
    if (packets != static_cast<long>(rounds) * strokes * 2) {
        std::fprintf(stderr, "expected %d packets, got %ld\n", rounds * strokes * 2, packets);
        return 1;
    }
    // Per key event: a stroke is a press and a release.
    const double captureUs = median(capture) / 2;
    const double bareUs = median(baseline) / 2;
    std::printf(
        "key events: %zu through capture, %zu through a bare filter\n", capture.size() * 2, baseline.size() * 2);
    std::printf(
        "RESULT capture_median_us=%.2f bare_median_us=%.2f added_us=%.2f\n", captureUs, bareUs, captureUs - bareUs);
    return 0;
}
