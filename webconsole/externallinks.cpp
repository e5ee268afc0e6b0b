/*
 * Filters links before they leave for the desktop's handler. open() checks the scheme first, then
 * strips the link and hands over the stripped form, so the original URL never reaches the handler.
 */
#include "webconsole/externallinks.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace ExternalLinks {

namespace {
bool isMailField(const QString& key)
{
    const QString field = key.toLower();
    return field == QLatin1String("to") || field == QLatin1String("cc") || field == QLatin1String("bcc")
        || field == QLatin1String("subject") || field == QLatin1String("body");
}

QUrl mailForHandOut(const QUrl& url)
{
    // Built from an empty URL, so a part not copied here, such as the fragment, is dropped.
    QUrl result;
    result.setScheme(url.scheme());
    result.setPath(url.path(QUrl::FullyEncoded), QUrl::StrictMode);
    QUrlQuery kept;
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyEncoded)) {
        // Keys are compared decoded: "%63c" counts as "cc", yet is passed on as written.
        if (isMailField(QUrl::fromPercentEncoding(key.toUtf8())))
            kept.addQueryItem(key, value);
    }
    if (!kept.isEmpty())
        result.setQuery(kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return result;
}
} // namespace

bool mayOpen(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("mailto"));
}

QUrl forHandOut(const QUrl& url)
{
    if (url.scheme() == QLatin1String("mailto"))
        return mailForHandOut(url);
    return url.adjusted(QUrl::RemoveUserInfo);
}

bool open(const QUrl& url)
{
    if (!mayOpen(url))
        return false;
    const QUrl handedOut = forHandOut(url);
    // Checked again because strict parsing can leave the rebuilt mail address invalid.
    return handedOut.isValid() && QDesktopServices::openUrl(handedOut);
}

} // namespace ExternalLinks
