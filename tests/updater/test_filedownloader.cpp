/*
 * Runs the file downloader against a loopback HTTP server and checks how each download ends. A
 * test queues the server's answer, sets up the downloader, attaches Ends to it, calls start and
 * waits; then it looks at the signals, the log, the server's requests and the file on disk. The
 * rule behind nearly all of it is that an accepted start ends in exactly one signal, finished or
 * errorOccurred, while a refused start returns false and sends none. init gives each test a new
 * server and an empty target path.
 */
#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "plantedlink.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testhttpserver.h"
#include "support/testmain.h"
#include "updater/filedownloaderimpl.h"

using TestSupport::HttpResponse;
using Error = FileDownloader::Error;

namespace {

// Makes repeatable bytes in which a lost or swapped block shows. The first term repeats every 256
// bytes, and the shift changes the pattern every 512: byte 1 is 31, byte 513 is 31 ^ 1 = 30. The
// whole repeats only after 128 KiB.
QByteArray packageBytes(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        data[i] = char((i * 31) ^ (i >> 9));
    }
    return data;
}

// A file that can't be opened reads as empty, which then fails the comparison with the package.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits for the download's end and lets everything queued after it run, so that a second end
// signal would be seen.
struct Ends
{
    // The spies record only what is sent after they are attached, so an Ends has to be created
    // before start is called.
    explicit Ends(FileDownloader& downloader)
        : finished(&downloader, &FileDownloader::finished)
        , errors(&downloader, &FileDownloader::errorOccurred)
    {
    }
    bool wait(int timeoutMs = TestSupport::scaledTimeout(10000))
    {
        // Runs the event loop until either signal arrives; false means that neither came in time.
        const bool ended = QTest::qWaitFor([this] { return finished.size() + errors.size() > 0; }, timeoutMs);
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            // Deferred deletions are delivered by hand, because processEvents alone can leave
            // objects waiting that were passed to deleteLater.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return ended;
    }
    int count() const { return int(finished.size() + errors.size()); }
    // Needs at least one recorded error, since first() must not be called on an empty list.
    Error error() const { return errors.first().first().value<Error>(); }

    QSignalSpy finished;
    QSignalSpy errors;
};

} // namespace

class TestFileDownloader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void downloadWithMatchingDigest();
    void wrongDigest();
    void httpFailuresNeverFinish_data();
    void httpFailuresNeverFinish();
    void stalledServerTimesOut();
    void oversizedBody_data();
    void oversizedBody();
    void busyDownloaderRefuses();
    void checkWithoutExpectedDigest();
    void targetCannotBeOpened();
    void linkAtTheTargetIsReplacedNotWrittenThrough();
    void onlyHttpsOutsideDeveloperMode();
    void downloaderCanBeReused();

private:
    QString target() const { return m_dir.filePath(QStringLiteral("update.msi")); }

    QTemporaryDir m_dir;
    // Replaced before each test, so queued answers and the request count start from nothing.
    std::unique_ptr<TestSupport::TestHttpServer> m_server;
    QByteArray m_package;
};

void TestFileDownloader::initTestCase()
{
    // Built once for all tests, since none of them changes it; wrongDigest alters the digest
    // instead.
    m_package = packageBytes(300 * 1024);
}

void TestFileDownloader::init()
{
    // The loopback server speaks plain http.
    qputenv("HLVD_DEVELOPER_MODE", "1");
    // One test destroys the server and another unsets the variable above; setting both up here
    // undoes that for the next test.
    m_server = std::make_unique<TestSupport::TestHttpServer>();
    QVERIFY(m_server->listen());
    // Removes a link itself, not the file it points to.
    QFile::remove(target());
}

