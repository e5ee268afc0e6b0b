#pragma once

#include "core/logging.h"
#include "core/proxycredentialsbroker.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>

class AppSettings;
class QAuthenticator;
class QNetworkAccessManager;
class QNetworkProxy;
class QNetworkRequest;
class QTimer;

namespace Logging {

// Sends the console's log records to the monitoring back end in batches, keeps what was not sent
// in a compressed cache file across runs, and makes a last upload attempt at shut-down.
class RemoteLogger : public QObject, public RemoteRecordSink
{
    Q_OBJECT

public:
    struct Config
    {
        int uploadIntervalMinutes = 1;
        int minSecondsBetweenUploads = 1;
        int maxBatchSize = 100;
        QString cacheFilePath;
        QString installationId;
        QString correlationId;
        QString apiKey;
        // Bounds and pacing; the defaults are the console's, tests shorten them.
        int maxPendingRecords = 5000;
        int tickIntervalMs = 1000;
        int transferTimeoutMs = 15000;
        int firstRetryDelayMs = 2000;
        int maxRetryDelayMs = 5 * 60 * 1000;
    };

    enum class State
    {
        Idle,
        Uploading,
        Shutdown,
    };

    RemoteLogger(Config config, AppSettings* settings, IProxyCredentialsBroker* proxyBroker, QObject* parent = nullptr);
    ~RemoteLogger() override;

    // Any thread.
    void feed(const QJsonObject& record) override;
    void requestShutdown();
    void requestUpload();

    State state() const { return m_state.load(); }
    int pendingCount() const { return int(m_pendingRecords.size()); }
    int batchSize() const { return int(m_uploadBatch.size()); }
    // Records dropped for good: the oldest when the queue was full, and batches the server refused.
    qint64 droppedCount() const { return m_droppedTotal; }

    static QString stateName(State state);
    static const char* const kUploadPath;

signals:
    void shutdownFinished();

public slots:
    void internalFeed(QJsonObject record);
    void onNetworkReplyFinished();

private:
    void onTimerTick();
    bool isUploadDue();
    const char* dueReason() const;
    void reportUploadProblem(const QString& problem);
    void prepareBatch();
    bool upload();
    QByteArray createPayload() const;
    QUrl uploadUrl(QString* problem) const;
    QNetworkRequest createRequest(const QUrl& url) const;
    void loadCache();
    void saveCache();
    void onProxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator);
    void enforceQueueBound();
    void reportDrops();
    int retryDelayMs() const;

    const Config m_config;
    QPointer<AppSettings> m_settings;
    std::shared_ptr<IProxyCredentialsBroker::Client> m_proxyClient;
    std::atomic<State> m_state { State::Idle };
    QList<QJsonObject> m_pendingRecords;
    QList<QJsonObject> m_uploadBatch;
    QNetworkAccessManager* m_network = nullptr;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_sinceLastUpload;
    bool m_shutdownRequested = false;
    bool m_finalFlushStarted = false;
    bool m_uploadRequested = false;

    int m_consecutiveFailures = 0;
    qint64 m_droppedTotal = 0;
    qint64 m_droppedUnreported = 0;
    QElapsedTimer m_sinceDropReport;
    QString m_lastUploadProblem;
};

// The process-wide remote logger: created once during start-up, lives until the application ends.
void initRemoteLogger(const QString& dataPath, AppSettings* settings, IProxyCredentialsBroker* proxyBroker);
RemoteLogger* remoteLogger();

} // namespace Logging
