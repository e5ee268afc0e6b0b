#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QObject>
#include <QPageRanges>
#include <QPageSize>
#include <QPdfDocument>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <optional>

class QPrinter;

Q_DECLARE_LOGGING_CATEGORY(lcPdfRenderWorker)

// Turns a PDF document's pages into images off the main thread, one job at a time: into a list for
// the preview, or straight onto a printer, page by page, so that printing needs one page's memory.
class PdfRenderWorker : public QObject
{
    Q_OBJECT

public:
    PdfRenderWorker(const QByteArray& data, QObject* parent = nullptr);
    ~PdfRenderWorker() override;

    // Renders the pages in `ranges` (1-based; none means all) at `dpi`, each fitted into `pageSize`
    // (points), into the images. False when the document is not ready.
    bool render(int dpi, const QPageSize& pageSize, const std::optional<QPageRanges>& ranges);
    // Renders the pages at the printer's resolution and paints each, centred and fitted, on its page;
    // the painter's end hands the job to the printer. The printer must outlive the job.
    bool print(QPrinter* printer, const std::optional<QPageRanges>& ranges);

    // Whether the printing system refused the last printed job, and why in its words when it said
    // (valid once the job has finished).
    bool printRefused() const { return m_printRefused; }
    QString printFailure() const;

    bool hasImages() const;
    void withImages(const std::function<void(const QList<QImage>&)>& use) const;

    // The pixel size of a page of `pagePoints` rendered at `dpi` and fitted into `target` (points).
    static QSize renderSize(const QSizeF& pagePoints, int dpi, const QSizeF& target);

signals:
    void documentOpened(const QPageSize& firstPageSize, int pageCount);
    void started();
    void finished();
    void pageRendering(int pageIndex, int rendered, int total);

private:
    using PageSink = std::function<void(QImage&& page)>;
    struct Job
    {
        int dpi;
        QSizeF target;
        std::optional<QPageRanges> ranges;
    };

    void onStatusChanged(QPdfDocument::Status status);
    void refusePrint(const QString& reason);
    bool start(const char* what, Job job, std::function<PageSink()> begin, std::function<void(bool stopped)> end);
    void runJob(const Job& job, int generation, const std::function<PageSink()>& begin,
        const std::function<void(bool stopped)>& end);
    QImage renderPage(int page, const Job& job);

    QByteArray m_data;
    QBuffer m_buffer;
    QPdfDocument m_document;
    // Each start takes the next number; a job whose number is no longer the latest stops.
    std::atomic_int m_generation = 0;
    std::atomic_bool m_printRefused = false;
    mutable QMutex m_failureMutex;
    QString m_printFailure;
    QMutex m_renderMutex;
    mutable QMutex m_imagesMutex;
    QFuture<void> m_future;
    QList<QImage> m_images;
    // One job at a time, in the order they were started; the destructor waits for all of them.
    QThreadPool m_jobs;
};
