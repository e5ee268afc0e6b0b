#pragma once

#include "login/loginenvironment.h"
#include "login/logintokenstore.h"

#include "core/proxycredentialsbroker.h"

#include <QAbstractOAuth>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class LoginFlow;
class LoginNetworkManager;
class LoginReplyHandler;
class QNetworkReply;
class QTimer;

// Signs the technician in through the system browser (OAuth 2 authorization code with PKCE and a
// loopback redirect), checks the token with the platform's token exchange (which may ask for a
// second sign-in with multi-factor authentication), keeps the tokens sealed in the settings and
// fresh, and tells the main window whether the technician is signed in. Main thread only.
class LoginOrchestrator : public QObject
{
    Q_OBJECT

public:
    enum class Operation
    {
        Grant = 0,
        Refresh = 1,
        InitialRefresh = 2,
    };
    Q_ENUM(Operation)

    // Intervals of the refresh cycle and of the time-outs. Tests shorten them.
    struct Timing
    {
        int refreshPollMs = 5000;
        // The first retry of a failed or unanswered refresh; it doubles up to retryMaxMs.
        int retryMs = 20000;
        int retryMaxMs = 300000;
        // No refresh starts sooner than this after the previous one.
        qint64 refreshFloorSecs = 60;
        // A sign-in left open in the browser is given up after this.
        int grantTimeoutMs = 600000;
        // A request to the identity service or the token exchange that stays silent this long fails.
        int requestTimeoutMs = 15000;
        // A connection to the redirect listener that has not sent a whole request by then is closed.
        int redirectRequestTimeoutMs = 5000;
    };

    using Clock = std::function<QDateTime()>;
    using EnvironmentSource = std::function<LoginEnvironment(const QString& environmentName)>;

    // The redirect ports registered with the identity service; each sign-in draws one of them and takes
    // the others in turn when it is held.
    static constexpr std::array<quint16, 3> kRedirectPorts { 65434, 65435, 65436 };

    // The sign-in's network manager registers with the proxy broker when one is given.
    explicit LoginOrchestrator(
        AppSettings* settings, IProxyCredentialsBroker* proxyBroker = nullptr, QObject* parent = nullptr);
    ~LoginOrchestrator() override;

    // The stored access token, unsealed.
    std::optional<QString> accessToken() const;

    // Seams: the current UTC time, the intervals, the sign-in row of an environment name.
    void setClock(Clock clock);
    void setTiming(const Timing& timing);
    const Timing& timing() const { return m_timing; }
    // Tests draw from ports of their own, so that they never meet another program on the fixed ones.
    void setRedirectPorts(const QList<quint16>& ports);
    QList<quint16> redirectPorts() const { return m_redirectPorts; }
    void setEnvironmentSource(EnvironmentSource source);
    // The identity service of the current environment's sign-in row: where its sign-in pages are.
    QUrl identityService() const;

    // The page the browser shows after the redirect, in the current language.
    QByteArray replyPage() const;

    // What the token exchange's 401 body says: its "message" and "reason", when it holds both.
    struct ErrorReply
    {
        QString message;
        QString reason;
    };
    static std::optional<ErrorReply> readErrorReply(const QByteArray& body);

public slots:
    // Restores the sign-in at start; the main window queues it once after its own set-up.
    void startup();
    // Starts an interactive sign-in in the browser. While one waits in the browser, its page opens
    // again instead; refused while another operation runs.
    void initiateGrantFlow();
    // Sign-out: forgets the tokens, stored and in memory, and abandons whatever is running.
    void clearTokens();

signals:
    void granted(const QString& accessToken);
    void tokenRefreshed(const QString& accessToken);
    void errorOccurred();
    void loggedOut();

private:
    void modifyParameters(QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters);
    bool setupEnvironment();
    void onTokenChanged(const QString& token);
    void onRequestFailed(QAbstractOAuth::Error error, bool refused);
    void onAuthorizationError(const QString& error, const QString& description, const QUrl& uri);
    void requestTalvernToken(const QString& accessToken);
    void onExchangeFinished(QNetworkReply* reply, const QString& accessToken);
    void completeGrant(const QString& accessToken);
    void failGrant();
    void forgetTokensInMemory();
    QByteArray messagePage(const QString& text) const;
    void onGrantTimeout();
    void onAuthorizationRefused(const QString& error);
    void abandonGrant();

    // Token storage and refresh.
    bool loadRefreshToken();
    bool saveTokens();
    void scheduleTokenRefresh();
    void startRefreshTimer(const QDateTime& refreshAt);
    void stopRefreshTimer();
    void checkRefreshTime();
    void startTokenRefresh();
    void startInitialTokenRefresh();
    void startRefresh(Operation operation);
    void startRetryTimer(Operation operation, int delayMs);
    void retryLastOperation();
    void signOutForGood();
    void abandonRunningWork();
    std::optional<QDateTime> tokenExpiry(const QString& token) const;
    QDateTime now() const;

    AppSettings* m_settings;
    LoginTokenStore m_store;
    std::shared_ptr<IProxyCredentialsBroker::Client> m_proxyClient;
    LoginNetworkManager* m_networkManager;
    LoginFlow* m_flow;
    // The one handler of the flow: the loopback listener of a sign-in and the reader of token replies.
    LoginReplyHandler* m_replyHandler;
    bool m_mfaNeeded = false;
    bool m_mfaRetryPending = false;
    QTimer* m_refreshCheckTimer;
    QTimer* m_retryTimer;
    QTimer* m_grantTimer;
    QDateTime m_refreshAt;
    QDateTime m_lastRefreshStarted;
    int m_retryDelayMs = 0;
    std::optional<Operation> m_retryOperation;
    std::optional<Operation> m_currentOperation;
    QPointer<QNetworkReply> m_exchangeReply;
    // The identity service's sign-in page of the sign-in in progress, as the browser was sent to it.
    QUrl m_authorizationPage;
    QByteArray m_codeVerifier;
    bool m_inStartup = false;
    // Counts sign-outs, so that work begun before one does not go on after it.
    quint64 m_signOuts = 0;
    Timing m_timing;
    QList<quint16> m_redirectPorts;
    Clock m_clock;
    EnvironmentSource m_environmentSource;
};
