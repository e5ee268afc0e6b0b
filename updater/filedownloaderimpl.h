/*
 * Declares the downloader built on Qt's network classes, with a transfer timeout and a progress
 * signal that the interface lacks. Callers need this type, not FileDownloader, to use those two.
 */
#pragma once

#include <memory>
#include <optional>

#include "updater/filedownloader.h"

class Hasher;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;

class FileDownloaderImpl : public FileDownloader
{
    Q_OBJECT

public:
    explicit FileDownloaderImpl(QObject* parent = nullptr);
    ~FileDownloaderImpl() override;

    bool setHashCheckEnabled(bool enabled) override;
    bool setExpectedHash(QCryptographicHash::Algorithm algorithm, QByteArray hash) override;
    bool start(const QUrl& url, const QString& saveFilePath) override;
    bool setMaximumSize(qint64 bytes) override;

    void setTransferTimeout(int milliseconds);

signals:
    void downloadProgress(int64_t bytesReceived, int64_t bytesTotal);

private:
    void onReadyRead();
    void onFinished();
    void onErrorOccurred(int error);
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void failAndAbort(Error error);
    std::optional<Error> replyFailure() const;

    QNetworkAccessManager* m_manager = nullptr;
    QFile* m_outputFile = nullptr;
    /* Null when idle; its presence is the "in progress" test. */
    QNetworkReply* m_reply = nullptr;
    bool m_headersPending = false;
    bool m_hashCheckEnabled = false;
    std::unique_ptr<Hasher> m_hasher;
    QByteArray m_expectedHash;
    /* Negative means no limit; 0 allows only an empty body. */
    qint64 m_maximumSize = -1;
    qint64 m_received = 0;
    /* Set just before an abort, so that onFinished() reports this cause; cleared at the start and
       end of each transfer. */
    std::optional<Error> m_failure;
    int m_transferTimeoutMs;
};
