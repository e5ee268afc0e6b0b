#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"

#include <QDialog>
#include <QFileDialog>
#include <QKeySequence>
#include <QModelIndex>
#include <QString>
#include <QVector>

#include <memory>

class AppSettings;
class ButtonDelegate;
class HostKeyCombinationsModel;
class IconButtonDelegate;
class LanguageController;
class ShortcutDelegate;
template <typename T> class Setting;

// One row of the host-key shortcut table: the action's name and the setting that stores its keys.
struct ShortcutSettingRow
{
    QString name;
    Setting<QKeySequence>* setting = nullptr;
};

// The preferences window. Every control writes its setting at once; there is no OK or Cancel.
class SettingsDialog : public QDialog, public ThemedObject, public LocalizedObject
{
    Q_OBJECT

public:
    SettingsDialog(AppSettings* settings, ThemeController& themeController, LanguageController& languageController,
        QWidget* parent = nullptr);
    ~SettingsDialog() override;

    void setSignedInEmail(const QString& email);

    void applyTheme() override;
    void retranslate() override;

    // Options of the folder chooser; tests ask for Qt's own dialog instead of the platform's.
    void setFolderDialogOptions(QFileDialog::Options options) { m_folderDialogOptions = options; }

signals:
    void themeChanged(bool dark);

private slots:
    void onSettingUpdated(const QString& key);
    void onBrowseClicked();
    void onLightThemeClicked();
    void onDarkThemeClicked();
    void onLanguageChanged(int index);
    void onLocalLayoutClicked();
    void onRemoteLayoutClicked();
    void onHostKeyChanged(int index);
    void onModelDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);

private:
    struct Form;

    void buildForm();
    void buildGeneralTab();
    void buildKeyboardTab();
    void applyFormTexts();
    void setupHostKeyDeleteResetButtons();
    void populateHostKeyCombobox();
    void setupHostKeyCombinationTable();
    void fitResetButtons();
    void updateDownloadsFolderLabel();
    void updateDownloadsFolderMessage();
    int hostKeyEntry(const QString& value) const;
    bool acceptShortcut(int row, const QKeySequence& sequence);

    std::unique_ptr<Form> m_form;
    AppSettings* m_settings;
    HostKeyCombinationsModel* m_model;
    QVector<ShortcutSettingRow> m_rows;
    ButtonDelegate* m_resetDelegate = nullptr;
    IconButtonDelegate* m_deleteDelegate = nullptr;
    ShortcutDelegate* m_shortcutDelegate = nullptr;
    QFileDialog::Options m_folderDialogOptions;
    // The last folder chosen that could not be written; the setting kept its value.
    QString m_refusedDownloadsFolder;
};
