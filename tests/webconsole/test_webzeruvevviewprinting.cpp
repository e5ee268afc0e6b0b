// The print road under a real display: the stand-in's page prints a PDF Blob shown in a frame, the
// view fetches the bytes through the blob interceptor and shows the print dialog, which saves them.
#include "webconsole/printdialog.h"
#include "webconsole/siteorigin.h"
#include "webconsole/webzeruvevview.h"

#include "core/appsettings.h"
#include "devbackendfixture.h"
#include "support/dialoganswerer.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "webconsolefixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

using WebConsoleTest::readAll;
using WebConsoleTest::run;

namespace {

// The expected bytes come straight from the source tree, so HALVARD_SOURCE_DIR has to be set when
// the test runs.
QByteArray standInDocument()
{
    return readAll(qEnvironmentVariable("HALVARD_SOURCE_DIR") + QStringLiteral("/tools/devbackend/site/document.pdf"));
}

// Message boxes are answered with Retry; the print dialog, modal to the view's window, is left to the test.
void answerRetry(TestSupport::DialogAnswerer& answerer)
{
    // The handler is offered other dialogs too, so anything that is not a message box is passed
    // over.
    answerer.setAnswer([](QWidget* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            box->button(QMessageBox::Retry)->click();
    });
}

// Keeps only the message boxes, by exact class name, so other dialogs the answerer has seen do not
// spoil the counts.
QList<TestSupport::DialogAnswerer::Seen> messageBoxes(const TestSupport::DialogAnswerer& answerer)
{
    QList<TestSupport::DialogAnswerer::Seen> boxes;
    for (const TestSupport::DialogAnswerer::Seen& seen : answerer.seen())
        if (seen.className == QLatin1String("QMessageBox"))
            boxes.append(seen);
    return boxes;
}

} // namespace

// Each test opens the print page in a fresh fixture and view, which cleanup takes down again. The
// print then runs in steps: the page's function is called, the view's dialog appears, its button
// becomes enabled, and a click leads to the chooser and the file.
class TestWebZeruvevViewPrinting : public QObject
{
    Q_OBJECT

    TestSupport::DevBackendFixture m_backend;
    // Declared before the view and reset after it, because the view uses the fixture's profile,
    // settings, language and theme through plain pointers.
    std::unique_ptr<WebConsoleFixture> m_fixture;
    std::unique_ptr<WebZeruvevView> m_view;
    // Shared by all the tests and not emptied between them, so each test uses file names of its
    // own here.
    QTemporaryDir m_folder;
    QStringList m_answers; // the save-file chooser's answers, in turn
    // Counts each call of the chooser, including those answered with a cancel.
    int m_asked = 0;

    bool openPrintPage()
    {
        m_fixture = std::make_unique<WebConsoleFixture>(m_backend.siteUrl());
        m_view = std::make_unique<WebZeruvevView>(WebZeruvevView::IntegrationSettings { false, 0, QString() },
            m_fixture->profile.get(), QPointer<AppSettings>(m_fixture->settings.get()), nullptr,
            m_fixture->language.get(), m_fixture->theme.get(), nullptr, nullptr, nullptr);
        // Takes the place of the file dialog; an empty return means that the user cancelled.
        m_view->setSaveFileChooser([this](QWidget*, const QString& caption, const QString&, const QString& filter) {
            ++m_asked;
            // A wrong caption or filter is answered like a cancel, so no file is written and the
            // calling test fails on its missing result.
            if (caption != QStringLiteral("Save to PDF") || filter != QStringLiteral("*.pdf"))
                return QString();
            // Answers are used up one by one. Once the list is empty every further question is
            // cancelled, which keeps a retry from going round for ever.
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        });
        m_view->resize(800, 600);
        // The view must really be on screen, since the dialog is tied to its window.
        m_view->show();
        QSignalSpy loaded(m_view->page(), &QWebEnginePage::loadFinished);
        m_view->load(m_backend.siteUrl(QStringLiteral("/print")));
        return loaded.wait(TestSupport::scaledTimeout(30000)) && loaded.first().first().toBool();
    }

    // Returns as soon as the view has a dialog. The document may not be ready by then, so callers
    // wait for the print button to become enabled before they click it.
    bool printAndWaitForDialog(const QString& call)
    {
        run(m_view->page(), call);
        return QTest::qWaitFor([&] { return m_view->printDialog() != nullptr; }, TestSupport::scaledTimeout(30000));
    }

private slots:
    void initTestCase() { QVERIFY(m_backend.start()); }

