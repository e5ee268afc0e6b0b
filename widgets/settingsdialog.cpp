/*
 * Builds the preferences dialog in code, with a general and a keyboard tab, and passes changes to
 * AppSettings or the theme controller as they are made: no button confirms them. The widgets are
 * created without texts; applyFormTexts() and applyTheme() fill in texts and look and can run
 * again. Shortcut edits are checked by acceptShortcut() and stored by onModelDataChanged(). The
 * rows of m_rows, of the model and the first entries of kHostKeyActions share one index, which
 * ties an edited row to its setting. The constructor connects the handlers before it fills the
 * controls, so some first selections pass through them.
 */
#include "widgets/settingsdialog.h"

#include "core/appsettings.h"
#include "core/environment.h"
#include "core/languagecontroller.h"
#include "core/utils.h"
#include "keyboard/hostkeycombinationsmodel.h"
#include "keyboard/shortcutdelegate.h"
#include "theme/themekey.h"
#include "widgets/buttondelegate.h"
#include "widgets/elidedlabel.h"
#include "widgets/iconbutton.h"
#include "widgets/iconbuttondelegate.h"
#include "widgets/layouts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSettingsDialog, "SettingsDialog")

namespace {

const QString kTrashIcon = QStringLiteral(":gfx/trash-outlined.svg");
// Column 0 holds the action's name; these are the columns after it.
constexpr int kShortcutColumn = 1;
constexpr int kDeleteColumn = 2;
constexpr int kResetColumn = 3;
constexpr int kResetColumnMinimumWidth = 100;
// Used for both width and height. fitResetButtons() may raise the minimum above it when the texts
// need more room.
constexpr int kDialogMinimumSize = 550;

// The six host-key shortcuts; two of them are edited here, and none may share a key sequence.
struct HostKeyAction
{
    // A pointer to a member, so that this constant table needs no settings object; it is applied
    // to the dialog's own with ->*.
    Setting<QKeySequence> AppSettings::*setting;
    const char* name;
};
// The order matters: the constructor takes the first two entries as the editable rows, and
// retranslate() pairs rows and entries by index. Moving an entry to the front would change which
// shortcuts the dialog edits. The others serve acceptShortcut() when it looks for duplicates.
const HostKeyAction kHostKeyActions[] = {
    { &AppSettings::chatWindowToggle, QT_TRANSLATE_NOOP("SettingsDialog", "Toggle chat window") },
    { &AppSettings::fullScreenToggle, QT_TRANSLATE_NOOP("SettingsDialog", "FullScreen on/off") },
    { &AppSettings::snapShot, QT_TRANSLATE_NOOP("SettingsDialog", "Take snapshot") },
    { &AppSettings::ctrlAltDel, QT_TRANSLATE_NOOP("SettingsDialog", "Send Ctrl+Alt+Del") },
    { &AppSettings::endSessionPopup, QT_TRANSLATE_NOOP("SettingsDialog", "End session") },
    { &AppSettings::qualityIndicator, QT_TRANSLATE_NOOP("SettingsDialog", "Quality indicator") },
};

// The order must match the Language enumeration, because the index is cast to and from it: the
// entry at index 1 selects Language(1), and a current language of value 1 shows that entry.
const char* const kLanguageNames[] = {
    QT_TRANSLATE_NOOP("SettingsDialog", "English (US)"),
    QT_TRANSLATE_NOOP("SettingsDialog", "German"),
    QT_TRANSLATE_NOOP("SettingsDialog", "Spanish"),
    QT_TRANSLATE_NOOP("SettingsDialog", "French"),
    QT_TRANSLATE_NOOP("SettingsDialog", "Italian"),
    QT_TRANSLATE_NOOP("SettingsDialog", "Brazilian Portuguese"),
};

// Looks the text up when it is called, in the context under which QT_TRANSLATE_NOOP marked it. The
// macro itself translates nothing, so the tables can stay constant while the language changes.
QString translated(const char* text)
{
    return QCoreApplication::translate("SettingsDialog", text);
}


QFrame* horizontalLine(QWidget* parent, const char* name)
{
    auto* line = named(new QFrame(parent), name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QSpacerItem* expandingHorizontalSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QSpacerItem* sectionSpacer()
{
    return new QSpacerItem(20, 30, QSizePolicy::Minimum, QSizePolicy::Fixed);
}

QFont boldFont()
{
    QFont font;
    font.setBold(true);
    return font;
}

} // namespace

// Pointers to the form's widgets, for the methods that later set texts, styles and values. The
// widgets belong to their Qt parents, so destroying the form deletes none of them.
struct SettingsDialog::Form
{
    QHBoxLayout* horizontalLayout = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* generalPage = nullptr;
    QLabel* signInHeaderLabel = nullptr;
    QFrame* signInHeaderLine = nullptr;
    QLabel* signedInAsLabel = nullptr;
    QLabel* signInEmailLabel = nullptr;
    QLabel* downloadsHeaderLabel = nullptr;
    QFrame* downloadsHeaderLine = nullptr;
    QLabel* downloadsFolderLabel = nullptr;
    ElidedLabel* downloadsFolderPathLabel = nullptr;
    QPushButton* browseDownloadsFolderButton = nullptr;
    QLabel* downloadsMessageLabel = nullptr;
    QLabel* languageHeaderLabel = nullptr;
    QFrame* languageHeaderLine = nullptr;
    QComboBox* languageComboBox = nullptr;
    QLabel* themeHeaderLabel = nullptr;
    QFrame* themeHeaderLine = nullptr;
    QRadioButton* lightThemeRadioButton = nullptr;
    QRadioButton* darkThemeRadioButton = nullptr;
    QWidget* keyboardPage = nullptr;
    QLabel* keyboardHeaderLabel = nullptr;
    QFrame* keyboardHeaderLine = nullptr;
    QFrame* line = nullptr;
    QGroupBox* keyboardGroup = nullptr;
    QRadioButton* localRadioButton = nullptr;
    QRadioButton* remoteRadioButton = nullptr;
    QLabel* hostKeySettingLabel_2 = nullptr;
    QFrame* hostKeyHeaderLine = nullptr;
    QLabel* hostKeySettingLabel = nullptr;
    QLabel* hostKeyLabel = nullptr;
    ElidedLabel* label = nullptr;
    QComboBox* hostKeyComboBox = nullptr;
    IconButton* deleteHostKeyButton = nullptr;
    QPushButton* resetHostKeyButton = nullptr;
    QTableView* hostKeyTableView = nullptr;
    QLabel* shortcutMessageLabel = nullptr;
};

SettingsDialog::SettingsDialog(AppSettings* settings, ThemeController& themeController,
    LanguageController& languageController, QWidget* parent)
    : QDialog(parent)
    , ThemedObject(themeController)
    , LocalizedObject(&languageController)
    , m_form(std::make_unique<Form>())
    , m_settings(settings)
    , m_model(new HostKeyCombinationsModel(this))
{
    for (int i = 0; i < 2; ++i)
        m_rows.append(ShortcutSettingRow { translated(kHostKeyActions[i].name), &(settings->*kHostKeyActions[i].setting) });
    // Lets the model ask the dialog about a new sequence; the answer false refuses it.
    m_model->setSequenceCheck([this](int row, const QKeySequence& sequence) { return acceptShortcut(row, sequence); });

    buildForm();
    // Needs the widgets of buildForm(), but runs before the host-key list has entries, which
    // applyFormTexts() allows for.
    applyFormTexts();
    setWindowTitle(tr("Preferences"));

    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowModality(Qt::ApplicationModal);
    setFocusPolicy(Qt::ClickFocus);

    Form& f = *m_form;
    connect(m_settings, &AppSettings::settingUpdated, this, &SettingsDialog::onSettingUpdated);
    connect(f.browseDownloadsFolderButton, &QPushButton::clicked, this, &SettingsDialog::onBrowseClicked);
    connect(f.languageComboBox, &QComboBox::currentIndexChanged, this, &SettingsDialog::onLanguageChanged);
    // The radio buttons are connected by clicked, which setChecked() does not emit. So
    // applyTheme() can check the buttons that fit the present state without storing a setting or
    // switching the theme again.
    connect(f.lightThemeRadioButton, &QRadioButton::clicked, this, &SettingsDialog::onLightThemeClicked);
    connect(f.darkThemeRadioButton, &QRadioButton::clicked, this, &SettingsDialog::onDarkThemeClicked);
    connect(f.localRadioButton, &QRadioButton::clicked, this, &SettingsDialog::onLocalLayoutClicked);
    connect(f.remoteRadioButton, &QRadioButton::clicked, this, &SettingsDialog::onRemoteLayoutClicked);
    connect(f.hostKeyComboBox, &QComboBox::currentIndexChanged, this, &SettingsDialog::onHostKeyChanged);
    connect(m_model, &HostKeyCombinationsModel::dataChanged, this, &SettingsDialog::onModelDataChanged);

    // Shortens a long path in the middle, so its start and the folder's own name stay readable.
    f.downloadsFolderPathLabel->setElideMode(Qt::ElideMiddle);
    updateDownloadsFolderLabel();

    // Outside developer mode the combo box shows the language but does not let the user change it.
    f.languageComboBox->setEnabled(isDeveloperMode());
    // The handler is already connected. With a language of value 1 the combo box moves from 0 to 1
    // and onLanguageChanged() stores that language's code; with value 0 the index stays and
    // nothing is stored.
    f.languageComboBox->setCurrentIndex(int(this->languageController->language()));

    setupHostKeyDeleteResetButtons();
    populateHostKeyCombobox();
    setupHostKeyCombinationTable();
}

// Defined here, where Form is complete, as the unique_ptr needs to delete it.
SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::buildForm()
{
    setObjectName(QStringLiteral("SettingsDialog"));
    resize(kDialogMinimumSize, kDialogMinimumSize);
    setMinimumSize(kDialogMinimumSize, kDialogMinimumSize);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);

    Form& f = *m_form;
    f.horizontalLayout = named(new QHBoxLayout(this), "horizontalLayout");
    f.horizontalLayout->setContentsMargins(10, 20, 10, 10);
    f.tabWidget = named(new QTabWidget(this), "tabWidget");
    f.tabWidget->setTabPosition(QTabWidget::North);
    f.tabWidget->setElideMode(Qt::ElideRight);
    f.tabWidget->setStyleSheet(QStringLiteral("QTabWidget::pane{ background-color: transparent; }"));
    f.horizontalLayout->addWidget(f.tabWidget);

    buildGeneralTab();
    buildKeyboardTab();
    f.tabWidget->setCurrentIndex(0);
}

namespace {

// A section of a tab: a bold header, a line under it and the row of its controls.
struct Section
{
    QLabel* header;
    QFrame* line;
    QHBoxLayout* content;
};

// Adds header, line and an empty content row to the column, in that order. The caller puts its
// controls into the returned row and keeps header and line in the form, for their texts and
// colours. The widgets get the page as parent; the rows belong to the column once they are added.
Section addSection(QWidget* page, QVBoxLayout* column, const char* headerLayout, const char* headerLabel,
    const char* lineName, const char* contentLayout)
{
    auto* headerRow = named(new QHBoxLayout(), headerLayout);
    headerRow->setContentsMargins(20, 0, 20, 10);
    auto* header = named(new QLabel(page), headerLabel);
    header->setFont(boldFont());
    headerRow->addWidget(header);
    column->addLayout(headerRow);
    QFrame* line = horizontalLine(page, lineName);
    column->addWidget(line);
    auto* content = named(new QHBoxLayout(), contentLayout);
    content->setSpacing(10);
    // No right margin by default; a section whose controls reach the right edge sets its own
    // margins afterwards.
    content->setContentsMargins(20, 20, 0, 0);
    column->addLayout(content);
    return { header, line, content };
}

} // namespace

// Lays out the sections from top to bottom. Captions stay empty here, since applyFormTexts() sets
// them after both tabs are built.
void SettingsDialog::buildGeneralTab()
{
    Form& f = *m_form;
    f.generalPage = named(new QWidget(), "generalPage");
    auto* column = named(new QVBoxLayout(f.generalPage), "verticalLayout_2");
    column->setSpacing(0);
    column->setContentsMargins(0, 20, 0, 20);

    Section signIn = addSection(
        f.generalPage, column, "signInHeaderLayout", "signInHeaderLabel", "signInHeaderLine", "signInLayout");
    f.signInHeaderLabel = signIn.header;
    f.signInHeaderLine = signIn.line;
    f.signedInAsLabel = named(new QLabel(f.generalPage), "signedInAsLabel");
    f.signInEmailLabel = named(new QLabel(f.generalPage), "signInEmailLabel");
    signIn.content->addWidget(f.signedInAsLabel);
    signIn.content->addWidget(f.signInEmailLabel);
    column->addItem(sectionSpacer());

    Section downloads = addSection(f.generalPage, column, "downloadsHeaderLayout", "downloadsHeaderLabel",
        "downloadsHeaderLine", "downloadsLayout");
    f.downloadsHeaderLabel = downloads.header;
    f.downloadsHeaderLine = downloads.line;
    downloads.content->setContentsMargins(20, 20, 30, 0);
    f.downloadsFolderLabel = named(new QLabel(f.generalPage), "downloadsFolderLabel");
    f.downloadsFolderPathLabel = named(new ElidedLabel(f.generalPage), "downloadsFolderPathLabel");
    // A folder name may hold characters that look like markup; as plain text they are shown as
    // they are. The same goes for the message label below.
    f.downloadsFolderPathLabel->setTextFormat(Qt::PlainText);
    f.browseDownloadsFolderButton = named(new QPushButton(f.generalPage), "browseDownloadsFolderButton");
    downloads.content->addWidget(f.downloadsFolderLabel);
    // The stretch factor gives the path the row's spare width, while the caption and the button
    // keep their size.
    downloads.content->addWidget(f.downloadsFolderPathLabel, 1);
    downloads.content->addWidget(f.browseDownloadsFolderButton);
    f.downloadsMessageLabel = named(new QLabel(f.generalPage), "downloadsMessageLabel");
    f.downloadsMessageLabel->setTextFormat(Qt::PlainText);
    f.downloadsMessageLabel->setWordWrap(true);
    f.downloadsMessageLabel->setContentsMargins(20, 6, 30, 0);
    // Shown by updateDownloadsFolderMessage() once a folder is refused; hidden, it takes no room
    // in the column.
    f.downloadsMessageLabel->hide();
    column->addWidget(f.downloadsMessageLabel);
    column->addItem(sectionSpacer());

    Section language = addSection(f.generalPage, column, "languageHeaderLayout", "languageHeaderLabel",
        "languageHeaderLine", "languageLayout");
    f.languageHeaderLabel = language.header;
    f.languageHeaderLine = language.line;
    f.languageComboBox = named(new QComboBox(f.generalPage), "languageComboBox");
    f.languageComboBox->setMinimumWidth(150);
    {
        // Adding the first item makes the combo box select index 0; the blocker keeps that from
        // being announced as a choice.
        const QSignalBlocker blocker(f.languageComboBox);
        // Adds one empty item per language to fix the count and the indexes; applyFormTexts() puts
        // the names in.
        for (int i = 0; i < int(std::size(kLanguageNames)); ++i)
            f.languageComboBox->addItem(QString());
    }
    language.content->addWidget(f.languageComboBox);
    language.content->addItem(expandingHorizontalSpacer());
    column->addItem(sectionSpacer());

    Section theme = addSection(
        f.generalPage, column, "themeHeaderLayout", "themeHeaderLabel", "themeHeaderLine", "themeLayout");
    f.themeHeaderLabel = theme.header;
    f.themeHeaderLine = theme.line;
    // The two theme buttons exclude each other because they share the page as parent. Another
    // radio button placed directly on this page would join their group.
    f.lightThemeRadioButton = named(new QRadioButton(f.generalPage), "lightThemeRadioButton");
    f.darkThemeRadioButton = named(new QRadioButton(f.generalPage), "darkThemeRadioButton");
    theme.content->addWidget(f.lightThemeRadioButton);
    theme.content->addWidget(f.darkThemeRadioButton);
    theme.content->addItem(expandingHorizontalSpacer());
    // Takes the spare height, so the sections stay at the top of the page.
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // The tab widget takes ownership of the page. The title is empty until applyFormTexts() finds
    // the tab by its page.
    f.tabWidget->addTab(f.generalPage, QString());
}

void SettingsDialog::buildKeyboardTab()
{
    Form& f = *m_form;
    f.keyboardPage = named(new QWidget(), "keyboardPage");
    f.keyboardPage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* column = named(new QVBoxLayout(f.keyboardPage), "verticalLayout_3");
    column->setSpacing(0);
    column->setContentsMargins(0, 20, 0, 0);

    Section layout = addSection(f.keyboardPage, column, "signInHeaderLayout_2", "keyboardHeaderLabel",
        "keyboardHeaderLine", "keyboardLayout");
    f.keyboardHeaderLabel = layout.header;
    f.keyboardHeaderLine = layout.line;
    f.line = horizontalLine(f.keyboardPage, "line");
    // As the common parent of the two layout buttons, the box makes them exclude each other. It
    // has no title, and applyTheme() takes its border away, so the user sees only the buttons.
    f.keyboardGroup = named(new QGroupBox(f.keyboardPage), "keyboardGroup");
    f.keyboardGroup->setFlat(true);
    f.keyboardGroup->setMaximumHeight(47);
    auto* groupRow = named(new QHBoxLayout(f.keyboardGroup), "horizontalLayout_3");
    groupRow->setSpacing(10);
    groupRow->setContentsMargins(0, 0, 0, 0);
    f.localRadioButton = named(new QRadioButton(f.keyboardGroup), "localRadioButton");
    f.remoteRadioButton = named(new QRadioButton(f.keyboardGroup), "remoteRadioButton");
    groupRow->addWidget(f.localRadioButton);
    groupRow->addWidget(f.remoteRadioButton);
    layout.content->addWidget(f.line);
    layout.content->addWidget(f.keyboardGroup);
    layout.content->addItem(expandingHorizontalSpacer());
    column->addItem(sectionSpacer());

    Section hostKey = addSection(f.keyboardPage, column, "keyboardHeaderLayout_2", "hostKeySettingLabel_2",
        "hostKeyHeaderLine", "keyboardHeaderLayout_3");
    f.hostKeySettingLabel_2 = hostKey.header;
    f.hostKeyHeaderLine = hostKey.line;
    hostKey.content->setContentsMargins(20, 20, 30, 0);
    f.hostKeySettingLabel = named(new QLabel(f.keyboardPage), "hostKeySettingLabel");
    f.hostKeySettingLabel->setWordWrap(true);
    hostKey.content->addWidget(f.hostKeySettingLabel);

    auto* hostKeyRow = named(new QHBoxLayout(), "horizontalLayout_2");
    hostKeyRow->setSpacing(6);
    hostKeyRow->setContentsMargins(20, 20, 20, 0);
    f.hostKeyLabel = named(new QLabel(f.keyboardPage), "hostKeyLabel");
    f.label = named(new ElidedLabel(f.keyboardPage), "label");
    f.label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // applyFormTexts() gives this label an empty text, so it merely keeps the caption and the
    // combo box apart.
    f.label->setMinimumWidth(10);
    f.hostKeyComboBox = named(new QComboBox(f.keyboardPage), "hostKeyComboBox");
    f.deleteHostKeyButton = named(new IconButton(f.keyboardPage), "deleteHostKeyButton");
    f.resetHostKeyButton = named(new QPushButton(f.keyboardPage), "resetHostKeyButton");
    hostKeyRow->addWidget(f.hostKeyLabel);
    hostKeyRow->addWidget(f.label);
    hostKeyRow->addWidget(f.hostKeyComboBox);
    hostKeyRow->addWidget(f.deleteHostKeyButton);
    hostKeyRow->addWidget(f.resetHostKeyButton);
    hostKeyRow->addItem(expandingHorizontalSpacer());
    column->addLayout(hostKeyRow);
    column->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));

    f.hostKeyTableView = named(new QTableView(f.keyboardPage), "hostKeyTableView");
    f.hostKeyTableView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    f.hostKeyTableView->setShowGrid(false);
    f.hostKeyTableView->setGridStyle(Qt::SolidLine);
    f.hostKeyTableView->horizontalHeader()->setCascadingSectionResizes(false);
    column->addWidget(f.hostKeyTableView);
    // Says why an edit of the table was refused; empty otherwise.
    f.shortcutMessageLabel = named(new QLabel(f.keyboardPage), "shortcutMessageLabel");
    f.shortcutMessageLabel->setWordWrap(true);
    f.shortcutMessageLabel->setContentsMargins(20, 6, 20, 6);
    f.shortcutMessageLabel->hide();
    column->addWidget(f.shortcutMessageLabel);

    f.tabWidget->addTab(f.keyboardPage, QString());
}

