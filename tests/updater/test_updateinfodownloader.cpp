/*
 * Runs the downloader against a local HTTP server and watches its two signals. A test queues a
 * response, starts the download, waits for one spy to fill and then checks the other spy, the data
 * and the log. Plain http works here only because init() switches developer mode on; one test
 * switches it off again to see the request refused.
 */
#include <QSignalSpy>
#include <QTest>

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testhttpserver.h"
#include "support/testmain.h"
#include "updater/downloadpolicy.h"
#include "updater/updateinfodownloaderimpl.h"

using TestSupport::HttpResponse;
using Error = UpdateInfoDownloader::Error;

class TestUpdateInfoDownloader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void success();
    void failures_data();
    void failures();
    void stalledServerTimesOut();
    void oversizedDocument();
    void onlyHttpsOutsideDeveloperMode();
    void errorNames();

private:
    std::unique_ptr<TestSupport::TestHttpServer> m_server;
};

// Qt Test calls this before each test function and each data row, so a test may destroy the server
// or clear the variable without affecting the next.
void TestUpdateInfoDownloader::init()
{
    qputenv("HLVD_DEVELOPER_MODE", "1");
    m_server = std::make_unique<TestSupport::TestHttpServer>();
    QVERIFY(m_server->listen());
}

void TestUpdateInfoDownloader::success()
{
    m_server->enqueue(HttpResponse::json(R"({"infoVersion":1})"));
    UpdateInfoDownloaderImpl downloader;
    QSignalSpy finished(&downloader, &UpdateInfoDownloader::finished);
    QSignalSpy errors(&downloader, &UpdateInfoDownloader::errorOccurred);
    TestSupport::LogCapture log;
    downloader.download(m_server->url(QStringLiteral("/updateinfo.json")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TestSupport::scaledTimeout(5000));
    QCOMPARE(errors.size(), 0);
    QCOMPARE(downloader.data(), QByteArray(R"({"infoVersion":1})"));
    // The size is the body's byte count: {"infoVersion":1} is 17 characters long.
    QVERIFY(log.contains(QStringLiteral("Request succeeded, content size=17")));
    // A plain request: no user agent of the program's.
    QVERIFY(!m_server->requests().first().header("User-Agent").startsWith("Zazizor"));
}

void TestUpdateInfoDownloader::failures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("401") << 401 << Error::AccessDenied << "Request failed, content access denied";
    QTest::newRow("403") << 403 << Error::NetworkError << "Request failed with HTTP error, httpStatus=403";
    QTest::newRow("404") << 404 << Error::NotFound << "Request failed, content not found";
    QTest::newRow("500") << 500 << Error::NetworkError << "Request failed with HTTP error, httpStatus=500";
    // Status 0 is not an HTTP code but tells failures() to shut the server down. The expected text
    // stops at errorString=, so the wording of the network error is left open.
    QTest::newRow("refused") << 0 << Error::NetworkError << "Request failed with network error, errorString=";
}

void TestUpdateInfoDownloader::failures()
{
    QFETCH(int, status);
    QFETCH(Error, error);
    QFETCH(QString, message);
    // The URL has to be taken first, because m_server is null once the refused row has reset it.
    const QUrl url = m_server->url(QStringLiteral("/updateinfo.json"));
    if (status == 0) {
        m_server.reset();
    } else {
        m_server->enqueue(HttpResponse::text("page", status));
    }
    UpdateInfoDownloaderImpl downloader;
    QSignalSpy finished(&downloader, &UpdateInfoDownloader::finished);
    QSignalSpy errors(&downloader, &UpdateInfoDownloader::errorOccurred);
    TestSupport::LogCapture log;
    downloader.download(url);
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, TestSupport::scaledTimeout(5000));
    QCOMPARE(errors.first().first().value<Error>(), error);
    QCOMPARE(finished.size(), 0);
    QVERIFY2(log.contains(message), qPrintable(log.messages().join('\n')));
    QVERIFY(downloader.data().isEmpty());
}

void TestUpdateInfoDownloader::stalledServerTimesOut()
{
    HttpResponse stall;
    stall.stall = true;
    m_server->enqueue(stall);
    UpdateInfoDownloaderImpl downloader;
    // The limit of 300 lies far below the base wait of 5000, so the downloader's own timeout has
    // to end the request before the test gives up.
    downloader.setTransferTimeout(300);
    QSignalSpy errors(&downloader, &UpdateInfoDownloader::errorOccurred);
    downloader.download(m_server->url(QStringLiteral("/updateinfo.json")));
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, TestSupport::scaledTimeout(5000));
    QCOMPARE(errors.first().first().value<Error>(), Error::NetworkError);
}

void TestUpdateInfoDownloader::oversizedDocument()
{
    // One byte over the maximum, the smallest body that must be refused. No part of it may remain
    // in data().
    m_server->enqueue(HttpResponse::json(QByteArray(DownloadPolicy::MaximumUpdateInfoSize + 1, ' ')));
    UpdateInfoDownloaderImpl downloader;
    QSignalSpy finished(&downloader, &UpdateInfoDownloader::finished);
    QSignalSpy errors(&downloader, &UpdateInfoDownloader::errorOccurred);
    downloader.download(m_server->url(QStringLiteral("/updateinfo.json")));
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, TestSupport::scaledTimeout(5000));
    QCOMPARE(finished.size(), 0);
    QVERIFY(downloader.data().isEmpty());
}

void TestUpdateInfoDownloader::onlyHttpsOutsideDeveloperMode()
{
    // init() has just set the variable, and sets it again before the next test. The server keeps
    // running, so a request that did go out would be counted below.
    qunsetenv("HLVD_DEVELOPER_MODE");
    UpdateInfoDownloaderImpl downloader;
    QSignalSpy errors(&downloader, &UpdateInfoDownloader::errorOccurred);
    downloader.download(m_server->url(QStringLiteral("/updateinfo.json")));
    // Reported from the event loop, like any other end.
    QCOMPARE(errors.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, TestSupport::scaledTimeout(5000));
    QCOMPARE(errors.first().first().value<Error>(), Error::NetworkError);
    // Zero requests shows that the URL was refused before anything reached the server.
    QCOMPARE(m_server->requestCount(), 0);
}

void TestUpdateInfoDownloader::errorNames()
{
    QString text;
    // QDebug adds a space after each name, hence the trailing one. The undeclared value 7 must add
    // nothing at all, not even a space. The temporary is destroyed at the end of the statement, so
    // text is complete on the next line.
    QDebug(&text) << Error::NotFound << Error::AccessDenied << Error::NetworkError << Error(7);
    QCOMPARE(text, QStringLiteral("NotFound AccessDenied NetworkError "));
}

HALVARD_TEST_MAIN(TestUpdateInfoDownloader)
#include "test_updateinfodownloader.moc"
