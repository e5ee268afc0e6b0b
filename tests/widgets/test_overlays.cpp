/*
 * Checks the widgets laid over a session area: spinners, loading panels, the error and sign-in
 * panels, the patterned background and the question asked before a tab closes. Each test row gets
 * its own WidgetFixture from init(), and cleanup() drops it again, so a language, theme layer or
 * dark mode set by one row does not reach the next. The widgets under test borrow the fixture's
 * theme and language and live on the stack of the test, so they are gone before the fixture is.
 * The tests act through clicks, direct calls or a signal sent by hand, and then read child widgets
 * found by object name, so renaming such a child breaks them.
 */
#include "core/utils.h"
#include "theme/themekey.h"
#include "widgets/askendsessionorclosetab.h"
#include "widgets/backgroundwidget.h"
#include "widgets/gradientspinnerwidget.h"
#include "widgets/layouts.h"
#include "widgets/loadingwidgetvindle.h"
#include "widgets/loadingwidgetxqz.h"
#include "widgets/loginwidget.h"
#include "widgets/spinnerwidget.h"
#include "widgets/styledmessagewidget.h"

#include "support/dialoganswerer.h"
#include "support/logcapture.h"
#include "support/testmain.h"
#include "widgetfixture.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

// Qt Test calls a slot named with the suffix _data first and then runs the slot of the plain name
// once per row, with init() and cleanup() around each run.
class TestOverlays : public QObject
{
    Q_OBJECT

    std::unique_ptr<WidgetFixture> f;

private slots:
    void init() { f = std::make_unique<WidgetFixture>(); }
    void cleanup() { f.reset(); }

    void zeroMarginLayout()
    {
        // Nothing else takes the layout over here, so the unique_ptr has to free it.
        std::unique_ptr<QHBoxLayout> layout(createZeroMarginHBoxLayout());
        QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(layout->spacing(), 0);
    }

    // The free diameter is the shorter side less 3 pixels at each end. For 120 x 80 that is 80 - 6
    // = 74, which leaves (120 - 74) / 2 = 23 at the sides and (80 - 74) / 2 = 3 above.
    void spinnerCircleIsCentredAndInsetByThePen()
    {
        SpinnerWidget spinner;
        // Without this a minimum size of the widget could enlarge the 120 x 80 asked for next, and
        // the expected numbers would no longer hold.
        spinner.setMinimumSize(0, 0);
        spinner.resize(120, 80);
        spinner.show();
        QCOMPARE(spinner.circleRect().size(), QSize(74, 74));
        QCOMPARE(spinner.circleRect().topLeft(), QPoint(23, 3)); // 23 pixels free on the left and the right

        // A diameter set by hand replaces the one derived from the widget's size. Only the size is
        // compared, because 121 - 30 leaves an odd 91 pixels that cannot be split evenly.
        spinner.setDiameter(30);
        spinner.resize(121, 80);
        QCOMPARE(spinner.circleRect().size(), QSize(30, 30));
    }

    void spinnerRunsWhileShownUnlessStopped_data()
    {
        QTest::addColumn<int>("request"); // -1: never set
        QTest::addColumn<bool>("runsWhenShown");
        QTest::newRow("never set") << -1 << true;
        QTest::newRow("set running") << 1 << true;
        QTest::newRow("stopped") << 0 << false;
    }

    // Follows one request through show, hide and show again. The timer may run only while the
    // widget is visible, and the request has to outlive the hiding.
    void spinnerRunsWhileShownUnlessStopped()
    {
        QFETCH(int, request);
        QFETCH(bool, runsWhenShown);
        SpinnerWidget spinner;
        GradientSpinnerWidget gradient;
        // The row with -1 skips both calls and so tests the default, which is to run as soon as
        // the widget is shown.
        if (request >= 0) {
            spinner.setRunning(request == 1);
            gradient.setRunning(request == 1);
        }
        QVERIFY(!spinner.isTimerActive()); // a wish recorded while hidden
        spinner.show();
        gradient.show();
        QCOMPARE(spinner.isTimerActive(), runsWhenShown);
        QCOMPARE(gradient.isTimerActive(), runsWhenShown);
        // Hiding stops the timer but must not count as a request to stop: the second show has to
        // give the same result as the first.
        spinner.hide();
        gradient.hide();
        QVERIFY(!spinner.isTimerActive());
        QVERIFY(!gradient.isTimerActive());
        spinner.show();
        gradient.show();
        QCOMPARE(spinner.isTimerActive(), runsWhenShown);
        QCOMPARE(gradient.isTimerActive(), runsWhenShown);
        // On a visible spinner a request acts at once. The opposite of the current state is asked
        // for, so the stopped row starts here and the other two stop.
        spinner.setRunning(!runsWhenShown);
        QCOMPARE(spinner.isTimerActive(), !runsWhenShown);
    }

