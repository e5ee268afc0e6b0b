#pragma once

#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class DownloadItemModel;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

Q_DECLARE_LOGGING_CATEGORY(lcDownloadController)

// Accepts every download of the console's pages into the profile's download folder, under a safe
// name that no existing file and no running download has, and represents each as a model. The
// folder is always the profile's: a page's suggested name never adds a folder of its own.
class DownloadController : public QObject
{
    Q_OBJECT

public:
    explicit DownloadController(QObject* parent);

    void watchProfile(QWebEngineProfile* profile);

public slots:
    void onDownloadRequested(QWebEngineDownloadRequest* request);

signals:
    void firstDownloadRequested();
    void downloadStarted(DownloadItemModel* item);
    void downloadFinished(DownloadItemModel* item);
    // The download ended without its file, for the reason its model carries.
    void downloadFailed(DownloadItemModel* item);
    void downloadCanceled(DownloadItemModel* item);
    void downloadItemOpened(const QString& filePath);

private:
    // One download as long as it runs. The engine restarts a broken transfer under a new request
    // with the same id: the download keeps its model, its name and its entry.
    struct Running
    {
        QString path;
        QPointer<DownloadItemModel> model;
        QPointer<QWebEngineDownloadRequest> request;
    };

    QString downloadsFolder() const;
    QString reserveFileName(QWebEngineDownloadRequest* request);
    void refuse(QWebEngineDownloadRequest* request, const QString& folder);
    void follow(QWebEngineDownloadRequest* request, DownloadItemModel* model);
    void onStateChanged(QWebEngineDownloadRequest* request, DownloadItemModel* model);
    void finish(QWebEngineDownloadRequest* request);

    QPointer<QWebEngineProfile> m_profile;
    bool m_firstDownload = true;
    QHash<quint32, Running> m_downloads;
    // Target paths of the downloads not yet finished; their files may not exist on disk yet.
    QSet<QString> m_running;
};
