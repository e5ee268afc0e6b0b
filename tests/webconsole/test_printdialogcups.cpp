// Printing through a real print server: the dialog's printer list, resolutions and page selection,
// what reaches the paper, and a server that refuses the job.
#include "webconsole/printdialog.h"

#include "cupsfixture.h"
#include "pdffixture.h"
#include "support/dialoganswerer.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "widgets/widgetfixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPdfDocument>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Prints through a CUPS server started for the test, then reads the paper back as a PDF and
// measures it in pixels. The server is started once and shared by the tests, while the widget
// services are renewed for each of them. A helper opens a dialog, waits for the page count and
// picks a printer, and the tests go on from there. One follows a job to its output, one checks
// that an empty selection cannot be printed, and one has the queue refuse the job or vanish after
// the dialog has picked it.
const QString kPrinter = QStringLiteral("halvard-test-pdf");

// The rectangle of the pixels that match.
QRect extent(const QImage& image, const std::function<bool(QColor)>& match)
{
    // Starts as a null rectangle, and uniting with a null rectangle gives the other one, so the
    // first match sets the box. Matches at (2, 3) and (5, 4) give a box 4 wide and 2 high. With no
    // match it stays null, which callers detect with isEmpty().
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (match(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Lays the rendered page on opaque white. A fully transparent black pixel has a colour value of 0
// and would otherwise count as dark ink when the drawn area is measured.
QImage onWhite(const QImage& rendered)
{
    QImage paper(rendered.size(), QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill has to come before painting.
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, rendered);
    return paper;
}

} // namespace

// The print server lives as long as the test object, whereas the widget services are replaced
// around each test function. Dialogs are locals of the tests, so they are gone before cleanup()
// drops the services.
class TestPrintDialogCups : public QObject
{
    Q_OBJECT

    std::unique_ptr<CupsFixture> m_cups;
    std::unique_ptr<WidgetFixture> m_services;

    // A shown dialog over the document, with the test printer chosen once the document is open.
    std::unique_ptr<PrintDialog> dialogOnPrinter(const QByteArray& pdf, const QString& printer, int pageCount)
    {
        // Returns null when the page count does not appear in time or the printer is not listed,
        // so each caller has to check the pointer before using it.
        auto dialog = std::make_unique<PrintDialog>(pdf);
        dialog->setPrintPollInterval(20);
        dialog->show();
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("pageCountLabel"));
        // The label uses the singular below 2, so the expected texts run "0 page", "1 page", "2
        // pages".
        const QString count = QStringLiteral("%1 %2").arg(pageCount).arg(pageCount < 2 ? "page" : "pages");
        if (!QTest::qWaitFor([&] { return label->text() == count; }, TestSupport::scaledTimeout(20000)))
            return nullptr;
        auto* destination = dialog->findChild<QComboBox*>(QStringLiteral("printerComboBox"));
        const int index = destination->findText(printer);
        // findText() returns -1 for an unknown name, and index 0 is the PDF entry. Both mean that
        // the printer is not there to choose.
        if (index < 1)
            return nullptr;
        destination->setCurrentIndex(index);
        return dialog;
    }

    static QPushButton* printButton(PrintDialog& dialog)
    {
        return dialog.findChild<QPushButton*>(QStringLiteral("printButton"));
    }

private slots:
    void initTestCase()
    {
        m_cups = std::make_unique<CupsFixture>();
        // start() hands back the reason for a failure, or an empty text on success. Skipping
        // inside initTestCase() skips all the tests of this class, so a machine without a print
        // server does not report failures.
        const QString whyNot = m_cups->start();
        if (!whyNot.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no print server: ") + whyNot));
        QVERIFY(m_cups->addPdfPrinter(kPrinter));
    }

    void init() { m_services = std::make_unique<WidgetFixture>(); }
    void cleanup() { m_services.reset(); }

    void printsOddPagesAsTheyAre()
    {
        const QSizeF portrait(612, 792);
        const QSizeF landscape(792, 612);
        // Pages 1, 3, 5 and 7 are portrait, landscape, portrait and landscape. The even pages
        // would be landscape, portrait and landscape, so a wrong selection shows in the page count
        // as well as in the shapes.
        const QList<QSizeF> pages { portrait, landscape, landscape, portrait, portrait, landscape, landscape };
        auto dialog = dialogOnPrinter(PdfFixture::document(pages), kPrinter, 7);
        QVERIFY(dialog);
        auto* resolution = dialog->findChild<QComboBox*>(QStringLiteral("resolutionComboBox"));
        QStringList listed;
        for (int i = 0; i < resolution->count(); ++i)
            listed << resolution->itemText(i);
        QCOMPARE(listed, (QStringList { "300", "600", "1200" }));
        QCOMPARE(resolution->currentText(), QStringLiteral("300"));
        resolution->setCurrentText(QStringLiteral("72")); // not listed: stays 300
        // Index 0 is the 300 entry, as the comparison of the list above has established.
        resolution->setCurrentIndex(0);
        auto* selection = dialog->findChild<QComboBox*>(QStringLiteral("pagesComboBox"));
        selection->setCurrentIndex(2); // "Odd"
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("pageCountLabel"))->text(), QStringLiteral("4 pages"));
        QTRY_VERIFY_WITH_TIMEOUT(printButton(*dialog)->isEnabled(), TestSupport::scaledTimeout(20000));
        // wait() below counts emissions that arrive while it runs, so the dialog has to finish
        // after click() has returned, not within it.
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        printButton(*dialog)->click();
        QVERIFY(finished.wait(TestSupport::scaledTimeout(60000)));
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));

        QByteArray output;
        // The output may appear some time after the dialog has been accepted. The lambda stores
        // the bytes with every poll, so `output` holds the printed file once the wait ends.
        QVERIFY(QTest::qWaitFor(
            [&] { return !(output = m_cups->printed(kPrinter)).isEmpty(); }, TestSupport::scaledTimeout(60000)));
        // The buffer reads straight from `output`, and the document reads from the buffer.
        // Declared in this order, the document is destroyed first and its sources last.
        QBuffer buffer(&output);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument printed;
        printed.load(&buffer);
        QTRY_COMPARE_WITH_TIMEOUT(printed.status(), QPdfDocument::Status::Ready, TestSupport::scaledTimeout(10000));
        QCOMPARE(printed.pageCount(), 4);
        const QList<QSizeF> odd { portrait, landscape, portrait, landscape };
        for (int page = 0; page < 4; ++page) {
            // Renders at two pixels per point, so a page of 612 x 792 points becomes an image of
            // 1224 x 1584 pixels.
            const QImage image = onWhite(printed.render(page, (printed.pagePointSize(page) * 2).toSize()));
            // The colour value is the largest of the three channels, so the red square, with red
            // above 200, does not count as dark and is measured separately below.
            const QRect drawn = extent(image, [](QColor c) { return c.value() < 128; });
            const QRect square
                = extent(image, [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; });
            // Empty rectangles are ruled out first, because the ratios below divide by their
            // heights.
            QVERIFY2(!drawn.isEmpty() && !square.isEmpty(), qPrintable(QString::number(page)));
            // The page keeps its orientation and shape, and the square stays square.
            const double pageRatio = odd.at(page).width() / odd.at(page).height();
            // The tolerance is 2 percent of the ratio. Portrait is 612 / 792, about 0.773, so a
            // deviation of about 0.015 passes, while a page turned to landscape, about 1.294,
            // fails.
            QVERIFY2(qAbs(double(drawn.width()) / drawn.height() - pageRatio) < 0.02 * pageRatio,
                qPrintable(QStringLiteral("page %1: %2x%3").arg(page).arg(drawn.width()).arg(drawn.height())));
            QVERIFY2(qAbs(double(square.width()) / square.height() - 1.0) < 0.01,
                qPrintable(QStringLiteral("page %1: %2x%3").arg(page).arg(square.width()).arg(square.height())));
        }
    }

    void emptySelectionCannotPrint()
    {
        auto dialog = dialogOnPrinter(PdfFixture::letterPages(1), kPrinter, 1);
        QVERIFY(dialog);
        // A one-page document has no even page, so the selection is empty although a printer is
        // chosen.
        dialog->findChild<QComboBox*>(QStringLiteral("pagesComboBox"))->setCurrentIndex(1); // "Even"
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("pageCountLabel"))->text(), QStringLiteral("0 page"));
        // The pause leaves time for a delayed update that might enable the button after all.
        QTest::qWait(200);
        QVERIFY(!printButton(*dialog)->isEnabled());
    }

    // Each row names the administration command that spoils the queue, a printer of its own and a
    // part of the server's message. Separate names keep the rows from touching each other's queue
    // or the shared test printer.
    void refusedJobShowsFailure_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("reason"); // what the print server says, in its words
        QTest::newRow("queue refuses jobs") << "cupsreject" << "refusing" << "not accepting jobs";
        QTest::newRow("queue deleted") << "lpadmin" << "deleted" << "does not exist";
    }

    void refusedJobShowsFailure()
    {
        QFETCH(QString, tool);
        QFETCH(QString, printer);
        QFETCH(QString, reason);
        // The queue must exist and accept jobs while the dialog lists its printers. The command
        // further down breaks it afterwards, so the dialog holds a printer that the server no
        // longer serves.
        QVERIFY(m_cups->addPdfPrinter(printer));
        auto dialog = dialogOnPrinter(PdfFixture::letterPages(2), printer, 2);
        QVERIFY(dialog);
        // `lpadmin -x` deletes the named queue, while `cupsreject` takes just the name and leaves
        // the queue in place, refusing new jobs.
        QVERIFY(m_cups->admin(tool, tool == QStringLiteral("lpadmin") ? QStringList { QStringLiteral("-x"), printer }
                                                                         : QStringList { printer }));
        // Created before the click, so that it is there when the failure box opens and can record
        // its texts.
        TestSupport::DialogAnswerer answerer;
        QTRY_VERIFY_WITH_TIMEOUT(printButton(*dialog)->isEnabled(), TestSupport::scaledTimeout(20000));
        printButton(*dialog)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!answerer.seen().isEmpty(), TestSupport::scaledTimeout(60000));
        QCOMPARE(answerer.seen().first().text, QStringLiteral("Printing failed"));
        QVERIFY2(answerer.seen().first().informativeText.contains(reason), qPrintable(answerer.seen().first().informativeText));
        // A failed job leaves the dialog open with its result still 0, and the button becomes
        // enabled again for another try.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->result(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(printButton(*dialog)->isEnabled(), TestSupport::scaledTimeout(10000));
    }
};

HALVARD_TEST_MAIN(TestPrintDialogCups)
#include "test_printdialogcups.moc"
