/*
 * Hands a path to xdg-open and reports its exit code, or -1 when it is not installed, cannot start
 * or crashes.
 */
#include "platform/defaultprogram.h"

#include <QProcess>
#include <QStandardPaths>

namespace Platform {

void openWithDefaultProgram(const QString& path, QObject* context, std::function<void(int status)> done)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // Queued, so that done runs from the event loop and not before this function has returned.
        QMetaObject::invokeMethod(context, [done] { done(-1); }, Qt::QueuedConnection);
        return;
    }
    // A child of the context: the opener is stopped with it, the program it started goes on.
    auto* process = new QProcess(context);
    process->setProgram(opener);
    process->setArguments({ path });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, context, [process, done](int code, QProcess::ExitStatus how) {
        process->deleteLater();
        done(how == QProcess::NormalExit ? code : -1);
    });
    QObject::connect(process, &QProcess::errorOccurred, context, [process, done](QProcess::ProcessError error) {
        // A crash raises both errorOccurred and finished, a failed start only errorOccurred.
        // Handling just the failed start here keeps done from being called twice.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        done(-1);
    });
    process->start();
}

} // namespace Platform
