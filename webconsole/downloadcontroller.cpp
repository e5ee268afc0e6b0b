#include "downloadcontroller.h"

#include "core/logattributes.h"
#include "core/utils.h"
#include "downloadfilename.h"
#include "downloaditemmodel.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

Q_LOGGING_CATEGORY(lcDownloadController, "DownloadController")

namespace {

QString targetPath(const QWebEngineDownloadRequest* request)
{
    return QDir::cleanPath(request->downloadDirectory() + QDir::separator() + request->downloadFileName());
}

// Qt's text of a reason its enumeration does not name is wrong (a cancellation by the user), so
// the console words the ones that occur.
QString unnamedReasonText(int reason)
{
    constexpr int kContentLengthMismatch = 38;
    if (reason == kContentLengthMismatch)
        return DownloadController::tr("The connection broke off before the whole file arrived.");
    return DownloadController::tr("The download was interrupted (reason %1).").arg(reason);
}

} // namespace

DownloadController::DownloadController(QObject* parent)
    : QObject(parent)
{
}

void DownloadController::watchProfile(QWebEngineProfile* profile)
{
    m_profile = profile;
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadController::onDownloadRequested);
}

QString DownloadController::downloadsFolder() const
{
    const QString path = m_profile ? m_profile->downloadPath() : QString();
    return path.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) : path;
}

QString DownloadController::reserveFileName(QWebEngineDownloadRequest* request)
{
    // The engine derives the request's folder from the name the page suggested, so an absolute or
    // relative path there would choose the folder (and have it created): the folder is set anew.
    request->setDownloadDirectory(downloadsFolder());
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
                                            << ", path=" << Logging::outsideText(request->suggestedFileName());
    if (m_firstDownload) {
        emit firstDownloadRequested();
        m_firstDownload = false;
    }
    const auto restarted = m_downloads.find(request->id());
    if (restarted != m_downloads.end() && restarted->model) {
        qCDebug(lcDownloadController) << "download restarted:" << request << "for" << restarted->model.data();
        request->setDownloadDirectory(QFileInfo(restarted->path).path());
        request->setDownloadFileName(QFileInfo(restarted->path).fileName());
        restarted->request = request;
        follow(request, restarted->model);
        request->accept();
        return;
    }
    const QString folder = downloadsFolder();
    // The engine would report an unwritable folder only as a failed file; the user is told which folder.
    if (!QDir().mkpath(folder) || !Utils::isWritableFolder(folder)) {
        refuse(request, folder);
        return;
    }
    const QString reserved = reserveFileName(request);
    auto* model = new DownloadItemModel(request);
    model->setFilePath(reserved);
    model->setState(QWebEngineDownloadRequest::DownloadInProgress);
    qCDebug(lcDownloadController) << "download item model created for" << request << ":" << model;
    m_downloads.insert(request->id(), Running { reserved, model, request });

    follow(request, model);
    connect(model, &DownloadItemModel::canceled, this, [this, id = request->id(), model] {
        const auto running = m_downloads.constFind(id);
        if (model->state() == QWebEngineDownloadRequest::DownloadInProgress && running != m_downloads.constEnd()
            && running->request)
            running->request->cancel();
        else
            emit downloadCanceled(model);
    }, Qt::DirectConnection);
    connect(model, &DownloadItemModel::opened, this, &DownloadController::downloadItemOpened);

    emit downloadStarted(model);
    request->accept();
    // The engine may still adjust the target when it accepts; the model shows where the file is.
    model->setFilePath(targetPath(request));
}

void DownloadController::refuse(QWebEngineDownloadRequest* request, const QString& folder)
{
    qCWarning(lcDownloadController).nospace()
        << "download refused, the folder cannot be written: downloadItem=" << request << ", folder=" << folder;
    auto* model = new DownloadItemModel(request);
    model->setFilePath(
        QDir::cleanPath(folder + QLatin1Char('/') + DownloadFileName::sanitized(request->suggestedFileName())));
    model->setFailureReason(tr("The downloads folder %1 cannot be written. Choose another one in Preferences.")
                                .arg(QDir::toNativeSeparators(folder)));
    model->setState(QWebEngineDownloadRequest::DownloadInterrupted);
    request->cancel();
    emit downloadStarted(model);
    emit downloadFailed(model);
}

void DownloadController::follow(QWebEngineDownloadRequest* request, DownloadItemModel* model)
{
    // The controller is the context: a model outlives it when the window closes before the engine.
    QPointer<DownloadItemModel> guarded(model);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, [request, guarded] {
        if (guarded)
            guarded->setTotalBytes(request->totalBytes());
    }, Qt::DirectConnection);
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, [request, guarded] {
        if (guarded)
            guarded->setReceivedBytes(request->receivedBytes());
    }, Qt::DirectConnection);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, [this, request, guarded] {
        // A request that a restart replaced no longer speaks for the download, and an ended one stays ended.
        const auto running = m_downloads.constFind(request->id());
        const bool replaced = running != m_downloads.constEnd() && running->request != request;
        if (guarded && !replaced && guarded->state() < QWebEngineDownloadRequest::DownloadCompleted)
            onStateChanged(request, guarded);
    }, Qt::DirectConnection);
}

void DownloadController::finish(QWebEngineDownloadRequest* request)
{
    const auto running = m_downloads.find(request->id());
    if (running == m_downloads.end() || running->request != request)
        return;
    m_running.remove(running->path);
    m_downloads.erase(running);
}

void DownloadController::onStateChanged(QWebEngineDownloadRequest* request, DownloadItemModel* model)
{
    const int state = request->state();
    switch (state) {
    case QWebEngineDownloadRequest::DownloadInProgress:
        qCDebug(lcDownloadController) << "download is in progress:" << request;
        model->setState(state);
        return;
    case QWebEngineDownloadRequest::DownloadCompleted:
        qCDebug(lcDownloadController) << "download completed:" << request;
        finish(request);
        model->setFilePath(targetPath(request));
        model->setState(state);
        emit downloadFinished(model);
        return;
    case QWebEngineDownloadRequest::DownloadCancelled:
        qCDebug(lcDownloadController) << "download cancelled:" << request;
        finish(request);
        model->setState(state);
        return;
    case QWebEngineDownloadRequest::DownloadInterrupted: {
        // The engine passes on reasons its enumeration does not name; the number still tells which.
        const char* reason = QMetaEnum::fromType<QWebEngineDownloadRequest::DownloadInterruptReason>().valueToKey(
            request->interruptReason());
        qCDebug(lcDownloadController).nospace()
            << "download interrupted: " << request << ", error="
            << (reason ? QByteArray(reason) : QByteArray::number(int(request->interruptReason())));
        finish(request);
        model->setFailureReason(
            reason ? request->interruptReasonString() : unnamedReasonText(request->interruptReason()));
        model->setState(state);
        emit downloadFailed(model);
        return;
    }
    default:
        return;
    }
}
