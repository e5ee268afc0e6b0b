/*
 * Runs the console program as a child process and drives its web page through the web engine's
 * remote debugging. The constructor chooses the debugging port and sets the environment, start()
 * writes the settings and launches the program, and waitForConnectedPage() finds the page and
 * opens a WebSocket to it. After that, evaluate() sends numbered requests and picks up the replies
 * by number. The waits keep the test's event loop running, which the socket needs to deliver
 * messages. Free functions prepare and inspect the sign-in that the program finds in its settings.
 */
#include "mainwindow/consoleprocess.h"

#include "core/appsettings.h"
#include "login/logintokenstore.h"
#include "support/processrunner.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

namespace TestSupport {

namespace {

// Token segments use the URL-safe alphabet without "=" padding.
QString base64Url(const QByteArray& data)
{
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

// Builds header, payload and signature joined by dots. The third part is fixed text, not a
// computed signature, so the token suits only readers that just decode the claims.
QString makeSignInToken(const QString& locale)
{
    const QByteArray payload = QJsonDocument(QJsonObject {
                                                 { QStringLiteral("sub"), QStringLiteral("stored-user") },
                                                 { QStringLiteral("locale"), locale },
                                                 { QStringLiteral("email"), QStringLiteral("stored@site.localhost") },
                                                 { QStringLiteral("exp"), QDateTime::currentSecsSinceEpoch() + 3600 },
                                             })
                                   .toJson(QJsonDocument::Compact);
    return base64Url(R"({"alg":"none","typ":"JWT"})") + QLatin1Char('.') + base64Url(payload)
        + QStringLiteral(".stored");
}

bool storeSignIn(const QString& accessToken)
{
    const bool testMode = QStandardPaths::isTestModeEnabled();
    // Test mode redirects the standard paths of this process but not those of the child, so it is
    // off while the store works. The earlier value is put back afterwards.
    QStandardPaths::setTestModeEnabled(false);
    QDir().mkpath(QFileInfo(ConsoleProcess::settingsPath()).absolutePath());
    bool stored = false;
    {
        // The inner block destroys the store and the settings before test mode returns, so their
        // clean-up still sees the real paths.
        AppSettings settings(ConsoleProcess::settingsPath());
        LoginTokenStore store(&settings);
        // The refresh token is saved only when the access token was; true means that both were.
        stored = store.saveAccessToken(accessToken)
            && store.saveRefreshToken(QStringLiteral("stored-refresh-token"));
    }
    QStandardPaths::setTestModeEnabled(testMode);
    return stored;
}

bool hasStoredSignIn()
{
    const bool testMode = QStandardPaths::isTestModeEnabled();
    QStandardPaths::setTestModeEnabled(false);
    bool stored = false;
    {
        AppSettings settings(ConsoleProcess::settingsPath());
        LoginTokenStore store(&settings);
        // One leftover token of either kind is enough for true.
        stored = store.loadAccessToken().has_value() || store.loadRefreshToken().has_value();
    }
    QStandardPaths::setTestModeEnabled(testMode);
    return stored;
}

ConsoleProcess::ConsoleProcess(const QUrl& site)
    : m_site(site)
    , m_process(programPath(QStringLiteral("halvard")))
{
    // Chosen before the launch, because the port goes to the child through its environment.
    m_debugPort = freeLoopbackPort();
    m_process.environment().insert(QStringLiteral("HLVD_DEVELOPER_MODE"), QStringLiteral("1"));
    m_process.environment().insert(
        QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"), QStringLiteral("127.0.0.1:%1").arg(m_debugPort));
}

ConsoleProcess::~ConsoleProcess()
{
    m_devTools.reset();
    // Covers a test that ended early or a terminate() that timed out; a program that has already
    // ended is left alone.
    if (m_process.process().state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

quint16 ConsoleProcess::freeLoopbackPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose. The probe closes on return, which frees the port for the
    // child; 0 is returned when listening fails.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QString ConsoleProcess::settingsPath()
{
    // Read from the environment at each call, so XDG_CONFIG_HOME must be set to the test's folder
    // beforehand.
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tessaly/Vantorel Pellar Ridivav Zeruvev/settings.ini");
}

bool ConsoleProcess::start(const QStringList& arguments)
{
    QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
    {
        // The block ends before the launch because the QSettings destructor writes the file out.
        // Other keys that a test has put there are kept.
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Environment"), QStringLiteral("Custom"));
        settings.setValue(QStringLiteral("Site"), m_site.toString(QUrl::StripTrailingSlash));
    }
    return m_process.start(arguments);
}

bool ConsoleProcess::attachToPage()
{
    QNetworkAccessManager network;
    QNetworkReply* reply
        = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json").arg(m_debugPort))));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, TestSupport::scaledTimeout(10000)))
        return false;
    // The deletion waits for the event loop, so the body can still be read on the next line.
    reply->deleteLater();
    const QJsonArray targets = QJsonDocument::fromJson(reply->readAll()).array();
    for (const QJsonValue& value : targets) {
        const QJsonObject target = value.toObject();
        const QUrl url(target.value(QStringLiteral("url")).toString());
        // Takes the first page on the Site's host. A page that is still blank or elsewhere does
        // not match, and the caller tries again.
        if (target.value(QStringLiteral("type")).toString() != QLatin1String("page") || url.host() != m_site.host())
            continue;
        m_devTools = std::make_unique<QWebSocket>();
        QObject::connect(m_devTools.get(), &QWebSocket::textMessageReceived, [this](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            // Messages without an id are events, not replies, and are dropped.
            if (message.contains(QStringLiteral("id")))
                m_replies.insert(message.value(QStringLiteral("id")).toInt(), message);
        });
        m_devTools->open(QUrl(target.value(QStringLiteral("webSocketDebuggerUrl")).toString()));
        return QTest::qWaitFor([this] { return m_devTools->state() == QAbstractSocket::ConnectedState; },
            TestSupport::scaledTimeout(10000));
    }
    return false;
}

bool ConsoleProcess::waitForConnectedPage(int timeoutMs)
{
    // The log line is checked first, so no request goes out before the debugging server is up. The
    // second wait gets the full timeout again, so both together can take twice timeoutMs.
    const bool attached = QTest::qWaitFor(
        [this] { return m_process.output().contains(QLatin1String("Remote debugging server started")) && attachToPage(); },
        timeoutMs);
    return attached && waitFor(QStringLiteral("!!(window.__standin && window.__standin.connected())"), true, timeoutMs);
}

QVariant ConsoleProcess::evaluate(const QString& expression, int timeoutMs)
{
    if (!m_devTools || m_devTools->state() != QAbstractSocket::ConnectedState)
        return QVariant();
    const int id = m_nextId++;
    const QJsonObject request { { QStringLiteral("id"), id }, { QStringLiteral("method"), QStringLiteral("Runtime.evaluate") },
        { QStringLiteral("params"),
            QJsonObject { { QStringLiteral("expression"), expression }, { QStringLiteral("returnByValue"), true } } } };
    m_devTools->sendTextMessage(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    // A reply that comes too late stays in the map under its own id; ids are not reused, so it
    // cannot answer a later request.
    if (!QTest::qWaitFor([this, id] { return m_replies.contains(id); }, timeoutMs))
        return QVariant();
    // The value sits two levels down: {"id":1,"result":{"result":{"type":"number","value":3}}}
    // gives 3. An error reply or an undefined value gives an invalid QVariant.
    const QJsonObject result = m_replies.take(id).value(QStringLiteral("result")).toObject();
    return result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toVariant();
}

bool ConsoleProcess::waitFor(const QString& expression, const QVariant& expected, int timeoutMs)
{
    // The expected value should be valid, since an invalid QVariant would equal what evaluate()
    // returns without a connection. One slow evaluation can outlast timeoutMs, as it has its own
    // limit.
    return QTest::qWaitFor([&] { return evaluate(expression) == expected; }, timeoutMs);
}

bool ConsoleProcess::terminate(int timeoutMs)
{
    // Closed first, so later evaluate() calls return at once with an invalid value. If the program
    // outlives the wait, the result is false and the destructor kills it.
    m_devTools.reset();
    m_process.terminate();
    return m_process.waitForFinished(timeoutMs);
}

} // namespace TestSupport
