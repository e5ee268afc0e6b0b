#pragma once

#include "webconsole/pdfrenderworker.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QLoggingCategory>
#include <QPageRanges>
#include <QPageSize>
#include <QPrinterInfo>
#include <QTimer>

#include <memory>
#include <optional>

class PrintDialogProgressOverlay;
class QPrintPreviewWidget;
class QPrinter;

namespace Ui {
class PrintDialog;
}

Q_DECLARE_LOGGING_CATEGORY(lcPrintDialog)

// The console's print dialog for a PDF document a page prints: a live preview, the destination
// ("Save to PDF" or a printer), the pages, the resolution and the page setup.
class PrintDialog : public QDialog
{
    Q_OBJECT

public:
    PrintDialog(const QByteArray& pdfData, QWidget* parent = nullptr);
    ~PrintDialog() override;

    // "2-6, 9, 12-16": 1-based pages and ranges in either order; no value when any part is not one.
    static std::optional<QPageRanges> parsePageRanges(const QString& text);
    // The pages of `ranges` that the document has.
    static int countSelectedPages(const QPageRanges& ranges, int pageCount);
    // The resolution chosen first from a printer's list: the highest not above 300 dpi, else the lowest.
    static int defaultResolution(const QList<int>& resolutions);

    // How often the printer is asked whether the job has left it.
    void setPrintPollInterval(int milliseconds) { m_printTimer.setInterval(milliseconds); }

signals:
    void saveToPdf(const QByteArray& pdfData);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void populateDestinations();
    void onDocumentOpened(const QPageSize& pageSize, int pageCount);
    void refreshPreview();
    void onDestinationChanged(int index);
    void onPagesSelectionChanged(int index);
    void onSetCustomRangesClicked();
    void applyCustomRanges(const QString& text);
    void updatePageCountLabel();
    void onPageSetupClicked();
    void onPrintClicked();
    void onRenderStarted();
    void onPageRendering(int pageIndex, int rendered, int total);
    void onRenderFinished();
    void onPrinterPaintRequested(QPrinter* printer);
    void onPrintTimerTimeout();
    void showPrintFailure(const QString& reason);
    std::optional<QPageRanges> selectedRanges(const QPrinter& printer) const;

    std::unique_ptr<Ui::PrintDialog> m_ui;
    std::unique_ptr<QPrinter> m_previewPrinter;
    std::unique_ptr<QPrinter> m_printer;
    QByteArray m_pdfData;
    PdfRenderWorker m_worker;
    QPrintPreviewWidget* m_preview;
    QList<QPrinterInfo> m_printers;
    int m_pageCount = 0;
    QPageSize m_pageSize;
    PrintDialogProgressOverlay* m_overlay;
    QTimer m_printTimer;
    int m_pendingAction = 0;
    bool m_rendering = false;
};
