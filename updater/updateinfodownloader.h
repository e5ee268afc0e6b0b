#pragma once

#include <QByteArray>
#include <QDebug>
#include <QObject>
#include <QUrl>

// Fetches the update-information document. After each download exactly one of finished() and
// errorOccurred() follows.
class UpdateInfoDownloader : public QObject
{
    Q_OBJECT

public:
    enum class Error : quint8
    {
        NotFound = 0,
        AccessDenied = 1,
        NetworkError = 2,
    };
    Q_ENUM(Error)

    using QObject::QObject;

    virtual void download(const QUrl& url) = 0;
    virtual QByteArray data() const = 0;

signals:
    void finished();
    void errorOccurred(UpdateInfoDownloader::Error error);
};

QDebug operator<<(QDebug debug, UpdateInfoDownloader::Error error);
