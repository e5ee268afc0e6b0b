// A service for the Service Control Manager stand-in's tests: writes its start arguments to the file
// that SERVICE_HOST_OUTPUT names, reports running, and stops on the stop control.
#include <QFile>

#include <condition_variable>
#include <mutex>

#include "platform/servicecontrol.h"

namespace Scm = Platform::ServiceControl;

namespace {
std::mutex mutex;
std::condition_variable stopRequested;
bool stopping = false;
quint32 handle = 0;
quint32 checkPoint = 0;

void report(quint32 state, quint32 hint, int exitCode = 0)
{
    Scm::Status status;
    status.state = state;
    status.controlsAccepted = state == Scm::StartPending ? 0 : Scm::AcceptStop;
    status.checkPoint = (state == Scm::Running || state == Scm::Stopped) ? 0 : ++checkPoint;
    status.waitHint = hint;
    status.win32ExitCode = exitCode;
    Scm::setServiceStatus(handle, status);
}
} // namespace

int main(int, char**)
{
    const bool dispatched = Scm::runDispatcher(QStringLiteral("test-service"), [](const QStringList& arguments) {
        handle = Scm::registerControlHandler(QStringLiteral("test-service"), [](quint32 control) {
            if (control != Scm::ControlStop) {
                return;
            }
            std::lock_guard lock(mutex);
            report(Scm::StopPending, 0);
            stopping = true;
            stopRequested.notify_all();
        });
        report(Scm::StartPending, 3000);
        QFile output(qEnvironmentVariable("SERVICE_HOST_OUTPUT"));
        if (output.open(QIODevice::WriteOnly)) {
            output.write(arguments.join(QLatin1Char('\n')).toUtf8());
            output.close();
        }
        report(Scm::Running, 0);
        std::unique_lock lock(mutex);
        stopRequested.wait(lock, [] { return stopping; });
        report(Scm::Stopped, 0, 0);
    });
    return dispatched ? 0 : 1;
}
