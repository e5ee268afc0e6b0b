// The print dialog without a printer: page ranges, counts, resolutions, and saving the bytes as they came.
#include "webconsole/printdialog.h"

#include "pdffixture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "widgets/widgetfixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSignalSpy>

// Checks the print dialog from two sides: table-driven rows feed its static helpers for page
// ranges, page counts and the default resolution, and further tests drive whole dialogs over PDF
// bytes. The dialog tests share one order. They create the widget fixture, build and show the
// dialog, then poll the page count label until the document has been counted, because the controls
// are meaningful from that point on. Widgets are looked up by object name, so renaming one in the
// dialog breaks these tests. Results are read from label texts, the preview's page count and the
// save signal.
Q_DECLARE_METATYPE(std::optional<QPageRanges>)

class TestPrintDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the function of the same name without `_data` once per row. The expected text
    // is the normal form, so a valid input may differ from it in spacing and in the order of its
    // ends: "6-2" comes back as "2-6".
    void parsePageRanges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ranges"); // QPageRanges' text form, "invalid" for none
        QTest::newRow("placeholder") << "2-6, 9, 12-16" << "2-6,9,12-16";
        QTest::newRow("reversed") << "6-2" << "2-6";
        QTest::newRow("spaces") << "  3 ,  5 - 7 " << "3,5-7";
        QTest::newRow("one page") << "4" << "4";
        QTest::newRow("empty") << "" << "invalid";
        QTest::newRow("blank") << "   " << "invalid";
        QTest::newRow("zero") << "0" << "invalid";
        // Pages count from 1, so a range that touches 0 makes the whole text invalid instead of
        // being cut down to 1-3.
        QTest::newRow("zero in range") << "0-3" << "invalid";
        QTest::newRow("missing end") << "2-" << "invalid";
        QTest::newRow("three numbers") << "1-2-3" << "invalid";
        QTest::newRow("word") << "two" << "invalid";
        // An empty item between commas is not skipped: it spoils the whole text, although both 1
        // and 2 would be valid alone.
        QTest::newRow("double comma") << "1,,2" << "invalid";
        QTest::newRow("negative") << "-3" << "invalid";
    }

    void parsePageRanges()
    {
        QFETCH(QString, text);
        QFETCH(QString, ranges);
        // Mapping "no value" to a word lets one string column cover accepted and rejected input
        // alike.
        const std::optional<QPageRanges> parsed = PrintDialog::parsePageRanges(text);
        QCOMPARE(parsed ? parsed->toString() : QStringLiteral("invalid"), ranges);
    }

    void countSelectedPages_data()
    {
        QTest::addColumn<QString>("ranges");
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<int>("count");
        // 2-6 gives 5 pages, 9 gives 1 and 12-16 gives 5, together 11. On 10 pages the last range
        // falls away and 5 + 1 = 6 remain.
        QTest::newRow("placeholder on 20") << "2-6,9,12-16" << 20 << 11;
        QTest::newRow("placeholder on 10") << "2-6,9,12-16" << 10 << 6;
        // A range wholly beyond the document counts as 0 and is not an error, so parsing and
        // counting stay separate steps.
        QTest::newRow("past the end") << "7-9" << 5 << 0;
        QTest::newRow("even of 7") << "2,4,6" << 7 << 3;
        QTest::newRow("nothing") << "" << 7 << 0;
    }

    void countSelectedPages()
    {
        QFETCH(QString, ranges);
        QFETCH(int, pageCount);
        QFETCH(int, count);
        QCOMPARE(PrintDialog::countSelectedPages(QPageRanges::fromString(ranges), pageCount), count);
    }

    // The rule behind the rows: take the highest listed resolution that is not above 300. If all
    // are above it, take the lowest, and with an empty list fall back to 300. The list need not be
    // sorted: { 301, 300, 299 } gives 300, and { 1200, 600 } gives 600.
    void defaultResolution_data()
    {
        QTest::addColumn<QList<int>>("resolutions");
        QTest::addColumn<int>("chosen");
        QTest::newRow("600 300 1200") << QList<int> { 600, 300, 1200 } << 300;
        QTest::newRow("below 300") << QList<int> { 72, 150, 600 } << 150;
        QTest::newRow("all above") << QList<int> { 1200, 600 } << 600;
        QTest::newRow("none listed") << QList<int> {} << 300;
        QTest::newRow("exactly 300") << QList<int> { 301, 300, 299 } << 300;
        QTest::newRow("just above 300") << QList<int> { 301, 299 } << 299;
        QTest::newRow("only just above 300") << QList<int> { 302, 301 } << 301;
    }

    void defaultResolution()
    {
        QFETCH(QList<int>, resolutions);
        QFETCH(int, chosen);
        QCOMPARE(PrintDialog::defaultResolution(resolutions), chosen);
    }

    void savesExactBytes_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QString>("countText");
        // The second page is landscape, so the bytes hold mixed page sizes.
        QTest::newRow("seven pages") << PdfFixture::document({ { 612, 792 }, { 792, 612 }, { 612, 792 }, { 612, 792 },
                                                                 { 612, 792 }, { 612, 792 }, { 612, 792 } })
                                     << "7 pages";
        QTest::newRow("one page") << PdfFixture::letterPages(1) << "1 page";
        // Saving needs no readable document: the bytes go out as they came.
        QTest::newRow("not a document") << QByteArray("%PDF-1.4 broken\n") << "0 page";
    }

    void savesExactBytes()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QString, countText);
        WidgetFixture services;
        PrintDialog dialog(pdf);
        // The spy has to exist before the click, since it records just the emissions that come
        // after it is attached.
        QSignalSpy saved(&dialog, &PrintDialog::saveToPdf);
        dialog.show();
        auto* label = child<QLabel>(&dialog, "pageCountLabel");
        // Counting runs after the dialog is shown, so the label is polled with a scaled timeout
        // instead of being compared once.
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), countText, TestSupport::scaledTimeout(20000));
        auto* destination = child<QComboBox>(&dialog, "printerComboBox");
        QCOMPARE(destination->itemText(0), QStringLiteral("Save to PDF"));
        // The PDF entry sits at index 0 and is preselected. That is why the button reads "Save"
        // without the test choosing a destination.
        QCOMPARE(destination->currentIndex(), 0);
        auto* button = child<QPushButton>(&dialog, "printButton");
        QCOMPARE(button->text(), QStringLiteral("Save"));
        // isHidden() reports that the widget itself was hidden, whatever the state of its parents.
        // Saving has no resolution to choose.
        QVERIFY(child<QWidget>(&dialog, "resolutionContainer")->isHidden());
        // A click on a disabled button does nothing, so the test waits for it to be enabled before
        // clicking.
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), TestSupport::scaledTimeout(20000));
        button->click();
        QCOMPARE(saved.size(), 1);
        // The first argument of the first emission must equal the input byte for byte. A document
        // that was parsed and written again would fail here.
        QCOMPARE(saved.first().first().toByteArray(), pdf);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Index 1 selects the even pages and index 2 the odd ones. Of 7 pages, 2, 4 and 6 make 3, and
    // 1, 3, 5 and 7 make 4. A previewPages of -1 leaves the preview unchecked, as in the row where
    // no page is selected.
    void evenAndOddPages_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("selection"); // the index in the pages list
        QTest::addColumn<QString>("countText");
        QTest::addColumn<int>("previewPages");
        QTest::newRow("even of 7") << 7 << 1 << "3 pages" << 3;
        QTest::newRow("odd of 7") << 7 << 2 << "4 pages" << 4;
        QTest::newRow("odd of 1") << 1 << 2 << "1 page" << 1;
        QTest::newRow("even of 1") << 1 << 1 << "0 page" << -1;
    }

    void evenAndOddPages()
    {
        QFETCH(int, pages);
        QFETCH(int, selection);
        QFETCH(QString, countText);
        QFETCH(int, previewPages);
        WidgetFixture services;
        PrintDialog dialog(PdfFixture::letterPages(pages));
        dialog.show();
        auto* label = child<QLabel>(&dialog, "pageCountLabel");
        // The full count must show first; otherwise the selection could be changed before the
        // document is open.
        QTRY_COMPARE_WITH_TIMEOUT(label->text(),
            pages == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(pages),
            TestSupport::scaledTimeout(20000));
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        QVERIFY(preview);
        // Waiting for the full preview ensures that the later page count results from the
        // selection and not from a preview still being filled.
        QTRY_COMPARE_WITH_TIMEOUT(preview->pageCount(), pages, TestSupport::scaledTimeout(20000));

        child<QComboBox>(&dialog, "pagesComboBox")->setCurrentIndex(selection);
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), countText, TestSupport::scaledTimeout(20000));
        if (previewPages >= 0)
            QTRY_COMPARE_WITH_TIMEOUT(preview->pageCount(), previewPages, TestSupport::scaledTimeout(20000));
    }

    void germanTexts()
    {
        WidgetFixture services;
        // The language is set before the dialog is built, so this covers the texts a new dialog
        // starts with, not a switch while it is open.
        services.language->setLanguage(Language::DeDe);
        PrintDialog dialog(PdfFixture::letterPages(2));
        dialog.show();
        // Two pages are used so that the translated plural form is checked too.
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(&dialog, "pageCountLabel")->text(), QStringLiteral("2 Seiten"),
            TestSupport::scaledTimeout(20000));
        QCOMPARE(child<QPushButton>(&dialog, "printButton")->text(), QStringLiteral("Speichern"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Drucken"));
    }
};

HALVARD_TEST_MAIN(TestPrintDialog)
#include "test_printdialog.moc"
