/*
 * Gives each tab the console opens a hidden view of its own and closes that view when its work is
 * over. createWindow() builds view and page and starts the idle timer; a matching download is then
 * followed by its id until it reaches a final state, which closes the view. If the timer fires
 * while no such download is running, it closes the view instead. The optional id is the shared
 * state: while it holds a value the page still takes a download, and once emptied it takes no
 * more.
 */
#include "webconsole/mdmpushcertdownloadpage.h"

#include "webconsole/clipboardgate.h"
#include "webconsole/mdmtenanturl.h"
#include "webconsole/webwindowregistry.h"

#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>

Q_LOGGING_CATEGORY(lcMdmPushCertDownloadPage, "MdmPushCertDownloadPage")

MdmPushCertDownloadPage::MdmPushCertDownloadPage(
    QWebEngineProfile* profile, QObject* parent, WebWindowRegistry* registry)
    : QWebEnginePage(profile, parent)
    , m_registry(registry)
{
    // The signal belongs to the profile, so it also reports downloads that other pages of that
    // profile started; the handler has to filter them.
    connect(profile, &QWebEngineProfile::downloadRequested, this, &MdmPushCertDownloadPage::onDownloadRequested);
    // The MDM console's scripts may use the clipboard; a document of any other origin may not.
    m_clipboardGate = new ClipboardGate(this, &MdmTenantUrl::isServiceUrl);
}

bool MdmPushCertDownloadPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // The base class decides first, so the clipboard gate hears of accepted navigations only and
    // its view of the current document is not moved by a refused one.
    const bool accepted = QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    if (accepted)
        m_clipboardGate->onAcceptedNavigation(url, isMainFrame);
    return accepted;
}

MdmPushCertDownloadPage::~MdmPushCertDownloadPage() = default;

QWebEnginePage* MdmPushCertDownloadPage::createWindow(QWebEnginePage::WebWindowType type)
{
    if (type != WebBrowserTab && type != WebBrowserBackgroundTab)
        return QWebEnginePage::createWindow(type);
    // The view has no parent, so closing it is what frees it: WA_DeleteOnClose deletes the view,
    // and the page goes with it as its child.
    auto* view = new QWebEngineView();
    view->setAttribute(Qt::WA_DeleteOnClose);
    auto* page = new MdmPushCertDownloadPage(profile(), view, m_registry);
    // Must come before startIdleTimer(), which reads the timeout at the moment it arms the timer.
    page->setIdleTimeout(m_idleTimeout);
    view->setPage(page);
    if (m_registry)
        m_registry->registerWindow(view);
    page->startIdleTimer();
    return page;
}

void MdmPushCertDownloadPage::onDownloadRequested(QWebEngineDownloadRequest* download)
{
    // The id starts as 0, not empty, so a fresh page passes this test; it fails after a followed
    // download has ended.
    if (!download->url().toString().contains(QLatin1String("DownloadCSR.ashx")) || !m_csrDownloadId)
        return;
    m_csrDownloadId = download->id();
    m_csrDownload = download;
    qCDebug(lcMdmPushCertDownloadPage).nospace() << "onDownloadRequested"
                                                 << ": handling MDM CSR download, id=" << download->id();
    connect(download, &QWebEngineDownloadRequest::stateChanged, this,
        [this, download](
            QWebEngineDownloadRequest::DownloadState state) { onCsrDownloadStateChanged(download, state); });
}

void MdmPushCertDownloadPage::onCsrDownloadStateChanged(
    QWebEngineDownloadRequest* download, QWebEngineDownloadRequest::DownloadState state)
{
    // A later matching download replaces the stored id, and from then on state changes of the
    // earlier one are ignored here.
    if (m_csrDownloadId != download->id())
        return;
    if (state != QWebEngineDownloadRequest::DownloadCompleted && state != QWebEngineDownloadRequest::DownloadCancelled
        && state != QWebEngineDownloadRequest::DownloadInterrupted) {
        return;
    }
    qCDebug(lcMdmPushCertDownloadPage).nospace() << "onDownloadRequested"
                                                 << ": download ended, id=" << download->id() << ", state=" << state;
    // A page whose parent is not a view has nothing to close and just stops following the
    // download.
    if (auto* view = qobject_cast<QWebEngineView*>(parent())) {
        qCDebug(lcMdmPushCertDownloadPage).nospace() << "onDownloadRequested"
                                                     << ": closing the temporary view, view=" << view;
        view->close();
    }
    m_csrDownloadId.reset();
}

void MdmPushCertDownloadPage::startIdleTimer()
{
    // With the page as context, the timer does not fire once the page is deleted. It fires once
    // and is not armed again.
    QTimer::singleShot(m_idleTimeout, this, &MdmPushCertDownloadPage::onIdleTimeout);
}

bool MdmPushCertDownloadPage::handlesRunningDownload() const
{
    // The guarded pointer turns null when the engine deletes the request, so that case counts as
    // not running.
    return m_csrDownload && m_csrDownloadId && *m_csrDownloadId == m_csrDownload->id() && !m_csrDownload->isFinished();
}

void MdmPushCertDownloadPage::onIdleTimeout()
{
    // A view whose document started no download would otherwise stay, hidden, until the process
    // ends; one with a running download closes when that ends.
    if (handlesRunningDownload())
        return;
    auto* view = qobject_cast<QWebEngineView*>(parent());
    qCDebug(lcMdmPushCertDownloadPage).nospace() << "onIdleTimeout"
                                                 << ": no download started, closing the temporary view, view=" << view;
    if (view)
        view->close();
}
