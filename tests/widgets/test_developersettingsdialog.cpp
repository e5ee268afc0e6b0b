// The developer settings dialog: edits stay in the controls until OK; picking an environment
// drops the stored endpoints so that the new environment's defaults apply at once.
#include "widgets/developersettingsdialog.h"

#include "core/appsettings.h"

#include "support/testmain.h"
#include "widgetfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>

// Each test works on its own AppSettings, backed by an ini file in the temporary folder. The
// dialogs are locals holding a raw pointer to it, so they are gone before cleanup() destroys the
// settings.
class TestDeveloperSettingsDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<AppSettings> m_settings;

    // Gives the object name by which child() finds the radio button. The switch has no default,
    // which lets the compiler warn about an enumerator without a case; the empty name is reached
    // only by a value outside the listed ones.
    static const char* buttonOf(Environment environment)
    {
        switch (environment) {
        case Environment::Production: return "prodEnvRadioButton";
        case Environment::Stage: return "stageEnvRadioButton";
        case Environment::Integration: return "intEnvRadioButton";
        case Environment::Development: return "devEnvRadioButton";
        case Environment::Custom: return "customEnvRadioButton";
        }
        return "";
    }

    // The order counts: the picking test compares this list with the order in which the update
    // signals arrive.
    QStringList endpointKeys() const
    {
        return { m_settings->site.key, m_settings->sessionsApiEndpointUrl.key, m_settings->monitoringUrl.key };
    }

    // Writes an explicit value under all three endpoint keys, so that a later contains() tells
    // whether the dialog removed them.
    void storeCustomEndpoints()
    {
        m_settings->environment.setValue(QStringLiteral("Custom"));
        m_settings->site.setValue(QStringLiteral("https://site.custom.invalid"));
        m_settings->sessionsApiEndpointUrl.setValue(QStringLiteral("https://sessions.custom.invalid/api"));
        m_settings->monitoringUrl.setValue(QStringLiteral("https://monitoring.custom.invalid"));
    }

