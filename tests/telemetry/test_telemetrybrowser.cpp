// The telemetry browser window: its two sources, the instance list, the summary and the messages
// for files that cannot be loaded.
#include "browserfixture.h"

#include "core/environment.h"
#include "support/dialoganswerer.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/recordsink.h"
#include "support/testmain.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtEndian>

namespace {

// The text a label shows when there is no figure for it.
const QString kDash = QStringLiteral("\u2013");

// Gives a fixed, valid-looking run id per number: guid(7) ends in 000000000007. The zero padding
// makes text order and number order agree, so lists of these ids have a predictable order.
QString guid(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// False when the file cannot be opened or fewer bytes than given were written. Existing content is
// replaced.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A telemetry-free SQLite file, compressed as an export.
QByteArray foreignDatabaseExport(const QString& folder)
{
    // The inner block ends the life of the QSqlDatabase object before removeDatabase() is called,
    // as Qt requires that no handle to the connection is left. The file is read only after the
    // database is closed, when everything is on disk.
    const QString path = folder + QStringLiteral("/foreign.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return qCompress(file.readAll(), 9);
}

// An export whose database holds a table named with attribute markers and a secret, and a NULL where
// that table's schema allows none: SQLite's integrity check names the table in its complaint.
QByteArray markedDamagedExport(const QString& folder)
{
    const QString path = folder + QStringLiteral("/marked.db");
    // The inner double quotes are part of the SQL: they let a name with angle brackets and slashes
    // stand as one identifier.
    const QString table = QStringLiteral("\"t<meta>SessionId=forged</meta><meta>password=Hunter2SECRET9</meta>\"");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("marked"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("CREATE TABLE %1 (x)").arg(table));
        // The order matters. The column accepts NULL when the row goes in; only afterwards is the
        // stored schema text rewritten to NOT NULL, which SQLite permits while writable_schema is
        // on. The row then contradicts its table without any damaged page.
        query.exec(QStringLiteral("INSERT INTO %1 VALUES (NULL)").arg(table));
        query.exec(QStringLiteral("PRAGMA writable_schema=ON"));
        query.exec(QStringLiteral("UPDATE sqlite_master SET sql='CREATE TABLE %1 (x NOT NULL)' WHERE type='table'")
                       .arg(table));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("marked"));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return qCompress(file.readAll(), 9);
}

} // namespace

// Drives a real browser window. BrowserFixture owns the window, a temporary folder and the
// database of the current console, while the answerer deals with the modal dialogs that would
// otherwise block a test. Tests write runs first, then load either the current events or a chosen
// file, and compare the text of labels, lists and charts. Loading works in the background, so
// messages and instance lists are awaited with a timeout.
class TestTelemetryBrowser : public QObject
{
    Q_OBJECT

    std::unique_ptr<BrowserFixture> f;
    // Answers each dialog that opens and remembers it in seen(), file dialogs and message boxes
    // alike.
    std::unique_ptr<TestSupport::DialogAnswerer> answerer;

