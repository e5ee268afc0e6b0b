/*
 * Collects log records, posts them in batches as JSON and keeps unsent ones in a compressed cache
 * file. feed() stamps a record and hands it to the object's own thread, where a timer drives the
 * rest: a tick waits for a running upload, starts a due one or takes the next step of the
 * shut-down. Records move from m_pendingRecords to m_uploadBatch and stay there until the server
 * accepts them or refuses them for good, or until the shut-down puts them back into the queue.
 * Only one upload runs at a time, because a tick in the Uploading state returns early.
 */
#include "core/remotelogger.h"

#include "core/appsettings.h"
#include "core/environment.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRemoteLogger, "RemoteLogger")

namespace Logging {

namespace {

// Stamped by feed() and read back by saveCache() to tell the records of one run from those of
// another.
const QString kCorrelationId = QStringLiteral("correlationId");
const QString kCategory = QStringLiteral("Category");
// The cache keeps the records of this many of the most recent runs.
constexpr int kCachedRuns = 3;
// Without correlation ids to go by, the cache keeps this many of the newest records.
constexpr int kMaxCachedRecordsWithoutIds = 5000;
// A queue that overflows is reported at most this often.
constexpr qint64 kDropReportIntervalMs = 60 * 1000;

QString errorName(QNetworkReply::NetworkError error)
{
    // valueToKey gives null for a value the enum does not name, which becomes an empty string
    // here.
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

// A refusal for good: resending the same batch would be refused again and block newer records.
bool isRefusedForGood(int httpStatus)
{
    // 408 and 429 are temporary, so they are retried like a 503. A status of 0, when no HTTP
    // answer came, is retried as well.
    return httpStatus >= 400 && httpStatus < 500 && httpStatus != 408 && httpStatus != 429;
}

RemoteLogger* g_remoteLogger = nullptr;

void destroyRemoteLogger()
{
    // Detached before the deletion, so that no log line is fed to a dead object. Another sink set
    // in the meantime stays in place.
    if (remoteRecordSink() == g_remoteLogger)
        setRemoteRecordSink(nullptr);
    delete g_remoteLogger;
    g_remoteLogger = nullptr;
}

} // namespace

const char* const RemoteLogger::kUploadPath = "/api/dc/sendEvents";

RemoteLogger::RemoteLogger(Config config, AppSettings* settings, IProxyCredentialsBroker* proxyBroker, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_settings(settings)
    , m_proxyClient(IProxyCredentialsBroker::registerWith(proxyBroker, QStringLiteral("RemoteLogger")))
    , m_network(new QNetworkAccessManager(this))
    , m_timer(new QTimer(this))
{
    m_network->setCookieJar(new QNetworkCookieJar(this));
    m_network->setTransferTimeout(m_config.transferTimeoutMs);
    // The API key goes with every request: never to another host.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    connect(m_network, &QNetworkAccessManager::proxyAuthenticationRequired, this,
        &RemoteLogger::onProxyAuthenticationRequired);
    m_timer->setInterval(m_config.tickIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &RemoteLogger::onTimerTick);
    // The clock starts here, so the first upload also waits for the minimum gap.
    m_sinceLastUpload.start();
    m_timer->start();
    // Fed records arrive through the event loop, which cannot run before the constructor returns,
    // so the cached records come first in the queue.
    loadCache();
}

RemoteLogger::~RemoteLogger()
{
    if (remoteRecordSink() == this)
        setRemoteRecordSink(nullptr);
}

QString RemoteLogger::stateName(State state)
{
    switch (state) {
    case State::Idle: return QStringLiteral("Idle");
    case State::Uploading: return QStringLiteral("Uploading");
    case State::Shutdown: return QStringLiteral("Shutdown");
    }
    return QString();
}

void RemoteLogger::feed(const QJsonObject& record)
{
    // Read on the caller's thread, which is why the state is atomic. The other members are left to
    // the object's own thread.
    if (m_state.load() == State::Shutdown)
        return;
    // Our own lines would feed the uploads they report on: every failure a new record to send.
    if (record.value(kCategory).toString() == QLatin1String(lcRemoteLogger().categoryName()))
        return;
    QJsonObject copy = record;
    // Replaces an id the record may already carry.
    copy.insert(kCorrelationId, m_config.correlationId);
    // Always queued: a record may arrive from inside any step of ours that logs.
    QMetaObject::invokeMethod(
        this, [this, copy = std::move(copy)]() mutable { internalFeed(std::move(copy)); }, Qt::QueuedConnection);
}

void RemoteLogger::internalFeed(QJsonObject record)
{
    // Checked again, as a record posted before the shut-down may be delivered after the cache was
    // written.
    if (m_state.load() == State::Shutdown)
        return;
    m_pendingRecords.append(std::move(record));
    enforceQueueBound();
}

void RemoteLogger::enforceQueueBound()
{
    // With a bound of 5000 and 5003 records queued, the excess is 3 and the three at the front,
    // the oldest, go. A bound of zero or less is treated as 1, so the newest record survives.
    const qsizetype excess = m_pendingRecords.size() - std::max(1, m_config.maxPendingRecords);
    if (excess <= 0)
        return;
    m_pendingRecords.remove(0, excess);
    m_droppedTotal += excess;
    m_droppedUnreported += excess;
}

void RemoteLogger::reportDrops()
{
    // The timer is invalid until the first report, so the first loss is reported on the next tick.
    // Later losses add up until the interval has passed.
    if (m_droppedUnreported == 0
        || (m_sinceDropReport.isValid() && m_sinceDropReport.elapsed() < kDropReportIntervalMs))
        return;
    qCWarning(lcRemoteLogger).nospace() << "Queue full, dropped the oldest " << m_droppedUnreported << " object(s), "
                                        << m_droppedTotal << " in all";
    m_droppedUnreported = 0;
    m_sinceDropReport.start();
}

// Only sets a flag; the work is done by timer ticks, so the event loop must keep running until
// shutdownFinished is emitted.
void RemoteLogger::requestShutdown()
{
    if (m_shutdownRequested)
        return;
    qCInfo(lcRemoteLogger).noquote() << "Requesting shutdown, current state:" << stateName(m_state.load());
    m_shutdownRequested = true;
}

// Skips the wait for a full batch or the upload interval, but not the minimum gap or the retry
// delay in dueReason().
void RemoteLogger::requestUpload()
{
    m_uploadRequested = true;
}

void RemoteLogger::onTimerTick()
{
    reportDrops();
    switch (m_state.load()) {
    case State::Uploading: return;
    case State::Shutdown:
        m_timer->stop();
        qCInfo(lcRemoteLogger) << "Shutdown finished";
        emit shutdownFinished();
        return;
    case State::Idle: break;
    }

    // The shut-down takes several ticks: one starts the last upload, those during it return above,
    // the next idle one stores what is left and sets Shutdown, and the one after that stops the
    // timer and emits the signal. With nothing to send, the first tick goes straight to storing.
    if (m_shutdownRequested) {
        // The flag allows a single attempt: if it fails, the next idle tick stores the batch
        // instead of trying again. The retry delay is not observed here.
        if (!m_finalFlushStarted) {
            m_finalFlushStarted = true;
            if (!m_pendingRecords.isEmpty() || !m_uploadBatch.isEmpty()) {
                qCDebug(lcRemoteLogger) << "Flushing before shutdown";
                prepareBatch();
                upload();
                return;
            }
        }
        if (!m_uploadBatch.isEmpty()) {
            qCDebug(lcRemoteLogger) << "Storing objects prepared for uploading";
            // The batch holds the older records, so it goes in front. The sum can exceed the
            // bound: 100 in the batch and 5000 queued lose the 100 oldest when the bound is 5000.
            m_pendingRecords = m_uploadBatch + m_pendingRecords;
            m_uploadBatch.clear();
            enforceQueueBound();
        }
        saveCache();
        // Set only after saveCache() has returned, so nothing is queued between the saving and the
        // end.
        m_state = State::Shutdown;
        return;
    }

    if (isUploadDue()) {
        // Any upload uses up the request, whatever reason started it.
        m_uploadRequested = false;
        prepareBatch();
        upload();
    }
}

int RemoteLogger::retryDelayMs() const
{
    if (m_consecutiveFailures <= 0)
        return 0;
    // With a first delay of 2000 ms, failures 1, 2 and 3 give 2000, 4000 and 8000 ms. The ninth
    // would give 512000 ms and is cut to the default maximum of 300000. Limiting the doublings to
    // 20 keeps the shift within 64 bits however long the failures go on.
    const int doublings = std::min(m_consecutiveFailures - 1, 20);
    const qint64 delay = qint64(m_config.firstRetryDelayMs) << doublings;
    return int(std::min<qint64>(delay, m_config.maxRetryDelayMs));
}

// Returns null when no upload is due, a text to log when one is, and an empty text when it is due
// by request and needs no log line. Callers must test the pointer before the text.
const char* RemoteLogger::dueReason() const
{
    const qint64 elapsed = m_sinceLastUpload.elapsed();
    if (elapsed < qint64(m_config.minSecondsBetweenUploads) * 1000)
        return nullptr;
    if (!m_uploadBatch.isEmpty()) {
        // A failed batch waits longer after every failure in a row.
        return elapsed < retryDelayMs() ? nullptr : "Found pending objects for upload, initiating";
    }
    if (m_pendingRecords.size() >= m_config.maxBatchSize)
        return "Maximum batch size reached, initiating upload";
    // The time counts from the end of the last upload, not from the oldest record: after a quiet
    // minute a new record goes out on the next tick.
    if (!m_pendingRecords.isEmpty() && elapsed >= qint64(m_config.uploadIntervalMinutes) * 60000)
        return "Upload timer timed out, initiating upload";
    return m_uploadRequested ? "" : nullptr;
}

bool RemoteLogger::isUploadDue()
{
    const char* reason = dueReason();
    if (!reason)
        return false;
    // Without a usable address or key the records stay queued: no batch is prepared every second.
    QString problem;
    if (!uploadUrl(&problem).isValid()) {
        reportUploadProblem(problem);
        return false;
    }
    if (*reason)
        qCDebug(lcRemoteLogger) << reason;
    return true;
}

void RemoteLogger::reportUploadProblem(const QString& problem)
{
    // Said once: the same refusal every second would fill the log.
    if (problem != m_lastUploadProblem)
        qCWarning(lcRemoteLogger).noquote() << problem;
    m_lastUploadProblem = problem;
}

void RemoteLogger::prepareBatch()
{
    // A batch kept after a failure is topped up: with 60 records in it and a maximum of 100, up to
    // 40 more join the next attempt. A full batch is sent again as it is.
    const qsizetype room = std::max<qsizetype>(0, m_config.maxBatchSize - m_uploadBatch.size());
    const qsizetype taken = std::min(room, m_pendingRecords.size());
    m_uploadBatch.append(m_pendingRecords.mid(0, taken));
    m_pendingRecords.remove(0, taken);
    qCDebug(lcRemoteLogger) << m_uploadBatch.size() << "object(s) prepared for uploading";
}

QUrl RemoteLogger::uploadUrl(QString* problem) const
{
    // Read on each call, so a changed address takes effect without a restart. The pointer becomes
    // null when the settings object is destroyed, which then counts as no address.
    const QString setting = m_settings ? m_settings->monitoringUrl.value() : QString();
    QUrl url(setting, QUrl::TolerantMode);
    if (setting.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        *problem = QStringLiteral("Upload aborted, a valid MonitoringUrl is needed");
        return QUrl();
    }
    // The records name the technician's machine and sessions: they travel encrypted, except to the
    // local stand-in of the back end in developer mode.
    const bool secure
        = url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && isDeveloperMode());
    if (!secure) {
        *problem = QStringLiteral("Upload aborted, the MonitoringUrl must use https");
        return QUrl();
    }
    if (m_config.apiKey.isEmpty()) {
        *problem = QStringLiteral("Upload aborted, no API key is configured");
        return QUrl();
    }
    // Replaces a path in the setting but keeps host and port, so only the server part of the
    // setting matters.
    url.setPath(QLatin1String(kUploadPath));
    return url;
}

QNetworkRequest RemoteLogger::createRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), "API-KEY " + m_config.apiKey.toLatin1());
    return request;
}

