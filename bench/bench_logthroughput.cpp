// Log throughput: lines per second through qInfo into the console's log file, against a plain
// buffered write of the same lines (the ceiling), a plain write flushed after every line (the log
// file's own durability: it is flushed line by line), and qInfo into a handler that does nothing
// (what Qt's logging costs before the handler runs).

#include "app/applicationservices.h"
#include "app/logging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kLines = 200000;

double perSecond(int lines, qint64 nanoseconds)
{
    return double(lines) * 1e9 / double(nanoseconds);
}

QList<QByteArray> linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines;
    while (!file.atEnd())
        lines << file.readLine();
    return lines;
}

qint64 writePlain(const QString& path, const QList<QByteArray>& lines, bool flushEachLine)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& line : lines) {
        file.write(line);
        if (flushEachLine)
            file.flush();
    }
    file.close();
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(Logging::messageHandler);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ApplicationServices services;
    services.dataPath = dir.path();
    Logging::initLogFile(services);
    if (services.logFilePath.isEmpty()) {
        std::fprintf(stdout, "bench_logthroughput: no log file\n");
        return 1;
    }

    // The handler also writes every line to standard error (the debugger output); keep it out of
    // the terminal, but keep its cost.
    std::fflush(stderr);
    const int savedStderr = ::dup(STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDERR_FILENO);

    const QString text = QStringLiteral("Session state changed: session=%1 state=Connected peer=workstation-042");
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kLines; ++i)
        qInfo().noquote() << text.arg(i);
    const qint64 handlerNs = timer.nsecsElapsed();

    // Qt's own share: the same messages through a handler that does nothing.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    timer.restart();
    for (int i = 0; i < kLines; ++i)
        qInfo().noquote() << text.arg(i);
    const qint64 floorNs = timer.nsecsElapsed();
    qInstallMessageHandler(Logging::messageHandler);

    ::dup2(savedStderr, STDERR_FILENO);
    ::close(devNull);
    ::close(savedStderr);

    QList<QByteArray> lines = linesOf(services.logFilePath);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                    [](const QByteArray& line) { return !line.contains("Session state changed"); }),
        lines.end());
    if (lines.size() != kLines) {
        std::fprintf(stdout, "bench_logthroughput: expected %d lines in the log file, found %lld\n", kLines,
            qint64(lines.size()));
        return 1;
    }
    const qint64 bufferedNs = writePlain(dir.filePath(QStringLiteral("buffered.log")), lines, false);
    const qint64 flushedNs = writePlain(dir.filePath(QStringLiteral("flushed.log")), lines, true);

    const double handler = perSecond(kLines, handlerNs);
    const double buffered = perSecond(kLines, bufferedNs);
    const double flushed = perSecond(kLines, flushedNs);
    const double qtOnly = perSecond(kLines, floorNs);
    std::fprintf(stdout, "lines: %d, %lld bytes each on average\n", kLines,
        qint64(QFileInfo(services.logFilePath).size() / kLines));
    std::fprintf(stdout, "qInfo into the log file:          %12.0f lines/s\n", handler);
    std::fprintf(stdout, "plain buffered write (ceiling):   %12.0f lines/s\n", buffered);
    std::fprintf(stdout, "plain write, flushed every line:  %12.0f lines/s\n", flushed);
    std::fprintf(stdout, "qInfo into a handler doing nothing: %10.0f lines/s\n", qtOnly);
    std::fprintf(stdout, "ratio qInfo / ceiling:            %12.3f\n", handler / buffered);
    std::fprintf(stdout, "ratio qInfo / flushed plain write: %11.3f\n", handler / flushed);
    return 0;
}
