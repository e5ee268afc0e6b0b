// The identity provider and the platform's token exchange, as the console's sign-in meets them:
//
//   GET  /oauth/authorize   authorization-code request with PKCE S256; redirects to the loopback
//                           redirect URI with a code (always holding characters that need
//                           percent-encoding) and the state
//   POST /oauth/token       authorization_code (code_verifier checked) or refresh_token grant;
//                           a JWT-shaped access token, a refresh token and expires_in
//   POST /oauth/token/moved the same, where the token redirect modes send it
//   GET  /api/token/agent/exchange-vrm-token   checks a bearer access token issued here
//   GET  /api/token/agent/exchange-vrm-token/moved   the same check, where the redirect modes send it
//   GET  /oauth/standin     sets the answers for the tests (query items, all optional):
//                             token=normal|error|no-expires-in|short|revoked|hang|redirect-<status>
//                             tokenTo=<where the token redirect modes send the token requests>
//                             exchange=ok|empty|insufficient-loa|other-reason|empty-401|redirect-<status>
//                             exchangeTo=<where the redirect modes send the exchange>
//                             secret=<client secret; empty: public client>  lifetime=<seconds>
//                             redirectPorts=<comma-separated loopback ports that redirect URIs may use;
//                             empty: the console's own three>
//   GET  /identity          the identity host's page
//
// The tokens are signed with a key of the process, or of a key file that a later run reads again
// (--signing-key), so that a console's stored sign-in outlives a restart of the stand-in.
#include "backends.h"
#include "router.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace DevBackend {

namespace {

const QString kClientId = QStringLiteral("6f1d2c3b-7a8e-4f90-b1c2-d3e4f5a6b7c8");
const QString kScope = QStringLiteral("support: identity: identity:me commerce:");
const QString kTokenPath = QStringLiteral("/oauth/token");
// How long the slow mode holds an answer: longer than a client's first retry in the tests.
constexpr int kSlowAnswerMs = 600;
const QString kExchangePath = QStringLiteral("/api/token/agent/exchange-vrm-token");
constexpr int kSigningKeySize = 32;

struct Grant
{
    QString challenge;
    QString redirectUri;
    bool highLoa = false;
};

struct State
{
    QString tokenMode = QStringLiteral("normal");
    QString exchangeMode = QStringLiteral("ok");
    QString clientSecret;
    QString exchangeTo;
    QString tokenTo;
    QList<int> redirectPorts;
    qint64 lifetime = 3600;
    // Signs the tokens it issues, so that it knows them again by their signature alone, also in a later
    // run that was given the same key.
    QByteArray signingKey;
    std::map<QString, Grant> codes;
    // Refresh tokens rotate: each is good for one refresh.
    std::set<QString> spentRefreshTokens;
    std::vector<std::unique_ptr<QHttpServerResponder>> held;
};

State& state()
{
    static State s;
    if (s.signingKey.isEmpty()) {
        s.signingKey.resize(kSigningKeySize);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(s.signingKey.data()), kSigningKeySize / 4);
    }
    return s;
}

// Seconds an access token lives; the short mode stands for a provider with a very short lifetime.
qint64 lifetime()
{
    return state().tokenMode == QLatin1String("short") ? 60 : state().lifetime;
}

QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

Reply json(const QJsonObject& object, int status = 200)
{
    return Reply { status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact), {} };
}

Reply oauthError(const QString& error, const QString& description, int status = 400)
{
    return json({ { QStringLiteral("error"), error }, { QStringLiteral("error_description"), description } }, status);
}

bool allowedRedirect(const QUrl& uri)
{
    const int port = uri.port();
    const QList<int>& ports = state().redirectPorts;
    return uri.isValid() && uri.scheme() == QLatin1String("http") && uri.host() == QLatin1String("127.0.0.1")
        && (ports.isEmpty() ? port >= 65434 && port <= 65436 : ports.contains(port));
}