    // The members live as long as the test object, so answers left over from one test would
    // otherwise be used by the next.
    void init()
    {
        m_answers.clear();
        m_asked = 0;
    }

    void cleanup()
    {
        // The view goes first: a web page must not outlive the profile it was made with.
        m_view.reset();
        m_fixture.reset();
    }

    void readBlobScriptPassesTheUrlAsItStands_data()
    {
        // In each row %1 stands for the site's origin, filled in by the test. The rows then carry
        // characters that could end the string literal or the script element around the URL, or be
        // mistaken for a placeholder.
        QTest::addColumn<QString>("url");
        QTest::newRow("single quote") << "blob:%1/a'b";
        QTest::newRow("quote that ends the text") << "blob:%1/x');window.__pwned=1;//";
        QTest::newRow("double quote and backslash") << "blob:%1/x\\\");window.__pwned=1;//";
        QTest::newRow("end of a script") << "blob:%1/</script><script>window.__pwned=1</script>";
        QTest::newRow("placeholders") << "blob:%1/%2%1";
    }

    void readBlobScriptPassesTheUrlAsItStands()
    {
        QFETCH(QString, url);
        QVERIFY(openPrintPage());
        const QString origin = SiteOrigin::of(m_backend.siteUrl());
        // Both occurrences of %1 in the last row are replaced, while its %2 stays in the text.
        // What QUrl makes of the result is what the page has to receive.
        const QUrl frameUrl(QString(url).replace(QStringLiteral("%1"), origin));
        QWebEnginePage* page = m_view->page();
        // Puts a stub in place of the page's reader that notes the URL and returns a known text,
        // so no real Blob is needed.
        run(page, QStringLiteral("window.__readBlobAsBase64 = function (u) { window.__got = u; return 'bytes'; }; true"));

        // The stub's return value has to come back as the script's result, which shows that the
        // call was made and its answer passed on.
        QCOMPARE(run(page, WebZeruvevView::readBlobScript(frameUrl, m_backend.siteUrl())).toString(), QStringLiteral("bytes"));
        QCOMPARE(run(page, QStringLiteral("window.__got")).toString(), frameUrl.toString());
        // If part of the URL had run as code, this variable would exist.
        QCOMPARE(run(page, QStringLiteral("typeof window.__pwned")).toString(), QStringLiteral("undefined"));
        // In a document that is not the site's the script asks for nothing.
        run(page, QStringLiteral("window.__got = 'untouched'; true"));
        // The page is still the site's; only the document URL given to the script is foreign. The
        // script therefore has to compare where it runs with where it was meant to run, and gives
        // an empty result without calling the reader.
        QCOMPARE(run(page, WebZeruvevView::readBlobScript(frameUrl, m_backend.urlOnHost(QStringLiteral("other.localhost"), QStringLiteral("/")))).toString(),
            QString());
        QCOMPARE(run(page, QStringLiteral("window.__got")).toString(), QStringLiteral("untouched"));
    }

