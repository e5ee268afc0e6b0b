/*
 * Posts multipart forms to the back end's dump route and checks both the answer and what lands on
 * disk. The token and the storage directory reach the program through its environment, which
 * initTestCase() fills before the start. Each row then compares the number of stored files before
 * and after its upload.
 */
#include "devbackendfixture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

// The stand-in's dump upload route, as the crash handler's upload meets it.
class TestDevBackendDumps : public QObject
{
    Q_OBJECT

private:
    TestSupport::DevBackendFixture m_backend;
    QTemporaryDir m_store;

    // Returns the HTTP status, or -1 on a timeout, which no row expects. Without a dump the same
    // body is sent as a field named "version", so only the part's name and file name differ.
    int post(const QString& query, bool withDump)
    {
        auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       withDump ? QByteArray("form-data; name=\"dump\"; filename=\"a.dmp\"")
                                : QByteArray("form-data; name=\"version\""));
        part.setBody("HLVD-DUMP 1\nversion=1.0.0.1\n");
        multiPart->append(part);
        QNetworkAccessManager manager;
        QUrl url(QStringLiteral("http://127.0.0.1:%1/api/dump").arg(m_backend.port()));
        url.setQuery(query);
        QNetworkReply* reply = manager.post(QNetworkRequest(url), multiPart);
        // The form must live until it has been sent; as a child of the reply it is deleted along
        // with it.
        multiPart->setParent(reply);
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, TestSupport::scaledTimeout(30000)))
            return -1;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        return status;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_store.isValid());
        // A process receives its environment at launch, so both values have to be in place before
        // start().
        m_backend.process().environment().insert(QStringLiteral("HLVD_DEVBACKEND_DUMP_TOKEN"), QStringLiteral("a.b.c"));
        m_backend.process().environment().insert(QStringLiteral("HLVD_DEVBACKEND_DUMP_DIR"), m_store.path());
        QVERIFY(m_backend.start());
    }

    void acceptsOnlyAuthorisedDumps_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("withDump");
        QTest::addColumn<int>("status");
        QTest::newRow("accepted") << "token=a.b.c" << true << 200;
        QTest::newRow("wrong token") << "token=x.y.z" << true << 401;
        // An absent token is answered like a wrong one, with 401; 400 is for an authorised upload
        // that lacks the dump part.
        QTest::newRow("no token") << "" << true << 401;
        QTest::newRow("no dump part") << "token=a.b.c" << false << 400;
    }
    void acceptsOnlyAuthorisedDumps()
    {
        QFETCH(QString, query);
        QFETCH(bool, withDump);
        QFETCH(int, status);
        // Counted afresh for each row, because the file of the accepted upload stays in the store
        // while the later rows run.
        const int before = int(QDir(m_store.path()).entryList(QDir::Files).size());
        QCOMPARE(post(query, withDump), status);
        // Exactly one new file for a 200 and none otherwise, so a refused upload must not leave a
        // partial file behind.
        QCOMPARE(int(QDir(m_store.path()).entryList(QDir::Files).size()), before + (status == 200 ? 1 : 0));
    }
};

HALVARD_TEST_MAIN(TestDevBackendDumps)
#include "test_devbackenddumps.moc"
