#pragma once

// Instruction counts of child processes under callgrind, for the benchmarks: repeatable whatever else the
// machine does.
#include "benchstats.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace BenchStats {

// The instructions of `program` run with `arguments` under callgrind: the whole process, or only inside the
// function `counted` when one is named. `{folder}` in the arguments stands for a new empty folder of the run's
// own. -1 when the child failed.
inline double callgrindInstructions(const QString& valgrind, const QString& program, QStringList arguments,
    const QString& counted = QString())
{
    QTemporaryDir dir;
    arguments.replaceInStrings(QStringLiteral("{folder}"), dir.path());
    QStringList options { QStringLiteral("--tool=callgrind"),
        QStringLiteral("--callgrind-out-file=") + dir.filePath(QStringLiteral("callgrind.out")) };
    if (!counted.isEmpty())
        options << QStringLiteral("--collect-atstart=no") << QStringLiteral("--toggle-collect=") + counted;
    QProcess child;
    child.start(valgrind, options << program << arguments);
    if (!child.waitForFinished(1800000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    QFile out(dir.filePath(QStringLiteral("callgrind.out")));
    if (!out.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : out.readAll().split('\n')) {
        if (line.startsWith("totals: ") || line.startsWith("summary: "))
            return line.mid(line.indexOf(' ') + 1).trimmed().toDouble();
    }
    return -1;
}

// The console's log handler against a handler doing nothing, by instructions: `program <mode> <console|nothing>
// <units> <folder>` run as whole processes, alternating, each less the same process doing no unit (its start and
// end). Per unit for each side, and the do-nothing side's over the console's per round; empty when valgrind is
// missing or a child failed.
struct HandlerInstructions
{
    double console = -1;
    double nothing = -1;
    std::vector<double> ratios;
};
inline HandlerInstructions handlerInstructions(const QString& program, const QString& mode, int units)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty())
        return {};
    const auto perUnit = [&](const char* handler) {
        const auto run = [&](int n) {
            return callgrindInstructions(valgrind, program,
                { mode, QString::fromLatin1(handler), QString::number(n), QStringLiteral("{folder}") });
        };
        const double many = run(units);
        const double none = run(0);
        return many < 0 || none < 0 ? -1.0 : (many - none) / units;
    };
    HandlerInstructions figures;
    for (int round = 0; round < 2; ++round) {
        if (round % 2 == 0) {
            figures.console = perUnit("console");
            figures.nothing = perUnit("nothing");
        } else {
            figures.nothing = perUnit("nothing");
            figures.console = perUnit("console");
        }
        if (figures.console <= 0 || figures.nothing <= 0)
            return {};
        figures.ratios.push_back(figures.nothing / figures.console);
    }
    return figures;
}

} // namespace BenchStats
