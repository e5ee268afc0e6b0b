/*
 * Fetches the update document over HTTP and turns every way a request can end into either
 * finished() or errorOccurred(). download() refuses addresses the policy forbids, then starts a
 * request whose progress handler enforces the size limit; onFinished() sorts the result by the
 * oversize mark, the reply's error and the HTTP status. Replies share the single buffer m_data, so
 * a second download is to start only after the first has ended. The buffer is filled before
 * finished() and emptied before errorOccurred(), so a slot can call data() at once.
 */
#include "updater/updateinfodownloaderimpl.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "core/logmasking.h"
#include "updater/downloadpolicy.h"

Q_LOGGING_CATEGORY(lcUpdateInfoDownloader, "UpdateInfoDownloader")

QDebug operator<<(QDebug debug, UpdateInfoDownloader::Error error)
{
    // Puts the caller's quoting and spacing back on return, so noquote() and nospace() below do
    // not leak into the rest of the log line.
    QDebugStateSaver saver(debug);
    switch (error) {
    case UpdateInfoDownloader::Error::NotFound: debug.noquote().nospace() << "NotFound"; break;
    case UpdateInfoDownloader::Error::AccessDenied: debug.noquote().nospace() << "AccessDenied"; break;
    case UpdateInfoDownloader::Error::NetworkError: debug.noquote().nospace() << "NetworkError"; break;
    }
    return debug;
}

UpdateInfoDownloaderImpl::UpdateInfoDownloaderImpl(QObject* parent)
    : UpdateInfoDownloader(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_transferTimeoutMs(DownloadPolicy::TransferTimeoutMs)
{
}

void UpdateInfoDownloaderImpl::setTransferTimeout(int milliseconds)
{
    m_transferTimeoutMs = milliseconds;
}

void UpdateInfoDownloaderImpl::download(const QUrl& url)
{
    qCInfo(lcUpdateInfoDownloader).nospace()
        << "Starting download, url=" << Utils::sanitizeUrlForLog(url).toDisplayString();
    m_data.clear();
    // With this object as context, the queued call is dropped if the downloader is destroyed
    // first.
    if (!DownloadPolicy::isAllowedUrl(url)) {
        qCCritical(lcUpdateInfoDownloader) << "Request refused, the address must use https";
        // Reported from the event loop, like every other end of a download.
        QMetaObject::invokeMethod(
            this, [this] { emit errorOccurred(Error::NetworkError); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply* reply = m_manager->get(request);
    // A document larger than the limit is not read to its end.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // Both numbers are needed: total is -1 when the server announces no length, and then only
        // the received count can stop the transfer.
        if (received > DownloadPolicy::MaximumUpdateInfoSize || total > DownloadPolicy::MaximumUpdateInfoSize) {
            // Set before abort(), because abort() leads to finished() and onFinished() reads this
            // mark there.
            reply->setProperty("oversized", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

QByteArray UpdateInfoDownloaderImpl::data() const
{
    return m_data;
}

void UpdateInfoDownloaderImpl::onFinished(QNetworkReply* reply)
{
    // The reply is still emitting its signal, so it may only be deleted later; doing it first
    // covers each return below.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Comes before the general checks, since an aborted reply also carries an error and would be
    // logged as an ordinary network failure.
    if (reply->property("oversized").toBool()) {
        qCCritical(lcUpdateInfoDownloader).nospace()
            << "Request failed, content larger than " << DownloadPolicy::MaximumUpdateInfoSize << " bytes";
        fail(Error::NetworkError);
        return;
    }
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
        m_data = reply->readAll();
        qCInfo(lcUpdateInfoDownloader).nospace() << "Request succeeded, content size=" << m_data.size();
        emit finished();
        return;
    }
    // Qt reports HTTP error statuses as errors of the reply too; those are told apart by the status.
    if (status < 400) {
        // Without any response the status attribute is empty and toInt() gives 0. A transfer that
        // breaks off after a 200 header has status 200 plus an error, and ends here too.
        qCCritical(lcUpdateInfoDownloader).nospace()
            << "Request failed with network error, errorString=" << reply->errorString();
        fail(Error::NetworkError);
    } else if (status == 401) {
        qCCritical(lcUpdateInfoDownloader) << "Request failed, content access denied";
        fail(Error::AccessDenied);
    } else if (status == 404) {
        qCCritical(lcUpdateInfoDownloader) << "Request failed, content not found";
        fail(Error::NotFound);
    } else {
        qCCritical(lcUpdateInfoDownloader).nospace() << "Request failed with HTTP error, httpStatus=" << status;
        fail(Error::NetworkError);
    }
}

void UpdateInfoDownloaderImpl::fail(UpdateInfoDownloader::Error error)
{
    m_data.clear();
    emit errorOccurred(error);
}
