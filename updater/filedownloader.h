#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QObject>
#include <QString>
#include <QUrl>

// One HTTP GET streamed into a file, with an optional digest check of the received bytes. After a
// successful start exactly one of finished() and errorOccurred() follows.
class FileDownloader : public QObject
{
    Q_OBJECT

public:
    enum class Error
    {
        Interrupted = 0,
        NotFound = 1,
        AccessDenied = 2,
        FileCorrupted = 3,
        InvalidExpectedHash = 4,
        OutputDeviceNotWritable = 5,
        OutputDeviceWriteFailed = 6,
    };
    Q_ENUM(Error)

    using QObject::QObject;

    virtual bool setHashCheckEnabled(bool enabled) = 0;
    virtual bool setExpectedHash(QCryptographicHash::Algorithm algorithm, QByteArray hash) = 0;
    virtual bool start(const QUrl& url, const QString& saveFilePath) = 0;
    // The most bytes a body may have (the size the update document gives); negative for no limit.
    virtual bool setMaximumSize(qint64 bytes) = 0;

signals:
    void finished();
    void errorOccurred(FileDownloader::Error error);
};
