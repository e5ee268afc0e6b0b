/*
 * Builds comparable origin strings from URLs and quotes text for scripts. An empty origin means
 * there is no usable host, and it never equals another.
 */
#include "webconsole/siteorigin.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace SiteOrigin {

namespace {
int defaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return 80;
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return 443;
    return -1;
}
} // namespace

QString of(const QUrl& url)
{
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (!url.isValid() || host.isEmpty())
        return {};
    QString origin = url.scheme() + QLatin1String("://") + host;
    const int port = url.port(defaultPort(url.scheme()));
    if (port != -1 && port != defaultPort(url.scheme()))
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}

bool same(const QUrl& a, const QUrl& b)
{
    const QString origin = of(a);
    return !origin.isEmpty() && origin == of(b);
}

QString jsStringLiteral(const QString& text)
{
    // The array gives JSON its top-level container; cutting the first and last byte turns ["hi"]
    // into "hi".
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace SiteOrigin