Reply authorize(const QHttpServerRequest& request)
{
    const QUrlQuery query(request.url());
    const auto item = [&query](const char* name) { return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded); };
    const QUrl redirect(item("redirect_uri"), QUrl::StrictMode);
    // Without a redirect URI that is ours, nothing may be sent back to it: an error page, as a real provider does.
    if (item("client_id") != kClientId)
        return Reply::html("<html><body>Unknown client</body></html>", 400);
    if (!allowedRedirect(redirect))
        return Reply::html("<html><body>Redirect URI not allowed</body></html>", 400);
    QString problem;
    if (item("response_type") != QLatin1String("code"))
        problem = QStringLiteral("unsupported_response_type");
    else if (item("scope") != kScope)
        problem = QStringLiteral("invalid_scope");
    else if (item("state").isEmpty() || item("code_challenge_method") != QLatin1String("S256")
        || item("code_challenge").size() != 43)
        problem = QStringLiteral("invalid_request");
    else if (query.hasQueryItem(QStringLiteral("minLoa")) && item("minLoa") != QLatin1String("3"))
        problem = QStringLiteral("invalid_request");

    QByteArray location = redirect.toString(QUrl::RemoveQuery | QUrl::RemoveFragment).toUtf8();
    if (problem.isEmpty()) {
        // "+", "/" and "=" must be percent-encoded in the query, so a client that decodes the code
        // twice or not at all is caught.
        const QString code = QStringLiteral("c+") + QString::fromLatin1(randomBytes(24).toBase64()) + QStringLiteral("/=");
        state().codes[code] = Grant { item("code_challenge"), redirect.toString(), item("minLoa") == QLatin1String("3") };
        location += "?code=" + QUrl::toPercentEncoding(code);
    } else {
        location += "?error=" + QUrl::toPercentEncoding(problem);
    }
    location += "&state=" + QUrl::toPercentEncoding(item("state"));
    Reply reply = Reply::html("<html><body>Redirecting</body></html>", 302);
    reply.headers << qMakePair(QByteArray("Location"), location);
    return reply;
}

QByteArray signature(const QByteArray& signingInput)
{
    return base64Url(QMessageAuthenticationCode::hash(signingInput, state().signingKey, QCryptographicHash::Sha256));
}

// "<signing input>.<signature>" when the signature is this provider's: the signing input, else nothing.
std::optional<QByteArray> signedPart(const QString& token)
{
    const QByteArray bytes = token.toLatin1();
    const qsizetype dot = bytes.lastIndexOf('.');
    if (dot <= 0 || QString::fromLatin1(bytes) != token)
        return std::nullopt;
    const QByteArray input = bytes.left(dot);
    if (signature(input) != bytes.mid(dot + 1))
        return std::nullopt;
    return input;
}

// An access token issued here with this key and not expired: whether it came from a multi-factor sign-in.
std::optional<bool> issuedAccessToken(const QString& token)
{
    const std::optional<QByteArray> input = signedPart(token);
    if (!input || input->count('.') != 1)
        return std::nullopt;
    const QJsonObject payload = QJsonDocument::fromJson(
        QByteArray::fromBase64(input->mid(input->indexOf('.') + 1), QByteArray::Base64UrlEncoding))
                                    .object();
    if (payload.value(QStringLiteral("exp")).toInteger() <= QDateTime::currentSecsSinceEpoch())
        return std::nullopt;
    return payload.value(QStringLiteral("loa")).toInt() == 3;
}

QString refreshToken(bool highLoa)
{
    const QByteArray input = "refresh." + base64Url(randomBytes(24)) + (highLoa ? ".3" : ".1");
    return QString::fromLatin1(input + '.' + signature(input));
}

// A refresh token issued here with this key: whether it came from a multi-factor sign-in.
std::optional<bool> issuedRefreshToken(const QString& token)
{
    const std::optional<QByteArray> input = signedPart(token);
    if (!input || !input->startsWith("refresh."))
        return std::nullopt;
    return input->endsWith(".3");
}