    void spinnerAnglesStepAndWrap()
    {
        SpinnerWidget spinner;
        // The list begins with the angle before the first step, so index n holds the angle after n
        // steps. Steps of 64 reach 90 * 64 = 5760, which is still reported as such, and the next
        // step gives 0.
        QList<int> angles { spinner.angle() };
        for (int i = 0; i < 91; ++i) {
            spinner.advance();
            angles.append(spinner.angle());
        }
        QCOMPARE(angles.at(1), 64);
        QCOMPARE(angles.at(90), 5760);
        QCOMPARE(angles.at(91), 0);

        GradientSpinnerWidget gradient;
        // This list has no starting angle, so index n holds the angle after n + 1 steps. With
        // steps of 146, index 38 is 39 * 146 = 5694; one more would be 5840, beyond 5760, and the
        // angle goes to 0 instead of keeping the surplus of 80.
        QList<int> steps;
        for (int i = 0; i < 40; ++i) {
            gradient.advance();
            steps.append(gradient.angle());
        }
        QCOMPARE(steps.at(0), 146);
        QCOMPARE(steps.at(38), 5694);
        QCOMPARE(steps.at(39), 0);
        QCOMPARE(gradient.minimumSizeHint(), QSize(59, 59));
    }

    void loadingTextFollowsTheTypeAndTheLanguage()
    {
        LoadingWidgetXQZ xqz(*f->theme, *f->language);
        LoadingWidgetVindle vindle(*f->theme, *f->language);
        // Both panels go through the shared interface, so they must agree on the first type, on
        // the label's object name and on the texts.
        for (ILoadingWidget* widget : std::initializer_list<ILoadingWidget*> { &xqz, &vindle }) {
            // findChild() belongs to QObject, which the interface pointer does not offer, hence
            // the cast across to the widget side of the same object.
            auto* label = dynamic_cast<QWidget*>(widget)->findChild<QLabel*>(QStringLiteral("loadingLabel"));
            QVERIFY(label);
            QCOMPARE(widget->loadingType(), LoadingType::LoadingApplication);
            QCOMPARE(label->text(), QStringLiteral("Loading application..."));
            widget->setLoadingType(LoadingType::CreatingSession);
            QCOMPARE(label->text(), QStringLiteral("Creating session..."));
        }
        // The switch comes after the type was changed, so the panels have to translate the text of
        // the current type and not fall back to the first one.
        f->language->setLanguage(Language::DeDe);
        QCOMPARE(
            xqz.findChild<QLabel*>(QStringLiteral("loadingLabel"))->text(), QStringLiteral("Sitzung wird erstellt..."));
        QCOMPARE(vindle.findChild<QLabel*>(QStringLiteral("loadingLabel"))->text(),
            QStringLiteral("Sitzung wird erstellt..."));
    }

    void loadingPanelTakesItsLookFromTheTheme()
    {
        LoadingWidgetXQZ xqz(*f->theme, *f->language);
        WidgetFixture::settle();
        auto* container = xqz.findChild<QWidget*>(QStringLiteral("containerWidget"));
        // Compared with what the theme returns rather than with a literal, so the style can change
        // without touching this test.
        QCOMPARE(container->styleSheet(), f->theme->style(QStringLiteral("WidgetContainer")));
        QVERIFY(container->graphicsEffect());
        QCOMPARE(xqz.findChild<QWidget*>(QStringLiteral("logoWidget"))->size(), QSize(156, 65));
        auto* spinner = xqz.findChild<SpinnerWidget*>(QStringLiteral("spinnerWidget"));
        // The panel hands the request on to its child spinner. Made before show(), it keeps the
        // timer from starting; made on the visible panel below, it starts the timer at once.
        xqz.setSpinnerRunning(false);
        xqz.show();
        QVERIFY(!spinner->isTimerActive());
        xqz.setSpinnerRunning(true);
        QVERIFY(spinner->isTimerActive());
    }