    // The next file dialog picks path (cancelled when empty); message boxes are acknowledged.
    void pickFile(const QString& path)
    {
        // Set before the click below, because the dialog opens during the click and has to find
        // its answer ready. The path is captured by value, since the answer stays in force for
        // later dialogs, such as the message box of a failed load.
        answerer->setAnswer([path](QWidget* dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
                if (path.isEmpty()) {
                    files->reject();
                    return;
                }
                // Typed as a user does, once the dialog has put the focus in its file name field,
                // every time. The dialog's selectFile leaves a field that has the focus as it is: the
                // file was picked only when the answer came before the dialog's window was activated,
                // and otherwise the dialog stayed open with no one to answer it again.
                auto* nameEdit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                // Waits inside the answer while events keep running, so the dialog can be
                // activated in the meantime.
                const bool focused = nameEdit
                    && QTest::qWaitFor([nameEdit] { return nameEdit->hasFocus(); }, TestSupport::scaledTimeout(10000));
                if (focused) {
                    nameEdit->setText(path);
                    static_cast<QDialog*>(files)->accept();
                }
                // A dialog left open would hold the test until its time runs out.
                if (!files->isVisible())
                    return;
                // Closed before the failure is reported, as QFAIL returns from this lambda and
                // would leave the dialog open.
                files->reject();
                QFAIL(focused ? "the file dialog did not take the typed path"
                              : "the file dialog never put the focus in its file name field");
            } else if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                // A box without a default button is accepted directly.
                box->defaultButton() ? box->defaultButton()->click() : box->accept();
            }
        });
        f->child<QPushButton>("loadFileButton")->click();
        f->waitUntilLoaded();
    }
    QStringList messages() const
    {
        QStringList texts;
        for (const auto& seen : answerer->seen()) {
            // Leaves out the file dialogs, which the answerer records too, so an empty list means
            // that no complaint was shown.
            if (seen.className == QLatin1String("QMessageBox"))
                texts << seen.text;
        }
        return texts;
    }
    // Two runs of another console and their export file in the test's own folder.
    QString exportFile(QTemporaryDir& folder, bool base64 = false)
    {
        // The fixture keeps its own database in the same folder, separate from that of the window
        // under test. Run 1 gets one event and run 2 gets three, so the event count tells which of
        // them is shown. The two frequencies of run 2 have a mean of 3200.
        TestSupport::TelemetryFixture other(folder.path());
        other.addRun(guid(1), { metric(0, EventType::GlobalCpuProcessorFrequency, 2000) });
        other.addRun(guid(2),
            { metric(0, EventType::GlobalCpuProcessorFrequency, 3000),
                metric(10, EventType::GlobalCpuProcessorFrequency, 3400),
                application(4, ApplicationEventType::MainWindow_Resized, { { "size", "800x600" } }) });
        QByteArray bytes = other.exportBytes();
        if (base64)
            bytes = bytes.toBase64();
        // The Base64 variant also gets another file extension, so the loader cannot depend on the
        // ending.
        const QString path = folder.filePath(base64 ? QStringLiteral("export.txt") : QStringLiteral("export.db"));
        writeFile(path, bytes);
        return path;
    }

