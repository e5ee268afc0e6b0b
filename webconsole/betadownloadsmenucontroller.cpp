#include "betadownloadsmenucontroller.h"

#include "downloadcontroller.h"
#include "downloaditemmodel.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QWebEngineDownloadRequest>

namespace {

constexpr int kInProgress = 1;
constexpr int kCancelled = 3;
constexpr int kInterrupted = 4;

// Models without a request of the engine behind them get ids of their own, apart from the engine's.
constexpr quint64 kOwnIds = quint64(1) << 32;

} // namespace

BetaDownloadsMenuController::BetaDownloadsMenuController(
    QPointer<DownloadController> controller, QPointer<QMenu> menu, LanguageController* languageController)
    : LocalizedObject(languageController)
    , m_controller(std::move(controller))
    , m_menu(std::move(menu))
    , m_nextOwnId(kOwnIds)
{
    if (m_menu) {
        // A failed entry says why in its tooltip.
        m_menu->setToolTipsVisible(true);
        m_placeholder = m_menu->addAction(QString());
        m_placeholder->setEnabled(false);
    }
    if (m_controller)
        connect(m_controller, &DownloadController::downloadStarted, this, &BetaDownloadsMenuController::addDownload);
    retranslate();
}

quint64 BetaDownloadsMenuController::downloadId(const DownloadItemModel* model)
{
    if (const auto* request = qobject_cast<const QWebEngineDownloadRequest*>(model->parent()))
        return request->id();
    return m_nextOwnId++;
}

QString BetaDownloadsMenuController::entryText(const DownloadItemModel& model)
{
    const QString name = QFileInfo(model.filePath()).fileName();
    switch (model.state()) {
    case kInProgress: {
        const qint64 percent = model.totalBytes() > 0 ? model.receivedBytes() * 100 / model.totalBytes() : 0;
        return tr("%1 (%2% completed)").arg(name).arg(percent);
    }
    case kCancelled:
        return tr("%1 (Canceled)").arg(name);
    case kInterrupted:
        return tr("%1 (Failed)").arg(name);
    default:
        return name;
    }
}

void BetaDownloadsMenuController::updateEntry(QAction* action, const DownloadItemModel& model)
{
    action->setText(entryText(model));
    // An empty tooltip falls back to the entry's text.
    action->setToolTip(model.state() == kInterrupted ? model.failureReason() : QString());
    if (model.state() == kCancelled || model.state() == kInterrupted) {
        QFont font = action->font();
        font.setStrikeOut(true);
        action->setFont(font);
    }
}

void BetaDownloadsMenuController::bind(Entry& entry, DownloadItemModel* model)
{
    entry.model = model;
    connect(entry.action, &QAction::triggered, model, &DownloadItemModel::open);
    connect(model, &DownloadItemModel::updated, model, [action = entry.action, model] {
        if (action)
            updateEntry(action, *model);
    }, Qt::DirectConnection);
}

void BetaDownloadsMenuController::addDownload(DownloadItemModel* model)
{
    if (!m_menu || !model)
        return;
    const quint64 id = downloadId(model);
    for (Entry& entry : m_entries) {
        if (entry.id == id && entry.action) {
            // The same download under a new model: the entry stays where it is and follows the new one.
            if (entry.model)
                disconnect(entry.action, nullptr, entry.model, nullptr);
            bind(entry, model);
            updateEntry(entry.action, *model);
            return;
        }
    }
    Entry entry { id, nullptr, m_menu->addAction(QFileInfo(model->filePath()).fileName()) };
    bind(entry, model);
    // A download refused before it began sends no further update: it shows as failed at once.
    if (model->state() == kCancelled || model->state() == kInterrupted)
        updateEntry(entry.action, *model);
    m_entries.push_back(entry);
    if (m_placeholder)
        m_placeholder->setVisible(false);
}

void BetaDownloadsMenuController::retranslate()
{
    for (const Entry& entry : m_entries) {
        // An entry whose model is gone keeps the last text it showed.
        if (entry.action && entry.model)
            updateEntry(entry.action, *entry.model);
    }
    if (m_placeholder)
        m_placeholder->setText(tr("No downloads available yet"));
}
