/*
 * Declares the network-backed downloader, which keeps the last fetched document in memory.
 */
#pragma once

#include "updater/updateinfodownloader.h"

class QNetworkAccessManager;
class QNetworkReply;

class UpdateInfoDownloaderImpl : public UpdateInfoDownloader
{
    Q_OBJECT

public:
    explicit UpdateInfoDownloaderImpl(QObject* parent = nullptr);

    void download(const QUrl& url) override;
    QByteArray data() const override;

    /* Read when download() builds its request, so a transfer already under way keeps the old
       value. */
    void setTransferTimeout(int milliseconds);

private:
    void onFinished(QNetworkReply* reply);
    void fail(UpdateInfoDownloader::Error error);

    QNetworkAccessManager* m_manager = nullptr;
    QByteArray m_data;
    int m_transferTimeoutMs;
};