// Sets the texts that need nothing but the form, so the constructor can call it before the
// host-key list and the table are filled. retranslate() calls it again and adds the texts of the
// table.
void SettingsDialog::applyFormTexts()
{
    Form& f = *m_form;
    f.tabWidget->setTabText(f.tabWidget->indexOf(f.generalPage), tr("General"));
    f.tabWidget->setTabText(f.tabWidget->indexOf(f.keyboardPage), tr("Keyboard"));
    f.generalPage->setAccessibleName(QString());
    f.signInHeaderLabel->setText(tr("Sign in"));
    f.signedInAsLabel->setText(tr("Signed in as:"));
    f.downloadsHeaderLabel->setText(tr("Downloads"));
    f.downloadsFolderLabel->setText(tr("Downloads folder:"));
    f.browseDownloadsFolderButton->setText(tr("Browse"));
    // Rebuilds the message from the refused folder, so a refusal still on show appears in the new
    // language.
    updateDownloadsFolderMessage();
    f.languageHeaderLabel->setText(tr("Language"));
    // Changing an item's text leaves the current index alone, so this does not run
    // onLanguageChanged().
    for (int i = 0; i < int(std::size(kLanguageNames)); ++i)
        f.languageComboBox->setItemText(i, translated(kLanguageNames[i]));
    f.themeHeaderLabel->setText(tr("Theme"));
    f.lightThemeRadioButton->setText(tr("Light"));
    f.darkThemeRadioButton->setText(tr("Dark"));
    f.keyboardHeaderLabel->setText(tr("Keyboard layout"));
    f.keyboardGroup->setTitle(QString());
    f.localRadioButton->setText(tr("Local"));
    f.remoteRadioButton->setText(tr("Remote"));
    f.hostKeySettingLabel_2->setText(tr("Host Key"));
    f.hostKeySettingLabel->setText(
        tr("Add host key combination to release focus from remote computer back to the local machine."));
    f.hostKeyLabel->setText(tr("Host key combination:"));
    f.label->setText(QString());
    f.deleteHostKeyButton->setText(QString());
    f.deleteHostKeyButton->setToolTip(tr("Disable host key"));
    f.resetHostKeyButton->setText(tr("Reset"));
    f.resetHostKeyButton->setToolTip(tr("Reset host key to default value"));
    // The list is still empty when the constructor gets here. Later, entry 0 is the disabled host
    // key that populateHostKeyCombobox() adds first; the other entries keep the display names they
    // were given.
    if (f.hostKeyComboBox->count() > 0)
        f.hostKeyComboBox->setItemText(0, tr("Disabled"));
}

