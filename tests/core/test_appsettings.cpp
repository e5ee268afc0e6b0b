/*
 * Runs AppSettings on INI files written byte by byte into a temporary folder, and checks what the
 * typed settings return, what reaches the file and what is logged. A test writes its file first,
 * starts a log capture or signal spy where it needs one, then constructs the settings and changes
 * them. Where the stored result matters, it is read back as raw bytes, through a second
 * AppSettings on the same path, or both. Several tests end the first object's scope before they
 * look, so that its writes are done by then.
 */
#include "core/appsettings.h"
#include "core/storagealert.h"
#include "platform/dataprotection.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/smallfilesystem.h"
#include "support/testmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

// Qt Test calls init before and cleanup after every test function, and for a data-driven one
// around each of its rows, so that a row starts without the files of the row before.
class TestAppSettings : public QObject
{
    Q_OBJECT

private:
    // Replaced in init: the assignment deletes the folder of the test before, with the files in
    // it. The last one goes with the test object.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString iniPath() const { return m_dir->filePath(QStringLiteral("settings.ini")); }

    // Written without text mode, so that zero bytes and odd line ends reach the file as given. The
    // file is closed on return, before the settings open it.
    void writeIni(const QByteArray& content)
    {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // A file that cannot be opened gives an empty array, just as an empty file does.
    QByteArray fileContent()
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A downloads folder that exists, so construction does not have to replace it.
    QByteArray downloadsEntry() const
    {
        // Has no section header of its own: it has to stand under [General], before another
        // section begins.
        return "DownloadsFolderPath=" + QFile::encodeName(m_dir->path()) + "\n";
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The key file lies in the test's own folder, so that a token is not sealed or read with a
        // key left by another test.
        Platform::DataProtection::setKeyFilePath(m_dir->filePath(QStringLiteral("key/protection.key")));
    }

    // Drops the key file's path while its folder still exists; the folder itself goes only at the
    // next init or with the test object.
    void cleanup() { Platform::DataProtection::setKeyFilePath(QString()); }

    void emptyFileGivesDefaults()
    {
        // Only the downloads folder is stored, so the values compared below have to come from the
        // defaults.
        writeIni("[General]\n" + downloadsEntry());
        AppSettings settings(iniPath());
        QCOMPARE(settings.environment.value(), QStringLiteral("Production"));
        QCOMPARE(settings.site.value(), defaultSiteUrl(Environment::Production));
        QCOMPARE(settings.sessionsApiEndpointUrl.value(), defaultSessionsApiUrl(Environment::Production));
        QCOMPARE(settings.language.value(), QStringLiteral("en-US"));
        QCOMPARE(settings.theme.value(), QStringLiteral("pellar"));
        QCOMPARE(settings.autoActivateNewZeruvev.value(), true);
        QCOMPARE(settings.runPerformanceDiagnostics.value(), true);
        QCOMPARE(settings.cleanupStatus.value(), -2);
        QCOMPARE(settings.hostKey.value(), QStringLiteral("RightControl"));
        QCOMPARE(settings.ctrlAltDel.value(), QKeySequence(Qt::Key_Delete));
        QCOMPARE(settings.qualityIndicator.value(), QKeySequence(Qt::Key_I));
        QCOMPARE(settings.updateDatabaseManagerUrl.value(), QString());
        QCOMPARE(settings.site.mandatory, 0);
    }

    // A file that Qt's reader would read only in part is kept aside; the start goes on with every
    // line that reads, the installation id among them, and the next start finds a whole file.
    void damagedFileKeepsWhatReads_data()
    {
        // The damage goes into the middle of [General]; the second column says whether a copy of
        // the file must then be found aside.
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("whole file") << QByteArray() << false;
        // The quote is not closed on its line. Environment comes two lines later and must still
        // read as Stage, not become part of the theme.
        QTest::newRow("stray quote") << QByteArray("Theme=\"dark\n") << true;
        // The length is given because the fourth byte is zero: without it the array would end
        // after three bytes.
        QTest::newRow("binary garbage") << QByteArray("\x01\xff\xfe\x00garbage=\x9c\x80\"\n\x1b[2J\n", 21) << true;
        QTest::newRow("line without a key") << QByteArray("just some words\n") << true;
        // Extra carriage returns and a comment line do not count as damage: this file must stay as
        // it is, byte for byte.
        QTest::newRow("carriage returns before the line end") << QByteArray("Theme=dark\r\r\n; note\r\r\n") << false;
        // A doubled backslash in the source is a single one in the file. The file holds the
        // escapes as text, and the bytes they stand for appear only when the value is unescaped.
        QTest::newRow("serialised list of a huge length")
            << QByteArray("CtrlAltDel=@Variant(\\0\\0\\0\\ttrue)\n") << true;
        // Qt's reader builds the same object from a quoted value, an escaped "@" or a list element.
        QTest::newRow("serialised list in quotes") << QByteArray("CtrlAltDel= \"@Variant(\\0\\0\\0\\ttrue)\"\n") << true;
        // Hexadecimal 40 here and octal 100 in the next row are both 64, the code of "@": a search
        // of the raw file for "@Variant(" would find neither.
        QTest::newRow("serialised list behind an escaped @")
            << QByteArray("CtrlAltDel=\\x40Variant(\\0\\0\\0\\ttrue)\n") << true;
        QTest::newRow("serialised list as a list element")
            << QByteArray("CtrlAltDel=Del, \\0100Variant(\\0\\0\\0\\ttrue)\n") << true;
        // "Variant(" without the "@" and "@Variant" without the bracket are ordinary text: a check
        // that looked for either half alone would set a good file aside.
        QTest::newRow("the words of a serialised object in plain text")
            << QByteArray("DownloadsFolderName=\"Variant(1), @Variant\"\n") << false;
        // The value breaks off inside its quotes, yet the test adds Environment and the [UI]
        // section after it, and both have to be read.
        QTest::newRow("truncated in a quoted value") << QByteArray("MdmCustomUrl=\"https://mdm.exa") << true;
    }
    void damagedFileKeepsWhatReads()
    {
        QFETCH(QByteArray, damage);
        QFETCH(bool, damaged);
        const QByteArray id = "0f8fad5b-d9cb-469f-a165-70867728950e";
        // There are keys before the damage, after it in the same section, and in a later section,
        // so that a reader that stops at the damage or swallows what follows fails one of the
        // comparisons.
        const QByteArray original = "[General]\nInstallationId=" + id + "\n" + downloadsEntry() + damage
            + "\nEnvironment=Stage\n[UI]\nLanguage=de-DE\n";
        writeIni(original);
        // Started before the settings, so that messages from their construction are caught too.
        TestSupport::LogCapture log;
        {
            AppSettings settings(iniPath());
            QCOMPARE(settings.installationId.value(), QString::fromLatin1(id));
            QCOMPARE(settings.environment.value(), QStringLiteral("Stage"));
            // The site is not stored here. It follows the environment, so this also shows that the
            // line after the damage was read in time to choose the defaults.
            QCOMPARE(settings.site.value(), defaultSiteUrl(Environment::Stage));
            QCOMPARE(settings.language.value(), QStringLiteral("de-DE"));
            QCOMPARE(settings.downloadsFolderPath(), m_dir->path());
        }
        // The copy's name has an ending that the test does not know, hence the pattern.
        const QStringList aside = QDir(m_dir->path()).entryList({ QStringLiteral("settings.ini.damaged-*") });
        QCOMPARE(aside.size(), damaged ? 1 : 0);
        QCOMPARE(log.contains(QStringLiteral("settings file could not be read whole")), damaged);
        if (damaged) {
            QFile kept(m_dir->filePath(aside.first()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            // The copy must be the file as it was found, damage included, not the lines that could
            // be rescued from it.
            QCOMPARE(kept.readAll(), original);
        } else {
            QCOMPARE(fileContent(), original); // nothing changed, nothing written
        }

        // The next start reads the file whole and leaves it as it is.
        const QByteArray now = fileContent();
        // Without this the message of the first start would still be there and fail the check for
        // the second.
        log.clear();
        {
            AppSettings again(iniPath());
            QCOMPARE(again.installationId.value(), QString::fromLatin1(id));
            QCOMPARE(again.language.value(), QStringLiteral("de-DE"));
        }
        QVERIFY(!log.contains(QStringLiteral("settings file could not be read whole")));
        QCOMPARE(fileContent(), now);
        // The same number as before: a second start must not set another copy aside.
        QCOMPARE(QDir(m_dir->path()).entryList({ QStringLiteral("settings.ini.damaged-*") }).size(), aside.size());
    }

    // Qt's reader takes "[Name" as a section header: the keys under it must not move into the section
    // before it when the readable lines are kept.
    void brokenSectionHeaderKeepsItsKeysOut_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("unterminated") << QByteArray("[Developer");
        QTest::newRow("text after the bracket") << QByteArray("[Developer]x=1");
        QTest::newRow("lone bracket") << QByteArray("[");
    }
    void brokenSectionHeaderKeepsItsKeysOut()
    {
        QFETCH(QByteArray, header);
        // Site belongs to [General]. If the broken header were simply dropped, the Site line would
        // join the section above and the console would use evil.invalid; Theme before the header
        // and Language after it must survive.
        writeIni("[General]\n" + downloadsEntry() + "Theme=dark\n" + header
            + "\nSite=https://evil.invalid/\n[UI]\nLanguage=de-DE\n");
        {
            AppSettings settings(iniPath());
            QCOMPARE(settings.site.value(), defaultSiteUrl(Environment::Production));
            QCOMPARE(settings.theme.value(), QStringLiteral("dark"));
            QCOMPARE(settings.language.value(), QStringLiteral("de-DE"));
        }
        QVERIFY(!fileContent().contains("evil"));
        // What the first start left behind has to pass the check itself, or the next start would
        // find damage again.
        const AppSettings::FileCheck again = AppSettings::checkFile(fileContent());
        QVERIFY(again.whole);
    }

    // A read-only configuration folder or a full disk: the settings cannot be saved, and the user hears of
    // it once, in the log and in a box, however many writes fail.
    void unsavableSettingsAreToldOnce_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only folder") << true;
        QTest::newRow("full disk") << false;
    }
    void unsavableSettingsAreToldOnce()
    {
        QFETCH(bool, readOnly);
        const QString folder = m_dir->filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(folder));
        // The small file system is mounted over the folder, so the folder must exist first and the
        // file must be written after the mount.
        TestSupport::SmallFilesystem filesystem(folder);
        // Mounting needs rights that a test run may not have; the row is then skipped, not failed.
        if (!filesystem.mount(256 * 1024))
            QSKIP("this process may not mount a small file system");
        const QString path = folder + QStringLiteral("/settings.ini");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\n" + downloadsEntry());
        }
        // Only now, with the file in place: after this step it could not be written.
        QVERIFY(readOnly ? filesystem.makeReadOnly() : filesystem.fill());
        // The alert is told once, so the one from the first row must not silence the second.
        StorageAlert::reset();
        TestSupport::LogCapture log;
        AppSettings settings(path);
        settings.theme.setValue(QStringLiteral("dark"));
        // Counts visible message boxes only. The && binds tighter than the ?:, so a widget of
        // another type, for which the cast gives null, adds 0.
        const auto boxes = [] {
            int count = 0;
            for (QWidget* widget : QApplication::topLevelWidgets())
                count += qobject_cast<QMessageBox*>(widget) && widget->isVisible() ? 1 : 0;
            return count;
        };
        // The box may appear only once events are handled, so the test keeps the event loop
        // running until it is there or the time is up.
        QTRY_COMPARE_WITH_TIMEOUT(boxes(), 1, TestSupport::scaledTimeout(20000));
        // Two more changes that cannot be saved, three in all with the theme above: the box and
        // the log line must each stay at one.
        settings.language.setValue(QStringLiteral("de-DE"));
        settings.theme.resetToDefault();
        // Gives a second box that was only queued the chance to show before the count.
        QCoreApplication::processEvents();
        QCOMPARE(boxes(), 1);
        QCOMPARE(log.messages().filter(QStringLiteral("settings cannot be saved")).size(), 1);
        QVERIFY(log.contains(path));
        // A box left open would be counted in the next row.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget))
                widget->close();
        }
    }

    void equalValueWritesNothing()
    {
        writeIni("[General]\n" + downloadsEntry());
        AppSettings settings(iniPath());
        QSignalSpy spy(&settings, &AppSettings::settingUpdated);
        // The value equals the default while nothing is stored: no signal, and the key must not
        // appear in the file either.
        settings.language.setValue(QStringLiteral("en-US"));
        QCOMPARE(spy.count(), 0);
        QVERIFY(!settings.contains(QStringLiteral("UI/Language")));

        settings.language.setValue(QStringLiteral("de-DE"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("UI/Language"));
        // Now equal to the stored value instead of the default, so the count stays at 1.
        settings.language.setValue(QStringLiteral("de-DE"));
        QCOMPARE(spy.count(), 1);

        // The first settings object is still alive here, so the file is synchronised before a
        // second one reads it.
        QSettings(iniPath(), QSettings::IniFormat).sync();
        { AppSettings reread(iniPath()); QCOMPARE(reread.language.value(), QStringLiteral("de-DE")); }
    }

    void writesLandInTheirSection()
    {
        writeIni("[General]\n" + downloadsEntry());
        {
            AppSettings settings(iniPath());
            settings.language.setValue(QStringLiteral("fr-FR"));
            settings.autoUpdateDisabled.setValue(true);
            settings.fullScreenToggle.setValue(QKeySequence(QStringLiteral("Ctrl+G")));
        }
        const QByteArray content = fileContent();
        // The header and the key are matched together: Language=fr-FR alone would also be found
        // under another section.
        QVERIFY2(content.contains("[UI]\nLanguage=fr-FR"), content.constData());
        QVERIFY(content.contains("AutoUpdateDisabled=true"));
        AppSettings reread(iniPath());
        // The shortcut goes through its text form in the file and has to come back as the same key
        // sequence.
        QCOMPARE(reread.fullScreenToggle.value(), QKeySequence(QStringLiteral("Ctrl+G")));
    }

    void resetAlwaysAnnounces()
    {
        writeIni("[General]\n" + downloadsEntry());
        AppSettings settings(iniPath());
        QSignalSpy spy(&settings, &AppSettings::settingUpdated);
        // Nothing is stored yet, and the reset still signals, unlike setValue with an equal value.
        // With the change and the second reset below, the count goes from 1 to 3.
        settings.theme.resetToDefault();
        QCOMPARE(spy.count(), 1);
        settings.theme.setValue(QStringLiteral("other"));
        settings.theme.resetToDefault();
        QCOMPARE(spy.count(), 3);
        QCOMPARE(settings.theme.value(), QStringLiteral("pellar"));
        // A reset removes the key; it does not store the default under it.
        QVERIFY(!settings.contains(QStringLiteral("Theme")));
    }

    void replacedDefaultIsNotWritten()
    {
        writeIni("[General]\n" + downloadsEntry());
        AppSettings settings(iniPath());
        // Changed after construction: with nothing stored, value() has to use the default as it
        // stands when it is called.
        settings.site.defaultValue = QStringLiteral("https://replaced.invalid");
        QCOMPARE(settings.site.value(), QStringLiteral("https://replaced.invalid"));
        QVERIFY(!settings.contains(QStringLiteral("Site")));
    }

    void environmentSelectsDefaults_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("expected");
        // Capitals here and small letters in the next row: the stored name is matched whatever its
        // case.
        QTest::newRow("stage in capitals") << QByteArray("STAGE") << int(Environment::Stage);
        QTest::newRow("integration") << QByteArray("integration") << int(Environment::Integration);
        QTest::newRow("custom") << QByteArray("Custom") << int(Environment::Custom);
    }
    void environmentSelectsDefaults()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, expected);
        writeIni("[General]\nEnvironment=" + stored + "\n" + downloadsEntry());
        AppSettings settings(iniPath());
        const auto env = static_cast<Environment>(expected);
        QCOMPARE(settings.site.value(), defaultSiteUrl(env));
        QCOMPARE(settings.sessionsApiEndpointUrl.value(), defaultSessionsApiUrl(env));
        QCOMPARE(settings.monitoringUrl.value(), defaultMonitoringUrl(env));
        // The comparisons above take both sides from the same default functions, so they would
        // hold for wrong addresses too. For Custom, the empty values are therefore checked
        // directly.
        if (env == Environment::Custom) {
            QVERIFY(settings.site.value().isEmpty());
            QVERIFY(settings.monitoringUrl.value().isEmpty());
        }
    }

    // A hand-edited file must not stop the console: unknown environments and unreadable values are
    // reported and read as defaults, and can be overwritten.
    void unknownEnvironmentFallsBackToProduction_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("abbreviation") << QByteArray("prod");
        // The key is there with nothing after the equals sign; this is reported like an unknown
        // name.
        QTest::newRow("empty") << QByteArray("");
    }
    void unknownEnvironmentFallsBackToProduction()
    {
        QFETCH(QByteArray, stored);
        writeIni("[General]\nEnvironment=" + stored + "\n" + downloadsEntry());
        TestSupport::LogCapture log;
        AppSettings settings(iniPath());
        QCOMPARE(settings.site.value(), defaultSiteUrl(Environment::Production));
        QVERIFY(log.contains(QStringLiteral("Unknown environment")));
    }

    void unreadableValueUsesDefaultAndCanBeOverwritten()
    {
        // The comma makes Qt's INI reader return a list for "a, b", which is no boolean;
        // "notanumber" is a plain string that does not convert to an integer.
        writeIni("[General]\n" + downloadsEntry()
                 + "[Workaround]\nCleanupStatus=notanumber\nRunPerformanceDiagnostics=a, b\n");
        TestSupport::LogCapture log;
        AppSettings settings(iniPath());
        QCOMPARE(settings.cleanupStatus.value(), -2);
        QCOMPARE(settings.runPerformanceDiagnostics.value(), true);
        QVERIFY(log.contains(QStringLiteral("CleanupStatus")));

        QSignalSpy spy(&settings, &AppSettings::settingUpdated);
        settings.runPerformanceDiagnostics.setValue(true); // equal to the default, yet repairs the file
        settings.cleanupStatus.setValue(2);
        // Both count, the first although true is what the setting already read as: the comparison
        // with the current value must not stop a write over an unreadable one.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(settings.cleanupStatus.value(), 2);
        // Read without the typed setting, whose default is also true and would hide a list still
        // stored there.
        QCOMPARE(settings.value(QStringLiteral("Workaround/RunPerformanceDiagnostics")).toString(),
                 QStringLiteral("true"));
    }

    void credentialsAreRedactedInTheLog_data()
    {
        QTest::addColumn<QString>("which");
        // The text picks the setting to change and is also the key expected in the log line.
        QTest::newRow("access token") << "UI/AccessToken";
        QTest::newRow("stored access token") << "UI/CA";
        QTest::newRow("stored refresh token") << "UI/CR";
    }
    void credentialsAreRedactedInTheLog()
    {
        QFETCH(QString, which);
        writeIni("[General]\n" + downloadsEntry());
        AppSettings settings(iniPath());
        QLoggingCategory::setFilterRules(QStringLiteral("AppSettings.debug=true"));
        TestSupport::LogCapture log;
        if (which == QLatin1String("UI/AccessToken"))
            settings.accessToken.setValue(QStringLiteral("secret-token-value"));
        else if (which == QLatin1String("UI/CA"))
            settings.cachedAccessToken.setValue("secret-token-value");
        else
            settings.cachedRefreshToken.setValue("secret-token-value");
        // Taken back before the checks, because a failing check returns from the test at once and
        // would leave the debug output on for later tests.
        QLoggingCategory::setFilterRules(QString());
        const QString all = log.messages().join(QLatin1Char('\n'));
        // Shows that the change was logged at all; without that line, the missing token would
        // prove nothing.
        QVERIFY2(all.contains(QStringLiteral("setting updated: \"%1\", new value: ").arg(which)), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("<REDACTED>")));
        QVERIFY(!all.contains(QStringLiteral("secret-token-value")));
    }

    void otherValuesAreLogged()
    {
        writeIni("[General]\n" + downloadsEntry());
        AppSettings settings(iniPath());
        QLoggingCategory::setFilterRules(QStringLiteral("AppSettings.debug=true"));
        TestSupport::LogCapture log;
        settings.language.setValue(QStringLiteral("it-IT"));
        settings.language.resetToDefault();
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(log.contains(QStringLiteral("setting updated: \"UI/Language\", new value: QVariant(QString, \"it-IT\")")));
        // A reset has no new value, so the log shows an invalid QVariant, not the default en-US.
        QVERIFY(log.contains(QStringLiteral("setting updated: \"UI/Language\", new value: QVariant(Invalid)")));
        // The match ignores case, the section, and letters after the name: "ACCESSTOKENX" under
        // "Other" still counts as a credential.
        QVERIFY(AppSettings::isCredentialKey(QStringLiteral("Other/ACCESSTOKENX")));
        QVERIFY(!AppSettings::isCredentialKey(QStringLiteral("UI/Language")));
    }

    void accessTokenIsProtectedAtRest()
    {
        writeIni("[General]\n" + downloadsEntry());
        {
            AppSettings settings(iniPath());
            settings.accessToken.setValue(QStringLiteral("eyJhbGciOi.payload.signature"));
            QCOMPARE(settings.accessToken.value(), QStringLiteral("eyJhbGciOi.payload.signature"));
        }
        const QByteArray content = fileContent();
        QVERIFY(!content.contains("eyJhbGciOi"));
        // The prefix tells a sealed value from a clear one, which the settings still read.
        QVERIFY(content.contains("protected:v1:"));
        AppSettings reread(iniPath());
        // A new object under the same key file path must be able to unseal what the first one
        // wrote.
        QCOMPARE(reread.accessToken.value(), QStringLiteral("eyJhbGciOi.payload.signature"));
    }

    void clearTextTokenIsReadThenProtectedOnWrite()
    {
        writeIni("[General]\n" + downloadsEntry() + "[UI]\nAccessToken=plain-old-token\n");
        {
            AppSettings settings(iniPath());
            QCOMPARE(settings.accessToken.value(), QStringLiteral("plain-old-token"));
            QSignalSpy spy(&settings, &AppSettings::settingUpdated);
            // Equal to the clear text read from the file, so it counts as unchanged and the token
            // is not sealed by this call.
            settings.accessToken.setValue(QStringLiteral("plain-old-token"));
            QCOMPARE(spy.count(), 0); // unchanged value: nothing written yet
            settings.accessToken.setValue(QStringLiteral("new-token"));
        }
        const QByteArray content = fileContent();
        QVERIFY(!content.contains("new-token"));
        // The new value takes the old one's place under the same key, so the clear text is gone
        // from the file as well.
        QVERIFY(!content.contains("plain-old-token"));
        AppSettings reread(iniPath());
        QCOMPARE(reread.accessToken.value(), QStringLiteral("new-token"));
    }

    void tokenSealedUnderAnotherKeyReadsAsDefault()
    {
        writeIni("[General]\n" + downloadsEntry());
        {
            AppSettings settings(iniPath());
            settings.accessToken.setValue(QStringLiteral("token-one"));
        }
        // Another key file from here on: the stored token was sealed with the first one and cannot
        // be opened with this one.
        Platform::DataProtection::setKeyFilePath(m_dir->filePath(QStringLiteral("other/protection.key")));
        TestSupport::LogCapture log;
        AppSettings settings(iniPath());
        QCOMPARE(settings.accessToken.value(), QString());
        QVERIFY(log.contains(QStringLiteral("protected value cannot be read")));
        // Setting the very value it reads as must also work while the unreadable one is stored.
        settings.accessToken.setValue(QString());
        QCOMPARE(settings.accessToken.value(), QString());
    }

    void missingDownloadsFolderIsReplaced()
    {
        // A path inside the test's folder that nothing creates.
        writeIni("[General]\nDownloadsFolderPath=" + QFile::encodeName(m_dir->filePath(QStringLiteral("gone"))) + "\n");
        TestSupport::LogCapture log;
        AppSettings settings(iniPath());
        const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
        // Checked before first(), which must not be called on an empty list.
        QVERIFY(!locations.isEmpty());
        QCOMPARE(settings.downloadsFolderPath(), locations.first());
        int warnings = 0;
        // Counted line by line, since a search for the text would not notice the warning being
        // given twice.
        for (const auto& line : log.lines())
            warnings += line.message.startsWith(QLatin1String("can't set downloads folder path")) ? 1 : 0;
        QCOMPARE(warnings, 1);
    }

    void setDownloadsFolderValidates()
    {
        writeIni("[General]\n" + downloadsEntry());
        AppSettings settings(iniPath());
        const QString sub = m_dir->filePath(QStringLiteral("downloads"));
        QVERIFY(QDir().mkpath(sub));
        settings.setDownloadsFolderPath(sub);
        QCOMPARE(settings.downloadsFolderPath(), sub);
        // A missing folder is not kept, and neither is the earlier choice: the setting goes to the
        // system's download folder, not back to "downloads".
        settings.setDownloadsFolderPath(m_dir->filePath(QStringLiteral("missing")));
        QCOMPARE(settings.downloadsFolderPath(),
                 QStandardPaths::standardLocations(QStandardPaths::DownloadLocation).first());
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included after it, where the class is known.
HALVARD_TEST_MAIN(TestAppSettings)
#include "test_appsettings.moc"
