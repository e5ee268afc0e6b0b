// Crash dumps: the monitoring back end's dump upload, "POST /api/dump?token=<token>" with a
// multipart body whose "dump" part holds the dump. The token must equal HLVD_DEVBACKEND_DUMP_TOKEN
// when that is set, and be present otherwise. With HLVD_DEVBACKEND_DUMP_DIR set, each accepted body
// is stored there for inspection.
#include "backends.h"
#include "router.h"

#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QUrlQuery>
#include <QUuid>

namespace DevBackend {

namespace {

bool tokenAccepted(const QHttpServerRequest& request)
{
    const QString token = QUrlQuery(request.url()).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    const QString expected = qEnvironmentVariable("HLVD_DEVBACKEND_DUMP_TOKEN");
    return expected.isEmpty() ? !token.isEmpty() : token == expected;
}

Reply receiveDump(const QHttpServerRequest& request)
{
    if (request.method() != QHttpServerRequest::Method::Post)
        return Reply::text("POST only\n", 405);
    if (!tokenAccepted(request))
        return Reply::text("invalid token\n", 401);
    const QByteArray contentType = request.value("Content-Type");
    if (!contentType.startsWith("multipart/form-data") || !request.body().contains("name=\"dump\""))
        return Reply::text("a multipart body with a dump part is required\n", 400);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString folder = qEnvironmentVariable("HLVD_DEVBACKEND_DUMP_DIR");
    if (!folder.isEmpty()) {
        QFile file(QDir(folder).filePath(id + QStringLiteral(".multipart")));
        if (!file.open(QIODevice::WriteOnly) || file.write(request.body()) != request.body().size())
            return Reply::text("cannot store the dump\n", 500);
    }
    Reply reply = Reply::text("{\"id\":\"" + id.toLatin1() + "\"}\n");
    reply.contentType = "application/json";
    return reply;
}

} // namespace

void registerCrashDumps(Router& router)
{
    router.exact(QStringLiteral("/api/dump"), receiveDump);
}

} // namespace DevBackend
