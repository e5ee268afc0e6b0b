// Logs through the update program's Logger from a process of its own, so that tests can run
// several writers of one log file at the same time.
// Arguments: run name, correlation id, number of records, tag.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>

#include "updater/logger.h"

Q_LOGGING_CATEGORY(lcLogWriter, "LogWriter")

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Zazizor Irazure Zozided"));
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        return 2;
    }
    Logger logger(args.at(1), args.at(2));
    const int count = args.at(3).toInt();
    const QString tag = args.at(4);
    int next = 0;
    QTimer burst;
    // Bursts of records, each burst flushed by the event loop before the next.
    QObject::connect(&burst, &QTimer::timeout, &app, [&] {
        for (int i = 0; i < 10 && next < count; ++i, ++next) {
            qCInfo(lcLogWriter).noquote() << tag << next;
        }
        if (next >= count) {
            burst.stop();
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        }
    });
    burst.start(0);
    return app.exec();
}
