#include "support/processrunner.h"

#include <QDir>
#include <QTest>

namespace TestSupport {

QString programPath(const QString& name)
{
    return QDir(qEnvironmentVariable("HALVARD_BINARY_DIR")).filePath(QStringLiteral("bin/") + name);
}

QString sourcePath(const QString& relative)
{
    return QDir(qEnvironmentVariable("HALVARD_SOURCE_DIR")).filePath(relative);
}

ProcessRunner::ProcessRunner(const QString& program)
    : m_program(program)
    , m_environment(QProcessEnvironment::systemEnvironment())
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
        const QByteArray data = m_process.readAllStandardOutput();
        m_stdout += data;
        m_all += data;
    });
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_all += m_process.readAllStandardError(); });
}

ProcessRunner::~ProcessRunner()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ProcessRunner::start(const QStringList& arguments)
{
    m_process.setProcessEnvironment(m_environment);
    m_process.start(m_program, arguments);
    return m_process.waitForStarted(10000);
}

void ProcessRunner::collect()
{
    const QByteArray out = m_process.readAllStandardOutput();
    m_stdout += out;
    m_all += out;
    m_all += m_process.readAllStandardError();
}

bool ProcessRunner::waitForOutput(const QString& text, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            collect();
            return QString::fromUtf8(m_all).contains(text) || m_process.state() == QProcess::NotRunning;
        },
        timeoutMs) && QString::fromUtf8(m_all).contains(text);
}

bool ProcessRunner::waitForFinished(int timeoutMs)
{
    const bool done = QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    collect();
    return done;
}

void ProcessRunner::terminate()
{
    m_process.terminate();
}

void ProcessRunner::kill()
{
    m_process.kill();
}

QString ProcessRunner::output() const
{
    return QString::fromUtf8(m_all);
}

} // namespace TestSupport
