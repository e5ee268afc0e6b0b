// The view's print road: the page prints a PDF document shown in a frame; the view fetches the
// document's bytes from the blob interceptor and shows the console's own print dialog with them.
#include "webconsole/webzeruvevview.h"

#include "core/logattributes.h"
#include "core/pagelog.h"
#include "webconsole/printdialog.h"
#include "webconsole/siteorigin.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWebEngineScript>

Q_DECLARE_LOGGING_CATEGORY(lcWebZeruvev)

void WebZeruvevView::PrintDialogDeleter::operator()(PrintDialog* dialog) const
{
    // The dialog may be the sender of the signal being handled.
    dialog->deleteLater();
}

void WebZeruvevView::onPrintRequested()
{
    // Only the site's documents print: another origin's document could define the interceptor's
    // functions itself and hand the print dialog bytes of its choosing.
    if (!SiteOrigin::same(m_page->url(), siteUrl())) {
        qCWarning(lcWebZeruvev) << Logging::SessionContext(m_sessionId, m_supportType)
                                << "ignoring a print request of a document of another origin:"
                                << SiteOrigin::of(m_page->url());
        return;
    }
    // The engine does not say which frame printed; the interceptor knows which document it was.
    QPointer<WebZeruvevView> self(this);
    m_page->runJavaScript(siteDocumentScript(
                              QStringLiteral("typeof window.__printFrameUrl === \"function\" ? window.__printFrameUrl() : \"\""),
                              siteUrl()),
        QWebEngineScript::MainWorld, [self, alive = m_alive](const QVariant& url) {
            if (*alive && self)
                self->onPrintRequestedByFrame(QUrl(url.toString()));
        });
}

QString WebZeruvevView::readBlobScript(const QUrl& frameUrl, const QUrl& site)
{
    return siteDocumentScript(
        QStringLiteral("window.__readBlobAsBase64(%1)").arg(SiteOrigin::jsStringLiteral(frameUrl.toString())), site);
}

QString WebZeruvevView::siteDocumentScript(const QString& expression, const QUrl& site)
{
    // Checked inside the page as well: the document may have changed since the native check.
    return QStringLiteral("window.location.origin === %1 ? (%2) : \"\"")
        .arg(SiteOrigin::jsStringLiteral(SiteOrigin::of(site)), expression);
}

void WebZeruvevView::onPrintRequestedByFrame(const QUrl& frameUrl)
{
    const Logging::SessionContext context(m_sessionId, m_supportType);
    if (m_printDialog) {
        qCWarning(lcWebZeruvev) << "Another print is already in progress";
        return;
    }
    Logging::PageLine(m_page ? m_page->pageLog() : nullptr, QtDebugMsg, lcWebZeruvev())
        << context << "print requested by frame:" << "url:" << Logging::pageAddress(frameUrl);
    if (!frameUrl.isValid() || frameUrl.isEmpty()) {
        qCWarning(lcWebZeruvev) << context << "cannot print frame with invalid URL";
        return;
    }
    QPointer<WebZeruvevView> self(this);
    m_page->runJavaScript(readBlobScript(frameUrl, siteUrl()), QWebEngineScript::MainWorld,
        [self, alive = m_alive](const QVariant& result) {
            if (*alive && self)
                self->onPrintDataRead(result);
    });
}

void WebZeruvevView::onPrintDataRead(const QVariant& result)
{
    const Logging::SessionContext context(m_sessionId, m_supportType);
    const QString text = result.toString();
    if (text.isEmpty()) {
        qCWarning(lcWebZeruvev) << context << "failed to read blob data for printing";
        return;
    }
    const QByteArray pdfData = QByteArray::fromBase64(text.toLatin1());
    if (pdfData.isEmpty()) {
        qCWarning(lcWebZeruvev) << context << "failed to decode PDF data for printing";
        return;
    }
    qCDebug(lcWebZeruvev) << context << "PDF data for printing:" << pdfData.size() << "bytes";
    // Owned by the view's window and modal to it only: it stays above that window, and the other
    // windows of the console go on working.
    m_printDialog.reset(new PrintDialog(pdfData, this));
    PrintDialog* dialog = m_printDialog.get();
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (m_printDialog.get() == dialog)
            m_printDialog.reset();
    });
    connect(dialog, &PrintDialog::saveToPdf, this, &WebZeruvevView::savePdf);
}

QString WebZeruvevView::withPdfSuffix(const QString& path)
{
    // A name the user gave an extension of any kind is theirs; one without gets the document's.
    if (path.isEmpty() || QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    return path + QStringLiteral(".pdf");
}

void WebZeruvevView::savePdf(const QByteArray& pdfData)
{
    QWidget* parent = m_printDialog ? static_cast<QWidget*>(m_printDialog.get()) : this;
    const QString caption = tr("Save to PDF");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString filter = QStringLiteral("*.pdf");
    const SaveFileChooser choose = m_saveFileChooser ? m_saveFileChooser
        : [](QWidget* owner, const QString& title, const QString& dir, const QString& nameFilter) {
              QFileDialog dialog(owner, title, dir, nameFilter);
              dialog.setAcceptMode(QFileDialog::AcceptSave);
              // The dialog asks before replacing a file under the name that is really written.
              dialog.setDefaultSuffix(QStringLiteral("pdf"));
              return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                             : QString();
          };
    for (;;) {
        const QString path = withPdfSuffix(choose(parent, caption, folder, filter));
        if (path.isEmpty())
            return;
        // Written beside the target and renamed over it: a failed write leaves an existing file as it was.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(pdfData) == pdfData.size() && file.commit())
            return;
        const auto answer = QMessageBox::critical(this, caption, tr("Failed to save PDF at the selected location"),
            QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::NoButton);
        if (answer != QMessageBox::Retry)
            return;
    }
}
