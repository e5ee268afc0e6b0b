/*
 * Checks WindowHeaderWidget from the outside: its names and sizes, its icon files, the style
 * sheets of its buttons, its title and its system menu. Except for the icon test, which needs no
 * widget, each test builds a WidgetFixture first and then a header that borrows the fixture's
 * theme and language objects, so the fixture has to outlive the header. Changes go in through the
 * theme, the language or the header itself, and results are read back from texts, style sheets and
 * captured log lines.
 */
#include "core/utils.h"
#include "widgets/iconbutton.h"
#include "widgets/windowheaderwidget.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "widgetfixture.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>

// Qt Test runs the private slots one by one; the slot ending in _data supplies rows for the slot
// of the same name.
class TestWindowHeader : public QObject
{
    Q_OBJECT

private slots:
    void formHasTheNamesAndSizesOfTheTitleBar()
    {
        WidgetFixture f;
        WindowHeaderWidget header(*f.theme, *f.language);
        QCOMPARE(header.objectName(), QStringLiteral("WindowHeaderWidget"));
        QCOMPARE(header.minimumHeight(), 35);
        QCOMPARE(header.maximumHeight(), 35);
        QCOMPARE(header.menuButton()->objectName(), QStringLiteral("menuButton"));
        QCOMPARE(header.menuButton()->size(), QSize(165, 35));
        QCOMPARE(header.menuButton()->text(), QStringLiteral("Ridivav Zeruvev"));
        for (QPushButton* button : { header.minimizeButton(), header.maximizeButton(), header.closeButton() }) {
            QCOMPARE(button->size(), QSize(35, 35));
            QVERIFY(button->text().isEmpty());
        }
    }

    void everyIconExistsInBothVariants()
    {
        using Kind = WindowHeaderWidget::IconKind;
        for (const Kind kind :
            { Kind::Menu, Kind::Restore, Kind::Maximize, Kind::Minimize, Kind::Close, Kind::CloseActive }) {
            const QString light = WindowHeaderWidget::iconPath(kind, false);
            const QString dark = WindowHeaderWidget::iconPath(kind, true);
            // The copy is needed because replace() edits in place. Win_icon_close.svg, for
            // example, must pair with Win_icon_close-dark.svg.
            QCOMPARE(dark, QString(light).replace(QStringLiteral(".svg"), QStringLiteral("-dark.svg")));
            QVERIFY2(QSvgRenderer(light).isValid(), qPrintable(light));
            QVERIFY2(QSvgRenderer(dark).isValid(), qPrintable(dark));
        }
        // A value outside the listed kinds must give an empty path.
        QVERIFY(WindowHeaderWidget::iconPath(Kind(42), false).isEmpty());
    }

    void styleFollowsDarkModeAndTheMaximisedState()
    {
        WidgetFixture f;
        WindowHeaderWidget header(*f.theme, *f.language);
        // The first theme application waits in the event queue, so the style sheets are read only
        // after it has run.
        WidgetFixture::settle();
        const auto style = [](QWidget* w, const char* icon) { return w->styleSheet().contains(QLatin1String(icon)); };

        QVERIFY(style(header.maximizeButton(), "image: url(:/gfx/Pellar/Win_icon_maximize.svg)"));
        QVERIFY(style(header.closeButton(), "image: url(:/gfx/Pellar/Win_icon_close.svg)"));
        // The close button turns to its active image on hover and press; the others keep theirs.
        QVERIFY(style(header.closeButton(), "image: url(:/gfx/Pellar/Win_icon_close_active.svg)"));
        // The style template names the normal image once and the hover image twice; here both are
        // the same file, so 1 + 2 = 3. A percent sign left over would mean an unfilled
        // placeholder.
        QCOMPARE(header.minimizeButton()->styleSheet().count(QLatin1String("Win_icon_minimize.svg")), 3);
        QVERIFY(!header.minimizeButton()->styleSheet().contains(QLatin1String("%")));

        header.setMaximized(true);
        QVERIFY(style(header.maximizeButton(), "image: url(:/gfx/Pellar/Win_icon_restore.svg)"));

        f.theme->setDarkModeEnabled(true);
        QVERIFY(style(header.maximizeButton(), "image: url(:/gfx/Pellar/Win_icon_restore-dark.svg)"));
        QVERIFY(style(header.closeButton(), "Win_icon_close-dark.svg"));
        QVERIFY(style(header.closeButton(), "Win_icon_close_active-dark.svg"));
        QVERIFY(style(header.minimizeButton(), "Win_icon_minimize-dark.svg"));
        QVERIFY(
            header.styleSheet().contains(Utils::colorToCss(f.theme->color(QStringLiteral("WindowHeaderBackground")))));

        // Leaving the maximised state must keep the dark variant.
        header.setMaximized(false);
        QVERIFY(style(header.maximizeButton(), "image: url(:/gfx/Pellar/Win_icon_maximize-dark.svg)"));
    }

