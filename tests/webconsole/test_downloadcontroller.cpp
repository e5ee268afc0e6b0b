// Downloads: real ones from the stand-in back end through Qt WebEngine, the model's rules and what
// opening a finished file does.
#include "webconsole/betadownloadsmenucontroller.h"
#include "webconsole/downloadcontroller.h"
#include "webconsole/downloaditemmodel.h"
#include "webconsole/downloadfilename.h"
#include "webconsole/downloadopener.h"
#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"

#include "devbackendfixture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "support/unwritablefolder.h"
#include "webconsolefixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>

namespace {

// Runs real downloads from a local back end through a Qt WebEngine profile watched by a
// DownloadController, then compares the model, the file on disk and the signals. In most tests
// download() loads an address in a new page and returns the model announced by downloadStarted,
// and finish() waits until that model has ended. Ended means a state of at least 2, because the
// engine numbers completed, cancelled and interrupted after requested and in progress. Folder,
// profile and controller are new for each test while the back end is shared. The rules for opening
// are tested without the engine, on a bare model and with handlers that only record.
bool isFinal(const DownloadItemModel* model)
{
    return model->state() >= QWebEngineDownloadRequest::DownloadCompleted;
}

} // namespace

class TestDownloadController : public QObject
{
    Q_OBJECT

    TestSupport::DevBackendFixture m_backend;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<DownloadController> m_controller;
    // Filled by the connection made in init. The pointers turn null when a model is destroyed, so
    // a late look at an old entry finds null and no dangling address.
    QList<QPointer<DownloadItemModel>> m_started;
    std::vector<std::unique_ptr<QWebEnginePage>> m_pages;

    // The name is percent-encoded before it enters the query, so that its own reserved characters
    // cannot be read as part of the address: "a:b?c.txt" becomes "a%3Ab%3Fc.txt". Anything in
    // extra comes first, as in "?chunks=100&name=same.bin".
    QUrl route(const QString& path, const QString& name, const QString& extra = QString())
    {
        QUrlQuery query(extra);
        query.addQueryItem(QStringLiteral("name"), QString::fromLatin1(QUrl::toPercentEncoding(name)));
        return m_backend.siteUrl(path + QLatin1Char('?') + query.toString(QUrl::FullyEncoded));
    }

    // Returns as soon as the download is announced, usually long before it ends, or null after the
    // timeout. The count is taken before loading because a test may start several downloads, and
    // an older model must not be mistaken for the new one.
    DownloadItemModel* download(const QUrl& url)
    {
        const qsizetype before = m_started.size();
        m_pages.push_back(std::make_unique<QWebEnginePage>(m_profile.get()));
        m_pages.back()->load(url);
        if (!QTest::qWaitFor([&] { return m_started.size() > before; }, TestSupport::scaledTimeout(30000)))
            return nullptr;
        return m_started.last();
    }

