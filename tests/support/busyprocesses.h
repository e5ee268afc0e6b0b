#pragma once

#include "support/processrunner.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace TestSupport {

// Processes that keep a processor busy each for as long as this lives, as the other programs of a
// loaded machine do; each is ended by its own id when this goes.
class BusyProcesses
{
public:
    explicit BusyProcesses(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            if (process->waitForStarted(TestSupport::scaledTimeout(10000)))
                m_processes.push_back(std::move(process));
        }
    }
    ~BusyProcesses()
    {
        for (const auto& process : m_processes) {
            process->kill();
            process->waitForFinished(TestSupport::scaledTimeout(10000));
        }
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

    int running() const
    {
        int count = 0;
        for (const auto& process : m_processes)
            count += process->state() == QProcess::Running ? 1 : 0;
        return count;
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace TestSupport
