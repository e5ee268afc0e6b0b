#pragma once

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

// The arguments with every URL reduced to its scheme and host, for the start-up log.
QStringList argumentsForLog(const QStringList& arguments);
