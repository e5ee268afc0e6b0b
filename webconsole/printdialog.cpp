/*
 * Lets the user choose a destination and pages, previews the result, and then prints or hands the
 * PDF bytes out for saving. The preview printer holds the current page selection; the real printer
 * gets a copy of it when printing starts. Both preview and print run through the one worker, and
 * m_pendingAction tells the started and finished handlers which of the two is under way. A
 * finished preview repaints the widget from the worker's images, while a finished print is
 * followed by a timer that watches the printer's state and closes the dialog.
 */
#include "printdialog.h"

#include "printdialogprogressoverlay.h"
#include "ui_printdialog.h"

#include "core/logattributes.h"
#include "core/utils.h"

#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QResizeEvent>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPrintDialog, "PrintDialog")

namespace {

enum Pages
{
    AllPages = 0,
    EvenPages = 1,
    OddPages = 2,
    CustomPages = 3,
};

enum PendingAction
{
    Preview = 0,
    Print = 1,
};

constexpr int kPreviewDpi = 96;
constexpr int kFallbackDpi = 300;

QPageRanges everyOther(int first, int pageCount)
{
    // Pages are 1-based: first 2 with 7 pages gives 2, 4 and 6. For the even pages of a one-page
    // document the result is empty.
    QPageRanges ranges;
    for (int page = first; page <= pageCount; page += 2)
        ranges.addPage(page);
    return ranges;
}

std::optional<int> positiveNumber(const QString& text)
{
    bool ok = false;
    // Only checks that the text is a number; 0 gets through, so parsePageRanges tests the range
    // itself.
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QPageSize pointPageSize(const QSizeF& points)
{
    // The fuzzy match lets a size close to a standard one be taken as that standard size.
    return QPageSize(points, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
}

} // namespace

PrintDialog::PrintDialog(const QByteArray& pdfData, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::PrintDialog>())
    , m_previewPrinter(std::make_unique<QPrinter>(QPrinter::ScreenResolution))
    , m_pdfData(pdfData)
    , m_worker(m_pdfData)
{
    m_ui->setupUi(this);
    m_preview = new QPrintPreviewWidget(m_previewPrinter.get(), m_ui->previewWidgetContainer);
    m_ui->horizontalLayout_2->addWidget(m_preview);
    // The overlay is in no layout; its geometry is set by hand whenever the dialog is resized or a
    // job starts.
    m_overlay = new PrintDialogProgressOverlay(this);
    m_overlay->hide();
    m_printTimer.setInterval(100);

    connect(&m_worker, &PdfRenderWorker::documentOpened, this, &PrintDialog::onDocumentOpened);
    connect(&m_worker, &PdfRenderWorker::started, this, &PrintDialog::onRenderStarted);
    connect(&m_worker, &PdfRenderWorker::finished, this, &PrintDialog::onRenderFinished);
    connect(&m_worker, &PdfRenderWorker::pageRendering, this, &PrintDialog::onPageRendering);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &PrintDialog::onPrinterPaintRequested);
    connect(m_ui->printerComboBox, &QComboBox::currentIndexChanged, this, &PrintDialog::onDestinationChanged);
    connect(m_ui->pagesComboBox, &QComboBox::currentIndexChanged, this, &PrintDialog::onPagesSelectionChanged);
    connect(m_ui->setCustomPageRangesButton, &QPushButton::clicked, this, &PrintDialog::onSetCustomRangesClicked);
    connect(m_ui->pageSetupButton, &QPushButton::clicked, this, &PrintDialog::onPageSetupClicked);
    connect(m_ui->printButton, &QPushButton::clicked, this, &PrintDialog::onPrintClicked);
    connect(&m_printTimer, &QTimer::timeout, this, &PrintDialog::onPrintTimerTimeout);
    // Runs from the event loop, so the dialog is fully constructed before the printers are listed.
    QMetaObject::invokeMethod(this, &PrintDialog::populateDestinations, Qt::QueuedConnection);
}

PrintDialog::~PrintDialog() = default;

std::optional<QPageRanges> PrintDialog::parsePageRanges(const QString& text)
{
    // One bad part rejects the whole text instead of leaving a partial selection. "1-3, 5" gives
    // the pages 1, 2, 3 and 5, while "1,,3" and "0-4" give nothing.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QPageRanges ranges;
    for (const QString& rawPart : trimmed.split(QLatin1Char(','))) {
        const QString part = rawPart.trimmed();
        if (part.isEmpty())
            return std::nullopt;
        // A leading minus also splits: "-3" becomes an empty text and "3", and the empty end is
        // refused.
        const QStringList ends = part.split(QLatin1Char('-'));
        if (ends.size() == 1) {
            const std::optional<int> page = positiveNumber(part);
            if (!page || *page <= 0)
                return std::nullopt;
            ranges.addPage(*page);
            continue;
        }
        if (ends.size() != 2)
            return std::nullopt;
        const std::optional<int> first = positiveNumber(ends.at(0));
        const std::optional<int> last = positiveNumber(ends.at(1));
        if (!first || !last || std::min(*first, *last) <= 0)
            return std::nullopt;
        // The ends may come in either order: "5-2" selects 2 to 5.
        ranges.addRange(std::min(*first, *last), std::max(*first, *last));
    }
    return ranges;
}

int PrintDialog::countSelectedPages(const QPageRanges& ranges, int pageCount)
{
    int count = 0;
    for (const QPageRanges::Range& range : ranges.toRangeList()) {
        // Pages past the end of the document do not count. With 10 pages, 2-4 and 8-12 give 3 + 3
        // = 6, and 12-15 gives 10 - 12 + 1 = -1, which is raised to 0.
        const int last = std::min(range.to, pageCount);
        count += std::max(0, last - range.from + 1);
    }
    return count;
}

int PrintDialog::defaultResolution(const QList<int>& resolutions)
{
    if (resolutions.isEmpty())
        return kFallbackDpi;
    // Picks the highest resolution up to 300 and, if all are above that, the lowest: 150 and 600
    // give 150, 600 and 1200 give 600.
    int best = -1;
    for (int dpi : resolutions) {
        if (dpi <= kFallbackDpi && dpi > best)
            best = dpi;
    }
    return best > 0 ? best : *std::min_element(resolutions.begin(), resolutions.end());
}

void PrintDialog::resizeEvent(QResizeEvent* event)
{
    m_overlay->setGeometry(rect());
    QDialog::resizeEvent(event);
}

void PrintDialog::populateDestinations()
{
    qCDebug(lcPrintDialog) << "Enumerating available printers";
    // Filling the box changes its current index. The signals are held back so that
    // onDestinationChanged runs once, by the call at the end, when m_printers matches the entries.
    const QSignalBlocker blocker(m_ui->printerComboBox);
    m_ui->printerComboBox->clear();
    m_ui->printerComboBox->addItem(tr("Save to PDF"));
    m_printers = QPrinterInfo::availablePrinters();
    for (const QPrinterInfo& info : std::as_const(m_printers)) {
        m_ui->printerComboBox->addItem(info.printerName());
        qCDebug(lcPrintDialog).nospace() << "Added printer: " << Logging::outsideText(info.printerName())
                                         << " (Supported resolutions: " << info.supportedResolutions()
                                         << ", page sizes:" << info.supportedPageSizes()
                                         << ", default page size:" << info.defaultPageSize() << ")";
    }
    m_ui->printerComboBox->setCurrentIndex(0);
    onDestinationChanged(0);
}

void PrintDialog::onDocumentOpened(const QPageSize& pageSize, int pageCount)
{
    // The first page's size becomes the preview's paper, and onDestinationChanged applies it again
    // whenever the destination changes.
    m_pageSize = pageSize;
    m_pageCount = pageCount;
    m_previewPrinter->setPageSize(pageSize);
    m_previewPrinter->setPageMargins(QMarginsF(), QPageLayout::Millimeter);
    m_pendingAction = Preview;
    // Even and odd selections depend on the page count, so they are computed again now that it is
    // known. This also starts the first preview.
    onPagesSelectionChanged(m_ui->pagesComboBox->currentIndex());
}

std::optional<QPageRanges> PrintDialog::selectedRanges(const QPrinter& printer) const
{
    // Having no value means all pages. An empty set of ranges is something else: it selects no
    // page, and the Print button is then disabled.
    if (printer.printRange() != QPrinter::PageRange)
        return std::nullopt;
    return printer.pageRanges();
}

void PrintDialog::refreshPreview()
{
    if (m_rendering)
        return;
    m_pendingAction = Preview;
    const QSizeF target = m_previewPrinter->pageRect(QPrinter::Point).size();
    // Before the document is ready this returns false and no job starts; onDocumentOpened asks
    // again.
    m_worker.render(kPreviewDpi, pointPageSize(target), selectedRanges(*m_previewPrinter));
}

void PrintDialog::onDestinationChanged(int index)
{
    // Entry 0 is saving to PDF, so printer i sits at entry i + 1 and the last valid index equals
    // the number of printers.
    if (index < 0 || index > m_printers.size())
        return;
    if (index >= 1) {
        const QPrinterInfo& info = m_printers.at(index - 1);
        m_printer = std::make_unique<QPrinter>(info, QPrinter::ScreenResolution);
        QList<int> resolutions = info.supportedResolutions();
        // The list may be unsorted and hold duplicates; std::unique only removes neighbours, so
        // sorting has to come first.
        std::sort(resolutions.begin(), resolutions.end());
        resolutions.erase(std::unique(resolutions.begin(), resolutions.end()), resolutions.end());
        m_ui->resolutionComboBox->clear();
        for (int dpi : std::as_const(resolutions))
            m_ui->resolutionComboBox->addItem(QString::number(dpi));
        // For a printer that reports no resolution the box has no entries, and onPrintClicked uses
        // the fallback if its text is not a number.
        m_ui->resolutionComboBox->setCurrentText(QString::number(defaultResolution(resolutions)));
        m_previewPrinter->setPageSize(m_pageSize);
        m_previewPrinter->setPageMargins(QMarginsF(), QPageLayout::Millimeter);
        m_ui->printButton->setText(tr("Print"));
        onPagesSelectionChanged(m_ui->pagesComboBox->currentIndex());
    } else {
        m_printer.reset();
        m_previewPrinter->setPageSize(m_pageSize);
        m_ui->printButton->setText(tr("Save"));
        // Saving writes the document as it is: every page.
        const QSignalBlocker blocker(m_ui->pagesComboBox);
        m_ui->pagesComboBox->setCurrentIndex(AllPages);
        // Called by hand because the blocker holds the combo box's signal back; it also runs when
        // the index was already at all pages.
        onPagesSelectionChanged(AllPages);
    }
    const bool printing = m_printer != nullptr;
    for (QWidget* widget : { static_cast<QWidget*>(m_ui->resolutionLabel), static_cast<QWidget*>(m_ui->resolutionContainer),
             static_cast<QWidget*>(m_ui->pageRangeLabel), static_cast<QWidget*>(m_ui->pageRangeContainer),
             static_cast<QWidget*>(m_ui->pageSetupButton) })
        widget->setVisible(printing);
}

void PrintDialog::onPagesSelectionChanged(int index)
{
    switch (index) {
    case EvenPages:
        m_previewPrinter->setPrintRange(QPrinter::PageRange);
        m_previewPrinter->setPageRanges(everyOther(2, m_pageCount));
        break;
    case OddPages:
        m_previewPrinter->setPrintRange(QPrinter::PageRange);
        m_previewPrinter->setPageRanges(everyOther(1, m_pageCount));
        break;
    case CustomPages:
        // This already refreshes the preview. Once that job has started, m_rendering is set and
        // the refresh at the end of this function does nothing.
        applyCustomRanges(m_ui->pageRangeLineEdit->text());
        break;
    default:
        m_previewPrinter->setPrintRange(QPrinter::AllPages);
        m_previewPrinter->setPageRanges(QPageRanges());
        break;
    }
    updatePageCountLabel();
    refreshPreview();
}

void PrintDialog::onSetCustomRangesClicked()
{
    if (m_ui->pageRangeLineEdit->text().isEmpty())
        return;
    // Without the blocker, selecting the entry would apply the ranges through
    // onPagesSelectionChanged as well.
    const QSignalBlocker blocker(m_ui->pagesComboBox);
    m_ui->pagesComboBox->setCurrentIndex(CustomPages);
    applyCustomRanges(m_ui->pageRangeLineEdit->text());
    updatePageCountLabel();
}

void PrintDialog::applyCustomRanges(const QString& text)
{
    const std::optional<QPageRanges> ranges = parsePageRanges(text);
    if (ranges) {
        m_previewPrinter->setPrintRange(QPrinter::PageRange);
        m_previewPrinter->setPageRanges(*ranges);
    } else {
        // Text that cannot be parsed falls back to all pages, and the page count label shows it.
        m_previewPrinter->setPrintRange(QPrinter::AllPages);
        m_previewPrinter->setPageRanges(QPageRanges());
    }
    refreshPreview();
}

void PrintDialog::updatePageCountLabel()
{
    const std::optional<QPageRanges> ranges = selectedRanges(*m_previewPrinter);
    const int count = ranges ? countSelectedPages(*ranges, m_pageCount) : m_pageCount;
    // The singular serves for 0 as well as 1.
    m_ui->pageCountLabel->setText(QStringLiteral("%1 %2").arg(count).arg(count < 2 ? tr("page") : tr("pages")));
    // Nothing to print is not a job; saving keeps the document whole and is always possible.
    m_ui->printButton->setEnabled(!m_rendering && (!m_printer || count > 0));
}

void PrintDialog::onPageSetupClicked()
{
    QPageSetupDialog dialog(m_previewPrinter.get(), this);
    if (dialog.exec() == QDialog::Accepted)
        refreshPreview();
}

void PrintDialog::onPrintClicked()
{
    if (!m_printer) {
        // Saving hands out the original bytes and needs no rendering.
        emit saveToPdf(m_pdfData);
        accept();
        return;
    }
    qCDebug(lcPrintDialog) << "Printing on" << Logging::outsideText(m_printer->printerName());
    // The selection lives on the preview printer and has to be copied, since selectedRanges below
    // reads it from the real one.
    m_printer->setPrintRange(m_previewPrinter->printRange());
    m_printer->setPageRanges(m_previewPrinter->pageRanges());
    m_printer->setPageMargins(QMarginsF(), QPageLayout::Millimeter);
    bool ok = false;
    int dpi = m_ui->resolutionComboBox->currentText().toInt(&ok);
    if (!ok) {
        qCWarning(lcPrintDialog) << "Failed to get selected resolution, defaulting to" << kFallbackDpi;
        dpi = kFallbackDpi;
    }
    // Must be set before print(), which reads the resolution and the page rectangle at once and
    // passes them to the job.
    m_printer->setResolution(dpi);
    // Set before the call because print() emits started before it returns, and onRenderStarted
    // reads this to decide whether to lock the settings.
    m_pendingAction = Print;
    if (!m_worker.print(m_printer.get(), selectedRanges(*m_printer))) {
        qCCritical(lcPrintDialog) << "Can't start printing, rendering failed";
        // No job was started, so no finished signal will come to reset the state.
        m_pendingAction = Preview;
        showPrintFailure(QString());
    }
}

void PrintDialog::onRenderStarted()
{
    m_rendering = true;
    m_overlay->setText(QString());
    m_overlay->setGeometry(rect());
    m_overlay->show();
    m_overlay->raise();
    m_ui->printButton->setEnabled(false);
    // A printer must not change under a job that paints on it.
    m_ui->setupWidget->setEnabled(m_pendingAction != Print);
}

void PrintDialog::onPageRendering(int pageIndex, int rendered, int total)
{
    m_overlay->raise();
    m_overlay->setText(tr("Rendering page %1 (%2 of %3)").arg(pageIndex + 1).arg(rendered).arg(total));
}

void PrintDialog::onRenderFinished()
{
    // Cleared before the label is updated, because updatePageCountLabel keeps the Print button
    // disabled while it is set.
    m_rendering = false;
    m_overlay->hide();
    updatePageCountLabel();
    if (m_pendingAction != Print) {
        // Makes the widget request a repaint, which onPrinterPaintRequested answers with the new
        // images.
        m_preview->updatePreview();
        return;
    }
    if (m_worker.printRefused()) {
        showPrintFailure(m_worker.printFailure());
        return;
    }
    m_overlay->setText(tr("Printing..."));
    m_overlay->show();
    m_overlay->raise();
    // The job has been handed over, but the printer may still be active. The dialog stays open
    // until the timer sees how it ended.
    m_printTimer.start();
}

void PrintDialog::onPrinterPaintRequested(QPrinter* printer)
{
    if (!m_worker.hasImages())
        return;
    QPainter painter(printer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The images stay locked while they are painted, so no new job can clear the list in the
    // middle.
    m_worker.withImages([&](const QList<QImage>& images) {
        for (qsizetype i = 0; i < images.size(); ++i) {
            // The painter has already begun the first sheet; a page break before it would put a
            // blank page in front.
            if (i > 0)
                printer->newPage();
            painter.drawImage(Utils::fitRectInside(images.at(i).rect(), painter.viewport()), images.at(i));
        }
    });
    painter.end();
}

void PrintDialog::onPrintTimerTimeout()
{
    // Still working: the timer fires again in 100 ms.
    if (!m_printer || m_printer->printerState() == QPrinter::Active)
        return;
    m_printTimer.stop();
    // Idle means the job went through. The states that remain, aborted and error, are reported as
    // a failure without a reason.
    if (m_printer->printerState() == QPrinter::Idle) {
        accept();
        return;
    }
    showPrintFailure(QString());
}

void PrintDialog::showPrintFailure(const QString& reason)
{
    // Back to the preview state before the message box opens, because exec() runs an event loop in
    // which other handlers can be called.
    m_pendingAction = Preview;
    m_overlay->hide();
    // onRenderStarted locked the settings for the print job; unlocking them lets the user choose
    // another printer and try again.
    m_ui->setupWidget->setEnabled(true);
    updatePageCountLabel();
    QMessageBox box(QMessageBox::Critical, tr("Print"), tr("Printing failed"), QMessageBox::Ok, this);
    // The printing system's own words: they say what the user can do about it.
    box.setInformativeText(reason);
    box.exec();
}
