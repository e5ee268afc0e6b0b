/*
 * Tests the window chrome in two ways. The hit tests need no window: inputFor() computes a
 * window's measures at a pixel ratio, hitTest_data() derives points from them, and hitTest()
 * builds the same input again and asks the static function for the code at each point. The other
 * tests use real widgets to check that header buttons, announced show commands and presses on the
 * frame reach the chrome, and that WindowSizer returns from full screen to the right state.
 * Changing a measure in inputFor() moves both the points and the input.
 */
#include "core/platformutils.h"
#include "widgets/customwindowchrome.h"
#include "widgets/windowheaderwidget.h"
#include "widgets/windowsizer.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "widgetfixture.h"

#include <QPushButton>
#include <QSignalSpy>

#include <cmath>

namespace {

using Code = CustomWindowChrome::HitCode;

// A window of 800 x 600 logical pixels at (100, 100), or a maximised one on a 1920 x 1080 screen,
// measured as the chrome measures it at the device pixel ratio.
CustomWindowChrome::HitTestInput inputFor(double ratio, bool maximized)
{
    CustomWindowChrome::HitTestInput input;
    const int frame = Utils::Platform::resizeFrameThickness(ratio);
    input.topFrameThickness = frame;
    // The cast cuts off the fraction: at a ratio of 1.25, 43.75 becomes 43, 206.25 becomes 206 and
    // 131.25 becomes 131. The test points use these results, so they stay on the exact edges.
    input.headerHeight = static_cast<int>(35 * ratio);
    input.menuAreaWidth = static_cast<int>(165 * ratio);
    input.buttonsAreaWidth = static_cast<int>(105 * ratio);
    input.frameInsetX = frame;
    input.frameInsetY = frame;
    input.maximized = maximized;
    if (maximized) {
        const QRect screen(0, 0, qRound(1920 * ratio), qRound(1080 * ratio));
        // The window sticks out of the screen by one frame on each side, so screen row 0 lies a
        // whole frame below the window's top.
        input.windowRect = screen.adjusted(-frame, -frame, frame, frame);
    } else {
        // At a ratio of 1.25 this is a rectangle of 1000 x 750 at (125, 125).
        input.windowRect = QRect(qRound(100 * ratio), qRound(100 * ratio), qRound(800 * ratio), qRound(600 * ratio));
    }
    return input;
}

} // namespace

class TestWindowChrome : public QObject
{
    Q_OBJECT

private slots:
    void hitTest_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("expected");

        for (const double ratio : { 1.0, 1.25, 1.5, 2.0 }) {
            const auto in = inputFor(ratio, false);
            const int left = in.windowRect.left();
            const int top = in.windowRect.top();
            // The first column outside the window, unlike QRect::right(), which is the last one
            // inside. At a ratio of 1 it is 100 + 800 = 900, so 899 still belongs to the window;
            // bottom works the same way.
            const int right = left + in.windowRect.width();
            const int bottom = top + in.windowRect.height();
            // Two rows below the top band, so the points on this row test the header and not the
            // upper resize edge.
            const int belowTopBand = top + in.topFrameThickness + 2;
            const int midX = (left + right) / 2;
            const int midY = (top + bottom) / 2;
            // Makes a tag such as "1.25 title". The code is stored as an int, so the column needs
            // no metatype for the enum.
            const auto row = [ratio](const char* name, int x, int y, Code code) {
                QTest::addRow("%.2f %s", ratio, name) << ratio << x << y << int(code);
            };
            // The side and bottom bands are 5 pixels at each of these ratios and are not scaled:
            // right - 5 still resizes, while right - 6 reaches the button.
            row("close button, outer 5 px", right - 3, belowTopBand, Code::Right);
            row("close button, further in", right - 6, belowTopBand, Code::PassOn);
            // At a ratio of 1 the buttons begin at 900 - 105 = 795, so 794 is the last caption
            // column before them.
            row("between title and buttons", right - in.buttonsAreaWidth - 1, belowTopBand, Code::Caption);
            row("first pixel of the buttons", right - in.buttonsAreaWidth, belowTopBand, Code::PassOn);
            row("title", midX, belowTopBand, Code::Caption);
            // In the top band the outer pixels give the corner codes; further in, the whole band
            // down to its last row gives Top, even above the buttons.
            row("top band above close, outer", right - 1, top, Code::TopRight);
            row("top band above close, further in", right - 6, top + in.topFrameThickness - 1, Code::Top);
            row("top band above menu, outer", left + 4, top + 1, Code::TopLeft);
            row("menu button, outer 5 px", left, belowTopBand, Code::Left);
            row("menu button, further in", left + 5, belowTopBand, Code::PassOn);
            // The menu area covers its width counted from the window's left edge: at a ratio of 1,
            // columns 100 to 264, so 265 is caption.
            row("just after the menu button", left + in.menuAreaWidth, belowTopBand, Code::Caption);
            // In a normal window the header is counted from the window's top and includes the top
            // band: at a ratio of 1 row 134 is caption and row 135 content.
            row("last header row", midX, top + in.headerHeight - 1, Code::Caption);
            row("first content row", midX, top + in.headerHeight, Code::PassOn);
            row("middle of the client area", midX, midY, Code::PassOn);
            row("left band", left + 4, midY, Code::Left);
            row("right band", right - 5, midY, Code::Right);
            row("bottom band", midX, bottom - 5, Code::Bottom);
            row("just above the bottom band", midX, bottom - 6, Code::PassOn);
            row("bottom-left corner", left, bottom - 1, Code::BottomLeft);
            row("bottom-right corner", right - 1, bottom - 1, Code::BottomRight);
            // A point just outside belongs to no band and is passed on.
            row("outside on the right", right, midY, Code::PassOn);
        }