// Renews the texts held outside the form's own widgets too: row names in the model, and texts and
// tool tips on the buttons open in the table. Sizes are fitted afterwards, because they depend on
// the new texts.
void SettingsDialog::retranslate()
{
    applyFormTexts();
    for (int row = 0; row < m_rows.size(); ++row) {
        m_rows[row].name = translated(kHostKeyActions[row].name);
        // The model reports this change as well; onModelDataChanged() ignores it because it is not
        // in the shortcut column.
        m_model->setData(m_model->index(row, 0), m_rows[row].name, Qt::EditRole);
        // The buttons are persistent editors that were created with the earlier texts, so they are
        // changed in place. A cell without such a widget gives null and is skipped.
        if (auto* trash = m_form->hostKeyTableView->indexWidget(m_model->index(row, kDeleteColumn)))
            trash->setToolTip(tr("Delete shortcut"));
        if (auto* reset = qobject_cast<QPushButton*>(
                m_form->hostKeyTableView->indexWidget(m_model->index(row, kResetColumn)))) {
            reset->setText(tr("Reset"));
            reset->setToolTip(tr("Reset shortcut to default value"));
        }
    }
    m_model->retranslate();
    // A longer word for "Reset" needs a wider column, and perhaps a wider dialog.
    fitResetButtons();
    // The reason for a refused shortcut is kept only as finished text, so it cannot be translated
    // again and is removed.
    m_form->shortcutMessageLabel->clear();
    m_form->shortcutMessageLabel->hide();
    setWindowTitle(tr("Preferences") + QStringLiteral(" - ") + QGuiApplication::applicationDisplayName());
}

