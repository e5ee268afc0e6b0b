// Started by test_database: writes one whole collection run into the telemetry database in the
// folder it is given, starts another and is killed before committing it. With "hold" after the
// folder and the guid it plays a console that keeps running instead: after the first commit it says
// "held" and lives until its standard input closes.
#include "telemetry/database.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool hold = argc == 4 && std::strcmp(argv[3], "hold") == 0;
    if (argc != 3 && !hold)
        return 2;
    Telemetry::Database db(QString::fromLocal8Bit(argv[1]), 0);
    const auto [ok, run] = db.addCorrelation(QString::fromLocal8Bit(argv[2]));
    if (!ok || !db.beginWrites())
        return 3;
    for (int i = 0; i < 46; ++i)
        db.addEvent(run, Telemetry::EventType::ProcessWorkingSetBytes, i, 1, Telemetry::ProcessType::Main, {});
    if (hold) {
        if (!db.commitWrites())
            return 4;
        std::puts("held");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    if (!db.commitWrites() || !db.beginWrites())
        return 4;
    for (int i = 0; i < 46; ++i)
        db.addEvent(run, Telemetry::EventType::ProcessWorkingSetBytes, 1000 + i, 1, Telemetry::ProcessType::Main, {});
    ::raise(SIGKILL);
    return 5;
}
