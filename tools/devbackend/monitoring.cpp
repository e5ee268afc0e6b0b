// The monitoring back end's log upload, "POST /api/dc/sendEvents" with an "API-KEY <key>"
// authorization and a JSON body {"Records": {..., "events": [...]}}. Every accepted body's events
// are kept; "GET /api/dc/standin" gives them back to a test as {"uploads": n, "events": [...]}.
#include "backends.h"
#include "router.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace DevBackend {

namespace {

struct Received
{
    int uploads = 0;
    QJsonArray events;
};

Received& received()
{
    static Received r;
    return r;
}

Reply json(const QJsonObject& object, int status = 200)
{
    return Reply { status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact), {} };
}

Reply receiveEvents(const QHttpServerRequest& request)
{
    if (request.method() != QHttpServerRequest::Method::Post)
        return Reply::text("POST only\n", 405);
    const QByteArray authorization = request.value("Authorization");
    if (!authorization.startsWith("API-KEY ") || authorization.size() <= 8)
        return Reply::text("an API key is required\n", 401);
    const QJsonObject records
        = QJsonDocument::fromJson(request.body()).object().value(QStringLiteral("Records")).toObject();
    if (!records.value(QStringLiteral("events")).isArray())
        return Reply::text("a Records object with events is required\n", 400);
    ++received().uploads;
    for (const QJsonValue& event : records.value(QStringLiteral("events")).toArray())
        received().events.append(event);
    return json({});
}

} // namespace

void registerMonitoring(Router& router)
{
    router.exact(QStringLiteral("/api/dc/sendEvents"), receiveEvents);
    router.exact(QStringLiteral("/api/dc/standin"), [](const QHttpServerRequest&) {
        return json(
            { { QStringLiteral("uploads"), received().uploads }, { QStringLiteral("events"), received().events } });
    });
}

} // namespace DevBackend