QString accessToken(bool highLoa)
{
    const QJsonObject header { { QStringLiteral("alg"), QStringLiteral("HS256") }, { QStringLiteral("typ"), QStringLiteral("JWT") } };
    const QJsonObject payload {
        { QStringLiteral("exp"), QDateTime::currentSecsSinceEpoch() + lifetime() },
        { QStringLiteral("name"), QStringLiteral("Stand-in Technician") },
        { QStringLiteral("companyName"), QStringLiteral("Stand-in Company") },
        { QStringLiteral("email"), QStringLiteral("technician@example.invalid") },
        { QStringLiteral("locale"), QStringLiteral("en-us") },
        { QStringLiteral("sub"), QStringLiteral("b5a0c8e2-51f3-4d7a-9c1e-2f4b6d8a0c13") },
        { QStringLiteral("companyId"), QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7") },
        { QStringLiteral("planType"), QStringLiteral("Enterprise") },
        { QStringLiteral("capabilities"),
            QJsonArray { QStringLiteral("remoteControl"), QStringLiteral("cameraShare") } },
        { QStringLiteral("jti"), QString::fromLatin1(base64Url(randomBytes(12))) },
        { QStringLiteral("loa"), highLoa ? 3 : 1 },
    };
    const QByteArray signingInput = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.'
        + base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    return QString::fromLatin1(signingInput + '.' + signature(signingInput));
}

Reply tokens(bool highLoa)
{
    State& s = state();
    QJsonObject body {
        { QStringLiteral("access_token"), accessToken(highLoa) },
        { QStringLiteral("token_type"), QStringLiteral("Bearer") },
        { QStringLiteral("refresh_token"), refreshToken(highLoa) },
        { QStringLiteral("scope"), kScope },
    };
    if (s.tokenMode != QLatin1String("no-expires-in"))
        body.insert(QStringLiteral("expires_in"), lifetime());
    return json(body);
}

Reply exchangeCode(const QUrlQuery& form)
{
    State& s = state();
    const auto item = [&form](const char* name) { return form.queryItemValue(QLatin1String(name), QUrl::FullyDecoded); };
    const auto found = s.codes.find(item("code"));
    if (found == s.codes.end())
        return oauthError(QStringLiteral("invalid_grant"), QStringLiteral("unknown or used code"));
    const Grant grant = found->second;
    s.codes.erase(found); // a code is good for one try only
    const QByteArray verifier = item("code_verifier").toLatin1();
    if (verifier.size() < 43 || verifier.size() > 128
        || base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)) != grant.challenge.toLatin1())
        return oauthError(QStringLiteral("invalid_grant"), QStringLiteral("code_verifier does not match"));
    if (form.hasQueryItem(QStringLiteral("redirect_uri")) && item("redirect_uri") != grant.redirectUri)
        return oauthError(QStringLiteral("invalid_grant"), QStringLiteral("redirect_uri does not match"));
    return tokens(grant.highLoa);
}

Reply refresh(const QUrlQuery& form)
{
    State& s = state();
    const QString token = form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded);
    const std::optional<bool> highLoa = issuedRefreshToken(token);
    if (!highLoa || s.spentRefreshTokens.count(token) || s.tokenMode == QLatin1String("revoked"))
        return oauthError(QStringLiteral("invalid_grant"), QStringLiteral("refresh token revoked"));
    s.spentRefreshTokens.insert(token); // rotated: the old one is spent
    return tokens(*highLoa);
}

Reply token(const QHttpServerRequest& request, bool moved)
{
    State& s = state();
    if (s.tokenMode.startsWith(QLatin1String("redirect-")) && !moved) {
        Reply reply = Reply::text("moved\n", s.tokenMode.mid(9).toInt());
        reply.headers << qMakePair(QByteArray("Location"), s.tokenTo.toUtf8());
        return reply;
    }
    if (request.method() != QHttpServerRequest::Method::Post)
        return Reply::text("method not allowed\n", 405);
    if (s.tokenMode == QLatin1String("error"))
        return oauthError(QStringLiteral("server_error"), QStringLiteral("stand-in error mode"), 500);
    const QUrlQuery form(QString::fromUtf8(request.body()));
    const QString clientId = form.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded);
    if (!s.clientSecret.isEmpty()) {
        const QByteArray expected = "Basic " + (kClientId + QLatin1Char(':') + s.clientSecret).toLatin1().toBase64();
        if (request.value("Authorization") != expected)
            return oauthError(QStringLiteral("invalid_client"), QStringLiteral("client authentication failed"), 401);
    } else if (clientId != kClientId) {
        return oauthError(QStringLiteral("invalid_client"), QStringLiteral("unknown client"), 401);
    }
    const QString grantType = form.queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded);
    if (grantType == QLatin1String("authorization_code"))
        return exchangeCode(form);
    if (grantType == QLatin1String("refresh_token"))
        return refresh(form);
    return oauthError(QStringLiteral("unsupported_grant_type"), grantType);
}

Reply problem(const QString& message, const QString& reason)
{
    return json({ { QStringLiteral("message"), message }, { QStringLiteral("reason"), reason } }, 401);
}

