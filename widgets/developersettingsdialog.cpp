/*
 * Lays out a dialog by hand and moves values between its controls and AppSettings. Showing and
 * Cancel both reload the controls from the settings; OK writes them back and hides the dialog. The
 * environment and its endpoint fields travel together: slots for the radio buttons and URL fields
 * record a pending choice in m_environmentChanged and m_selectedEnvironment, and OK touches the
 * stored environment only when that flag is set. Filling controls from code records nothing,
 * because setChecked and setText do not emit the connected clicked and textEdited signals.
 */
#include "widgets/developersettingsdialog.h"

#include "core/appsettings.h"
#include "widgets/layouts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcDeveloperSettingsDialog, "DeveloperSettingsDialog")

namespace {

// The entries of the theme list; an entry's data is the stored name.
constexpr int kBuiltInThemeCount = 3;


} // namespace

// Plain pointers to the controls the slots need, null until buildForm fills them. The widgets
// belong to their Qt parents, so destroying a Form deletes none of them.
struct DeveloperSettingsDialog::Form
{
    QRadioButton* prodEnvRadioButton = nullptr;
    QRadioButton* stageEnvRadioButton = nullptr;
    QRadioButton* devEnvRadioButton = nullptr;
    QRadioButton* intEnvRadioButton = nullptr;
    QRadioButton* customEnvRadioButton = nullptr;
    QLineEdit* siteLineEdit = nullptr;
    QLineEdit* sessionsBackendLineEdit = nullptr;
    QLineEdit* dorrickLineEdit = nullptr;
    QCheckBox* disableAutoUpdateCheckbox = nullptr;
    QComboBox* themeComboBox = nullptr;
    QCheckBox* darkModeCheckBox = nullptr;
    QCheckBox* saveMainWindowGeometryCheckBox = nullptr;
    QLineEdit* accessTokenLineEdit = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* okButton = nullptr;

    // Maps an environment to its radio button. Callers use the result without a null check, so a
    // new Environment value needs its own case here before it can be loaded or clicked.
    QRadioButton* button(Environment environment) const
    {
        switch (environment) {
        case Environment::Production: return prodEnvRadioButton;
        case Environment::Stage: return stageEnvRadioButton;
        case Environment::Integration: return intEnvRadioButton;
        case Environment::Development: return devEnvRadioButton;
        case Environment::Custom: return customEnvRadioButton;
        }
        return nullptr;
    }
};

// Settings are not read here but on each show. The settings object is kept as a plain pointer that
// every load and save goes through, so it must outlive the dialog's use.
DeveloperSettingsDialog::DeveloperSettingsDialog(AppSettings* settings, QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Form>())
    , m_settings(settings)
{
    // Has to come before the connections, since it creates the controls they refer to.
    buildForm();
    Form& f = *m_form;
    connect(f.cancelButton, &QPushButton::clicked, this, &DeveloperSettingsDialog::onCancelClicked);
    connect(f.okButton, &QPushButton::clicked, this, &DeveloperSettingsDialog::onOkClicked);
    // The environment buttons share one slot, which tells them apart by sender().
    for (QRadioButton* button : { f.prodEnvRadioButton, f.stageEnvRadioButton, f.devEnvRadioButton,
             f.intEnvRadioButton, f.customEnvRadioButton })
        connect(button, &QRadioButton::clicked, this, &DeveloperSettingsDialog::onEnvironmentButtonClicked);
    // textEdited fires for typing only. With textChanged, the setText calls that load stored URLs
    // or fill in defaults would switch the choice to Custom.
    for (QLineEdit* edit : { f.siteLineEdit, f.sessionsBackendLineEdit, f.dorrickLineEdit })
        connect(edit, &QLineEdit::textEdited, this, &DeveloperSettingsDialog::onUrlEdited);
}

// Defaulted here, where Form is a complete type; unique_ptr cannot delete it from the header's
// forward declaration.
DeveloperSettingsDialog::~DeveloperSettingsDialog() = default;

