/*
 * Makes a program the current user's handler for a URL scheme by writing a desktop entry and
 * naming it in the user's mimeapps.list. The entry is written first and the default second, so a
 * failed entry write leaves mimeapps.list untouched. File names and the MIME type are derived from
 * the scheme alone, so installing, removing and checking find the same files without shared state.
 * Removal also deletes the scheme's record file, which installing does not write.
 */
#include "platform/urlschemehandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace Platform::UrlSchemeHandler {

namespace {

const QString kDefaultGroup = QStringLiteral("[Default Applications]");

// The scheme "demo" gives "halvard-demo.desktop". The same name is the file name and the value in
// mimeapps.list, so a change here orphans entries already installed.
QString desktopEntryName(const QString& scheme)
{
    return QStringLiteral("halvard-%1.desktop").arg(scheme);
}

QString mimeType(const QString& scheme)
{
    return QStringLiteral("x-scheme-handler/") + scheme;
}

// One argument of an Exec line, "%" doubled so that it is not read as a field code. Quoted, with
// the characters that are special inside quotes escaped, only where the desktop entry format asks
// for it: xdg-open's own reader (used where no desktop environment runs) takes words as they stand,
// quotes included, so a plain path must stay plain.
QString quoteExecArgument(QString argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument needs quotes, since bare it would vanish between the spaces of the Exec
    // line.
    const bool needsQuotes = argument.isEmpty()
        || std::any_of(argument.cbegin(), argument.cend(), [](QChar c) { return reserved.contains(c); });
    // Done before the early return, so plain words get it too: "50%" becomes "50%%" without
    // quotes.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (!needsQuotes)
        return argument;
    QString quoted;
    for (const QChar c : argument) {
        // Only these four need a backslash inside quotes; the other reserved characters are
        // covered by the quotes alone. The argument "a $b" comes out as "a \$b" within its quotes.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A desktop entry string value: backslashes are escapes there too.
QString escapeValue(const QString& value)
{
    // Applied to the whole Exec line after quoting, so the two layers add up: one backslash in an
    // argument becomes two in quoteExecArgument and four in the file.
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return escaped;
}

// A line break would end the value and let the rest of the text be read as further keys of the
// entry, so install refuses such input.
bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// QSaveFile replaces the target only on commit, so a failure leaves the former file as it was. An
// earlier failed write makes commit return false, and a folder that could not be made shows up as
// a failed open.
bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return file.commit();
}

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The final newline yields an empty last element: "a\nb\n" splits into "a", "b" and "". The
    // writers add that newline back, so keeping the element would grow the file by a blank line on
    // each rewrite.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isGroupHeader(const QString& line)
{
    return line.trimmed().startsWith(QLatin1Char('['));
}

// mimeapps.list is the user's own file: change only our one line and keep everything else as it is.
bool setDefaultApplication(const QString& type, const QString& entryName)
{
    QStringList lines = readLines(mimeAppsListPath());
    const QString keyPrefix = type + QLatin1Char('=');
    int group = int(lines.indexOf(kDefaultGroup));
    if (group < 0) {
        // With the header appended as the last line, the loop below has nothing to visit and the
        // key lands right after it.
        lines << kDefaultGroup;
        group = int(lines.size()) - 1;
    }
    int insertAt = group + 1;
    for (int i = group + 1; i < lines.size() && !isGroupHeader(lines.at(i)); ++i) {
        if (lines.at(i).trimmed().startsWith(keyPrefix)) {
            lines[i] = keyPrefix + entryName;
            return writeFile(mimeAppsListPath(), (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        }
        // Keeps the insertion point behind the last non-blank line of the group. With the header
        // at 0, a key at 1, a blank at 2 and the next group at 3, the new key goes in at 2, before
        // the separating blank.
        if (!lines.at(i).trimmed().isEmpty())
            insertAt = i + 1;
    }
    lines.insert(insertAt, keyPrefix + entryName);
    return writeFile(mimeAppsListPath(), (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

// Removes the line only when it names exactly our entry, so a default that the user has since
// given to another program stays.
void clearDefaultApplication(const QString& type, const QString& entryName)
{
    QStringList lines = readLines(mimeAppsListPath());
    const int group = int(lines.indexOf(kDefaultGroup));
    if (group < 0)
        return;
    for (int i = group + 1; i < lines.size() && !isGroupHeader(lines.at(i)); ++i) {
        if (lines.at(i).trimmed() == type + QLatin1Char('=') + entryName) {
            lines.removeAt(i);
            writeFile(mimeAppsListPath(), (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            return;
        }
    }
}

} // namespace

QString recordPath(const QString& scheme)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/halvard/url-handlers/") + scheme + QStringLiteral(".ini");
}

QString desktopEntryPath(const QString& scheme)
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + QLatin1Char('/')
        + desktopEntryName(scheme);
}

QString mimeAppsListPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
}

bool install(
    const QString& scheme, const QString& description, const QString& program, const QStringList& argumentsBeforeUrl)
{
    if (hasLineBreak(program) || hasLineBreak(description) || hasLineBreak(argumentsBeforeUrl.join(QString())))
        return false;
    QString exec = quoteExecArgument(program);
    for (const QString& argument : argumentsBeforeUrl)
        exec += QLatin1Char(' ') + quoteExecArgument(argument);
    // Added after quoting so that its percent sign stays single: this one is meant as a field
    // code, which the launcher replaces with the URL.
    exec += QStringLiteral(" %u");

    // One arg call with all three texts fills the markers in a single pass. Chained calls would
    // take a "%2" inside the description for a marker.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "MimeType=%3;\n"
                                         "NoDisplay=true\n"
                                         "Terminal=false\n")
                              .arg(escapeValue(description), escapeValue(exec), mimeType(scheme));
    if (!writeFile(desktopEntryPath(scheme), entry.toUtf8()))
        return false;
    return setDefaultApplication(mimeType(scheme), desktopEntryName(scheme));
}

void remove(const QString& scheme)
{
    QFile::remove(desktopEntryPath(scheme));
    clearDefaultApplication(mimeType(scheme), desktopEntryName(scheme));
    QFile::remove(recordPath(scheme));
}

// Looks at the desktop entry only, so it stays true when another program has become the default.
bool isInstalled(const QString& scheme)
{
    return QFileInfo::exists(desktopEntryPath(scheme));
}

} // namespace Platform::UrlSchemeHandler