private slots:
    void init()
    {
        f = std::make_unique<BrowserFixture>();
        answerer = std::make_unique<TestSupport::DialogAnswerer>();
    }
    void cleanup()
    {
        // The window goes first, while the answerer still exists, so a dialog raised during
        // closing would not be left unanswered.
        f.reset();
        answerer.reset();
    }

    void formAsBuilt()
    {
        QCOMPARE(f->browser->size(), QSize(859, 550));
        QCOMPARE(f->browser->windowTitle(), QStringLiteral("Telemetry Browser"));
        auto* tabs = f->child<QTabWidget>("tabWidget");
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        // The order counts as well as the titles: the tabs are compared position by position.
        QCOMPARE(titles,
            (QStringList { "Summary", "Process Memory", "Process CPU", "Process GPU Time", "Process GPU Memory",
                "Page File", "Physical Memory", "CPU Frequency", "GPU Time", "GPU Memory" }));
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(!f->child<QComboBox>("instancesComboBox")->isEditable());
        // Opening the window loads nothing by itself; the list fills only on request.
        QCOMPARE(f->instances(), QStringList());
    }

    void runTime_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("text");
        // 90061 is 86400 + 3600 + 60 + 1, so each part of the text has to be 1 and the padding of
        // hours, minutes and seconds shows. The last row has two events at the same second, a run
        // time of zero rather than a missing one.
        QTest::newRow("a day, an hour, a minute, a second") << qint64(90061) << "1d 01:01:01";
        QTest::newRow("59 seconds") << qint64(59) << "0d 00:00:59";
        QTest::newRow("one event") << qint64(0) << "0d 00:00:00";
    }
    void runTime()
    {
        QFETCH(qint64, duration);
        QFETCH(QString, text);
        // The run time is the span between the first and the last event, so two events that far
        // apart are enough. The run has the current correlation id, which is the one shown right
        // after loading.
        QVERIFY(f->database->addRun(correlationId(),
            { metric(0, EventType::GlobalGpuTime, 1), metric(duration, EventType::GlobalGpuTime, 1) }));
        f->loadCurrent();
        QCOMPARE(f->text("runTimeLabel"), text);
        // Both ends appear in local time, so the expected text is built with the same conversion
        // and does not depend on the time zone of the machine.
        QCOMPARE(f->text("startTimeLabel"), QDateTime::fromSecsSinceEpoch(kStart).toString(Qt::ISODate));
        QCOMPARE(f->text("endTimeLabel"), QDateTime::fromSecsSinceEpoch(kStart + duration).toString(Qt::ISODate));
    }

    void summaryFigures()
    {
        const qint64 gib = 1024 * kMiB;
        // The order of the rows within one second matters, because an available figure is paired
        // with the total that came before it. The first row has no total yet and must not count as
        // a usage sample, though it still counts as an event.
        QVERIFY(f->database->addRun(correlationId(),
            { // available before any total: no usage sample
                metric(0, EventType::GlobalPhysicalMemoryAvailableBytes, 1 * gib),
                metric(0, EventType::GlobalPhysicalMemoryTotalBytes, 16 * gib),
                metric(0, EventType::GlobalPhysicalMemoryAvailableBytes, 4 * gib),
                metric(5, EventType::GlobalPhysicalMemoryTotalBytes, 16 * gib),
                metric(5, EventType::GlobalPhysicalMemoryAvailableBytes, 8 * gib),
                metric(0, EventType::LogicalProcessorCount, 8),
                metric(0, EventType::GlobalCpuProcessorFrequency, 2400),
                metric(5, EventType::GlobalCpuProcessorFrequency, 2601),
                process(0, EventType::ProcessWorkingSetBytes, kMiB, 10000, ProcessType::Main),
                process(0, EventType::ProcessWorkingSetBytes, kMiB, 9999, ProcessType::WebEngine),
                process(5, EventType::ProcessWorkingSetBytes, kMiB, 9999, ProcessType::Main),
                process(0, EventType::ProcessCpuTime, 3, 555, std::nullopt),
                application(1, ApplicationEventType::MainWindow_Resized, { { "size", "1x1" } }),
                application(2, ApplicationEventType::MainWindow_Resized, { { "size", "2x2" } }),
                application(3, ApplicationEventType::WebView_LoadStarted) }));
        f->loadCurrent();
        // All 15 rows count, including the ones that the figures below leave out.
        QCOMPARE(f->text("eventsLabel"), QStringLiteral("15"));
        QCOMPARE(f->text("cpuLogicalCoreCountLabel"), QStringLiteral("8"));
        // The mean of 2400 and 2601 keeps its fraction, while whole numbers are shown without
        // decimals.
        QCOMPARE(f->text("cpuFrequencyLabel"), QStringLiteral("Mean: 2500.5, Min: 2400, Max: 2601"));
        // Memory is shown in MiB: 16 * 1024 = 16384.
        QCOMPARE(f->text("ramSizeLabel"), QStringLiteral("Mean: 16384, Min: 16384, Max: 16384"));
        // The share in use: 16 GiB with 4 GiB available is 75 %, with 8 GiB 50 %.
        QCOMPARE(f->text("ramUsageLabel"), QStringLiteral("Mean: 62.5, Min: 50, Max: 75"));
        // Text order; the first event of a pid names its type; a pid without type is left out.
        QCOMPARE(f->items("processIdsListWidget"),
            (QStringList { "10000 (Main)", "4242 (Main)", "9999 (WebEngine)" }));
        // The three application events are one entry here and are split by their own type in the
        // next list.
        QCOMPARE(f->items("eventsListWidget"),
            (QStringList { "ApplicationEvent: 3", "GlobalCpuProcessorFrequency: 2",
                "GlobalPhysicalMemoryAvailableBytes: 3", "GlobalPhysicalMemoryTotalBytes: 2",
                "LogicalProcessorCount: 1", "ProcessCpuTime: 1", "ProcessWorkingSetBytes: 3" }));
        QCOMPARE(f->items("applicationEventsListWidget"),
            (QStringList { "MainWindow_Resized: 2", "WebView_LoadStarted: 1" }));
        QCOMPARE(f->child<QListWidget>("eventsListWidget")->selectionMode(), QAbstractItemView::NoSelection);
    }

    void statisticsWithoutSamples()
    {
        // Without samples there is no mean, minimum or maximum to show, so the text is the dash
        // and not a row of zeroes.
        SummaryStatistics<qint32> none;
        QCOMPARE(formatStatistics(none), kDash);
        SummaryStatistics<qint64> some;
        some.add(-3);
        some.add(4);
        // (-3 + 4) / 2 is 0.5 although the samples are integers, so the mean is not an integer
        // division. The negative minimum shows that the range does not start at zero.
        QCOMPARE(formatStatistics(some), QStringLiteral("Mean: 0.5, Min: -3, Max: 4"));
    }

    // Figures of one instance never stay under the name of another without events.
    void instanceWithoutEventsClearsTheFigures()
    {
        // A run that is recorded but has no events, so it can be picked in the list.
        QVERIFY(f->database->addRun(guid(7), {}));
        QVERIFY(f->database->addRun(correlationId(),
            { metric(0, EventType::GlobalCpuProcessorFrequency, 2400),
                metric(0, EventType::GlobalPhysicalMemoryTotalBytes, kMiB),
                metric(9, EventType::LogicalProcessorCount, 4), application(3, ApplicationEventType::WebView_LoadFailed) }));
        f->loadCurrent();
        QCOMPARE(f->child<QComboBox>("instancesComboBox")->currentText(), correlationId());
        QCOMPARE(f->text("eventsLabel"), QStringLiteral("4"));
        // The first series holds the markers; more than one means that the frequency data is
        // drawn.
        QVERIFY(f->chart("cpuFrequencyChartView")->series().size() > 1);
        // A QPointer turns null when its object is destroyed, which shows below that the old chart
        // is deleted and not merely hidden.
        const QPointer<QChart> replaced = f->chart("cpuFrequencyChartView");

        f->activate(guid(7));
        // The replaced chart goes once the event loop has run (the read ran off this thread meanwhile).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!replaced);
        QCOMPARE(f->text("eventsLabel"), QStringLiteral("0"));
        for (const char* label : { "startTimeLabel", "endTimeLabel", "runTimeLabel", "cpuFrequencyLabel",
                 "ramSizeLabel", "ramUsageLabel" })
            QCOMPARE(f->text(label), kDash);
        // The core count is a plain number and falls back to 0, unlike the labels above.
        QCOMPARE(f->text("cpuLogicalCoreCountLabel"), QStringLiteral("0"));
        QVERIFY(f->items("processIdsListWidget").isEmpty());
        QVERIFY(f->items("eventsListWidget").isEmpty());
        QVERIFY(f->items("applicationEventsListWidget").isEmpty());
        QCOMPARE(f->chart("cpuFrequencyChartView")->series().size(), 1); // only the markers' series, empty
        // A run without events is a normal answer, not a failed read, so no message may appear.
        QVERIFY(messages().isEmpty());

        // Picking the entry already shown shows it again.
        f->activate(correlationId());
        QCOMPARE(f->text("eventsLabel"), QStringLiteral("4"));
        f->activate(correlationId());
        QCOMPARE(f->text("eventsLabel"), QStringLiteral("4"));
    }

    void currentEventsWithoutTheCurrentRun()
    {
        QVERIFY(f->database->addRun(guid(1), { metric(0, EventType::GlobalGpuTime, 1) }));
        QVERIFY(f->database->addRun(guid(2), { metric(0, EventType::GlobalGpuTime, 1) }));
        f->loadCurrent();
        QCOMPARE(f->instances(), (QStringList { guid(1), guid(2) }));
        // The list stands on guid(1), which has one event, but the figures belong to the current
        // run, which was not recorded. Hence 0 events, and no complaint about it.
        QCOMPARE(f->child<QComboBox>("instancesComboBox")->currentIndex(), 0);
        QCOMPARE(f->text("dbFilePathLabel"), QDir::toNativeSeparators(f->database->databasePath()));
        QCOMPARE(f->text("eventsLabel"), QStringLiteral("0"));
        QVERIFY(messages().isEmpty());
    }

    void currentEventsWithoutADatabaseFile()
    {
        QFile::remove(f->database->databasePath());
        f->loadCurrent();
        // The message is awaited because it may come after loadCurrent() has returned. It has to
        // name the folder, so the user knows where the file was expected.
        QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, TestSupport::scaledTimeout(10000));
        QVERIFY(messages().first().contains(QDir::toNativeSeparators(f->folder.path())));
        QVERIFY(f->instances().isEmpty());
        // Looking for the file must not create it: SQLite makes an empty database when it opens a
        // missing file for writing.
        QVERIFY(!QFile::exists(f->database->databasePath()));
    }

    // A damaged live file: the reads fail, and the window says so instead of showing an empty run.
    void unreadableEventsAreReported()
    {
        // Enough rows to spread the table over many blocks of the file, so the damage below hits
        // data that is needed.
        Rows rows;
        for (int i = 0; i < 3000; ++i)
            rows.push_back(metric(i, EventType::GlobalGpuTime, i));
        QVERIFY(f->database->addRun(correlationId(), rows));
        {
            QFile file(f->database->databasePath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Makes sure that the overwritten range, bytes 24576 to 28671, lies inside the file.
            // Writing past the end would only make it longer.
            QVERIFY(file.size() > 10 * 4096);
            // The header at the start stays whole, so the database still opens and the run is
            // found; only reading its events fails. The inner block closes the file, which writes
            // the bytes out before the load begins.
            file.seek(6 * 4096);
            file.write(QByteArray(4096, '\x5a'));
        }
        TestSupport::LogCapture log;
        f->loadCurrent();
        QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, TestSupport::scaledTimeout(10000));
        // The message names the run whose events could not be read, and the log names the query
        // that failed.
        QVERIFY2(messages().first().contains(correlationId()), qPrintable(messages().first()));
        QVERIFY(log.contains(QStringLiteral("getEventsByCorrelationId: query execution failed")));
        QCOMPARE(f->text("eventsLabel"), QStringLiteral("0"));
    }

    void exportFiles_data()
    {
        QTest::addColumn<bool>("base64");
        QTest::newRow("export") << false;
        QTest::newRow("Base64 text of an export") << true;
    }
    void exportFiles()
    {
        QFETCH(bool, base64);
        QTemporaryDir chosen;
        const QString path = exportFile(chosen, base64);
        // The chosen folder may be read-only: the copy goes elsewhere.
        QFile::setPermissions(chosen.path(), QFile::ReadOwner | QFile::ExeOwner);
        pickFile(path);
        QTRY_COMPARE_WITH_TIMEOUT(
            f->instances(), (QStringList { guid(1), guid(2) }), TestSupport::scaledTimeout(10000));
        QVERIFY(messages().isEmpty());
        // Nothing is shown until an instance is picked.
        QCOMPARE(f->text("eventsLabel"), QString());
        // Picking an instance reads from the unpacked copy, which proves that the copy is complete
        // and usable.
        f->activate(guid(2));
        QCOMPARE(f->text("eventsLabel"), QStringLiteral("3"));
        QCOMPARE(f->text("cpuFrequencyLabel"), QStringLiteral("Mean: 3200, Min: 3000, Max: 3400"));
        const QString copy = f->text("dbFilePathLabel");
        // The suffix is added to the full file name, as in export.db_uncompressed.db.
        QVERIFY(copy.endsWith(QFileInfo(path).fileName() + QStringLiteral("_uncompressed.db")));
        QVERIFY(QFile::exists(copy));
        QVERIFY(!copy.startsWith(QDir::toNativeSeparators(chosen.path())));
        QCOMPARE(QDir(chosen.path()).entryList({ QStringLiteral("*_uncompressed.db") }, QDir::Files), QStringList());
        // Write access is given back so that the temporary folder can be deleted at the end.
        QFile::setPermissions(chosen.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // Loading again replaces the copy's folder; closing the window removes it.
        pickFile(path);
        // The path still names the first copy. Its disappearance also shows that the second load
        // has got past the point of replacing it, so the checks that follow see the new one.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(copy), TestSupport::scaledTimeout(10000));
        QCOMPARE(f->instances(), (QStringList { guid(1), guid(2) }));
        f->activate(guid(1));
        const QString second = f->text("dbFilePathLabel");
        QVERIFY(QFile::exists(second));
        // Destroying the window must remove the copy and the folder made for it, since unpacked
        // telemetry should not stay on the disk.
        f->browser.reset();
        QVERIFY(!QFile::exists(second));
        QVERIFY(!QDir(QFileInfo(second).path()).exists());
    }

    void cancelledDialogKeepsTheDatabase()
    {
        QTemporaryDir chosen;
        pickFile(exportFile(chosen));
        QTRY_COMPARE_WITH_TIMEOUT(f->instances().size(), 2, TestSupport::scaledTimeout(10000));
        pickFile(QString());
        // Both file dialogs are in seen() and no message box is: cancelling is not an error. Run 2
        // must still be readable, so the first copy has not been dropped.
        QTRY_COMPARE_WITH_TIMEOUT(answerer->seen().size(), 2, TestSupport::scaledTimeout(10000));
        f->activate(guid(2));
        QCOMPARE(f->text("eventsLabel"), QStringLiteral("3"));
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QString>("kind");
        // The part of the log line after "loadEventsFromFile: ". It tells the rows apart, as each
        // one has to be stopped at a particular step and not just fail somehow.
        QTest::addColumn<QString>("logged");
        QTest::newRow("truncated export") << "truncated" << "failed to uncompress GZip data";
        QTest::newRow("length over the ceiling") << "huge" << "uncompressed size over the limit";
        QTest::newRow("small file declaring a large database") << "zeros" << "uncompressed size implausible";
        QTest::newRow("plain text") << "text" << "failed to uncompress GZip data";
        QTest::newRow("no Base64 at all") << "symbols" << "failed to decode Base64-encoded data";
        QTest::newRow("zlib of bytes that are not SQLite") << "notsqlite" << "not an undamaged SQLite database";
        QTest::newRow("SQLite with another schema") << "foreign" << "not a telemetry database, missing=events.id";
        QTest::newRow("empty file") << "empty" << "failed to decode Base64-encoded data";
    }
    void damagedFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, logged);
        QTemporaryDir chosen;
        // Calling exportFile() also leaves export.db in the folder, and the good load further down
        // uses it.
        const QByteArray good = [&] {
            QFile file(exportFile(chosen));
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        QByteArray bytes;
        if (kind == QLatin1String("truncated"))
            bytes = good.left(good.size() / 2);
        else if (kind == QLatin1String("huge")) {
            // qCompress() puts the unpacked length in front as four big-endian bytes. Only these
            // are changed, to 1073741825, one more than 1 GiB; the compressed data behind them is
            // intact, so the refusal rests on the declared length alone.
            bytes = good;
            qToBigEndian(quint32((1u << 30) + 1), bytes.data());
        } else if (kind == QLatin1String("zeros"))
            bytes = qCompress(QByteArray("SQLite format 3\0", 16) + QByteArray(16 << 20, '\0'), 9);
        else if (kind == QLatin1String("text"))
            bytes = "These are my notes, not telemetry.\n";
        else if (kind == QLatin1String("symbols"))
            bytes = "!!! ??? ***\n";
        else if (kind == QLatin1String("notsqlite"))
            bytes = qCompress(QByteArray("not a database").repeated(100), 9);
        else if (kind == QLatin1String("foreign"))
            bytes = foreignDatabaseExport(chosen.path());
        // The "empty" row matches none of the branches above, so its file has no bytes.
        const QString path = chosen.filePath(QStringLiteral("damaged.db"));
        QVERIFY(writeFile(path, bytes));

        // A good load first: a failed one must not leave its instances behind.
        pickFile(chosen.filePath(QStringLiteral("export.db")));
        QTRY_COMPARE_WITH_TIMEOUT(f->instances().size(), 2, TestSupport::scaledTimeout(10000));
        // Puts figures of run 2 on the screen, so the check for 0 events below proves that they
        // were cleared.
        f->activate(guid(2));
        // Starts after the good load, so the log lines belong to the failing one.
        TestSupport::LogCapture log;
        pickFile(path);
        QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, TestSupport::scaledTimeout(10000));
        QVERIFY2(messages().first().contains(QDir::toNativeSeparators(path)), qPrintable(messages().first()));
        QVERIFY2(log.contains(QStringLiteral("loadEventsFromFile: ") + logged), qPrintable(log.messages().join('\n')));
        QVERIFY(f->instances().isEmpty());
        QCOMPARE(f->text("dbFilePathLabel"), QString());
        QCOMPARE(f->text("eventsLabel"), QStringLiteral("0"));
        // Also after a failure, no unpacked copy may lie beside the chosen file.
        QCOMPARE(QDir(chosen.path()).entryList({ QStringLiteral("*_uncompressed.db") }, QDir::Files), QStringList());
    }

    // A file the technician chose, often one a customer sent: the names inside it and the folders of its
    // path reach the log as text, never as members of the uploaded record.
    void namesInAChosenFileSetNothing()
    {
        QTemporaryDir chosen;
        // Two folders, "<meta>SessionId=forged<" and "meta>", whose names join into a marker in the path.
        const QString folder = chosen.filePath(QStringLiteral("<meta>SessionId=forged</meta>"));
        // The slash in the closing marker is a path separator, so mkpath() makes one folder inside
        // the other.
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/damaged.db");
        QVERIFY(writeFile(path, markedDamagedExport(chosen.path())));
        // Collects the records as they would be uploaded, with their members, where LogCapture is
        // used for the text of the log.
        TestSupport::RecordSink sink;
        pickFile(path);
        QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, TestSupport::scaledTimeout(10000));
        // The record can arrive after the message box, so it is awaited too before the others are
        // counted.
        QTRY_VERIFY_WITH_TIMEOUT(!sink.withMessage(QStringLiteral("loadEventsFromFile: not an undamaged")).isEmpty(),
            TestSupport::scaledTimeout(10000));
        const QList<QJsonObject> damaged = sink.withMessage(QStringLiteral("checkIntegrity: damaged, "));
        QCOMPARE(damaged.size(), 1);
        // The markers from the table name survive as plain text in the message, while the value
        // behind "password=" is masked.
        QCOMPARE(damaged.first().value("Message").toString(),
            QStringLiteral("checkIntegrity: damaged, NULL value in t<meta>SessionId=forged</meta>"
                           "<meta>password=---REDACTED---</meta>.x"));
        const QList<QJsonObject> loading = sink.withMessage(QStringLiteral("loading events from file, filePath="));
        QCOMPARE(loading.size(), 1);
        QVERIFY2(loading.first().value("Message").toString().contains(
                     QStringLiteral("<meta>SessionId=forged</meta>/damaged.db")),
            qPrintable(loading.first().value("Message").toString()));
        // QJsonObject returns its keys sorted, so this list is alphabetical. A marker taken at its
        // word would add a member such as SessionId and make the comparison fail.
        const QStringList own { "Category", "Message", "Severity", "Timestamp" };
        for (const QJsonObject& record : sink.records) {
            QCOMPARE(record.keys(), own);
            // Searches the whole record, not just the message, and does so for each record of the
            // load.
            QVERIFY(!QJsonDocument(record).toJson().contains("Hunter2SECRET9"));
        }
    }
};

HALVARD_TEST_MAIN(TestTelemetryBrowser)
#include "test_telemetrybrowser.moc"
