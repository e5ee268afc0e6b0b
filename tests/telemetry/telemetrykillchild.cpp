// Started by the telemetry tests: writes one whole collection run into the telemetry database in the
// folder it is given, starts another and is killed before committing it. With a mode after the folder
// and the guid it plays another process that keeps running instead, says so on its standard output
// and lives until its standard input closes:
// - "hold": a console with its run ("held", after the first commit);
// - "open": a console that has opened the database but not yet added its run ("opened");
// - "lock": another program that write-locks the whole run lock file beside the database ("locked").
#include "telemetry/database.h"
#include "telemetry/runlocks.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

int waitForEnd(const char* said)
{
    std::puts(said);
    std::fflush(stdout);
    while (std::getchar() != EOF) { }
    return 0;
}

// A process-owned lock of the whole file, as a program that knows nothing of the runs takes it.
int lockWholeFile(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + Telemetry::RunLocks::fileName());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0)
        return 6;
    return waitForEnd("locked");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* mode = argc == 4 ? argv[3] : "";
    if (argc != 3 && argc != 4)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (std::strcmp(mode, "lock") == 0)
        return lockWholeFile(folder);
    Telemetry::Database db(folder, 0);
    if (std::strcmp(mode, "open") == 0)
        return db.isReady() ? waitForEnd("opened") : 3;
    const auto [ok, run] = db.addCorrelation(QString::fromLocal8Bit(argv[2]));
    if (!ok || !db.beginWrites())
        return 3;
    for (int i = 0; i < 46; ++i)
        db.addEvent(run, Telemetry::EventType::ProcessWorkingSetBytes, i, 1, Telemetry::ProcessType::Main, {});
    if (std::strcmp(mode, "hold") == 0) {
        if (!db.commitWrites())
            return 4;
        return waitForEnd("held");
    }
    if (argc == 4)
        return 2;
    if (!db.commitWrites() || !db.beginWrites())
        return 4;
    for (int i = 0; i < 46; ++i)
        db.addEvent(run, Telemetry::EventType::ProcessWorkingSetBytes, 1000 + i, 1, Telemetry::ProcessType::Main, {});
    ::raise(SIGKILL);
    return 5;
}