    void printedDocumentIsSavedUnchanged()
    {
        const QByteArray document = standInDocument();
        // Guards the comparison further down: readAll of a missing document might otherwise match
        // an equally missing target.
        QVERIFY(!document.isEmpty());
        QVERIFY(openPrintPage());
        // An existing file of that name is replaced only by a complete write.
        const QString target = m_folder.filePath(QStringLiteral("printed.pdf"));
        // The answer is queued before the print starts, since the chooser takes it from the list
        // during the click.
        m_answers << target;
        QVERIFY(printAndWaitForDialog(QStringLiteral("printDocument(); true")));
        PrintDialog* dialog = m_view->printDialog();
        auto* button = dialog->findChild<QPushButton*>(QStringLiteral("printButton"));
        // The dialog appears before its document is ready, and a click on a disabled button would
        // do nothing.
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), TestSupport::scaledTimeout(20000));
        button->click();
        // Read directly after the click, so the save has to be complete when click() returns. The
        // bytes must match exactly, with no conversion on the way.
        QCOMPARE(readAll(target), document);
        // Polled, because the dialog may be taken down by the event loop some time after the save.
        QTRY_VERIFY_WITH_TIMEOUT(m_view->printDialog() == nullptr, TestSupport::scaledTimeout(10000));
    }

    // The name as typed, and the file that is written.
    void savedNameGetsPdfExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // The extension is added only where the name has none. Any other one counts, even if it is
        // not a PDF's, so "a.b" is written as it stands.
        QTest::newRow("no extension") << "report" << "report.pdf";
        QTest::newRow("upper-case extension kept") << "report.PDF" << "report.PDF";
        QTest::newRow("another extension kept") << "a.b" << "a.b";
        // Only the file's name is looked at, never the folders above it.
        QTest::newRow("dotted folder") << "v1.2/report" << "v1.2/report.pdf";
    }

    void savedNameGetsPdfExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QTemporaryDir folder;
        // The folder of the expected file, which for "v1.2/report" is v1.2 below the temporary
        // folder. It is created first, since saving is not expected to make folders.
        const QDir target(QFileInfo(folder.filePath(written)).path());
        QVERIFY(target.mkpath(QStringLiteral(".")));
        QVERIFY(openPrintPage());
        m_answers << folder.filePath(typed);
        QVERIFY(printAndWaitForDialog(QStringLiteral("printDocument(); true")));
        auto* button = m_view->printDialog()->findChild<QPushButton*>(QStringLiteral("printButton"));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), TestSupport::scaledTimeout(20000));
        button->click();
        // The folder may hold this one file and nothing else, so a second copy under the typed
        // name or a leftover partial file would fail the test.
        QCOMPARE(target.entryList(QDir::Files), QStringList { QFileInfo(written).fileName() });
        QCOMPARE(readAll(folder.filePath(written)), standInDocument());
    }

    // In the save dialog itself, a name typed without an extension is checked as the file that will be
    // written: replacing an existing PDF is asked first, and refusing keeps it.
    void saveDialogAsksBeforeReplacingThePdf()
    {
        QTemporaryDir folder;
        const QString existing = folder.filePath(QStringLiteral("report.pdf"));
        QFile file(existing);
        // The text has seven bytes, so the check also catches a short write. Its content later
        // shows whether the file was left alone.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("keep me") == 7);
        file.close();
        QVERIFY(openPrintPage());
        // Removes the chooser that openPrintPage installed, so the view falls back on the real
        // file dialog.
        m_view->setSaveFileChooser(nullptr);
        QStringList asked;
        TestSupport::DialogAnswerer answerer;
        // Called for two kinds of dialog in turn: first the file dialog, where the name is typed,
        // then the question about replacing, which is raised while the file dialog is being
        // accepted.
        answerer.setAnswer([&](QWidget* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                asked << box->text();
                box->button(QMessageBox::No)->click();
            } else if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
                files->setDirectory(folder.path());
                // The name field of Qt's own file dialog, found by its object name. A native
                // dialog of the platform would have no such child.
                auto* nameEdit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(nameEdit);
                // Typed without the extension while report.pdf exists. The question can only come
                // up if the extension is added before the check.
                nameEdit->setText(QStringLiteral("report"));
                // Confirmed outside the answerer, which must be free to answer the question that follows.
                QTimer::singleShot(0, files, [files] {
                    // QFileDialog declares accept() protected, but it is public in QDialog. The
                    // call is virtual, so QFileDialog's version with its check for an existing
                    // file still runs.
                    static_cast<QDialog*>(files)->accept();
                    // Refused: the user gives up.
                    if (files->isVisible())
                        files->reject();
                });
            }
        });
        QVERIFY(printAndWaitForDialog(QStringLiteral("printDocument(); true")));
        auto* button = m_view->printDialog()->findChild<QPushButton*>(QStringLiteral("printButton"));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), TestSupport::scaledTimeout(20000));
        button->click();
        // Exactly one question, and it has to name the file with its extension, not the name as
        // typed.
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("report.pdf")), qPrintable(asked.first()));
        QCOMPARE(readAll(existing), QByteArray("keep me"));
        // No "report" without an extension may have appeared beside the kept file.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("report.pdf") });
    }

    // The dialog is a window of its own that stays above the view's window and blocks only that one.
    void printDialogBelongsToTheViewWindow()
    {
        QVERIFY(openPrintPage());
        QVERIFY(printAndWaitForDialog(QStringLiteral("printDocument(); true")));
        PrintDialog* dialog = m_view->printDialog();
        // The native window and its link to the parent are looked at below, so the dialog has to
        // be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(dialog, TestSupport::scaledTimeout(5000)));
        QVERIFY(dialog->isWindow());
        QCOMPARE(dialog->parentWidget(), static_cast<QWidget*>(m_view.get()));
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QVERIFY(dialog->windowHandle());
        // The transient parent is what tells the window system to keep the dialog above the view's
        // window. A QWidget parent alone is a matter inside Qt.
        QCOMPARE(dialog->windowHandle()->transientParent(), m_view->window()->windowHandle());
        QVERIFY(QApplication::activeModalWidget() == dialog);
    }

    void secondRequestDroppedAndDocumentConsumed()
    {
        QVERIFY(openPrintPage());
        QVERIFY(printAndWaitForDialog(QStringLiteral("printDocument(); true")));
        PrintDialog* first = m_view->printDialog();
        // Capture starts with the first dialog already open, so the lines found below come from
        // the later requests.
        TestSupport::LogCapture log;
        run(m_view->page(), QStringLiteral("printAgain(); true"));
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("Another print is already in progress")), TestSupport::scaledTimeout(20000));
        // The same object as before: the second request neither replaced the open dialog nor
        // closed it.
        QCOMPARE(m_view->printDialog(), first);
        first->reject();
        // The dialog has to be gone before the next request, or that one would be dropped as a
        // second print and never get as far as reading the Blob.
        QTRY_VERIFY_WITH_TIMEOUT(m_view->printDialog() == nullptr, TestSupport::scaledTimeout(10000));
        // The interceptor handed the document over once; the same frame cannot print it again.
        run(m_view->page(), QStringLiteral("printAgain(); true"));
        // The same log capture is still running. This message differs from the earlier one, so an
        // old line cannot satisfy the wait.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("failed to read blob data for printing")), TestSupport::scaledTimeout(20000));
        QVERIFY(m_view->printDialog() == nullptr);
        // A new Blob prints again.
        QVERIFY(printAndWaitForDialog(QStringLiteral("printDocument(); true")));
    }

    void failedSaveOffersRetry()
    {
        QVERIFY(openPrintPage());
        // A path below a file cannot be written by anyone, root included.
        QFile blocker(m_folder.filePath(QStringLiteral("plain-file")));
        // Opening for writing creates the empty file, which then stands where the first answer
        // needs a folder.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString good = m_folder.filePath(QStringLiteral("retried.pdf"));
        // The first answer fails and the second works, so the Retry button has to lead back to the
        // chooser and not to the same path.
        m_answers << blocker.fileName() + QStringLiteral("/doc.pdf") << good;
        TestSupport::DialogAnswerer answerer;
        answerRetry(answerer);
        QVERIFY(printAndWaitForDialog(QStringLiteral("printDocument(); true")));
        auto* button = m_view->printDialog()->findChild<QPushButton*>(QStringLiteral("printButton"));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), TestSupport::scaledTimeout(20000));
        // The click runs through the chooser, the error box and the second chooser before it
        // returns, so the counts below can be checked at once.
        button->click();
        QCOMPARE(m_asked, 2);
        const QList<TestSupport::DialogAnswerer::Seen> boxes = messageBoxes(answerer);
        // One box for the one failure; the successful second attempt shows none.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text, QStringLiteral("Failed to save PDF at the selected location"));
        QCOMPARE(boxes.first().icon, QMessageBox::Critical);
        QCOMPARE(readAll(good), standInDocument());
    }

    void cancelledAfterFailureEndsQuietly()
    {
        QVERIFY(openPrintPage());
        QFile blocker(m_folder.filePath(QStringLiteral("plain-file-2")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_answers << blocker.fileName() + QStringLiteral("/doc.pdf"); // then the chooser is cancelled
        TestSupport::DialogAnswerer answerer;
        answerRetry(answerer);
        QVERIFY(printAndWaitForDialog(QStringLiteral("printDocument(); true")));
        auto* button = m_view->printDialog()->findChild<QPushButton*>(QStringLiteral("printButton"));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), TestSupport::scaledTimeout(20000));
        button->click();
        // The second call finds the list of answers empty and returns an empty name, which is the
        // cancel.
        QCOMPARE(m_asked, 2);
        // Only the box for the failed save. Cancelling the chooser afterwards is the user's choice
        // and brings up no further message.
        QCOMPARE(messageBoxes(answerer).size(), 1);
    }
};

HALVARD_TEST_MAIN(TestWebZeruvevViewPrinting)
#include "test_webzeruvevviewprinting.moc"
