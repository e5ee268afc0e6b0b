/*
 * Drives the proxy credentials dialog and the screen chooser through their child widgets, built
 * directly to check form and texts, and through DialogFactory to check answers and parents. init()
 * makes a fresh fixture for each test and hands its language and theme to the factory. Where a
 * dialog runs modally the call blocks, so a DialogAnswerer gets its callback beforehand and
 * presses the buttons while the dialog is open. The result is then read from the return value and
 * from the dialog's getters.
 */
#include "widgets/dialogfactory.h"
#include "widgets/proxycredentialsdialog.h"
#include "widgets/screenchooser.h"
#include "widgets/screenchoosingdialog.h"

#include "support/dialoganswerer.h"
#include "support/testmain.h"
#include "widgetfixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>

using TestSupport::DialogAnswerer;

namespace {


} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WidgetFixture> f;
    std::unique_ptr<DialogFactory> m_factory;

private slots:
    void init()
    {
        f = std::make_unique<WidgetFixture>();
        m_factory = std::make_unique<DialogFactory>(f->language.get(), f->theme.get());
    }
    void cleanup()
    {
        // The factory was given raw pointers to the fixture's language and theme, so it has to go
        // before the fixture.
        m_factory.reset();
        f.reset();
    }

    void proxyDialogForm()
    {
        ProxyCredentialsDialog dialog(f->language.get());
        QCOMPARE(dialog.objectName(), QStringLiteral("ProxyCredentialsDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Enter proxy credentials"));
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        // This flag would put a question mark button into the title bar on Windows.
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        auto* layout = qobject_cast<QFormLayout*>(dialog.layout());
        QVERIFY(layout);
        QCOMPARE(layout->objectName(), QStringLiteral("mainLayout"));
        // With this constraint the dialog keeps to its size hint: the user can't resize it, and it
        // adapts when a longer description or another language changes the title label.
        QCOMPARE(layout->sizeConstraint(), QLayout::SetFixedSize);
        QCOMPARE(child<QLabel>(&dialog, "userLabel")->text(), QStringLiteral("User:"));
        QCOMPARE(child<QLabel>(&dialog, "passwordLabel")->text(), QStringLiteral("Password:"));
        QCOMPARE(child<QLineEdit>(&dialog, "userLineEdit")->minimumWidth(), 300);
        QCOMPARE(child<QLineEdit>(&dialog, "passwordLineEdit")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QPushButton>(&dialog, "confirmButton")->text(), QStringLiteral("OK"));
        QVERIFY(child<QPushButton>(&dialog, "confirmButton")->isDefault());
        QCOMPARE(child<QPushButton>(&dialog, "cancelButton")->text(), QStringLiteral("Cancel"));
        QVERIFY(child<QLabel>(&dialog, "titleLabel")->wordWrap());

        // "%2" in the realm stays as it is; it is no place holder of the text.
        dialog.setProxyDescription("proxy.corp.example", 3128, "Corp %2 realm", "alice", "secret");
        QCOMPARE(child<QLabel>(&dialog, "titleLabel")->text(),
            QStringLiteral("Enter your user name and password for the proxy server: proxy.corp.example:3128 "
                           "(Corp %2 realm)."));
        QCOMPARE(dialog.user(), QStringLiteral("alice"));
        QCOMPARE(dialog.password(), QStringLiteral("secret"));

        // The language changes while the dialog exists. Its texts have to be rebuilt from the
        // host, port and realm given earlier, and what stands in the input fields must survive.
        f->language->setLanguage(Language::DeDe);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Proxy-Anmeldedaten eingeben"));
        QCOMPARE(child<QLabel>(&dialog, "titleLabel")->text(),
            QStringLiteral("Geben Sie Ihren Benutzernamen und Ihr Kennwort für den Proxyserver ein: "
                           "proxy.corp.example:3128 (Corp %2 realm)."));
        QCOMPARE(child<QPushButton>(&dialog, "cancelButton")->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(dialog.user(), QStringLiteral("alice"));

        // The realm is the proxy's to choose: shown as written, never read as markup.
        const QString markup
            = QStringLiteral("<b>Corp</b><img src=\"file:///etc/hostname\"><a href=\"https://x.invalid\">x</a>");
        dialog.setProxyDescription("proxy.corp.example", 3128, markup, "alice", "secret");
        auto* title = child<QLabel>(&dialog, "titleLabel");
        // Confirms that the sample is one Qt would take for rich text. QLabel guesses the format
        // by default, so without this the check for PlainText could pass on a harmless string.
        QVERIFY(Qt::mightBeRichText(title->text()));
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QVERIFY(title->text().contains(markup));
    }

    // Cancel and Escape both reject, but only Cancel empties the fields; after Escape the values
    // that were set are still readable.
    void proxyDialogAnswers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("user");
        QTest::newRow("OK") << "ok" << true << "alice";
        QTest::newRow("Enter") << "enter" << true << "alice";
        QTest::newRow("Cancel clears the fields") << "cancel" << false << "";
        QTest::newRow("Escape") << "escape" << false << "alice";
    }

    void proxyDialogAnswers()
    {
        QFETCH(QString, action);
        QFETCH(bool, accepted);
        QFETCH(QString, user);
        // GivenWidget with a null widget makes a dialog without a parent. The test uses the
        // interface only, as a caller of the factory would.
        std::unique_ptr<IProxyCredentialsDialog> dialog
            = m_factory->createProxyCredentialsDialog(DialogParent::GivenWidget, nullptr);
        dialog->setProxyDescription("proxy", 8080, "realm", "alice", "secret");
        DialogAnswerer answerer;
        // Installed before exec(), which doesn't return until the dialog closes. The callback runs
        // inside that wait and must end it by one of the four ways.
        answerer.setAnswer([action](QWidget* shown) {
            if (action == QLatin1String("ok"))
                child<QPushButton>(shown, "confirmButton")->click();
            else if (action == QLatin1String("cancel"))
                child<QPushButton>(shown, "cancelButton")->click();
            else if (action == QLatin1String("enter"))
                QTest::keyClick(child<QLineEdit>(shown, "passwordLineEdit"), Qt::Key_Return);
            else
                QTest::keyClick(shown, Qt::Key_Escape);
        });
        // exec() of the interface returns whether the dialog was accepted, as a bool and not as a
        // QDialog result code.
        QCOMPARE(dialog->exec(), accepted);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(dialog->user(), user);
        // The table has no password column: user and password are either both kept or both
        // cleared, so one follows from the other.
        QCOMPARE(dialog->password(), user.isEmpty() ? QString() : QStringLiteral("secret"));
    }

    void screenDialogForm()
    {
        // Declared before the dialog, so the model outlives the dialog that shows it.
        QStringListModel screens({ "Screen 1", "Screen 2" });
        ScreenChoosingDialog dialog(&screens, *f->theme, *f->language);
        WidgetFixture::settle();
        QCOMPARE(dialog.objectName(), QStringLiteral("ScreenChoosingDialog"));
        QCOMPARE(dialog.size(), QSize(432, 175));
        QCOMPARE(dialog.minimumWidth(), 400);
        QCOMPARE(dialog.windowModality(), Qt::WindowModal);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose screen to share"));
        QCOMPARE(child<QLabel>(&dialog, "titleLabel")->text(),
            QStringLiteral("Select the screen you want to share with the end-user."));
        auto* buttons = child<QDialogButtonBox>(&dialog, "buttonBox");
        QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Share"));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
        // Height and background are compared with the theme's own entries, so a change to the
        // theme's values needs no change here.
        QCOMPARE(buttons->button(QDialogButtonBox::Ok)->height(), f->theme->size(QStringLiteral("ButtonHeight")));
        QCOMPARE(child<QComboBox>(&dialog, "comboBox")->count(), 2);
        QCOMPARE(dialog.palette().color(dialog.backgroundRole()), f->theme->color(QStringLiteral("DialogBackground")));

        // The label is in capitals through its font, so in every language.
        for (Language language :
            { Language::EnUs, Language::DeDe, Language::EsEs, Language::FrFr, Language::ItIt, Language::PtBr }) {
            f->language->setLanguage(language);
            auto* label = child<QLabel>(&dialog, "label");
            QVERIFY(!label->text().isEmpty());
            QCOMPARE(label->font().capitalization(), QFont::AllUppercase);
        }
        // The loop above ended with Portuguese, so German has to be set again for the two texts.
        f->language->setLanguage(Language::DeDe);
        QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Teilen"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Bildschirm zum Teilen auswählen"));
    }

    // A page's request to share a screen, as the page hands its screens model to the chooser.
    void screenChoiceAnswersTheRequest_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("selected"); // -1: the request is cancelled
        // Rows count from 0, so row 2 is "Screen 3".
        QTest::newRow("row 2 and Share") << "share-row-2" << 2;
        QTest::newRow("Escape") << "escape" << -1;
        QTest::newRow("Cancel") << "cancel" << -1;
        QTest::newRow("a row added while open") << "add-and-share" << 3;
        // OK is pressed here as well, but without a row there is nothing to choose, and the
        // request counts as cancelled.
        QTest::newRow("Share with no screens") << "empty-share" << -1;
    }

    // Calls chooseScreen() as a page would and lets the callback act as the user. A single
    // callback serves all table rows: it changes the model or the selection first, notes how many
    // rows are visible, and then closes the dialog.
    void screenChoiceAnswersTheRequest()
    {
        QFETCH(QString, action);
        QFETCH(int, selected);
        QStringListModel screens({ "Screen 1", "Screen 2", "Screen 3" });
        if (action == QLatin1String("empty-share"))
            screens.setStringList({});
        QWidget mainWindow;
        m_factory->setDefaultParent(&mainWindow);
        // Starts at a value no row count can have, so the comparison below fails if the callback
        // never ran.
        int rowsShown = -1;
        DialogAnswerer answerer;
        // Capturing by reference works because chooseScreen() waits for the answer while these
        // locals are still alive.
        answerer.setAnswer([&](QWidget* shown) {
            auto* combo = child<QComboBox>(shown, "comboBox");
            auto* buttons = child<QDialogButtonBox>(shown, "buttonBox");
            QCOMPARE(shown->parentWidget(), &mainWindow);
            if (action == QLatin1String("add-and-share")) {
                // The model holds rows 0 to 2, so inserting at 3 appends. The combo box has to
                // learn of the new row from the model's signals, as the dialog is open already.
                screens.insertRows(3, 1);
                screens.setData(screens.index(3), QStringLiteral("Screen 4"));
                combo->setCurrentIndex(3);
            } else if (action == QLatin1String("share-row-2")) {
                combo->setCurrentIndex(2);
            }
            // Read after the insertion and before closing: 4 for the added row, 0 for the empty
            // list, otherwise 3.
            rowsShown = combo->count();
            if (action == QLatin1String("escape"))
                QTest::keyClick(shown, Qt::Key_Escape);
            else if (action == QLatin1String("cancel"))
                buttons->button(QDialogButtonBox::Cancel)->click();
            else
                buttons->button(QDialogButtonBox::Ok)->click();
        });
        const std::optional<int> chosen = chooseScreen(*m_factory, &screens);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(rowsShown, screens.rowCount());
        // A cancelled request returns no value, which becomes the table's -1. Row 0 remains
        // distinct from it, as a plain truth test on the number would not allow.
        QCOMPARE(chosen.value_or(-1), selected);
        // The dialog was a child of mainWindow, so one that chooseScreen() left behind would be
        // found here.
        QVERIFY(mainWindow.findChildren<QDialog*>().isEmpty());
    }

    // The mode is a plain int, so that the table can also hold 7, a number for which the factory
    // is expected to choose no parent. An empty expected name means no parent.
    void dialogParentFollowsTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("defaultSet");
        QTest::addColumn<bool>("defaultDeleted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0 before a default parent") << 0 << false << false << "";
        QTest::newRow("0 with a default parent") << 0 << true << false << "main";
        QTest::newRow("0 after the default parent was deleted") << 0 << true << true << "";
        QTest::newRow("1 gives the widget") << 1 << true << false << "widget";
        QTest::newRow("2 gives none") << 2 << true << false << "";
        QTest::newRow("7 gives none") << 7 << true << false << "";
    }

    void dialogParentFollowsTheMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, defaultSet);
        QFETCH(bool, defaultDeleted);
        QFETCH(QString, expected);
        // On the heap, because some rows delete it in the middle of the test, while the factory
        // still has it as default parent.
        auto* mainWindow = new QWidget;
        mainWindow->setObjectName("main");
        QWidget widget;
        widget.setObjectName("widget");
        if (defaultSet)
            m_factory->setDefaultParent(mainWindow);
        // The factory is not told about this. It has to notice that the widget is gone and create
        // the dialogs without a parent, not with a dangling one.
        if (defaultDeleted)
            delete mainWindow;
        QStringListModel screens;
        std::unique_ptr<IScreenChoosingDialog> screen
            = m_factory->createScreenChoosingDialog(DialogParent(mode), &screens, &widget);
        std::unique_ptr<IProxyCredentialsDialog> proxy
            = m_factory->createProxyCredentialsDialog(DialogParent(mode), &widget);
        // The interfaces are not widgets by type, so dynamic_cast crosses over to the QDialog side
        // of the object. It gives null if there is none, which the QVERIFY in the loop catches.
        for (QWidget* dialog : { static_cast<QWidget*>(dynamic_cast<QDialog*>(screen.get())),
                 static_cast<QWidget*>(dynamic_cast<QDialog*>(proxy.get())) }) {
            QVERIFY(dialog);
            // The name is read only where a parent exists; otherwise the empty string stands for
            // "none", as in the table.
            QCOMPARE(dialog->parentWidget() ? dialog->parentWidget()->objectName() : QString(), expected);
        }
        // The caller owns the dialogs: they go before their parent does.
        screen.reset();
        // A QWidget deletes its children. If mainWindow went first, the dialogs would be destroyed
        // with it and then a second time by their unique_ptrs.
        proxy.reset();
        if (!defaultDeleted)
            delete mainWindow;
    }
};

HALVARD_TEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