QByteArray RemoteLogger::createPayload() const
{
    QJsonArray events;
    for (const QJsonObject& record : m_uploadBatch)
        events.append(record);
    // The outer correlation id is that of this run; records loaded from the cache keep the id of
    // the run that wrote them.
    const QJsonObject payload {
        { QStringLiteral("source"), QStringLiteral("RidivavZeruvev") },
        { QStringLiteral("installationId"), m_config.installationId },
        { QStringLiteral("correlationId"), m_config.correlationId },
        { QStringLiteral("deviceId"), QString() },
        { QStringLiteral("component"), QStringLiteral("Pellar") },
        { QStringLiteral("platform"), QStringLiteral("win") },
        { QStringLiteral("events"), events },
    };
    return QJsonDocument(QJsonObject { { QStringLiteral("Records"), payload } }).toJson(QJsonDocument::Indented);
}

// True means that the request was started, not that it was accepted; the outcome arrives in
// onNetworkReplyFinished(). On false the state is Idle and the batch is kept for a later attempt.
bool RemoteLogger::upload()
{
    m_state = State::Idle;
    if (m_uploadBatch.isEmpty()) {
        qCWarning(lcRemoteLogger) << "Upload aborted, no pending objects";
        return false;
    }
    QString problem;
    const QUrl url = uploadUrl(&problem);
    if (!url.isValid()) {
        reportUploadProblem(problem);
        return false;
    }
    // Forgotten once the address is usable, so that the same problem is reported again if it
    // returns.
    m_lastUploadProblem.clear();
    m_state = State::Uploading;
    QNetworkReply* reply = m_network->post(createRequest(url), createPayload());
    connect(reply, &QNetworkReply::finished, this, &RemoteLogger::onNetworkReplyFinished);
    return true;
}

