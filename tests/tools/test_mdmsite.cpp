// The stand-in's MDM site over real TLS: its pages and the certificate request in its three
// deliveries, fetched by a client that trusts only the certificate made for the test.
#include "mdmsitefixture.h"

#include "support/processrunner.h"
#include "support/testmain.h"

#include <QSslConfiguration>
#include <QSslSocket>

namespace {

const QString kDomain = QStringLiteral("mdm.example.com");

struct Exchange
{
    bool encrypted = false;
    QByteArray head;
    QByteArray body;
    qint64 announced = -1; // Content-Length
    bool closed = false;

    void split(const QByteArray& all)
    {
        const qsizetype end = all.indexOf("\r\n\r\n");
        head = all.left(end);
        body = end < 0 ? QByteArray() : all.mid(end + 4);
        const qsizetype length = head.indexOf("Content-Length: ");
        announced = length < 0 ? -1 : head.mid(length + 16).split('\r').first().toLongLong();
    }
    bool complete() const { return announced >= 0 && body.size() >= announced; }
};

// Sends one GET to the site as the given host and collects the answer until all that was announced
// has arrived, the connection closes or the time is up.
Exchange get(const TestSupport::MdmSiteFixture& site, const QString& host, const QString& pathAndQuery, int waitMs)
{
    QSslSocket socket;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({ site.certificate() });
    socket.setSslConfiguration(configuration);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), site.mdmPort(), host);
    Exchange exchange;
    exchange.encrypted = socket.waitForEncrypted(TestSupport::scaledTimeout(20000));
    if (!exchange.encrypted)
        return exchange;
    socket.write("GET " + pathAndQuery.toUtf8() + " HTTP/1.1\r\nHost: " + host.toUtf8() + "\r\n\r\n");
    QByteArray all;
    (void)QTest::qWaitFor(
        [&] {
            all += socket.readAll();
            exchange.split(all);
            return exchange.complete() || socket.state() == QAbstractSocket::UnconnectedState;
        },
        waitMs);
    exchange.split(all + socket.readAll());
    exchange.closed = socket.state() == QAbstractSocket::UnconnectedState;
    return exchange;
}

} // namespace

class TestMdmSite : public QObject
{
    Q_OBJECT

    TestSupport::MdmSiteFixture m_site;

private slots:
    void initTestCase() { QVERIFY2(m_site.start({ kDomain }), qPrintable(m_site.error())); }

    void servesTenantPages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("marker");

        QTest::newRow("welcome") << "/Welcome" << QByteArray("data-mdm-page=\"welcome\"");
        QTest::newRow("welcome back") << "/WelcomeBack" << QByteArray("data-mdm-page=\"welcome\"");
        QTest::newRow("after sign-in") << "/Login/WelcomeBack" << QByteArray("data-mdm-page=\"welcome\"");
        QTest::newRow("push certificate")
            << "/PushCert" << QByteArray("href=\"/DownloadCSR.ashx?mode=slow\" target=\"_blank\"");
        QTest::newRow("unknown") << "/Elsewhere" << QByteArray("not found");
    }

    void servesTenantPages()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, marker);
        const Exchange exchange = get(m_site, QStringLiteral("acme.") + kDomain, path, 20000);
        QVERIFY(exchange.encrypted);
        QVERIFY2(exchange.body.contains(marker), exchange.head + exchange.body);
    }

    void refusesHostsOutsideTheCertificate()
    {
        QVERIFY(!get(m_site, QStringLiteral("acme.mdm.example.org"), QStringLiteral("/Welcome"), 5000).encrypted);
    }

    // Whole: everything announced arrives. Cut off: the connection closes short of the announced
    // length. Slow: the connection is still sending after a second.
    void deliversTheRequest_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("closed");

        QTest::newRow("whole") << "whole" << 20000 << qint64(1095) << true << false;
        QTest::newRow("cut off") << "cutoff" << 20000 << qint64(65536) << false << true;
        QTest::newRow("slow") << "slow" << 1000 << qint64(2048000) << false << false;
    }

    void deliversTheRequest()
    {
        QFETCH(QString, mode);
        QFETCH(int, waitMs);
        QFETCH(qint64, announced);
        QFETCH(bool, complete);
        QFETCH(bool, closed);

        const Exchange exchange
            = get(m_site, QStringLiteral("acme.") + kDomain, QStringLiteral("/DownloadCSR.ashx?mode=") + mode, waitMs);
        QVERIFY(exchange.encrypted);
        QVERIFY2(exchange.head.contains("Content-Disposition: attachment; filename*=UTF-8''MdmPushCertificate.csr"),
            exchange.head);
        QCOMPARE(exchange.announced, announced);
        QCOMPARE(exchange.complete(), complete);
        if (!complete) // a whole body may or may not have seen the close yet
            QCOMPARE(exchange.closed, closed);
        QVERIFY(!exchange.body.isEmpty());
    }
};

HALVARD_TEST_MAIN(TestMdmSite)
#include "test_mdmsite.moc"