void TestFileDownloader::linkAtTheTargetIsReplacedNotWrittenThrough()
{
    // The cache folder is shared by the machine's users: another one may have left a link there.
    const PlantedLink link(target());
    QVERIFY(link.isValid());
    m_server->enqueue(HttpResponse { 200, {}, m_package });
    FileDownloaderImpl downloader;
    Ends ends(downloader);
    QVERIFY(downloader.start(m_server->url(QStringLiteral("/p.msi")), target()));
    QVERIFY(ends.wait());
    QCOMPARE(ends.finished.size(), 1);
    // All three checks are needed. Had the download been written through the link, reading the
    // target would follow the link and still return the package.
    QVERIFY(link.victimUntouched());
    QVERIFY(!QFileInfo(target()).isSymLink());
    QCOMPARE(readAll(target()), m_package);
}

void TestFileDownloader::downloadWithMatchingDigest()
{
    m_server->enqueue(HttpResponse { 200, { { "Content-Type", "application/octet-stream" } }, m_package });
    FileDownloaderImpl downloader;
    QVERIFY(downloader.setHashCheckEnabled(true));
    QVERIFY(downloader.setExpectedHash(
        QCryptographicHash::Sha256, QCryptographicHash::hash(m_package, QCryptographicHash::Sha256)));
    // The limit is inclusive: a body of exactly this size has to pass, while oversizedBody shows
    // that one byte more fails.
    QVERIFY(downloader.setMaximumSize(m_package.size()));
    QSignalSpy progress(&downloader, &FileDownloaderImpl::downloadProgress);
    Ends ends(downloader);
    QVERIFY(downloader.start(m_server->url(QStringLiteral("/packages/1.3.msi")), target()));
    QVERIFY(ends.wait());
    QCOMPARE(ends.finished.size(), 1);
    QCOMPARE(ends.count(), 1);
    QCOMPARE(readAll(target()), m_package);
    QVERIFY(!progress.isEmpty());
    // The last report must show the download as complete, with received and total both at 300 *
    // 1024 = 307200 bytes.
    QCOMPARE(progress.last().at(0).value<int64_t>(), int64_t(m_package.size()));
    QCOMPARE(progress.last().at(1).value<int64_t>(), int64_t(m_package.size()));
    QCOMPARE(m_server->requests().first().header("User-Agent"), QByteArray("ZazizorIrazureZozided/1.0"));
    QCOMPARE(m_server->requests().first().path(), QStringLiteral("/packages/1.3.msi"));
}

void TestFileDownloader::wrongDigest()
{
    m_server->enqueue(HttpResponse { 200, {}, m_package });
    FileDownloaderImpl downloader;
    QByteArray digest = QCryptographicHash::hash(m_package, QCryptographicHash::Sha256);
    // Flipping one bit keeps the digest at 32 bytes, so the refusal comes from the comparison and
    // not from a wrong length.
    digest[0] = char(digest[0] ^ 1);
    QVERIFY(downloader.setHashCheckEnabled(true));
    QVERIFY(downloader.setExpectedHash(QCryptographicHash::Sha256, digest));
    Ends ends(downloader);
    TestSupport::LogCapture log;
    QVERIFY(downloader.start(m_server->url(QStringLiteral("/p.msi")), target()));
    QVERIFY(ends.wait());
    QCOMPARE(ends.count(), 1);
    QCOMPARE(ends.error(), Error::FileCorrupted);
    QVERIFY(log.contains(QStringLiteral("Hash check failed, expected=")));
    // The received file stays; the next run overwrites it.
    QCOMPARE(readAll(target()), m_package);
}

void TestFileDownloader::httpFailuresNeverFinish_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("hashCheck");
    QTest::addColumn<Error>("error");
    // Each status appears with the check on or off because the error must follow from the status,
    // not from the digest.
    QTest::newRow("404 checked") << 404 << true << Error::NotFound;
    QTest::newRow("404 unchecked") << 404 << false << Error::NotFound;
    QTest::newRow("401") << 401 << false << Error::AccessDenied;
    QTest::newRow("403") << 403 << true << Error::AccessDenied;
    QTest::newRow("500 unchecked") << 500 << false << Error::Interrupted;
    // 0 is no HTTP status; it tells the test to take the server away.
    QTest::newRow("refused connection") << 0 << false << Error::Interrupted;
}

