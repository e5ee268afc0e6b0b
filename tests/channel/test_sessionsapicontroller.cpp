/*
 * Drives SessionsApiController against local HTTP servers and compares the signals it emits, the
 * requests that arrive and what is logged. Before each test and data row init() stores a site, a
 * token and the endpoint of a newly started server. A test that sends then prepares a reply, calls
 * createSession() and, where the outcome matters, waits for the log line about the deleted reply
 * before comparing. The environment variable for developer mode and the application proxy are
 * shared by the whole process, so they have to be put back after use. The redirect rule and the
 * reply parser are also tested directly, without sending anything.
 */
#include "channel/sessionsapicontroller.h"
#include "core/redirectpolicy.h"

#include "core/appsettings.h"
#include "login/credentialstorage.h"
#include "login/proxyauthenticator.h"
#include "platform/dataprotection.h"

#include "signalrecorder.h"
#include "support/fakedialogfactory.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/squidproxy.h"
#include "support/testhttpserver.h"
#include "support/testmain.h"

#include <QNetworkProxy>
#include <QTemporaryDir>

using namespace TestSupport;

namespace {

// An unusual text, so that finding it in a log line can't be chance; the same holds for the reply
// secret and the proxy password.
const QString kToken = QStringLiteral("tok-Secret-4711");
// Placed in reply bodies, so that a log line or failure detail quoting a body gives itself away.
const QByteArray kReplySecret = "reply-body-secret-0815";
const QString kProxyUser = QStringLiteral("technician");
const QString kProxyPassword = QStringLiteral("proxy-pass-42");
// An allowed name that only the proxy resolves, to the loopback back end.
const QString kBackendHost = QStringLiteral("sessions.development.invalid");

// Switches developer mode on for one scope. A failed QVERIFY or QCOMPARE returns from the test at
// once, and the destructor still clears the variable then.
class DeveloperMode
{
public:
    DeveloperMode() { qputenv("HLVD_DEVELOPER_MODE", "1"); }
    ~DeveloperMode() { qunsetenv("HLVD_DEVELOPER_MODE"); }
};

// Tells whether at least count replies have been finished, by counting the matching log lines.
// Each search starts one past the last hit: with matches at 3 and 7, i becomes 3, 7 and then -1,
// so seen ends at 2. Tests compare the signals right after this turns true, so they rely on the
// signals being emitted before the line is logged.
bool replyHandled(const LogCapture& log, int count = 1)
{
    int seen = 0;
    for (int i = log.indexOf(QStringLiteral("deleting reply object:")); i >= 0;
         i = log.indexOf(QStringLiteral("deleting reply object:"), i + 1))
        ++seen;
    return seen >= count;
}

} // namespace

// Needed to carry these types through QVariant in the data tables. The macro has to stand outside
// any namespace, hence its place after the unnamed one.
Q_DECLARE_METATYPE(TestSupport::HttpResponse)
Q_DECLARE_METATYPE(QList<TestSupport::FakeDialogFactory::Answer>)

class TestSessionsApiController : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so every row opens the same settings.ini. Values that a
    // test changes, such as an emptied token, have to be written again in init().
    QTemporaryDir m_dir;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<TestHttpServer> m_server;

    // toString() keeps user information, which the row with "user:pw@" depends on, and turns an
    // empty URL into an empty string.
    void useEndpoint(const QUrl& url) { m_settings->sessionsApiEndpointUrl.setValue(url.toString()); }

    // A failed QVERIFY returns from this helper only, not from the test that called it, so the
    // tests call it as their last step.
    void assertNothingSecretLogged(const LogCapture& log)
    {
        for (const QString& line : log.messages()) {
            QVERIFY2(!line.contains(kToken), qPrintable(line));
            QVERIFY2(!line.contains(QString::fromLatin1(kReplySecret)), qPrintable(line));
            QVERIFY2(!line.contains(kProxyPassword), qPrintable(line));
        }
    }

