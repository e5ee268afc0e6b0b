#include "app/datafolderwatch.h"
#include "core/appsettings.h"
#include "core/storagealert.h"
#include "telemetry/database.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/smallfilesystem.h"
#include "support/testmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <memory>

using namespace std::chrono_literals;
using StorageAlert::Storage;

namespace {

int visibleBoxes()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<QMessageBox*>(widget) && widget->isVisible() ? 1 : 0;
    return count;
}

void closeBoxes()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(widget))
            widget->close();
    }
}

} // namespace

// A data folder that runs out of room is told to the user once per run, apart from the settings.
class TestDataFolderWatch : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        StorageAlert::reset();
        closeBoxes();
    }
    void cleanup() { closeBoxes(); }

    // The watch looks again while the console runs: a disk that fills later is told, once.
    void fillingDiskIsToldOnce()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(folder));
        TestSupport::SmallFilesystem filesystem(folder);
        if (!filesystem.mount(2 * DataFolderWatch::kMinimumRoom))
            QSKIP("this process may not mount a small file system");
        TestSupport::LogCapture log;
        // The web profile's folder before its first page: judged by the disk it will be on.
        DataFolderWatch watch({ folder, folder + QStringLiteral("/QtWebEngine/Default") }, 10ms);
        watch.start();
        QVERIFY(watch.check());
        QVERIFY(filesystem.fill());
        QTRY_VERIFY_WITH_TIMEOUT(StorageAlert::reported(Storage::DataFolder), TestSupport::scaledTimeout(20000));
        QTRY_COMPARE_WITH_TIMEOUT(visibleBoxes(), 1, TestSupport::scaledTimeout(20000));
        QVERIFY(!watch.check());
        QTest::qWait(50);
        QCOMPARE(visibleBoxes(), 1);
        QCOMPARE(log.messages().filter(QStringLiteral("data folder cannot be written")).size(), 1);
        QVERIFY(log.contains(folder));
    }

    // Each folder is judged by the disk it is on, or will be on when it does not exist yet: a disk
    // that is full or read-only is told, one with room is not.
    void eachFolderIsJudgedByItsDisk_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<bool>("folderMade");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only") << "read-only" << true << "the disk is read-only";
        QTest::newRow("read-only, folder not made yet") << "read-only" << false << "the disk is read-only";
        QTest::newRow("full, folder not made yet") << "full" << false << "bytes free";
        QTest::newRow("room, folder not made yet") << "room" << false << QString();
    }
    void eachFolderIsJudgedByItsDisk()
    {
        QFETCH(QString, disk);
        QFETCH(bool, folderMade);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString mountPoint = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(mountPoint));
        TestSupport::SmallFilesystem filesystem(mountPoint);
        // Room enough for the watch where the disk is not filled.
        if (!filesystem.mount(4 * DataFolderWatch::kMinimumRoom))
            QSKIP("this process may not mount a small file system");
        const QString folder = mountPoint + QStringLiteral("/QtWebEngine/Default");
        if (folderMade)
            QVERIFY(QDir().mkpath(folder));
        if (disk == QLatin1String("full"))
            QVERIFY(filesystem.fill());
        if (disk == QLatin1String("read-only"))
            QVERIFY(filesystem.makeReadOnly());
        TestSupport::LogCapture log;
        DataFolderWatch watch({ folder }, 1h);
        QCOMPARE(watch.check(), reason.isEmpty());
        QCOMPARE(StorageAlert::reported(Storage::DataFolder), !reason.isEmpty());
        if (!reason.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(reason), TestSupport::scaledTimeout(20000));
            QVERIFY(log.contains(folder));
        }
    }

    // One full disk under the settings and the data: each is told once in the same run, whichever
    // writer finds the data folder full, and however often both fail after.
    void settingsAndDataAreToldApart_data()
    {
        QTest::addColumn<bool>("telemetry");
        QTest::newRow("room watch") << false;
        QTest::newRow("telemetry write") << true;
    }
    void settingsAndDataAreToldApart()
    {
        QFETCH(bool, telemetry);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(folder));
        TestSupport::SmallFilesystem filesystem(folder);
        if (!filesystem.mount(1024 * 1024))
            QSKIP("this process may not mount a small file system");
        {
            QFile file(folder + QStringLiteral("/settings.ini"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nDownloadsFolderPath=" + QFile::encodeName(dir.path()) + "\n");
        }
        std::unique_ptr<Telemetry::Database> database;
        qint64 run = 0;
        if (telemetry) {
            database = std::make_unique<Telemetry::Database>(folder, 0);
            run = database->addCorrelation(QStringLiteral("00000000-0000-4000-8000-000000000001")).second;
            QVERIFY(run > 0);
        }
        QVERIFY(filesystem.fill());

        TestSupport::LogCapture log;
        AppSettings settings(folder + QStringLiteral("/settings.ini"));
        settings.theme.setValue(QStringLiteral("dark"));
        QTRY_VERIFY_WITH_TIMEOUT(StorageAlert::reported(Storage::Settings), TestSupport::scaledTimeout(20000));
        if (telemetry) {
            const Telemetry::Metadata metadata { { QStringLiteral("padding"), QString(1024, QLatin1Char('x')) } };
            for (int round = 0; round < 100 && !StorageAlert::reported(Storage::DataFolder); ++round) {
                database->beginWrites();
                for (int i = 0; i < 50; ++i)
                    database->addEvent(run, Telemetry::EventType::ApplicationEvent, i, 1, std::nullopt, metadata);
                database->commitWrites();
            }
        } else {
            DataFolderWatch watch({ folder }, 1h);
            QVERIFY(!watch.check());
            QVERIFY(!watch.check());
        }
        settings.language.setValue(QStringLiteral("de-DE"));
        QTRY_COMPARE_WITH_TIMEOUT(visibleBoxes(), 2, TestSupport::scaledTimeout(20000));
        QCOMPARE(log.messages().filter(QStringLiteral("settings cannot be saved")).size(), 1);
        QCOMPARE(log.messages().filter(QStringLiteral("data folder cannot be written")).size(), 1);
        database.reset();
    }
};

HALVARD_TEST_MAIN(TestDataFolderWatch)
#include "test_datafolderwatch.moc"
