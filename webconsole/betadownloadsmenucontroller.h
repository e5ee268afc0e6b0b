#pragma once

#include "core/localizedobject.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class DownloadController;
class DownloadItemModel;
class QAction;
class QMenu;

// Lists every download since the program started in the Downloads menu, newest last, each entry's
// text following its model and a failed one's tooltip saying why; choosing a finished download's
// entry opens the file.
class BetaDownloadsMenuController : public QObject, public LocalizedObject
{
    Q_OBJECT

public:
    BetaDownloadsMenuController(
        QPointer<DownloadController> controller, QPointer<QMenu> menu, LanguageController* languageController);

    void addDownload(DownloadItemModel* model);
    void retranslate() override;

    static QString entryText(const DownloadItemModel& model);

private:
    // Keyed by the download's id, which stays while the engine may free a model and reuse its address.
    struct Entry
    {
        quint64 id;
        QPointer<DownloadItemModel> model;
        QPointer<QAction> action;
    };

    quint64 downloadId(const DownloadItemModel* model);
    static void updateEntry(QAction* action, const DownloadItemModel& model);
    void bind(Entry& entry, DownloadItemModel* model);

    QPointer<DownloadController> m_controller;
    QPointer<QMenu> m_menu;
    std::vector<Entry> m_entries;
    QPointer<QAction> m_placeholder;
    quint64 m_nextOwnId;
};