void DeveloperSettingsDialog::buildForm()
{
    Form& f = *m_form;
    setObjectName(QStringLiteral("DeveloperSettingsDialog"));
    resize(685, 486);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    setWindowTitle(QStringLiteral("Developer Settings"));
    auto* column = named(new QVBoxLayout(this), "verticalLayout");
    // The layout holds the dialog at its size hint, so the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* environmentGroup = named(new QGroupBox(tr("Environment"), this), "groupBox_4");
    auto* grid = named(new QGridLayout(environmentGroup), "gridLayout");
    f.prodEnvRadioButton = named(new QRadioButton(tr("Production"), environmentGroup), "prodEnvRadioButton");
    f.stageEnvRadioButton = named(new QRadioButton(tr("Stage"), environmentGroup), "stageEnvRadioButton");
    f.devEnvRadioButton = named(new QRadioButton(tr("Development"), environmentGroup), "devEnvRadioButton");
    f.intEnvRadioButton = named(new QRadioButton(tr("Integration"), environmentGroup), "intEnvRadioButton");
    f.customEnvRadioButton = named(new QRadioButton(tr("Custom"), environmentGroup), "customEnvRadioButton");
    // The list order is the row order in the grid's first column: Production lands in row 0,
    // Custom in row 4.
    const QList<QRadioButton*> buttons { f.prodEnvRadioButton, f.stageEnvRadioButton, f.devEnvRadioButton,
        f.intEnvRadioButton, f.customEnvRadioButton };
    for (int row = 0; row < buttons.size(); ++row) {
        if (row < 4)
            buttons[row]->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        grid->addWidget(buttons[row], row, 0);
    }
    auto* line = named(new QFrame(environmentGroup), "line");
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    // The separator spans five rows to match the five buttons, as does the endpoint form added
    // below; another button means raising both spans.
    grid->addWidget(line, 0, 1, 5, 1);
    auto* endpoints = named(new QFormLayout(), "formLayout_3");
    // Adds one labelled URL row and returns its edit for the caller to keep in Form.
    const auto addEndpoint = [&](const QString& text, const char* labelName, const char* editName) {
        auto* edit = named(new QLineEdit(environmentGroup), editName);
        edit->setMinimumWidth(400);
        endpoints->addRow(named(new QLabel(text, environmentGroup), labelName), edit);
        return edit;
    };
    f.siteLineEdit = addEndpoint(tr("Site:"), "label_5", "siteLineEdit");
    f.sessionsBackendLineEdit = addEndpoint(tr("Sessions backend:"), "label_6", "sessionsBackendLineEdit");
    f.dorrickLineEdit = addEndpoint(tr("Dorrick:"), "label_7", "dorrickLineEdit");
    grid->addLayout(endpoints, 0, 2, 5, 1);
    column->addWidget(environmentGroup);

    auto* updatesGroup = named(new QGroupBox(QStringLiteral("Updates"), this), "groupBox_2");
    auto* updatesColumn = named(new QVBoxLayout(updatesGroup), "verticalLayout_2");
    f.disableAutoUpdateCheckbox
        = named(new QCheckBox(QStringLiteral("Disable auto update"), updatesGroup), "disableAutoUpdateCheckbox");
    updatesColumn->addWidget(f.disableAutoUpdateCheckbox);
    column->addWidget(updatesGroup);

    auto* uiGroup = named(new QGroupBox(QStringLiteral("UI"), this), "groupBox_3");
    auto* uiForm = named(new QFormLayout(uiGroup), "formLayout");
    f.themeComboBox = named(new QComboBox(uiGroup), "themeComboBox");
    // The second argument is the data that selectTheme searches and OK stores; the first is only
    // the visible text and may be translated. The number of entries added here must equal
    // kBuiltInThemeCount, because selectTheme removes whatever lies beyond it.
    f.themeComboBox->addItem(QStringLiteral("xqz"), QStringLiteral("xqz"));
    f.themeComboBox->addItem(tr("pellar"), QStringLiteral("pellar"));
    f.themeComboBox->addItem(QStringLiteral("vindle"), QStringLiteral("vindle"));
    f.themeComboBox->setCurrentIndex(0);
    uiForm->addRow(named(new QLabel(QStringLiteral("Theme:"), uiGroup), "label_3"), f.themeComboBox);
    f.darkModeCheckBox = named(new QCheckBox(QStringLiteral("Enable"), uiGroup), "darkModeCheckBox");
    uiForm->addRow(named(new QLabel(QStringLiteral("Dark mode:"), uiGroup), "label_4"), f.darkModeCheckBox);
    f.saveMainWindowGeometryCheckBox = named(
        new QCheckBox(tr("Save/restore geometry on exit/startup"), uiGroup), "saveMainWindowGeometryCheckBox");
    uiForm->addRow(named(new QLabel(tr("Main Window:"), uiGroup), "label"), f.saveMainWindowGeometryCheckBox);
    column->addWidget(uiGroup);

    auto* otherGroup = named(new QGroupBox(tr("Other"), this), "other");
    auto* otherRow = named(new QHBoxLayout(otherGroup), "horizontalLayout_3");
    f.accessTokenLineEdit = named(new QLineEdit(otherGroup), "accessTokenLineEdit");
    // Masks the characters on screen only; text() still returns the real value for OK to store.
    f.accessTokenLineEdit->setEchoMode(QLineEdit::Password);
    otherRow->addWidget(named(new QLabel(tr("AccessToken:"), otherGroup), "accessTokenLabel"));
    otherRow->addWidget(f.accessTokenLineEdit);
    column->addWidget(otherGroup);

    column->addLayout(named(new QHBoxLayout(), "horizontalLayout_2"));
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* buttonRow = named(new QHBoxLayout(), "horizontalLayout");
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.cancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "cancelButton");
    f.okButton = named(new QPushButton(QStringLiteral("OK"), this), "okButton");
    // As the default button, OK is pressed by Enter from a line edit. Cancel keeps the
    // auto-default behaviour buttons get inside a dialog, so Enter presses Cancel while it has the
    // focus.
    f.okButton->setAutoDefault(false);
    f.okButton->setDefault(true);
    buttonRow->addWidget(f.cancelButton);
    buttonRow->addWidget(f.okButton);
    column->addLayout(buttonRow);
}