private slots:
    void init()
    {
        // The file goes before the new AppSettings is built, or values stored by the previous test
        // would be read again. cleanup() has already destroyed the object that used it.
        QFile::remove(m_dir.filePath(QStringLiteral("settings.ini")));
        m_settings = std::make_unique<AppSettings>(m_dir.filePath(QStringLiteral("settings.ini")));
    }
    void cleanup() { m_settings.reset(); }

    void pickingAnEnvironmentStoresItAndDropsTheEndpoints_data()
    {
        QTest::addColumn<int>("environment");
        QTest::addColumn<QString>("stored");
        QTest::newRow("production") << int(Environment::Production) << "Custom";
        QTest::newRow("stage") << int(Environment::Stage) << "Custom";
        QTest::newRow("integration") << int(Environment::Integration) << "Custom";
        QTest::newRow("development") << int(Environment::Development) << "Custom";
        // Here the picked environment is already the stored one, so OK has no environment change
        // to report but still has endpoints to drop.
        QTest::newRow("the stored one") << int(Environment::Stage) << "Stage";
    }
    void pickingAnEnvironmentStoresItAndDropsTheEndpoints()
    {
        QFETCH(int, environment);
        QFETCH(QString, stored);
        const auto picked = Environment(environment);
        storeCustomEndpoints();
        // Only the environment is overwritten. The custom endpoints stay in place, which gives a
        // "Stage" store whose URLs are not Stage's defaults.
        if (stored != QLatin1String("Custom"))
            m_settings->environment.setValue(stored);
        DeveloperSettingsDialog dialog(m_settings.get());
        dialog.show();
        // The spy is created after the preparation, so the signals of the stores above are not
        // counted.
        QSignalSpy updates(m_settings.get(), &AppSettings::settingUpdated);
        // If the button is checked already, click() still emits clicked() but toggled() stays
        // silent. The row "the stored one" therefore needs a dialog that reacts to the click
        // itself.
        child<QRadioButton>(&dialog, buttonOf(picked))->click();
        QCOMPARE(child<QLineEdit>(&dialog, "siteLineEdit")->text(), defaultSiteUrl(picked));
        QCOMPARE(updates.size(), 0); // nothing before OK
        child<QPushButton>(&dialog, "okButton")->click();
        QVERIFY(!dialog.isVisible());

        QStringList keys;
        // The first argument of settingUpdated is the key of the changed setting.
        for (const QList<QVariant>& update : updates)
            keys.append(update.first().toString());
        // Picking production over the stored "Custom" gives four keys, the environment first and
        // then the three endpoints. Picking Stage over "Stage" gives the three endpoints alone.
        const QStringList expected = stored == environmentToString(picked)
            ? endpointKeys()
            : QStringList { m_settings->environment.key } + endpointKeys();
        QCOMPARE(keys, expected);
        QCOMPARE(m_settings->environment.value(), environmentToString(picked));
        // The keys must be removed, not filled with the default URLs. The values read below then
        // come from the defaults of the picked environment.
        for (const QString& key : endpointKeys())
            QVERIFY2(!m_settings->contains(key), qPrintable(key));
        QCOMPARE(m_settings->site.value(), defaultSiteUrl(picked));
        QCOMPARE(m_settings->sessionsApiEndpointUrl.value(), defaultSessionsApiUrl(picked));
        QCOMPARE(m_settings->monitoringUrl.value(), defaultMonitoringUrl(picked));
    }

    void typingSelectsCustomAndOkStoresTheTexts()
    {
        DeveloperSettingsDialog dialog(m_settings.get());
        dialog.show();
        // Nothing is stored yet, so the dialog opens on the default environment, production.
        QVERIFY(child<QRadioButton>(&dialog, "prodEnvRadioButton")->isChecked());
        auto* site = child<QLineEdit>(&dialog, "siteLineEdit");
        // With the whole text selected, the first typed character replaces the default URL instead
        // of being added to it.
        site->selectAll();
        QTest::keyClicks(site, QStringLiteral("https://typed.invalid"));
        QVERIFY(child<QRadioButton>(&dialog, "customEnvRadioButton")->isChecked());
        child<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(m_settings->environment.value(), QStringLiteral("Custom"));
        QCOMPARE(m_settings->site.value(), QStringLiteral("https://typed.invalid"));
        // The untouched fields showed production's defaults, which the setters skip as equal.
        QVERIFY(!m_settings->contains(m_settings->sessionsApiEndpointUrl.key));

        // Production afterwards overwrites the fields with its defaults.
        dialog.show();
        // The extra character makes the field differ from what was stored, and the click on
        // production has to discard it. The same dialog object is used again after OK, so this
        // also covers reopening it.
        QTest::keyClicks(site, QStringLiteral("x"));
        child<QRadioButton>(&dialog, "prodEnvRadioButton")->click();
        QCOMPARE(site->text(), defaultSiteUrl(Environment::Production));
    }

    // Edits three kinds of control, cancels, and checks that the hidden dialog is back at the
    // stored state. The theme box is covered indirectly: were index 2 still selected, the final OK
    // would store another theme and raise an update.
    void cancelReloadsTheStoredValues()
    {
        DeveloperSettingsDialog dialog(m_settings.get());
        dialog.show();
        child<QCheckBox>(&dialog, "darkModeCheckBox")->setChecked(true);
        child<QRadioButton>(&dialog, "stageEnvRadioButton")->click();
        child<QComboBox>(&dialog, "themeComboBox")->setCurrentIndex(2);
        child<QPushButton>(&dialog, "cancelButton")->click();
        QVERIFY(!dialog.isVisible());
        QVERIFY(!child<QCheckBox>(&dialog, "darkModeCheckBox")->isChecked());
        QVERIFY(child<QRadioButton>(&dialog, "prodEnvRadioButton")->isChecked());
        QCOMPARE(child<QLineEdit>(&dialog, "siteLineEdit")->text(), defaultSiteUrl(Environment::Production));
        // Watches only the OK of the reopened dialog; zero updates means that no cancelled edit
        // survived in a control.
        QSignalSpy updates(m_settings.get(), &AppSettings::settingUpdated);
        dialog.show();
        child<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(updates.size(), 0);
    }

    // An empty theme means that none is stored, in which case the setting reads "pellar".
    // "midnight" is not among the built-in entries.
    void okWithoutEditsWritesNothing_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QString>("theme");
        QTest::newRow("defaults") << false << "";
        QTest::newRow("stored custom") << true << "";
        QTest::newRow("built-in theme") << false << "vindle";
        QTest::newRow("unknown theme") << true << "midnight";
    }
    void okWithoutEditsWritesNothing()
    {
        QFETCH(bool, custom);
        QFETCH(QString, theme);
        if (custom)
            storeCustomEndpoints();
        if (!theme.isEmpty())
            m_settings->theme.setValue(theme);
        // These two are set before the dialog is built, so that loading them into the controls and
        // pressing OK must come out as no change.
        m_settings->accessToken.setValue(QStringLiteral("secret-token"));
        m_settings->saveMainWindowGeometry.setValue(true);
        DeveloperSettingsDialog dialog(m_settings.get());
        QSignalSpy updates(m_settings.get(), &AppSettings::settingUpdated);
        dialog.show();
        auto* themes = child<QComboBox>(&dialog, "themeComboBox");
        // The theme name is kept as the entry's data, apart from the text shown to the user.
        QCOMPARE(themes->currentData().toString(), m_settings->theme.value());
        QCOMPARE(child<QLineEdit>(&dialog, "accessTokenLineEdit")->echoMode(), QLineEdit::Password);
        child<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(updates.size(), 0);
        QCOMPARE(m_settings->theme.value(), theme.isEmpty() ? QStringLiteral("pellar") : theme);
        // Three entries are built in. An unknown stored name gets a fourth, so that OK can keep it
        // instead of replacing it with a built-in theme.
        QCOMPARE(themes->count(), theme == QLatin1String("midnight") ? 4 : 3);
    }

    void themeEntryStoresItsNameNotItsText()
    {
        DeveloperSettingsDialog dialog(m_settings.get());
        dialog.show();
        auto* themes = child<QComboBox>(&dialog, "themeComboBox");
        // Stands in for a translation: entry 1 now shows a text that is no theme name. If the
        // dialog stored the text, the last comparison would fail.
        themes->setItemText(1, QStringLiteral("Pellar (translated)"));
        // Entry 0 is stored first because "pellar" is the default. Choosing entry 1 straight away
        // would be no change and prove nothing.
        themes->setCurrentIndex(0);
        child<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(m_settings->theme.value(), QStringLiteral("xqz"));
        dialog.show();
        themes->setCurrentIndex(1);
        child<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(m_settings->theme.value(), QStringLiteral("pellar"));
    }

    void unknownStoredEnvironmentDoesNotEndTheConsole()
    {
        // Written by its raw key, so that a name belonging to no Environment value gets into the
        // store.
        m_settings->setValue(QStringLiteral("Environment"), QStringLiteral("Moon"));
        DeveloperSettingsDialog dialog(m_settings.get());
        dialog.show();
        // An unknown name must not be mapped to some environment: no button is checked, and OK
        // then leaves the stored string alone.
        for (Environment environment : { Environment::Production, Environment::Stage, Environment::Integration,
                 Environment::Development, Environment::Custom })
            QVERIFY(!child<QRadioButton>(&dialog, buttonOf(environment))->isChecked());
        child<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(m_settings->value(QStringLiteral("Environment")).toString(), QStringLiteral("Moon"));
    }
};

HALVARD_TEST_MAIN(TestDeveloperSettingsDialog)
#include "test_developersettingsdialog.moc"