// Restyles the whole form and checks the radio buttons that fit the current theme and keyboard
// layout. Without a theme controller nothing changes, the radio buttons included.
void SettingsDialog::applyTheme()
{
    if (!themeController)
        return;
    ThemeController& theme = *themeController;
    Form& f = *m_form;
    setStyleSheet(theme.style(ThemeKey::Dialog));
    f.browseDownloadsFolderButton->setStyleSheet(theme.style(ThemeKey::Button));
    f.languageComboBox->setStyleSheet(theme.style(ThemeKey::DropDown));
    for (QRadioButton* radio :
        { f.lightThemeRadioButton, f.darkThemeRadioButton, f.localRadioButton, f.remoteRadioButton })
        radio->setStyleSheet(theme.style(ThemeKey::RadioButton));
    f.hostKeyComboBox->setStyleSheet(theme.style(ThemeKey::DropDown));
    f.deleteHostKeyButton->setIconColor(theme.color(ThemeKey::ButtonIcon), ControlState::Any);
    f.deleteHostKeyButton->setStyleSheet(theme.style(ThemeKey::Button));
    f.resetHostKeyButton->setStyleSheet(theme.style(ThemeKey::Button));
    f.hostKeyTableView->setStyleSheet(theme.style(ThemeKey::Dialog));
    f.shortcutMessageLabel->setStyleSheet(theme.style(ThemeKey::SecondaryText));
    f.downloadsMessageLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(Utils::colorToCss(theme.color(ThemeKey::StyledMessageWidgetErrorColor))));

    // The delegates are made by setupHostKeyCombinationTable(), so the tests cover a call without
    // them. A new style sheet can change the buttons' padding, hence the new fitting.
    if (m_resetDelegate) {
        m_resetDelegate->setStyleSheet(theme.style(ThemeKey::Button));
        fitResetButtons();
    }
    if (m_deleteDelegate)
        emit m_deleteDelegate->colorChanged(theme.color(ThemeKey::ButtonIcon), ControlState::Any);

    (theme.isDarkModeEnabled() ? f.darkThemeRadioButton : f.lightThemeRadioButton)->setChecked(true);
    (m_settings->useRemoteKeyboardLayout.value() ? f.remoteRadioButton : f.localRadioButton)->setChecked(true);
    f.keyboardGroup->setStyleSheet(QStringLiteral("border: 0;"));

    const QString lineStyle
        = QStringLiteral("color: %1;").arg(Utils::colorToCss(theme.color(ThemeKey::WidgetHorizontalSeparator)));
    for (QFrame* line : { f.downloadsHeaderLine, f.languageHeaderLine, f.signInHeaderLine, f.themeHeaderLine }) {
        // A plain frame is drawn in the foreground colour, which the style sheet below sets; a
        // sunken one would use the palette's light and dark shades.
        line->setFrameShadow(QFrame::Plain);
        line->setStyleSheet(lineStyle);
    }
}

