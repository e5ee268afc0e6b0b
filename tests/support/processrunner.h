#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace TestSupport {

// Absolute path of a program built by the project (halvard, Updater, ...).
QString programPath(const QString& name);
// The project's source folder, for test data.
QString sourcePath(const QString& relative = QString());
// A wait of `timeoutMs` stretched by how much slower this build runs the programs (sanitizers).
int scaledTimeout(int timeoutMs);
// The limit of a wait for a state that a quiet machine reaches in moments (a program started,
// ended or logged a line). Generous: such a wait ends as soon as the state is there, and a CI
// machine may be loaded far beyond its cores. stateTimeout() is the same, scaled.
constexpr int kStateTimeoutMs = 120000;
int stateTimeout();
// Whether the project is built with the sanitizers (`make sanitize`).
bool sanitizedBuild();

// Runs one of the project's programs in the test's private environment and collects everything it
// writes to standard output and standard error. Standard error is a terminal, as for a developer
// who starts the program by hand: the console mirrors its log there only when someone can read it.
class ProcessRunner
{
public:
    explicit ProcessRunner(const QString& program);
    ~ProcessRunner();

    QProcessEnvironment& environment() { return m_environment; }
    void setWorkingDirectory(const QString& dir) { m_process.setWorkingDirectory(dir); }
    // Runs in the child before the program starts, after standard error became the terminal.
    void setChildSetup(std::function<void()> setup) { m_childSetup = std::move(setup); }

    bool start(const QStringList& arguments);
    // Waits until the collected output contains the text. Waits are scaled with scaledTimeout().
    bool waitForOutput(const QString& text, int timeoutMs = kStateTimeoutMs);
    bool waitForFinished(int timeoutMs = kStateTimeoutMs);
    void terminate(); // SIGTERM
    void kill();

    QString output() const; // standard error and standard output, as received
    QByteArray standardOutput() const { return m_stdout; }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    QProcess& process() { return m_process; }

private:
    void collect();
    void readTerminal();

    QString m_program;
    QProcess m_process;
    QProcessEnvironment m_environment;
    QByteArray m_stdout;
    QByteArray m_all;
    int m_terminal = -1; // our side of the program's standard error
    int m_terminalPeer = -1;
    std::function<void()> m_childSetup;
};

} // namespace TestSupport