private slots:
    void init()
    {
        m_settings = std::make_unique<AppSettings>(m_dir.filePath(QStringLiteral("settings.ini")));
        m_settings->site.setValue(QStringLiteral("https://console.development.invalid"));
        m_settings->accessToken.setValue(kToken);
        m_server = std::make_unique<TestHttpServer>();
        // If this fails, Qt Test skips the test function. The port is known only after listen(),
        // so the endpoint is set afterwards.
        QVERIFY(m_server->listen());
        // Loopback is an allowed host in developer mode only, which the tests switch on where they send.
        useEndpoint(QUrl(QStringLiteral("http://localhost:%1/api/v1/sessions").arg(m_server->port())));
    }

    void cleanup()
    {
        // The proxy test sets a proxy for the whole process; left in place, it would send the next
        // row's requests to a squid that has already gone.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        m_server.reset();
        m_settings.reset();
    }

    void missingSettingsSendNothing_data()
    {
        QTest::addColumn<bool>("emptySite");
        QTest::addColumn<bool>("emptyToken");
        QTest::addColumn<QStringList>("expectedSignals");
        // A missing token asks for a sign-in first and then reports the failure, in that order.
        QTest::newRow("empty token") << false << true
                                     << QStringList { "authenticationRequired", "sessionCreationFailed" };
        QTest::newRow("empty site") << true << false << QStringList { "sessionCreationFailed" };
        // The same single signal as for the empty site alone: with no site, a missing token no
        // longer leads to a sign-in request.
        QTest::newRow("both empty") << true << true << QStringList { "sessionCreationFailed" };
    }

    void missingSettingsSendNothing()
    {
        QFETCH(bool, emptySite);
        QFETCH(bool, emptyToken);
        QFETCH(QStringList, expectedSignals);
        // Makes the loopback endpoint acceptable, so that the empty setting is the only reason
        // left to refuse.
        DeveloperMode developer;
        if (emptySite)
            m_settings->site.setValue(QString());
        if (emptyToken)
            m_settings->accessToken.setValue(QString());
        SessionsApiController controller(m_settings.get(), nullptr);
        SignalRecorder recorder(&controller);
        QVERIFY(!controller.createSession(SessionsApiController::SessionType::Attended));
        // Gives queued signals and a request sent by mistake a chance to show up before the
        // comparisons.
        QCoreApplication::processEvents();
        QCOMPARE(recorder.emitted(), expectedSignals);
        QCOMPARE(m_server->requestCount(), 0);
    }

    void requestCarriesExactHeadersAndBody_data()
    {
        QTest::addColumn<SessionsApiController::SessionType>("type");
        QTest::addColumn<QByteArray>("body");
        // The body is compared byte for byte, so key order and the absence of spaces count. The
        // two session types differ in supportType as well: desktop here, mobile for the camera
        // share.
        QTest::newRow("attended")
            << SessionsApiController::SessionType::Attended
            << QByteArray(
                   "{\"sessionType\":\"Attended\",\"sourceApp\":\"RidivavZeruvev\",\"supportType\":\"desktop\"}");
        QTest::newRow("camera share")
            << SessionsApiController::SessionType::CameraShare
            << QByteArray(
                   "{\"sessionType\":\"CameraShare\",\"sourceApp\":\"RidivavZeruvev\",\"supportType\":\"mobile\"}");
    }

    void requestCarriesExactHeadersAndBody()
    {
        QFETCH(SessionsApiController::SessionType, type);
        QFETCH(QByteArray, body);
        DeveloperMode developer;
        m_server->enqueue(HttpResponse::json("{\"sessionId\":\"abc\"}"));
        SessionsApiController controller(m_settings.get(), nullptr);
        QVERIFY(controller.createSession(type));
        // Waits for the request to arrive, not for the reply to be read, since only what was sent
        // matters here.
        QVERIFY(m_server->waitForRequests(1, TestSupport::scaledTimeout(10000)));
        const HttpRequest request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path(), QStringLiteral("/api/v1/sessions"));
        QCOMPARE(request.header("Content-Type"), QByteArray("text/json"));
        QCOMPARE(request.header("Authorization"), "Bearer " + kToken.toUtf8());
        QCOMPARE(request.body, body);
        // Checks the length of the table's own text: six quoted strings of 13, 10, 11, 16, 13 and
        // 9 characters make 72, and two braces, three colons and two commas bring it to 79.
        if (type == SessionsApiController::SessionType::Attended)
            QCOMPARE(body.size(), 79);
        bool lowerCaseAccept = false;
        // Walks the raw headers to compare the name in its exact case, so "Accept" would not
        // count. The assignment binds last, so name and value have to match in the same header.
        for (const auto& [name, value] : request.headers)
            lowerCaseAccept |= name == "accept" && value == "application/json";
        QVERIFY(lowerCaseAccept);
    }

    void repliesDecideWhatIsEmitted_data()
    {
        QTest::addColumn<HttpResponse>("response");
        QTest::addColumn<QStringList>("expectedSignals");
        QTest::addColumn<QString>("warning");
        const QByteArray secret = kReplySecret;
        // The two 401 rows expect the same signals, so the result must not depend on whether the
        // server sends a WWW-Authenticate header.
        HttpResponse challenge = HttpResponse::text("denied " + secret, 401);
        challenge.headers << qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer realm=\"sessions\""));
        // No usable answer comes from this one; the transfer timeout set in the test ends the
        // request.
        HttpResponse stall;
        stall.stall = true;
        QTest::newRow("session id") << HttpResponse::json("{\"sessionId\":\"abc\",\"note\":\"" + secret + "\"}")
                                    << QStringList { "sessionCreated" } << QString();
        // A number is not converted to text: 42 fails in the same way as an absent id.
        QTest::newRow("numeric id") << HttpResponse::json("{\"sessionId\":42,\"note\":\"" + secret + "\"}")
                                    << QStringList { "sessionCreationFailed" }
                                    << "session created, but could not read Session ID";
        QTest::newRow("no id") << HttpResponse::json("{\"id\":\"" + secret + "\"}")
                               << QStringList { "sessionCreationFailed" }
                               << "session created, but could not read Session ID";
        QTest::newRow("not JSON") << HttpResponse::text("<html>" + secret + "</html>")
                                  << QStringList { "sessionCreationFailed" }
                                  << "session created, but could not parse response";
        QTest::newRow("401 with a challenge")
            << challenge << QStringList { "authenticationRequired", "sessionCreationFailed" } << QString();
        QTest::newRow("401 without a challenge")
            << HttpResponse::text(secret, 401) << QStringList { "authenticationRequired", "sessionCreationFailed" }
            << QString();
        QTest::newRow("500") << HttpResponse::text(secret, 500) << QStringList { "sessionCreationFailed" } << QString();
        QTest::newRow("stall") << stall << QStringList { "sessionCreationFailed" } << QString();
    }

    void repliesDecideWhatIsEmitted()
    {
        QFETCH(HttpResponse, response);
        QFETCH(QStringList, expectedSignals);
        QFETCH(QString, warning);
        DeveloperMode developer;
        m_server->enqueue(response);
        SessionsApiController controller(m_settings.get(), nullptr);
        // Keeps the stall row short: it ends after half a second, well inside the 20 second wait
        // below.
        controller.setTransferTimeout(500);
        SignalRecorder recorder(&controller);
        // Has to exist before the request is sent, because the wait below looks for a line logged
        // during it.
        LogCapture log;
        QVERIFY(controller.createSession(SessionsApiController::SessionType::Attended));
        QTRY_VERIFY_WITH_TIMEOUT(replyHandled(log), TestSupport::scaledTimeout(20000));
        // Compares the whole list, so a signal emitted twice or in another order fails as well.
        QCOMPARE(recorder.emitted(), expectedSignals);
        if (expectedSignals == QStringList { "sessionCreated" })
            QCOMPARE(recorder.arguments("sessionCreated").first().toString(), QStringLiteral("abc"));
        // A failure says what kind it is; only an error status or a network error carries a detail.
        if (expectedSignals.contains(QStringLiteral("sessionCreationFailed"))) {
            using F = SessionsApiController::Failure;
            // The arguments of the failure signal: the kind at index 0, the detail text at index
            // 1.
            const QList<QVariant> failed = recorder.arguments(QStringLiteral("sessionCreationFailed"));
            const auto failure = failed.at(0).value<F>();
            const QString tag = QString::fromLatin1(QTest::currentDataTag());
            // The expected kind comes from the row's name: "401..." gives NotSignedIn, "500" and
            // "stall" give Unreachable, and the three rows with an unusable body fall through to
            // BadReply. Renaming a row can therefore change what it expects.
            const F expected = tag.startsWith(QLatin1String("401"))              ? F::NotSignedIn
                : (tag == QLatin1String("500") || tag == QLatin1String("stall")) ? F::Unreachable
                                                                                 : F::BadReply;
            QCOMPARE(failure, expected);
            // Both sides are true or both false: for "500" the detail is not empty and the kind is
            // Unreachable, so false equals false; for "no id" both are true.
            QCOMPARE(failed.at(1).toString().isEmpty(), failure != F::Unreachable);
            // The detail leaves the controller through the signal, so the log check at the end
            // would not see a reply body in it.
            QVERIFY(!failed.at(1).toString().contains(QString::fromLatin1(kReplySecret)));
        }
        if (!warning.isEmpty())
            QVERIFY(log.contains(warning));
        assertNothingSecretLogged(log);
    }

    void refusedEndpointsSendNothing_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("developerMode");
        // The host is an allowed one, so the scheme is what gets this refused.
        QTest::newRow("http outside developer mode") << "http://sessions.development.invalid/api" << false;
        QTest::newRow("localhost outside developer mode") << "https://localhost:%1/api" << false;
        QTest::newRow("foreign host") << "https://sessions.example.com/api" << true;
        // Ends with "development.invalid" but without a dot before it, so it is a different domain
        // and not a subdomain.
        QTest::newRow("look-alike label") << "https://evildevelopment.invalid/api" << true;
        // Here the allowed name stands at the front, where a search for it anywhere in the host
        // would be fooled.
        QTest::newRow("allowed name inside a foreign host") << "https://development.invalid.example.com/api" << true;
        // Developer mode is on, so localhost itself is no obstacle; the user name and password in
        // the URL are.
        QTest::newRow("user info") << "https://user:pw@localhost:%1/api" << true;
        QTest::newRow("other scheme") << "ftp://localhost:%1/api" << true;
        QTest::newRow("empty") << "" << true;
    }

    void refusedEndpointsSendNothing()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, developerMode);
        if (developerMode)
            qputenv("HLVD_DEVELOPER_MODE", "1");
        // arg() warns when the text has no placeholder, so the port is filled in only where the
        // row has a %1.
        useEndpoint(QUrl(endpoint.contains(QLatin1String("%1")) ? endpoint.arg(m_server->port()) : endpoint));
        SessionsApiController controller(m_settings.get(), nullptr);
        SignalRecorder recorder(&controller);
        LogCapture log;
        // The result is kept and checked later, so that the variable is cleared before a failing
        // check can leave the function.
        const bool sent = controller.createSession(SessionsApiController::SessionType::Attended);
        qunsetenv("HLVD_DEVELOPER_MODE");
        QVERIFY(!sent);
        QVERIFY(log.contains(QStringLiteral("session creation aborted, the sessions endpoint is not allowed")));
        QCoreApplication::processEvents();
        QCOMPARE(recorder.emitted(), QStringList { "sessionCreationFailed" });
        QCOMPARE(m_server->requestCount(), 0);
        assertNothingSecretLogged(log);
    }

    // A redirect from the allowed endpoint is followed only to an allowed host, checked at every hop;
    // a host that is not allowed receives nothing, neither the token nor the body.
    void redirectsReachOnlyAllowedHosts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("firstHop"); // where the endpoint redirects; %1 the second server's port
        QTest::addColumn<QString>("secondHop"); // where the second server redirects, if anywhere; %1 the third's
        QTest::addColumn<int>("reachedServers"); // beyond the endpoint
        // Both addresses lead to this machine, but only the name localhost is allowed. A redirect
        // that was wrongly followed would therefore reach a live server and show in its request
        // count.
        const QString other = QStringLiteral("http://127.0.0.1:%1/api/v1/sessions");
        const QString allowed = QStringLiteral("http://localhost:%1/api/v1/sessions");
        QTest::newRow("302 to another host") << 302 << other << QString() << 0;
        QTest::newRow("307 to another host") << 307 << other << QString() << 0;
        QTest::newRow("308 to another host") << 308 << other << QString() << 0;
        QTest::newRow("307 with user information")
            << 307 << QStringLiteral("http://user:pw@localhost:%1/api/v1/sessions") << QString() << 0;
        // The first hop is fine and the second is not, so the second server gets a request and the
        // third gets none. A check of the first hop alone would fail this row.
        QTest::newRow("307 to an allowed host, then to another") << 307 << allowed << other << 1;
        QTest::newRow("308 to an allowed host") << 308 << allowed << QString() << 1;
    }

    void redirectsReachOnlyAllowedHosts()
    {
        QFETCH(int, status);
        QFETCH(QString, firstHop);
        QFETCH(QString, secondHop);
        QFETCH(int, reachedServers);
        DeveloperMode developer;
        TestHttpServer second;
        TestHttpServer third;
        QVERIFY(second.listen());
        QVERIFY(third.listen());
        // Builds a redirect to the given address; both hops of a row use the same status.
        const auto redirect = [status](const QString& to) {
            HttpResponse response = HttpResponse::text("moved", status);
            response.headers << qMakePair(QByteArray("Location"), to.toUtf8());
            return response;
        };
        m_server->enqueue(redirect(firstHop.arg(second.port())));
        if (!secondHop.isEmpty())
            second.enqueue(redirect(secondHop.arg(third.port())));
        // In the row with two hops this server has a queued redirect as well, and the expected
        // result needs that redirect to be sent before the handler is asked.
        second.setHandler([](const HttpRequest&) { return HttpResponse::json("{\"sessionId\":\"moved\"}"); });
        // If this server were reached, its valid session id would also turn the expected failure
        // signal into a success.
        third.setHandler([](const HttpRequest&) { return HttpResponse::json("{\"sessionId\":\"stolen\"}"); });

        SessionsApiController controller(m_settings.get(), nullptr);
        SignalRecorder recorder(&controller);
        LogCapture log;
        QVERIFY(controller.createSession(SessionsApiController::SessionType::Attended));
        QTRY_VERIFY_WITH_TIMEOUT(replyHandled(log), TestSupport::scaledTimeout(20000));
        // One request only: a refused redirect must not make the controller try the endpoint
        // again.
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(second.requestCount(), reachedServers >= 1 ? 1 : 0);
        QCOMPARE(third.requestCount(), 0);
        // The rows that get here use 307 or 308, which keep the method and the body, so the second
        // request can be compared with the first.
        if (reachedServers >= 1) {
            // An allowed host gets what the endpoint would have got.
            QCOMPARE(second.requests().first().header("Authorization"), "Bearer " + kToken.toUtf8());
            QCOMPARE(second.requests().first().body, m_server->requests().first().body);
        }
        // Refused if the first hop led nowhere, or if there was a second hop, which always points
        // to the other host. For "308 to an allowed host" both parts are false, and a created
        // session is expected.
        const bool refused = reachedServers == 0 || !secondHop.isEmpty();
        // A refused hop is a failed creation, told as any other.
        QCOMPARE(
            recorder.emitted(), refused ? QStringList { "sessionCreationFailed" } : QStringList { "sessionCreated" });
        QCOMPARE(
            log.contains(QStringLiteral("Refusing a redirect to an address that may not receive the token")), refused);
        assertNothingSecretLogged(log);
    }

    // The rule of each hop, for both clients that send a bearer token.
    void redirectRule_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("developerMode");
        QTest::addColumn<bool>("allowed");
        const QString site = QStringLiteral("https://sessions.development.invalid/api");
        // A change of host is fine as long as the new one is allowed too, here even outside
        // developer mode.
        QTest::newRow("https to an allowed host") << site << "https://api.stage.invalid/v2" << false << true;
        QTest::newRow("https to a foreign host") << site << "https://sessions.example.com/api" << false << false;
        QTest::newRow("https to a look-alike") << site << "https://evildevelopment.invalid/api" << false << false;
        // Developer mode permits http to http, as the next row shows, but not a step down from
        // https.
        QTest::newRow("https to http, allowed host")
            << site << "http://sessions.development.invalid/api" << true << false;
        QTest::newRow("http to http in developer mode") << "http://localhost:1/a"
                                                        << "http://localhost:2/b" << true << true;
        QTest::newRow("http to http outside developer mode")
            << "http://sessions.development.invalid/a"
            << "http://sessions.development.invalid/b" << false << false;
        QTest::newRow("user information") << site << "https://u:p@sessions.development.invalid/api" << false << false;
        // A relative target has neither scheme nor host and is refused as it stands; it is not
        // resolved against the address it came from.
        QTest::newRow("relative") << site << "/elsewhere" << false << false;
        QTest::newRow("other scheme") << site << "ftp://sessions.development.invalid/api" << true << false;
    }

    void redirectRule()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, developerMode);
        QFETCH(bool, allowed);
        // A guard declared inside the if would be gone before the check below. The optional holds
        // it to the end of the function, and only for the rows that want it.
        std::optional<DeveloperMode> developer;
        if (developerMode)
            developer.emplace();
        // The test for allowed hosts is passed in as a function, so the rule for a hop uses the
        // same check as the endpoint itself.
        QCOMPARE(
            RedirectPolicy::isAllowed(QUrl(from), QUrl(to), &SessionsApiController::isAllowedEndpoint),
            allowed);
    }

    void proxyChallengesGoThroughTheBroker_data()
    {
        QTest::addColumn<QString>("stored");
        // The answers the dialog will give, and by their number also how often it is expected to
        // appear.
        QTest::addColumn<QList<FakeDialogFactory::Answer>>("answers");
        QTest::addColumn<bool>("created");
        QTest::addColumn<QString>("prefilledUser");
        QTest::newRow("nothing stored, OK")
            << QString() << QList<FakeDialogFactory::Answer> { { true, kProxyUser, kProxyPassword, {} } } << true
            << QString();
        // With no answers prepared, any dialog at all fails the row.
        QTest::newRow("stored credentials are right")
            << kProxyPassword << QList<FakeDialogFactory::Answer> {} << true << QString();
        // The stored user name is offered again in the dialog, though the stored password was
        // rejected.
        QTest::newRow("stored credentials are wrong: used once, then the dialog")
            << "wrong-password" << QList<FakeDialogFactory::Answer> { { true, kProxyUser, kProxyPassword, {} } } << true
            << kProxyUser;
        QTest::newRow("cancel") << QString() << QList<FakeDialogFactory::Answer> { { false, {}, {}, {} } } << false
                                << QString();
    }

    // The real proxy: squid with basic authentication, set as the application proxy.
    void proxyChallengesGoThroughTheBroker()
    {
        QFETCH(QString, stored);
        QFETCH(QList<FakeDialogFactory::Answer>, answers);
        QFETCH(bool, created);
        QFETCH(QString, prefilledUser);
        QString why;
        // Without a usable squid the row is reported as skipped, with the reason.
        if (!SquidProxy::available(&why))
            QSKIP(qPrintable(why));
        SquidProxy squid;
        squid.addUser(kProxyUser, kProxyPassword);
        squid.mapToLoopback(kBackendHost);
        QVERIFY2(squid.start(&why), qPrintable(why));
        // Applies to the whole process and is undone in cleanup().
        QNetworkProxy::setApplicationProxy(squid.proxy());
        DeveloperMode developer;
        // The .invalid domain does not exist in public DNS, so a request that went around the
        // proxy would not find the server.
        useEndpoint(QUrl(QStringLiteral("http://%1:%2/api/v1/sessions").arg(kBackendHost).arg(m_server->port())));
        m_server->setHandler([](const HttpRequest&) { return HttpResponse::json("{\"sessionId\":\"via-proxy\"}"); });

        CredentialStorage storage;
        // Each row gets a folder of its own, such as "sealed-cancel", so credentials saved by one
        // row are not found by the next. It is set before anything is written or loaded.
        storage.store().setSealedFolder(
            m_dir.filePath(QStringLiteral("sealed-%1").arg(QTest::currentDataTag()).replace(' ', '_')));
        if (!stored.isEmpty())
            QVERIFY(
                storage.write(ProxyAuthenticator::kCredentialsKey, kProxyUser.toStdWString(), stored.toStdWString()));
        FakeDialogFactory dialogs;
        dialogs.answers = answers;
        // The broker gets plain pointers to the storage and the dialogs, so both are declared
        // before it and outlive it.
        auto broker = std::make_shared<ProxyAuthenticator>(&storage, &dialogs, nullptr);
        // Comes after the write above, or the stored credentials of the row would not be picked
        // up.
        broker->loadStoredCredentials();

        LogCapture log;
        SessionsApiController first(m_settings.get(), broker.get());
        SignalRecorder recorder(&first);
        QVERIFY(first.createSession(SessionsApiController::SessionType::Attended));
        QTRY_VERIFY_WITH_TIMEOUT(replyHandled(log), TestSupport::scaledTimeout(30000));
        QCOMPARE(recorder.emitted(), QStringList { created ? "sessionCreated" : "sessionCreationFailed" });
        // Covers both directions: no dialog when the stored password works, and exactly one when
        // it is wrong or absent.
        QCOMPARE(dialogs.shown.size(), answers.size());
        if (!dialogs.shown.isEmpty()) {
            // The dialog has to name the proxy that asks for the password, not the back end the
            // request is meant for.
            QCOMPARE(dialogs.shown[0].host, QStringLiteral("127.0.0.1"));
            QCOMPARE(dialogs.shown[0].port, int(squid.port()));
            QCOMPARE(dialogs.shown[0].realm, squid.realm());
            QCOMPARE(dialogs.shown[0].user, prefilledUser);
        }
        // After a cancel the proxy lets nothing through, so the back end sees no request at all.
        QCOMPARE(m_server->requestCount(), created ? 1 : 0);
        // Squid adds this header when it forwards a request, which proves that the request took
        // the way through the proxy.
        if (created)
            QVERIFY(m_server->requests().first().header("Via").contains("squid"));

        // Another client of the broker asks nothing once the credentials are known.
        if (created) {
            SessionsApiController second(m_settings.get(), broker.get());
            SignalRecorder secondRecorder(&second);
            QVERIFY(second.createSession(SessionsApiController::SessionType::CameraShare));
            // The log still holds the line from the first controller, so waiting for one line
            // would succeed at once; the second line belongs to this request.
            QTRY_VERIFY_WITH_TIMEOUT(replyHandled(log, 2), TestSupport::scaledTimeout(30000));
            QCOMPARE(secondRecorder.emitted(), QStringList { "sessionCreated" });
            QCOMPARE(dialogs.shown.size(), answers.size());
            std::wstring user, password;
            // Reads back what the storage holds at the end: in the row that began with
            // "wrong-password", the password from the dialog must have replaced it.
            QVERIFY(storage.read(ProxyAuthenticator::kCredentialsKey, user, password));
            QCOMPARE(QString::fromStdWString(password), kProxyPassword);
        }
        assertNothingSecretLogged(log);
    }

    void readReplyTakesOnlyAStringId_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Carried as an int, so the enum needs no metatype declaration; the test casts the real
        // outcome in the same way.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("id");
        using O = SessionsApiController::Reply::Outcome;
        QTest::newRow("string") << QByteArray("{\"sessionId\":\"s-1\"}") << int(O::Created) << "s-1";
        // The key is there but its value is no string, which counts as having no id.
        QTest::newRow("null") << QByteArray("{\"sessionId\":null}") << int(O::NoSessionId) << "";
        // Valid JSON, but an array at the top and not an object, so it is told apart from text
        // that can't be parsed.
        QTest::newRow("array document") << QByteArray("[\"sessionId\"]") << int(O::NoSessionId) << "";
        // Zero bytes are not a JSON document, so this is NotJson and not NoSessionId.
        QTest::newRow("empty body") << QByteArray() << int(O::NotJson) << "";
    }

    void readReplyTakesOnlyAStringId()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, outcome);
        QFETCH(QString, id);
        // Called on the class itself, so the parsing is checked without a controller or a request.
        const SessionsApiController::Reply reply = SessionsApiController::readReply(body);
        QCOMPARE(int(reply.outcome), outcome);
        QCOMPARE(reply.sessionId, id);
    }
};

HALVARD_TEST_MAIN(TestSessionsApiController)
#include "test_sessionsapicontroller.moc"