void SettingsDialog::setSignedInEmail(const QString& email)
{
    m_form->signInEmailLabel->setText(email);
}

// The path label follows the stored setting: onBrowseClicked() does not touch it, and a change
// made elsewhere can show up too. Other keys are ignored here.
void SettingsDialog::onSettingUpdated(const QString& key)
{
    if (key == m_settings->downloadsFolder.key)
        updateDownloadsFolderLabel();
}

void SettingsDialog::updateDownloadsFolderLabel()
{
    m_form->downloadsFolderPathLabel->setText(QDir::toNativeSeparators(m_settings->downloadsFolderPath()));
}

// Offers a folder choice that starts at the folder in use, then either stores the chosen folder or
// remembers it as refused. The folder setting itself changes only in the first case.
void SettingsDialog::onBrowseClicked()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("Select folder"),
        m_settings->downloadsFolderPath(), m_folderDialogOptions | QFileDialog::ShowDirsOnly);
    // The user cancelled: the setting and a message about an earlier refusal both stay as they
    // are.
    if (chosen.isEmpty())
        return;
    // Downloads into a folder that cannot be written would all fail: the folder in use stays.
    if (Utils::isWritableFolder(chosen)) {
        // A folder that works ends the earlier refusal, so the update below hides its message.
        m_refusedDownloadsFolder.clear();
        m_settings->setDownloadsFolderPath(chosen);
    } else {
        qCWarning(lcSettingsDialog).nospace() << "onBrowseClicked(): the folder cannot be written, keeping "
                                              << m_settings->downloadsFolderPath() << ": chosen=" << chosen;
        m_refusedDownloadsFolder = chosen;
    }
    updateDownloadsFolderMessage();
}

