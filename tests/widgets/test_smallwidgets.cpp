/*
 * Tests item delegates and two display widgets, with no shared fixture: each test builds what it
 * needs. Table puts a delegate on a shown view with an open editor in each row, so a test can
 * fetch a row's button and click it as a user would. The view does not own the delegate, so a test
 * creates the delegate before its Table and lets it outlive the view. Where colours matter,
 * paint() renders a widget into an image that is read pixel by pixel.
 */
#include "widgets/buttondelegate.h"
#include "widgets/elidedlabel.h"
#include "widgets/iconbutton.h"
#include "widgets/iconbuttondelegate.h"
#include "widgets/imagewidget.h"

#include "support/testmain.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace {

QImage paint(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so pixels the widget leaves alone would otherwise
    // be random.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the window background out, so unpainted
    // pixels stay at alpha 0 and can be told from painted ones.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A table with persistent editors in column 0, as the preferences dialog opens them.
struct Table
{
    explicit Table(QAbstractItemDelegate* delegate)
    {
        model.setRowCount(3);
        model.setColumnCount(1);
        // The delegate and the model must be set before the editors are opened, because
        // openPersistentEditor() asks the column's delegate for the widget at once.
        view.setItemDelegateForColumn(0, delegate);
        view.setModel(&model);
        for (int row = 0; row < 3; ++row)
            view.openPersistentEditor(model.index(row, 0));
        view.resize(400, 300);
        view.show();
    }
    // Null if the row has no editor or the editor is of another type.
    template <typename T> T* editor(int row) const { return qobject_cast<T*>(view.indexWidget(model.index(row, 0))); }

    // Declared before the view, so the view is destroyed first and does not outlive its model.
    QStandardItemModel model;
    QTableView view;
};

} // namespace

class TestSmallWidgets : public QObject
{
    Q_OBJECT

private slots:
    void iconButtonDelegateEditorsReportTheirRowAndFollowColours()
    {
        IconButtonDelegate delegate(
            QString(), QStringLiteral(":/gfx/trash-outlined.svg"), QStringLiteral("Delete shortcut"));
        Table table(&delegate);
        auto* button = table.editor<IconButton>(1);
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QStringLiteral("Delete shortcut"));
        QVERIFY(button->text().isEmpty());
        const QRect cell = table.view.visualRect(table.model.index(1, 0));
        // Four pixels are left free on each side: a cell of 100 x 30 gives a button of 92 x 22.
        QCOMPARE(button->geometry(), cell.adjusted(4, 4, -4, -4));

