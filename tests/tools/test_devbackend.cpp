#include "devbackendfixture.h"

#include "support/processrunner.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>

namespace {

// What a request brought back. It keeps its defaults when the reply did not finish in time, and
// status 0 then fails the comparison with any expected HTTP status.
struct Fetched
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Fetches a path from the server at 127.0.0.1 as the browser asks for the console site.
Fetched fetch(quint16 port, const QString& pathAndQuery, const QByteArray& host = "site.localhost",
    const QByteArray& method = "GET")
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(pathAndQuery)));
    // The port belongs in the header as a browser would send it for a site on a non-default port,
    // e.g. "site.localhost:49152".
    request.setRawHeader("Host", host + ':' + QByteArray::number(port));
    // Takes the verb as text, so one helper serves GET and POST, including a verb that a route is
    // meant to refuse. The request has no body; everything travels in the query.
    QNetworkReply* reply = manager.sendCustomRequest(request, method);
    const bool finished = QTest::qWaitFor([reply] { return reply->isFinished(); }, TestSupport::scaledTimeout(20000));
    Fetched fetched;
    if (finished) {
        fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        fetched.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        fetched.body = reply->readAll();
    }
    // Deleted at once and not through deleteLater(): the manager that owns it ends with this
    // function, and the body has already been copied out.
    delete reply;
    return fetched;
}

// The clock of QElapsedTimer, which is the machine's monotonic clock, in milliseconds.
qint64 monotonicMs()
{
    QElapsedTimer now;
    now.start();
    // A freshly started timer's reference value is the clock reading itself, which makes it
    // comparable with times taken in another process on the same machine.
    return now.msecsSinceReference();
}

// Returns just the status, since the callers care whether a mark was taken (200) or refused. Both
// values go into the query unescaped, so they must be plain words or digits.
int postMark(quint16 port, const char* name, const char* signedIn)
{
    const QString path
        = QStringLiteral("/standin/mark?name=%1&signedIn=%2").arg(QLatin1String(name), QLatin1String(signedIn));
    return fetch(port, path, "site.localhost", "POST").status;
}

} // namespace

class TestDevBackend : public QObject
{
    Q_OBJECT

private:
    TestSupport::DevBackendFixture m_backend;

private slots:
    // A failure here makes Qt Test skip the remaining tests, so they may rely on the port being
    // known. The program's output serves as the failure message.
    void initTestCase() { QVERIFY2(m_backend.start(), qPrintable(m_backend.process().output())); }

    // Every route of the console site, with its status and what marks the page it serves.
    void servesConsoleSite_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("marker");