// Derives both the label's text and its visibility from m_refusedDownloadsFolder, where empty
// means that no refusal is on show. Callers change that field first and then call this.
void SettingsDialog::updateDownloadsFolderMessage()
{
    QLabel* label = m_form->downloadsMessageLabel;
    label->setVisible(!m_refusedDownloadsFolder.isEmpty());
    label->setText(m_refusedDownloadsFolder.isEmpty()
            ? QString()
            : tr("%1 cannot be written. Choose a folder where files can be saved.")
                  .arg(QDir::toNativeSeparators(m_refusedDownloadsFolder)));
}

void SettingsDialog::onLightThemeClicked()
{
    // The theme is switched before the signal goes out, so receivers find the controller already
    // in the new mode. The signal is sent even without a controller.
    if (themeController)
        themeController->setDarkModeEnabled(false);
    emit themeChanged(false);
}

void SettingsDialog::onDarkThemeClicked()
{
    if (themeController)
        themeController->setDarkModeEnabled(true);
    emit themeChanged(true);
}

void SettingsDialog::onLanguageChanged(int index)
{
    // The index is used as a Language value. When no code belongs to it, the stored language
    // stays.
    const QString code = languageCode(Language(index));
    if (code.isEmpty())
        return;
    m_settings->language.setValue(code);
}

void SettingsDialog::onLocalLayoutClicked()
{
    m_settings->useRemoteKeyboardLayout.setValue(false);
}

void SettingsDialog::onRemoteLayoutClicked()
{
    m_settings->useRemoteKeyboardLayout.setValue(true);
}

// Finds the entry by its data, the stored value, and not by its text, which depends on the
// language. Returns -1 when no entry has the value.
int SettingsDialog::hostKeyEntry(const QString& value) const
{
    const QComboBox* combo = m_form->hostKeyComboBox;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == value)
            return i;
    }
    return -1;
}

