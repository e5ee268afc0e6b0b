/*
 * Streams one HTTP reply at a time into a new file, counting and optionally hashing the bytes as
 * they arrive. start() opens the file and sends the request, onReadyRead() consumes each chunk,
 * and onFinished() is where a started transfer ends, whether it succeeded, failed or was aborted.
 * A non-null m_reply means a transfer is running, and the setters for hash and size refuse changes
 * meanwhile. m_failure holds a failure found here, which takes precedence over the reply's own
 * error.
 */
#include "updater/filedownloaderimpl.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "core/logmasking.h"
#include "updater/downloadpolicy.h"
#include "updater/hasher.h"

Q_LOGGING_CATEGORY(lcFileDownloader, "FileDownloader")

FileDownloaderImpl::FileDownloaderImpl(QObject* parent)
    : FileDownloader(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_transferTimeoutMs(DownloadPolicy::TransferTimeoutMs)
{
}

// Defined here because destroying the unique_ptr needs the complete Hasher type, which the header
// only declares.
FileDownloaderImpl::~FileDownloaderImpl() = default;

bool FileDownloaderImpl::setHashCheckEnabled(bool enabled)
{
    if (m_reply) {
        return false;
    }
    m_hashCheckEnabled = enabled;
    return true;
}

// The hash is the raw digest, not hex text: 32 bytes for SHA-256, where 64 hex characters would
// never match. The comparison also needs setHashCheckEnabled(true).
bool FileDownloaderImpl::setExpectedHash(QCryptographicHash::Algorithm algorithm, QByteArray hash)
{
    if (m_reply) {
        return false;
    }
    m_hasher = std::make_unique<Hasher>(algorithm);
    m_expectedHash = std::move(hash);
    return true;
}

bool FileDownloaderImpl::setMaximumSize(qint64 bytes)
{
    if (m_reply) {
        return false;
    }
    m_maximumSize = bytes;
    return true;
}

// Read when start() builds the request, so a change during a transfer applies to the next one.
void FileDownloaderImpl::setTransferTimeout(int milliseconds)
{
    m_transferTimeoutMs = milliseconds;
}

bool FileDownloaderImpl::start(const QUrl& url, const QString& saveFilePath)
{
    qCInfo(lcFileDownloader).nospace() << "Starting file download, url="
                                       << Utils::sanitizeUrlForLog(url).toDisplayString()
                                       << ", saveFilePath=" << saveFilePath;
    if (m_reply) {
        qCWarning(lcFileDownloader) << "Failed to start download, another one is already in progress";
        return false;
    }
    if (!DownloadPolicy::isAllowedUrl(url)) {
        qCCritical(lcFileDownloader) << "Failed to start download, the address must use https";
        return false;
    }

    // The update cache folder is shared by the machine's users: what stands at the path, a link
    // that another user left there included, is replaced and never written through. A new file
    // (the system's exclusive create) also refuses a link put back in between.
    QFile::remove(saveFilePath);
    auto* file = new QFile(saveFilePath, this);
    if (!file->open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
        qCCritical(lcFileDownloader) << "Failed to open the target file. Error:" << file->errorString();
        delete file;
        return false;
    }
    m_outputFile = file;
    if (!m_outputFile->isWritable()) {
        qCCritical(lcFileDownloader) << "Failed to start download, the output device is not writable";
        m_outputFile->deleteLater();
        m_outputFile = nullptr;
        emit errorOccurred(Error::OutputDeviceNotWritable);
        return false;
    }
    // The hasher outlives a transfer; without the reset, bytes of an earlier download would count
    // towards this digest.
    if (m_hasher) {
        m_hasher->reset();
    }
    m_received = 0;
    m_failure.reset();

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "ZazizorIrazureZozided/1.0");
    // Qt aborts the reply when no bytes move for this long. m_failure is then empty, so
    // replyFailure() reports Interrupted.
    request.setTransferTimeout(m_transferTimeoutMs);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &FileDownloaderImpl::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &FileDownloaderImpl::onFinished);
    connect(m_reply, &QNetworkReply::errorOccurred, this,
        [this](QNetworkReply::NetworkError error) { onErrorOccurred(int(error)); });
    connect(m_reply, &QNetworkReply::downloadProgress, this, &FileDownloaderImpl::onDownloadProgress);
    m_headersPending = true;
    return true;
}