void TestFileDownloader::httpFailuresNeverFinish()
{
    QFETCH(int, status);
    QFETCH(bool, hashCheck);
    QFETCH(Error, error);
    // The URL has to be taken first, because the server that knows its port may be destroyed in
    // the next step.
    QUrl url = m_server->url(QStringLiteral("/p.msi"));
    if (status == 0) {
        m_server.reset(); // nobody listens on that port any more
    } else {
        m_server->enqueue(HttpResponse::text("error page", status));
    }
    FileDownloaderImpl downloader;
    QVERIFY(downloader.setHashCheckEnabled(hashCheck));
    // The digest fits the error page on purpose. If the downloader judged the body alone, the page
    // would pass as a good package; the status has to win.
    QVERIFY(downloader.setExpectedHash(
        QCryptographicHash::Sha256, QCryptographicHash::hash("error page", QCryptographicHash::Sha256)));
    Ends ends(downloader);
    QVERIFY(downloader.start(url, target()));
    QVERIFY(ends.wait());
    QCOMPARE(ends.finished.size(), 0);
    QCOMPARE(ends.errors.size(), 1);
    QCOMPARE(ends.error(), error);
}

void TestFileDownloader::stalledServerTimesOut()
{
    HttpResponse stall;
    stall.stall = true;
    m_server->enqueue(stall);
    FileDownloaderImpl downloader;
    // 300 ms is far below the 5 seconds the test waits, so the end comes from the downloader's own
    // timeout. It is reported as Interrupted, like a refused connection.
    downloader.setTransferTimeout(300);
    Ends ends(downloader);
    QVERIFY(downloader.start(m_server->url(QStringLiteral("/p.msi")), target()));
    QVERIFY(ends.wait(TestSupport::scaledTimeout(5000)));
    QCOMPARE(ends.count(), 1);
    QCOMPARE(ends.error(), Error::Interrupted);
}

void TestFileDownloader::oversizedBody_data()
{
    QTest::addColumn<qint64>("maximum");
    // 307199 bytes allowed for a body of 307200.
    QTest::newRow("one byte over") << qint64(m_package.size() - 1);
    QTest::newRow("far over") << qint64(1000);
    // Zero is a real limit here and doesn't mean "unlimited".
    QTest::newRow("nothing allowed") << qint64(0);
}

void TestFileDownloader::oversizedBody()
{
    QFETCH(qint64, maximum);
    m_server->enqueue(HttpResponse { 200, {}, m_package });
    FileDownloaderImpl downloader;
    // No digest check is turned on, so the size alone must cause the error. The code is the same
    // as for a wrong digest, and only the log message tells the two apart.
    QVERIFY(downloader.setMaximumSize(maximum));
    Ends ends(downloader);
    TestSupport::LogCapture log;
    QVERIFY(downloader.start(m_server->url(QStringLiteral("/p.msi")), target()));
    QVERIFY(ends.wait());
    QCOMPARE(ends.count(), 1);
    QCOMPARE(ends.error(), Error::FileCorrupted);
    QVERIFY(log.contains(QStringLiteral("Download larger than expected")));
    // Bytes beyond the limit must not reach the disk. The size may be smaller, as the download can
    // stop early, and a missing file counts as 0.
    QVERIFY(QFileInfo(target()).size() <= maximum);
}

void TestFileDownloader::busyDownloaderRefuses()
{
    HttpResponse slow { 200, {}, m_package };
    // The delay keeps the first download running while the calls below are made.
    slow.delayMs = 200;
    m_server->enqueue(slow);
    FileDownloaderImpl downloader;
    QVERIFY(downloader.setHashCheckEnabled(true));
    QVERIFY(downloader.setExpectedHash(
        QCryptographicHash::Sha256, QCryptographicHash::hash(m_package, QCryptographicHash::Sha256)));
    Ends ends(downloader);
    TestSupport::LogCapture log;
    QVERIFY(downloader.start(m_server->url(QStringLiteral("/p.msi")), target()));
    QVERIFY(!downloader.start(m_server->url(QStringLiteral("/other.msi")), m_dir.filePath(QStringLiteral("other"))));
    QVERIFY(log.contains(QStringLiteral("Failed to start download, another one is already in progress")));
    // Settings are locked during a download. Had the limit of 1 byte been taken, the running
    // download would end in an error instead of finishing below.
    QVERIFY(!downloader.setHashCheckEnabled(false));
    QVERIFY(!downloader.setExpectedHash(QCryptographicHash::Sha256, QByteArray()));
    QVERIFY(!downloader.setMaximumSize(1));
    QVERIFY(ends.wait());
    QCOMPARE(ends.finished.size(), 1);
    QCOMPARE(ends.count(), 1);
    // The refused start must not have sent a request either.
    QCOMPARE(m_server->requestCount(), 1);
}