    void tryAgainFiresOnEveryRelease()
    {
        StyledMessageWidget message(*f->theme, *f->language);
        QSignalSpy pressed(&message, &StyledMessageWidget::tryAgainPressed);
        auto* button = message.findChild<QPushButton*>(QStringLiteral("tryAgainButton"));
        QCOMPARE(button->text(), QStringLiteral("Try again"));
        message.show();
        // A push button reports a click when the mouse button or the space bar is released, so one
        // of each gives exactly two signals.
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(pressed.count(), 2);
        f->language->setLanguage(Language::FrFr);
        QCOMPARE(button->text(), QStringLiteral("Réessayer"));
    }

    // The button's style is the theme's: its background colour goes in only where the style leaves
    // a place for it, and a style without one is taken as it is, in either mode, without a warning.
    void errorPanelButtonStyle_data()
    {
        QTest::addColumn<QString>("layerStyle");
        QTest::addColumn<bool>("dark");
        QTest::newRow("built-in style, light") << QString() << false;
        QTest::newRow("built-in style, dark") << QString() << true;
        QTest::newRow("style with a placeholder") << "QPushButton { background-color: %1; }" << false;
    }
    void errorPanelButtonStyle()
    {
        QFETCH(QString, layerStyle);
        QFETCH(bool, dark);
        // An empty layerStyle means that no layer is added and the theme's own style is used.
        // Otherwise the layer goes in before the widget is built, so its first styling already
        // sees it.
        if (!layerStyle.isEmpty())
            f->theme->addLayer({ { ThemeKey::Section::Styles, QJsonObject { { ThemeKey::Button, layerStyle } } } },
                ThemeLayerType::ForceOverride);
        // QString::arg() logs a warning when the string has no place marker. The capture starts
        // before the widget exists, so it covers the first styling as well as the one after the
        // mode is set.
        TestSupport::LogCapture log;
        StyledMessageWidget message(*f->theme, *f->language);
        WidgetFixture::settle();
        f->theme->setDarkModeEnabled(dark);
        WidgetFixture::settle();
        const QString style = f->theme->style(ThemeKey::Button);
        // The colour is read after the mode was set, so it belongs to the mode in effect. In the
        // placeholder row %1 becomes that colour as CSS; in the built-in rows the style must
        // arrive unchanged.
        const QString expected
            = layerStyle.isEmpty() ? style : style.arg(Utils::colorToCss(f->theme->color(ThemeKey::ButtonBackground)));
        QCOMPARE(message.findChild<QPushButton*>(QStringLiteral("tryAgainButton"))->styleSheet(), expected);
        QVERIFY2(!log.contains(QStringLiteral("QString::arg")), qPrintable(log.messages().join('\n')));
    }

    // Goes through the three ways a sign-in click can go on: no answer within the wait, an error,
    // and a new attempt after the error.
    void signInLocksForTenSeconds()
    {
        LoginWidget login(*f->theme, *f->language);
        QSignalSpy clicked(&login, &LoginWidget::loginButtonClicked);
        auto* button = login.findChild<QPushButton*>(QStringLiteral("signInButton"));
        auto* error = login.findChild<QLabel*>(QStringLiteral("errorLabel"));
        login.show();
        QVERIFY(error->isHidden());
        QCOMPARE(login.findChild<QLabel*>(QStringLiteral("messageLabel"))->text(),
            QStringLiteral("You are not signed in to the desktop console."));

        // The first click disables the button before the second arrives, so a hurried double press
        // asks for one sign-in only.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!button->isEnabled());
        QVERIFY(login.reenableTimer()->isActive());
        QCOMPARE(login.reenableTimer()->interval(), 10000);
        QVERIFY(login.reenableTimer()->isSingleShot());

        // No answer: the timer frees the button; the error line stays hidden.
        QMetaObject::invokeMethod(login.reenableTimer(), "timeout", Qt::DirectConnection);
        // QTimer::timeout is a private signal that cannot be emitted directly from here, so it is
        // invoked by name. The direct connection runs the slots before the call returns, which
        // spares the test the ten seconds.
        QVERIFY(button->isEnabled());
        QVERIFY(error->isHidden());

        // A failed sign-in: the error shows, the button is free at once; a new click hides the error.
        QTest::mouseClick(button, Qt::LeftButton);
        // The error ends the wait itself: the button is enabled and the timer stopped without a
        // timeout.
        login.showLoginError();
        QVERIFY(!error->isHidden());
        QVERIFY(button->isEnabled());
        QVERIFY(!login.reenableTimer()->isActive());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(error->isHidden());
        // Four clicks were made and three counted: the first of the pair, the one after the
        // timeout and the one after the error.
        QCOMPARE(clicked.count(), 3);

        f->language->setLanguage(Language::EnUs);
        f->language->setLanguage(Language::ItIt);
        QCOMPARE(button->text(), QStringLiteral("Accedi"));
        QCOMPARE(login.findChild<QLabel*>(QStringLiteral("messageLabel"))->text(),
            QStringLiteral("Non hai eseguito l’accesso a Ridivav Zeruvev."));
    }

