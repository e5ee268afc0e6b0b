#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

// How Windows splits a command line into its arguments (the C run-time library's rules, which
// CommandLineToArgvW shares): the first element is the program, taken up to the next quote when it
// starts with one, else up to the first blank; in the rest, 2n backslashes before a quote give n
// backslashes and open or close a quoted part, 2n+1 give n backslashes and a literal quote, and
// other backslashes are literal.
QStringList splitWindowsCommandLine(const QString& commandLine);

} // namespace Platform
