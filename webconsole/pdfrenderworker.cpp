/*
 * Renders PDF pages on a one-thread pool and passes each image to a sink, which either collects it
 * for the preview or paints it on a printer. render and print differ only in the pair of callbacks
 * they hand to start: begin makes the sink on the job's thread, and end closes the job there.
 * Starting a job raises the generation number, which makes the one before it stop at its next
 * page. Results are shared with the caller's thread under mutexes, and progress and completion
 * come back as queued calls.
 */
#include "pdfrenderworker.h"

#include "core/logattributes.h"
#include "core/utils.h"
#include "printjobcheck.h"

#include <QMetaObject>
#include <QPainter>
#include <QPrinter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

Q_LOGGING_CATEGORY(lcPdfRenderWorker, "PdfRenderWorker")

namespace {

bool selected(const std::optional<QPageRanges>& ranges, int pageNumber)
{
    // Page numbers are 1-based here, so runJob adds one to its index. No ranges means all pages,
    // but ranges that are present and empty select none.
    return !ranges || ranges->contains(pageNumber);
}

} // namespace

PdfRenderWorker::PdfRenderWorker(const QByteArray& data, QObject* parent)
    : QObject(parent)
    , m_data(data)
    , m_buffer(&m_data)
{
    // With one thread a new job waits until the previous one has left the document and the
    // printer.
    m_jobs.setMaxThreadCount(1);
    connect(&m_document, &QPdfDocument::statusChanged, this, &PdfRenderWorker::onStatusChanged);
    if (!m_buffer.open(QIODevice::ReadOnly)) {
        qCCritical(lcPdfRenderWorker) << "Failed to open the data buffer";
        return;
    }
    qCDebug(lcPdfRenderWorker) << "Loading PDF document";
    // Queued, so the creator can connect to documentOpened before loading starts.
    QMetaObject::invokeMethod(this, [this] { m_document.load(&m_buffer); }, Qt::QueuedConnection);
}

PdfRenderWorker::~PdfRenderWorker()
{
    // No job holds the new number, so a running one stops before its next page and the wait lasts
    // at most about one page.
    ++m_generation;
    m_jobs.waitForDone();
}

void PdfRenderWorker::onStatusChanged(QPdfDocument::Status status)
{
    if (status != QPdfDocument::Status::Ready)
        return;
    if (m_document.pageCount() <= 0) {
        qCWarning(lcPdfRenderWorker) << "PDF document opened, but has no pages";
        // The empty document is still reported, with a count of 0, so that the receiver does not
        // wait for it.
        emit documentOpened(QPageSize(), 0);
        return;
    }
    emit documentOpened(QPageSize(m_document.pagePointSize(0), QPageSize::Point, QString(), QPageSize::FuzzyMatch),
        m_document.pageCount());
}

QSize PdfRenderWorker::renderSize(const QSizeF& pagePoints, int dpi, const QSizeF& target)
{
    // An empty page would divide by zero in the scale below.
    if (pagePoints.isEmpty())
        return QSize();
    const double width = std::round(pagePoints.width() * dpi / 72.0);
    const double height = std::round(pagePoints.height() * dpi / 72.0);
    // The smaller ratio keeps the whole page inside the target and its proportions intact. A page
    // of 300 x 600 points at 144 dpi is 600 x 1200 pixels; a target of 150 x 600 points gives the
    // ratios 0.5 and 1, so the result is 300 x 600. A target larger than the page enlarges it.
    const double scale = std::min(target.width() / pagePoints.width(), target.height() / pagePoints.height());
    return QSize(int(std::round(width * scale)), int(std::round(height * scale)));
}

QImage PdfRenderWorker::renderPage(int page, const Job& job)
{
    const QSize size = renderSize(m_document.pagePointSize(page), job.dpi, job.target);
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::OptimizedForLcd);
    const QImage rendered = m_document.render(page, size, options);
    // The renderer leaves what the page does not paint transparent; paper is white.
    QImage paper(rendered.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, rendered);
    painter.end();
    return paper;
}

bool PdfRenderWorker::render(int dpi, const QPageSize& pageSize, const std::optional<QPageRanges>& ranges)
{
    // The pages gather in a list of the job's own and move to m_images at the end, so the lock is
    // held for the move and not during rendering.
    auto images = std::make_shared<QList<QImage>>();
    return start("Rendering", Job { dpi, pageSize.size(QPageSize::Point), ranges },
        [images] { return [images](QImage&& page) { images->append(std::move(page)); }; },
        [this, images](bool) {
            QMutexLocker locker(&m_imagesMutex);
            m_images = std::move(*images);
        });
}

