#pragma once

#include <QUrl>

namespace ExternalLinks {

// Only the links that a user would expect a browser to open leave the console for the desktop's
// default handler: https pages and mail addresses.
bool mayOpen(const QUrl& url);

} // namespace ExternalLinks