    // Each window button's resting, hovered and pressed backgrounds come from its own theme keys, in
    // both variants; the close button has its own warning colours.
    void buttonsTakeTheirStateColoursFromTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void buttonsTakeTheirStateColoursFromTheTheme()
    {
        QFETCH(bool, dark);
        WidgetFixture f;
        WindowHeaderWidget header(*f.theme, *f.language);
        f.theme->setDarkModeEnabled(dark);
        // Finds the block whose selector is followed only by white space and a brace, so the plain
        // QPushButton block is not confused with :hover. The [^}]* part keeps the search inside
        // that block. Without a match the result is an empty string.
        const auto background = [](QPushButton* button, const QString& selector) {
            const QRegularExpression block(QRegularExpression::escape(selector)
                + QStringLiteral("\\s*\\{[^}]*background-color:\\s*([^;]+);"));
            return block.match(button->styleSheet()).captured(1).trimmed();
        };
        const auto css = [&f](const char* key) { return Utils::colorToCss(f.theme->color(QLatin1String(key))); };
        struct Expected
        {
            QPushButton* button;
            const char* hovered;
            const char* pressed;
        };
        // Puts the maximise button in its restore state, so its colours are checked with that
        // icon.
        header.setMaximized(true);
        for (const Expected& e : { Expected { header.minimizeButton(), "WindowHeaderHoveredButton",
                                       "WindowHeaderClickedButton" },
                 Expected { header.maximizeButton(), "WindowHeaderHoveredButton", "WindowHeaderClickedButton" },
                 Expected { header.closeButton(), "WindowHeaderHoveredCloseButton",
                     "WindowHeaderPressedCloseButton" } }) {
            QCOMPARE(background(e.button, QStringLiteral("QPushButton ")), css("WindowHeaderBackground"));
            QCOMPARE(background(e.button, QStringLiteral("QPushButton:hover")), css(e.hovered));
            QCOMPARE(background(e.button, QStringLiteral("QPushButton:pressed")), css(e.pressed));
        }
        // The hover and press colours are distinct, so a swapped pair shows.
        QVERIFY(css("WindowHeaderHoveredButton") != css("WindowHeaderClickedButton"));
        // In the base theme these are 165, 34, 81 and 128, 18, 72; the dark layer has no entries
        // for them.
        QVERIFY(css("WindowHeaderHoveredCloseButton") != css("WindowHeaderPressedCloseButton"));
        QVERIFY(css("WindowHeaderHoveredButton") != css("WindowHeaderHoveredCloseButton"));
    }

    void languageChangeKeepsTheTitle()
    {
        WidgetFixture f;
        WindowHeaderWidget header(*f.theme, *f.language);
        header.setTitle(QStringLiteral("Device management"));
        // The title is set by the caller, so a retranslation must not overwrite it. The fixture's
        // destructor sets EnUs again.
        f.language->setLanguage(Language::DeDe);
        QCOMPARE(header.titleLabel()->text(), QStringLiteral("Device management"));
        QCOMPARE(header.menuButton()->text(), QStringLiteral("Ridivav Zeruvev"));
        QVERIFY(header.closeButton()->text().isEmpty());
    }

    void menuButtonLogsTheClickAndOpensTheMenuBelowItself()
    {
        WidgetFixture f;
        QWidget window;
        // The parent window deletes the header, hence the plain new; no layout sizes it, so
        // resize() does.
        auto* header = new WindowHeaderWidget(*f.theme, *f.language, &window);
        header->resize(600, 35);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::scaledTimeout(5000)));
        QMenu menu;
        menu.addAction(QStringLiteral("Entry"));
        header->setSystemMenu(&menu);

        QLoggingCategory::setFilterRules(QStringLiteral("WindowHeaderWidget.info=true"));
        TestSupport::LogCapture log;
        // click() must return with the menu still open for the checks below to see it; a blocking
        // exec() would hold the test here.
        header->menuButton()->click();
        QVERIFY(log.contains(QStringLiteral("UiEvent")));
        QVERIFY(log.contains(QStringLiteral("WindowHeader")));
        QVERIFY(log.contains(QStringLiteral("MenuButton")));
        QVERIFY(menu.isVisible());
        // For the 165 by 35 button, rect().bottomLeft() is (0, 34), since QRect counts the last
        // pixel row, so the menu starts on that row.
        QCOMPARE(menu.pos(), header->menuButton()->mapToGlobal(header->menuButton()->rect().bottomLeft()));
        QVERIFY(!menu.activeAction());
        menu.hide();
    }

    void destroyedMenuIsNotOpenedButTheClickIsLogged()
    {
        WidgetFixture f;
        WindowHeaderWidget header(*f.theme, *f.language);
        auto* menu = new QMenu;
        header.setSystemMenu(menu);
        // The menu dies before the header, which must notice this and skip opening it at the
        // click.
        delete menu;
        QLoggingCategory::setFilterRules(QStringLiteral("WindowHeaderWidget.info=true"));
        TestSupport::LogCapture log;
        header.menuButton()->click();
        QVERIFY(log.contains(QStringLiteral("MenuButton")));
    }
};

HALVARD_TEST_MAIN(TestWindowHeader)
#include "test_windowheader.moc"
