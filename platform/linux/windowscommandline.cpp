/*
 * Splits a command line by the Windows quoting rules in one pass over a shared index. The program
 * name comes first, under simpler rules, then each argument with backslash and quote handling.
 */
#include "platform/windowscommandline.h"

namespace Platform {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

// The program is appended even when empty, so the result has at least one element; an empty line
// gives one empty string.
QStringList splitWindowsCommandLine(const QString& commandLine)
{
    QStringList result;
    qsizetype i = 0;
    const qsizetype n = commandLine.size();

    // The program: no escapes, a quoted part ends at the next quote.
    QString program;
    bool quoted = false;
    // Backslashes are ordinary here, so a quoted folder path ending in one still closes at its
    // quote.
    while (i < n) {
        const QChar c = commandLine.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && isBlank(c)) {
            break;
        } else {
            program += c;
        }
        ++i;
    }
    result.append(program);

    while (true) {
        while (i < n && isBlank(commandLine.at(i))) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        QString argument;
        quoted = false;
        while (i < n) {
            const QChar c = commandLine.at(i);
            if (c == QLatin1Char('\\')) {
                qsizetype backslashes = 0;
                while (i < n && commandLine.at(i) == QLatin1Char('\\')) {
                    ++backslashes;
                    ++i;
                }
                // Backslashes are special only before a quote. Three of them and a quote give one
                // backslash and a literal quote. Two give one backslash, and the quote is left
                // unconsumed for the next turn, where it opens or closes a quoted part.
                if (i < n && commandLine.at(i) == QLatin1Char('"')) {
                    argument += QString(backslashes / 2, QLatin1Char('\\'));
                    if (backslashes % 2 == 1) {
                        argument += QLatin1Char('"');
                        ++i;
                    }
                } else {
                    argument += QString(backslashes, QLatin1Char('\\'));
                }
                continue;
            }
            if (c == QLatin1Char('"')) {
                // Inside a quoted part, two quotes give one literal quote.
                if (quoted && i + 1 < n && commandLine.at(i + 1) == QLatin1Char('"')) {
                    argument += QLatin1Char('"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            if (!quoted && isBlank(c)) {
                break;
            }
            argument += c;
            ++i;
        }
        // Reached for a bare pair of quotes too, which thus yields an empty argument.
        result.append(argument);
    }
    return result;
}

} // namespace Platform
