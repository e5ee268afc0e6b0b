#include "app/applicationservices.h"
#include "app/appsettings.h"
#include "app/languagecontroller.h"
#include "theme/themecontroller.h"
#include "theme/themekey.h"

#include "support/logcapture.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

class TestApplicationServices : public QObject
{
    Q_OBJECT

private:
    QString m_updaterIni = QCoreApplication::applicationDirPath() + QStringLiteral("/wpx-updater.ini");

    void resetDataFolder()
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).removeRecursively();
    }

private slots:
    void init() { resetDataFolder(); }
    void cleanup()
    {
        QFile::remove(m_updaterIni);
        freshDataFolder = false;
    }

    void initSettingsCreatesTheDataFolderAndStore()
    {
        ApplicationServices services;
        TestSupport::LogCapture log;
        services.initSettings();
        QVERIFY(QFileInfo(services.dataPath).isDir());
        QCOMPARE(services.dataPath, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
        QVERIFY(services.settings);
        QVERIFY(log.contains(QStringLiteral("Application data path:")));
        services.settings->language.setValue(QStringLiteral("de-DE"));
        services.settings.reset();
        QVERIFY(QFile::exists(services.dataPath + QStringLiteral("/settings.ini")));
    }

    void freshDataFolderTakesTheInstallerId()
    {
        QFile ini(m_updaterIni);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nURL=\"https://h.invalid/?installationId=0f8fad5b-d9cb-469f-a165-70867728950e\"\n");
        ini.close();

        {
            ApplicationServices services;
            services.initSettings(); // not a fresh folder: the installer's id is not taken
            QCOMPARE(services.settings->installationId.value(), QString());
        }
        resetDataFolder();
        freshDataFolder = true;
        ApplicationServices services;
        services.initSettings();
        QCOMPARE(services.settings->installationId.value(), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
        services.initInstallationId();
        QCOMPARE(services.settings->installationId.value(), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    }

    void installationIdIsKeptOrReplaced_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("valid") << "0f8fad5b-d9cb-469f-a165-70867728950e" << true;
        QTest::newRow("braces") << "{0f8fad5b-d9cb-469f-a165-70867728950e}" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("garbage") << "not-a-uuid" << false;
        QTest::newRow("null") << "00000000-0000-0000-0000-000000000000" << false;
        QTest::newRow("unknown version") << "0f8fad5b-d9cb-069f-a165-70867728950e" << false;
    }
    void installationIdIsKeptOrReplaced()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        ApplicationServices services;
        services.initSettings();
        services.settings->installationId.setValue(stored);
        services.initInstallationId();
        const QString now = services.settings->installationId.value();
        if (kept) {
            QCOMPARE(now, stored);
        } else {
            QVERIFY(now != stored);
            const QUuid id = QUuid::fromString(now);
            QVERIFY(!id.isNull());
            QCOMPARE(id.version(), QUuid::Random);
            QVERIFY(!now.startsWith(QLatin1Char('{')));
        }
    }

    // The context's theme follows the stored dark-mode flag and the language the stored code.
    void languageAndThemeFollowTheSettings()
    {
        ApplicationServices services;
        services.initSettings();
        services.settings->language.setValue(QStringLiteral("it-IT"));
        services.settings->darkModeEnabled.setValue(true);
        TestSupport::LogCapture log;
        services.initLanguage();
        services.initTheme();
        QCOMPARE(services.languageController->language(), Language::ItIt);
        QVERIFY(log.indexOf(QStringLiteral("Using Pellar theme as default"))
                < log.indexOf(QStringLiteral("new layer added, type=Dark, layers=1")));
        QCOMPARE(services.themeController->color(ThemeKey::ButtonBackground), QColor(Qt::white));
        services.themeController->setDarkModeEnabled(false);
        QCOMPARE(services.themeController->color(ThemeKey::ButtonBackground), QColor(Qt::black));
        services.settings->language.setValue(QStringLiteral("en-US"));
        QCOMPARE(services.languageController->language(), Language::EnUs);
    }

    void graphicsApiHasAName()
    {
        const QStringList names = {"Software", "OpenVG", "OpenGL", "Direct3D11", "Vulkan", "Metal", "Null", "Unknown"};
        QVERIFY(names.contains(graphicsApiName()));
    }
};

HALVARD_TEST_MAIN(TestApplicationServices)
#include "test_applicationservices.moc"