void SettingsDialog::setupHostKeyDeleteResetButtons()
{
    Form& f = *m_form;
    f.deleteHostKeyButton->setShape(IconButton::Circle);
    f.deleteHostKeyButton->setIconPath(kTrashIcon, ControlState::Any);
    connect(f.deleteHostKeyButton, &IconButton::clicked, this, [this] {
        // Stored directly as well as by the selection below: when entry 0 is already current,
        // setCurrentIndex() emits nothing and onHostKeyChanged() does not run.
        m_settings->hostKey.setValue(QString());
        m_form->hostKeyComboBox->setCurrentIndex(0);
        qCDebug(lcSettingsDialog) << "setupHostKeyDeleteResetButtons(): host key cleared";
    });
    connect(f.resetHostKeyButton, &QPushButton::clicked, this, [this] {
        // The default is stored first and its entry looked up afterwards. If the list does not
        // offer it, the setting still holds the default and the combo box keeps its selection.
        m_settings->hostKey.resetToDefault();
        const QString value = m_settings->hostKey.value();
        const int entry = hostKeyEntry(value);
        if (entry < 0) {
            qCWarning(lcSettingsDialog).nospace()
                << "setupHostKeyDeleteResetButtons(): could not find default host key " << value << " in combobox!";
            return;
        }
        m_form->hostKeyComboBox->setCurrentIndex(entry);
    });
}

// Fills the list and then selects the stored host key. A stored value that the list does not offer
// is replaced by the default.
void SettingsDialog::populateHostKeyCombobox()
{
    QComboBox* combo = m_form->hostKeyComboBox;
    {
        // Without the blocker, adding the first item would select it, and onHostKeyChanged() would
        // overwrite the stored host key with the disabled value before it is read below.
        const QSignalBlocker blocker(combo);
        // The empty value is a disabled host key, so a stored "" finds this entry.
        combo->addItem(tr("Disabled"), QString(QLatin1String("")));
        // A map is walked in key order, so the entries are sorted by their stored value and not by
        // the name shown.
        const QMap<QString, HostKeyInfo> options = Utils::hostKeyOptions();
        for (auto it = options.cbegin(); it != options.cend(); ++it)
            combo->addItem(it->displayName, it.key());
    }
    int entry = hostKeyEntry(m_settings->hostKey.value());
    if (entry < 0) {
        m_settings->hostKey.resetToDefault();
        const QString fallback = m_settings->hostKey.value();
        entry = hostKeyEntry(fallback);
        if (entry < 0)
            qCWarning(lcSettingsDialog).nospace()
                << "populateHostKeyCombobox" << ": host key default value " << fallback << " is invalid!";
    }
    // Signals are on again. Moving from entry 0 to entry 3, say, makes onHostKeyChanged() store
    // the value of entry 3, which is the one just looked up. If even the default was not found, -1
    // clears the selection and the handler resets the setting.
    combo->setCurrentIndex(entry);
}

void SettingsDialog::onHostKeyChanged(int index)
{
    // A combo box reports -1 when nothing is selected, and there is no item data to store then.
    if (index < 0) {
        qCWarning(lcSettingsDialog).nospace()
            << "onHostKeyChanged" << ": invalid index, setting host key value to default in Appsettings.";
        m_settings->hostKey.resetToDefault();
        return;
    }
    m_settings->hostKey.setValue(m_form->hostKeyComboBox->itemData(index).toString());
}

