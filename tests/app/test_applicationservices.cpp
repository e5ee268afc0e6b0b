/*
 * Exercises ApplicationServices step by step: a test puts one on the stack, calls initSettings()
 * before any other step on it, stores the values it needs, then runs single init steps or the
 * whole start() and checks the resulting objects, log lines and opened URLs. The configuration
 * folder is deleted before each test, so stored settings do not carry over. Other state belongs to
 * the process and outlives a test: the application version, the runtime and its runtimeInitialized
 * flag, URL handlers, registered fonts and the remote logger. That is why tests save, shut down or
 * unset such things by hand, and why the order of the last test matters.
 */
#include "app/applicationservices.h"
#include "core/appsettings.h"
#include "core/datadirectory.h"
#include "core/environment.h"
#include "core/ipcserver.h"
#include "core/languagecontroller.h"
#include "core/logattributes.h"
#include "core/platformutils.h"
#include "core/proxycredentialsbroker.h"
#include "core/remotelogger.h"
#include "core/updater.h"
#include "login/icredentialstorage.h"
#include "login/logintokenstore.h"
#include "login/proxyauthenticator.h"
#include "mainwindow/consoleprocess.h"
#include "mainwindow/mainwindow.h"
#include "runtime/jqvruntime.h"
#include "theme/themecontroller.h"
#include "theme/themekey.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"
#include "webconsole/zeruvev.h"
#include "widgets/developersettingsdialog.h"
#include "widgets/dialogfactory.h"
#include "widgets/settingsdialog.h"

#include "support/dialoganswerer.h"
#include "support/logcapture.h"
#include "support/recordsink.h"
#include "support/testhttpserver.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QJsonObject>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

// Receives the URLs that the code under test opens in the browser.
class UrlSink : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // QDesktopServices finds this slot at run time by the name "open" given to setUrlHandler(), so
    // it has to stay a slot that takes one QUrl. A rename would still compile.
    void open(const QUrl& url) { urls << url; }
};

// Qt Test runs the private slots in the order of declaration, takes the rows for a test from the
// slot with the same name plus _data, and calls init() and cleanup() around each row.
class TestApplicationServices : public QObject
{
    Q_OBJECT

private:
    // The initializer needs an existing application object, because applicationDirPath() is only
    // known from then on.
    QString m_updaterIni = QCoreApplication::applicationDirPath() + QStringLiteral("/wpx-updater.ini");

    // Deletes the same folder that initSettings() creates and reports as dataPath. A folder that
    // does not exist yet is no error.
    void resetDataFolder()
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).removeRecursively();
    }

