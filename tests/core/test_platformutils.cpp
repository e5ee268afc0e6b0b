/*
 * Checks the platform helpers: frame thickness, OS version, URL handler registration, revealing a
 * file, folder compression results and the parsing of video controller properties. A registration
 * has two halves on disk, a settings record with the command line and a desktop entry, and the
 * tests change one half at a time to see when the query stops reporting it. That state outlives a
 * single test, so it is removed after each of them. Log output is captured where the messages are
 * part of the expected behaviour.
 */
#include "core/platformutils.h"
#include "core/winutils.h"

#include "platform/urlschemehandler.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

// Receives the URLs that the code under test opens.
class UrlSink : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // setUrlHandler() finds this slot by its name, so renaming it or changing its parameter breaks
    // the test at run time, not at compile time.
    void open(const QUrl& url) { urls << url; }
};

class TestPlatformUtils : public QObject
{
    Q_OBJECT

private:
    QString applicationPath() const { return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()); }

private slots:
    void initTestCase()
    {
        // No desktop session: file manager requests fall back to opening the folder.
        qputenv("DBUS_SESSION_BUS_ADDRESS", TestSupport::TestEnvironment::noSessionBusAddress());
    }

    // Runs after a failed test too, so the next one starts without a registration, which
    // registrationRoundTrip() checks first.
    void cleanup() { Utils::Platform::unregisterUrlHandler(); }

    // The thickness grows more slowly than the ratio: from 1.0 to 2.0 it goes from 8 to 13, not to
    // 16, so scaling the first value does not give the others.
    void resizeFrameThickness_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("thickness");
        QTest::newRow("1") << 1.0 << 8;
        QTest::newRow("1.25") << 1.25 << 9;
        QTest::newRow("1.5") << 1.5 << 11;
        QTest::newRow("1.75") << 1.75 << 12;
        QTest::newRow("2") << 2.0 << 13;
    }
    void resizeFrameThickness()
    {
        QFETCH(double, ratio);
        QFETCH(int, thickness);
        QCOMPARE(Utils::Platform::resizeFrameThickness(ratio), thickness);
    }

    void osVersionIsThreeNumbers()
    {
        const QByteArray version = Utils::Platform::osVersion();
        // The anchors reject a suffix or a fourth number; a mismatch prints the version that was
        // found.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(QString::fromLatin1(version)).hasMatch(),
            version.constData());
        QVERIFY(!Utils::Platform::isWindows8OrLater());
    }

    void registrationRoundTrip()
    {
        QVERIFY(!Utils::Platform::isUrlHandlerRegistered());
        TestSupport::LogCapture log;
        Utils::Platform::registerUrlHandler();
        QVERIFY(Utils::Platform::isUrlHandlerRegistered());
        QVERIFY(log.contains(QStringLiteral("registering protocol handler, command:")));
        QVERIFY(!log.contains(QStringLiteral("failed")));

        // The record uses the layout of a Windows protocol key, where the mere presence of "URL
        // Protocol" marks a scheme, so its value is not compared.
        const auto record = Utils::Platform::urlHandlerSettings();
        QCOMPARE(record->value(QStringLiteral(".")).toString(),
            QStringLiteral("Vantorel Pellar Ridivav Zeruvev URL handler"));
        QVERIFY(record->contains(QStringLiteral("URL Protocol")));
        // Built by concatenation because %1 must stay in the text as the placeholder for the URL.
        QCOMPARE(record->value(QStringLiteral("shell/open/command/.")).toString(),
            QLatin1Char('"') + applicationPath() + QStringLiteral("\" --url \"%1\""));

        const QString entryPath = Platform::UrlSchemeHandler::desktopEntryPath(QStringLiteral("tessalypellar"));
        QFile entry(entryPath);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.contains("MimeType=x-scheme-handler/tessalypellar;"));
        // The desktop entry takes the URL as %u where the record has %1; the closing newline shows
        // that nothing follows it.
        QVERIFY(text.contains(QByteArray("Exec=") + QFile::encodeName(applicationPath()) + " --url %u\n"));

        Utils::Platform::unregisterUrlHandler();
        QVERIFY(!Utils::Platform::isUrlHandlerRegistered());
        QVERIFY(!QFile::exists(entryPath));
        QVERIFY(!QFile::exists(Platform::UrlSchemeHandler::recordPath(QStringLiteral("tessalypellar"))));
    }

    void registeredCommandMustNameThisProgram_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("registered");
        const QString self = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
        const QString name = QFileInfo(self).fileName();
        // The two-argument arg() replaces in one pass, so the %1 put in for %2 stays literal, and
        // a percent sign in the path is not expanded again.
        QTest::newRow("this program, quoted")
            << QStringLiteral("\"%1\" --url \"%2\"").arg(self, QStringLiteral("%1")) << true;
        // Without quotes a command ends at its first space, so the expected result depends on
        // whether the path of the test program contains one.
        QTest::newRow("this program, unquoted") << self + QStringLiteral(" --url") << !self.contains(QLatin1Char(' '));
        // The file name matches but the folder does not: the whole path decides.
        QTest::newRow("same program elsewhere")
            << QStringLiteral("\"/other folder/%1\" --url \"%2\"").arg(name, QStringLiteral("%1")) << false;
        QTest::newRow("empty") << QString() << false;
    }
    void registeredCommandMustNameThisProgram()
    {
        QFETCH(QString, command);
        QFETCH(bool, registered);
        // Registering first puts the desktop entry in place, so the result depends on the
        // overwritten command alone.
        Utils::Platform::registerUrlHandler();
        Utils::Platform::urlHandlerSettings()->setValue(QStringLiteral("shell/open/command/."), command);
        QCOMPARE(Utils::Platform::isUrlHandlerRegistered(), registered);
    }

    // Leaves the settings record in place and removes the other half; both are needed. cleanup()
    // then unregisters with the entry already gone.
    void recordWithoutDesktopEntryIsNotARegistration()
    {
        Utils::Platform::registerUrlHandler();
        QVERIFY(QFile::remove(Platform::UrlSchemeHandler::desktopEntryPath(QStringLiteral("tessalypellar"))));
        QVERIFY(!Utils::Platform::isUrlHandlerRegistered());
    }

    void unregisterWithoutRegistrationDoesNothing()
    {
        TestSupport::LogCapture log;
        Utils::Platform::unregisterUrlHandler();
        // Comparing the whole list also rules out a warning about a missing record or entry.
        QCOMPARE(log.messages(), QStringList { QStringLiteral("un-registering protocol handler") });
        QVERIFY(!Utils::Platform::isUrlHandlerRegistered());
    }

    void revealFallsBackToTheFolder()
    {
        UrlSink sink;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
        QTemporaryDir dir;
        // The file is not created; the fallback needs just its path to find the folder.
        const QString file = dir.filePath(QStringLiteral("exported.log"));
        Utils::Platform::revealFileInFileExplorer(file);
        QTRY_COMPARE_WITH_TIMEOUT(sink.urls.size(), 1, TestSupport::scaledTimeout(5000));
        QCOMPARE(sink.urls.first(), QUrl::fromLocalFile(dir.path()));
        // The handler is process-wide, so it is taken out again before the sink goes out of scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void compressFolderResults()
    {
        // A folder that does not exist is reported through the result value.
        QCOMPARE(WinUtils::compressFolder(QStringLiteral("/nonexistent/halvard")), CompressionResult::OpenFailed);
        QCOMPARE(WinUtils::compressionResultName(CompressionResult::OpenFailed), QStringLiteral("OpenFailed"));
        QCOMPARE(WinUtils::compressionResultName(CompressionResult::CompressFailed), QStringLiteral("CompressFailed"));
    }

    void videoControllersFromProperties()
    {
        // The number of colours comes as text and is 2^32, one more than 32 bits can hold, so a
        // narrower conversion would show up as a wrong value.
        QVariantMap complete { { QStringLiteral("Name"), QStringLiteral("gpu") },
            { QStringLiteral("CurrentVerticalResolution"), 1080u },
            { QStringLiteral("CurrentHorizontalResolution"), 1920u }, { QStringLiteral("CurrentRefreshRate"), 60u },
            { QStringLiteral("CurrentNumberOfColors"), QStringLiteral("4294967296") },
            { QStringLiteral("DeviceID"), QStringLiteral("card0") },
            { QStringLiteral("DriverVersion"), QStringLiteral("1.2") },
            { QStringLiteral("DriverDate"), QStringLiteral("20240101000000.000000-000") },
            { QStringLiteral("InstalledDisplayDrivers"), QStringLiteral("gpu") },
            { QStringLiteral("PNPDeviceID"), QStringLiteral("pci:1") },
            { QStringLiteral("VideoProcessor"), QStringLiteral("proc") } };
        // A copy with two null values: the controller must still be listed, with 0 for those two
        // and its other properties intact.
        QVariantMap nullResolution = complete;
        nullResolution.insert(QStringLiteral("CurrentVerticalResolution"), QVariant());
        nullResolution.insert(QStringLiteral("CurrentHorizontalResolution"), QVariant());

        TestSupport::LogCapture log;
        const auto controllers = videoControllerInfoFrom({ complete, nullResolution });
        QCOMPARE(controllers.size(), 2);
        QCOMPARE(controllers[0].numberOfColors, quint64(4294967296));
        QCOMPARE(controllers[0].horizontalResolution, 1920u);
        QCOMPARE(controllers[0].driverDate, QStringLiteral("20240101000000.000000-000"));
        QCOMPARE(controllers[1].verticalResolution, 0u);
        QCOMPARE(controllers[1].horizontalResolution, 0u);
        QCOMPARE(controllers[1].refreshRate, 60u);
        // The exact list shows that the complete map logs nothing and that the vertical resolution
        // is read before the horizontal one.
        QCOMPARE(log.messages(),
            (QStringList { QStringLiteral("readObjectProperty: got null value, name=CurrentVerticalResolution"),
                QStringLiteral("readObjectProperty: got null value, name=CurrentHorizontalResolution") }));
    }
};

HALVARD_TEST_MAIN(TestPlatformUtils)
#include "test_platformutils.moc"