        QTest::newRow("home") << "/" << 200 << QByteArray("data-standin-page=\"home\"");
        QTest::newRow("home with a token") << "/?vrm-token=abc" << 200 << QByteArray("data-standin-page=\"home\"");
        QTest::newRow("logout") << "/oauth/logout" << 200 << QByteArray("data-standin-page=\"logout\"");
        QTest::newRow("editor") << "/editor" << 200 << QByteArray("data-standin-page=\"editor\"");
        QTest::newRow("file manager") << "/file-manager/0f8fad5b-d9cb-469f-a165-70867728950e" << 200
                                      << QByteArray("data-standin-page=\"file-manager\"");
        // The route takes a UUID only; the same prefix with another tail falls through to the 404
        // page.
        QTest::newRow("file manager, not a uuid") << "/file-manager/abc" << 404 << QByteArray("not found");
        // This row and the next pin two things: the path before the last segment is free, and the
        // letter case of that segment does not count.
        QTest::newRow("createsession anywhere, any case")
            << "/api/CreateSession?type=attended" << 200 << QByteArray("data-standin-page=\"createsession\"");
        QTest::newRow("createunattendedsession")
            << "/x/createunattendedsession" << 200 << QByteArray("data-standin-page=\"createsession\"");
        QTest::newRow("reporting") << "/xqzxreporting/reports/weekly" << 200
                                   << QByteArray("data-standin-page=\"reporting\"");
        QTest::newRow("quick reports, other case")
            << "/reports/QUICKREPORTS" << 200 << QByteArray("data-standin-page=\"reporting\"");
        QTest::newRow("sticky login") << "/app/ridivavappsetupstickylogin?vrm-token=t" << 200
                                      << QByteArray("data-standin-page=\"sticky-login\"");
        QTest::newRow("popup container") << "/popup-container.html" << 200
                                         << QByteArray("data-standin-page=\"popup-container\"");
        // The marker stops after the colon because the port that follows differs from run to run.
        // It shows that the frame is loaded from another host name, hence another origin.
        QTest::newRow("frames") << "/frames" << 200 << QByteArray("src=\"http://other.site.localhost:");
        QTest::newRow("status 200") << "/status/200" << 200 << QByteArray("data-standin-page=\"status\"");
        QTest::newRow("status 399") << "/status/399" << 399 << QByteArray("data-standin-page=\"status\"");
        QTest::newRow("status 400") << "/status/400" << 400 << QByteArray("data-standin-page=\"status\"");
        QTest::newRow("status 401") << "/status/401" << 401 << QByteArray("data-standin-page=\"status\"");
        // A page that was asked to answer 404 still carries the status marker, which tells it from
        // the "not found" answer of an unknown path or of /status/600.
        QTest::newRow("status 404") << "/status/404" << 404 << QByteArray("data-standin-page=\"status\"");
        QTest::newRow("status 500") << "/status/500" << 500 << QByteArray("data-standin-page=\"status\"");
        QTest::newRow("status out of range") << "/status/600" << 404 << QByteArray("not found");
        QTest::newRow("unknown path") << "/nothing/here" << 404 << QByteArray("not found");
        // The shared instance runs without --record-marks, so the route does not exist there at
        // all.
        QTest::newRow("no page marks unless recording") << "/standin/marks" << 404 << QByteArray("not found");
        QTest::newRow("page script") << "/standin/page.js" << 200 << QByteArray("window.__standin");
        QTest::newRow("action script") << "/standin/actions.js" << 200 << QByteArray("requestFullscreen");
        QTest::newRow("unknown action") << "/action/format-disk" << 404 << QByteArray("not found");
        // The row is named after the action, and the marker repeats that name with its closing
        // quote, so "audio" cannot be satisfied by the "audio-video" page.
        for (const char* action : { "open-tab", "open-window", "open-dialog", "open-background", "close", "fullscreen",
                 "audio", "video", "audio-video", "display", "alert", "confirm" }) {
            QTest::newRow(action) << QStringLiteral("/action/") + QLatin1String(action) << 200
                                  << QByteArray("data-standin-action=\"") + action + '"';
        }
    }

    void servesConsoleSite()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, marker);
        const Fetched fetched = fetch(m_backend.port(), path);
        QCOMPARE(fetched.status, status);
        QVERIFY2(fetched.body.contains(marker), fetched.body.constData());
        // Limited to rows with a page marker, because the table also holds scripts and "not found"
        // answers, whose content type is left open here.
        if (marker.startsWith("data-standin-page"))
            QVERIFY(fetched.contentType.startsWith("text/html"));
    }

    // The page names are written into the page as text, never as markup.
    void escapesRequestTextInPages()
    {
        // The text enters through the Host header, which the frames page uses for its frame
        // address. The leading quote and bracket would end the attribute and the tag if they were
        // copied as they are.
        const Fetched fetched = fetch(m_backend.port(), QStringLiteral("/frames"), "\"><script>x</script>");
        QCOMPARE(fetched.status, 200);
        QVERIFY(!fetched.body.contains("<script>x"));
    }

    void listensOnGivenPort()
    {
        QTcpServer probe;
        // Port 0 lets the system choose a number; closing the probe releases it for the back end
        // to take over.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        TestSupport::DevBackendFixture backend;
        QVERIFY2(
            backend.start({ QStringLiteral("--port"), QString::number(port) }), qPrintable(backend.process().output()));
        QCOMPARE(backend.port(), port);
        QCOMPARE(fetch(port, QStringLiteral("/")).status, 200);
    }

    // With a sign-in host, a browser without the console's token meets the identity page first; the
    // token starts the site's session, which the sign-out ends.
    void homeAsksForSignIn()
    {
        TestSupport::DevBackendFixture backend;
        QVERIFY(backend.start({ QStringLiteral("--sign-in-host"), QStringLiteral("identity.example.invalid") }));
        QNetworkAccessManager browser; // keeps the site's cookies between requests, as a browser does
        // Redirects must not be followed: the test looks at the 302 and its Location, and the
        // target host name does not resolve.
        browser.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        // Returns the status together with the redirect target, which is an empty URL for an
        // answer without a Location header.
        const auto get = [&](const QString& pathAndQuery) {
            QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(backend.port()).arg(pathAndQuery)));
            request.setRawHeader("Host", "site.localhost:" + QByteArray::number(backend.port()));
            QNetworkReply* reply = browser.get(request);
            (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, TestSupport::scaledTimeout(20000));
            // Deferred deletion, because the return statement below still reads from the reply.
            reply->deleteLater();
            return qMakePair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                reply->header(QNetworkRequest::LocationHeader).toUrl());
        };
        const auto firstVisit = get(QStringLiteral("/"));
        QCOMPARE(firstVisit.first, 302);
        QCOMPARE(firstVisit.second,
            QUrl(QStringLiteral("http://identity.example.invalid:%1/identity").arg(backend.port())));
        QCOMPARE(get(QStringLiteral("/editor")).first, 200); // other pages stay as they are
        // The visit with a token sets the session cookie in this manager, which is why the bare
        // "/" on the next line gives 200 where the first visit gave 302. After the logout it gives
        // 302 again.
        QCOMPARE(get(QStringLiteral("/?vrm-token=abc")).first, 200);
        QCOMPARE(get(QStringLiteral("/")).first, 200); // in session
        QCOMPARE(get(QStringLiteral("/oauth/logout")).first, 200);
        QCOMPARE(get(QStringLiteral("/")).first, 302);
        // Without the option the home page never asks.
        QCOMPARE(fetch(m_backend.port(), QStringLiteral("/")).status, 200);
    }

    // Asked to record marks, the back end has the home page report them, keeps each with its arrival
    // on the monotonic clock that every process here shares, gives them back in order and empties
    // the list on request; a request it cannot use keeps nothing.
    void recordsPageMarks()
    {
        TestSupport::DevBackendFixture backend;
        QVERIFY2(backend.start({ QStringLiteral("--record-marks") }), qPrintable(backend.process().output()));
        const quint16 port = backend.port();
        QVERIFY(fetch(port, QStringLiteral("/?vrm-token=t")).body.contains("data-standin-marks=\"1\""));
        // The same request to the instance without the option: the attribute that turns on
        // reporting must be missing.
        QVERIFY(!fetch(m_backend.port(), QStringLiteral("/?vrm-token=t")).body.contains("data-standin-marks"));

        // Each entry is a verb and a target split at the one space. In order: wrong verb, unknown
        // name, name missing, signedIn neither 0 nor 1, signedIn missing. That none of them was
        // stored shows later, when the list holds exactly two marks.
        for (const char* refused :
            { "GET /standin/mark?name=painted&signedIn=1", "POST /standin/mark?name=x&signedIn=1",
                "POST /standin/mark?signedIn=1", "POST /standin/mark?name=painted&signedIn=yes",
                "POST /standin/mark?name=painted" }) {
            const QList<QByteArray> request = QByteArray(refused).split(' ');
            const int status = fetch(port, QString::fromLatin1(request[1]), "site.localhost", request[0]).status;
            // Either code counts as a refusal, 405 for the wrong verb or 400 for a bad query; the
            // test does not tie an entry to one of them.
            QVERIFY2(status == 400 || status == 405, refused);
        }

        // Taken before the first and after the second mark, so the two arrival times must fall
        // between these readings.
        const qint64 before = monotonicMs();
        QCOMPARE(postMark(port, "painted", "0"), 200);
        QCOMPARE(postMark(port, "connected", "1"), 200);
        const qint64 after = monotonicMs();
        // With clear=1 the answer holds the marks collected so far and the list is emptied
        // afterwards, so reading and clearing take one request.
        const QJsonArray marks = QJsonDocument::fromJson(fetch(port, QStringLiteral("/standin/marks?clear=1")).body)
                                     [QStringLiteral("marks")]
                                         .toArray();
        QCOMPARE(marks.size(), 2);
        QCOMPARE(marks[0][QStringLiteral("name")].toString(), QStringLiteral("painted"));
        QCOMPARE(marks[0][QStringLiteral("signedIn")], QJsonValue(false));
        QCOMPARE(marks[1][QStringLiteral("name")].toString(), QStringLiteral("connected"));
        QCOMPARE(marks[1][QStringLiteral("signedIn")], QJsonValue(true));
        // JSON numbers arrive as doubles, which hold whole numbers exactly up to 2^53, far above
        // any millisecond count here.
        const qint64 first = qint64(marks[0][QStringLiteral("receivedMs")].toDouble());
        const qint64 second = qint64(marks[1][QStringLiteral("receivedMs")].toDouble());
        // Not strict, as both marks can arrive within the same millisecond.
        QVERIFY2(before <= first && first <= second && second <= after,
            qPrintable(QStringLiteral("%1 %2 %3 %4").arg(before).arg(first).arg(second).arg(after)));
        // Compared byte for byte, so this also fixes the form of an empty answer: the key stays,
        // with an empty array.
        QCOMPARE(fetch(port, QStringLiteral("/standin/marks")).body, QByteArray(R"({"marks":[]})"));

        // A page that keeps reporting cannot grow the list without end; emptying it makes room again.
        int status = 200;
        // Ends at the first answer other than 200. The bound of 2000 keeps the test finite:
        // without a limit in the back end the status would still be 200 and the check for 503
        // would fail.
        for (int sent = 0; status == 200 && sent < 2000; ++sent)
            status = postMark(port, "painted", "1");
        QCOMPARE(status, 503);
        QCOMPARE(fetch(port, QStringLiteral("/standin/marks?clear=1")).status, 200);
        QCOMPARE(postMark(port, "painted", "1"), 200);
    }

    void refusesUnusablePorts_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("not a number") << QStringLiteral("http") << 2;
        QTest::newRow("out of range") << QStringLiteral("70000") << 2;
        // The empty port is a placeholder; the test puts in the number of a port that it holds
        // itself. The exit codes tell the cases apart: 2 for an argument that is no port (70000 is
        // above 65535), 1 for a valid port that cannot be opened.
        QTest::newRow("in use") << QString() << 1;
    }

    void refusesUnusablePorts()
    {
        QFETCH(QString, port);
        QFETCH(int, exitCode);
        // Declared outside the branch so that it goes on listening until the back end has tried
        // the port and exited.
        QTcpServer occupant;
        if (port.isEmpty()) {
            QVERIFY(occupant.listen(QHostAddress::LocalHost, 0));
            port = QString::number(occupant.serverPort());
        }
        // Run directly and not through the fixture, whose start() succeeds only if an address is
        // printed, which is just what must not happen here.
        TestSupport::ProcessRunner backend(TestSupport::programPath(QStringLiteral("devbackend")));
        // Succeeds even for a bad port, since it only launches the process; the refusal shows in
        // the exit code.
        QVERIFY(backend.start({ QStringLiteral("--port"), port }));
        QVERIFY(backend.waitForFinished(20000));
        QCOMPARE(backend.exitCode(), exitCode);
        // Users of the program read the first line of standard output as its address, so a refused
        // start must leave that stream empty.
        QVERIFY(backend.standardOutput().isEmpty());
    }
};

HALVARD_TEST_MAIN(TestDevBackend)
#include "test_devbackend.moc"
