#pragma once

#include <QString>
#include <QUrl>

// Origins (scheme, host, port) as the browser compares them, for deciding what the console site's own
// documents may have that other documents may not.
namespace SiteOrigin {

// "scheme://host[:port]" with the host in ASCII form and the scheme's default port left out, as
// window.location.origin writes it; empty for a URL without a host.
QString of(const QUrl& url);
// True when both URLs have a host and the same scheme, host and port.
bool same(const QUrl& a, const QUrl& b);
// The text as a JavaScript string literal, quotes included.
QString jsStringLiteral(const QString& text);

} // namespace SiteOrigin
