/*
 * Exercises the checks made at start-up: taking over an older data folder, validating the GPU bug
 * list, looking for missing resource files, and asking for and starting a repair. Most tests build
 * a small folder or file, call one function and judge it by its return value, the files left
 * behind and the log lines caught by LogCapture. A LogCapture is therefore created before the call
 * it observes. The migration tests share m_base, which init empties before each test and each data
 * row; the others use temporary folders of their own or the machine's real resources.
 */
#include "app/startupchecks.h"

#include "support/dialoganswerer.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::LogCapture;

namespace {

// Creates missing parent folders and replaces any earlier content. The data is on disk when the
// function returns, because the QFile closes as it goes out of scope.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Keeps the order of logging, so callers can compare the exact sequence of findings and notice an
// extra one as well as a missing one.
QStringList criticalLines(const LogCapture& log)
{
    QStringList result;
    for (const TestSupport::LogLine& line : log.lines())
        if (line.type == QtCriticalMsg && line.category == QLatin1String("GpuBugList"))
            result << line.message;
    return result;
}

} // namespace

class TestStartupChecks : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_base;
    // These two paths must stay a pair that oldAppDataFolder maps onto each other:
    // migrateAppDataFolder is given only the current folder and finds the old one itself.
    QString currentFolder() const { return m_base.path() + QStringLiteral("/Tessaly/Vantorel Pellar Ridivav Zeruvev"); }
    QString oldFolder() const { return m_base.path() + QStringLiteral("/Tessaly/Tessaly Pellar Ridivav Zeruvev"); }