        // Maximised: the frame reaches beyond the screen, so no resize band is on the screen and
        // the caption band is exactly the header.
        for (const double ratio : { 1.0, 1.25, 1.5, 2.0 }) {
            const auto in = inputFor(ratio, true);
            // These points are counted from the screen's corner at (0, 0), not from the window
            // rectangle, which begins at a negative position.
            const int screenRight = qRound(1920 * ratio);
            const int screenBottom = qRound(1080 * ratio);
            const int header = in.headerHeight;
            const int buttons = in.buttonsAreaWidth;
            const auto row = [ratio](const char* name, int x, int y, Code code) {
                QTest::addRow("maximised %.2f %s", ratio, name) << ratio << x << y << int(code);
            };
            row("top screen row is caption", screenRight / 2, 0, Code::Caption);
            row("top-left screen pixel on the menu", 0, 0, Code::PassOn);
            // With no band at the edge, the close button reaches to the last column of the screen,
            // so a pointer pushed against the edge still hits it.
            row("close button at the screen edge", screenRight - 1, header / 2, Code::PassOn);
            row("just left of the buttons", screenRight - buttons - 1, header / 2, Code::Caption);
            // The header is counted from the top of the screen here: at a ratio of 1 rows 0 to 34
            // are caption, although the window itself begins higher.
            row("last header row", screenRight / 2, header - 1, Code::Caption);
            row("first content row", screenRight / 2, header, Code::PassOn);
            row("left screen edge", 0, screenBottom / 2, Code::PassOn);
            row("right screen edge", screenRight - 1, screenBottom / 2, Code::PassOn);
            row("bottom screen edge", screenRight / 2, screenBottom - 1, Code::PassOn);
        }
    }

    void hitTest()
    {
        QFETCH(double, ratio);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, expected);
        // The tag carries the window state: the maximised rows start with this word and the others
        // with the ratio. Renaming the tags would test those rows against the wrong input.
        const bool maximized = QByteArray(QTest::currentDataTag()).startsWith("maximised");
        QCOMPARE(int(CustomWindowChrome::hitTest(inputFor(ratio, maximized), QPoint(x, y))), expected);
    }

    // Both points are 2 pixels inside a side edge and 20 rows down. With a menu and buttons such a
    // place gives Left or Right, as the rows for their outer 5 pixels in hitTest_data() show; with
    // both widths at 0 it gives the corner codes.
    void hitTestWithoutButtonsGivesCornerCodesInTheCaptionRow()
    {
        auto in = inputFor(1.0, false);
        in.menuAreaWidth = 0;
        in.buttonsAreaWidth = 0;
        QCOMPARE(CustomWindowChrome::hitTest(in, QPoint(102, 120)), Code::TopLeft);
        QCOMPARE(CustomWindowChrome::hitTest(in, QPoint(898, 120)), Code::TopRight);
    }

    void chromeIsFramelessAndWiresTheHeader()
    {
        QVERIFY(Utils::Platform::hasFramelessWindowChrome());
        WidgetFixture f;
        QWidget window;
        // Compared with the count before, so a chrome that exists elsewhere does not disturb the
        // check.
        const int before = CustomWindowChrome::instanceCount();
        // Created on the heap so the test can delete it while the window lives and see the count
        // drop. A deleted child leaves its parent's list, so the window does not delete it again.
        auto* chrome = new CustomWindowChrome(*f.theme, *f.language, &window);
        QCOMPARE(CustomWindowChrome::instanceCount(), before + 1);
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(chrome->headerWidget()->parentWidget(), &window);
        QVERIFY(!chrome->headerWidget()->closeButton()->isHidden());

        window.resize(640, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::scaledTimeout(5000)));
        chrome->headerWidget()->maximizeButton()->click();
        // No polling is needed: QWidget records a requested window state at once, before the
        // window system confirms it.
        QVERIFY(window.isMaximized());
        QVERIFY(chrome->headerWidget()->isMaximizedShown());
        chrome->headerWidget()->maximizeButton()->click();
        QVERIFY(!window.isMaximized());
        QVERIFY(!chrome->headerWidget()->isMaximizedShown());
        chrome->headerWidget()->minimizeButton()->click();
        QVERIFY(window.isMinimized());
        window.showNormal();
        chrome->headerWidget()->closeButton()->click();
        // Closing hides the window but must not delete it, since it is a local object.
        QVERIFY(!window.isVisible());
        delete chrome;
        QCOMPARE(CustomWindowChrome::instanceCount(), before);
    }

    void pendingFlagsFollowShowCommandsAndStateChanges()
    {
        WidgetFixture f;
        QWidget window;
        // Declared after its parent window, so it is destroyed first and the window does not try
        // to delete a local object.
        CustomWindowChrome chrome(*f.theme, *f.language, &window);
        window.show();
        QVERIFY(!chrome.usesMaximizedFrame());

        // A maximise is announced before the window reports it: the frame is maximised already.
        CustomWindowChrome::noteShowCommand(&window, CustomWindowChrome::ShowMaximized);
        QVERIFY(chrome.isPendingMaximize());
        QVERIFY(!window.isMaximized());
        QVERIFY(chrome.usesMaximizedFrame());
        // The real state change settles the announcement: the pending flag is cleared, and the
        // frame stays maximised because the window now reports it itself.
        window.showMaximized();
        QVERIFY(!chrome.isPendingMaximize());
        QVERIFY(chrome.usesMaximizedFrame());
        QVERIFY(chrome.headerWidget()->isMaximizedShown());

        // A restore is announced while the window still reports Maximized: no longer maximised.
        CustomWindowChrome::noteShowCommand(&window, CustomWindowChrome::Restore);
        QVERIFY(chrome.isPendingRestore());
        QVERIFY(window.isMaximized());
        // The pending restore outweighs the state the window still reports.
        QVERIFY(!chrome.usesMaximizedFrame());
        window.showNormal();
        QVERIFY(!chrome.usesMaximizedFrame());
        QVERIFY(!chrome.headerWidget()->isMaximizedShown());

        // Restoring a minimised maximised window counts as a maximise.
        window.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
        CustomWindowChrome::noteShowCommand(&window, CustomWindowChrome::Restore);
        QVERIFY(chrome.isPendingMaximize());
        QVERIFY(!chrome.isPendingRestore());

        // A command for a window without chrome changes nothing here.
        QWidget other;
        CustomWindowChrome::noteShowCommand(&other, CustomWindowChrome::ShowNormal);
        QVERIFY(!chrome.isPendingRestore());
    }

    void headerHiddenLeavesThePointerAlone()
    {
        WidgetFixture f;
        QWidget window;
        CustomWindowChrome chrome(*f.theme, *f.language, &window);
        int drags = 0;
        // Counts the drags and returns true for each, as the counter is above 0 after the
        // increment.
        chrome.setSystemDrag([&drags](QWindow*, Code) { return ++drags > 0; });
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::scaledTimeout(5000)));
        chrome.updateFrame();
        QWindow* native = window.windowHandle();
        QTest::mousePress(native, Qt::LeftButton, {}, QPoint(1, 150)); // left band
        QTest::mouseRelease(native, Qt::LeftButton, {}, QPoint(1, 150));
        // Shows that the press at this point does start a drag while the header is visible;
        // otherwise the unchanged count at the end would prove nothing.
        QCOMPARE(drags, 1);

        // Must exist before the call whose log line is looked for.
        TestSupport::LogCapture log;
        chrome.setHeaderVisible(false);
        QVERIFY(log.contains(QStringLiteral("setHeaderVisible: visible=false")));
        QVERIFY(chrome.headerWidget()->isHidden());
        QTest::mousePress(native, Qt::LeftButton, {}, QPoint(1, 150)); // left band
        QTest::mouseRelease(native, Qt::LeftButton, {}, QPoint(1, 150));
        QCOMPARE(drags, 1);
    }

    void windowSizerReturnsToTheSavedState_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("maximised") << int(Qt::WindowMaximized) << int(Qt::WindowMaximized);
        QTest::newRow("normal") << int(Qt::WindowNoState) << int(Qt::WindowNoState);
        // A window minimised before full screen comes back normal, not minimised.
        QTest::newRow("minimised") << int(Qt::WindowMinimized) << int(Qt::WindowNoState);
    }

    void windowSizerReturnsToTheSavedState()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QWidget window;
        WindowSizer sizer(&window);
        window.show();
        // Has to be set before enterFullScreen(), which saves the state it finds.
        window.setWindowState(Qt::WindowStates(before));
        sizer.enterFullScreen();
        QVERIFY(window.isFullScreen());
        sizer.exitFullScreen();
        QCOMPARE(int(window.windowState()), after);
        // The saved state is what was found on entering, not what was restored: for the minimised
        // row it still says minimised although the window is normal now.
        QCOMPARE(int(sizer.savedState()), before);
    }

    void windowSizerWarnsAboutAChildWidget()
    {
        // Set up before the sizer, because the warning comes from its constructor.
        TestSupport::LogCapture log;
        QWidget parent;
        auto* child = new QWidget(&parent);
        WindowSizer sizer(child);
        QVERIFY(log.contains(
            QStringLiteral("the given widget is not a top level window, sizing function will not work properly")));
    }
};

HALVARD_TEST_MAIN(TestWindowChrome)
#include "test_windowchrome.moc"