    // Accepts null, so finish(download(...)) fails cleanly when no download began. True says only
    // that the download ended, not that it succeeded, which is why callers check the state
    // afterwards.
    static bool finish(DownloadItemModel* model)
    {
        return model && QTest::qWaitFor([&] { return isFinal(model); }, TestSupport::scaledTimeout(30000));
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<DownloadItemModel*>();
        QVERIFY(m_backend.start());
    }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        // A profile made without a name is off the record, so tests share no cookies or cache on
        // disk.
        m_profile = std::make_unique<QWebEngineProfile>();
        m_profile->setDownloadPath(m_folder->path());
        m_controller = std::make_unique<DownloadController>(nullptr);
        // The controller has to watch the profile before any page loads, or the first request
        // would pass it by.
        m_controller->watchProfile(m_profile.get());
        m_started.clear();
        connect(m_controller.get(), &DownloadController::downloadStarted, this,
            [this](DownloadItemModel* model) { m_started.append(model); });
    }

    void cleanup()
    {
        // Pages must be gone before the profile they use. The folder goes last, since the engine
        // may write into it as long as the profile lives.
        m_pages.clear();
        m_controller.reset();
        m_profile.reset();
        m_folder.reset();
    }

    void savedUnderSafeName_data()
    {
        QTest::addColumn<QString>("suggested");
        // These rows hold names that Windows cannot store as they stand: reserved characters, a
        // device name, and trailing dots and spaces. The last row is an ordinary name for
        // comparison.
        QTest::newRow("forbidden") << "a:b?c.txt";
        QTest::newRow("device") << "con.txt";
        QTest::newRow("trailing dots") << "name. .";
        QTest::newRow("plain") << "report.pdf";
    }

    void savedUnderSafeName()
    {
        QFETCH(QString, suggested);
        // The spy is in place before the load, because a file this small may be finished by the
        // time download() returns.
        QSignalSpy finished(m_controller.get(), &DownloadController::downloadFinished);
        DownloadItemModel* model = download(route(QStringLiteral("/downloads/file"), suggested));
        QVERIFY(finish(model));
        QCOMPARE(model->state(), int(QWebEngineDownloadRequest::DownloadCompleted));
        QCOMPARE(finished.size(), 1);
        // Whatever the engine made of the name, ours is a fixed point of the rules, in the folder, on disk.
        const QFileInfo file(model->filePath());
        QCOMPARE(file.absolutePath(), QDir(m_folder->path()).absolutePath());
        // Sanitizing the saved name again must change nothing. This holds without fixing the exact
        // name, to which the engine may have applied its own replacements first.
        QCOMPARE(DownloadFileName::sanitized(file.fileName()), file.fileName());
        QVERIFY2(file.exists(), qPrintable(model->filePath()));
        QCOMPARE(file.size(), 4096);
        QCOMPARE(model->totalBytes(), 4096);
        QCOMPARE(model->receivedBytes(), 4096);
    }

    void nameThatLiesAboutItsTypeIsShownAsSaved_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("saved");
        // Shown as "invoice_2026hs.pdf" where the override is kept.
        QTest::newRow("right-to-left override")
            << QStringLiteral("invoice_2026\u202efdp.sh") << QStringLiteral("invoice_2026_fdp.sh");
        QTest::newRow("isolate and mark")
            << QStringLiteral("photo\u2067exe.jpg\u2069\u200e.sh") << QStringLiteral("photo_exe.jpg__.sh");
    }

    // A name whose text is turned around by invisible characters is saved, and announced in the
    // Downloads menu, under a name that shows its real suffix.
    void nameThatLiesAboutItsTypeIsShownAsSaved()
    {
        QFETCH(QString, suggested);
        QFETCH(QString, saved);
        WebConsoleFixture fixture(m_backend.siteUrl());
        QMenu menu;
        // The menu controller learns of downloads from downloadStarted, so it must exist before
        // the download begins.
        BetaDownloadsMenuController entries(m_controller.get(), &menu, fixture.language.get());
        QSignalSpy finished(m_controller.get(), &DownloadController::downloadFinished);
        DownloadItemModel* model = download(route(QStringLiteral("/downloads/file"), suggested));
        QVERIFY(finish(model));
        QCOMPARE(model->state(), int(QWebEngineDownloadRequest::DownloadCompleted));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(model->filePath(), QDir(m_folder->path()).filePath(saved));
        // The folder must hold this one file and nothing else, so neither a partial file nor one
        // under the suggested name is left.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{saved});
        QCOMPARE(menu.actions().constLast()->text(), saved);
    }

    void existingFileIsKept()
    {
        // The old file has 3 bytes and the downloaded one 4096, so size and content show which is
        // which. The number goes before the suffix, giving "report (1).pdf".
        QFile old(QDir(m_folder->path()).filePath(QStringLiteral("report.pdf")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        DownloadItemModel* model = download(route(QStringLiteral("/downloads/file"), QStringLiteral("report.pdf")));
        QVERIFY(finish(model));
        QCOMPARE(QFileInfo(model->filePath()).fileName(), QStringLiteral("report (1).pdf"));
        QCOMPARE(QFileInfo(model->filePath()).size(), 4096);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    void simultaneousDownloadsOfOneName()
    {
        DownloadItemModel* first = download(route(QStringLiteral("/downloads/slow"), QStringLiteral("same.bin"),
            QStringLiteral("chunks=100")));
        DownloadItemModel* second = download(route(QStringLiteral("/downloads/slow"), QStringLiteral("same.bin"),
            QStringLiteral("chunks=100")));
        QVERIFY(first && second);
        // The first download must still be running when the second has been given its name.
        // Otherwise this would only repeat the case of a file that already exists, and not show
        // that a name is taken while its transfer is under way.
        QVERIFY(!isFinal(first));
        QVERIFY(finish(first) && finish(second));
        QCOMPARE(first->state(), int(QWebEngineDownloadRequest::DownloadCompleted));
        QCOMPARE(second->state(), int(QWebEngineDownloadRequest::DownloadCompleted));
        QVERIFY(first->filePath() != second->filePath());
        QCOMPARE(QFileInfo(first->filePath()).size(), 100 * 1024);
        QCOMPARE(QFileInfo(second->filePath()).size(), 100 * 1024);
    }

    void firstDownloadRequestedOnce()
    {
        QSignalSpy first(m_controller.get(), &DownloadController::firstDownloadRequested);
        QVERIFY(finish(download(route(QStringLiteral("/downloads/file"), QStringLiteral("one.bin")))));
        QVERIFY(finish(download(route(QStringLiteral("/downloads/file"), QStringLiteral("two.bin")))));
        // The signal belongs to the first download of a controller. The second one here begins
        // after the first has finished and still must not raise it again.
        QCOMPARE(first.size(), 1);
    }

    void unknownSizeKeepsTotalZero()
    {
        DownloadItemModel* model = download(route(QStringLiteral("/downloads/unknown-size"), QStringLiteral("u.bin")));
        QVERIFY(model);
        // Totals seen while part of the body has arrived; the engine may set the total on completion.
        QList<qint64> partialTotals;
        connect(model, &DownloadItemModel::updated, this, [&] {
            if (model->receivedBytes() > 0 && model->receivedBytes() < 40 * 1024)
                partialTotals << model->totalBytes();
        });
        QVERIFY(finish(model));
        QCOMPARE(model->state(), int(QWebEngineDownloadRequest::DownloadCompleted));
        // Without this check the next comparison would pass on an empty list, that is, when no
        // update was seen in the middle of the transfer.
        QVERIFY(!partialTotals.isEmpty());
        QCOMPARE(partialTotals, QList<qint64>(partialTotals.size(), 0));
        QCOMPARE(QFileInfo(model->filePath()).size(), 40 * 1024);
    }

    void cutOffEndsInterrupted()
    {
        // The engine restarts a broken transfer several times, each under a new request of the same id:
        // it stays one download, with one model and one name, which ends interrupted.
        QSignalSpy started(m_controller.get(), &DownloadController::downloadStarted);
        DownloadItemModel* model = download(route(QStringLiteral("/downloads/cut-off"), QStringLiteral("broken.bin")));
        QVERIFY(finish(model));
        QCOMPARE(model->state(), int(QWebEngineDownloadRequest::DownloadInterrupted));
        // Counted after the download has ended, so an announcement made by any of the restarts
        // would show up here.
        QCOMPARE(started.size(), 1);
        QCOMPARE(QFileInfo(model->filePath()).fileName(), QStringLiteral("broken.bin"));
        QVERIFY(model->receivedBytes() < 64 * 1024);
        // The name is free again for the next download, unless the broken file stayed.
        const bool partialKept = QFileInfo::exists(model->filePath());
        DownloadItemModel* next = download(route(QStringLiteral("/downloads/file"), QStringLiteral("broken.bin")));
        QVERIFY(finish(next));
        QCOMPARE(next->state(), int(QWebEngineDownloadRequest::DownloadCompleted));
        QCOMPARE(QFileInfo(next->filePath()).fileName(),
            partialKept ? QStringLiteral("broken (1).bin") : QStringLiteral("broken.bin"));
    }

    void failureSaysWhyInTheMenu_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("folder cannot be written") << "/downloads/file";
        QTest::newRow("transfer broken off") << "/downloads/cut-off";
    }

    // The console page saves a file; when that fails, its entry in the Downloads menu says why.
    void failureSaysWhyInTheMenu()
    {
        QFETCH(QString, path);
        // The path selects the failure: the ordinary file is aimed at a folder that refuses it,
        // the cut-off one at a writable folder.
        const bool refused = path == QLatin1String("/downloads/file");
        TestSupport::UnwritableFolder unwritable;
        // A process that may write everywhere, such as one run by root, cannot meet this failure,
        // so the row is skipped and not failed.
        if (refused && !unwritable.ready())
            QSKIP("no folder here refuses this process a file");
        WebConsoleFixture fixture(m_backend.siteUrl());
        fixture.settings->setDownloadsFolderPath(refused ? unwritable.path() : m_folder->path());
        WebWindowRegistry registry(nullptr);
        WebZeruvevView view(WebZeruvevView::IntegrationSettings { true, 0, QString(), WebZeruvevPage::Master },
            fixture.profile.get(), QPointer<AppSettings>(fixture.settings.get()), nullptr, fixture.language.get(),
            fixture.theme.get(), nullptr, &registry, nullptr);
        // This test uses its own controller on the view's profile, because the download has to
        // come from the console page and follow the downloads folder in its settings.
        DownloadController controller(nullptr);
        controller.watchProfile(view.page()->profile());
        QMenu menu;
        BetaDownloadsMenuController entries(&controller, &menu, fixture.language.get());
        QSignalSpy failed(&controller, &DownloadController::downloadFailed);
        // A broken transfer is restarted under new requests; the last one speaks for it.
        QPointer<QWebEngineDownloadRequest> last;
        connect(view.page()->profile(), &QWebEngineProfile::downloadRequested, this,
            [&last](QWebEngineDownloadRequest* request) { last = request; });
        view.resize(800, 600);
        view.show();
        QVERIFY(WebConsoleTest::loadAndWait(view, m_backend.siteUrl(QStringLiteral("/editor"))));

        const QUrl file = route(path, QStringLiteral("saved.bin"));
        // The page clicks a link of its own. The download attribute asks the engine to save the
        // target and not to navigate to it.
        WebConsoleTest::run(view.page(),
            QStringLiteral("var a = document.createElement('a'); a.href = '%1'; a.download = 'saved.bin';"
                           "document.body.appendChild(a); a.click();")
                .arg(file.toString(QUrl::FullyEncoded)));
        // The spy is checked before waiting, since wait() returns only for a further signal and
        // would time out if the failure had already been reported.
        QVERIFY(!failed.isEmpty() || failed.wait(TestSupport::scaledTimeout(30000)));
        QCOMPARE(failed.size(), 1);
        QVERIFY(last);
        QAction* entry = menu.actions().constLast();
        QCOMPARE(entry->text(), QStringLiteral("saved.bin (Failed)"));
        // QMenu hides the tooltips of its actions by default, so the reason would be set but never
        // shown without this property.
        QVERIFY(menu.toolTipsVisible());
        if (refused) {
            QCOMPARE(entry->toolTip(),
                QStringLiteral("The downloads folder %1 cannot be written. Choose another one in Preferences.")
                    .arg(QDir::toNativeSeparators(unwritable.path())));
            // Hidden files are included, so a leftover partial file with a leading dot would be
            // noticed too.
            QVERIFY(QDir(unwritable.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        } else {
            // The engine reports the short body with a reason its enumeration does not name.
            QCOMPARE(last->state(), QWebEngineDownloadRequest::DownloadInterrupted);
            QCOMPARE(entry->toolTip(), QStringLiteral("The connection broke off before the whole file arrived."));
        }
    }

    void cancelByState()
    {
        QSignalSpy canceled(m_controller.get(), &DownloadController::downloadCanceled);
        DownloadItemModel* model = download(route(QStringLiteral("/downloads/slow"), QStringLiteral("long.bin")));
        QVERIFY(model);
        // Waiting for the first bytes makes sure that the cancel meets a running transfer and not
        // one that is merely requested.
        QVERIFY(QTest::qWaitFor([&] { return model->receivedBytes() > 0; }, TestSupport::scaledTimeout(30000)));
        model->cancel();
        QVERIFY(finish(model));
        QCOMPARE(model->state(), int(QWebEngineDownloadRequest::DownloadCancelled));
        // Cancelling a running download shows in the model's state alone. The controller's signal
        // is reserved for the second call, made on a download that has already ended.
        QCOMPARE(canceled.size(), 0);
        // Once it has ended, cancelling only reports it.
        model->cancel();
        QCOMPARE(canceled.size(), 1);
        QCOMPARE(canceled.first().first().value<DownloadItemModel*>(), model);
    }

    void openByState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("opens");
        for (int state = 0; state <= 4; ++state)
            QTest::addRow("state %d", state) << state << (state == 2);
    }

    void openByState()
    {
        QFETCH(int, state);
        QFETCH(bool, opens);
        DownloadItemModel model(nullptr);
        QSignalSpy updated(&model, &DownloadItemModel::updated);
        model.setFilePath(QStringLiteral("/tmp/x.pdf"));
        // Setting the same path again must not count as an update.
        model.setFilePath(QStringLiteral("/tmp/x.pdf"));
        model.setState(state);
        // The path gives one update. A new model is already in state 0, so setting 0 adds none,
        // while any of the states 1 to 4 adds a second.
        QCOMPARE(updated.size(), state == 0 ? 1 : 2);
        QSignalSpy opened(&model, &DownloadItemModel::opened);
        model.open();
        QCOMPARE(opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(opened.first().first().toString(), model.filePath());
    }

    void openedReachesController()
    {
        QSignalSpy opened(m_controller.get(), &DownloadController::downloadItemOpened);
        DownloadItemModel* model = download(route(QStringLiteral("/downloads/file"), QStringLiteral("open.pdf")));
        QVERIFY(finish(model));
        // The model emits its own signal and the controller passes the path on. No file is
        // launched by this, because the signal only ends in the spy.
        model->open();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toString(), model->filePath());
    }

    void runnableFilesAreOnlyShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executableBit");
        QTest::addColumn<bool>("shown");
        QTest::newRow("pdf") << "doc.pdf" << QByteArray("%PDF-1.4\n") << false << false;
        QTest::newRow("text") << "notes.txt" << QByteArray("hello\n") << false << false;
        QTest::newRow("exe") << "setup.exe" << QByteArray("MZ") << false << true;
        // The suffix has to be compared without regard to case.
        QTest::newRow("msi upper") << "SETUP.MSI" << QByteArray("x") << false << true;
        QTest::newRow("desktop") << "app.desktop" << QByteArray("[Desktop Entry]\n") << false << true;
        QTest::newRow("AppImage") << "tool.AppImage" << QByteArray("x") << false << true;
        QTest::newRow("ps1") << "run.ps1" << QByteArray("x") << false << true;
        // Neither name nor content gives this file away, so the permission bit alone must decide.
        QTest::newRow("exec bit") << "data.bin" << QByteArray("x") << true << true;
        // The content outweighs a harmless suffix: a file that starts with "#!" is a script
        // whatever it is called.
        QTest::newRow("script named txt") << "readme.txt" << QByteArray("#!/bin/sh\nrm -rf ~\n") << false << true;
        // The literal is split after \x7f because a hex escape takes in every hex digit that
        // follows, and the "E" of ELF is one. The zeros fill the identification block to its 16
        // bytes, so that the type and machine fields appended next lie at their proper offset.
        QByteArray elf = QByteArray("\x7f" "ELF\x02\x01\x01", 7).leftJustified(16, '\0');
        // The length is passed because the bytes contain zeros, at the first of which a plain C
        // string would end.
        elf.append("\x02\x00\x3e\x00", 4); // an executable for x86-64
        QTest::newRow("ELF named pdf") << "paper.pdf" << elf << false << true;
    }

    void runnableFilesAreOnlyShown()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executableBit);
        QFETCH(bool, shown);
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Padding follows the content, so the leading bytes that mark a type stay in place while
        // even "MZ" gives a file of 256 bytes.
        file.write(content.leftJustified(256, '\n'));
        file.close();
        if (executableBit)
            QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        QStringList shownPaths;
        QStringList openedPaths;
        // The first handler shows a file in its folder and the second opens it. Both only record
        // the path and report status 0 for success, so no program is started, and the last
        // callback fails the test if a failure is reported all the same.
        DownloadOpener::openDownloadedFile(file.fileName(),
            { [&](const QString& path, const DownloadOpener::Done& done) {
                 shownPaths << path;
                 done(0);
             },
                [&](const QString& path, const DownloadOpener::Done& done) {
                    openedPaths << path;
                    done(0);
                } },
            [](DownloadOpener::Handling, int status) {
                QFAIL(qPrintable(QStringLiteral("reported as failed: %1").arg(status)));
            });
        // Exactly one of the two lists holds the path: a runnable file is shown and never opened,
        // any other is opened and not shown.
        QCOMPARE(shownPaths, shown ? QStringList { file.fileName() } : QStringList());
        QCOMPARE(openedPaths, shown ? QStringList() : QStringList { file.fileName() });
    }
};

HALVARD_TEST_MAIN(TestDownloadController)
#include "test_downloadcontroller.moc"
