// Under a real X server: the frameless styled window with its header, moved, maximised, restored,
// put in full screen and back, and photographed in light and dark.
#include "widgets/backgroundwidget.h"
#include "widgets/customwindowchrome.h"
#include "widgets/styledmessagewidget.h"
#include "widgets/styledwindow.h"
#include "widgets/windowheaderwidget.h"
#include "widgets/windowsizer.h"

#include "support/processrunner.h"
#include "support/testmain.h"
#include "widgetfixture.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>


// The window manager answers requests in its own time, so tests that show a window wait until it
// is exposed and poll for later states and sizes with a timeout. Each test has its own window and
// fixture.
class TestStyledWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WidgetFixture> f;

private slots:
    void init() { f = std::make_unique<WidgetFixture>(); }
    void cleanup() { f.reset(); }

    void firstShowTakesEightyPercentOfTheScreenCentred()
    {
        StyledWindow window(*f->theme, *f->language);
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::scaledTimeout(5000)));
        const QRect available = window.screen()->availableGeometry();
        // The available area leaves out panels and docks. An area of 1920 x 1040 gives a window of
        // 1536 x 832.
        const QSize expected(qRound(available.width() * 0.8), qRound(available.height() * 0.8));
        QCOMPARE(window.size(), expected);
        // The window has no system frame, so geometry() is the whole window and its centre can be
        // compared directly.
        QCOMPARE(window.geometry().center(), available.center());

        // Later shows keep the size the user gave the window.
        window.resize(700, 500);
        // Hiding and showing again must not run the first-show sizing a second time, which would
        // bring back the 80 percent.
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::scaledTimeout(5000)));
        QCOMPARE(window.size(), QSize(700, 500));
    }

    void titleAndContentGoUnderTheHeader()
    {
        StyledWindow window(*f->theme, *f->language);
        auto* first = new QLabel(QStringLiteral("first"));
        auto* second = new QLabel(QStringLiteral("second"));
        window.setContentWidget(first);
        window.setContentWidget(second);
        QCOMPARE(window.contentWidget(), second);
        // The old content is still a child of the window, so it is destroyed with it unless the
        // caller takes it back. It is out of the layout, hence the index of -1 below.
        QVERIFY(first->parent() == &window); // replaced, not deleted
        QCOMPARE(window.layout()->indexOf(window.chrome()->headerWidget()), 0);
        QCOMPARE(window.layout()->indexOf(second), 1);
        QCOMPARE(window.layout()->indexOf(first), -1);
        // The window has not been shown: the title reaches the header's label without that.
        window.setWindowTitle(QStringLiteral("Device management"));
        QCOMPARE(window.chrome()->headerWidget()->titleLabel()->text(), QStringLiteral("Device management"));
        QVERIFY(window.systemMenu());
    }

    void movedMaximisedRestoredAndFullScreen()
    {
        StyledWindow window(*f->theme, *f->language);
        WindowSizer sizer(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::scaledTimeout(5000)));
        WindowHeaderWidget* header = window.chrome()->headerWidget();

        window.move(40, 30);
        // Asks the native window, because the widget's own position could already hold the
        // requested value before the window manager has acted.
        QTRY_COMPARE_WITH_TIMEOUT(window.windowHandle()->position(), QPoint(40, 30), TestSupport::scaledTimeout(5000));

        header->maximizeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), TestSupport::scaledTimeout(5000));
        // Header and window state must agree as soon as the window is maximised: the header keeps
        // its own flag, which also decides the button's image.
        QVERIFY(header->isMaximizedShown());
        QVERIFY(header->maximizeButton()->styleSheet().contains(QLatin1String("Win_icon_restore.svg")));

        // The same button restores, so a second click has to undo the first.
        header->maximizeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isMaximized(), TestSupport::scaledTimeout(5000));
        QVERIFY(!header->isMaximizedShown());
        QVERIFY(header->maximizeButton()->styleSheet().contains(QLatin1String("Win_icon_maximize.svg")));

        // Full screen hides the header, as the main window does, and comes back maximised.
        window.showMaximized();
        sizer.enterFullScreen();
        window.chrome()->setHeaderVisible(false);
        QTRY_VERIFY_WITH_TIMEOUT(window.isFullScreen(), TestSupport::scaledTimeout(5000));
        // The header is shown again before full screen ends, so it is already there when the
        // maximised window comes back.
        window.chrome()->setHeaderVisible(true);
        sizer.exitFullScreen();
        QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), TestSupport::scaledTimeout(5000));
        QVERIFY(!window.isFullScreen());
        QVERIFY(header->isVisible());

        // Comes last because the window is not brought back from the minimised state.
        header->minimizeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), TestSupport::scaledTimeout(5000));
    }

    void pressOnTheFrameStartsTheSystemMoveOrResize()
    {
        StyledWindow window(*f->theme, *f->language);
        QList<CustomWindowChrome::HitCode> drags;
        // Records the hit code instead of starting a real move or resize, in which the window
        // manager would take over the pointer and the test would lose its own mouse events.
        window.chrome()->setSystemDrag([&drags](QWindow*, CustomWindowChrome::HitCode code) {
            drags.append(code);
            return true;
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::scaledTimeout(5000)));
        window.resize(600, 400);
        // The points below are counted in the native window, so its size has to be right first: x
        // = 598 lies 2 pixels from the right edge only at a width of 600.
        QTRY_COMPARE_WITH_TIMEOUT(window.windowHandle()->size(), QSize(600, 400), TestSupport::scaledTimeout(5000));
        QWindow* native = window.windowHandle();

        // A press on the caption alone moves nothing; the move starts once the pointer moves.
        QTest::mousePress(native, Qt::LeftButton, {}, QPoint(300, 20));
        QVERIFY(drags.isEmpty());
        QTest::mouseMove(native, QPoint(330, 20));
        QTest::mouseRelease(native, Qt::LeftButton, {}, QPoint(330, 20));
        const auto click = [native](QPoint at) {
            QTest::mousePress(native, Qt::LeftButton, {}, at);
            QTest::mouseRelease(native, Qt::LeftButton, {}, at);
        };
        click(QPoint(598, 200)); // right band
        click(QPoint(300, 398)); // bottom band
        click(QPoint(300, 200)); // content: passed on
        click(QPoint(580, 20)); // close button: passed on
        QVERIFY(window.isVisible());
        // The list must match in number and order: one move from the caption and one resize for
        // each band. The points on the content and on the buttons add no entry.
        QCOMPARE(drags,
            (QList<CustomWindowChrome::HitCode> {
                CustomWindowChrome::Caption, CustomWindowChrome::Right, CustomWindowChrome::Bottom }));

        // A double click on the caption maximises, as a system title bar does.
        QTest::mouseDClick(native, Qt::LeftButton, {}, QPoint(300, 20));
        QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), TestSupport::scaledTimeout(5000));
    }

    void screenshotsInLightAndDark()
    {
        StyledWindow window(*f->theme, *f->language);
        window.setWindowTitle(QStringLiteral("Styled window"));
        auto* background = new BackgroundWidget(*f->theme);
        background->layout()->addWidget(new StyledMessageWidget(*f->theme, *f->language));
        window.setContentWidget(background);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::scaledTimeout(5000)));
        // A fixed geometry makes the pixel positions read below predictable.
        window.setGeometry(100, 100, 1000, 640);
        QTRY_COMPARE_WITH_TIMEOUT(window.windowHandle()->size(), QSize(1000, 640), TestSupport::scaledTimeout(5000));

        for (const bool dark : { false, true }) {
            f->theme->setDarkModeEnabled(dark);
            // grabWindow() copies what is on the screen, so the restyled window needs time to be
            // painted there first.
            QTest::qWait(200);
            const QPixmap shot = window.screen()->grabWindow(window.winId());
            // The grab is measured in device pixels, so this also requires a device pixel ratio of
            // 1, which the pixel positions below rely on.
            QCOMPARE(shot.size(), QSize(1000, 640));
            const QString path = artefactFolder()
                + (dark ? QStringLiteral("/styledwindow-dark.png") : QStringLiteral("/styledwindow-light.png"));
            QVERIFY(shot.save(path));
            qInfo() << "screenshot:" << path;
            // The header's background is the theme's header colour.
            const QColor headerColor = f->theme->color(QStringLiteral("WindowHeaderBackground"));
            // The pixel is halfway across and 3 rows down, where plain header background is
            // expected. rgb() makes both sides opaque, so alpha plays no part.
            QCOMPARE(shot.toImage().pixelColor(500, 3).rgb(), headerColor.rgb());
        }

        // Hovering the close button turns it to its hover colour with the active image.
        QPushButton* close = window.chrome()->headerWidget()->closeButton();
        // The button's centre in window coordinates serves both as the place for the pointer and
        // as a position in the screenshot. The loop left dark mode on, so this shot is dark.
        const QPoint closeCenter = close->mapTo(&window, close->rect().center());
        QTest::mouseMove(window.windowHandle(), closeCenter);
        QTRY_VERIFY_WITH_TIMEOUT(close->underMouse(), TestSupport::scaledTimeout(5000));
        // underMouse() turns true before the new look has to be on the screen; the pause leaves
        // time for the repaint.
        QTest::qWait(100);
        const QPixmap hovered = window.screen()->grabWindow(window.winId());
        QVERIFY(hovered.save(artefactFolder() + QStringLiteral("/styledwindow-dark-close-hovered.png")));
        const QColor hoverColor = f->theme->color(QStringLiteral("WindowHeaderHoveredCloseButton"));
        // 14 pixels up and left of the centre, to read the button's background and not the image
        // in its middle.
        QCOMPARE(hovered.toImage().pixelColor(closeCenter + QPoint(-14, -14)).rgb(), hoverColor.rgb());
    }
};

HALVARD_TEST_MAIN(TestStyledWindow)
#include "test_styledwindow.moc"
