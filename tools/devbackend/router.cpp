/*
 * Turns a request into a Reply by testing its decoded path, and writes that reply to the server's
 * responder. The exact, prefix and containing forms wrap their path test in a lambda and pass it
 * to add, so dispatch deals with one kind of rule. serve hooks dispatch into the server for
 * requests that no route set on the server itself has taken.
 */
#include "router.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrl>

namespace DevBackend {

Reply Reply::html(const QByteArray& body, int status)
{
    return Reply { status, "text/html; charset=utf-8", body, {} };
}

Reply Reply::javaScript(const QByteArray& body)
{
    return Reply { 200, "text/javascript; charset=utf-8", body, {} };
}

Reply Reply::text(const QByteArray& body, int status)
{
    return Reply { status, "text/plain; charset=utf-8", body, {} };
}

Reply Reply::notFound()
{
    return text("not found\n", 404);
}

// The query is left out and percent-encoding is undone: "/a%20b?x=1" gives "/a b".
QString decodedPath(const QHttpServerRequest& request)
{
    return request.url().path(QUrl::FullyDecoded);
}

void Router::add(Test test, Handler handler)
{
    m_rules.push_back(Rule { std::move(test), std::move(handler) });
}

void Router::exact(const QString& path, Handler handler)
{
    add([path](const QHttpServerRequest& request) { return decodedPath(request) == path; }, std::move(handler));
}

// No segment boundary is checked: "/api" also takes "/apis", so a narrower rule must be added
// first.
void Router::prefix(const QString& path, Handler handler)
{
    add([path](const QHttpServerRequest& request) { return decodedPath(request).startsWith(path); },
        std::move(handler));
}

void Router::containing(const QString& text, Handler handler)
{
    add([text](const QHttpServerRequest& request) { return decodedPath(request).contains(text, Qt::CaseInsensitive); },
        std::move(handler));
}

Reply Router::dispatch(const QHttpServerRequest& request) const
{
    for (const Rule& rule : m_rules) {
        if (rule.test(request))
            return rule.handler(request);
    }
    return Reply::notFound();
}

// The handler keeps a pointer to this router, which must stay in place while the server can call
// it.
void Router::serve(QHttpServer& server) const
{
    server.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        const Reply reply = dispatch(request);
        responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
        responder.writeHeader("Content-Type", reply.contentType);
        responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        responder.writeHeader("Cache-Control", "no-store");
        for (const auto& [name, value] : reply.headers)
            responder.writeHeader(name, value);
        responder.writeBody(reply.body);
    });
}

} // namespace DevBackend