void FileDownloaderImpl::onReadyRead()
{
    // Once a failure is recorded, late data must be neither written nor hashed.
    if (!m_reply || m_failure) {
        return;
    }
    if (m_headersPending) {
        m_headersPending = false;
        qCDebug(lcFileDownloader) << "Reply headers:" << m_reply->rawHeaderPairs();
    }
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    // Checked before the chunk is hashed or written. With a maximum of 100, 90 bytes received and
    // a chunk of 20, the total of 110 fails; exactly 100 passes.
    if (m_maximumSize >= 0 && m_received > m_maximumSize) {
        qCCritical(lcFileDownloader).nospace() << "Download larger than expected, maximumSize=" << m_maximumSize;
        failAndAbort(Error::FileCorrupted);
        // Needed: the abort can run onFinished() before it returns, and m_outputFile is then null.
        return;
    }
    if (m_hashCheckEnabled && m_hasher) {
        m_hasher->addData(chunk);
    }
    const qint64 written = m_outputFile->write(chunk);
    // A short write, such as on a full disk, counts as a failure, since the file would lack bytes
    // the digest already includes.
    if (written != chunk.size()) {
        qCWarning(lcFileDownloader).nospace()
            << "Output device write failed, bytesWritten=" << written << ". Error: " << m_outputFile->errorString();
        failAndAbort(Error::OutputDeviceWriteFailed);
    }
}

void FileDownloaderImpl::failAndAbort(Error error)
{
    // The abort finishes the reply; its end reports this failure and nothing else.
    m_failure = error;
    m_reply->abort();
}

std::optional<FileDownloader::Error> FileDownloaderImpl::replyFailure() const
{
    // A missing status attribute reads as 0 and passes if Qt reports no error. A 200 whose
    // connection broke carries an error and ends as Interrupted, as does a 500.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status <= 299))) {
        return std::nullopt;
    }
    if (status == 404 || status == 410) {
        return Error::NotFound;
    }
    if (status == 401 || status == 403) {
        return Error::AccessDenied;
    }
    return Error::Interrupted;
}

void FileDownloaderImpl::onFinished()
{
    qCInfo(lcFileDownloader) << "Download finished";
    // The rest of a body that arrived with the end.
    if (!m_failure && m_reply->bytesAvailable() > 0) {
        onReadyRead();
    }
    // Our own failure comes first: an aborted reply carries a cancellation error, which
    // replyFailure() would turn into Interrupted and so hide the real cause.
    std::optional<Error> failure = m_failure ? m_failure : replyFailure();
    if (failure == Error::Interrupted && !m_failure) {
        qCCritical(lcFileDownloader).nospace()
            << "Download failed, httpStatus=" << m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
            << ", error=" << m_reply->errorString();
    }

    // This runs inside a signal of the reply, so it must not be deleted directly. All transfer
    // state is cleared before the signals below, so a slot finds the downloader idle and the file
    // closed.
    m_reply->deleteLater();
    m_reply = nullptr;
    m_outputFile->close();
    m_outputFile->deleteLater();
    m_outputFile = nullptr;
    m_failure.reset();

    if (failure) {
        emit errorOccurred(*failure);
        return;
    }
    if (m_hashCheckEnabled && m_hasher) {
        const QByteArray calculated = m_hasher->result();
        // On a mismatch the file stays on disk; its content may be used only after finished().
        if (calculated != m_expectedHash) {
            qCDebug(lcFileDownloader).nospace()
                << "Hash check failed, expected=" << m_expectedHash.toHex() << ", calculated=" << calculated.toHex();
            emit errorOccurred(Error::FileCorrupted);
            return;
        }
        qCDebug(lcFileDownloader) << "Hash check OK";
    }
    emit finished();
}

// Logs only. Qt emits finished() after this signal, and reporting here too would give the caller
// two results for one transfer.
void FileDownloaderImpl::onErrorOccurred(int error)
{
    qCDebug(lcFileDownloader).noquote() << "Download error:"
                                        << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
}

void FileDownloaderImpl::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    qCDebug(lcFileDownloader).nospace() << "Download progress: bytesReceived=" << bytesReceived
                                        << ", bytesTotal=" << bytesTotal;
    // Stops an oversized body as soon as its announced length is known. An unknown length arrives
    // as -1 and passes; the byte count in onReadyRead() then enforces the limit.
    if (m_reply && !m_failure && m_maximumSize >= 0 && bytesTotal > m_maximumSize) {
        qCCritical(lcFileDownloader).nospace()
            << "Download larger than expected, bytesTotal=" << bytesTotal << ", maximumSize=" << m_maximumSize;
        failAndAbort(Error::FileCorrupted);
    }
    emit downloadProgress(bytesReceived, bytesTotal);
}
