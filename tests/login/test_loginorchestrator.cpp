#include "login/loginorchestrator.h"

#include "core/appsettings.h"
#include "core/logratelimiter.h"
#include "core/redirectpolicy.h"
#include "devbackendfixture.h"
#include "login/credentialstorage.h"
#include "login/loginreplyhandler.h"
#include "login/proxyauthenticator.h"
#include "platform/dataprotection.h"
#include "support/fakedialogfactory.h"
#include "support/freeports.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/squidproxy.h"
#include "support/testhttpserver.h"
#include "support/testmain.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kClientId = QStringLiteral("6f1d2c3b-7a8e-4f90-b1c2-d3e4f5a6b7c8");
const QString kExchangePath = QStringLiteral("/api/token/agent/exchange-vrm-token");
// Only a guard against a hang: every wait ends as soon as its state is there.
const int kWait = TestSupport::scaledTimeout(20000);

QUrl redirectUri(const QUrl& authorizePage)
{
    return QUrl(QUrlQuery(authorizePage).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
}

// The answer to a request written whole on a new connection to the listener, once it has closed.
QByteArray exchangeOnListener(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(kWait))
        return "not connected";
    socket.write(request);
    QByteArray answer;
    const bool closed = QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        kWait);
    return closed ? answer + socket.readAll() : QByteArray("not closed");
}

// Waits as QTest::qWaitFor does, but in an event loop of its own that never pauses, as the program's does:
// a listener under a flood of connections must keep up with it.
bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

// Another local process at full speed: threads that open non-blocking connections to a port as fast as they
// can, never sending a byte, and keep the newest of them open.
class ConnectionFlood
{
public:
    ConnectionFlood(quint16 port, int threads, std::size_t keep)
    {
        m_lifetime.start();
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this, port, keep] { run(port, keep); });
    }
    ~ConnectionFlood()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    quint64 attempts() const { return m_attempts; }
    // A flood that outlives what the test waits for: a listener that loses to it does not hold the test.
    bool ranOut() const { return m_lifetime.hasExpired(kLifetimeMs); }

private:
    void run(quint16 port, std::size_t keep)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::deque<int> open;
        const auto closeOldest = [&] {
            // Reset rather than closed: no local port waits out its time, so the flood never runs dry of them.
            const linger reset { 1, 0 };
            ::setsockopt(open.front(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(open.front());
            open.pop_front();
        };
        while (!m_stop && !ranOut()) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                if (!open.empty())
                    closeOldest();
                continue;
            }
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            ++m_attempts;
            open.push_back(fd);
            if (open.size() > keep)
                closeOldest();
        }
        while (!open.empty())
            closeOldest();
    }

    static inline const qint64 kLifetimeMs = 3 * qint64(kWait);
    QElapsedTimer m_lifetime;
    std::atomic<bool> m_stop { false };
    std::atomic<quint64> m_attempts { 0 };
    std::vector<std::thread> m_threads;
};

} // namespace

// Runs an action once, at the moment a given line is logged: a seam into the middle of a sign-in.
class OnLogLine
{
public:
    OnLogLine(const QString& line, std::function<void()> action)
    {
        s_line = line;
        s_action = std::move(action);
        s_previous = qInstallMessageHandler(&OnLogLine::handler);
    }
    ~OnLogLine()
    {
        qInstallMessageHandler(s_previous);
        s_action = nullptr;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_action && message == s_line)
            std::exchange(s_action, nullptr)();
        s_previous(type, context, message);
    }

    static inline QString s_line;
    static inline std::function<void()> s_action;
    static inline QtMessageHandler s_previous = nullptr;
};

// Stands in for the system browser: it opens the authorization page of the stand-in identity
// provider and follows its redirect to the console's loopback listener, as a browser does.
class Browser : public QObject
{
    Q_OBJECT

public:
    Browser() { m_manager.setProxy(QNetworkProxy::NoProxy); }

    QList<QUrl> opened;
    bool follow = true;
    // Drops "minLoa" from the authorization page's address, as a provider that ignores it would.
    bool dropMinLoa = false;
    // Reaches the identity provider on loopback, past the proxy that the console uses.
    bool direct = false;
    // Reaches the identity provider at this port, by a route of its own (a proxy, its own settings).
    quint16 ownRoutePort = 0;
    QList<QUrl> redirects;
    QList<int> pageStatus;
    QByteArray lastPage;

public slots:
    void openUrl(const QUrl& url)
    {
        opened << url;
        if (!follow)
            return;
        QUrl target = url;
        if (dropMinLoa) {
            QUrlQuery query(target);
            query.removeAllQueryItems(QStringLiteral("minLoa"));
            target.setQuery(query);
        }
        if (direct)
            target.setHost(QStringLiteral("127.0.0.1"));
        if (ownRoutePort)
            target.setPort(ownRoutePort);
        QNetworkRequest request(target);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = m_manager.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            const QUrl location(QString::fromLatin1(reply->rawHeader("Location")), QUrl::StrictMode);
            if (!location.isValid())
                return;
            redirects << location;
            QNetworkReply* back = m_manager.get(QNetworkRequest(location));
            connect(back, &QNetworkReply::finished, this, [this, back] {
                back->deleteLater();
                lastPage = back->readAll();
                pageStatus << back->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            });
        });
    }

private:
    QNetworkAccessManager m_manager;
};

// The sign-in against the real stand-in identity provider and token exchange.
class TestLoginOrchestrator : public QObject
{
    Q_OBJECT

private:
    TestSupport::DevBackendFixture m_backend;
    QNetworkAccessManager m_manager;
    QTemporaryDir m_dir;
    Browser m_browser;
    std::unique_ptr<AppSettings> m_settings;
    QString m_secret;
    QDateTime m_now;
    QList<quint16> m_ports;