void RemoteLogger::onNetworkReplyFinished()
{
    // The reply is known only through sender(), so a call that does not come from a signal returns
    // without effect.
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    // Runs on every way out below. The reply is still emitting its signal, so it must not be
    // deleted directly.
    const auto scheduleDeletion = qScopeGuard([reply] {
        qCDebug(lcRemoteLogger) << "Deleting reply object:" << reply;
        reply->deleteLater();
    });
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError)
        qCDebug(lcRemoteLogger).noquote() << "Error=" + errorName(error);

    if (m_state.load() == State::Uploading) {
        // Restarted after failures too: the retry delay counts from the end of the failed attempt.
        m_sinceLastUpload.restart();
        if (error == QNetworkReply::ContentAccessDenied)
            qCWarning(lcRemoteLogger) << "Got Access Denied";
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (error == QNetworkReply::NoError) {
            qCInfo(lcRemoteLogger) << "Upload finished";
            m_consecutiveFailures = 0;
            m_uploadBatch.clear();
            // Rewrites the cache without the records just sent, which would otherwise be loaded
            // and sent again by the next run.
            saveCache();
        } else if (isRefusedForGood(status)) {
            qCWarning(lcRemoteLogger).nospace()
                << "Upload refused by the server, dropping " << m_uploadBatch.size() << " object(s): status=" << status;
            // Added to the total only, since the warning above has already reported this loss.
            m_droppedTotal += m_uploadBatch.size();
            m_consecutiveFailures = 0;
            m_uploadBatch.clear();
            saveCache();
        } else {
            // Counted before the delay is logged, so the message shows the wait that dueReason()
            // will apply.
            ++m_consecutiveFailures;
            qCDebug(lcRemoteLogger).nospace() << "Upload failed, next attempt in " << retryDelayMs() << " ms";
        }
    }
    m_state = State::Idle;
}

