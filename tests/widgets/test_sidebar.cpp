/*
 * Exercises the side bar's parts: a header with a limited height, a strip of buttons of which one
 * is checked, and a splitter whose handle folds its first pane. Qt Test calls init() before each
 * test function and cleanup() after it, so a changed language or theme does not reach the next
 * test. The widgets are built from the fixture's theme and language and are locals of the test, so
 * they are gone before the fixture is. Splitter tests start from makeSplitter() and send mouse
 * events to the handle through click() and drag().
 */
#include "widgets/iconbutton.h"
#include "widgets/sidebarheaderwidget.h"
#include "widgets/sidebarswitcherwidget.h"
#include "widgets/splitterhandle.h"
#include "widgets/splitterwidget.h"

#include "support/processrunner.h"
#include "support/testmain.h"
#include "widgetfixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSvgWidget>

class TestSideBar : public QObject
{
    Q_OBJECT

    std::unique_ptr<WidgetFixture> f;

    // A splitter of 1000 pixels with two panes, shown.
    std::unique_ptr<SplitterWidget> makeSplitter(bool startCollapsed)
    {
        auto splitter = std::make_unique<SplitterWidget>(*f->theme);
        // Has to be set before show(), since the first show is what triggers the collapse.
        splitter->setStartCollapsed(startCollapsed);
        splitter->addWidget(new QLabel(QStringLiteral("side bar")));
        splitter->addWidget(new QLabel(QStringLiteral("content")));
        // The fixed width leaves room for the pane widths the tests expect, such as 350 and, after
        // a drag of 70, 420.
        splitter->resize(1000, 400);
        splitter->show();
        return splitter;
    }

    // Press and release at one point with no move between them, which the handle takes as a click.
    // The point is in the handle's own coordinates.
    static void click(SplitterHandle* handle, QPoint at)
    {
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
    }

    // The points are relative to the handle as it stands when each event is sent. If the handle
    // has already followed the move, the release lands further along than the move did, so a
    // release must not shift the pane again.
    static void drag(SplitterHandle* handle, int dx)
    {
        const QPoint from(2, 100);
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, from + QPoint(dx, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(dx, 0));
    }

private slots:
    void init() { f = std::make_unique<WidgetFixture>(); }
    void cleanup() { f.reset(); }

    // Both heights asked for lie outside the limits: 200 is cut to 53 and 10 is raised to 50,
    // because resize() keeps a widget within its minimum and maximum size.
    void headerStaysBetween50And53PixelsHigh()
    {
        SideBarHeaderWidget header(*f->theme);
        WidgetFixture::settle();
        header.resize(400, 200);
        QCOMPARE(header.height(), 53);
        header.resize(400, 10);
        QCOMPARE(header.height(), 50);
        // Without this attribute Qt does not paint a style sheet background on a plain QWidget
        // subclass.
        QVERIFY(header.testAttribute(Qt::WA_StyledBackground));
        // The built-in theme has no side-bar logo: the logo stays empty.
        QCOMPARE(header.logoWidget()->size(), QSize(0, 0));
    }

