/*
 * Turns the program's arguments into CommandLineOptions, and gives the forms of the same input
 * that may go to the log. Parsing and logging work apart: parseCommandLine uses Qt's parser, while
 * argumentsForLog walks the raw list itself, so it also copes with a command line the parser
 * rejects. Both must therefore know the same switches: a new option that takes a value needs a
 * branch in argumentsForLog, or its value is logged as redacted. URLs for the log pass through
 * launchUrlForLog, and nothing here keeps state between calls.
 */
#include "core/commandline.h"

#include "core/logattributes.h"
#include "core/utils.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDebug>

namespace {

const QString kUrlOption = QStringLiteral("url");

QUrl launchUrlFromOption(const QString& value)
{
    QUrl url(value, QUrl::TolerantMode);
    // QUrl keeps schemes in lower case, so this also matches schemes written in capitals.
    if (url.scheme() == QLatin1String("hlvd") || url.scheme() == QLatin1String("tessalypellar"))
        url.setScheme(QStringLiteral("https"));
    return url;
}

// Does not rewrite the scheme as launchUrlFromOption does, so the log shows the one the program
// was really started with.
QString argumentUrlForLog(const QString& argument)
{
    return launchUrlForLog(QUrl(argument, QUrl::TolerantMode));
}

// "ID=12;token=x" as "ID;token": the values may be anything, secrets included.
QString actionArgsForLog(const QString& value)
{
    QStringList names;
    // Cutting at the first equals sign keeps a value that holds more of them out as well:
    // "token=ab==" gives "token". Empty pieces vanish, so "a=1;;b=2" gives "a;b".
    for (const QString& piece : value.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names << piece.section(QLatin1Char('='), 0, 0);
    return names.join(QLatin1Char(';'));
}

} // namespace

CommandLineOptions parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption url(kUrlOption, QStringLiteral("URL used for sticky launch"), QStringLiteral("url"));
    // Without a value name this is a plain switch; the options below that have one take the next
    // argument or the text after an equals sign.
    const QCommandLineOption registerOption(QStringLiteral("register"),
                                            QStringLiteral("Runs the registration process and exits immediately"));
    const QCommandLineOption unregisterOption(
        QStringLiteral("unregister"), QStringLiteral("Runs the unregistration process and exits immediately"));
    const QCommandLineOption action(QStringLiteral("action"),
                                    QStringLiteral("Executes the action specified by this option. Additional "
                                                   "arguments can be passed via --action-args."),
                                    QStringLiteral("action"));
    const QCommandLineOption actionArgs(QStringLiteral("action-args"),
                                        QStringLiteral("Additional arguments for --action."),
                                        QStringLiteral("action-args"));
    parser.addOptions({url, registerOption, unregisterOption, action, actionArgs});

    CommandLineOptions options;
    // parse() only reports failure, where process() would end the program. An unknown option or a
    // missing value is enough to fail.
    if (!parser.parse(arguments)) {
        qWarning() << "Cannot parse command line arguments";
        return options;
    }
    if (parser.isSet(url))
        options.url = launchUrlFromOption(parser.value(url));
    options.registerRequested = parser.isSet(registerOption);
    options.unregisterRequested = parser.isSet(unregisterOption);
    // An option that was not given reads as an empty string, so no isSet() check is needed.
    options.action = parser.value(action);
    options.actionArgs = parser.value(actionArgs);
    return options;
}

QString launchUrlForLog(const QUrl& url)
{
    return url.isEmpty() ? QString() : Utils::sanitizeUrlForLog(url).toString();
}

QString actionArgsForLog(const QMap<QString, QString>& arguments)
{
    // QMap hands out its keys sorted, so the names appear in key order, not in the order they were
    // sent.
    return Logging::outsideText(arguments.keys().join(QLatin1Char(';')));
}

QStringList argumentsForLog(const QStringList& arguments)
{
    const QString urlSwitch = QStringLiteral("--") + kUrlOption;
    const QString argsSwitch = QStringLiteral("--action-args");
    const QString actionSwitch = QStringLiteral("--action");
    const QString redacted = QStringLiteral("<REDACTED>");
    QStringList result;
    QString previous;
    for (const QString& argument : arguments) {
        // The previous argument is checked before the look of this one, because a switch's value
        // may itself start with a dash. Exact switches come before the general dash rule:
        // "--action=open" stays whole, while "--foo=bar" becomes "--foo=<REDACTED>".
        if (result.isEmpty())
            result << argument; // the program
        else if (previous == urlSwitch)
            result << argumentUrlForLog(argument);
        else if (previous == argsSwitch)
            result << actionArgsForLog(argument);
        else if (previous == actionSwitch)
            result << argument;
        else if (argument.startsWith(urlSwitch + QLatin1Char('=')))
            result << urlSwitch + QLatin1Char('=') + argumentUrlForLog(argument.mid(urlSwitch.size() + 1));
        else if (argument.startsWith(argsSwitch + QLatin1Char('=')))
            result << argsSwitch + QLatin1Char('=') + actionArgsForLog(argument.mid(argsSwitch.size() + 1));
        else if (argument.startsWith(QLatin1Char('-')) && argument.contains(QLatin1Char('=')))
            // A value of an option the console does not know: nobody can tell what it holds.
            result << (argument.startsWith(actionSwitch + QLatin1Char('=')) ? argument
                                                                           : argument.section(QLatin1Char('='), 0, 0)
                                                                               + QLatin1Char('=') + redacted);
        else if (argument.startsWith(QLatin1Char('-')))
            result << argument;
        else if (argument.contains(QLatin1String("://")))
            result << argumentUrlForLog(argument);
        else
            // The console takes no positional arguments; one that was given may be anything, a token too.
            result << redacted;
        // Keeps the raw argument, not its logged form, so that the next round can compare it with
        // the switches.
        previous = argument;
    }
    return result;
}