    // A failed sign-in says the one error line the card has, in the language the technician switches to.
    void loginErrorFollowsTheLanguage()
    {
        LoginWidget login(*f->theme, *f->language);
        login.show();
        auto* error = login.findChild<QLabel*>(QStringLiteral("errorLabel"));
        login.showLoginError();
        QVERIFY(!error->isHidden());
        QCOMPARE(error->text(), QStringLiteral("Something went wrong. Try again."));
        // The switch happens while the error is visible. Translating the card again has to change
        // the text without hiding the line.
        f->language->setLanguage(Language::DeDe);
        QVERIFY(!error->isHidden());
        QCOMPARE(error->text(), QStringLiteral("Etwas ist schiefgelaufen. Versuchen Sie es erneut."));
    }

    void backgroundChoosesSvgByItsSuffixInAnyCase_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<bool>("svg");
        QTest::newRow("svg") << "Pellar/pattern-background-gray.svg" << true;
        // Differs from the row above only in the case of the suffix, so a case-sensitive
        // comparison would fail in this row alone.
        QTest::newRow("upper-case suffix") << "Pellar/pattern-background-gray.SVG" << true;
        QTest::newRow("png") << "Pellar/systray_icon_128_128.png" << false;
    }

    void backgroundChoosesSvgByItsSuffixInAnyCase()
    {
        QFETCH(QString, asset);
        QFETCH(bool, svg);
        // Layers already in the theme are dropped first, so that none of them can decide the
        // background image in place of the row's asset.
        f->theme->clearLayers();
        f->theme->addLayer(QJsonObject { { QStringLiteral("BuiltInAssets"),
                               QJsonObject { { QStringLiteral("BackgroundWidgetBackgroundImage"), asset } } } },
            ThemeLayerType::Dark);
        // The layer was added for the dark look, so dark mode has to be on for the asset to be
        // picked up.
        f->theme->setDarkModeEnabled(true);
        BackgroundWidget background(*f->theme);
        WidgetFixture::settle();
        QCOMPARE(background.hasSvgBackground(), svg);
        // grab() renders the widget into a pixmap and so runs its painting for either kind of
        // image. What was drawn is not compared.
        background.resize(300, 200);
        QVERIFY(!background.grab().isNull());
    }

    // The numbers are the plain int that the caller receives, so they are part of the function's
    // contract and do not follow the order of the buttons.
    void askEndSessionOrCloseTabAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("end and close") << "End session and Close tab" << 1;
        QTest::newRow("end only") << "End session" << 0;
        QTest::newRow("cancel") << "Cancel" << 2;
    }

    void askEndSessionOrCloseTabAnswers()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        TestSupport::DialogAnswerer answerer;
        // The call below returns only once its dialog is closed, so the answer has to be in place
        // beforehand.
        answerer.setAnswer([button](QWidget* dialog) {
            for (QAbstractButton* candidate : dialog->findChildren<QAbstractButton*>()) {
                // The whole text is compared, because "End session" is also the beginning of "End
                // session and Close tab" and a prefix match could press the wrong button.
                if (candidate->text() == button) {
                    candidate->click();
                    // Stops at the first match, since the click may close the dialog whose buttons
                    // the list still points to.
                    return;
                }
            }
        });
        QCOMPARE(askEndSessionOrCloseTab(nullptr), result);
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY(answerer.seen().first().text.startsWith(QStringLiteral("This session is active.")));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its generated .moc has to be included after it
// for the meta-object code to see the class.
HALVARD_TEST_MAIN(TestOverlays)
#include "test_overlays.moc"
