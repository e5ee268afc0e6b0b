#include "downloadcontroller.h"

#include "downloadfilename.h"
#include "downloaditemmodel.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

Q_LOGGING_CATEGORY(lcDownloadController, "DownloadController")

namespace {

QString targetPath(const QWebEngineDownloadRequest* request)
{
    return QDir::cleanPath(request->downloadDirectory() + QDir::separator() + request->downloadFileName());
}

} // namespace

DownloadController::DownloadController(QObject* parent)
    : QObject(parent)
{
}

void DownloadController::watchProfile(QWebEngineProfile* profile)
{
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadController::onDownloadRequested);
}

QString DownloadController::reserveFileName(QWebEngineDownloadRequest* request)
{
    // Nothing is overwritten: neither a file in the folder nor one that a running download writes.
    const QDir folder(request->downloadDirectory());
    const QString name = DownloadFileName::unique(DownloadFileName::sanitized(request->suggestedFileName()),
        [&](const QString& candidate) {
            const QString path = QDir::cleanPath(folder.filePath(candidate));
            return m_running.contains(path) || QFileInfo::exists(path) || QFileInfo(path).isSymLink();
        });
    request->setDownloadFileName(name);
    const QString path = targetPath(request);
    m_running.insert(path);
    return path;
}

void DownloadController::onDownloadRequested(QWebEngineDownloadRequest* request)
{
    qCDebug(lcDownloadController).nospace() << "download requested: downloadItem=" << request
                                            << ", path=" << request->suggestedFileName();
    if (m_firstDownload) {
        emit firstDownloadRequested();
        m_firstDownload = false;
    }
    const QString reserved = reserveFileName(request);
    auto* model = new DownloadItemModel(request);
    model->setFilePath(reserved);
    model->setState(QWebEngineDownloadRequest::DownloadInProgress);
    qCDebug(lcDownloadController) << "download item model created for" << request << ":" << model;

    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, model,
        [request, model] { model->setTotalBytes(request->totalBytes()); }, Qt::DirectConnection);
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, model,
        [request, model] { model->setReceivedBytes(request->receivedBytes()); }, Qt::DirectConnection);
    connect(model, &DownloadItemModel::canceled, this, [this, request, model] {
        if (model->state() == QWebEngineDownloadRequest::DownloadInProgress)
            request->cancel();
        else
            emit downloadCanceled(model);
    }, Qt::DirectConnection);
    connect(request, &QWebEngineDownloadRequest::stateChanged, model,
        [this, request, model, reserved] { onStateChanged(request, model, reserved); }, Qt::DirectConnection);
    connect(model, &DownloadItemModel::opened, this, &DownloadController::downloadItemOpened);

    emit downloadStarted(model);
    request->accept();
    // The engine may still adjust the target when it accepts; the model shows where the file is.
    model->setFilePath(targetPath(request));
}

void DownloadController::onStateChanged(
    QWebEngineDownloadRequest* request, DownloadItemModel* model, const QString& reserved)
{
    const int state = request->state();
    switch (state) {
    case QWebEngineDownloadRequest::DownloadInProgress:
        qCDebug(lcDownloadController) << "download is in progress:" << request;
        model->setState(state);
        return;
    case QWebEngineDownloadRequest::DownloadCompleted:
        qCDebug(lcDownloadController) << "download completed:" << request;
        m_running.remove(reserved);
        model->setFilePath(targetPath(request));
        model->setState(state);
        emit downloadFinished(model);
        return;
    case QWebEngineDownloadRequest::DownloadCancelled:
        qCDebug(lcDownloadController) << "download cancelled:" << request;
        m_running.remove(reserved);
        model->setState(state);
        return;
    case QWebEngineDownloadRequest::DownloadInterrupted:
        qCDebug(lcDownloadController).nospace()
            << "download interrupted: " << request << ", error="
            << QMetaEnum::fromType<QWebEngineDownloadRequest::DownloadInterruptReason>().valueToKey(
                   request->interruptReason());
        m_running.remove(reserved);
        model->setState(state);
        return;
    default:
        return;
    }
}