        QSignalSpy clicked(&delegate, &IconButtonDelegate::buttonClicked);
        button->click();
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().value<QModelIndex>().row(), 1);

        // Every open editor takes the colour for its icon (red until then).
        emit delegate.colorChanged(Qt::blue, ControlState::Any);
        const QImage image = paint(*button);
        int blue = 0;
        int other = 0;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // Transparent pixels lie outside the icon. Half-transparent edge pixels do count,
                // as their colour is still that of the icon.
                if (c.alpha() == 0)
                    continue;
                (c.red() == 0 && c.green() == 0 ? blue : other)++;
            }
        }
        // Without a minimum of blue pixels, an icon that was not painted at all would pass the
        // check on the other colours.
        QVERIFY(blue > 20);
        QCOMPARE(other, 0);

        // The row is gone: the click reports nothing.
        auto* last = table.editor<IconButton>(2);
        QPersistentModelIndex lastIndex(table.model.index(2, 0));
        QSignalSpy lastClicked(&delegate, &IconButtonDelegate::buttonClicked);
        // No event loop may run between this and the click, or the view's deferred deletion would
        // leave the pointer to the button dangling.
        table.model.removeRow(2);
        QVERIFY(!lastIndex.isValid());
        last->click(); // the view deletes the editor only later
        QCOMPARE(lastClicked.count(), 0);
    }

    void buttonDelegateEditorsFollowTheStyleSheet()
    {
        ButtonDelegate delegate(QStringLiteral("Reset"), QIcon(), QStringLiteral("Reset shortcut"));
        QSignalSpy changed(&delegate, &ButtonDelegate::styleSheetChanged);
        delegate.setStyleSheet(QStringLiteral("QPushButton { color: red; }"));
        // Setting the same sheet again is no change, so one signal is expected for two calls.
        delegate.setStyleSheet(QStringLiteral("QPushButton { color: red; }"));
        QCOMPARE(changed.count(), 1);

        Table table(&delegate);
        auto* button = table.editor<QPushButton>(0);
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Reset"));
        QCOMPARE(button->toolTip(), QStringLiteral("Reset shortcut"));
        // A button that takes no focus leaves the keyboard focus in the table when it is clicked.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(button->styleSheet(), QStringLiteral("QPushButton { color: red; }"));
        const QRect cell = table.view.visualRect(table.model.index(0, 0));
        // Here the side margins are 20 pixels: a cell of 100 x 30 gives a button of 60 x 22.
        QCOMPARE(button->geometry(), cell.adjusted(20, 4, -20, -4));

        // The sheet set earlier reached the editors when they were created; this one has to reach
        // editors that are already open.
        delegate.setStyleSheet(QStringLiteral("QPushButton { color: blue; }"));
        QCOMPARE(table.editor<QPushButton>(2)->styleSheet(), QStringLiteral("QPushButton { color: blue; }"));

        QSignalSpy clicked(&delegate, &ButtonDelegate::buttonClicked);
        table.editor<QPushButton>(2)->click();
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().value<QModelIndex>().row(), 2);
    }

    void elidedLabelKeepsStartAndEnd()
    {
        ElidedLabel label;
        // With no text there is nothing to measure, so the hint is invalid.
        QVERIFY(!label.sizeHint().isValid());
        const QString text = QStringLiteral("/home/technician/Downloads/a-very-long-folder-name/for-the-files");
        label.setText(text);
        QVERIFY(label.text().isEmpty()); // the base class never paints it
        const QSize full = QFontMetrics(label.font()).size(Qt::TextSingleLine, text);
        QCOMPARE(label.sizeHint(), full);

        // Half the width forces eliding. The size hint below stays that of the full text, so a
        // layout can still give the label its room back.
        label.resize(full.width() / 2, full.height());
        label.show();
        const QString shown = label.elidedText();
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.startsWith(QStringLiteral("/home")));
        QVERIFY(shown.endsWith(QStringLiteral("files")));
        QCOMPARE(label.sizeHint(), full);

        label.setElideMode(Qt::ElideRight);
        QVERIFY(label.elidedText().endsWith(QChar(0x2026)));
        // Once the text fits, it is shown whole whatever the elide mode; the 10 spare pixels keep
        // rounding out of the result.
        label.resize(full.width() + 10, full.height());
        QCOMPARE(label.elidedText(), text);
    }

    void imageWidgetKeepsTheAspectRatioOverTheBrush()
    {
        ImageWidget widget;
        QPixmap pixmap(200, 100);
        pixmap.fill(Qt::red);
        widget.setPixmap(pixmap);
        widget.setBrush(QBrush(Qt::blue));
        // The 200 x 100 pixmap is scaled to 100 x 50 and centred, so it covers rows 25 to 74. Rows
        // 10 and 90 show the brush, rows 30 and 70 the pixmap, and column 2 shows that it fills
        // the width.
        widget.resize(100, 100);
        const QImage image = paint(widget);
        QCOMPARE(image.pixelColor(50, 10), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(50, 30), QColor(Qt::red));
        QCOMPARE(image.pixelColor(50, 70), QColor(Qt::red));
        QCOMPARE(image.pixelColor(50, 90), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(2, 50), QColor(Qt::red));
    }
};

HALVARD_TEST_MAIN(TestSmallWidgets)
#include "test_smallwidgets.moc"