    void switcherChecksExactlyTheLastClickedButton()
    {
        SideBarSwitcherWidget switcher(*f->theme, *f->language);
        switcher.addButton({ QStringLiteral(":/gfx/angle-left.svg"), QStringLiteral(":/gfx/angle-right.svg"),
            SideBarSwitcherWidget::Sessions });
        switcher.addButton({ QStringLiteral(":/gfx/angle-left.svg"), QStringLiteral(":/gfx/angle-right.svg"),
            SideBarSwitcherWidget::Downloads });
        IconButton* sessions = switcher.button(SideBarSwitcherWidget::Sessions);
        IconButton* downloads = switcher.button(SideBarSwitcherWidget::Downloads);
        // Nothing was clicked yet: the button added first starts checked.
        QVERIFY(sessions->isChecked());
        QVERIFY(!downloads->isChecked());
        QCOMPARE(sessions->text(), QStringLiteral("Sessions"));
        QCOMPARE(downloads->toolTip(), QStringLiteral("Downloads"));
        QCOMPARE(sessions->height(), 60);

        QSignalSpy clicked(&switcher, &SideBarSwitcherWidget::buttonClicked);
        downloads->click();
        QVERIFY(!sessions->isChecked());
        QVERIFY(downloads->isChecked());
        // Clicking the checked button again must not uncheck it, as it would with a plain
        // checkable button, but the click is still reported.
        downloads->click();
        QVERIFY(downloads->isChecked());
        // Selecting from code takes the same way as a click and emits buttonClicked too, so the
        // spy ends at 3: two clicks and this call.
        switcher.selectButton(SideBarSwitcherWidget::Sessions);
        QVERIFY(sessions->isChecked());
        QVERIFY(!downloads->isChecked());
        QCOMPARE(clicked.count(), 3);
        QCOMPARE(clicked.at(0).first().value<SideBarSwitcherWidget::ButtonType>(), SideBarSwitcherWidget::Downloads);
        QCOMPARE(clicked.at(1).first().value<SideBarSwitcherWidget::ButtonType>(), SideBarSwitcherWidget::Downloads);
        QCOMPARE(clicked.at(2).first().value<SideBarSwitcherWidget::ButtonType>(), SideBarSwitcherWidget::Sessions);
    }

    void switcherWithoutAButtonOfTheTypeDoesNothing()
    {
        SideBarSwitcherWidget switcher(*f->theme, *f->language);
        QSignalSpy clicked(&switcher, &SideBarSwitcherWidget::buttonClicked);
        // No button was added, so there is nothing to check and no signal may go out.
        switcher.selectButton(SideBarSwitcherWidget::Downloads);
        QCOMPARE(clicked.count(), 0);
        // A value outside the known types gives an empty name.
        QVERIFY(SideBarSwitcherWidget::buttonName(SideBarSwitcherWidget::ButtonType(7)).isEmpty());
    }

    void languageChangeRelabelsAndResizes()
    {
        SideBarSwitcherWidget switcher(*f->theme, *f->language);
        switcher.addButton({ QString(), QString(), SideBarSwitcherWidget::Sessions });
        switcher.addButton({ QString(), QString(), SideBarSwitcherWidget::Downloads });
        // The buttons exist already, so the change has to reach them. "Sessions" reads the same in
        // both languages; the other button shows that the relabelling took place.
        f->language->setLanguage(Language::FrFr);
        QCOMPARE(switcher.button(SideBarSwitcherWidget::Sessions)->text(), QStringLiteral("Sessions"));
        QCOMPARE(switcher.button(SideBarSwitcherWidget::Downloads)->text(), QStringLiteral("Téléchargements"));
        QCOMPARE(switcher.button(SideBarSwitcherWidget::Downloads)->toolTip(), QStringLiteral("Téléchargements"));
        // The switcher is in no layout here, so it has to adopt its new size hint itself once the
        // longer label is set.
        QCOMPARE(switcher.size(), switcher.sizeHint());
    }

    void switcherCornersFollowTheButtonRadius()
    {
        SideBarSwitcherWidget switcher(*f->theme, *f->language);
        switcher.addButton({ QString(), QString(), SideBarSwitcherWidget::Sessions });
        switcher.addButton({ QString(), QString(), SideBarSwitcherWidget::Downloads });
        switcher.resize(400, 60);
        switcher.show();
        WidgetFixture::settle();
        // The probes below need a real curve. With a radius of 2 the arc crosses the corner's
        // diagonal about 0.59 pixels from each edge (2 x (1 - 0.707)), so a point 0.3 pixels in
        // from both edges lies outside a round corner and inside a square one.
        QVERIFY(f->theme->size(QStringLiteral("ButtonBorderRadius")) > 2);
        // Sessions: square top-left corner, round top-right; Downloads: both top corners round.
        const QPainterPath sessions = switcher.button(SideBarSwitcherWidget::Sessions)->roundedPath();
        const QPainterPath downloads = switcher.button(SideBarSwitcherWidget::Downloads)->roundedPath();
        // Measured from the path's own bounds, so the probes hold wherever the path lies within
        // the button.
        const QRectF box = sessions.boundingRect();
        QVERIFY(sessions.contains(box.topLeft() + QPointF(0.3, 0.3)));
        QVERIFY(!sessions.contains(box.topRight() + QPointF(-0.3, 0.3)));
        QVERIFY(!downloads.contains(downloads.boundingRect().topLeft() + QPointF(0.3, 0.3)));
    }

