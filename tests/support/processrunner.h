#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace TestSupport {

// Absolute path of a program built by the project (halvard, Updater, ...).
QString programPath(const QString& name);
// The project's source folder, for test data.
QString sourcePath(const QString& relative = QString());

// Runs one of the project's programs in the test's private environment and collects everything it
// writes to standard output and standard error.
class ProcessRunner
{
public:
    explicit ProcessRunner(const QString& program);
    ~ProcessRunner();

    QProcessEnvironment& environment() { return m_environment; }
    void setWorkingDirectory(const QString& dir) { m_process.setWorkingDirectory(dir); }

    bool start(const QStringList& arguments);
    // Waits until the collected output contains the text.
    bool waitForOutput(const QString& text, int timeoutMs = 10000);
    bool waitForFinished(int timeoutMs = 10000);
    void terminate(); // SIGTERM
    void kill();

    QString output() const; // standard error and standard output, as received
    QByteArray standardOutput() const { return m_stdout; }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    QProcess& process() { return m_process; }

private:
    void collect();

    QString m_program;
    QProcess m_process;
    QProcessEnvironment m_environment;
    QByteArray m_stdout;
    QByteArray m_all;
};

} // namespace TestSupport