private slots:
    // QTest runs this before every test function and every data row. The folder is recreated under
    // the same path, so no settings or markers carry over from one row to the next.
    void init()
    {
        QDir(m_base.path()).removeRecursively();
        QDir().mkpath(m_base.path());
    }

    void oldFolderNameChangesOnlyInTheLastComponent()
    {
        // "Vantorel" also occurs higher up in the path, as a folder under /home, and must stay
        // there. A last component without that word comes back unchanged.
        QCOMPARE(oldAppDataFolder(QStringLiteral("/home/Vantorel/cfg/Tessaly/Vantorel Pellar")),
                 QStringLiteral("/home/Vantorel/cfg/Tessaly/Tessaly Pellar"));
        QCOMPARE(oldAppDataFolder(QStringLiteral("/home/x/Tessaly/Chrome")), QStringLiteral("/home/x/Tessaly/Chrome"));
    }

    // migrateAppDataFolder returns true in these cases, where nothing is copied and the current
    // folder gets no settings. It returns false when the current folder already has data, after a
    // copy, and after a failed copy, so false alone doesn't tell success from failure; the other
    // tests look at the log or the files too.
    void migrationWithoutOldDataStartsFresh_data()
    {
        QTest::addColumn<bool>("oldFolder");
        QTest::addColumn<QByteArray>("oldSettings"); // empty: no settings.ini
        QTest::addColumn<QString>("logged");
        QTest::newRow("no old folder") << false << QByteArray() << "Old application files do not exist: ";
        QTest::newRow("no old settings") << true << QByteArray() << "Old settings.ini file not found";
        QTest::newRow("already migrated") << true << QByteArray("[Workaround]\nOldAppDataMigrated=true\n")
                                          << "Old application data already migrated";
    }
    void migrationWithoutOldDataStartsFresh()
    {
        QFETCH(bool, oldFolder);
        QFETCH(QByteArray, oldSettings);
        QFETCH(QString, logged);
        // QFETCH declares a local bool named oldFolder that hides the method, hence the this-> in
        // the calls below. Making a subfolder creates the old folder without a settings.ini in it.
        if (oldFolder)
            QDir().mkpath(this->oldFolder() + QStringLiteral("/sub"));
        if (!oldSettings.isEmpty())
            writeFile(this->oldFolder() + QStringLiteral("/settings.ini"), oldSettings);
        LogCapture log;
        QVERIFY(migrateAppDataFolder(currentFolder()));
        QVERIFY(log.contains(logged));
        QVERIFY(!QFileInfo::exists(currentFolder() + QStringLiteral("/settings.ini")));
    }

    void aFolderWithDataIsLeftAlone()
    {
        writeFile(currentFolder() + QStringLiteral("/settings.ini"), "[General]\nInstallationId=mine\n");
        writeFile(oldFolder() + QStringLiteral("/settings.ini"), "[General]\nInstallationId=old\n");
        // Exists only in the old folder, so its absence from the current one afterwards shows that
        // nothing was copied.
        writeFile(oldFolder() + QStringLiteral("/other.txt"), "x");
        LogCapture log;
        QVERIFY(!migrateAppDataFolder(currentFolder()));
        QVERIFY(log.contains(QStringLiteral("Application settings already exist, and it is not empty")));
        QVERIFY(!QFileInfo::exists(currentFolder() + QStringLiteral("/other.txt")));
    }

    void aMarkerInAnotherGroupIsMovedToWorkaround()
    {
        // QSettings reads keys of the [General] section without a group prefix, so this marker is
        // plain "OldAppDataMigrated". It counts as set: the call returns true and Site is not
        // copied, while the marker moves to the Workaround group of the old file.
        writeFile(oldFolder() + QStringLiteral("/settings.ini"), "[General]\nOldAppDataMigrated=true\nSite=x\n");
        QVERIFY(migrateAppDataFolder(currentFolder()));
        const QSettings old(oldFolder() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        QVERIFY(!old.contains(QStringLiteral("OldAppDataMigrated")));
        QCOMPARE(old.value(QStringLiteral("Workaround/OldAppDataMigrated")).toBool(), true);
        QVERIFY(!QFileInfo::exists(currentFolder() + QStringLiteral("/settings.ini")));
    }

    void copyCarriesTheTreeOverAndMarksTheOldFolder()
    {
        // A marker that is present but false does not stop the copy.
        writeFile(oldFolder() + QStringLiteral("/settings.ini"),
                  "[General]\nInstallationId=old-id\nOldAppDataMigrated=false\n");
        writeFile(oldFolder() + QStringLiteral("/logs/a.log"), "log");
        // A hidden file does not make the folder count as used, and survives the copy.
        writeFile(currentFolder() + QStringLiteral("/.keep"), "current");
        writeFile(oldFolder() + QStringLiteral("/.keep"), "old");

        QVERIFY(!migrateAppDataFolder(currentFolder()));

        const QSettings copied(currentFolder() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        QCOMPARE(copied.value(QStringLiteral("InstallationId")).toString(), QStringLiteral("old-id"));
        // The marker belongs to the old folder alone. The copied settings must not contain it in
        // either group, though the source file had it.
        QVERIFY(!copied.contains(QStringLiteral("OldAppDataMigrated")));
        QVERIFY(!copied.contains(QStringLiteral("Workaround/OldAppDataMigrated")));
        QFile log(currentFolder() + QStringLiteral("/logs/a.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("log"));
        QFile keep(currentFolder() + QStringLiteral("/.keep"));
        QVERIFY(keep.open(QIODevice::ReadOnly));
        // A file already in the current folder wins over the old one of the same name.
        QCOMPARE(keep.readAll(), QByteArray("current"));
        const QSettings old(oldFolder() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        QCOMPARE(old.value(QStringLiteral("Workaround/OldAppDataMigrated")).toBool(), true);

        // The next start with an emptied current folder finds the marker.
        QDir(currentFolder()).removeRecursively();
        LogCapture again;
        QVERIFY(migrateAppDataFolder(currentFolder()));
        QVERIFY(again.contains(QStringLiteral("Old application data already migrated")));
    }

    // The marker may be written only after a complete copy. Set after a failure, it would make a
    // later start treat data as migrated that was not carried over.
    void aFailedCopyLeavesNoMarker()
    {
        writeFile(oldFolder() + QStringLiteral("/settings.ini"), "[General]\nSite=x\n");
        writeFile(oldFolder() + QStringLiteral("/.cache/entry"), "old");
        // A hidden file where the old tree has a folder: the copy cannot go on.
        writeFile(currentFolder() + QStringLiteral("/.cache"), "current");
        LogCapture log;
        QVERIFY(!migrateAppDataFolder(currentFolder()));
        QVERIFY(log.contains(QStringLiteral("Could not copy application files: ")));
        const QSettings old(oldFolder() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        QVERIFY(!old.contains(QStringLiteral("Workaround/OldAppDataMigrated")));
    }

    // Each row lists every critical line expected, in order. Faults in the file's outer structure
    // end the check at the first finding: "no version" also has an empty entries array, yet only
    // the missing meta-data is reported. Faults in single entries are collected, and the check
    // goes on.
    void gpuBugListFindings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << QByteArray() << QStringList{"the file is empty"};
        QTest::newRow("invalid") << QByteArray("{") << QStringList{"the file contains invalid JSON data: error= \"unterminated object\""};
        QTest::newRow("array") << QByteArray("[]") << QStringList{"top level object not found"};
        QTest::newRow("no version") << QByteArray(R"({"name":"n","entries":[]})")
                                    << QStringList{"missing mandatory meta-data fields"};
        QTest::newRow("no entries") << QByteArray(R"({"name":"n","version":"1"})")
                                    << QStringList{"missing 'entries' field"};
        QTest::newRow("entries object") << QByteArray(R"({"name":"n","version":"1","entries":{}})")
                                        << QStringList{"'entries' is not an array"};
        QTest::newRow("entries empty") << QByteArray(R"({"name":"n","version":"1","entries":[]})")
                                       << QStringList{"'entries' array is empty"};
        const QByteArray good = R"({"id":1,"description":"d","vendor_id":"0x8086","features":[]})";
        // entryIdInSequence counts from 1, and a null entry does not stop the loop: the number 3
        // after it is reported as entry 2.
        QTest::newRow("null and non-object")
            << QByteArray(R"({"name":"n","version":"1","entries":[null,3]})")
            << QStringList{"found null entry: entryIdInSequence=1", "found null non-object entry: entryIdInSequence=2"};
        // An id must equal the entry's position. The good entry has id 1 at position 1; the next
        // has id 3 where 2 is due.
        QTest::newRow("out of sequence")
            << QByteArray(R"({"name":"n","version":"1","entries":[)" + good
                          + R"(,{"id":3,"description":"d","vendor_id":"0x10de","features":[]}]})")
            << QStringList{"found out-of-sequence entry: entryIdInSequence=2, id=3"};
        // A missing id is read as -1, which then differs from position 1 and gives a second line.
        // The missing vendor_id follows, and one closing line sums up the entry, so two missing
        // fields make four lines.
        QTest::newRow("missing id and vendor")
            << QByteArray(R"({"name":"n","version":"1","entries":[{"description":"d","features":[]}]})")
            << QStringList{"an entry is missing a mandatory field: name= \"id\"",
                           "found out-of-sequence entry: entryIdInSequence=1, id=-1",
                           "an entry is missing a mandatory field: name= \"vendor_id\"",
                           "mandatory field(s) missing from entry: entryIdInSequence=1, id=-1"};
        // The field is there, so no missing-field line appears, but a string is not accepted as a
        // number and the id becomes -1.
        QTest::newRow("text id") << QByteArray(R"({"name":"n","version":"1","entries":[{"id":"1","description":"d",)"
                                               R"("vendor_id":"0x8086","features":[]}]})")
                                 << QStringList{"found out-of-sequence entry: entryIdInSequence=1, id=-1"};
        // Numbers that are no 64-bit whole number are no id (converting them would be undefined).
        for (const char* id : { "2.5e39", "-1e300", "1.5" }) {
            // 2.5e39 and -1e300 lie outside the 64-bit range, which ends near 9.2e18, and 1.5 is
            // no whole number. All three are handled like a missing number, as -1.
            QTest::newRow(qPrintable(QStringLiteral("id %1").arg(QLatin1String(id))))
                << QByteArray(R"({"name":"n","version":"1","entries":[{"id":)" + QByteArray(id)
                       + R"(,"description":"d","vendor_id":"0x8086","features":[]}]})")
                << QStringList { "found out-of-sequence entry: entryIdInSequence=1, id=-1" };
        }
        QTest::newRow("valid") << QByteArray(R"({"name":"n","version":"1","entries":[)" + good + "]}")
                               << QStringList{};
    }
    void gpuBugListFindings()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.json"));
        writeFile(path, content);
        LogCapture log;
        checkGpuBugList(path);
        QVERIFY(log.contains(QStringLiteral("checking the JSON data: path=\"%1\"").arg(path)));
        QCOMPARE(criticalLines(log), expected);
    }

    void gpuBugListThatCannotBeOpened()
    {
        LogCapture log;
        checkGpuBugList(QStringLiteral(":/no_such_list.json"));
        QCOMPARE(criticalLines(log), QStringList{"the file can't be opened: \":/no_such_list.json\""});
    }

    // Called without a path, the check reads the list built into the program's resources. The
    // entry count and version below are fixed on purpose, so a new list needs both changed here.
    void compiledInGpuBugListIsValid()
    {
        LogCapture log;
        checkGpuBugList();
        QVERIFY(log.contains(QStringLiteral("checking the JSON data: path=\":/gpu_bug_list.json\"")));
        QCOMPARE(criticalLines(log), QStringList{});
        QFile file(QStringLiteral(":/gpu_bug_list.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(root.value(QLatin1String("entries")).toArray().size(), 23);
        QCOMPARE(root.value(QLatin1String("version")).toString(), QStringLiteral("5.6"));
    }

    void resourceFolderCheck()
    {
        QTemporaryDir dir;
        // The list must hold at least two names, since required.at(1) is removed further down. The
        // first is written in upper case to show that the check ignores case.
        const QStringList required = requiredResourceFiles();
        for (const QString& name : required)
            writeFile(dir.filePath(name == required.first() ? name.toUpper() : name), "pak");
        // A file that is not required is logged with its size, three bytes for "pak", and does not
        // fail the check.
        writeFile(dir.filePath(QStringLiteral("extra.pak")), "pak");
        LogCapture log;
        QVERIFY(checkResourcesInFolder(dir.path(), required));
        QVERIFY(log.contains(QStringLiteral("checkResourcesOnFileSystem: found=\"extra.pak\", size=3B")));
        QVERIFY(log.contains(QStringLiteral("checkResourcesOnFileSystem: all resources are in place")));

        // The second name is removed rather than the first, which is on disk in upper case only.
        // icudtl.dat was not created either, so the message must list both, in the order of the
        // required list and joined by a comma.
        QFile::remove(dir.filePath(required.at(1)));
        QVERIFY(!checkResourcesInFolder(dir.path(), required + QStringList{QStringLiteral("icudtl.dat")}));
        QVERIFY(log.contains(QStringLiteral("checkResourcesOnFileSystem: detected broken installation, missing files=%1,icudtl.dat")
                                 .arg(required.at(1))));
        QVERIFY(!checkResourcesInFolder(dir.filePath(QStringLiteral("absent")), required));
        QVERIFY(log.contains(QStringLiteral("checkResourcesOnFileSystem: dataPath doesn't exist")));
    }

    // Unlike the test above, this looks at the resources really installed, so it depends on the
    // machine it runs on.
    void thisMachinesInstallationIsComplete()
    {
        QVERIFY(checkResourcesOnFileSystem());
    }

    void repairQuestionAnswers_data()
    {
        // The answers are bare numbers: 0 repair, 1 exit, 2 ignore. Closing the question with
        // Escape must count as ignore, so that dismissing it neither repairs nor exits.
        QTest::addColumn<QString>("button"); // empty: Escape
        QTest::addColumn<int>("answer");
        QTest::newRow("repair") << "Automatic repair" << 0;
        QTest::newRow("exit") << "Exit" << 1;
        QTest::newRow("ignore") << "Ignore" << 2;
        QTest::newRow("escape") << QString() << 2;
    }
    void repairQuestionAnswers()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        TestSupport::DialogAnswerer answerer;
        QString text;
        // The answer has to be set before askForRepair, which returns only once the question is
        // answered. The callback stores the text while the dialog is open, for the checks that
        // follow.
        answerer.setAnswer([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            text = box->text();
            if (button.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button)
                    b->click();
        });
        QCOMPARE(askForRepair(), answer);
        QVERIFY(text.contains(QStringLiteral("seems to be missing essential files")));
        QVERIFY(text.contains(QStringLiteral("related support article")));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().icon, QMessageBox::Critical);
    }

    // The product code becomes an argument of the installer, so only a complete GUID in braces may
    // start it. The " /qn" rows make sure that further text in the setting is not passed along.
    void repairStartsTheInstallerOnlyForAProductCode_data()
    {
        QTest::addColumn<QString>("productCode");
        QTest::addColumn<bool>("started");
        QTest::newRow("braced guid") << "{12345678-9ABC-DEF0-1234-56789ABCDEF0}" << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("not a guid") << "{1234} /qn" << false;
        QTest::newRow("trailing text") << "{12345678-9ABC-DEF0-1234-56789ABCDEF0} /qn" << false;
        // In a regular expression, $ also matches just before a final line break, so a pattern
        // ending in it would accept this value. The row demands a match of the whole string.
        QTest::newRow("trailing line break") << "{12345678-9ABC-DEF0-1234-56789ABCDEF0}\n" << false;
        QTest::newRow("unbraced") << "12345678-9ABC-DEF0-1234-56789ABCDEF0" << false;
    }
    void repairStartsTheInstallerOnlyForAProductCode()
    {
        QFETCH(QString, productCode);
        QFETCH(bool, started);
        QTemporaryDir dir;
        // The QSettings object is a temporary, destroyed at the end of this statement. That writes
        // the file, so startRepair finds it complete.
        QSettings(dir.filePath(QStringLiteral("installation.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("product/ProductCode"), productCode);
        const QString record = dir.filePath(QStringLiteral("arguments"));
        const QString fake = dir.filePath(QStringLiteral("fake-installer"));
        // The fake installer writes each argument on its own line to a .tmp file and then renames
        // it. The rename makes the record appear in one step, so a record that exists is also
        // complete and can be read without a further wait.
        writeFile(fake, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                            .arg(record)
                            .toUtf8());
        QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(startRepair(dir.path(), fake), started);
        if (started) {
            // startRepair may return before the installer has run, so the record is waited for.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), TestSupport::scaledTimeout(30000));
            QFile file(record);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Exactly two arguments are expected, "/fa" and then the code unchanged, each ended by
            // the script's line break.
            QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("/fa\n%1\n").arg(productCode));
        } else {
            QVERIFY(!QFileInfo::exists(record));
        }
    }
};

HALVARD_TEST_MAIN(TestStartupChecks)
#include "test_startupchecks.moc"
