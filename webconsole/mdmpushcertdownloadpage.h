#pragma once

#include <QLoggingCategory>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>

#include <chrono>
#include <optional>

class ClipboardGate;
class WebWindowRegistry;

Q_DECLARE_LOGGING_CATEGORY(lcMdmPushCertDownloadPage)

// The page of the MDM console. The console opens its certificate-signing request in a new tab;
// the page gives that tab an invisible view of its own, which closes itself once the request's
// download has ended, or when no download has started in it within the idle time.
class MdmPushCertDownloadPage : public QWebEnginePage
{
public:
    // Invisible views are registered with the registry, so that closing every web window before the
    // profile goes closes them too.
    MdmPushCertDownloadPage(QWebEngineProfile* profile, QObject* parent, WebWindowRegistry* registry = nullptr);
    ~MdmPushCertDownloadPage() override;

    QWebEnginePage* createWindow(QWebEnginePage::WebWindowType type) override;
    void onDownloadRequested(QWebEngineDownloadRequest* download);

    const std::optional<quint32>& csrDownloadId() const { return m_csrDownloadId; }
    // How long an invisible view waits for a download to start; views created later inherit it.
    void setIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    void onCsrDownloadStateChanged(QWebEngineDownloadRequest* download, QWebEngineDownloadRequest::DownloadState state);
    void startIdleTimer();
    void onIdleTimeout();
    bool handlesRunningDownload() const;

    std::optional<quint32> m_csrDownloadId = 0;
    QPointer<QWebEngineDownloadRequest> m_csrDownload;
    WebWindowRegistry* m_registry;
    ClipboardGate* m_clipboardGate;
    std::chrono::milliseconds m_idleTimeout = std::chrono::seconds(60);
};
