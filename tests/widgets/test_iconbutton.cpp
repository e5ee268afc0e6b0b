/*
 * Checks IconButton by its look and its geometry: the state it reports, the colours it paints for
 * that state, where icon and text lie, and which clicks count. The helpers render a button into an
 * image, so colours are read from pixels and not from getters. Icons come from a black SVG square
 * written once before the tests, which makes any other colour in the icon area proof of tinting.
 * Hover is mostly set by hand through external hover, so the tests don't depend on the mouse
 * pointer.
 */
#include "widgets/iconbutton.h"

#include "support/testmain.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>

namespace {

// A fully filled square SVG, so that every icon pixel shows the tint.
QString writeSquareSvg(const QTemporaryDir& dir, int side)
{
    const QString path = dir.filePath(QStringLiteral("square%1.svg").arg(side));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // arg() replaces every "%1" at once, so the single argument fills width, height, view box and
    // rectangle alike.
    file.write(
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">"
                       "<rect width=\"%1\" height=\"%1\" fill=\"#000\"/></svg>")
            .arg(side)
            .toUtf8());
    // The QFile is a local, and its destructor flushes and closes it, so the file is complete once
    // the caller has the path.
    return path;
}

// What the button itself paints, over transparency.
QImage paint(IconButton& button)
{
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps the palette's background from being filled in first.
    // Spots the button doesn't paint therefore stay transparent.
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Paints the whole button for each call, so it shows the state of that moment. Tests that look at
// many pixels call paint() once instead.
QColor pixel(IconButton& button, QPoint at)
{
    return paint(button).pixelColor(at);
}

// A font whose text line is 16 pixels high, as the layout numbers assume.
QFont fontWithLineHeight16()
{
    // Tries pixel sizes 8 to 29 and takes the first that fits, since the line height for a given
    // size differs between fonts. If none fits, the last one tried is returned, and the test using
    // it fails on its own check of the height.
    QFont font;
    for (int pixels = 8; pixels < 30; ++pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).size(0, QStringLiteral("Abc")).height() == 16)
            return font;
    }
    return font;
}

} // namespace

class TestIconButton : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_svg24;

