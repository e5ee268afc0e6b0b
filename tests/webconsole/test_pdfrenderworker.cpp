// Rendering a PDF document's pages off the main thread: sizes, page selections, stopping a job.
#include "webconsole/pdfrenderworker.h"

#include "pdffixture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QSignalSpy>

#include <memory>

namespace {

// A worker whose document has loaded.
std::unique_ptr<PdfRenderWorker> openedWorker(const QByteArray& pdf)
{
    // The spy is attached after construction, so this works only if the signal comes later; one
    // emitted inside the constructor would be missed and the wait would time out.
    auto worker = std::make_unique<PdfRenderWorker>(pdf);
    QSignalSpy opened(worker.get(), &PdfRenderWorker::documentOpened);
    // QVERIFY can't be used in a function that returns a value, so a timeout comes back as null
    // and each caller verifies the pointer before using it.
    if (!opened.wait(TestSupport::scaledTimeout(10000)))
        return nullptr;
    return worker;
}

// Only the sizes are copied out, so no reference to the images outlives the callback. The callback
// must have run by the time withImages returns.
QList<QSize> imageSizes(const PdfRenderWorker& worker)
{
    QList<QSize> sizes;
    worker.withImages([&](const QList<QImage>& images) {
        for (const QImage& image : images)
            sizes << image.size();
    });
    return sizes;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after.
class TestPdfRenderWorker : public QObject
{
    Q_OBJECT

private slots:
    void documentOpened()
    {
        PdfRenderWorker worker(PdfFixture::document({ { 612, 792 }, { 792, 612 } }));
        QSignalSpy opened(&worker, &PdfRenderWorker::documentOpened);
        QVERIFY(opened.wait(TestSupport::scaledTimeout(10000)));
        // The signal carries the page size first and the page count second. The two pages differ
        // in orientation, and the size expected is that of the first, 612 by 792 points.
        QCOMPARE(opened.first().at(1).toInt(), 2);
        const auto size = opened.first().at(0).value<QPageSize>();
        QCOMPARE(size.id(), QPageSize::Letter);
    }

    void sizes_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSizeF>("target");
        QTest::addColumn<QSize>("image");
        // Points become pixels by dpi / 72, so 612 * 96 / 72 = 816 and 792 * 96 / 72 = 1056.
        QTest::newRow("letter at 96 dpi") << QSizeF(612, 792) << 96 << QSizeF(612, 792) << QSize(816, 1056);
        // The tighter side sets one scale for both: 306 / 612 = 0.5, which halves 816 by 1056 to
        // 408 by 528.
        QTest::newRow("half the width") << QSizeF(612, 792) << 96 << QSizeF(306, 792) << QSize(408, 528);
        // The page is shrunk, not rotated: 612 / 792 is about 0.773, and 612 times that is 472.9,
        // rounded to 473.
        QTest::newRow("landscape on portrait") << QSizeF(792, 612) << 72 << QSizeF(612, 792) << QSize(612, 473);
        QTest::newRow("300 dpi") << QSizeF(612, 792) << 300 << QSizeF(612, 792) << QSize(2550, 3300);
    }

    void sizes()
    {
        QFETCH(QSizeF, page);
        QFETCH(int, dpi);
        QFETCH(QSizeF, target);
        QFETCH(QSize, image);
        QCOMPARE(PdfRenderWorker::renderSize(page, dpi, target), image);
        // The 300 dpi row checks only the arithmetic and skips the costly render.
        if (dpi > 100)
            return;
        auto worker = openedWorker(PdfFixture::document({ page }));
        QVERIFY(worker);
        QSignalSpy finished(worker.get(), &PdfRenderWorker::finished);
        QVERIFY(worker->render(dpi, QPageSize(target, QPageSize::Point), std::nullopt));
        QVERIFY(finished.wait(TestSupport::scaledTimeout(10000)));
        QCOMPARE(imageSizes(*worker), QList<QSize> { image });
        // Paper is white where the page paints nothing, and the square is red in the middle.
        worker->withImages([&](const QList<QImage>& images) {
            const QImage& rendered = images.first();
            QCOMPARE(rendered.pixelColor(rendered.width() / 4, rendered.height() / 4), QColor(Qt::white));
            QCOMPARE(rendered.pixelColor(rendered.width() / 2, rendered.height() / 2), QColor(Qt::red));
        });
    }

    void selection_data()
    {
        QTest::addColumn<QString>("ranges");
        QTest::addColumn<QList<int>>("pageIndexes");
        QTest::newRow("2-3 of 5") << "2-3" << QList<int> { 1, 2 };
        QTest::newRow("all") << "" << QList<int> { 0, 1, 2, 3, 4 };
        // Ranges count pages from 1 and indexes from 0. A selection wholly outside the document is
        // still accepted and finishes, with no images.
        QTest::newRow("past the end") << "7-9" << QList<int> {};
        QTest::newRow("partly past the end") << "4-12" << QList<int> { 3, 4 };
    }

    void selection()
    {
        QFETCH(QString, ranges);
        QFETCH(QList<int>, pageIndexes);
        auto worker = openedWorker(PdfFixture::letterPages(5));
        QVERIFY(worker);
        QSignalSpy progress(worker.get(), &PdfRenderWorker::pageRendering);
        QSignalSpy finished(worker.get(), &PdfRenderWorker::finished);
        // No selection at all means every page, which differs from a selection that matches none.
        const std::optional<QPageRanges> selection
            = ranges.isEmpty() ? std::nullopt : std::optional(QPageRanges::fromString(ranges));
        QVERIFY(worker->render(72, QPageSize(QPageSize::Letter), selection));
        QVERIFY(finished.wait(TestSupport::scaledTimeout(10000)));
        // Checked first so that the loop can't index past the expected list.
        QCOMPARE(progress.size(), pageIndexes.size());
        for (qsizetype i = 0; i < progress.size(); ++i) {
            // The arguments are the page's index in the document, its position in the job and the
            // job's page count. For "4-12" they are 3, 0, 2 and then 4, 1, 2.
            QCOMPARE(progress.at(i).at(0).toInt(), pageIndexes.at(i));
            QCOMPARE(progress.at(i).at(1).toInt(), int(i));
            QCOMPARE(progress.at(i).at(2).toInt(), int(pageIndexes.size()));
        }
        QCOMPARE(imageSizes(*worker).size(), pageIndexes.size());
        QCOMPARE(worker->hasImages(), !pageIndexes.isEmpty());
    }

    void notReady()
    {
        PdfRenderWorker loading(PdfFixture::letterPages(1));
        QSignalSpy started(&loading, &PdfRenderWorker::started);
        // No event loop has run since construction, so the document isn't reported open yet and
        // the request is refused.
        QVERIFY(!loading.render(96, QPageSize(QPageSize::Letter), std::nullopt));
        PdfRenderWorker broken(QByteArray("%PDF-1.4 not really"));
        // The wait also gives the first worker time to load, so the count below shows that its
        // refused request wasn't kept and started later.
        QTest::qWait(200);
        QVERIFY(!broken.render(96, QPageSize(QPageSize::Letter), std::nullopt));
        QCOMPARE(started.size(), 0);
    }

    void secondRenderReplacesFirst()
    {
        auto worker = openedWorker(PdfFixture::letterPages(40));
        QVERIFY(worker);
        QSignalSpy finished(worker.get(), &PdfRenderWorker::finished);
        QVERIFY(worker->render(200, QPageSize(QPageSize::Letter), std::nullopt));
        // Issued without waiting for the first job. At 72 dpi a point is one pixel, so Letter
        // gives 612 by 792, while pages left from the 200 dpi job would be 1700 by 2200.
        QVERIFY(worker->render(72, QPageSize(QPageSize::Letter), QPageRanges::fromString(QStringLiteral("1-3"))));
        // A replaced job also emits finished, so two signals are needed before the images can be
        // judged.
        QVERIFY(QTest::qWaitFor([&] { return finished.size() == 2; }, TestSupport::scaledTimeout(60000)));
        // The last job's pages, whatever the stopped one kept when it ended.
        QCOMPARE(imageSizes(*worker), QList<QSize>(3, QSize(612, 792)));
    }

    void destroyedWhileRendering()
    {
        auto worker = openedWorker(PdfFixture::letterPages(20));
        QVERIFY(worker);
        QVERIFY(worker->render(200, QPageSize(QPageSize::Letter), std::nullopt));
        QElapsedTimer clock;
        // Started just before the reset, so the time measured is that of the destructor.
        clock.start();
        worker.reset();
        // It stops before the next page instead of rendering all twenty.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }
};

HALVARD_TEST_MAIN(TestPdfRenderWorker)
#include "test_pdfrenderworker.moc"