    QString settingsPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_backend.port()); }

    void configure(const QString& query)
    {
        QNetworkReply* reply = m_manager.get(QNetworkRequest(QUrl(base() + QStringLiteral("/oauth/standin?") + query)));
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, kWait));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        delete reply;
    }

    LoginEnvironment standIn(const QString& secret, const QString& host) const
    {
        const QString origin = QStringLiteral("http://%1:%2").arg(host).arg(m_backend.port());
        return LoginEnvironment { kClientId, secret, origin + QStringLiteral("/oauth/authorize"),
            origin + QStringLiteral("/oauth/token"), origin };
    }

    // An orchestrator on the stand-in, with the test's clock and short intervals.
    std::unique_ptr<LoginOrchestrator> orchestrator(const QString& clientSecret = QString(),
        IProxyCredentialsBroker* broker = nullptr, const QString& host = QStringLiteral("127.0.0.1"))
    {
        auto login = std::make_unique<LoginOrchestrator>(m_settings.get(), broker);
        const LoginEnvironment row = standIn(clientSecret, host);
        login->setEnvironmentSource([row](const QString&) { return row; });
        login->setClock([this] { return m_now; });
        LoginOrchestrator::Timing timing;
        timing.refreshPollMs = 10;
        timing.retryMs = 200;
        timing.retryMaxMs = 800;
        timing.grantTimeoutMs = 3000;
        timing.requestTimeoutMs = 1000;
        login->setTiming(timing);
        login->setRedirectPorts(m_ports);
        return login;
    }

    // An orchestrator whose sign-in waits in the browser, its listener closing silent connections after the time given.
    std::unique_ptr<LoginOrchestrator> waitingSignIn(int redirectRequestTimeoutMs)
    {
        m_browser.follow = false;
        auto login = orchestrator();
        LoginOrchestrator::Timing timing = login->timing();
        timing.redirectRequestTimeoutMs = redirectRequestTimeoutMs;
        // Only the listener's own limits may close a connection here.
        timing.grantTimeoutMs = 10 * kWait;
        login->setTiming(timing);
        login->initiateGrantFlow();
        return login;
    }

    quint16 listenerPort() const { return quint16(redirectUri(m_browser.opened.last()).port()); }

    // The browser follows the provider's redirect of the first sign-in page after all.
    bool browserCompletes(const QSignalSpy& granted)
    {
        m_browser.follow = true;
        m_browser.openUrl(m_browser.opened[0]);
        return QTest::qWaitFor([&] { return granted.size() == 1; }, kWait);
    }

    QString storedRefreshToken() const { return LoginTokenStore(m_settings.get()).loadRefreshToken().value_or(QString()); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), qPrintable(m_backend.process().output()));
        m_ports = TestSupport::freeLoopbackPorts(3);
        QCOMPARE(m_ports.size(), 3);
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "openUrl");
        QLoggingCategory::setFilterRules(QStringLiteral("LoginOrchestrator.debug=true\nqt.networkauth*.debug=true"));
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    void init()
    {
        configure(QStringLiteral("token=normal&exchange=ok&secret=&lifetime=3600&redirectPorts=%1,%2,%3")
                      .arg(m_ports[0])
                      .arg(m_ports[1])
                      .arg(m_ports[2]));
        m_browser.opened.clear();
        m_browser.redirects.clear();
        m_browser.pageStatus.clear();
        m_browser.lastPage.clear();
        m_browser.follow = true;
        m_browser.dropMinLoa = false;
        m_browser.direct = false;
        m_browser.ownRoutePort = 0;
        m_settings.reset();
        QFile::remove(settingsPath());
        Platform::DataProtection::setKeyFilePath(m_dir.filePath(QStringLiteral("key/protection.key")));
        m_settings = std::make_unique<AppSettings>(settingsPath());
        m_now = QDateTime::currentDateTimeUtc();
    }

    // A whole sign-in through the browser, ending as the token exchange answers.
    void grant_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("serverSecret");
        QTest::addColumn<QString>("clientSecret");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("200 {}") << "normal" << "ok" << "" << "" << true << "Talvern token obtained";
        QTest::newRow("client secret sent as Basic") << "normal" << "ok" << "s3cretS3cretS3cretS3cret" << "s3cretS3cretS3cretS3cret"
                                                     << true << "Talvern token obtained";
        QTest::newRow("wrong client secret") << "normal" << "ok" << "s3cretS3cretS3cretS3cret" << "0therS3cret0therS3cret00"
                                             << false << "Operation failed";
        QTest::newRow("token endpoint refuses") << "error" << "ok" << "" << "" << false << "Operation failed";
        QTest::newRow("token endpoint silent") << "hang" << "ok" << "" << "" << false << "Operation failed";
        QTest::newRow("200 empty") << "normal" << "empty" << "" << "" << false << "requestTalvernToken:";
        QTest::newRow("401 other reason") << "normal" << "other-reason" << "" << "" << false
                                          << "got unexpected 401 reply, reason=AccountLocked";
        QTest::newRow("401 empty") << "normal" << "empty-401" << "" << "" << false << "got unexpected 401 reply with unknown reason";
    }

    void grant()
    {
        QFETCH(QString, token);
        QFETCH(QString, exchange);
        QFETCH(QString, serverSecret);
        QFETCH(QString, clientSecret);
        QFETCH(bool, signedIn);
        QFETCH(QString, logLine);
        configure(QStringLiteral("token=%1&exchange=%2&secret=%3").arg(token, exchange, serverSecret));
        auto login = orchestrator(clientSecret);
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy failed(login.get(), &LoginOrchestrator::errorOccurred);
        TestSupport::LogCapture log;
        login->initiateGrantFlow();
        QVERIFY(QTest::qWaitFor([&] { return granted.size() + failed.size() > 0; }, kWait));
        QCOMPARE(m_browser.opened.size(), 1);
        QCOMPARE(granted.size(), signedIn ? 1 : 0);
        QCOMPARE(failed.size(), signedIn ? 0 : 1);
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join(QLatin1Char('\n'))));
        // The browser was told that it may close.
        QCOMPARE(m_browser.pageStatus, QList<int> { 200 });
        QVERIFY(m_browser.lastPage.contains("Authentication complete"));
        if (signedIn) {
            const QString access = granted.first().first().toString();
            const QString refresh = storedRefreshToken();
            QCOMPARE(login->accessToken().value_or(QString()), access);
            QVERIFY(!refresh.isEmpty());
            // No token or code reaches the log, and the settings file holds the tokens sealed only.
            const QString code = QUrlQuery(m_browser.redirects.value(0)).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
            QVERIFY(code.size() > 20);
            for (const QString& secret : { access, access.section(QLatin1Char('.'), 1, 1), refresh, code,
                     QString::fromLatin1(QUrl::toPercentEncoding(code)) }) {
                for (const QString& line : log.messages())
                    QVERIFY2(!line.contains(secret), qPrintable(line));
            }
            // Nor the PKCE verifier: no text in the log hashes to the challenge that was sent.
            const QByteArray challenge = QUrlQuery(m_browser.opened[0]).queryItemValue(QStringLiteral("code_challenge")).toLatin1();
            QCOMPARE(challenge.size(), 43);
            static const QRegularExpression word(QStringLiteral("[A-Za-z0-9_~.-]{43,128}"));
            for (const QString& line : log.messages()) {
                for (const QRegularExpressionMatch& match : word.globalMatch(line)) {
                    const QByteArray hash = QCryptographicHash::hash(match.captured().toLatin1(), QCryptographicHash::Sha256)
                                                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
                    QVERIFY2(hash != challenge, qPrintable(line));
                }
            }
            login.reset();
            m_settings.reset(); // written out
            QFile file(settingsPath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray contents = file.readAll();
            QVERIFY(contents.contains("UI"));
            QVERIFY(!contents.contains(access.section(QLatin1Char('.'), 1, 1).toLatin1()));
            QVERIFY(!contents.contains(refresh.toLatin1()));
            m_settings = std::make_unique<AppSettings>(settingsPath());
            QCOMPARE(LoginTokenStore(m_settings.get()).loadAccessToken().value_or(QString()), access);
        } else {
            // Nothing that failed the check is kept for the next start.
            QVERIFY(m_settings->cachedAccessToken.value().isEmpty());
            QVERIFY(m_settings->cachedRefreshToken.value().isEmpty());
        }
    }
    // The exchange asks for multi-factor authentication: a second sign-in with "minLoa" = "3";
    // a second such answer ends the sign-in.
    void multiFactorRetry_data()
    {
        QTest::addColumn<bool>("providerIgnoresMinLoa");
        QTest::newRow("second sign-in passes") << false;
        QTest::newRow("second sign-in refused again") << true;
    }

    void multiFactorRetry()
    {
        QFETCH(bool, providerIgnoresMinLoa);
        configure(QStringLiteral("exchange=insufficient-loa"));
        m_browser.dropMinLoa = providerIgnoresMinLoa;
        auto login = orchestrator();
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy failed(login.get(), &LoginOrchestrator::errorOccurred);
        TestSupport::LogCapture log;
        login->initiateGrantFlow();
        QVERIFY(QTest::qWaitFor([&] { return granted.size() + failed.size() > 0; }, kWait));
        QCOMPARE(m_browser.opened.size(), 2);
        QVERIFY(!QUrlQuery(m_browser.opened[0]).hasQueryItem(QStringLiteral("minLoa")));
        QCOMPARE(QUrlQuery(m_browser.opened[1]).queryItemValue(QStringLiteral("minLoa")), QStringLiteral("3"));
        QVERIFY(log.contains(QStringLiteral("requestTalvernToken: insufficient LOA, MFA needed, retrying")));
        QCOMPARE(granted.size(), providerIgnoresMinLoa ? 0 : 1);
        QCOMPARE(failed.size(), providerIgnoresMinLoa ? 1 : 0);
        QCOMPARE(log.contains(QStringLiteral("login attempt with MFA failed")), providerIgnoresMinLoa);
        QCOMPARE(login->accessToken().has_value(), !providerIgnoresMinLoa);
    }

    // Only the browser's redirect with the expected state ends the sign-in; anything else on the
    // listener gets an error page and the sign-in goes on. A redirect with the expected state but
    // without a code (the provider's error, an empty code) fails the sign-in, and a new one works.
    void listenerRefusesStrangers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("endsSignIn");
        QTest::newRow("wrong state") << QByteArray("GET /?code=abc&state=forged HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                                     << false;
        QTest::newRow("no state") << QByteArray("GET /?code=abc HTTP/1.1\r\n\r\n") << false;
        QTest::newRow("other path") << QByteArray("GET /favicon.ico?code=abc&state=@STATE@ HTTP/1.1\r\n\r\n") << false;
        QTest::newRow("no code") << QByteArray("GET /?state=@STATE@ HTTP/1.1\r\n\r\n") << false;
        QTest::newRow("POST") << QByteArray("POST /?code=abc&state=@STATE@ HTTP/1.1\r\nContent-Length: 0\r\n\r\n")
                              << false;
        static const char garbage[] = "\x00\xff\x13garbage \x7f\r\n\r\n";
        QTest::newRow("garbage") << QByteArray(garbage, sizeof garbage - 1) << false;
        QTest::newRow("endless head") << QByteArray(40000, 'A') << false;
        QTest::newRow("empty code") << QByteArray("GET /?code=&state=@STATE@ HTTP/1.1\r\n\r\n") << true;
        QTest::newRow("provider's error") << QByteArray(
            "GET /?error=access_denied&error_description=The%20user%20cancelled&state=@STATE@ HTTP/1.1\r\n\r\n")
                                          << true;
        QTest::newRow("error beside a code")
            << QByteArray("GET /?code=abc&error=server_error&state=@STATE@ HTTP/1.1\r\n\r\n") << true;
    }

    void listenerRefusesStrangers()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, endsSignIn);
        m_browser.follow = false;
        auto login = orchestrator();
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy failed(login.get(), &LoginOrchestrator::errorOccurred);
        TestSupport::LogCapture log;
        login->initiateGrantFlow();
        QCOMPARE(m_browser.opened.size(), 1);
        const QUrlQuery authorize(m_browser.opened[0]);
        const QUrl redirect = redirectUri(m_browser.opened[0]);
        QCOMPARE(redirect.host(), QStringLiteral("127.0.0.1"));
        request.replace("@STATE@", authorize.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded).toLatin1());

        const QByteArray answer = exchangeOnListener(quint16(redirect.port()), request);
        if (endsSignIn) {
            // The browser is told that the sign-in failed, and the console hears of it at once.
            QVERIFY2(answer.startsWith("HTTP/1.1 200 "), answer.constData());
            QVERIFY(answer.contains("The sign-in was not completed"));
            QVERIFY(!answer.contains("Authentication complete"));
            QVERIFY(QTest::qWaitFor([&] { return failed.size() == 1; }, kWait));
            QCOMPARE(granted.size(), 0);
            QVERIFY(!login->accessToken());
            // A new sign-in is not refused; it opens the browser again and completes.
            m_browser.follow = true;
            login->initiateGrantFlow();
            QVERIFY(!log.contains(QStringLiteral("Can't initiate Grant flow while another is in progress")));
            QCOMPARE(m_browser.opened.size(), 2);
            QVERIFY(QTest::qWaitFor([&] { return granted.size() == 1; }, kWait));
            QCOMPARE(failed.size(), 1);
            return;
        }
        QVERIFY2(answer.startsWith("HTTP/1.1 400 "), answer.constData());
        QVERIFY(answer.contains("sign in again"));
        QCOMPARE(granted.size() + failed.size(), 0);

        // The real redirect still completes the sign-in.
        QVERIFY(browserCompletes(granted));
        QCOMPARE(failed.size(), 0);
    }

    // Many whole requests that are not the redirect: each is answered, the log holds only a few lines about
    // them, and the sign-in goes on.
    void listenerLogsStrangersBriefly()
    {
        auto login = waitingSignIn(LoginReplyHandler::kDefaultRequestTimeoutMs);
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        TestSupport::LogCapture log;
        QElapsedTimer elapsed;
        elapsed.start();
        const std::array<QByteArray, 3> strangers { "GET /?code=abc&state=forged HTTP/1.1\r\n\r\n",
            "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HEAD / HTTP/1.0\r\n\r\n" };
        for (int i = 0; i < 60; ++i) {
            const QByteArray answer = exchangeOnListener(listenerPort(), strangers[i % strangers.size()]);
            QVERIFY2(answer.startsWith("HTTP/1.1 400 "), answer.constData());
        }
        const QStringList lines = log.messages().filter(QStringLiteral("Ignoring a request"));
        const qint64 intervals = elapsed.elapsed() / Logging::RateLimiter::DefaultInterval.count() + 1;
        QVERIFY(!lines.isEmpty());
        QVERIFY2(
            lines.size() <= intervals * Logging::RateLimiter::DefaultBurst, qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(browserCompletes(granted));
    }

    // The listener is reachable on 127.0.0.1 alone, not on any other address of this machine.
    void listenerBindsLoopbackOnly_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::newRow("127.0.0.2") << "127.0.0.2" << false;
        QTest::newRow("::1") << "::1" << false;
    }

    void listenerBindsLoopbackOnly()
    {
        QFETCH(QString, address);
        QFETCH(bool, reachable);
        auto login = waitingSignIn(LoginReplyHandler::kDefaultRequestTimeoutMs);
        QCOMPARE(m_browser.opened.size(), 1);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(address), listenerPort());
        QCOMPARE(socket.waitForConnected(kWait), reachable);
    }

    // A connection that does not send a whole request in time is closed unanswered, and the
    // sign-in goes on.
    void listenerClosesIdleConnections_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("silent") << QByteArray();
        QTest::newRow("half a request") << QByteArray("GET /?code=abc&state=");
    }

    void listenerClosesIdleConnections()
    {
        QFETCH(QByteArray, sent);
        auto login = waitingSignIn(300);
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy failed(login.get(), &LoginOrchestrator::errorOccurred);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, listenerPort());
        QVERIFY(socket.waitForConnected(kWait));
        socket.write(sent);
        QVERIFY(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, kWait));
        QVERIFY(socket.readAll().isEmpty());
        QCOMPARE(granted.size() + failed.size(), 0);
        QVERIFY(browserCompletes(granted));
    }

    // Only so many connections are kept open at once. While another local process holds them all, each
    // new connection makes room by closing the oldest that has not sent a whole request, so the
    // browser's redirect, which comes whole at once, still signs in; and however many connections the
    // other process makes, the listener writes only a few lines about them.
    void listenerMakesRoomForTheRedirect()
    {
        auto login = waitingSignIn(120000);
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        TestSupport::LogCapture log;
        QElapsedTimer elapsed;
        elapsed.start();
        const auto serverSide = [&] {
            int open = 0;
            for (const QTcpSocket* socket : login->findChildren<QTcpSocket*>())
                open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
            return open;
        };
        const auto hold = [&](std::vector<std::unique_ptr<QTcpSocket>>& held, int count) {
            for (int i = 0; i < count; ++i) {
                held.push_back(std::make_unique<QTcpSocket>());
                held.back()->connectToHost(QHostAddress::LocalHost, listenerPort());
                if (!held.back()->waitForConnected(kWait))
                    return false;
                // The listener accepts as it goes, as it would beside another process.
                QCoreApplication::processEvents();
            }
            return true;
        };
        std::vector<std::unique_ptr<QTcpSocket>> held;
        QVERIFY(hold(held, LoginReplyHandler::kMaxConnections));
        QVERIFY(QTest::qWaitFor([&] { return serverSide() == LoginReplyHandler::kMaxConnections; }, kWait));

        // A new connection takes the place of the oldest.
        QVERIFY(hold(held, 1));
        QVERIFY(QTest::qWaitFor([&] { return held.front()->state() == QAbstractSocket::UnconnectedState; }, kWait));
        QCOMPARE(serverSide(), LoginReplyHandler::kMaxConnections);
        for (std::size_t i = 1; i < held.size(); ++i)
            QCOMPARE(held[i]->state(), QAbstractSocket::ConnectedState);

        // Many more, and all places still held when the browser comes back.
        QVERIFY(hold(held, 200));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::count_if(held.begin(), held.end(), [](const auto& s) {
                    return s->state() == QAbstractSocket::ConnectedState;
                }) == LoginReplyHandler::kMaxConnections;
            },
            kWait));
        QVERIFY(browserCompletes(granted));
        QCOMPARE(m_browser.pageStatus, QList<int> { 200 });

        const QStringList lines = log.messages().filter(QStringLiteral("redirect listener"));
        // A few lines and a count for each interval the test took, where a line each connection would be
        // well over two hundred.
        const qint64 intervals = elapsed.elapsed() / Logging::RateLimiter::DefaultInterval.count() + 1;
        QVERIFY2(lines.size() <= intervals * (Logging::RateLimiter::DefaultBurst + 1),
            qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(!lines.isEmpty());
    }

    // The connection that makes room is the oldest that has not sent a whole request when room is made:
    // one whose request has arrived meanwhile, though not read yet, is read and answered, not reset.
    void listenerReadsTheOldestBeforeMakingRoom()
    {
        auto login = waitingSignIn(120000);
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < LoginReplyHandler::kMaxConnections; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            held.back()->connectToHost(QHostAddress::LocalHost, listenerPort());
            QVERIFY(held.back()->waitForConnected(kWait));
            QCoreApplication::processEvents();
        }
        const auto accepted = [&] {
            return login->findChildren<QTcpSocket*>().size() >= qsizetype(LoginReplyHandler::kMaxConnections);
        };
        QVERIFY(QTest::qWaitFor(accepted, kWait));

        // The request and one more connection reach the listener in the same turn of its event loop.
        QTcpSocket& oldest = *held.front();
        oldest.write("GET /not-the-redirect HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY(oldest.waitForBytesWritten(kWait));
        QTcpSocket newest;
        newest.connectToHost(QHostAddress::LocalHost, listenerPort());
        QVERIFY(newest.waitForConnected(kWait));

        QByteArray answer;
        QVERIFY(QTest::qWaitFor(
            [&] {
                answer += oldest.readAll();
                return oldest.state() == QAbstractSocket::UnconnectedState;
            },
            kWait));
        answer += oldest.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 400 "), answer.constData());
        QCOMPARE(oldest.error(), QAbstractSocket::RemoteHostClosedError);
        QCOMPARE(newest.state(), QAbstractSocket::ConnectedState);
    }

    // Another local process floods the listener's port from several threads at full speed, keeping many
    // connections open, while the technician signs in: the browser's redirect is still read and answered,
    // and the sign-in completes.
    void listenerServesTheRedirectThroughAFlood()
    {
        auto login = waitingSignIn(LoginReplyHandler::kDefaultRequestTimeoutMs);
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy failed(login.get(), &LoginOrchestrator::errorOccurred);
        TestSupport::LogCapture log;
        ConnectionFlood flood(listenerPort(), 1, 800);
        QVERIFY(spinUntil([&] { return flood.attempts() > 20000; }, kWait));
        m_browser.follow = true;
        m_browser.openUrl(m_browser.opened[0]);
        QVERIFY(spinUntil([&] { return !m_browser.pageStatus.isEmpty(); }, kWait));
        QCOMPARE(m_browser.pageStatus, QList<int> { 200 });
        QVERIFY(spinUntil([&] { return granted.size() == 1; }, kWait));
        QVERIFY(!flood.ranOut());
        QCOMPARE(failed.size(), 0);
        // The flood did take every place the listener keeps.
        QVERIFY(log.contains(QStringLiteral("Too many connections to the redirect listener")));
    }

    // A sign-in left open in the browser, whose identity service never answers, ends after the time-out.
    // Meanwhile "Sign in" again opens the same sign-in page in the browser once more and starts no second
    // sign-in; afterwards one works.
    void abandonedSignInTimesOut()
    {
        // An identity service that takes the browser's connection and never answers.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> held;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* socket = silent.nextPendingConnection())
                held.append(socket);
        });
        auto login = orchestrator();
        LoginEnvironment unanswered = standIn(QString(), QStringLiteral("127.0.0.1"));
        unanswered.authorizationUrl = QStringLiteral("http://127.0.0.1:%1/oauth/authorize").arg(silent.serverPort());
        login->setEnvironmentSource([unanswered](const QString&) { return unanswered; });
        LoginOrchestrator::Timing timing;
        timing.grantTimeoutMs = 2000;
        login->setTiming(timing);
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy failed(login.get(), &LoginOrchestrator::errorOccurred);
        TestSupport::LogCapture log;
        m_browser.follow = true;
        login->initiateGrantFlow();
        QVERIFY(QTest::qWaitFor([&] { return !held.isEmpty(); }, kWait));
        login->initiateGrantFlow();
        QCOMPARE(m_browser.opened.size(), 2);
        QCOMPARE(m_browser.opened[1], m_browser.opened[0]);
        QVERIFY(log.contains(QStringLiteral("a sign-in waits in the browser, opening its page again")));
        QVERIFY(!log.contains(QStringLiteral("Can't initiate Grant flow")));
        QVERIFY(QTest::qWaitFor([&] { return failed.size() == 1; }, kWait));
        QVERIFY(granted.isEmpty());
        m_browser.follow = false;

        // The abandoned page's redirect no longer reaches anyone.
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost,
            quint16(QUrl(QUrlQuery(m_browser.opened[0]).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port()));
        QVERIFY(!late.waitForConnected(2000));

        m_browser.follow = true;
        const LoginEnvironment answered = standIn(QString(), QStringLiteral("127.0.0.1"));
        login->setEnvironmentSource([answered](const QString&) { return answered; });
        login->initiateGrantFlow();
        QVERIFY(QTest::qWaitFor([&] { return granted.size() == 1; }, kWait));
        QCOMPARE(m_browser.opened.size(), 3);
        QVERIFY(m_browser.opened[2] != m_browser.opened[0]);
        QCOMPARE(failed.size(), 1);
    }

    // The identity service's sign-in page is the browser's to reach: where only the browser gets there
    // (through a proxy, or settings of its own), the sign-in goes on, and the console itself makes no
    // connection to that page's address, whether something answers there for the console or not.
    void signInPageReachedOnlyByTheBrowser_data()
    {
        QTest::addColumn<bool>("answersTheConsole");
        QTest::newRow("the address refuses the console") << false;
        QTest::newRow("the address answers the console") << true;
    }
    void signInPageReachedOnlyByTheBrowser()
    {
        QFETCH(bool, answersTheConsole);
        QTcpServer elsewhere;
        QVERIFY(elsewhere.listen(QHostAddress::LocalHost));
        const quint16 port = elsewhere.serverPort();
        if (!answersTheConsole)
            elsewhere.close();
        int connections = 0;
        connect(&elsewhere, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* socket = elsewhere.nextPendingConnection()) {
                ++connections;
                socket->deleteLater();
            }
        });
        auto login = orchestrator();
        LoginEnvironment row = standIn(QString(), QStringLiteral("127.0.0.1"));
        row.authorizationUrl = QStringLiteral("http://127.0.0.1:%1/oauth/authorize").arg(port);
        login->setEnvironmentSource([row](const QString&) { return row; });
        m_browser.ownRoutePort = m_backend.port();
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy failed(login.get(), &LoginOrchestrator::errorOccurred);
        login->initiateGrantFlow();
        QVERIFY(QTest::qWaitFor([&] { return granted.size() == 1 || !failed.isEmpty(); }, kWait));
        QCOMPARE(failed.size(), 0);
        QCOMPARE(granted.size(), 1);
        QCOMPARE(m_browser.opened.size(), 1);
        QCOMPARE(m_browser.opened[0].port(), int(port));
        QCOMPARE(connections, 0);
    }

    // The redirect port is one of three, drawn anew each time.
    void redirectPorts()
    {
        m_browser.follow = false;
        auto login = orchestrator();
        QMap<int, int> seen;
        for (int i = 0; i < 60; ++i) {
            login->initiateGrantFlow();
            ++seen[redirectUri(m_browser.opened.last()).port()];
            login->clearTokens();
        }
        QList<int> expected;
        for (quint16 port : m_ports)
            expected << port;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(seen.keys(), expected);
        for (int count : seen)
            QVERIFY(count >= 5);
    }

    // When another program listens on the drawn port, the sign-in takes one of the other two; only when it
    // holds all three does the sign-in fail, once, and the next one after they are free goes through.
    void redirectPortHeld_data()
    {
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<QString>("address");
        QTest::newRow("one") << QList<int> { 1 } << "127.0.0.1";
        QTest::newRow("two") << QList<int> { 0, 2 } << "127.0.0.1";
        QTest::newRow("two, on every address") << QList<int> { 0, 1 } << "0.0.0.0";
        QTest::newRow("all three") << QList<int> { 0, 1, 2 } << "127.0.0.1";
        QTest::newRow("all three, on every address") << QList<int> { 0, 1, 2 } << "0.0.0.0";
    }

    void redirectPortHeld()
    {
        QFETCH(QList<int>, held);
        QFETCH(QString, address);
        std::array<QTcpServer, 3> holders;
        QList<int> free;
        for (int i = 0; i < 3; ++i) {
            if (held.contains(i))
                QVERIFY(holders[i].listen(QHostAddress(address), m_ports[i]));
            else
                free << m_ports[i];
        }
        m_browser.follow = false;
        auto login = orchestrator();
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy failed(login.get(), &LoginOrchestrator::errorOccurred);
        TestSupport::LogCapture log;
        if (free.isEmpty()) {
            login->initiateGrantFlow();
            QCOMPARE(failed.size(), 1);
            QVERIFY(m_browser.opened.isEmpty());
            QVERIFY(log.contains(QStringLiteral("initiateGrantFlow: failed to start reply handler")));
            // Each of the three was tried once.
            for (quint16 port : m_ports)
                QCOMPARE(log.messages().filter(QStringLiteral("port %1 is taken").arg(port)).size(), 1);
            for (QTcpServer& holder : holders)
                holder.close();
        } else {
            // Whichever is drawn, the listener is on a free port; the held ones are met along the way.
            for (int i = 0; i < 30; ++i) {
                login->initiateGrantFlow();
                QCOMPARE(failed.size(), 0);
                QCOMPARE(m_browser.opened.size(), i + 1);
                const int port = redirectUri(m_browser.opened.last()).port();
                QVERIFY2(free.contains(port), qPrintable(QString::number(port)));
                login->clearTokens();
            }
            QVERIFY(log.contains(QStringLiteral(" is taken")));
        }
        // And a whole sign-in goes through, with no further error.
        m_browser.follow = true;
        login->initiateGrantFlow();
        QVERIFY(QTest::qWaitFor([&] { return granted.size() == 1; }, kWait));
        QVERIFY(free.isEmpty() || free.contains(redirectUri(m_browser.opened.last()).port()));
        QCOMPARE(failed.size(), free.isEmpty() ? 1 : 0);
    }

    // What the program runs with when nothing is set: the three registered ports and its intervals.
    void defaults()
    {
        LoginOrchestrator login(m_settings.get());
        QCOMPARE(login.redirectPorts(), (QList<quint16> { 65434, 65435, 65436 }));
        const LoginOrchestrator::Timing& timing = login.timing();
        QCOMPARE(timing.refreshPollMs, 5000);
        QCOMPARE(timing.retryMs, 20000);
        QCOMPARE(timing.retryMaxMs, 300000);
        QCOMPARE(timing.refreshFloorSecs, qint64(60));
        QCOMPARE(timing.grantTimeoutMs, 600000);
        QCOMPARE(timing.requestTimeoutMs, 15000);
        QCOMPARE(timing.redirectRequestTimeoutMs, 5000);
        // And what they are set on.
        auto* manager = login.findChild<QNetworkAccessManager*>();
        QVERIFY(manager);
        QCOMPARE(manager->transferTimeout(), 15000);
        QCOMPARE(login.findChild<QTimer*>(QStringLiteral("refreshCheckTimer"))->interval(), 5000);
        QCOMPARE(login.findChild<QTimer*>(QStringLiteral("retryTimer"))->interval(), 20000);
        auto* grantTimer = login.findChild<QTimer*>(QStringLiteral("grantTimer"));
        QCOMPARE(grantTimer->interval(), 600000);
        QVERIFY(grantTimer->isSingleShot());
        QCOMPARE(login.findChild<LoginReplyHandler*>()->requestTimeout(), 5000);
    }

    // The exchange check follows a redirect only within the exchange service; another host, or
    // another port, receives nothing.
    void exchangeRedirects_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("target"); // %1 the second server's port, %2 the exchange's own
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("302 to another host") << 302 << "http://localhost:%1" + kExchangePath << false;
        QTest::newRow("307 to another port") << 307 << "http://127.0.0.1:%1" + kExchangePath << false;
        QTest::newRow("308 to another host") << 308 << "http://localhost:%1" + kExchangePath << false;
        QTest::newRow("307 within the exchange service")
            << 307 << "http://127.0.0.1:%2" + kExchangePath + "/moved" << true;
    }

    void exchangeRedirects()
    {
        QFETCH(int, status);
        QFETCH(QString, target);
        QFETCH(bool, signedIn);
        TestSupport::TestHttpServer second;
        QVERIFY(second.listen());
        second.setHandler([](const TestSupport::HttpRequest&) { return TestSupport::HttpResponse::json("{}"); });
        configure(QStringLiteral("exchange=redirect-%1&exchangeTo=%2")
                      .arg(status)
                      .arg(QString::fromLatin1(QUrl::toPercentEncoding(
                          target.replace(QLatin1String("%1"), QString::number(second.port()))
                              .replace(QLatin1String("%2"), QString::number(m_backend.port()))))));
        auto login = orchestrator();
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy failed(login.get(), &LoginOrchestrator::errorOccurred);
        TestSupport::LogCapture log;
        login->initiateGrantFlow();
        QVERIFY(QTest::qWaitFor([&] { return granted.size() + failed.size() > 0; }, kWait));
        QCOMPARE(granted.size(), signedIn ? 1 : 0);
        QCOMPARE(second.requestCount(), 0);
        QCOMPARE(log.contains(QStringLiteral("Refusing a redirect to an address that may not receive the token")),
            !signedIn);
        QCOMPARE(login->accessToken().has_value(), signedIn);
    }

    // The code exchange and the refresh carry the refresh token or the verifier in their body: they
    // follow a redirect only within the identity service's origin, as the exchange check does.
    void tokenRedirects_data()
    {
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("target"); // %1 the second server's port, %2 the identity service's own
        QTest::addColumn<bool>("followed");
        for (const bool refresh : { false, true }) {
            const char* operation = refresh ? "refresh" : "code exchange";
            QTest::addRow("%s: 307 to another host", operation)
                << refresh << 307 << "http://localhost:%1/oauth/token" << false;
            QTest::addRow("%s: 308 to another port", operation)
                << refresh << 308 << "http://127.0.0.1:%1/oauth/token" << false;
            QTest::addRow("%s: 302 to another host", operation)
                << refresh << 302 << "http://localhost:%1/oauth/token" << false;
            QTest::addRow("%s: 307 with user information", operation)
                << refresh << 307 << "http://u:p@127.0.0.1:%2/oauth/token/moved" << false;
            QTest::addRow("%s: 307 within the identity service", operation)
                << refresh << 307 << "http://127.0.0.1:%2/oauth/token/moved" << true;
        }
    }

    void tokenRedirects()
    {
        QFETCH(bool, refresh);
        QFETCH(int, status);
        QFETCH(QString, target);
        QFETCH(bool, followed);
        TestSupport::TestHttpServer second;
        QVERIFY(second.listen());
        second.setHandler([](const TestSupport::HttpRequest&) { return TestSupport::HttpResponse::json("{}"); });
        const QString redirect = QStringLiteral("token=redirect-%1&tokenTo=%2")
                                     .arg(status)
                                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(
                                         target.replace(QLatin1String("%1"), QString::number(second.port()))
                                             .replace(QLatin1String("%2"), QString::number(m_backend.port())))));
        m_now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        auto login = orchestrator();
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy refreshed(login.get(), &LoginOrchestrator::tokenRefreshed);
        QSignalSpy failed(login.get(), &LoginOrchestrator::errorOccurred);
        TestSupport::LogCapture log;
        if (refresh) {
            login->initiateGrantFlow();
            QVERIFY(QTest::qWaitFor([&] { return granted.size() == 1; }, kWait));
            configure(redirect);
            m_now = m_now.addSecs(1800);
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return refreshed.size() == 1
                        || log.messages().filter(QStringLiteral("Retrying last operation")).size() >= 1;
                },
                kWait));
            QCOMPARE(refreshed.size(), followed ? 1 : 0);
        } else {
            configure(redirect);
            login->initiateGrantFlow();
            QVERIFY(QTest::qWaitFor([&] { return granted.size() + failed.size() > 0; }, kWait));
            QCOMPARE(granted.size(), followed ? 1 : 0);
        }
        QCOMPARE(second.requestCount(), 0);
        QCOMPARE(log.contains(QStringLiteral("Refusing a redirect to an address that may not receive the token")),
            !followed);
        configure(QStringLiteral("token=normal"));
    }

    // The token endpoint's rule for each hop, where the stand-in cannot serve it (it speaks http only).
    void tokenRedirectRule_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("same origin, another path") << "https://identity.example.invalid/oauth/token/v2" << true;
        QTest::newRow("host in another case") << "https://IDENTITY.example.invalid/oauth/token" << true;
        QTest::newRow("https to http") << "http://identity.example.invalid/oauth/token" << false;
        QTest::newRow("another host") << "https://example.invalid/oauth/token" << false;
        QTest::newRow("another port") << "https://identity.example.invalid:8443/oauth/token" << false;
        QTest::newRow("user information") << "https://u:p@identity.example.invalid/oauth/token" << false;
        QTest::newRow("relative") << "/oauth/token" << false;
    }

    void tokenRedirectRule()
    {
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        const QUrl endpoint(QStringLiteral("https://identity.example.invalid/oauth/token"));
        QCOMPARE(RedirectPolicy::isAllowed(endpoint, QUrl(to), RedirectPolicy::sameOrigin(endpoint)), allowed);
    }

    // What the start finds stored decides whether the technician is signed in.
    void startup_data()
    {
        QTest::addColumn<qint64>("clockAhead");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("grantedAtOnce");
        QTest::addColumn<bool>("grantedLater");
        QTest::addColumn<bool>("loggedOut");
        QTest::newRow("more than 300 s left") << qint64(0) << "both" << true << false << false;
        QTest::newRow("less than 300 s left") << qint64(3310) << "both" << false << true << false;
        QTest::newRow("less than 300 s left, no refresh token") << qint64(3310) << "access" << false << false << true;
        QTest::newRow("valid, no refresh token") << qint64(0) << "access" << true << false << false;
        QTest::newRow("refresh token only") << qint64(0) << "refresh" << false << true << false;
        QTest::newRow("nothing") << qint64(0) << "none" << false << false << true;
        QTest::newRow("tampered") << qint64(0) << "tampered" << false << false << true;
    }

    void startup()
    {
        QFETCH(qint64, clockAhead);
        QFETCH(QString, stored);
        QFETCH(bool, grantedAtOnce);
        QFETCH(bool, grantedLater);
        QFETCH(bool, loggedOut);
        m_now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        QString access;
        {
            auto first = orchestrator();
            QSignalSpy granted(first.get(), &LoginOrchestrator::granted);
            first->initiateGrantFlow();
            QVERIFY(QTest::qWaitFor([&] { return granted.size() == 1; }, kWait));
            access = granted.first().first().toString();
        }
        if (stored == QLatin1String("access") || stored == QLatin1String("none"))
            m_settings->cachedRefreshToken.setValue(QByteArray());
        if (stored == QLatin1String("refresh") || stored == QLatin1String("none"))
            m_settings->cachedAccessToken.setValue(QByteArray());
        if (stored == QLatin1String("tampered")) {
            for (Setting<QByteArray>* setting : { &m_settings->cachedAccessToken, &m_settings->cachedRefreshToken }) {
                QByteArray value = setting->value();
                value[value.size() / 2] = value.at(value.size() / 2) == 'A' ? 'B' : 'A';
                setting->setValue(value);
            }
        }
        m_now = m_now.addSecs(clockAhead);

        auto login = orchestrator();
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy refreshed(login.get(), &LoginOrchestrator::tokenRefreshed);
        QSignalSpy signedOut(login.get(), &LoginOrchestrator::loggedOut);
        login->startup();
        // Granted before any request could have been answered.
        QCOMPARE(granted.size(), grantedAtOnce ? 1 : 0);
        if (grantedAtOnce)
            QCOMPARE(granted.first().first().toString(), access);
        if (grantedLater)
            QVERIFY(QTest::qWaitFor([&] { return granted.size() == 1; }, kWait));
        // One refresh at start when a refresh token is held, and no more.
        if (stored == QLatin1String("both") && grantedAtOnce)
            QVERIFY(QTest::qWaitFor([&] { return refreshed.size() == 1; }, kWait));
        QTest::qWait(300);
        QCOMPARE(granted.size(), (grantedAtOnce || grantedLater) ? 1 : 0);
        QCOMPARE(refreshed.size(), stored == QLatin1String("both") && grantedAtOnce ? 1 : 0);
        QCOMPARE(signedOut.size(), loggedOut ? 1 : 0);
        if (grantedLater)
            QCOMPARE(login->accessToken().value_or(QString()), granted.first().first().toString());
    }

    // Refresh at half the remaining lifetime; a short or unknown lifetime does not loop.
    void refreshTiming_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("immediate");
        QTest::addColumn<qint64>("delay");
        QTest::newRow("3600 s lifetime") << "normal" << 0 << qint64(1800);
        QTest::newRow("no expires_in") << "no-expires-in" << 0 << qint64(1800);
        QTest::newRow("60 s lifetime") << "short" << 1 << qint64(60);
    }

    void refreshTiming()
    {
        QFETCH(QString, mode);
        QFETCH(int, immediate);
        QFETCH(qint64, delay);
        configure(QStringLiteral("token=") + mode);
        m_now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        QElapsedTimer sinceClockStopped;
        sinceClockStopped.start();
        auto login = orchestrator();
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy refreshed(login.get(), &LoginOrchestrator::tokenRefreshed);
        TestSupport::LogCapture log;
        login->initiateGrantFlow();
        QVERIFY(QTest::qWaitFor([&] { return granted.size() == 1 && refreshed.size() == immediate; }, kWait));
        // The token was issued after the test's clock stood still, by the service's own clock: later by
        // as long as the sign-in took, however busy the machine.
        const qint64 signInSeconds = sinceClockStopped.elapsed() / 1000 + 1;
        static const QRegularExpression scheduled(QStringLiteral("^Token will be refreshed after (\\d+) seconds$"));
        qint64 after = -1;
        QVERIFY2(QTest::qWaitFor([&] {
            const QStringList lines = log.messages().filter(scheduled);
            after = lines.isEmpty() ? -1 : scheduled.match(lines.first()).captured(1).toLongLong();
            return after >= 0;
        }, kWait), qPrintable(log.messages().join('\n')));
        QVERIFY2(after >= delay && after <= delay + signInSeconds + 1,
            qPrintable(QStringLiteral("%1 s, sign-in took %2 s").arg(after).arg(signInSeconds)));
        delay = after;

        // Polled many times short of the moment: nothing; at the moment: one refresh.
        m_now = m_now.addSecs(delay - 1);
        QTest::qWait(300);
        QCOMPARE(refreshed.size(), immediate);
        m_now = m_now.addSecs(1);
        QVERIFY(QTest::qWaitFor([&] { return refreshed.size() == immediate + 1; }, kWait));
        QTest::qWait(300);
        QCOMPARE(refreshed.size(), immediate + 1);
        const QString latest = refreshed.last().first().toString();
        QCOMPARE(login->accessToken().value_or(QString()), latest);
        QVERIFY(latest != granted.first().first().toString());
    }

    // A refresh token that the service refuses signs out for good.
    void revokedRefreshTokenSignsOut()
    {
        m_now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        auto login = orchestrator();
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy signedOut(login.get(), &LoginOrchestrator::loggedOut);
        login->initiateGrantFlow();
        QVERIFY(QTest::qWaitFor([&] { return granted.size() == 1; }, kWait));
        configure(QStringLiteral("token=revoked"));
        m_now = m_now.addSecs(1800);
        QVERIFY(QTest::qWaitFor([&] { return signedOut.size() == 1; }, kWait));
        QVERIFY(!login->accessToken());
        QVERIFY(m_settings->cachedRefreshToken.value().isEmpty());
        // Nothing keeps trying.
        m_now = m_now.addSecs(7200);
        QTest::qWait(500);
        QCOMPARE(signedOut.size(), 1);
    }

    // A refresh that fails, or is not answered, is tried again at growing intervals. A failure is tried
    // again after the retry's own delay, whatever time limit its request had: with a limit far beyond
    // the test's hang guard, only a retry counted from the failure comes at all.
    void refreshRetries_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("longRequestLimit");
        QTest::newRow("server error") << "error" << false;
        QTest::newRow("no answer") << "hang" << false;
        QTest::newRow("server error, request limit beyond the hang guard") << "error" << true;
    }

    void refreshRetries()
    {
        QFETCH(QString, mode);
        QFETCH(bool, longRequestLimit);
        m_now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        auto login = orchestrator();
        if (longRequestLimit) {
            LoginOrchestrator::Timing timing = login->timing();
            timing.requestTimeoutMs = 10 * kWait;
            login->setTiming(timing);
        }
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy refreshed(login.get(), &LoginOrchestrator::tokenRefreshed);
        QSignalSpy signedOut(login.get(), &LoginOrchestrator::loggedOut);
        login->initiateGrantFlow();
        QVERIFY(QTest::qWaitFor([&] { return granted.size() == 1; }, kWait));
        configure(QStringLiteral("token=") + mode);
        TestSupport::LogCapture log;
        m_now = m_now.addSecs(1800);
        QVERIFY(QTest::qWaitFor([&] { return log.messages().filter(QStringLiteral("Retrying last operation")).size() >= 3; }, kWait));
        if (mode == QLatin1String("error")) {
            const QStringList waits = log.messages().filter(QStringLiteral("Retrying token refresh in"));
            QVERIFY(waits.size() >= 3);
            QCOMPARE(waits.mid(0, 3), (QStringList { QStringLiteral("Retrying token refresh in 0.2 seconds"),
                                          QStringLiteral("Retrying token refresh in 0.4 seconds"),
                                          QStringLiteral("Retrying token refresh in 0.8 seconds") }));
        }
        QCOMPARE(refreshed.size(), 0);
        configure(QStringLiteral("token=normal"));
        QVERIFY(QTest::qWaitFor([&] { return refreshed.size() == 1; }, kWait));
        QCOMPARE(signedOut.size(), 0);
        QCOMPARE(login->accessToken().value_or(QString()), refreshed.first().first().toString());
    }

    // A service that spends the refresh token at once and answers after the first retry's delay: the
    // answer is waited for. Given up, the next attempt would carry the spent token, be refused and sign out.
    void aSlowRefreshAnswerIsWaitedFor()
    {
        m_now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        auto login = orchestrator();
        LoginOrchestrator::Timing timing = login->timing();
        timing.requestTimeoutMs = kWait; // only a guard against a hang
        login->setTiming(timing);
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy refreshed(login.get(), &LoginOrchestrator::tokenRefreshed);
        QSignalSpy signedOut(login.get(), &LoginOrchestrator::loggedOut);
        TestSupport::LogCapture log;
        login->initiateGrantFlow();
        QVERIFY(QTest::qWaitFor([&] { return granted.size() == 1; }, kWait));
        configure(QStringLiteral("token=slow"));
        m_now = m_now.addSecs(3600);
        QVERIFY(QTest::qWaitFor([&] { return !refreshed.isEmpty() || !signedOut.isEmpty(); }, 3 * kWait));
        QCOMPARE(signedOut.size(), 0);
        QCOMPARE(refreshed.size(), 1);
        QCOMPARE(login->accessToken().value_or(QString()), refreshed.first().first().toString());
        QVERIFY(!log.contains(QStringLiteral("Retrying last operation")));
    }

    // Signing out while a refresh is under way: its late answer is ignored and stores nothing.
    void signOutDuringRefresh()
    {
        m_now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        {
            auto first = orchestrator();
            QSignalSpy granted(first.get(), &LoginOrchestrator::granted);
            first->initiateGrantFlow();
            QVERIFY(QTest::qWaitFor([&] { return granted.size() == 1; }, kWait));
        }
        auto login = orchestrator();
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy refreshed(login.get(), &LoginOrchestrator::tokenRefreshed);
        login->startup();
        QCOMPARE(granted.size(), 1); // and the start-up refresh is on its way
        login->clearTokens();
        QTest::qWait(500);
        QCOMPARE(refreshed.size(), 0);
        QVERIFY(!login->accessToken());
        QVERIFY(m_settings->cachedAccessToken.value().isEmpty());
        QVERIFY(m_settings->cachedRefreshToken.value().isEmpty());
        // Nothing is scheduled either.
        m_now = m_now.addSecs(7200);
        QTest::qWait(300);
        QCOMPARE(refreshed.size(), 0);
    }

    // Signing out while the exchange check runs: its late answer signs nobody in and stores nothing.
    void signOutDuringExchangeCheck()
    {
        auto login = orchestrator();
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy failed(login.get(), &LoginOrchestrator::errorOccurred);
        TestSupport::LogCapture log;
        bool signedOut = false;
        {
            // The exchange request is on its way once this line is logged.
            OnLogLine hook(QStringLiteral("Requesting Talvern token"), [&] {
                QTimer::singleShot(0, login.get(), [&] {
                    login->clearTokens();
                    signedOut = true;
                });
            });
            login->initiateGrantFlow();
            QVERIFY(QTest::qWaitFor([&] { return signedOut; }, kWait));
        }
        // A later sign-in is answered in full, so the stand-in has long answered the first check too.
        QSignalSpy second(login.get(), &LoginOrchestrator::granted);
        login->initiateGrantFlow();
        QVERIFY(QTest::qWaitFor([&] { return second.size() == 1; }, kWait));
        QCOMPARE(granted.size(), 1);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(log.messages().filter(QStringLiteral("Talvern token obtained")).size(), 1);
    }

    // The page shown after the redirect: every placeholder filled once, every text escaped.
    void replyPage()
    {
        m_now = QDateTime(QDate(2031, 5, 1), QTime(12, 0), Qt::UTC);
        const QString name = QGuiApplication::applicationDisplayName();
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Console <%2> & Co"));
        auto login = orchestrator();
        const QString page = QString::fromUtf8(login->replyPage());
        QGuiApplication::setApplicationDisplayName(name);
        QVERIFY(page.contains(QStringLiteral("<title>Console &lt;%2&gt; &amp; Co</title>")));
        QCOMPARE(page.count(QStringLiteral("Authentication complete")), 1);
        QVERIFY(page.contains(QStringLiteral("You may now close this window.")));
        QCOMPARE(page.count(QStringLiteral("What's new in the Vantorel Pellar Ridivav Technician Zeruvev")), 2);
        QVERIFY(page.contains(QStringLiteral("© 2031 ")));
        QVERIFY(page.contains(QStringLiteral("<html lang=\"en\">")));
        for (int i = 1; i <= 6; ++i)
            QVERIFY(!page.contains(QStringLiteral("%%1<").arg(i)) && !page.contains(QStringLiteral("\"%%1\"").arg(i)));
    }

    // Behind an authenticating proxy the sign-in's requests are answered through the proxy broker.
    void signInThroughProxy_data()
    {
        QTest::addColumn<bool>("withBroker");
        QTest::newRow("registered with the broker") << true;
        QTest::newRow("no broker") << false;
    }

    void signInThroughProxy()
    {
        QFETCH(bool, withBroker);
        QString why;
        if (!TestSupport::SquidProxy::available(&why))
            QSKIP(qPrintable(why));
        const QString host = QStringLiteral("identity.development.invalid");
        TestSupport::SquidProxy squid;
        squid.addUser(QStringLiteral("technician"), QStringLiteral("proxy-pass-42"));
        squid.mapToLoopback(host);
        QVERIFY2(squid.start(&why), qPrintable(why));
        QNetworkProxy::setApplicationProxy(squid.proxy());
        const auto restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });

        CredentialStorage storage;
        storage.store().setSealedFolder(m_dir.filePath(QStringLiteral("sealed-%1").arg(withBroker)));
        QVERIFY(storage.write(ProxyAuthenticator::kCredentialsKey, L"technician", L"proxy-pass-42"));
        TestSupport::FakeDialogFactory dialogs;
        auto broker = std::make_shared<ProxyAuthenticator>(&storage, &dialogs, nullptr);
        broker->loadStoredCredentials();

        m_browser.direct = true;
        auto login = orchestrator(QString(), withBroker ? broker.get() : nullptr, host);
        QSignalSpy granted(login.get(), &LoginOrchestrator::granted);
        QSignalSpy failed(login.get(), &LoginOrchestrator::errorOccurred);
        login->initiateGrantFlow();
        QVERIFY(QTest::qWaitFor([&] { return granted.size() + failed.size() > 0; }, kWait));
        QCOMPARE(granted.size(), withBroker ? 1 : 0);
        QCOMPARE(failed.size(), withBroker ? 0 : 1);
        QVERIFY(dialogs.shown.isEmpty());
        QCOMPARE(broker->clientCount(), withBroker ? 1 : 0);
    }

    void readErrorReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("reason");
        QTest::newRow("both") << QByteArray(R"({"message":"MFA","reason":"InsufficientLoa"})") << true << "InsufficientLoa";
        QTest::newRow("reason not a text") << QByteArray(R"({"message":"x","reason":3})") << true << "";
        QTest::newRow("no message") << QByteArray(R"({"reason":"InsufficientLoa"})") << false << "";
        QTest::newRow("array") << QByteArray(R"([{"message":"x","reason":"InsufficientLoa"}])") << false << "";
        QTest::newRow("not JSON") << QByteArray("<html>denied</html>") << false << "";
        QTest::newRow("empty") << QByteArray() << false << "";
    }

    void readErrorReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        QFETCH(QString, reason);
        const std::optional<LoginOrchestrator::ErrorReply> reply = LoginOrchestrator::readErrorReply(body);
        QCOMPARE(reply.has_value(), read);
        if (reply)
            QCOMPARE(reply->reason, reason);
    }
};

HALVARD_TEST_MAIN(TestLoginOrchestrator)
#include "test_loginorchestrator.moc"
