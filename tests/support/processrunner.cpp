/*
 * Runs a program with a pipe for standard output and a pseudo-terminal for standard error,
 * gathering both in m_all and standard output also in m_stdout. Data arrives through signals and a
 * socket notifier while events are processed, and through collect() within the waits; output()
 * shows what these have read so far. Environment and child setup are handed over in start(), so
 * they have to be set before it. The free functions supply paths from environment variables and
 * the scaled time limits.
 */
#include "support/processrunner.h"

#include <QDir>
#include <QSocketNotifier>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace TestSupport {

QString programPath(const QString& name)
{
    return QDir(qEnvironmentVariable("HALVARD_BINARY_DIR")).filePath(QStringLiteral("bin/") + name);
}

QString sourcePath(const QString& relative)
{
    return QDir(qEnvironmentVariable("HALVARD_SOURCE_DIR")).filePath(relative);
}

int scaledTimeout(int timeoutMs)
{
    return timeoutMs * HALVARD_TEST_TIME_FACTOR;
}

int stateTimeout()
{
    return scaledTimeout(kStateTimeoutMs);
}

bool sanitizedBuild()
{
    return HALVARD_SANITIZED_BUILD != 0;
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

    m_terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_terminal < 0 || ::grantpt(m_terminal) != 0 || ::unlockpt(m_terminal) != 0)
        qFatal("ProcessRunner: no pseudo-terminal");
    // Our own descriptor of this side stays open for the object's life: on Linux, reading the
    // other side fails once no descriptor of this one is left.
    m_terminalPeer = ::open(::ptsname(m_terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw {};
    if (m_terminalPeer < 0 || ::tcgetattr(m_terminalPeer, &raw) != 0)
        qFatal("ProcessRunner: cannot open the pseudo-terminal");
    // Bytes as written: no CR added to line feeds, no echo.
    ::cfmakeraw(&raw);
    ::tcsetattr(m_terminalPeer, TCSANOW, &raw);
    ::fcntl(m_terminal, F_SETFL, ::fcntl(m_terminal, F_GETFL) | O_NONBLOCK);
    // readTerminal() reads until nothing is left, which relies on the non-blocking mode set just
    // above.
    auto* notifier = new QSocketNotifier(m_terminal, QSocketNotifier::Read, &m_process);
    QObject::connect(notifier, &QSocketNotifier::activated, [this] { readTerminal(); });
}

ProcessRunner::~ProcessRunner()
{
    // A test that stops half-way still lets the program end as it ends for the user, so that what it
    // leaves behind (its socket file, its locks) is not taken for the next test's fault.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(stateTimeout())) {
            m_process.kill();
            m_process.waitForFinished(stateTimeout());
        }
    }
    ::close(m_terminalPeer);
    ::close(m_terminal);
}

bool ProcessRunner::start(const QStringList& arguments)
{
    m_process.setProcessEnvironment(m_environment);
    // Runs in the child before the program is executed. dup2() gives a descriptor without
    // close-on-exec, so the terminal survives as standard error while the originals close.
    m_process.setChildProcessModifier([peer = m_terminalPeer, setup = m_childSetup] {
        ::dup2(peer, STDERR_FILENO);
        if (setup)
            setup();
    });
    m_process.start(m_program, arguments);
    return m_process.waitForStarted(stateTimeout());
}

void ProcessRunner::readTerminal()
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(m_terminal, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing to read now (EAGAIN), end of file and other errors all end the round; an
        // interrupted read was retried above.
        if (n <= 0)
            return;
        m_all.append(buffer, n);
    }
}

void ProcessRunner::collect()
{
    // Read once and appended twice, since reading empties the channel. Within a round standard
    // output goes first, so m_all does not prove the exact order between the two streams.
    const QByteArray out = m_process.readAllStandardOutput();
    m_stdout += out;
    m_all += out;
    m_all += m_process.readAllStandardError();
    readTerminal();
}

bool ProcessRunner::waitForOutput(const QString& text, int timeoutMs)
{
    // The wait also stops when the program has ended, so an early exit does not use up the limit.
    // The second search then tells found text from a mere exit.
    return QTest::qWaitFor(
        [&] {
            collect();
            return QString::fromUtf8(m_all).contains(text) || m_process.state() == QProcess::NotRunning;
        },
        scaledTimeout(timeoutMs)) && QString::fromUtf8(m_all).contains(text);
}

bool ProcessRunner::waitForFinished(int timeoutMs)
{
    const bool done
        = QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, scaledTimeout(timeoutMs));
    // Fetches what was still in the pipe and the terminal at the end; after a timeout, what has
    // come so far.
    collect();
    return done;
}

void ProcessRunner::terminate()
{
    // Just sends the signal; waitForFinished() has to follow before the exit code means anything.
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
