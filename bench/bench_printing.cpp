// Printing a PDF document: the console's print path (page renderer onto a PDF printer at 150 dpi)
// against poppler's pdftoppm at the same resolution on the same file, in the same run. Each case runs
// in a child process of its own, so that its peak resident memory is its own; 10 and 50 pages show
// whether the peak grows with the page count.

#include "webconsole/pdfrenderworker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// Handed to posix_spawn so that the children inherit this environment, including the
// QT_QPA_PLATFORM value main may have set.
extern char** environ;

namespace {

// Used for both the printer and pdftoppm's -r option, so both work on the same pixel count: a
// Letter page is 1275 by 1650.
constexpr int kDpi = 150;

void writeDocument(const QString& path, int pages)
{
    QPdfWriter writer(path);
    // At 72 dpi one unit is one point, so a Letter page without margins measures 612 by 792 and
    // the frame below leaves 20 points on each side.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        // The writer already starts on its first page, so a call before page 0 would leave a blank
        // page in front.
        if (page > 0)
            writer.newPage();
        painter.setPen(QPen(Qt::black, 4));
        painter.drawRect(QRectF(20, 20, 572, 752));
        for (int row = 0; row < 30; ++row)
            painter.drawText(QPointF(40, 60 + row * 22), QStringLiteral("Page %1, line %2: the quick brown fox").arg(page + 1).arg(row + 1));
        painter.fillRect(QRectF(206, 300, 200, 200), QColor(200, 30, 30));
    }
}

// The child: prints the document through the print path and reports the seconds it took.
int printChild(const QString& input, const QString& output)
{
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    PdfRenderWorker worker(file.readAll());
    QEventLoop loop;
    QObject::connect(&worker, &PdfRenderWorker::documentOpened, &loop, &QEventLoop::quit);
    loop.exec();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageMargins(QMarginsF(), QPageLayout::Millimeter);
    printer.setResolution(kDpi);
    QElapsedTimer clock;
    // Started only once the document is open, so the reported seconds run from print() to the
    // finished signal, without Qt's startup or the parsing.
    clock.start();
    QObject::connect(&worker, &PdfRenderWorker::finished, &loop, &QEventLoop::quit);
    if (!worker.print(&printer, std::nullopt))
        return 3;
    loop.exec();
    // The parent reads this number from the pipe with atof, so nothing else may be printed to
    // standard output before it.
    std::printf("%f\n", clock.elapsed() / 1000.0);
    return 0;
}

struct Run
{
    // Zero marks a failed run: runChild returns a default Run on any failure, and report() leaves
    // it out of the rates.
    double seconds = 0;
    long peakKiB = 0;
};

// Starts the program, waits for it, and takes its own peak resident memory from the kernel.
Run runChild(const std::vector<std::string>& arguments, bool timedByChild)
{
    // The pointers borrow the strings' storage, so arguments must stay unchanged until the spawn.
    // The list has to end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return {};
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end, or the read loop below would never see end of
    // file.
    close(pipeFds[1]);
    std::string out;
    char buffer[256];
    ssize_t n = 0;
    // Drains the pipe before waiting, since a child blocked on a full pipe would never exit.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage {};
    // wait4 returns the usage of this one child, whereas getrusage with RUSAGE_CHILDREN would give
    // the largest peak of all children so far.
    wait4(pid, &status, 0, &usage);
    const double wall = clock.elapsed() / 1000.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    // The child's own time leaves out its startup, while the wall time includes it. The peak, in
    // KiB on Linux, covers the whole process in both cases.
    return { timedByChild ? std::atof(out.c_str()) : wall, usage.ru_maxrss };
}

void report(const char* name, int pages, const std::vector<Run>& runs)
{
    std::vector<double> rates;
    long peak = 0;
    for (const Run& run : runs) {
        if (run.seconds > 0)
            rates.push_back(pages / run.seconds);
        peak = std::max(peak, run.peakKiB);
    }
    if (rates.empty()) {
        std::printf("%-40s failed\n", name);
        return;
    }
    std::sort(rates.begin(), rates.end());
    // With three good runs the median is index 1, the middle one. With two it is also index 1, the
    // faster. Ten pages in 2.5 s count as 4 pages/s.
    std::printf("%-40s %3d pages  median %7.2f pages/s (min %.2f, max %.2f)  peak RSS %7.1f MiB\n", name, pages,
        rates[rates.size() / 2], rates.front(), rates.back(), peak / 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin while being constructed. A
    // value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The parent starts this same executable with --print, and that copy prints one document and
    // exits without reaching the benchmark loop.
    if (argc == 4 && QByteArray(argv[1]) == "--print")
        return printChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QTemporaryDir dir;
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const bool haveBaseline = QFile::exists(QStringLiteral("/usr/bin/pdftoppm"));
    for (int pages : { 10, 50 }) {
        const QString input = dir.filePath(QStringLiteral("doc%1.pdf").arg(pages));
        writeDocument(input, pages);
        std::vector<Run> ours;
        std::vector<Run> baseline;
        for (int round = 0; round < 3; ++round) {
            // Both programs run in every round, so a slow spell of the machine affects both. Each
            // round overwrites the same output files.
            ours.push_back(runChild({ self, "--print", input.toStdString(), dir.filePath(QStringLiteral("out.pdf")).toStdString() }, true));
            if (haveBaseline)
                baseline.push_back(runChild({ "/usr/bin/pdftoppm", "-r", std::to_string(kDpi), input.toStdString(),
                                                dir.filePath(QStringLiteral("ppm")).toStdString() },
                    false));
        }
        report("print path (render, paint, release)", pages, ours);
        if (haveBaseline)
            report("pdftoppm -r 150 (rasterise only)", pages, baseline);
    }
    return 0;
}
