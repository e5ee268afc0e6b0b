// The preferences dialog: every control writes its setting at once, and what it writes is what the
// settings file, a fresh reader and a newly built dialog see.
#include "widgets/settingsdialog.h"

#include "keyboard/hostkeycombinationsmodel.h"
#include "widgets/elidedlabel.h"
#include "widgets/iconbutton.h"

#include "support/dialoganswerer.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "support/unwritablefolder.h"
#include "widgetfixture.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>

// The checks compare the fixture's live AppSettings with settings.ini in the fixture's folder.
// Dialogs borrow the fixture's settings, theme and language, and as locals of a test they are
// destroyed before cleanup() resets f.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<WidgetFixture> f;

    // Has to name the file that the fixture's AppSettings writes, since fileBytes() and stored()
    // open it on their own.
    QString settingsPath() const { return f->dir.filePath(QStringLiteral("settings.ini")); }

    // The file as it is on disk once every pending change is written.
    QByteArray fileBytes() const
    {
        // QSettings objects on the same file within one process share their pending changes, so
        // syncing this temporary one also writes what AppSettings has not yet put on disk.
        QSettings(settingsPath(), QSettings::IniFormat).sync();
        QFile file(settingsPath());
        // A file that cannot be opened reads as empty, so a settings file that is absent both
        // before and after a step compares as unchanged.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Gives an invalid QVariant when the key is absent. The tests rely on this to tell a removed
    // key from one that is stored with an empty value.
    QVariant stored(const QString& key) const
    {
        QSettings fresh(settingsPath(), QSettings::IniFormat);
        fresh.sync();
        return fresh.value(key);
    }

    std::unique_ptr<SettingsDialog> makeDialog()
    {
        auto dialog = std::make_unique<SettingsDialog>(f->settings.get(), *f->theme, *f->language);
        // The answers cast the open dialog to QFileDialog and drive it from code, which needs Qt's
        // own dialog; a native one would be out of their reach.
        dialog->setFolderDialogOptions(QFileDialog::DontUseNativeDialog);
        WidgetFixture::settle();
        return dialog;
    }

private slots:
    void init()
    {
        // The environment belongs to the whole process and one test below sets this variable, so
        // it is removed before each test to keep developer mode from leaking into the next.
        qunsetenv("HLVD_DEVELOPER_MODE");
        f = std::make_unique<WidgetFixture>();
    }
    void cleanup() { f.reset(); }

    void buildingWritesNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("fresh file") << QString() << QVariant();
        QTest::newRow("disabled host key") << "HostKeySettings/HostKey" << QVariant(QString(QLatin1String("")));
        QTest::newRow("other host key") << "HostKeySettings/HostKey" << QVariant(QStringLiteral("LeftControl + LeftAlt"));
        QTest::newRow("remote layout") << "Session/UseRemoteKeyboardLayout" << QVariant(true);
        QTest::newRow("German") << "UI/Language" << QVariant(QStringLiteral("de-DE"));
        QTest::newRow("stored shortcut") << "HostKeySettings/FullScreenToggle"
                                         << QVariant::fromValue(QKeySequence(QStringLiteral("Ctrl+G")));
    }
    // Filling the controls from stored values must not be mistaken for a user's choice, which
    // would write the value back. Both the update signal and the bytes of the file are watched for
    // that.
    void buildingWritesNothing()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        if (!key.isEmpty())
            f->settings->setValue(key, value);
        // The key is written straight into the settings, so the language object is switched too,
        // and the dialog is built in the language that is stored.
        if (key == QLatin1String("UI/Language"))
            f->language->setLanguage(Language::DeDe);
        // The snapshot and the spy come after the row's value is stored, so that this write is not
        // counted against the dialog.
        const QByteArray before = fileBytes();
        QSignalSpy updates(f->settings.get(), &AppSettings::settingUpdated);
        auto dialog = makeDialog();
        // Translating sets the texts of the controls again, and that must not write a setting
        // either.
        dialog->retranslate();
        QCOMPARE(updates.size(), 0);
        QCOMPARE(fileBytes(), before);
    }

    void downloadsFolderIsChosenOrKept()
    {
        QTemporaryDir chosen;
        auto dialog = makeDialog();
        // The label may show a shortened path, so the test reads the full text behind it.
        auto* label = child<ElidedLabel>(dialog.get(), "downloadsFolderPathLabel");
        const QString initial = f->settings->downloadsFolderPath();
        QCOMPARE(label->fullText(), QDir::toNativeSeparators(initial));

        TestSupport::DialogAnswerer answerer;
        // Cancelling the chooser: the setting has to stay as it was.
        answerer.setAnswer([](QWidget* modal) {
            if (auto* chooser = qobject_cast<QFileDialog*>(modal))
                chooser->reject();
        });
        // The click opens a modal dialog and returns only after the answer has closed it, so the
        // results can be checked directly afterwards.
        child<QPushButton>(dialog.get(), "browseDownloadsFolderButton")->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, QStringLiteral("Select folder"));
        QCOMPARE(f->settings->downloadsFolderPath(), initial);

        answerer.setAnswer([&chosen](QWidget* modal) {
            if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
                chooser->setDirectory(chosen.path());
                chooser->selectFile(chosen.path());
                // QFileDialog::accept would check the typed name; the directory shown is the answer.
                static_cast<QDialog*>(chooser)->QDialog::accept();
            }
        });
        child<QPushButton>(dialog.get(), "browseDownloadsFolderButton")->click();
        // seen() keeps counting when the answer is replaced, so 2 is the cancelled dialog plus
        // this one.
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(f->settings->downloadsFolderPath(), chosen.path());
        QCOMPARE(stored(QStringLiteral("DownloadsFolderPath")).toString(), chosen.path());
        QCOMPARE(label->fullText(), QDir::toNativeSeparators(chosen.path()));

        // A change made elsewhere reaches the label too.
        QTemporaryDir elsewhere;
        f->settings->setDownloadsFolderPath(elsewhere.path());
        QCOMPARE(label->fullText(), QDir::toNativeSeparators(elsewhere.path()));
    }

    void unwritableDownloadsFolderIsRefused_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only folder") << true;
        QTest::newRow("missing folder") << false;
    }

    // A chosen folder that cannot take a file leaves the setting as it was and says why in the dialog.
    void unwritableDownloadsFolderIsRefused()
    {
        QFETCH(bool, readOnly);
        TestSupport::UnwritableFolder unwritable;
        QTemporaryDir scratch;
        // The path "gone" is never created inside scratch, which makes it the missing folder.
        const QString refused = readOnly ? unwritable.path() : scratch.filePath(QStringLiteral("gone"));
        // Only the read-only row needs a folder that really refuses a file. The missing-folder row
        // runs everywhere.
        if (readOnly && !unwritable.ready())
            QSKIP("no folder here refuses this process a file");
        auto dialog = makeDialog();
        auto* message = child<QLabel>(dialog.get(), "downloadsMessageLabel");
        const QString initial = f->settings->downloadsFolderPath();
        const QByteArray before = fileBytes();
        // The callback holds this variable by reference, so assigning another path later changes
        // the next answer without installing a new callback.
        QString answer = refused;
        TestSupport::DialogAnswerer answerer;
        answerer.setAnswer([&answer](QWidget* modal) {
            if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
                chooser->setDirectory(answer);
                chooser->selectFile(answer);
                static_cast<QDialog*>(chooser)->QDialog::accept();
            }
        });
        auto* browse = child<QPushButton>(dialog.get(), "browseDownloadsFolderButton");
        browse->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(f->settings->downloadsFolderPath(), initial);
        QCOMPARE(fileBytes(), before);
        // The dialog is never shown here, so isVisible() would be false either way. isHidden()
        // tells the state of the label itself.
        QVERIFY(!message->isHidden());
        QCOMPARE(message->text(),
            QStringLiteral("%1 cannot be written. Choose a folder where files can be saved.")
                .arg(QDir::toNativeSeparators(refused)));

        // The next choice that can be written is taken, and the message goes.
        answer = scratch.path();
        // scratch exists and takes files, so the same button now goes through, and the message of
        // the refusal must not stay behind.
        browse->click();
        QCOMPARE(f->settings->downloadsFolderPath(), scratch.path());
        QVERIFY(message->isHidden());
    }

    void languageOnlyInDeveloperMode()
    {
        f->language->setLanguage(Language::FrFr);
        {
            // The inner block destroys this dialog before developer mode is switched on. The mode
            // has to be set before a dialog is built for the one below to have its language box
            // enabled.
            auto dialog = makeDialog();
            auto* combo = child<QComboBox>(dialog.get(), "languageComboBox");
            QVERIFY(!combo->isEnabled());
            // The index is compared with the enum value itself, so the entries of the box must
            // keep the order of Language. The box shows the current language even while it is
            // disabled.
            QCOMPARE(combo->currentIndex(), int(Language::FrFr));
        }
        f->language->setLanguage(Language::EnUs);
        qputenv("HLVD_DEVELOPER_MODE", "1");
        auto dialog = makeDialog();
        auto* combo = child<QComboBox>(dialog.get(), "languageComboBox");
        QVERIFY(combo->isEnabled());
        QCOMPARE(combo->count(), 6);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Preferences"));
        // One selection has to do three things at once: store the language code, switch the
        // language object and translate the open dialog.
        combo->setCurrentIndex(int(Language::DeDe));
        QCOMPARE(stored(QStringLiteral("UI/Language")).toString(), QStringLiteral("de-DE"));
        QCOMPARE(f->language->language(), Language::DeDe);
        QCOMPARE(dialog->windowTitle(),
            QCoreApplication::translate("SettingsDialog", "Preferences") + QStringLiteral(" - ")
                + QGuiApplication::applicationDisplayName());
        // The temporary dialog lives until this comparison is finished. The pointer to its box
        // must not be kept beyond that.
        QCOMPARE(child<QComboBox>(makeDialog().get(), "languageComboBox")->currentIndex(), int(Language::DeDe));
    }

    void themeButtonsTellTheControllerEveryTime()
    {
        auto dialog = makeDialog();
        QSignalSpy changed(dialog.get(), &SettingsDialog::themeChanged);
        auto* dark = child<QRadioButton>(dialog.get(), "darkThemeRadioButton");
        auto* light = child<QRadioButton>(dialog.get(), "lightThemeRadioButton");
        QVERIFY(light->isChecked());
        // The second click on dark hits a button that is already checked and changes no state. It
        // still has to be reported, so a handler that listens only for state changes would give
        // fewer than three signals.
        for (QRadioButton* button : { dark, dark, light }) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(changed.size(), 3);
        // The signal's argument is true for dark and false for light.
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        QCOMPARE(changed.at(1).at(0).toBool(), true);
        QCOMPARE(changed.at(2).at(0).toBool(), false);
        QVERIFY(!f->theme->isDarkModeEnabled());
        dark->click();
        QCOMPARE(stored(QStringLiteral("DarkModeEnabled")).toBool(), true);
        QVERIFY(child<QRadioButton>(makeDialog().get(), "darkThemeRadioButton")->isChecked());
    }

    // Both buttons stand for one boolean: remote stores true and local stores false. Each choice
    // is read back through a newly built dialog while the first one is still open.
    void keyboardLayoutButtons()
    {
        auto dialog = makeDialog();
        child<QRadioButton>(dialog.get(), "remoteRadioButton")->click();
        QCOMPARE(stored(QStringLiteral("Session/UseRemoteKeyboardLayout")).toBool(), true);
        QVERIFY(child<QRadioButton>(makeDialog().get(), "remoteRadioButton")->isChecked());
        child<QRadioButton>(dialog.get(), "localRadioButton")->click();
        QCOMPARE(f->settings->useRemoteKeyboardLayout.value(), false);
        QVERIFY(child<QRadioButton>(makeDialog().get(), "localRadioButton")->isChecked());
    }

    void hostKeyChoices()
    {
        auto dialog = makeDialog();
        auto* combo = child<QComboBox>(dialog.get(), "hostKeyComboBox");
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->itemText(0), QStringLiteral("Disabled"));
        // The item data is the form that goes into the settings file, while the text is for the
        // reader: "RightControl" is shown as "Right Ctrl".
        QCOMPARE(combo->itemData(1).toString(), QStringLiteral("LeftControl + LeftAlt"));
        QCOMPARE(combo->itemData(2).toString(), QStringLiteral("RightControl"));
        QCOMPARE(combo->itemData(3).toString(), QStringLiteral("RightControl + RightAlt"));
        // Nothing is stored yet, so this is the default host key.
        QCOMPARE(combo->currentText(), QStringLiteral("Right Ctrl"));

        combo->setCurrentIndex(3);
        QCOMPARE(stored(QStringLiteral("HostKeySettings/HostKey")).toString(), QStringLiteral("RightControl + RightAlt"));
        QCOMPARE(child<QComboBox>(makeDialog().get(), "hostKeyComboBox")->currentIndex(), 3);

        // The trash button disables the host key, and it stays disabled in a newly built dialog.
        child<IconButton>(dialog.get(), "deleteHostKeyButton")->click();
        QCOMPARE(combo->currentIndex(), 0);
        // Disabling keeps the key with an empty value. If the key were removed instead, the next
        // dialog would read the default and the host key would be back.
        QVERIFY(f->settings->contains(QStringLiteral("HostKeySettings/HostKey")));
        QCOMPARE(stored(QStringLiteral("HostKeySettings/HostKey")).toString(), QString());
        QCOMPARE(child<QComboBox>(makeDialog().get(), "hostKeyComboBox")->currentText(), QStringLiteral("Disabled"));
        QCOMPARE(f->settings->hostKey.value(), QString());

        // Reset removes the key and selects the default.
        QSignalSpy updates(f->settings.get(), &AppSettings::settingUpdated);
        child<QPushButton>(dialog.get(), "resetHostKeyButton")->click();
        QCOMPARE(combo->currentText(), QStringLiteral("Right Ctrl"));
        QVERIFY(!f->settings->contains(QStringLiteral("HostKeySettings/HostKey")));
        // An invalid value means that the key is gone from the file too, unlike the empty value
        // left by the trash button.
        QVERIFY(!stored(QStringLiteral("HostKeySettings/HostKey")).isValid());
        // Reset removes the key and also moves the selection. That move must not store the default
        // as a choice, which would be a second update and would bring the key back.
        QCOMPARE(updates.size(), 1);
    }

    void unknownStoredHostKeyFallsBackToTheDefault()
    {
        // This value is not among the entries of the box, so there is nothing to select for it.
        f->settings->setValue(QStringLiteral("HostKeySettings/HostKey"), QStringLiteral("CapsLock"));
        auto dialog = makeDialog();
        QCOMPARE(child<QComboBox>(dialog.get(), "hostKeyComboBox")->currentText(), QStringLiteral("Right Ctrl"));
        // Unlike for the values in buildingWritesNothing, building the dialog does change the
        // settings here: the unusable value is removed, and the default applies from then on.
        QVERIFY(!f->settings->contains(QStringLiteral("HostKeySettings/HostKey")));
    }

    // The shortcut table through the real editor and the row buttons.
    // Every reset button shows its whole text, in the table and beside the host key, after a switch
    // to any language and in either look.
    void resetButtonsFitTheirText_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("German") << int(Language::DeDe) << "Standard";
        QTest::newRow("Spanish") << int(Language::EsEs) << "Restaurar";
        QTest::newRow("French") << int(Language::FrFr) << "Rétablir";
        QTest::newRow("Italian") << int(Language::ItIt) << "Ripristina";
        QTest::newRow("Portuguese") << int(Language::PtBr) << "Redefinir";
    }
    void resetButtonsFitTheirText()
    {
        QFETCH(int, language);
        QFETCH(QString, text);
        auto dialog = makeDialog();
        // The table is on the second tab. It has to be the visible one, or its buttons would not
        // have their real geometry yet.
        child<QTabWidget>(dialog.get(), "tabWidget")->setCurrentIndex(1);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), TestSupport::scaledTimeout(5000)));
        // The language changes after the dialog is on screen, so widths worked out for the earlier
        // text have to be adjusted.
        f->language->setLanguage(Language(language));
        auto* view = child<QTableView>(dialog.get(), "hostKeyTableView");
        // A look can bring its own button style and with it another size hint, so the fit is
        // measured in both.
        for (bool dark : { false, true }) {
            f->theme->setDarkModeEnabled(dark);
            WidgetFixture::settle();
            // The host key's reset button sits outside the table and goes in first; the others are
            // the widgets in column 3 of each row.
            QList<QPushButton*> resets { child<QPushButton>(dialog.get(), "resetHostKeyButton") };
            for (int row = 0; row < view->model()->rowCount(); ++row)
                resets << qobject_cast<QPushButton*>(view->indexWidget(view->model()->index(row, 3)));
            for (QPushButton* reset : std::as_const(resets)) {
                // The cast above gives null for a row without a push button in that column, and
                // this turns it into a failure instead of a crash.
                QVERIFY(reset);
                QCOMPARE(reset->text(), text);
                QVERIFY2(reset->width() >= reset->sizeHint().width(),
                    qPrintable(QStringLiteral("%1 < %2").arg(reset->width()).arg(reset->sizeHint().width())));
                // Nor is a table's button cut off by the table's edge.
                if (reset->parentWidget() == view->viewport())
                    QVERIFY(view->viewport()->rect().contains(reset->geometry()));
            }
        }
    }

    // chatStored and fullStored are shortcuts stored beforehand, where an empty text stores
    // nothing. keyPresent tells whether the chat shortcut's key is in the settings afterwards,
    // chatValue is the value then in effect, and updates counts the change signals. refusedFor
    // names the action that already holds the shortcut, or is empty when the change is accepted.
    void shortcutTable_data()
    {
        QTest::addColumn<QString>("chatStored");
        QTest::addColumn<QString>("fullStored");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("keyPresent");
        QTest::addColumn<QString>("chatValue");
        QTest::addColumn<int>("updates");
        QTest::addColumn<QString>("refusedFor");
        QTest::newRow("new sequence") << "" << "" << "type" << "G" << true << "G" << 1 << "";
        // C is the default, so typing it removes the stored G instead of storing C. The value goes
        // from G to C, which is one update.
        QTest::newRow("its default") << "G" << "" << "type" << "C" << false << "C" << 1 << "";
        QTest::newRow("its current value") << "G" << "" << "type" << "G" << true << "G" << 0 << "";
        // Two combinations are typed, Ctrl+A and then B; only the first is kept.
        QTest::newRow("second combination dropped") << "" << "" << "type" << "Ctrl+A, B" << true << "Ctrl+A" << 1 << "";
        // As with the host key, trash stores an empty shortcut and keeps the key, so the default C
        // does not return.
        QTest::newRow("trash") << "" << "" << "trash" << "" << true << "" << 1 << "";
        QTest::newRow("reset") << "G" << "" << "reset" << "" << false << "C" << 1 << "";
        // S is taken by an action that has no row in the table, so the check for duplicates must
        // look beyond the visible rows. C stays in effect and nothing is stored.
        QTest::newRow("duplicate of a hidden action") << "" << "" << "type" << "S" << false << "C" << 0
                                                      << "Take snapshot";
        // Chat holds G and full screen has taken C. A reset would give chat its default C as well,
        // so it is refused and G stays stored.
        QTest::newRow("duplicate by reset") << "G" << "C" << "reset" << "" << true << "G" << 0 << "FullScreen on/off";
    }
    void shortcutTable()
    {
        QFETCH(QString, chatStored);
        QFETCH(QString, fullStored);
        QFETCH(QString, action);
        QFETCH(QString, typed);
        QFETCH(bool, keyPresent);
        QFETCH(QString, chatValue);
        QFETCH(int, updates);
        QFETCH(QString, refusedFor);
        const QString chatKey = QStringLiteral("HostKeySettings/ChatWindowToggle");
        if (!chatStored.isEmpty())
            f->settings->chatWindowToggle.setValue(QKeySequence(chatStored));
        if (!fullStored.isEmpty())
            f->settings->fullScreenToggle.setValue(QKeySequence(fullStored));

        auto dialog = makeDialog();
        child<QTabWidget>(dialog.get(), "tabWidget")->setCurrentIndex(1);
        dialog->show();
        // The editor can take the keyboard focus only in the active window, so the test waits for
        // the activation before it opens a cell.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get(), TestSupport::scaledTimeout(5000)));
        auto* view = child<QTableView>(dialog.get(), "hostKeyTableView");
        QAbstractItemModel* model = view->model();
        // Created after the shortcuts were stored and the dialog was built, so it counts only what
        // the action below causes.
        QSignalSpy spy(f->settings.get(), &AppSettings::settingUpdated);

        if (action == QLatin1String("type")) {
            // Row 0 is the chat window shortcut. Column 1 holds the sequence, column 2 the trash
            // button and column 3 the reset button.
            const QRect cell = view->visualRect(model->index(0, 1));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QKeySequenceEdit* editor = nullptr;
            // The view creates the editor on demand and focus may arrive later, so both are
            // polled. Keys sent earlier would be lost or go elsewhere.
            QTRY_VERIFY_WITH_TIMEOUT((editor = view->findChild<QKeySequenceEdit*>()) && editor->hasFocus(),
                TestSupport::scaledTimeout(5000));
            const QKeySequence keys(typed);
            // A sequence is typed one combination at a time, so "Ctrl+A, B" sends two key clicks.
            for (int i = 0; i < keys.count(); ++i)
                QTest::keyClick(editor, keys[i].key(), keys[i].keyboardModifiers());
            // Moving the focus away ends the edit and hands the value to the model. The Return key
            // would not do, since a key sequence editor records it as part of the shortcut.
            child<QComboBox>(dialog.get(), "hostKeyComboBox")->setFocus();
            QTRY_VERIFY_WITH_TIMEOUT(!editor->isVisible(), TestSupport::scaledTimeout(5000));
        } else if (action == QLatin1String("trash")) {
            qobject_cast<QAbstractButton*>(view->indexWidget(model->index(0, 2)))->click();
        } else {
            qobject_cast<QAbstractButton*>(view->indexWidget(model->index(0, 3)))->click();
        }

        QCOMPARE(spy.size(), updates);
        QCOMPARE(f->settings->contains(chatKey), keyPresent);
        QCOMPARE(f->settings->chatWindowToggle.value(), QKeySequence(chatValue));
        // A refused change must be undone in the table as well, so the model is compared with the
        // same value as the setting.
        QCOMPARE(model->data(model->index(0, 1), Qt::EditRole).value<QKeySequence>(), QKeySequence(chatValue));
        QCOMPARE(stored(chatKey).isValid(), keyPresent);
        auto* message = child<QLabel>(dialog.get(), "shortcutMessageLabel");
        // isVisibleTo() asks whether the label would show within the dialog, so the result does
        // not depend on the window itself being on screen.
        QCOMPARE(message->isVisibleTo(dialog.get()), !refusedFor.isEmpty());
        if (!refusedFor.isEmpty())
            QVERIFY2(message->text().contains(refusedFor), qPrintable(message->text()));

        // A second dialog fills its table from the settings alone, which shows that the result
        // does not live only in the first dialog's model.
        auto rebuilt = makeDialog();
        QAbstractItemModel* rebuiltModel = child<QTableView>(rebuilt.get(), "hostKeyTableView")->model();
        QCOMPARE(rebuiltModel->data(rebuiltModel->index(0, 1), Qt::EditRole).value<QKeySequence>(),
            QKeySequence(chatValue));
    }
};

HALVARD_TEST_MAIN(TestSettingsDialog)
#include "test_settingsdialog.moc"