bool PdfRenderWorker::print(QPrinter* printer, const std::optional<QPageRanges>& ranges)
{
    // Read before the job starts, so the job works with the size and resolution that the printer
    // has at this call.
    const QSizeF target = printer->pageRect(QPrinter::Point).size();
    m_printRefused = false;
    {
        QMutexLocker locker(&m_failureMutex);
        m_printFailure.clear();
    }
    // Shared because the sink and the end step are separate functions that use the same painter.
    auto painter = std::make_shared<QPainter>();
    auto first = std::make_shared<bool>(true);
    return start("Printing", Job { printer->resolution(), target, ranges },
        [this, printer, painter, first] {
            return [this, printer, painter, first](QImage&& page) {
                if (*first) {
                    *first = false;
                    // The printer is opened with the first page, so a job that selects no page
                    // never opens it. After a failure the painter stays inactive and the later
                    // pages are dropped.
                    if (!painter->begin(printer)) {
                        qCWarning(lcPdfRenderWorker) << "The printer could not be opened";
                        refusePrint(tr("The printer could not be opened."));
                        return;
                    }
                    painter->setRenderHint(QPainter::SmoothPixmapTransform);
                } else if (painter->isActive()) {
                    // begin has already opened the first sheet, so a new one is needed only from
                    // the second page on.
                    printer->newPage();
                }
                if (painter->isActive())
                    painter->drawImage(Utils::fitRectInside(page.rect(), painter->viewport()), page);
            };
        },
        [this, printer, painter](bool stopped) {
            // Nothing was opened, either for lack of pages or because begin failed; a reason
            // stored by that failure is kept.
            if (!painter->isActive())
                return;
            // A job stopped half-way is not handed to the printer.
            if (stopped)
                printer->abort();
            painter->end();
            // The engine hands the job to the print server in end() on this thread and drops its answer.
            if (!stopped && printer->outputFormat() == QPrinter::NativeFormat && PrintJobCheck::lastSubmissionRefused()) {
                const QString reason = PrintJobCheck::refusalReason(printer->printerName());
                qCWarning(lcPdfRenderWorker) << "The print server refused the job:" << Logging::outsideText(reason);
                refusePrint(reason);
            }
        });
}

void PdfRenderWorker::refusePrint(const QString& reason)
{
    {
        // The reason is stored before the flag is raised, so whoever sees the flag finds the text
        // in place.
        QMutexLocker locker(&m_failureMutex);
        m_printFailure = reason;
    }
    m_printRefused = true;
}

QString PdfRenderWorker::printFailure() const
{
    QMutexLocker locker(&m_failureMutex);
    return m_printFailure;
}

bool PdfRenderWorker::start(
    const char* what, Job job, std::function<PageSink()> begin, std::function<void(bool stopped)> end)
{
    if (m_document.status() != QPdfDocument::Status::Ready) {
        qCWarning(lcPdfRenderWorker) << "Rendering failed, document is not ready";
        return false;
    }
    if (!m_future.isFinished())
        qCWarning(lcPdfRenderWorker) << "Canceling previous render job";
    qCDebug(lcPdfRenderWorker).nospace() << what << ": dpi=" << job.dpi << ", printerPageRect=" << job.target
                                         << ", pageRanges="
                                         << (job.ranges ? job.ranges->toString() : QStringLiteral("All"));
    // This is what stops the previous job: it compares its own number with this one before each
    // page.
    const int generation = ++m_generation;
    {
        QMutexLocker locker(&m_imagesMutex);
        m_images.clear();
    }
    // The destructor waits for the job and this step, so `this` is alive in both; the queued calls of
    // a destroyed worker are dropped.
    m_future = QtConcurrent::run(&m_jobs, [this, job, generation, begin, end] { runJob(job, generation, begin, end); })
                   .then(QtFuture::Launch::Sync, [this] {
                       QMetaObject::invokeMethod(this, [this] {
                           qCDebug(lcPdfRenderWorker) << "Rendering finished";
                           emit finished();
                       }, Qt::QueuedConnection);
                   });
    qCDebug(lcPdfRenderWorker) << "Rendering started";
    // When start is called on the worker's own thread, receivers there get this before finished,
    // which is queued, even if the job is already over.
    emit started();
    return true;
}

void PdfRenderWorker::runJob(const Job& job, int generation, const std::function<PageSink()>& begin,
    const std::function<void(bool stopped)>& end)
{
    QMutexLocker renderLock(&m_renderMutex);
    // True once a later start or the destructor has raised the number.
    const auto superseded = [this, generation] { return m_generation.load() != generation; };
    // A job replaced before it began leaves the pages and the printer to the one that replaced it.
    if (superseded())
        return;
    const int pageCount = m_document.pageCount();
    // Counted in advance for the progress signal. Ranges may name pages beyond the document, so
    // their own length would not do.
    int total = 0;
    for (int n = 1; n <= pageCount; ++n)
        total += selected(job.ranges, n) ? 1 : 0;
    const PageSink sink = begin();
    int rendered = 0;
    for (int page = 0; page < pageCount; ++page) {
        if (superseded())
            break;
        if (!selected(job.ranges, page + 1))
            continue;
        // The signal carries the 0-based page index and the number of pages completed before this
        // one, so the first page reports 0.
        QMetaObject::invokeMethod(this, [this, page, rendered, total] { emit pageRendering(page, rendered, total); },
            Qt::QueuedConnection);
        sink(renderPage(page, job));
        ++rendered;
    }
    // A job replaced after its last page counts as complete, so a fully painted print is handed
    // over and not aborted.
    end(superseded() && rendered < total);
}

bool PdfRenderWorker::hasImages() const
{
    QMutexLocker locker(&m_imagesMutex);
    return !m_images.isEmpty();
}

void PdfRenderWorker::withImages(const std::function<void(const QList<QImage>&)>& use) const
{
    // The lock is held while the callback runs: it must not call hasImages or withImages, which
    // would block on the same mutex, and must not keep the reference.
    QMutexLocker locker(&m_imagesMutex);
    use(m_images);
}
