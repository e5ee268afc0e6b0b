#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

// Registration of a program as the handler of a URL scheme for the current user, the freedesktop
// way: a desktop entry in the user's applications folder that claims x-scheme-handler/<scheme>,
// made the user's default for that type in mimeapps.list. Beside it, a small INI record per scheme
// keeps what the program registered, so that it can read its registration back.
namespace UrlSchemeHandler {

// The INI file that holds the scheme's record.
QString recordPath(const QString& scheme);
QString desktopEntryPath(const QString& scheme);
QString mimeAppsListPath();

// Writes the desktop entry (running program with the arguments, then the clicked URL) and makes it
// the default handler of the scheme. False when a file cannot be written or the program path
// cannot be expressed in a desktop entry.
bool install(
    const QString& scheme, const QString& description, const QString& program, const QStringList& argumentsBeforeUrl);
// Removes the desktop entry, the default association (only when it still names this entry) and
// the record. Nothing happens for what does not exist.
void remove(const QString& scheme);
bool isInstalled(const QString& scheme);

} // namespace UrlSchemeHandler

} // namespace Platform