void DeveloperSettingsDialog::showEvent(QShowEvent* event)
{
    loadFromSettings();
    QDialog::showEvent(event);
}

// A stored name that is none of the built-in themes is offered as an entry of its own, so that OK
// without an edit keeps it.
void DeveloperSettingsDialog::selectTheme(const QString& name)
{
    QComboBox* combo = m_form->themeComboBox;
    // Drops entries that earlier loads appended for other names, which would otherwise pile up
    // with each showing. With four entries, index 3 goes and the built-in ones at 0 to 2 stay.
    while (combo->count() > kBuiltInThemeCount)
        combo->removeItem(combo->count() - 1);
    // Searches the data, not the visible text, so a translated entry is still found. The result is
    // -1 when there is no match; the name is then appended, at index 3 after three built-in
    // entries.
    int entry = combo->findData(name);
    if (entry < 0) {
        combo->addItem(name, name);
        entry = combo->count() - 1;
    }
    combo->setCurrentIndex(entry);
}

// Fills the controls from the settings, the environment last, so that the early return for an
// unknown name still leaves everything else loaded.
void DeveloperSettingsDialog::loadFromSettings()
{
    Form& f = *m_form;
    // Forgets any pending choice from before. m_selectedEnvironment may keep its old value, as OK
    // reads it only when this flag is set, and whatever sets the flag sets both.
    m_environmentChanged = false;
    f.disableAutoUpdateCheckbox->setChecked(m_settings->autoUpdateDisabled.value());
    selectTheme(m_settings->theme.value());
    f.darkModeCheckBox->setChecked(m_settings->darkModeEnabled.value());
    f.saveMainWindowGeometryCheckBox->setChecked(m_settings->saveMainWindowGeometry.value());
    f.siteLineEdit->setText(m_settings->site.value());
    f.sessionsBackendLineEdit->setText(m_settings->sessionsApiEndpointUrl.value());
    f.dorrickLineEdit->setText(m_settings->monitoringUrl.value());
    f.accessTokenLineEdit->setText(m_settings->accessToken.value());

    const QString stored = m_settings->environment.value();
    Environment environment;
    try {
        environment = environmentFromString(stored);
    } catch (const std::invalid_argument&) {
        // A hand-edited name must not end the console from inside a show event; no button is
        // checked and OK leaves the name alone unless an environment is picked.
        qCWarning(lcDeveloperSettingsDialog) << "loadFromSettings: unknown environment" << stored;
        // Qt refuses to uncheck the checked button of an auto-exclusive group, so exclusivity is
        // lifted for the moment of unchecking. Without this, the button from an earlier load would
        // stay checked.
        for (QRadioButton* button : { f.prodEnvRadioButton, f.stageEnvRadioButton, f.devEnvRadioButton,
                 f.intEnvRadioButton, f.customEnvRadioButton }) {
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
        return;
    }
    // Unchecks the sibling buttons through auto-exclusivity but does not emit clicked, so the
    // stored URLs loaded above are not replaced by defaults.
    f.button(environment)->setChecked(true);
    // A stored Custom counts as a choice from the start, so OK writes the three URL fields back
    // even if nothing was touched. For any other stored environment, OK without an edit leaves the
    // environment and endpoints as they are.
    if (environment == Environment::Custom) {
        m_environmentChanged = true;
        m_selectedEnvironment = Environment::Custom;
    }
}

// Finds the environment by comparing each button with sender(), so it works only when invoked
// through a signal. Clicking the button that is already checked counts too: the fields go back to
// that environment's defaults and OK will store the choice.
void DeveloperSettingsDialog::onEnvironmentButtonClicked()
{
    Form& f = *m_form;
    const auto* clicked = sender();
    for (Environment environment : { Environment::Production, Environment::Stage, Environment::Integration,
             Environment::Development, Environment::Custom }) {
        if (f.button(environment) != clicked)
            continue;
        m_environmentChanged = true;
        m_selectedEnvironment = environment;
        // Custom leaves the fields alone, so the URLs on display become the starting point:
        // picking Stage and then Custom gives Stage's URLs to edit.
        if (environment != Environment::Custom) {
            f.siteLineEdit->setText(defaultSiteUrl(environment));
            f.sessionsBackendLineEdit->setText(defaultSessionsApiUrl(environment));
            f.dorrickLineEdit->setText(defaultMonitoringUrl(environment));
        }
        return;
    }
}

// The first typed change to a URL makes the choice Custom, whichever button was checked, because
// OK stores the field texts only for Custom.
void DeveloperSettingsDialog::onUrlEdited()
{
    m_environmentChanged = true;
    m_selectedEnvironment = Environment::Custom;
    m_form->customEnvRadioButton->setChecked(true);
}

void DeveloperSettingsDialog::onOkClicked()
{
    Form& f = *m_form;
    // Stores the entry's data rather than its visible text, so translation does not affect the
    // setting.
    m_settings->theme.setValue(f.themeComboBox->currentData().toString());
    m_settings->autoUpdateDisabled.setValue(f.disableAutoUpdateCheckbox->isChecked());
    m_settings->darkModeEnabled.setValue(f.darkModeCheckBox->isChecked());
    m_settings->saveMainWindowGeometry.setValue(f.saveMainWindowGeometryCheckBox->isChecked());
    m_settings->accessToken.setValue(f.accessTokenLineEdit->text());

    // Without a recorded choice, the stored environment and endpoints stay untouched, including a
    // name that could not be recognised on load.
    if (m_environmentChanged) {
        m_environmentChanged = false;
        const Environment environment = m_selectedEnvironment;
        m_settings->environment.setValue(environmentToString(environment));
        if (environment == Environment::Custom) {
            m_settings->site.setValue(f.siteLineEdit->text());
            m_settings->sessionsApiEndpointUrl.setValue(f.sessionsBackendLineEdit->text());
            m_settings->monitoringUrl.setValue(f.dorrickLineEdit->text());
        } else {
            // The new environment's endpoints apply at once: its defaults replace the old ones and
            // any stored endpoint is dropped.
            m_settings->site.defaultValue = defaultSiteUrl(environment);
            // The default is replaced before the reset; in the opposite order the reset would fall
            // back to the previous environment's URL.
            m_settings->site.resetToDefault();
            m_settings->sessionsApiEndpointUrl.defaultValue = defaultSessionsApiUrl(environment);
            m_settings->sessionsApiEndpointUrl.resetToDefault();
            m_settings->monitoringUrl.defaultValue = defaultMonitoringUrl(environment);
            m_settings->monitoringUrl.resetToDefault();
        }
    }
    // Hides without calling accept(), so the accepted signal is not emitted.
    hide();
}

// Reloading discards the edits and the pending choice at once instead of leaving them in the
// hidden controls until the next show.
void DeveloperSettingsDialog::onCancelClicked()
{
    loadFromSettings();
    hide();
}
