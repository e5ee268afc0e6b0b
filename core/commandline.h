#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

// The requests a console was started with.
struct CommandLineOptions
{
    QUrl url; // launch URL, the console's own schemes rewritten to https
    bool registerRequested = false;
    bool unregisterRequested = false;
    QString action;
    QString actionArgs;
};

// Parses the program's arguments (program path first). A command line that cannot be parsed is
// ignored as a whole: the result is then empty.
CommandLineOptions parseCommandLine(const QStringList& arguments);

// What of a launch URL may be logged: its scheme and host. Query and fragment may hold sign-in
// tokens.
QString launchUrlForLog(const QUrl& url);

// The arguments for the start-up log: URLs sanitised, the names of the action's arguments without
// their values, and values that no option of the console names (positional arguments among them)
// replaced by "<REDACTED>".
QStringList argumentsForLog(const QStringList& arguments);
// An action's arguments for a log line: their names only, as another process sent them.
QString actionArgsForLog(const QMap<QString, QString>& arguments);