// Fills the model, gives the view its delegates and opens the buttons in the rows. The steps build
// on each other: rows before editors, delegates before editors, and editors before their widths
// are measured.
void SettingsDialog::setupHostKeyCombinationTable()
{
    // Rows are added in the order of m_rows, so a model row is also the index into m_rows. Sorting
    // or inserting rows in the model would store shortcuts in the wrong settings.
    for (const ShortcutSettingRow& row : std::as_const(m_rows))
        m_model->addCombination(row.name, row.setting->value(), row.setting->defaultValue);

    QTableView* view = m_form->hostKeyTableView;
    view->setModel(m_model);
    // A view does not take ownership of its delegates; having the view as parent gets this one and
    // the two below deleted with it.
    m_shortcutDelegate = new ShortcutDelegate(view);
    view->setItemDelegateForColumn(kShortcutColumn, m_shortcutDelegate);
    m_deleteDelegate = new IconButtonDelegate(QString(), kTrashIcon, tr("Delete shortcut"), view);
    // The button changes the model, not the setting: storing a change is left to
    // onModelDataChanged(). The same holds for the reset button below.
    connect(m_deleteDelegate, &IconButtonDelegate::buttonClicked, m_model,
        [this](const QModelIndex& index) { m_model->clearShortcut(index.row()); });
    view->setItemDelegateForColumn(kDeleteColumn, m_deleteDelegate);
    m_resetDelegate = new ButtonDelegate(tr("Reset"), QIcon(), tr("Reset shortcut to default value"), view);
    connect(m_resetDelegate, &ButtonDelegate::buttonClicked, m_model,
        [this](const QModelIndex& index) { m_model->resetShortcutToDefault(index.row()); });
    view->setItemDelegateForColumn(kResetColumn, m_resetDelegate);

    // Persistent editors keep the buttons on show without the user starting an edit. They are
    // created by the column's delegate, so the delegates must be set by now, and retranslate() and
    // fitResetButtons() find them through indexWidget().
    for (int row = 0; row < m_model->rowCount(); ++row) {
        view->openPersistentEditor(m_model->index(row, kDeleteColumn));
        view->openPersistentEditor(m_model->index(row, kResetColumn));
    }

    view->setMouseTracking(true);
    view->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    view->setShowGrid(false);
    QHeaderView* header = view->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(kShortcutColumn, QHeaderView::Stretch);
    // In fixed mode the user cannot drag these columns; they change only through resizeSection().
    // The name and shortcut columns share the width that is left.
    header->setSectionResizeMode(kDeleteColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(kResetColumn, QHeaderView::Fixed);
    header->resizeSection(kDeleteColumn, 30);
    // Measures the reset buttons opened above, so it has to come after them.
    fitResetButtons();
}

// The reset buttons' text differs by language and their padding by look. The buttons' style sheet
// sets a minimum width below that of a longer text: each keeps room for its own, the table's column
// follows the widest, and the dialog grows past its usual size when a language needs it.
void SettingsDialog::fitResetButtons()
{
    QPushButton* hostKeyReset = m_form->resetHostKeyButton;
    // The size hint follows the button's current text and style, so the minimum can also fall
    // again when a shorter text replaces a longer one.
    hostKeyReset->setMinimumWidth(hostKeyReset->sizeHint().width());
    QTableView* view = m_form->hostKeyTableView;
    // Starts from the least width and takes the widest cell: cells of 90 and 130 give 130, cells
    // of 80 and 90 give 100.
    int width = kResetColumnMinimumWidth;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (const QWidget* reset = view->indexWidget(m_model->index(row, kResetColumn)))
            width = std::max(width, ButtonDelegate::cellWidth(reset));
    }
    view->horizontalHeader()->resizeSection(kResetColumn, width);
    // Each dimension takes the larger value: a hint of 620 by 500 gives a minimum of 620 by 550.
    // Starting from the constant and not from the present minimum lets the limit shrink again.
    setMinimumSize(QSize(kDialogMinimumSize, kDialogMinimumSize).expandedTo(minimumSizeHint()));
}

// Two actions on one key sequence would both fire, so a sequence that another host-key action
// already has is refused and the user is told which action has it.
bool SettingsDialog::acceptShortcut(int row, const QKeySequence& sequence)
{
    QLabel* message = m_form->shortcutMessageLabel;
    // An empty sequence clears a shortcut and may be shared by several actions, so it is not
    // compared. A row outside m_rows has no setting to compare and passes too.
    if (!sequence.isEmpty() && row >= 0 && row < m_rows.size()) {
        // Goes through the whole table, including the actions this dialog does not edit. Giving
        // row 0 the sequence of "Take snapshot" is therefore refused, although that action has no
        // row here.
        for (const HostKeyAction& action : kHostKeyActions) {
            const Setting<QKeySequence>& other = m_settings->*action.setting;
            // The row's own setting is recognised by its address, so entering the sequence it
            // already has is accepted.
            if (&other == m_rows[row].setting || other.value() != sequence)
                continue;
            message->setText(tr("%1 is already the shortcut of \"%2\".")
                                 .arg(m_model->sequenceText(sequence), translated(action.name)));
            message->show();
            qCInfo(lcSettingsDialog).nospace()
                << "refused shortcut for " << m_rows[row].setting->key << ": already used by " << other.key;
            return false;
        }
    }
    // An accepted sequence also removes the message left by an earlier refusal.
    message->clear();
    message->hide();
    return true;
}

// Stores an edited shortcut in the setting of its row. The checks go from the change's extent to
// its column, row and value, and a change that fails one of them is not stored.
void SettingsDialog::onModelDataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // The code below reads a single cell, so a change that spans several is logged and dropped
    // whole.
    if (topLeft != bottomRight) {
        qCWarning(lcSettingsDialog).nospace()
            << "onModelDataChanged" << ": multiple cells changed, this should not happen.";
        return;
    }
    // Only a new key sequence is stored; new texts or defaults of a row are not the user's edit.
    if (topLeft.column() != kShortcutColumn || !(roles.isEmpty() || roles.contains(Qt::EditRole)))
        return;
    const int row = topLeft.row();
    if (row < 0 || row >= m_rows.size()) {
        qCWarning(lcSettingsDialog).nospace() << "onModelDataChanged" << " invalid row index, this should not happen.";
        return;
    }
    // Read under the edit role, which carries the key sequence itself; the conversion test keeps
    // other data from being stored as an empty shortcut.
    const QVariant data = topLeft.data(Qt::EditRole);
    if (!data.canConvert<QKeySequence>()) {
        qCWarning(lcSettingsDialog).nospace()
            << "onModelDataChanged" << ": could not convert data to QKeySequence, this should not happen.";
        return;
    }
    const QKeySequence sequence = data.value<QKeySequence>();
    qCDebug(lcSettingsDialog).nospace()
        << "onModelDataChanged" << ": new shortcut sequence: " << sequence.toString(QKeySequence::PortableText);
    Setting<QKeySequence>& setting = *m_rows[row].setting;
    // A sequence equal to the default goes through resetToDefault(), whether the user typed it or
    // pressed the reset button; other sequences, the empty one included, are set as the user's
    // value.
    if (sequence == setting.defaultValue)
        setting.resetToDefault();
    else
        setting.setValue(sequence);
}