private slots:
    // Runs before each data row too, so a site or an installation id stored by one row is gone
    // when the next row starts.
    void init() { resetDataFolder(); }
    void cleanup()
    {
        // Removed here and not in the test that writes it, because a failing check returns from
        // the test at once while cleanup() still runs. For tests that wrote no such file the call
        // just returns false.
        QFile::remove(m_updaterIni);
        // The flag is shared by the process and not held by one ApplicationServices, so it is put
        // back to false for the next test.
        freshDataFolder = false;
    }

    // The runtime starts once with the console's names; its version numbers come from the
    // application version only when that has four parts.
    void runtimeStartsOnceWithTheApplicationVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("runtimeVersion");
        QTest::newRow("four parts") << "1.16.3.76" << "1.16.3.76";
        // The text still splits into four parts, so a version is set; the part "x" counts as 0.
        QTest::newRow("a part that is no number") << "1.x.3.76" << "1.0.3.76";
        QTest::newRow("three parts") << "1.16.3" << "";
        // Splitting gives "1", "", "3", "76" and "5", which is five parts, so no version is set.
        // If empty parts were dropped, four would remain and the runtime would wrongly get
        // 1.3.76.5.
        QTest::newRow("empty part kept") << "1..3.76.5" << "";
    }
    void runtimeStartsOnceWithTheApplicationVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, runtimeVersion);
        const QString previous = QCoreApplication::applicationVersion();
        // Has to come before initRuntime(), which hands the version to the runtime during its one
        // initialization.
        QCoreApplication::setApplicationVersion(version);
        TestSupport::LogCapture log;
        initRuntime();
        QVERIFY(runtimeInitialized);
        QVERIFY(log.contains(QStringLiteral("Initializing JQV Runtime")));
        const JQVStringW* name = JQVGetAppLongNameW();
        QVERIFY(name && *name);
        QCOMPARE(QString::fromUtf16((*name)->chars()), QStringLiteral("Wendrel"));
        QCOMPARE(QString::fromUtf16((*JQVGetAppShortNameW())->chars()), QStringLiteral("WZR"));
        // The getter returns a pointer to a string handle, and the handle itself is null when no
        // version was set. That case becomes a null QString, which compares equal to the empty
        // text in the rows.
        const JQVStringW* versionText = JQVGetAppVersionW();
        QCOMPARE(*versionText ? QString::fromUtf16((*versionText)->chars()) : QString(), runtimeVersion);

        // Emptied so that the exact list comparison below proves the second call logs its refusal
        // and nothing else, with the flag still set.
        log.clear();
        initRuntime();
        QVERIFY(runtimeInitialized);
        QCOMPARE(log.messages(),
            QStringList { QStringLiteral("Trying to re-initialize JQV Runtime, which is not allowed") });

        // The next row needs a real initialization again, so the runtime is shut down and the flag
        // that records it is cleared together. Clearing only one of them would leave the two out
        // of step.
        JQVRuntimeShutdown();
        runtimeInitialized = false;
        QCoreApplication::setApplicationVersion(previous);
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
        // Destroying the settings object first makes sure that a write it still holds back has
        // reached the disk before the file is looked for. dataPath belongs to the services and
        // stays valid.
        services.settings.reset();
        QVERIFY(QFile::exists(services.dataPath + QStringLiteral("/settings.ini")));
    }

    // A start in an empty data folder takes the installation id that the installer left; a folder
    // with data keeps its own.
    void freshDataFolderTakesTheInstallerId_data()
    {
        QTest::addColumn<bool>("existingData");
        QTest::addColumn<bool>("taken");
        QTest::newRow("fresh folder") << false << true;
        QTest::newRow("folder with data") << true << false;
    }
    void freshDataFolderTakesTheInstallerId()
    {
        QFETCH(bool, existingData);
        QFETCH(bool, taken);
        QFile ini(m_updaterIni);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The id is only a query parameter inside the URL value, so initInstallationId() has to
        // cut it out of there. The file is closed before the services run, so that they read its
        // full content.
        ini.write("[General]\nURL=\"https://h.invalid/?installationId=0f8fad5b-d9cb-469f-a165-70867728950e\"\n");
        ini.close();
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        // An empty Logs folder is enough to make the data folder count as used. It has to be made
        // before initSettings(), which creates the data folder itself.
        if (existingData) {
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/Logs")));
        }

        ApplicationServices services;
        services.initSettings();
        services.initInstallationId();
        const QString id = services.settings->installationId.value();
        // For the folder with data this expects a different id, and the next check makes sure that
        // a valid one was generated instead of none.
        QCOMPARE(id == QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"), taken);
        QVERIFY(!QUuid::fromString(id).isNull());
    }

    void installationIdIsKeptOrReplaced_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("valid") << "0f8fad5b-d9cb-469f-a165-70867728950e" << true;
        // QUuid parses the text with or without braces, and an accepted id stays exactly as
        // stored; the braces are not stripped.
        QTest::newRow("braces") << "{0f8fad5b-d9cb-469f-a165-70867728950e}" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("garbage") << "not-a-uuid" << false;
        QTest::newRow("null") << "00000000-0000-0000-0000-000000000000" << false;
        // The third group starts with 0 where a random UUID has 4. The text parses to a UUID that
        // is not null, so only a check of its version can reject it.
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
            // A replacement is a random UUID written without braces, which QUuid::toString() adds
            // unless told otherwise.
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
        // The default theme has to be in place before the dark layer goes on top of it. The color
        // checks below then show both states: white with the layer, black once dark mode is off.
        QVERIFY(log.indexOf(QStringLiteral("Using Pellar theme as default"))
                < log.indexOf(QStringLiteral("new layer added, type=Dark, layers=1")));
        QCOMPARE(services.themeController->color(ThemeKey::ButtonBackground), QColor(Qt::white));
        services.themeController->setDarkModeEnabled(false);
        QCOMPARE(services.themeController->color(ThemeKey::ButtonBackground), QColor(Qt::black));
        // No second initLanguage() follows, so this passes only if the controller reacts to a
        // change of the stored setting.
        services.settings->language.setValue(QStringLiteral("en-US"));
        QCOMPARE(services.languageController->language(), Language::EnUs);
    }

    void startChecksTheSite_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("stickyUrl");
        QTest::addColumn<bool>("started");
        QTest::newRow("default site") << "https://console.production.invalid"
                                      << "" << true;
        // The launch URL may be on another host than the stored site, as long as that host is
        // accepted too: here the site is on production.invalid and the launch URL on
        // stage.invalid.
        QTest::newRow("launch URL on the site") << "https://console.production.invalid"
                                                << "https://console.stage.invalid/session?id=1" << true;
        QTest::newRow("foreign site") << "https://console.example.com"
                                      << "" << false;
        // This host ends with the text "production.invalid" but has no dot before it. A plain
        // comparison of endings would accept it, so the check must respect the borders between
        // host labels.
        QTest::newRow("look-alike site") << "https://evilproduction.invalid"
                                         << "" << false;
        QTest::newRow("empty site") << ""
                                    << "" << false;
        // The stored site is valid here, so the refusal comes from the launch URL alone; start()
        // has to check both.
        QTest::newRow("foreign launch URL") << "https://console.production.invalid"
                                            << "https://example.com/x" << false;
    }
    void startChecksTheSite()
    {
        QFETCH(QString, site);
        QFETCH(QString, stickyUrl);
        QFETCH(bool, started);
        ApplicationServices services;
        services.initSettings();
        services.initLanguage();
        services.initTheme();
        services.settings->site.setValue(site);
        services.stickyUrl = QUrl(stickyUrl);
        // Created before start(), so that the error box of a refused start gets its answer and
        // does not wait for a user.
        TestSupport::DialogAnswerer answerer;
        QCOMPARE(services.start(), started);
        // The two settings dialogs exist, hidden and without a parent, only in a started console;
        // a refused start leaves no IPC server, keyboard client or window behind either.
        QCOMPARE(bool(services.developerSettingsDialog), started);
        QCOMPARE(bool(services.settingsDialog), started);
        QCOMPARE(bool(services.ipcServer), started);
        QCOMPARE(bool(services.ipcApiController), started);
        QCOMPARE(bool(services.keyboardClient), started);
        QCOMPARE(bool(services.mainWindow), started);
        QCOMPARE(bool(services.sessionManager), started);
        if (started) {
            // A successful start shows no message box at all, while a refused one shows exactly
            // one, checked below.
            QVERIFY(answerer.seen().isEmpty());
            QVERIFY(!services.developerSettingsDialog->isVisible() && !services.developerSettingsDialog->parent());
            QVERIFY(!services.settingsDialog->isVisible() && !services.settingsDialog->parent());
            return;
        }
        QCOMPARE(answerer.seen().size(), 1);
        const auto box = answerer.seen().first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QApplication::applicationDisplayName());
        QCOMPARE(box.text, QStringLiteral("Invalid site URL detected, please check your settings."));
    }

    void registrationFlowsOpenTheSite_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("opened");
        QTest::newRow("registration") << true << "https://console.production.invalid"
                                      << "https://console.production.invalid/ridivav-zeruvev/finish-installation";
        QTest::newRow("unregistration") << false << "https://console.production.invalid"
                                        << "https://console.production.invalid/ridivav-zeruvev/uninstalled";
        // The path is appended to the stored site as it is, so a site that ends in a slash gives a
        // double slash in the opened URL.
        QTest::newRow("trailing slash kept") << true << "https://console.stage.invalid/"
                                             << "https://console.stage.invalid//ridivav-zeruvev/finish-installation";
        QTest::newRow("foreign site") << true << "https://example.com"
                                      << "";
        QTest::newRow("not https") << false << "file:///tmp/x"
                                   << "";
    }
    void registrationFlowsOpenTheSite()
    {
        QFETCH(bool, registration);
        QFETCH(QString, site);
        QFETCH(QString, opened);
        UrlSink browser;
        // The handler also covers http and file, though neither should ever be opened. Without it,
        // a URL wrongly let through would go to the desktop's own programs and the list here would
        // stay empty, so the test would pass.
        for (const QString& scheme : { QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file") })
            QDesktopServices::setUrlHandler(scheme, &browser, "open");
        ApplicationServices services;
        services.initSettings();
        services.settings->site.setValue(site);
        TestSupport::LogCapture log;
        if (registration)
            services.runRegistrationFlow();
        else
            services.runUnregistrationFlow();
        // Done before the checks, since a failing check returns at once and would skip it.
        for (const QString& scheme : { QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file") })
            QDesktopServices::unsetUrlHandler(scheme);

        // Both log lines are expected for refused sites as well; a refusal only leaves out the
        // opening of the browser.
        QVERIFY(log.contains(registration ? QStringLiteral("Adding sticky cookie to the default browser")
                                          : QStringLiteral("Removing sticky cookie from the default browser")));
        QVERIFY(log.contains(QStringLiteral("Sticky URL:")));
        if (opened.isEmpty()) {
            QVERIFY(browser.urls.isEmpty());
        } else {
            QCOMPARE(browser.urls.size(), 1);
            QCOMPARE(browser.urls.first().toString(), opened);
        }
    }

    // The broker is built on the dialog factory and the stored credentials, and goes first at the
    // end: a handle that outlives the context answers no challenge.
    void proxyAuthenticationLoadsStoredCredentialsAndEndsFirst()
    {
        // Declared outside the inner block so that the handle is still there after the services
        // are destroyed.
        std::shared_ptr<IProxyCredentialsBroker::Client> client;
        {
            ApplicationServices services;
            services.initSettings();
            services.initLanguage();
            services.initTheme();
            services.initDialogFactory();
            QVERIFY(services.dialogFactory);
            QVERIFY(services.credentialStorage == nullptr);
            // Written before the broker exists, as a previous run would have.
            services.initProxyAuthentication();
            QVERIFY(services.credentialStorage);
            QVERIFY(services.credentialStorage->write(ProxyAuthenticator::kCredentialsKey, L"stored-user", L"stored-pw"));
            services.initProxyAuthentication();
            client = services.proxyAuthenticator->registerClient(QStringLiteral("RemoteLogger"));
            QVERIFY(client->requestCredentials(QStringLiteral("proxy"), 3128, QString(), QString(), QString()));
            QCOMPARE(client->user(), QStringLiteral("stored-user"));
            QCOMPARE(client->password(), QStringLiteral("stored-pw"));
        }
        // With the services gone the request fails, and the user name handed out before is
        // cleared, not kept.
        QVERIFY(!client->requestCredentials(QStringLiteral("proxy"), 3128, QString(), QString(), QString()));
        QCOMPARE(client->user(), QString());
    }

    // Values that Qt Quick 6.4 was seen to report for each setting, before any window exists.
    void graphicsApiNames_data()
    {
        QTest::addColumn<QByteArray>("requested");
        QTest::addColumn<QString>("name");
        QTest::newRow("not set") << QByteArray() << "OpenGL";
        QTest::newRow("vulkan") << QByteArray("vulkan") << "Vulkan";
        QTest::newRow("null") << QByteArray("null") << "Null";
        QTest::newRow("d3d11") << QByteArray("d3d11") << "Direct3D11";
        QTest::newRow("d3d") << QByteArray("d3d") << "Direct3D11";
        QTest::newRow("metal") << QByteArray("metal") << "Metal";
        QTest::newRow("gl") << QByteArray("gl") << "OpenGL";
        QTest::newRow("opengl") << QByteArray("opengl") << "OpenGL";
        // A value that is not recognized gives the default name OpenGL, not an error or "Unknown".
        // The match is exact, so "VULKAN" in the next row ends the same way.
        QTest::newRow("unknown value") << QByteArray("d3d12") << "OpenGL";
        QTest::newRow("case matters") << QByteArray("VULKAN") << "OpenGL";
    }
    void graphicsApiNames()
    {
        QFETCH(QByteArray, requested);
        QFETCH(QString, name);
        QCOMPARE(graphicsApiName(requested), name);
    }

    // The name agrees with what Qt Quick itself reports in this process.
    void graphicsApiNameAgreesWithQtQuick()
    {
        static const QMap<QSGRendererInterface::GraphicsApi, QString> quickNames {
            { QSGRendererInterface::OpenGL, QStringLiteral("OpenGL") },
            { QSGRendererInterface::Vulkan, QStringLiteral("Vulkan") },
            { QSGRendererInterface::Null, QStringLiteral("Null") },
            { QSGRendererInterface::Direct3D11, QStringLiteral("Direct3D11") },
            { QSGRendererInterface::Metal, QStringLiteral("Metal") },
        };
        // The names are written out in this test, so Qt Quick's answer is compared with an
        // independent table. An API missing from the table reads as "Unknown".
        QCOMPARE(graphicsApiName(), quickNames.value(QQuickWindow::graphicsApi(), QStringLiteral("Unknown")));
    }

    // With the family installed (fonts-lato), the console registers none of its own files; they
    // still load when a system lacks it.
    void systemLatoIsUsedBeforeTheCompiledInFiles()
    {
        QVERIFY2(QFontDatabase::hasFamily(QStringLiteral("Lato")), "fonts-lato is not installed");
        loadApplicationFonts();
        // Font ids count up from 0, so an empty family list for id 0 means that
        // loadApplicationFonts() registered nothing.
        QVERIFY(QFontDatabase::applicationFontFamilies(0).isEmpty());
        // Called directly, which skips the test for an installed family. The fonts are removed
        // again afterwards so that later tests see only the system's.
        QCOMPARE(registerCompiledInFonts(), 17);
        QVERIFY(QFontDatabase::applicationFontFamilies(0).value(0).startsWith(QStringLiteral("Lato")));
        QVERIFY(QFontDatabase::removeAllApplicationFonts());
    }

    // The start record carries exactly its six attributes, in order, with the values of this run.
    void startRecordCarriesItsSixAttributes()
    {
        const QString previousVersion = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.16.3.76"));
        ApplicationServices services;
        services.initSettings();
        TestSupport::RecordSink sink;
        TestSupport::LogCapture log(true);
        QVERIFY(services.start());
        QCoreApplication::setApplicationVersion(previousVersion);
        // A start may leave the runtime initialized, and a second initialization is refused, so it
        // is shut down here for later starts in this process.
        if (runtimeInitialized) {
            JQVRuntimeShutdown();
            runtimeInitialized = false;
        }
        Logging::Attributes record;
        for (const TestSupport::LogLine& line : log.lines()) {
            auto [text, attributes] = Logging::extractAttributes(line.message);
            // Other lines may carry attributes too; the start record is known by having
            // ApplicationEvent as its first one.
            if (!attributes.isEmpty() && attributes.first().first == Logging::Attr::ApplicationEvent) {
                QCOMPARE(line.type, QtInfoMsg);
                QVERIFY(text.isEmpty());
                record = attributes;
            }
        }
        const Logging::Attributes expected {
            { QStringLiteral("ApplicationEvent"), QStringLiteral("Started") },
            { QStringLiteral("InstallationType"), installationTypeName(installationType()) },
            { QStringLiteral("OsVersion"), QString::fromLatin1(Utils::Platform::osVersion()) },
            { QStringLiteral("ApplicationVersion"), QStringLiteral("1.16.3.76") },
            { QStringLiteral("Architecture"), QStringLiteral("x64") },
            { QStringLiteral("GraphicsApi"), graphicsApiName() },
        };
        // Compares whole lists, so a missing, extra or reordered attribute fails.
        QCOMPARE(record, expected);
        // Some expected values come from the same functions as the record, so an empty result
        // would match on both sides; this loop catches that.
        for (const auto& [key, value] : record)
            QVERIFY2(!value.isEmpty(), qPrintable(key));
        // Through the console's handler, the uploaded record carries them as its members.
        QJsonObject uploaded;
        for (const QJsonObject& candidate : sink.records) {
            if (candidate.value(Logging::Attr::ApplicationEvent).toString() == Logging::Attr::Started)
                uploaded = candidate;
        }
        for (const auto& [key, value] : expected)
            QCOMPARE(uploaded.value(key).toString(), value);
    }
    // A stored sign-in's home page load is issued by the start itself, not left queued behind the
    // window's first paint and the web engine's own start-up work.
    void storedSignInLoadsTheHomePageDuringTheStart()
    {
        ApplicationServices services;
        services.initSettings();
        const QString token = TestSupport::makeSignInToken(QStringLiteral("en_US"));
        // Saved before start(), because the start itself reads the token to decide which page to
        // load.
        QVERIFY(LoginTokenStore(services.settings.get()).saveAccessToken(token));
        QVERIFY(services.start());
        if (runtimeInitialized) {
            JQVRuntimeShutdown();
            runtimeInitialized = false;
        }
        const QPointer<Zeruvev> console = services.mainWindow->activeZeruvev();
        QVERIFY(console && console->widget);
        // requestedUrl() is set as soon as a load is issued, before any reply. No event loop runs
        // between start() and this line, so a load that was only queued would leave it empty and
        // fail the host check.
        const QUrl requested = console->widget->view()->page()->requestedUrl();
        QCOMPARE(requested.host(), QUrl(services.settings->site.value()).host());
        QCOMPARE(QUrlQuery(requested).queryItemValue(QStringLiteral("vrm-token")), token);
    }

    // Last: the process-wide remote logger it starts lives until the application ends. The update
    // takes the console's close road: the window closes and goes, the IPC server stops, and the
    // remote logger's final upload carries what is still queued before the event loop ends.
    void readyToUpdateTakesTheCloseRoad()
    {
        TestSupport::TestHttpServer monitoring;
        QVERIFY(monitoring.listen());
        monitoring.setHandler([](const TestSupport::HttpRequest&) { return TestSupport::HttpResponse::json("{}"); });
        qputenv("HLVD_DEVELOPER_MODE", "1");
        ApplicationServices services;
        services.initSettings();
        services.settings->monitoringUrl.setValue(monitoring.url().toString());
        services.settings->monitoringApiKey.setValue(QStringLiteral("test-api-key"));
        // The monitoring URL and key are stored first, so that the logger starts with the test
        // server as its target.
        Logging::initRemoteLogger(services.dataPath, services.settings.get(), nullptr);
        QVERIFY(Logging::remoteLogger());
        QVERIFY(services.start());
        if (runtimeInitialized) {
            JQVRuntimeShutdown();
            runtimeInitialized = false;
        }
        QVERIFY(services.ipcServer->isListening());
        Logging::remoteLogger()->feed(QJsonObject { { "Severity", "Info" }, { "Category", "App" },
            { "Message", "queued before the update" }, { "Timestamp", "1700000000000" } });
        TestSupport::LogCapture log;
        bool timedOut = false;
        QTimer guard;
        guard.setSingleShot(true);
        // Ends a shutdown that hangs, so that the test fails instead of blocking. The flag tells
        // this case apart from another exit with a nonzero code.
        connect(&guard, &QTimer::timeout, [&timedOut] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        guard.start(TestSupport::scaledTimeout(60000));
        // A quit that an earlier window queued must not end the loop below: run it while none runs.
        QCoreApplication::sendPostedEvents();
        // Raising the updater's signal directly starts the shutdown without a real download. Its
        // steps that need events finish inside exec(), which returns 0 on a normal quit and 1 when
        // the guard fires.
        emit services.updater->readyToUpdate();
        const int result = QCoreApplication::exec();
        Logging::setRemoteRecordSink(nullptr);
        qunsetenv("HLVD_DEVELOPER_MODE");
        QCOMPARE(result, 0);
        QVERIFY(!timedOut);
        QVERIFY(log.contains(QStringLiteral("Doing graceful shutdown before installing update")));
        QVERIFY(!services.mainWindow);
        // The window is gone but the server object still exists and has only stopped listening, so
        // it can be asked here.
        QVERIFY(!services.ipcServer->isListening());
        QCOMPARE(Logging::remoteLogger()->state(), Logging::RemoteLogger::State::Shutdown);
        bool uploaded = false;
        // The queued record may arrive in any of the uploads, together with other records, so all
        // request bodies are searched.
        for (const TestSupport::HttpRequest& request : monitoring.requests())
            uploaded = uploaded || request.body.contains("queued before the update");
        QVERIFY(uploaded);
    }
};

// The moc output is included below because the Q_OBJECT classes are defined in this source file
// and not in a header.
HALVARD_TEST_MAIN(TestApplicationServices)
#include "test_applicationservices.moc"
