#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <vector>

class QHttpServer;
class QHttpServerRequest;

namespace DevBackend {

struct Reply
{
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static Reply html(const QByteArray& body, int status = 200);
    static Reply javaScript(const QByteArray& body);
    static Reply text(const QByteArray& body, int status = 200);
    static Reply notFound();
};

// The stand-in's routing table: rules are tried in the order they were added and the first whose
// test accepts the request answers it; nothing matching gives 404. Each back end adds its rules in
// one registration call (see backends.h).
class Router
{
public:
    using Test = std::function<bool(const QHttpServerRequest&)>;
    using Handler = std::function<Reply(const QHttpServerRequest&)>;

    void add(Test test, Handler handler);
    // The decoded path equals the text.
    void exact(const QString& path, Handler handler);
    // The decoded path starts with the text.
    void prefix(const QString& path, Handler handler);
    // The decoded path contains the text, compared without regard to case.
    void containing(const QString& text, Handler handler);

    Reply dispatch(const QHttpServerRequest& request) const;
    // Answers every request of the server through this router.
    void serve(QHttpServer& server) const;

private:
    struct Rule
    {
        Test test;
        Handler handler;
    };
    std::vector<Rule> m_rules;
};

QString decodedPath(const QHttpServerRequest& request);

} // namespace DevBackend
