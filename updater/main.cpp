/*
 * Runs the update program in the mode its command line asks for. A service start branches off
 * before any QApplication exists; otherwise the arguments are parsed, the logger is set up and the
 * mode's runner is posted to the event loop. The runner fills the component pointers declared here
 * and ends the loop with the exit code.
 */
#include <QApplication>
#include <QLoggingCategory>
#include <QUuid>

#include <cstring>
#include <memory>

#include "updater/commandlineparser.h"
#include "updater/logger.h"
#include "updater/moderunners.h"
#include "updater/service.h"
#include "updater/stage2components.h"
#include "updater/updatercomponents.h"

Q_LOGGING_CATEGORY(lcUpdater, "Updater")

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--service") == 0) {
        return runServiceDispatcher(argc, argv);
    }

    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    QApplication::setApplicationName(QStringLiteral("ZazizorIrazureZozided"));
    // Must precede the Logger, which names its folder after the display name.
    QApplication::setApplicationDisplayName(QStringLiteral("Zazizor Irazure Zozided"));

    CommandLineParser parser;
    if (!parser.parse()) {
        return 1;
    }
    const ModeArguments arguments = *parser.modeArguments();
    const QString correlationId = parser.correlationId().value_or(QUuid::createUuid().toString(QUuid::WithoutBraces));

    Logger logger(CommandLineParser::runName(arguments), correlationId);
    qCInfo(lcUpdater).noquote() << "Starting" << QApplication::applicationDisplayName();

    std::unique_ptr<UpdaterComponents> components;
    std::unique_ptr<Stage2Components> stage2Components;
    // Posted rather than called, because QCoreApplication::exit() has no effect before exec()
    // runs.
    postModeRunner(application, RunContext { logger, components, stage2Components, correlationId }, arguments);
    const int exitCode = QApplication::exec();
    qInfo() << "Application finished, exit code:" << exitCode;

    stage2Components.reset();
    components.reset();
    return exitCode;
}