    void handleClickCollapsesAndRestores()
    {
        auto splitter = makeSplitter(false);
        // The starting width may arrive only after the show, so it is polled. The clicks must wait
        // for it, because 350 is the width they restore.
        QTRY_COMPARE_WITH_TIMEOUT(splitter->sizes().first(), 350, TestSupport::scaledTimeout(5000));
        SplitterHandle* handle = splitter->collapseHandle();
        QVERIFY(handle);
        const QPoint middle = handle->rect().center();

        click(handle, middle);
        QVERIFY(splitter->isCollapsed());
        QVERIFY(handle->isCollapsed());
        // The second click is near the top, at y = 10: the whole length of the handle reacts, not
        // just its middle.
        click(handle, QPoint(middle.x(), 10));
        QCOMPARE(splitter->sizes().first(), 350);
        QVERIFY(!handle->isCollapsed());
    }

    void dragIsNoClickAndSetsTheWidthToRestore()
    {
        auto splitter = makeSplitter(false);
        QTRY_COMPARE_WITH_TIMEOUT(splitter->sizes().first(), 350, TestSupport::scaledTimeout(5000));
        SplitterHandle* handle = splitter->collapseHandle();
        // The spy has to be in place before the drag, or a wrongly emitted click would go unseen.
        QSignalSpy clicks(handle, &SplitterHandle::clicked);

        // A drag to 420: the splitter moves and reports it; no click.
        drag(handle, 70);
        QCOMPARE(clicks.count(), 0);
        // 350 + 70 = 420. The pane has this width now, and firstPaneWidth() remembers it for the
        // next restore.
        QCOMPARE(splitter->sizes().first(), 420);
        QCOMPARE(splitter->firstPaneWidth(), 420);

        splitter->toggleCollapsed();
        QVERIFY(splitter->isCollapsed());
        splitter->toggleCollapsed();
        QCOMPARE(splitter->sizes().first(), 420);

        // A drag to 0 keeps the width to restore.
        drag(splitter->collapseHandle(), -600);
        // 420 - 600 is far below zero, so the pane folds to 0. That 0 must not replace the
        // remembered 420, or the next toggle would open an empty pane.
        QVERIFY(splitter->isCollapsed());
        QVERIFY(handle->isCollapsed());
        splitter->toggleCollapsed();
        QCOMPARE(splitter->sizes().first(), 420);
    }

    void startsCollapsedShortlyAfterTheFirstShow()
    {
        auto splitter = makeSplitter(true);
        QTRY_VERIFY_WITH_TIMEOUT(splitter->isCollapsed(), TestSupport::scaledTimeout(5000));
        QVERIFY(splitter->collapseHandle()->isCollapsed());
        splitter->toggleCollapsed();
        // Starting collapsed must not store 0 as the width to restore: the first toggle opens the
        // pane at its usual 350.
        QCOMPARE(splitter->sizes().first(), 350);
    }

    void handleWidthComesFromTheTheme()
    {
        auto splitter = makeSplitter(false);
        WidgetFixture::settle();
        // Compared with the theme's own value, so a changed theme does not break the test.
        QCOMPARE(splitter->handleWidth(), f->theme->size(QStringLiteral("SideBarSplitterHandlerWidth")));
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file;
// without it the class's meta-object code would be missing.
HALVARD_TEST_MAIN(TestSideBar)
#include "test_sidebar.moc"
