#pragma once

#include <QUrl>

namespace ExternalLinks {

// Only the links that a user would expect a browser to open leave the console for the desktop's
// default handler: https pages and mail addresses.
bool mayOpen(const QUrl& url);
// The link as the desktop's handler gets it: a web address without user name and password, a mail
// address with only its recipients, subject and body. Anything else a page wrote into the link
// (attachments naming local files, credentials) stays behind.
QUrl forHandOut(const QUrl& url);
// Hands the link, as forHandOut leaves it, to the desktop's default handler; false when it may not
// be opened or the desktop refused it.
bool open(const QUrl& url);

} // namespace ExternalLinks
