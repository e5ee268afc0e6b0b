// A cacheable script that counts how often it is fetched, so that tests see whether the browser's
// HTTP cache answered. Each probe name counts on its own.
//   /cache-probe?n=<name>            page that loads the probe's script
//   /cache-probe/script.js?n=<name>  the script, cacheable for an hour; every fetch counts
//   /cache-probe/fetches?n=<name>    how often the script was fetched, as text (never cached)
#include "backends.h"

#include <QHash>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrlQuery>

namespace DevBackend {

namespace {

QHash<QString, int> g_fetches;

QString probeName(const QHttpServerRequest& request)
{
    return QUrlQuery(request.url()).queryItemValue(QStringLiteral("n"), QUrl::FullyDecoded);
}

void send(
    QHttpServerResponder& responder, const QByteArray& type, const QByteArray& cacheControl, const QByteArray& body)
{
    responder.writeStatusLine();
    responder.writeHeader("Content-Type", type);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeHeader("Cache-Control", cacheControl);
    responder.writeBody(body);
}

} // namespace

void registerCacheProbe(QHttpServer& server)
{
    server.route(
        QStringLiteral("/cache-probe"), [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            const QByteArray name = QUrl::toPercentEncoding(probeName(request));
            send(responder, "text/html; charset=utf-8", "no-store",
                "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>cache probe</title>\n"
                "<script src=\"/cache-probe/script.js?n="
                    + name + "\"></script>\n</head><body><h1>cache probe</h1></body></html>\n");
        });
    server.route(QStringLiteral("/cache-probe/script.js"),
        [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            ++g_fetches[probeName(request)];
            send(responder, "text/javascript; charset=utf-8", "max-age=3600", "window.cacheProbeRan = true;\n");
        });
    server.route(QStringLiteral("/cache-probe/fetches"),
        [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            send(responder, "text/plain; charset=utf-8", "no-store",
                QByteArray::number(g_fetches.value(probeName(request))));
        });
}

} // namespace DevBackend