private slots:
    // Runs once before all tests; the file is only read afterwards, so they can share it.
    void initTestCase()
    {
        m_svg24 = writeSquareSvg(m_dir, 24);
        QVERIFY(!m_svg24.isEmpty());
    }

    void statePriority_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<ControlState>("expected");
        QTest::newRow("disabled beats everything") << false << true << true << true << true << ControlState::Disabled;
        QTest::newRow("checked beats pressed and hovered")
            << true << true << true << true << true << ControlState::Checked;
        QTest::newRow("checked only when checkable") << true << false << false << true << true << ControlState::Pressed;
        QTest::newRow("pressed beats hovered") << true << false << false << true << true << ControlState::Pressed;
        QTest::newRow("hovered") << true << true << false << false << true << ControlState::Hovered;
        QTest::newRow("normal") << true << true << false << false << false << ControlState::Normal;
    }

    // The order of the setters matters: QAbstractButton ignores setChecked() on a button that
    // isn't checkable, and setHovered() has an effect only with external hover on.
    void statePriority()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, checkable);
        QFETCH(bool, checked);
        QFETCH(bool, down);
        QFETCH(bool, hovered);
        QFETCH(ControlState, expected);
        IconButton button;
        button.setCheckable(checkable);
        button.setChecked(checked);
        button.setDown(down);
        button.setExternalHover(true);
        button.setHovered(hovered);
        button.setEnabled(enabled);
        QCOMPARE(button.currentState(), expected);
    }

    void coloursFollowTheStateWithAnyAsFallback()
    {
        IconButton button;
        button.resize(40, 40);
        button.show();
        button.setExternalHover(true);
        button.setBackgroundColor(Qt::blue, ControlState::Any);
        button.setBackgroundColor(Qt::green, ControlState::Hovered);
        QCOMPARE(pixel(button, QPoint(1, 1)), QColor(Qt::blue));
        button.setHovered(true);
        QCOMPARE(pixel(button, QPoint(1, 1)), QColor(Qt::green));
        // No colour is set for Disabled, so the button returns to the Any entry. It must not keep
        // the green of Hovered, although it is still hovered.
        button.setEnabled(false);
        QCOMPARE(pixel(button, QPoint(1, 1)), QColor(Qt::blue));
    }

    void withNoEntriesTheIconAndTextAreRedOnTransparent()
    {
        IconButton button;
        button.setIconPath(m_svg24);
        button.setText(QStringLiteral("MMMM"));
        button.resize(100, 80);
        button.show();
        const QImage image = paint(button);
        QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
        QCOMPARE(image.pixelColor(button.iconRect().center().toPoint()), QColor(Qt::red));
        // Smoothing blends the edges of the letters, so no fixed pixel is sure to be pure red. The
        // search accepts the first nearly red one inside the text area, and the broad strokes of
        // "MMMM" make one likely.
        bool redText = false;
        const QRect text = button.textRect().toRect();
        for (int x = text.left(); x <= text.right() && !redText; ++x)
            for (int y = text.top(); y <= text.bottom() && !redText; ++y)
                redText = image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 60;
        QVERIFY(redText);
    }

    void iconIsTintedPerState()
    {
        IconButton button;
        button.setCheckable(true);
        button.setIconPath(m_svg24);
        button.setIconColor(Qt::blue, ControlState::Any);
        button.setIconColor(Qt::green, ControlState::Checked);
        button.resize(60, 60);
        button.show();
        // The centre is taken once, as checking the button changes the colour and not the layout.
        const QPoint center = button.iconRect().center().toPoint();
        QCOMPARE(pixel(button, center), QColor(Qt::blue));
        button.setChecked(true);
        QCOMPARE(pixel(button, center), QColor(Qt::green));
    }

    // The only SVG belongs to Checked, and the button is not checked. Neither that SVG nor the
    // magenta QIcon may appear, so each pixel has to be the white background.
    void noSvgForTheCurrentStateDrawsNoIconAtAll()
    {
        IconButton button;
        QPixmap fallback(16, 16);
        fallback.fill(Qt::magenta);
        button.setIcon(QIcon(fallback));
        button.setCheckable(true);
        button.setIconPath(m_svg24, ControlState::Checked);
        button.setBackgroundColor(Qt::white);
        button.resize(60, 60);
        button.show();
        const QImage image = paint(button);
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                QCOMPARE(image.pixelColor(x, y), QColor(Qt::white));
    }

    void circleShapeGeometryAndHitTest()
    {
        IconButton button;
        button.setShape(IconButton::Circle);
        button.resize(30, 40);
        button.show();
        // The diameter is the shorter side less 4: 30 - 4 = 26. In whole pixels the circle's
        // rectangle covers x 2 to 27 and y 7 to 32, and QRect rounds its centre down to (14, 19).
        QCOMPARE(button.circleRect().size(), QSize(26, 26));
        QCOMPARE(button.circleRect().center(), QPoint(14, 19));

        int clicks = 0;
        connect(&button, &IconButton::clicked, this, [&clicks] { ++clicks; });
        button.show();
        // Inside the widget but just above the circle's rectangle, which begins at y 7. The button
        // must let this click pass without counting it.
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 6));
        QCOMPARE(clicks, 0);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(14, 19));
        QCOMPARE(clicks, 1);
    }

    void sizeHintAndVerticalLayout()
    {
        IconButton button;
        button.setFont(fontWithLineHeight16());
        button.setIconPath(m_svg24);
        button.setText(QStringLiteral("Abc"));
        const QSize text = QFontMetrics(button.font()).size(0, button.text());
        QCOMPARE(text.height(), 16);
        // The height is 24 for the icon, 5 for the gap, 16 for the text and 8 for each of two
        // margins, 61 in all. The width is the wider of icon and text plus both margins.
        QCOMPARE(button.sizeHint(), QSize(qMax(24, text.width()) + 16, 61));

        button.resize(76, 61);

        button.show();
        // Icon, gap and text take 24 + 5 + 16 = 45 and are centred on QRect's whole-number centre,
        // 30 for a height of 61. So the icon starts at 30 - 22.5 = 7.5 and ends at 31.5, and the
        // text runs from 36.5 to 52.5.
        QCOMPARE(button.iconRect().top(), 7.5);
        QCOMPARE(button.iconRect().bottom(), 31.5);
        QCOMPARE(button.textRect().top(), 36.5);
        QCOMPARE(button.textRect().bottom(), 52.5);
    }

    void horizontalLayoutPutsTheIconLeftOfTheText()
    {
        IconButton button;
        button.setIconTextLayout(IconButton::Horizontal);
        button.setIconPath(m_svg24);
        button.setText(QStringLiteral("Menu"));
        button.resize(165, 35);
        button.show();
        // Half the width of icon, gap and text together, laid around the centre 82 of a button 165
        // wide. A text 41 wide would give 70 / 2 = 35, with the icon starting at 47 and the text
        // ending at 117.
        const qreal half = (24 + button.textRect().width() + 5) / 2;
        QCOMPARE(button.iconRect().left(), 82 - half);
        QCOMPARE(button.textRect().right(), 82 + half);
        QCOMPARE(button.iconRect().center().y(), 17.0);
        // The hint still stacks the text under the icon.
        QCOMPARE(button.sizeHint().height(), 24 + int(button.textRect().height()) + 5 + 16);
    }

    void roundedRectWithZeroRadiiIsTheRectangleInsideTheMargins()
    {
        IconButton button;
        button.resize(100, 50);
        button.show();
        button.setShape(IconButton::RoundedRect);
        button.setCornerRadii(CornerRadii {});
        QPainterPath expected;
        // Runs from 8 to 93 across and from 8 to 43 down. Paths are compared element by element,
        // so zero radii must give a plain rectangle without any arcs.
        expected.addRect(QRectF(8, 8, 85, 35));
        QCOMPARE(button.roundedPath(), expected);

        button.setCornerRadii(CornerRadii { 6, 6, 0, 0 });
        // A corner of radius 6 has its centre at (14, 14), and this point lies about 8.2 away from
        // it, so the rounding cuts it off.
        QVERIFY(!button.roundedPath().contains(QPointF(8.2, 8.2)));
        // Close to the bottom left corner, where the radius is 0. With a radius of 6 it would be
        // about 7.1 from the arc's centre (14, 37) and so outside.
        QVERIFY(button.roundedPath().contains(QPointF(8.5, 41.5)));
    }

    void externalHoverIgnoresEnterAndLeave()
    {
        IconButton button;
        button.setExternalHover(true);
        // The events are built and sent by hand, so the result doesn't depend on where the real
        // pointer is.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&button, &enter);
        QCOMPARE(button.currentState(), ControlState::Normal);
        button.setHovered(true);
        QCOMPARE(button.currentState(), ControlState::Hovered);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        QCOMPARE(button.currentState(), ControlState::Hovered);

        // Turning external hover off doesn't reset the state: the button stays hovered until a
        // real leave event arrives, which counts again from here on.
        button.setExternalHover(false);
        button.setHovered(false); // ignored without external hover
        QCOMPARE(button.currentState(), ControlState::Hovered);
        QCoreApplication::sendEvent(&button, &leave);
        QCOMPARE(button.currentState(), ControlState::Normal);
    }
};

HALVARD_TEST_MAIN(TestIconButton)
#include "test_iconbutton.moc"
