#pragma once

#include "support/testhttpserver.h"

#include <QHash>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

// One loopback server reached under two host names, so that its pages are of two origins: the
// console site (site.localhost) and a hostile one (evil.localhost). Pages are set by path and served
// under both names; "/payload.bin" is a small attachment-free binary for downloads.
class TwoOriginServer
{
public:
    static QByteArray payload() { return QByteArray("payload-bytes\n").repeated(64); }

    bool start()
    {
        m_server.setHandler([this](const TestSupport::HttpRequest& request) {
            if (request.path() == QLatin1String("/payload.bin")) {
                TestSupport::HttpResponse response;
                response.headers = {{"Content-Type", "application/octet-stream"}};
                response.body = payload();
                return response;
            }
            const auto page = m_pages.constFind(request.path());
            if (page == m_pages.constEnd())
                return TestSupport::HttpResponse::text("not found", 404);
            TestSupport::HttpResponse response;
            response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            response.body = page->toUtf8();
            response.delayMs = m_delays.value(request.path());
            return response;
        });
        return m_server.listen();
    }

    // The page at the path; "%SITE%" and "%EVIL%" in it stand for the two origins.
    void setPage(const QString& path, const QString& html) { m_pages.insert(path, expand(html)); }
    // The page at the path answers only after the delay.
    void setDelay(const QString& path, int milliseconds) { m_delays.insert(path, milliseconds); }

    // The text with "%SITE%" and "%EVIL%" replaced by the two origins.
    QString expand(QString text) const
    {
        text.replace(QStringLiteral("%SITE%"), origin(QStringLiteral("site.localhost")));
        text.replace(QStringLiteral("%EVIL%"), origin(QStringLiteral("evil.localhost")));
        return text;
    }

    QUrl site(const QString& pathAndQuery = QStringLiteral("/")) const
    {
        return QUrl(origin(QStringLiteral("site.localhost")) + pathAndQuery);
    }
    QUrl evil(const QString& pathAndQuery = QStringLiteral("/")) const
    {
        return QUrl(origin(QStringLiteral("evil.localhost")) + pathAndQuery);
    }

    // How many requests asked for the path, under either name.
    int requestsFor(const QString& path) const
    {
        int count = 0;
        for (const TestSupport::HttpRequest& request : m_server.requests())
            count += request.path() == path ? 1 : 0;
        return count;
    }

    // The query of the last request for the path, under either name.
    QUrlQuery lastQuery(const QString& path) const
    {
        QUrlQuery query;
        for (const TestSupport::HttpRequest& request : m_server.requests()) {
            if (request.path() == path)
                query = request.query();
        }
        return query;
    }

    // The requests for the path, under either name, in their order.
    QList<TestSupport::HttpRequest> requestsOf(const QString& path) const
    {
        QList<TestSupport::HttpRequest> found;
        for (const TestSupport::HttpRequest& request : m_server.requests()) {
            if (request.path() == path)
                found.append(request);
        }
        return found;
    }

    // The last request for the path, under either name; an empty one when there was none.
    TestSupport::HttpRequest lastRequest(const QString& path) const
    {
        TestSupport::HttpRequest last;
        for (const TestSupport::HttpRequest& request : m_server.requests()) {
            if (request.path() == path)
                last = request;
        }
        return last;
    }

private:
    QString origin(const QString& host) const { return QStringLiteral("http://%1:%2").arg(host).arg(m_server.port()); }

    TestSupport::TestHttpServer m_server;
    QHash<QString, QString> m_pages;
    QHash<QString, int> m_delays;
};