void RemoteLogger::onProxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator)
{
    qCDebug(lcRemoteLogger).nospace().noquote()
        << "proxy authentication required: hostName=" << proxy.hostName() << ", port=" << proxy.port();
    if (IProxyCredentialsBroker::answerChallenge(m_proxyClient.get(), proxy, authenticator))
        qCDebug(lcRemoteLogger) << "using new proxy credentials";
    else
        qCDebug(lcRemoteLogger) << "proxy credentials input dialog canceled";
}

// Writes only m_pendingRecords, so callers empty m_uploadBatch first, by clearing it or moving it
// back. The trimming below changes the queue itself, not just the file.
void RemoteLogger::saveCache()
{
    if (m_pendingRecords.isEmpty()) {
        qCDebug(lcRemoteLogger) << "No pending objects to save, removing cache file";
        // A missing file is reported too: the back end's log watchers count this line.
        if (!QFile::remove(m_config.cacheFilePath))
            qCWarning(lcRemoteLogger) << "Can't remove cache file";
        return;
    }

    QSet<QString> keptRuns;
    // Walks from the newest record back until enough ids are found. For runs A, A, B, C, D from
    // old to new it keeps D, C and B, and both records of A are removed below.
    for (auto it = m_pendingRecords.crbegin(); it != m_pendingRecords.crend() && keptRuns.size() < kCachedRuns; ++it) {
        const QJsonValue id = it->value(kCorrelationId);
        if (id.isString())
            keptRuns.insert(id.toString());
    }
    if (!keptRuns.isEmpty()) {
        // Once one record has an id, those without one are removed as well.
        m_pendingRecords.removeIf([&keptRuns](const QJsonObject& record) {
            const QJsonValue id = record.value(kCorrelationId);
            return !id.isString() || !keptRuns.contains(id.toString());
        });
    } else if (m_pendingRecords.size() > kMaxCachedRecordsWithoutIds) {
        m_pendingRecords.remove(0, m_pendingRecords.size() - kMaxCachedRecordsWithoutIds);
    }
    enforceQueueBound();
    qCDebug(lcRemoteLogger) << "Saving" << m_pendingRecords.size() << "object(s) to the cache";

    QByteArray raw;
    QBuffer buffer(&raw);
    if (!buffer.open(QIODevice::WriteOnly)) {
        qCWarning(lcRemoteLogger) << "Can't open save buffer, error:" << buffer.errorString();
        return;
    }
    QDataStream stream(&buffer);
    // The layout is a 32-bit count followed by one compact JSON text per record; loadCache() reads
    // the same order, so both must change together.
    stream << quint32(m_pendingRecords.size());
    for (const QJsonObject& record : std::as_const(m_pendingRecords))
        stream << QJsonDocument(record).toJson(QJsonDocument::Compact);
    if (stream.status() != QDataStream::Ok) {
        qCWarning(lcRemoteLogger) << "Can't save objects to the data stream";
        return;
    }
    buffer.close();

    // Written aside and renamed over the old cache: a crash while writing leaves the old one whole.
    QSaveFile file(m_config.cacheFilePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcRemoteLogger) << "Can't open cache file for writing, error:" << file.errorString();
        return;
    }
    const QByteArray compressed = qCompress(raw);
    // The old file is replaced only by commit(); after a short write it is not called, and the new
    // data is discarded.
    if (file.write(compressed) != compressed.size() || !file.commit()) {
        qCWarning(lcRemoteLogger) << "Can't open cache file for writing, error:" << file.errorString();
        return;
    }
    qCDebug(lcRemoteLogger).nospace() << "Objects saved, compression: " << raw.size() << "->" << compressed.size()
                                      << " (" << (raw.isEmpty() ? 0 : compressed.size() * 100 / raw.size()) << "%)";
}