Reply exchange(const QHttpServerRequest& request, bool moved)
{
    State& s = state();
    const QByteArray authorization = request.value("Authorization");
    const std::optional<bool> highLoa = authorization.startsWith("Bearer ")
        ? issuedAccessToken(QString::fromLatin1(authorization.mid(7)))
        : std::nullopt;
    if (!highLoa)
        return problem(QStringLiteral("The token is not valid"), QStringLiteral("InvalidToken"));
    const QString& mode = s.exchangeMode;
    if (mode.startsWith(QLatin1String("redirect-")) && !moved) {
        Reply reply = Reply::text("moved\n", mode.mid(9).toInt());
        reply.headers << qMakePair(QByteArray("Location"), s.exchangeTo.toUtf8());
        return reply;
    }
    if (mode == QLatin1String("empty"))
        return Reply { 200, "application/json", QByteArray(), {} };
    if (mode == QLatin1String("insufficient-loa") && !*highLoa)
        return problem(QStringLiteral("Multi-factor authentication is required"), QStringLiteral("InsufficientLoa"));
    if (mode == QLatin1String("other-reason"))
        return problem(QStringLiteral("The account is locked"), QStringLiteral("AccountLocked"));
    if (mode == QLatin1String("empty-401"))
        return Reply { 401, "application/json", QByteArray(), {} };
    return Reply { 200, "application/json", "{}", {} };
}

Reply control(const QHttpServerRequest& request)
{
    State& s = state();
    const QUrlQuery query(request.url());
    const auto set = [&query](const char* name, QString& target) {
        if (query.hasQueryItem(QLatin1String(name)))
            target = query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    };
    set("token", s.tokenMode);
    set("exchange", s.exchangeMode);
    set("secret", s.clientSecret);
    set("exchangeTo", s.exchangeTo);
    set("tokenTo", s.tokenTo);
    if (query.hasQueryItem(QStringLiteral("redirectPorts"))) {
        s.redirectPorts.clear();
        for (const QString& port :
            query.queryItemValue(QStringLiteral("redirectPorts")).split(QLatin1Char(','), Qt::SkipEmptyParts))
            s.redirectPorts << port.toInt();
    }
    if (query.hasQueryItem(QStringLiteral("lifetime")))
        s.lifetime = query.queryItemValue(QStringLiteral("lifetime")).toLongLong();
    return json({
        { QStringLiteral("clientId"), kClientId },
        { QStringLiteral("token"), s.tokenMode },
        { QStringLiteral("exchange"), s.exchangeMode },
        { QStringLiteral("lifetime"), lifetime() },
    });
}

void write(QHttpServerResponder& responder, const Reply& reply)
{
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    for (const auto& [name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeBody(reply.body);
}

} // namespace

bool useSigningKeyFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.exists()) {
        // Made for the owner alone: the key signs tokens that the console takes for a sign-in.
        QByteArray key = state().signingKey;
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || file.write(key) != key.size() || !file.flush()) {
            *error = QStringLiteral("cannot write the signing key %1: %2").arg(path, file.errorString());
            file.remove();
            return false;
        }
        return true;
    }
    if (file.permissions()
        & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther)) {
        *error = QStringLiteral("the signing key %1 may be read or written by others than its owner").arg(path);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the signing key %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray key = file.read(kSigningKeySize + 1);
    if (key.size() != kSigningKeySize) {
        *error = QStringLiteral("the signing key %1 is not %2 bytes long").arg(path).arg(kSigningKeySize);
        return false;
    }
    state().signingKey = key;
    return true;
}

void registerIdentityProvider(Router& router)
{
    router.exact(QStringLiteral("/oauth/authorize"), authorize);
    router.exact(kExchangePath, [](const QHttpServerRequest& request) { return exchange(request, false); });
    router.exact(kExchangePath + QStringLiteral("/moved"),
        [](const QHttpServerRequest& request) { return exchange(request, true); });
    router.exact(QStringLiteral("/oauth/standin"), control);
    router.exact(QStringLiteral("/identity"), [](const QHttpServerRequest&) {
        return Reply::html("<!DOCTYPE html><html><head><title>Sign in</title></head>"
                           "<body data-standin-page=\"identity\"><h1>Sign in</h1></body></html>");
    });
}

void registerIdentityProviderTokenEndpoint(QHttpServer& server)
{
    // Its own route, since the hang mode keeps the connection open without an answer.
    server.route(kTokenPath, [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        if (state().tokenMode == QLatin1String("hang")) {
            state().held.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
            return;
        }
        if (state().tokenMode == QLatin1String("slow")) {
            // A busy service: the request is carried out at once (a refresh token is spent), its
            // answer goes out later.
            auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
            const Reply reply = token(request, false);
            // The connection carries the timer: a client that hangs up first gets no answer written
            // to a socket that is gone.
            QTimer::singleShot(kSlowAnswerMs, held->socket(), [held, reply] { write(*held, reply); });
            return;
        }
        write(responder, token(request, false));
    });
    server.route(
        kTokenPath + QStringLiteral("/moved"), [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            write(responder, token(request, true));
        });
}

} // namespace DevBackend
