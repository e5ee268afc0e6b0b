// The sessions REST API: creates a support session for a bearer token and answers with its id. Its
// sub-paths give the answers a client must survive: /api/sessions/not-json, /no-id, /unauthorized,
// /error and /stall (accepted, then never answered).
#include "backends.h"
#include "router.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <memory>
#include <vector>

namespace DevBackend {

namespace {

const QString kPath = QStringLiteral("/api/sessions");

Reply json(const QJsonObject& object, int status = 200)
{
    return Reply { status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact), {} };
}

Reply unauthorized()
{
    Reply reply = json({ { QStringLiteral("error"), QStringLiteral("invalid_token") } }, 401);
    reply.headers << qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer realm=\"sessions\""));
    return reply;
}

// A real session for a well-formed request: a bearer token and the three members of the body.
Reply createSession(const QHttpServerRequest& request)
{
    if (request.method() != QHttpServerRequest::Method::Post)
        return Reply::text("method not allowed\n", 405);
    const QByteArray authorization = request.value("Authorization");
    if (!authorization.startsWith("Bearer ") || authorization.size() <= 7)
        return unauthorized();
    const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
    for (const char* member : { "sessionType", "sourceApp", "supportType" }) {
        if (!body.value(QLatin1String(member)).isString())
            return json({ { QStringLiteral("error"), QStringLiteral("missing %1").arg(QLatin1String(member)) } }, 400);
    }
    return json({
        { QStringLiteral("sessionId"), QUuid::createUuid().toString(QUuid::WithoutBraces) },
        { QStringLiteral("sessionType"), body.value(QStringLiteral("sessionType")) },
        { QStringLiteral("supportType"), body.value(QStringLiteral("supportType")) },
    });
}

} // namespace

void registerSessionsApi(Router& router)
{
    router.exact(kPath, createSession);
    router.exact(kPath + QStringLiteral("/not-json"),
        [](const QHttpServerRequest&) { return Reply::html("<html><body>Gateway error</body></html>"); });
    router.exact(kPath + QStringLiteral("/no-id"), [](const QHttpServerRequest&) {
        return json({ { QStringLiteral("sessionId"), 4711 } });
    });
    router.exact(kPath + QStringLiteral("/unauthorized"), [](const QHttpServerRequest&) { return unauthorized(); });
    router.exact(kPath + QStringLiteral("/error"),
        [](const QHttpServerRequest&) { return Reply::text("internal error\n", 500); });
}

void registerSessionsApiStall(QHttpServer& server)
{
    // The answers are kept, never written: the connection stays open and silent until the client
    // gives up or the program ends.
    static std::vector<std::unique_ptr<QHttpServerResponder>> held;
    server.route(kPath + QStringLiteral("/stall"), [](const QHttpServerRequest&, QHttpServerResponder&& responder) {
        held.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
    });
}

} // namespace DevBackend