void TestFileDownloader::checkWithoutExpectedDigest()
{
    m_server->enqueue(HttpResponse { 200, {}, m_package });
    FileDownloaderImpl downloader;
    // The check is on but no digest is set: with nothing to compare, the download still finishes.
    QVERIFY(downloader.setHashCheckEnabled(true));
    Ends ends(downloader);
    QVERIFY(downloader.start(m_server->url(QStringLiteral("/p.msi")), target()));
    QVERIFY(ends.wait());
    QCOMPARE(ends.finished.size(), 1);
    QCOMPARE(ends.count(), 1);
}

void TestFileDownloader::targetCannotBeOpened()
{
    FileDownloaderImpl downloader;
    Ends ends(downloader);
    TestSupport::LogCapture log;
    // The folder "missing" doesn't exist, so opening the file fails before a request is sent. The
    // caller learns of it from the return value alone, since no signal follows.
    QVERIFY(!downloader.start(
        m_server->url(QStringLiteral("/p.msi")), m_dir.filePath(QStringLiteral("missing/update.msi"))));
    QVERIFY(log.contains(QStringLiteral("Failed to open the target file. Error:")));
    QCOMPARE(ends.count(), 0);
    QCOMPARE(m_server->requestCount(), 0);
}

void TestFileDownloader::onlyHttpsOutsideDeveloperMode()
{
    // Unset before the downloader is built, so it makes no difference whether the variable is read
    // in the constructor or in start.
    qunsetenv("HLVD_DEVELOPER_MODE");
    FileDownloaderImpl downloader;
    Ends ends(downloader);
    QVERIFY(!downloader.start(m_server->url(QStringLiteral("/p.msi")), target()));
    QVERIFY(!downloader.start(QUrl(QStringLiteral("ftp://127.0.0.1/p.msi")), target()));
    QVERIFY(!downloader.start(QUrl(QStringLiteral("file:///etc/passwd")), target()));
    QCOMPARE(ends.count(), 0);
    QCOMPARE(m_server->requestCount(), 0);
    // The refusal comes before the target is opened; otherwise an empty file would be left.
    QVERIFY(!QFileInfo::exists(target()));
}

void TestFileDownloader::downloaderCanBeReused()
{
    m_server->enqueue(HttpResponse::text("error page", 500));
    m_server->enqueue(HttpResponse { 200, {}, m_package });
    FileDownloaderImpl downloader;
    // Set once for both runs: the settings have to survive a failed download.
    QVERIFY(downloader.setHashCheckEnabled(true));
    QVERIFY(downloader.setExpectedHash(
        QCryptographicHash::Sha256, QCryptographicHash::hash(m_package, QCryptographicHash::Sha256)));
    {
        // The block ends the first pair of spies, so the second Ends counts only the signals of
        // the second run.
        Ends ends(downloader);
        QVERIFY(downloader.start(m_server->url(QStringLiteral("/p.msi")), target()));
        QVERIFY(ends.wait());
        QCOMPARE(ends.errors.size(), 1);
    }
    Ends ends(downloader);
    QVERIFY(downloader.start(m_server->url(QStringLiteral("/p.msi")), target()));
    QVERIFY(ends.wait());
    // The hasher starts over: the first attempt's error page does not spoil the digest.
    QCOMPARE(ends.finished.size(), 1);
    QCOMPARE(ends.count(), 1);
}

HALVARD_TEST_MAIN(TestFileDownloader)
#include "test_filedownloader.moc"
