#pragma once

#include "core/iupdater.h"

#include <QProcess>
#include <QString>
#include <QStringList>

class QTimer;

// The update client: runs the update program next to the console, once in check mode to learn
// whether a newer version is published, and detached in stage-one mode to install it.
class Updater : public IUpdater
{
    Q_OBJECT

public:
    static const QString kChannel;

    // The program defaults to the update program in the console's own folder.
    explicit Updater(QObject* parent = nullptr, const QString& program = defaultProgramPath());
    ~Updater() override;

    void checkForUpdates() override;
    bool installUpdate() override;
    bool isUpdateAvailable() const override;
    UpdateInfo updateInfo() const override;

    static QString defaultProgramPath();
    // A check that has not answered within this time is stopped and counts as failed.
    void setCheckTimeout(int milliseconds);

signals:
    // Never emitted by this client; the start-up answers it with a graceful close.
    void readyToUpdate();

private:
    void onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onCheckTimedOut();

    QProcess* m_process = nullptr;
    bool m_updateAvailable = false;
    qint64 m_downloadSize = 0;
    QString m_version;
    bool m_forced = false;
    QTimer* m_checkTimer = nullptr;
};