void RemoteLogger::loadCache()
{
    qCDebug(lcRemoteLogger) << "Loading cached objects";
    QFile file(m_config.cacheFilePath);
    if (!file.exists()) {
        qCInfo(lcRemoteLogger) << "No cache file found, nothing to load";
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcRemoteLogger) << "Can't open cache file for reading, error:" << file.errorString();
        return;
    }
    // Damaged data unpacks to an empty array. Reading the count then fails, the loop is not
    // entered, and the commit below reports the failure.
    QByteArray raw = qUncompress(file.readAll());
    QBuffer buffer(&raw);
    if (!buffer.open(QIODevice::ReadOnly)) {
        qCWarning(lcRemoteLogger) << "Can't open uncompressed buffer, error:" << buffer.errorString();
        return;
    }
    QDataStream stream(&buffer);
    // All or nothing: if the data ends too early, the commit fails and the records read so far are
    // not used.
    stream.startTransaction();
    quint32 count = 0;
    stream >> count;
    QList<QJsonObject> loaded;
    // No reservation from the stored count: a damaged count must not allocate.
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QByteArray text;
        stream >> text;
        const QJsonDocument document = QJsonDocument::fromJson(text);
        // A text that is not a JSON object is skipped without giving up the others.
        if (document.isObject())
            loaded.append(document.object());
    }
    if (!stream.commitTransaction()) {
        qCWarning(lcRemoteLogger) << "Can't load objects from the data stream";
        return;
    }
    qCInfo(lcRemoteLogger) << "Loaded objects:" << loaded.size();
    if (!m_pendingRecords.isEmpty()) {
        qCDebug(lcRemoteLogger) << "Found pending objects, prepending loaded ones";
        m_pendingRecords = loaded + m_pendingRecords;
    } else {
        qCDebug(lcRemoteLogger) << "No pending objects, appending loaded ones";
        m_pendingRecords.append(loaded);
    }
    enforceQueueBound();
}

void initRemoteLogger(const QString& dataPath, AppSettings* settings, IProxyCredentialsBroker* proxyBroker)
{
    // A second call is ignored together with its arguments.
    if (g_remoteLogger)
        return;
    RemoteLogger::Config config;
    config.cacheFilePath = dataPath + QStringLiteral("/RemoteLoggerCache.bin");
    config.correlationId = correlationId();
    // These values are copied once, so a changed key or installation id counts from the next
    // start.
    if (settings) {
        config.installationId = settings->installationId.value();
        config.apiKey = settings->monitoringApiKey.value();
    }
    g_remoteLogger = new RemoteLogger(config, settings, proxyBroker);
    // Set after construction, when the cache has been loaded and the logger can take records.
    setRemoteRecordSink(g_remoteLogger);
    // Gone with the application object: its network manager must not outlive it.
    qAddPostRoutine(destroyRemoteLogger);
}

// Null before initRemoteLogger() and again after the post routine has run, so callers must check
// it.
RemoteLogger* remoteLogger()
{
    return g_remoteLogger;
}

} // namespace Logging
