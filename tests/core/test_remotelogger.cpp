/*
 * Runs a RemoteLogger against a loopback HTTP server and checks what it sends, when it sends it
 * and what it keeps. Records go from feed() into a pending queue, from there into a batch of
 * limited size, and out as one JSON request. An accepted batch is cleared, a refused one is
 * dropped or held for a retry, and what is left at shutdown goes to a cache file that the next
 * logger loads. The tests share one directory, so init() clears the cache and settings files and
 * sets up a new server each time.
 */
#include "core/appsettings.h"
#include "core/environment.h"
#include "core/logging.h"
#include "core/proxycredentialsbroker.h"
#include "core/remotelogger.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testhttpserver.h"
#include "support/testmain.h"

#include <QAuthenticator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

Q_LOGGING_CATEGORY(lcTestSession, "Session")

using Logging::RemoteLogger;
using TestSupport::HttpResponse;
using TestSupport::LogCapture;
using TestSupport::TestHttpServer;

namespace {

const QString kApiKey = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqr");

// Sets no correlationId, so an id found on such a record later was put there by the logger.
QJsonObject record(const QString& message, const QString& category = QStringLiteral("App"))
{
    return QJsonObject { { "Severity", "Info" }, { "Category", category }, { "Message", message },
        { "Timestamp", "1700000000000" } };
}

// An event without a message yields an empty string, so positions in the list still match
// positions in the array.
QStringList messages(const QJsonArray& events)
{
    QStringList out;
    for (const QJsonValue& event : events)
        out << event.toObject().value("Message").toString();
    return out;
}

// The upper bound is exclusive: numbered("r", 0, 3) gives r0, r1, r2.
QStringList numbered(const QString& prefix, int from, int to)
{
    QStringList out;
    for (int i = from; i < to; ++i)
        out << prefix + QString::number(i);
    return out;
}

// A body that is not valid JSON gives an empty object, so the caller's comparison fails instead of
// the parsing.
QJsonObject payloadOf(const TestSupport::HttpRequest& request)
{
    return QJsonDocument::fromJson(request.body).object().value("Records").toObject();
}

QStringList eventMessages(const TestSupport::HttpRequest& request)
{
    return messages(payloadOf(request).value("events").toArray());
}

// The cache file, written and read by hand: a 4-byte big-endian length of the uncompressed data and
// a zlib stream of it; inside, a 4-byte count and each record as a 4-byte length and compact JSON.
QByteArray encodeCache(const QList<QJsonObject>& records)
{
    QByteArray raw(4, '\0');
    qToBigEndian<quint32>(quint32(records.size()), raw.data());
    for (const QJsonObject& r : records) {
        const QByteArray json = QJsonDocument(r).toJson(QJsonDocument::Compact);
        QByteArray length(4, '\0');
        qToBigEndian<quint32>(quint32(json.size()), length.data());
        // The length counts bytes of encoded JSON, not characters. One record {"a":1} has 7 bytes,
        // so the data grows to 4 + 4 + 7 = 15.
        raw += length + json;
    }
    // qCompress() itself writes the leading big-endian length, 00 00 00 0f for 15 bytes, so none
    // is added here.
    return qCompress(raw);
}

// Strict reader for the layout above. After a false result the list may already hold the records
// read before the fault, so callers must not use it.
bool decodeCache(const QByteArray& file, QList<QByteArray>* texts)
{
    if (file.size() < 4)
        return false;
    const QByteArray raw = qUncompress(file);
    // qUncompress() returns an empty array on damaged data, which fails one of these two checks;
    // past them the 4-byte count can be read.
    if (quint32(raw.size()) != qFromBigEndian<quint32>(file.constData()) || raw.size() < 4)
        return false;
    const quint32 count = qFromBigEndian<quint32>(raw.constData());
    qsizetype pos = 4;
    // The count is taken from the file and reserves nothing; a value that is too large ends at the
    // first record that is not there.
    for (quint32 i = 0; i < count; ++i) {
        if (pos + 4 > raw.size())
            return false;
        const quint32 length = qFromBigEndian<quint32>(raw.constData() + pos);
        pos += 4;
        // pos never passes the end of the data, and the length is widened before the addition, so
        // with a 64-bit qsizetype the sum cannot wrap around.
        if (pos + qsizetype(length) > raw.size())
            return false;
        texts->append(raw.mid(pos, length));
        pos += length;
    }
    // Bytes left over after the last record also make the file invalid.
    return pos == raw.size();
}

// An unreadable or damaged file gives the same empty list as a cache without records, so callers
// compare the content they expect.
QList<QJsonObject> readCacheFile(const QString& path)
{
    QFile file(path);
    QList<QByteArray> texts;
    if (!file.open(QIODevice::ReadOnly) || !decodeCache(file.readAll(), &texts))
        return {};
    QList<QJsonObject> out;
    for (const QByteArray& text : texts)
        out << QJsonDocument::fromJson(text).object();
    return out;
}

// Replaces existing content. The file is closed on return, so a logger created next reads it
// complete; a short or failed write gives false.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Stands in for the credentials dialog: it notes the names that register and hands out a new
// client for each call.
class FakeBroker : public IProxyCredentialsBroker
{
public:
    class FakeClient : public Client
    {
    public:
        // Notes the proxy before answering, so a refused request also shows who asked; false plays
        // the part of a cancelled dialog.
        bool requestCredentials(
            const QString& proxyHost, int proxyPort, const QString& realm, const QString&, const QString&) override
        {
            lastProxy = proxyHost + QLatin1Char(':') + QString::number(proxyPort);
            lastRealm = realm;
            return answer;
        }
        QString user() const override { return QStringLiteral("proxy-user"); }
        QString password() const override { return QStringLiteral("proxy-secret"); }
        bool answer = true;
        QString lastProxy;
        QString lastRealm;
    };

