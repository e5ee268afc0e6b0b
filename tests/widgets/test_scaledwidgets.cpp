// Runs once per device pixel ratio (QT_SCALE_FACTOR is set by the test registration).
#include "core/platformutils.h"
#include "widgets/customwindowchrome.h"
#include "widgets/iconbutton.h"
#include "widgets/windowheaderwidget.h"

#include "support/processrunner.h"
#include "support/testmain.h"
#include "widgetfixture.h"

#include <QPushButton>

// Sizes are set in logical pixels and expected in device pixels, as the size times ratio(). Header
// areas are cut down to whole pixels, while the window width is rounded. An unset QT_SCALE_FACTOR
// counts as 1.
class TestScaledWidgets : public QObject
{
    Q_OBJECT

    double ratio() const { return qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble(); }

private slots:
    // If this fails, Qt Test skips the other functions, so no size is checked at a ratio that did
    // not take effect.
    void initTestCase()
    {
        IconButton probe;
        probe.show();
        QCOMPARE(probe.devicePixelRatioF(), ratio());
    }

    void headerSizesInDevicePixels()
    {
        WidgetFixture f;
        QWidget window;
        auto* header = new WindowHeaderWidget(*f.theme, *f.language, &window);
        header->setGeometry(0, 0, 600, 35);
        window.resize(600, 35);
        window.show();
        QCOMPARE(header->headerHeight(), int(35 * ratio()));
        QCOMPARE(header->menuAreaWidth(), int(165 * ratio()));
        QCOMPARE(header->buttonsAreaWidth(), int(105 * ratio()));
        // 105 * 1.5 is 157.5. The literal 157 pins down that the value is cut and not rounded,
        // which would give 158.
        if (qFuzzyCompare(ratio(), 1.5))
            QCOMPARE(header->buttonsAreaWidth(), 157);
    }

    void chromeMeasuresInDevicePixels()
    {
        WidgetFixture f;
        QWidget window;
        CustomWindowChrome chrome(*f.theme, *f.language, &window);
        window.setGeometry(100, 100, 800, 600);
        chrome.headerWidget()->setGeometry(0, 0, 800, 35);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::scaledTimeout(5000)));
        chrome.updateFrame();
        const CustomWindowChrome::HitTestInput input = chrome.hitTestInput();
        QCOMPARE(input.windowRect.width(), qRound(800 * ratio()));
        QCOMPARE(input.buttonsAreaWidth, int(105 * ratio()));
        QCOMPARE(input.topFrameThickness, Utils::Platform::resizeFrameThickness(ratio()));

        const QPoint origin = window.windowHandle()->frameGeometry().topLeft();
        // The points are logical offsets from the window's corner. 799.5 is half a pixel inside
        // the right edge and 599.5 half a pixel above the bottom. 780 lies in the last 105 pixels,
        // which start at 695 and are left to the buttons; 400 lies between them and the 165 pixels
        // of the menu, so it drags the window.
        QCOMPARE(chrome.hitTestAt(origin + QPointF(799.5, 300)), CustomWindowChrome::Right);
        QCOMPARE(chrome.hitTestAt(origin + QPointF(780, 20)), CustomWindowChrome::PassOn);
        QCOMPARE(chrome.hitTestAt(origin + QPointF(400, 20)), CustomWindowChrome::Caption);
        QCOMPARE(chrome.hitTestAt(origin + QPointF(400, 599.5)), CustomWindowChrome::Bottom);
    }

    void fractionalScaleFixReachesOnePixelFurtherAtQuarterRatios()
    {
        // The part after the point selects the case: 1.25 and 1.75 count as quarter ratios, while
        // 1, 1.5 and 2 do not. Only the height of the path grows then, from 45 to 46; its width
        // and corner stay.
        const double fraction = ratio() - int(ratio());
        const bool quarter = qFuzzyCompare(fraction, 0.25) || qFuzzyCompare(fraction, 0.75);
        IconButton button;
        button.setShape(IconButton::RoundedRect);
        button.resize(100, 60);
        button.show();
        QCOMPARE(button.roundedPath().boundingRect(), QRectF(8, 8, 85, 45));
        button.setFractionalScaleFix(true);
        QCOMPARE(button.roundedPath().boundingRect(), QRectF(8, 8, 85, quarter ? 46 : 45));
    }
};

HALVARD_TEST_MAIN(TestScaledWidgets)
#include "test_scaledwidgets.moc"