    std::shared_ptr<Client> registerClient(const QString& name) override
    {
        names << name;
        return std::make_shared<FakeClient>();
    }
    QStringList names;
};

} // namespace

class TestRemoteLogger : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<TestHttpServer> m_server;

    QString cachePath() const { return m_dir.filePath(QStringLiteral("RemoteLoggerCache.bin")); }

    // The defaults make uploads quick to provoke: short ticks, no pause between uploads and short
    // retry delays. The interval of a minute is far longer than a test normally takes, so uploads
    // come from a full batch, a request or a shutdown.
    RemoteLogger::Config config(const QString& correlationId = QStringLiteral("run-current")) const
    {
        RemoteLogger::Config c;
        c.uploadIntervalMinutes = 1;
        c.minSecondsBetweenUploads = 0;
        c.maxBatchSize = 100;
        c.cacheFilePath = cachePath();
        c.installationId = QStringLiteral("5a1c3e0e-6d1b-4c9e-9f3a-0b1d2c3e4f50");
        c.correlationId = correlationId;
        c.apiKey = kApiKey;
        c.tickIntervalMs = 20;
        c.transferTimeoutMs = 3000;
        c.firstRetryDelayMs = 50;
        c.maxRetryDelayMs = 200;
        return c;
    }

    // The logger gets a bare pointer to the settings. Tests hold it in a local variable, so it is
    // destroyed before cleanup() resets them.
    std::unique_ptr<RemoteLogger> makeLogger(const RemoteLogger::Config& c)
    {
        return std::make_unique<RemoteLogger>(c, m_settings.get(), nullptr);
    }

    static void feedAll(RemoteLogger& logger, const QStringList& texts)
    {
        for (const QString& text : texts)
            logger.feed(record(text));
    }

    // Runs the logger through its shut-down and waits for its end.
    static bool shutDown(RemoteLogger& logger)
    {
        // The spy is connected before the request so that a signal sent from within
        // requestShutdown() is not missed.
        QSignalSpy finished(&logger, &RemoteLogger::shutdownFinished);
        logger.requestShutdown();
        // wait() sees just the signals that arrive after it is called; the count covers one that
        // came earlier.
        return finished.wait(TestSupport::scaledTimeout(5000)) || finished.count() == 1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("HLVD_DEVELOPER_MODE", "1"); // the loopback server speaks http
    }

    void init()
    {
        // A cache left by the previous test would be loaded by the next logger and change its
        // counts. Removing a file that is not there merely returns false.
        QFile::remove(cachePath());
        QFile::remove(m_dir.filePath("settings.ini"));
        m_settings = std::make_unique<AppSettings>(m_dir.filePath("settings.ini"));
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen());
        // The standing answer; responses that a test enqueues are used up first, after which
        // requests succeed again.
        m_server->setHandler([](const TestSupport::HttpRequest&) { return HttpResponse::json("{}"); });
        // The path is replaced by the logger's own while the query is kept, which
        // uploadCarriesTheBodyAndHeaders() checks.
        m_settings->monitoringUrl.setValue(m_server->url(QStringLiteral("/ignored/path?tenant=7")).toString());
    }

    void cleanup()
    {
        m_server.reset();
        m_settings.reset();
        // sendsOnlyOverHttpsWithAKey() switches the mode off; restored here, it is also right
        // after a failed check.
        qputenv("HLVD_DEVELOPER_MODE", "1");
    }

    void uploadCarriesTheBodyAndHeaders()
    {
        auto logger = makeLogger(config());
        QJsonObject forged = record("second");
        // An id that arrives with a record is overwritten by the logger's own, as the check on
        // each event shows.
        forged.insert("correlationId", "forged-run");
        logger->feed(record("first"));
        logger->feed(forged);
        logger->feed(record("own line", "RemoteLogger")); // never queued: it would feed on itself
        // Fed records show up in the count with a delay, so it is polled before the upload is
        // requested.
        QTRY_COMPARE_WITH_TIMEOUT(logger->pendingCount(), 2, TestSupport::scaledTimeout(5000));
        logger->requestUpload();
        QVERIFY(m_server->waitForRequests(1));

        const TestSupport::HttpRequest request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path(), QStringLiteral("/api/dc/sendEvents"));
        QCOMPARE(request.query().queryItemValue("tenant"), QStringLiteral("7"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Authorization"), "API-KEY " + kApiKey.toLatin1());
        QVERIFY(request.body.contains("\n    ")); // indented text

        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.keys(), QStringList { "Records" });
        const QJsonObject payload = body.value("Records").toObject();
        QCOMPARE(payload.value("source").toString(), QStringLiteral("RidivavZeruvev"));
        QCOMPARE(payload.value("installationId").toString(), config().installationId);
        QCOMPARE(payload.value("correlationId").toString(), QStringLiteral("run-current"));
        // toString() also yields an empty result for an absent field or another type, so the type
        // check is what proves the field is there.
        QVERIFY(payload.value("deviceId").isString());
        QCOMPARE(payload.value("deviceId").toString(), QString());
        QCOMPARE(payload.value("component").toString(), QStringLiteral("Pellar"));
        QCOMPARE(payload.value("platform").toString(), QStringLiteral("win"));
        const QJsonArray events = payload.value("events").toArray();
        QCOMPARE(messages(events), (QStringList { "first", "second" }));
        for (const QJsonValue& event : events) {
            QCOMPARE(event.toObject().value("correlationId").toString(), QStringLiteral("run-current"));
            QCOMPARE(event.toObject().value("Category").toString(), QStringLiteral("App"));
        }
        // The server has the request before the logger has its answer, so the batch empties a
        // little later.
        QTRY_COMPARE_WITH_TIMEOUT(logger->batchSize(), 0, TestSupport::scaledTimeout(5000));
        QCOMPARE(logger->state(), RemoteLogger::State::Idle);
        QVERIFY(!QFile::exists(cachePath()));
    }

    void fullBatchStartsAnUploadAndASmallerOneWaits()
    {
        RemoteLogger::Config c = config();
        c.minSecondsBetweenUploads = 1;
        QElapsedTimer sinceCreation;
        // Started before the logger exists, so the measured time cannot be shorter than the
        // logger's own.
        sinceCreation.start();
        auto logger = makeLogger(c);
        // 150 records make one full batch of 100, r0 to r99, and leave 50.
        feedAll(*logger, numbered("r", 0, 150));
        QVERIFY(m_server->waitForRequests(1));
        // Not before a second has passed since the logger's creation.
        QVERIFY2(sinceCreation.elapsed() >= 1000, qPrintable(QString::number(sinceCreation.elapsed())));
        QCOMPARE(eventMessages(m_server->requests().at(0)), numbered("r", 0, 100));

        // 50 left, then 99 in all: they wait for the upload interval of a minute.
        QTRY_COMPARE_WITH_TIMEOUT(logger->batchSize(), 0, TestSupport::scaledTimeout(5000));
        feedAll(*logger, numbered("s", 0, 49));
        QTRY_COMPARE_WITH_TIMEOUT(logger->pendingCount(), 99, TestSupport::scaledTimeout(5000));
        // Longer than the one-second minimum between uploads, so at this point it is the batch
        // size that holds the 99 records back.
        QTest::qWait(1300);
        QCOMPARE(m_server->requestCount(), 1);
        logger->feed(record("hundredth"));
        QVERIFY(m_server->waitForRequests(2));
        // The 50 left over, the 49 fed later and the last one: 50 + 49 + 1 = 100, oldest first.
        const QStringList second = eventMessages(m_server->requests().at(1));
        QCOMPARE(second.size(), 100);
        QCOMPARE(second.first(), QStringLiteral("r100"));
        QCOMPARE(second.last(), QStringLiteral("hundredth"));
    }

    void failedBatchIsToppedUpWithoutReordering()
    {
        m_server->enqueue(HttpResponse::text("busy", 503));
        RemoteLogger::Config c = config();
        // Leaves time to feed more records before the retry goes out.
        c.firstRetryDelayMs = 400;
        auto logger = makeLogger(c);
        feedAll(*logger, numbered("old", 0, 40));
        QTRY_COMPARE_WITH_TIMEOUT(logger->pendingCount(), 40, TestSupport::scaledTimeout(5000));
        logger->requestUpload();
        QVERIFY(m_server->waitForRequests(1));
        // Idle shows that the failure has been handled; the 40 records are still in the batch, not
        // back in the queue.
        QTRY_COMPARE_WITH_TIMEOUT(logger->state(), RemoteLogger::State::Idle, TestSupport::scaledTimeout(5000));
        QCOMPARE(logger->batchSize(), 40);

        feedAll(*logger, numbered("new", 0, 80));
        QVERIFY(m_server->waitForRequests(2));
        // The retry keeps the 40 failed records in front and takes 60 of the 80 new ones to reach
        // 100; the other 20 stay queued.
        QCOMPARE(eventMessages(m_server->requests().at(1)), numbered("old", 0, 40) + numbered("new", 0, 60));
        QTRY_COMPARE_WITH_TIMEOUT(logger->batchSize(), 0, TestSupport::scaledTimeout(5000));
        QCOMPARE(logger->pendingCount(), 20);
    }

    // Among these codes the client errors drop the batch, since sending the same data again would
    // not help. 408 and 429 are the exceptions: like the server errors, they may pass with time.
    void refusedBatchIsDroppedOthersAreResent_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("400 bad request") << 400 << true;
        QTest::newRow("401 unauthorized") << 401 << true;
        QTest::newRow("403 forbidden") << 403 << true;
        QTest::newRow("413 too large") << 413 << true;
        QTest::newRow("408 timeout") << 408 << false;
        QTest::newRow("429 too many") << 429 << false;
        QTest::newRow("500 server error") << 500 << false;
        QTest::newRow("503 unavailable") << 503 << false;
    }

    void refusedBatchIsDroppedOthersAreResent()
    {
        QFETCH(int, status);
        QFETCH(bool, dropped);
        m_server->enqueue(HttpResponse::text("no", status));
        LogCapture log;
        RemoteLogger::Config c = config();
        c.firstRetryDelayMs = 500; // time to queue one more record before the retry
        auto logger = makeLogger(c);
        feedAll(*logger, { "a", "b", "c" });
        QTRY_COMPARE_WITH_TIMEOUT(logger->pendingCount(), 3, TestSupport::scaledTimeout(5000));
        logger->requestUpload();
        QVERIFY(m_server->waitForRequests(1));
        QTRY_COMPARE_WITH_TIMEOUT(logger->state(), RemoteLogger::State::Idle, TestSupport::scaledTimeout(5000));

        logger->feed(record("fresh"));
        // The count is 1 in both cases, because records kept for a retry are held in the batch and
        // not counted as pending.
        QTRY_COMPARE_WITH_TIMEOUT(logger->pendingCount(), 1, TestSupport::scaledTimeout(5000));
        logger->requestUpload();
        QVERIFY(m_server->waitForRequests(2));
        const QStringList expected = dropped ? QStringList { "fresh" } : QStringList { "a", "b", "c", "fresh" };
        QCOMPARE(eventMessages(m_server->requests().at(1)), expected);
        // Just the three refused records count as dropped; a batch waiting for its retry does not.
        QCOMPARE(logger->droppedCount(), dropped ? 3 : 0);
        // Compared with the flag, so the message must also be absent when the batch is kept.
        QCOMPARE(
            log.contains(QStringLiteral("Upload refused by the server, dropping 3 object(s): status=%1").arg(status)),
            dropped);
        QCOMPARE(log.contains("Got Access Denied"), status == 403);
    }

    void retriesBackOff()
    {
        QList<qint64> arrivals;
        QElapsedTimer clock;
        clock.start();
        m_server->setHandler([&](const TestSupport::HttpRequest&) {
            arrivals << clock.elapsed();
            return HttpResponse::text("down", 503);
        });
        RemoteLogger::Config c = config();
        c.firstRetryDelayMs = 100;
        c.maxRetryDelayMs = 400;
        auto logger = makeLogger(c);
        logger->feed(record("x"));
        logger->requestUpload();
        QVERIFY(m_server->waitForRequests(6, TestSupport::scaledTimeout(10000)));
        // Six requests have five gaps. The delay starts at 100 ms and doubles up to the ceiling of
        // 400 ms, and a busy machine can only lengthen a gap, so these are lower bounds.
        const QList<qint64> minimumGaps { 100, 200, 400, 400, 400 };
        for (int i = 0; i < minimumGaps.size(); ++i) {
            const qint64 gap = arrivals.at(i + 1) - arrivals.at(i);
            QVERIFY2(gap >= minimumGaps.at(i), qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(gap)));
        }
        // The delay stops growing at its ceiling.
        QVERIFY2(arrivals.at(5) - arrivals.at(4) < 1500, qPrintable(QString::number(arrivals.at(5) - arrivals.at(4))));
        // After six failures the record is still held: retries do not use it up.
        QCOMPARE(logger->batchSize(), 1);
    }

    void shutdownUploadsThenFinishesOnTheNextTicks()
    {
        LogCapture log;
        auto logger = makeLogger(config());
        feedAll(*logger, { "a", "b" });
        QTRY_COMPARE_WITH_TIMEOUT(logger->pendingCount(), 2, TestSupport::scaledTimeout(5000));
        QVERIFY(shutDown(*logger));
        // A second request after the end has no effect: the server still counts one upload, and
        // the log has one line about the request.
        logger->requestShutdown();
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(eventMessages(m_server->requests().first()), (QStringList { "a", "b" }));
        QCOMPARE(logger->state(), RemoteLogger::State::Shutdown);
        QVERIFY(!QFile::exists(cachePath()));

        const QStringList lines = log.messages();
        QCOMPARE(lines.filter("Requesting shutdown, current state: Idle").size(), 1);
        const int flushing = log.indexOf("Flushing before shutdown");
        const int finished = log.indexOf("Upload finished");
        const int shutdown = log.indexOf("Shutdown finished");
        // A missing line has index -1, so the chain from a non-negative start proves that the
        // three lines exist as well as their order.
        QVERIFY(flushing >= 0 && flushing < finished && finished < shutdown);

        // Inert from now on: no record is taken, no signal comes again.
        QSignalSpy again(logger.get(), &RemoteLogger::shutdownFinished);
        logger->feed(record("late"));
        QTest::qWait(100);
        QCOMPARE(logger->pendingCount(), 0);
        QCOMPARE(again.count(), 0);
    }

    void shutdownWithNothingQueuedFinishesOneTickAfterSaving()
    {
        // An empty cache gives the logger nothing to send but leaves a file whose removal can be
        // seen.
        QVERIFY(writeFile(cachePath(), encodeCache({})));
        RemoteLogger::Config c = config();
        // The long tick separates the change of state from the signal, so the moment between them
        // can be observed.
        c.tickIntervalMs = 300;
        auto logger = makeLogger(c);
        QSignalSpy finished(logger.get(), &RemoteLogger::shutdownFinished);
        logger->requestShutdown();
        QTRY_COMPARE_WITH_TIMEOUT(logger->state(), RemoteLogger::State::Shutdown, TestSupport::scaledTimeout(2000));
        // The file is dealt with on entering the state; the signal follows a tick later.
        QCOMPARE(finished.count(), 0);
        QVERIFY(!QFile::exists(cachePath()));
        QVERIFY(finished.wait(TestSupport::scaledTimeout(2000)));
        QCOMPARE(m_server->requestCount(), 0);
    }

    // An empty queue removes the cache file; a file that is not there cannot be removed and says so.
    void emptyQueueRemovesTheCacheFile_data()
    {
        QTest::addColumn<bool>("cacheExists");
        QTest::newRow("existing file") << true;
        QTest::newRow("no file") << false;
    }
    void emptyQueueRemovesTheCacheFile()
    {
        QFETCH(bool, cacheExists);
        if (cacheExists)
            QVERIFY(writeFile(cachePath(), encodeCache({})));
        auto logger = makeLogger(config());
        // Capturing starts after the logger has loaded the cache, so its messages about loading
        // are left out.
        LogCapture log;
        QVERIFY(shutDown(*logger));
        QVERIFY(!QFile::exists(cachePath()));
        QVERIFY(log.contains("No pending objects to save, removing cache file"));
        // The warning must appear exactly when there was no file to remove.
        QCOMPARE(log.contains("Can't remove cache file"), !cacheExists);
    }

    void failedFinalUploadGoesToTheCacheInOrder()
    {
        HttpResponse slowFailure = HttpResponse::text("down", 502);
        // The delay keeps the final upload open long enough to feed another record during it.
        slowFailure.delayMs = 200;
        m_server->enqueue(slowFailure);
        auto logger = makeLogger(config());
        feedAll(*logger, { "a", "b", "c" });
        QTRY_COMPARE_WITH_TIMEOUT(logger->pendingCount(), 3, TestSupport::scaledTimeout(5000));
        QSignalSpy finished(logger.get(), &RemoteLogger::shutdownFinished);
        logger->requestShutdown();
        QVERIFY(m_server->waitForRequests(1));
        // Logged while the final upload is in flight: saved after the batch.
        logger->feed(record("during"));
        QVERIFY(finished.wait(TestSupport::scaledTimeout(5000)));
        // The last upload is tried once; on failure the records go to the file instead of waiting
        // for a retry.
        QCOMPARE(m_server->requestCount(), 1);

        const QList<QJsonObject> cached = readCacheFile(cachePath());
        QStringList texts;
        for (const QJsonObject& r : cached)
            texts << r.value("Message").toString();
        // The failed batch is written before the queue, which keeps the records in the order they
        // were fed.
        QCOMPARE(texts, (QStringList { "a", "b", "c", "during" }));
    }

    void cacheRoundTripKeepsEachRecordsRun()
    {
        m_settings->monitoringUrl.setValue(QString()); // nothing can be sent: all goes to the cache
        {
            LogCapture log;
            auto first = makeLogger(config(QStringLiteral("run-earlier")));
            feedAll(*first, { "one", "two" });
            QTRY_COMPARE_WITH_TIMEOUT(first->pendingCount(), 2, TestSupport::scaledTimeout(5000));
            first->requestUpload();
            QTRY_VERIFY_WITH_TIMEOUT(
                log.contains("Upload aborted, a valid MonitoringUrl is needed"), TestSupport::scaledTimeout(5000));
            // About five ticks of 20 ms, enough for a warning repeated on every tick to show.
            QTest::qWait(100);
            QCOMPARE(log.messages().filter("Upload aborted").size(), 1); // said once, not every tick
            QVERIFY(log.messages().filter("prepared for uploading").isEmpty());
            // Without a usable URL no batch is formed, so the records stay in the queue.
            QCOMPARE(first->batchSize(), 0);
            QVERIFY(shutDown(*first));
        }

        // The byte layout, read by hand; each record compact JSON.
        QFile file(cachePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QByteArray> texts;
        QVERIFY(decodeCache(file.readAll(), &texts));
        QCOMPARE(texts.size(), 2);
        // The records contain no spaces of their own, so one found here would come from indented
        // JSON.
        QVERIFY(!texts.first().contains(' ') && !texts.first().contains('\n'));
        QCOMPARE(QJsonDocument::fromJson(texts.first()).object().value("Message").toString(), QStringLiteral("one"));
        // Closed so that this handle does not hold the file while the next logger works with it.
        file.close();

        m_settings->monitoringUrl.setValue(m_server->url().toString());
        auto second = makeLogger(config(QStringLiteral("run-now")));
        // Not polled: the cache is loaded while the logger is constructed.
        QCOMPARE(second->pendingCount(), 2);
        QVERIFY(QFile::exists(cachePath())); // left in place until the next save
        second->feed(record("three"));
        QTRY_COMPARE_WITH_TIMEOUT(second->pendingCount(), 3, TestSupport::scaledTimeout(5000));
        second->requestUpload();
        QVERIFY(m_server->waitForRequests(1));
        const QJsonObject payload = payloadOf(m_server->requests().first());
        // The payload names the run that sends, while each event keeps the id of the run that
        // logged it.
        QCOMPARE(payload.value("correlationId").toString(), QStringLiteral("run-now"));
        const QJsonArray events = payload.value("events").toArray();
        QCOMPARE(messages(events), (QStringList { "one", "two", "three" }));
        QCOMPARE(events.at(0).toObject().value("correlationId").toString(), QStringLiteral("run-earlier"));
        QCOMPARE(events.at(2).toObject().value("correlationId").toString(), QStringLiteral("run-now"));
        // With the queue sent, the file goes too, so these records cannot be loaded and sent a
        // second time.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(cachePath()), TestSupport::scaledTimeout(5000));
    }

    void cacheKeepsTheThreeMostRecentRuns()
    {
        QList<QJsonObject> stored;
        for (const QString run : { "run-1", "run-2", "run-3", "run-4" }) {
            QJsonObject r = record(run);
            r.insert("correlationId", run);
            stored << r << r;
        }
        // Placed between the pairs of run-1 and run-2, so a record without an id sits among those
        // that have one.
        stored.insert(2, record("without id"));
        QVERIFY(writeFile(cachePath(), encodeCache(stored)));
        m_settings->monitoringUrl.setValue(QString());

        auto logger = makeLogger(config(QStringLiteral("run-5")));
        // Four runs with two records each and the one without an id: loading keeps all 9, and the
        // pruning comes with the save.
        QCOMPARE(logger->pendingCount(), 9);
        logger->feed(record("run-5"));
        QVERIFY(shutDown(*logger));
        QStringList runs;
        for (const QJsonObject& r : readCacheFile(cachePath()))
            runs << r.value("correlationId").toString();
        // The current run counts as one of the three, so run-3 and run-4 remain beside it; run-1,
        // run-2 and the record without an id are gone.
        QCOMPARE(runs, (QStringList { "run-3", "run-3", "run-4", "run-4", "run-5" }));
    }

    void damagedCacheIsIgnoredAndReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray good = encodeCache({ record("a"), record("b") });
        QTest::newRow("garbage") << QByteArray("not a cache file at all");
        // Cuts off the checksum at the end of the zlib stream and some data before it.
        QTest::newRow("truncated zlib") << good.left(good.size() - 6);
        QByteArray raw(4, '\0');
        qToBigEndian<quint32>(0xfffffff0u, raw.data());
        // Claims 0xfffffff0 records but holds one, the 2 bytes {}. The size is passed because the
        // literal contains zero bytes, which would otherwise end it.
        QTest::newRow("huge count") << qCompress(raw + QByteArray("\0\0\0\2{}", 6));
        QByteArray shortRecord(4, '\0');
        qToBigEndian<quint32>(1, shortRecord.data());
        // The prefix announces 0x40 = 64 bytes, but 7 follow.
        QTest::newRow("record cut short") << qCompress(shortRecord + QByteArray("\0\0\0\x40{\"a\":1}", 11));
    }

    void damagedCacheIsIgnoredAndReplaced()
    {
        QFETCH(QByteArray, content);
        QVERIFY(writeFile(cachePath(), content));
        m_settings->monitoringUrl.setValue(QString());
        LogCapture log;
        auto logger = makeLogger(config());
        // Loading takes the whole file or nothing: the record with the huge count is readable by
        // itself and is still left out.
        QCOMPARE(logger->pendingCount(), 0);
        QVERIFY(log.contains("Can't load objects from the data stream"));
        logger->feed(record("after"));
        QVERIFY(shutDown(*logger));
        const QList<QJsonObject> cached = readCacheFile(cachePath());
        // The save replaces the damaged file with a valid one that holds just the new record.
        QCOMPARE(cached.size(), 1);
        QCOMPARE(cached.first().value("Message").toString(), QStringLiteral("after"));
    }

    void queueIsBoundedDroppingTheOldest()
    {
        m_settings->monitoringUrl.setValue(QString());
        QVERIFY(writeFile(cachePath(), encodeCache({ record("cached-0"), record("cached-1") })));
        RemoteLogger::Config c = config();
        c.maxPendingRecords = 10;
        LogCapture log;
        auto logger = makeLogger(c);
        feedAll(*logger, numbered("r", 0, 12));
        // 2 cached and 12 fed records make 14 for 10 places, so 4 go: both cached ones, r0 and r1.
        QTRY_COMPARE_WITH_TIMEOUT(logger->droppedCount(), 4, TestSupport::scaledTimeout(5000));
        QCOMPARE(logger->pendingCount(), 10);
        // The drops are reported together with a running total, not with a line for each record.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains("Queue full, dropped the oldest 4 object(s), 4 in all"), TestSupport::scaledTimeout(5000));
        QVERIFY(shutDown(*logger));
        QStringList texts;
        for (const QJsonObject& r : readCacheFile(cachePath()))
            texts << r.value("Message").toString();
        // Loaded records count as the oldest, so r2 to r11 are what remains.
        QCOMPARE(texts, numbered("r", 2, 12));
    }

    // An empty warning marks the case in which the upload goes through.
    void sendsOnlyOverHttpsWithAKey_data()
    {
        QTest::addColumn<bool>("developerMode");
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QString>("warning");
        QTest::newRow("http in developer mode") << true << kApiKey << QString();
        QTest::newRow("http outside developer mode")
            << false << kApiKey << QStringLiteral("Upload aborted, the MonitoringUrl must use https");
        QTest::newRow("no API key") << true << QString() << QStringLiteral("Upload aborted, no API key is configured");
    }

    void sendsOnlyOverHttpsWithAKey()
    {
        QFETCH(bool, developerMode);
        QFETCH(QString, apiKey);
        QFETCH(QString, warning);
        // Set before the logger is created; cleanup() puts the mode back.
        qputenv("HLVD_DEVELOPER_MODE", developerMode ? "1" : "0");
        RemoteLogger::Config c = config();
        c.apiKey = apiKey;
        LogCapture log;
        auto logger = makeLogger(c);
        logger->feed(record("x"));
        QTRY_COMPARE_WITH_TIMEOUT(logger->pendingCount(), 1, TestSupport::scaledTimeout(5000));
        logger->requestUpload();
        if (warning.isEmpty()) {
            QVERIFY(m_server->waitForRequests(1));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(warning), TestSupport::scaledTimeout(5000));
        QTest::qWait(100);
        QCOMPARE(m_server->requestCount(), 0);
        // The sum is checked because the record may wait in the queue or in the batch.
        QCOMPARE(logger->batchSize() + logger->pendingCount(), 1); // kept, not lost
    }

    // Installed as the message handler's sink: the logger's own lines, such as the refusal it
    // reports, never become records to send.
    void ownLinesDoNotFeedTheLogger()
    {
        m_settings->monitoringUrl.setValue(QString());
        auto logger = makeLogger(config());
        // No check that could return early stands between installing the handler and restoring it,
        // so plain calls are enough to undo both.
        const QtMessageHandler previous = qInstallMessageHandler(Logging::messageHandler);
        Logging::setRemoteRecordSink(logger.get());
        qInfo() << "from elsewhere";
        logger->requestUpload();
        QTest::qWait(200);
        // The sink is a bare pointer, so it is cleared before the logger is destroyed at the end
        // of the test.
        Logging::setRemoteRecordSink(nullptr);
        qInstallMessageHandler(previous);
        // The one record is the line from elsewhere; the refusal logged in the meantime has not
        // become a second one.
        QCOMPARE(logger->batchSize() + logger->pendingCount(), 1);
    }

    void proxyChallengesGoThroughTheBrokerClient_data()
    {
        QTest::addColumn<bool>("withClient");
        QTest::addColumn<bool>("answer");
        QTest::newRow("credentials given") << true << true;
        QTest::newRow("dialog cancelled") << true << false;
        QTest::newRow("no broker") << false << false;
    }

    void proxyChallengesGoThroughTheBrokerClient()
    {
        QFETCH(bool, withClient);
        QFETCH(bool, answer);
        // Used directly, without a broker or a logger: answerChallenge() needs just a client,
        // which may be null.
        FakeBroker::FakeClient client;
        client.answer = answer;
        QAuthenticator authenticator;
        // Known old values make it visible whether the authenticator was filled in or left alone.
        authenticator.setUser("stale");
        authenticator.setPassword("stale");
        authenticator.setOption("realm", "corp-proxy");
        const QNetworkProxy proxy(QNetworkProxy::HttpProxy, QStringLiteral("proxy.corp.example"), 3128);
        const bool answered
            = IProxyCredentialsBroker::answerChallenge(withClient ? &client : nullptr, proxy, &authenticator);
        QCOMPARE(answered, withClient && answer);
        // The user is asked about the proxy that challenged.
        QCOMPARE(client.lastProxy, withClient ? QStringLiteral("proxy.corp.example:3128") : QString());
        // Unanswered, the authenticator stays as it was, which is what makes Qt fail the request.
        QCOMPARE(authenticator.user(), answered ? QStringLiteral("proxy-user") : QStringLiteral("stale"));
        QCOMPARE(authenticator.password(), answered ? QStringLiteral("proxy-secret") : QStringLiteral("stale"));
    }

    // Attribute values are masked as the line is: a session id that holds a URL's secret reaches the
    // uploaded record masked, as the message does, and the rest of both as they were.
    void attributeValuesAreMaskedInTheUpload()
    {
        auto logger = makeLogger(config());
        Logging::setRemoteRecordSink(logger.get());
        const QtMessageHandler previous = qInstallMessageHandler(Logging::messageHandler);
        // Runs when a check returns early as well. The guard is declared after the logger and so
        // goes first, clearing the sink while the logger still exists.
        const auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            Logging::setRemoteRecordSink(nullptr);
        });
        // Puts one secret each into the session id, an attribute and the message text, so each way
        // into the record is covered.
        qCInfo(lcTestSession).noquote() << Logging::SessionContext(
            QStringLiteral("s-1?code=SECRET1"), QStringLiteral("Chat"))
                                        << Logging::Attributes { { QStringLiteral("Link"),
                                               QStringLiteral("https://h.invalid/cb?state=SECRET2&x=1") } }
                                        << "opened https://h.invalid/?code=SECRET3";
        QTRY_COMPARE_WITH_TIMEOUT(logger->pendingCount(), 1, TestSupport::scaledTimeout(5000));
        logger->requestUpload();
        QVERIFY(m_server->waitForRequests(1));
        const TestSupport::HttpRequest request = m_server->requests().first();
        // The three secrets share this prefix, so one search over the raw body finds a leak in
        // whichever field it occurs.
        QVERIFY2(!request.body.contains("SECRET"), request.body.constData());
        const QJsonObject event = payloadOf(request).value("events").toArray().first().toObject();
        QCOMPARE(event.value("SessionId").toString(), QStringLiteral("s-1?code=---REDACTED---"));
        QCOMPARE(event.value("SupportType").toString(), QStringLiteral("Chat"));
        // Just the value of the parameter is replaced; the address, the parameter's name and what
        // follows it stay readable.
        QCOMPARE(event.value("Link").toString(), QStringLiteral("https://h.invalid/cb?state=---REDACTED---&x=1"));
        QCOMPARE(event.value("Message").toString(), QStringLiteral("opened https://h.invalid/?code=---REDACTED---"));
    }

    void registersWithTheBroker()
    {
        // Declared before the logger, so the broker outlives the logger that registered with it.
        FakeBroker broker;
        RemoteLogger logger(config(), m_settings.get(), &broker);
        QCOMPARE(broker.names, QStringList { "RemoteLogger" });
    }

    // Last: the process-wide logger lives until the application ends.
    void initRemoteLoggerCreatesOneFromTheSettings()
    {
        auto settings = std::make_unique<AppSettings>(m_dir.filePath("context.ini"));
        settings->monitoringUrl.setValue(m_server->url().toString());
        settings->monitoringApiKey.setValue(kApiKey);
        QFile ini(m_dir.filePath("context.ini"));
        settings.reset(); // written through
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains(kApiKey.toLatin1())); // not stored in the clear
        // Opened anew, so the key in the request below must have been read back from the file.
        settings = std::make_unique<AppSettings>(m_dir.filePath("context.ini"));
        settings->installationId.setValue(QStringLiteral("ctx-installation"));

        QVERIFY(!Logging::remoteLogger());
        Logging::initRemoteLogger(m_dir.path(), settings.get(), nullptr);
        RemoteLogger* logger = Logging::remoteLogger();
        QVERIFY(logger);
        // A second call keeps the existing logger, so pointers already taken stay valid.
        Logging::initRemoteLogger(m_dir.path(), settings.get(), nullptr);
        QCOMPARE(Logging::remoteLogger(), logger);
        QCOMPARE(Logging::remoteRecordSink(), static_cast<Logging::RemoteRecordSink*>(logger));

        logger->feed(record("via context"));
        logger->requestUpload();
        QVERIFY(m_server->waitForRequests(1));
        const TestSupport::HttpRequest request = m_server->requests().first();
        QCOMPARE(request.header("Authorization"), "API-KEY " + kApiKey.toLatin1());
        QCOMPARE(payloadOf(request).value("installationId").toString(), QStringLiteral("ctx-installation"));
        // The logger set up this way uses the process-wide id, not one from a test configuration.
        QCOMPARE(payloadOf(request).value("correlationId").toString(), correlationId());
        // The logger itself stays, but later log lines no longer go to it.
        Logging::setRemoteRecordSink(nullptr);
    }
};

HALVARD_TEST_MAIN(TestRemoteLogger)
#include "test_remotelogger.moc"
