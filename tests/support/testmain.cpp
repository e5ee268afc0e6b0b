#include "support/testmain.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdlib>
#include <unistd.h>

namespace TestSupport {

namespace {
QString g_homePath;

void setEnv(const char* name, const QString& value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}
} // namespace

TestEnvironment::TestEnvironment()
    : m_home(QDir::tempPath() + QStringLiteral("/halvard-test-XXXXXX"))
{
    g_homePath = m_home.path();
    setEnv("HOME", g_homePath);
    setEnv("XDG_CONFIG_HOME", g_homePath + QStringLiteral("/.config"));
    setEnv("XDG_DATA_HOME", g_homePath + QStringLiteral("/.local/share"));
    setEnv("XDG_CACHE_HOME", g_homePath + QStringLiteral("/.cache"));
    const QString runtimeDir = g_homePath + QStringLiteral("/.runtime");
    QDir().mkpath(runtimeDir);
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setEnv("XDG_RUNTIME_DIR", runtimeDir);
    ::unsetenv("HLVD_DEVELOPER_MODE");
    // Only the private bus of run-with-keyring: no test may reach the user's own keyring. Without it
    // the session bus is an address where nothing listens: with none named, libdbus and GLib would
    // launch a bus of their own, forking dbus-launch from a process that already runs threads.
    if (qEnvironmentVariableIsEmpty("HALVARD_TEST_KEYRING"))
        ::setenv("DBUS_SESSION_BUS_ADDRESS", noSessionBusAddress().constData(), 1);
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}

TestEnvironment::~TestEnvironment() = default;

void TestEnvironment::afterApplication()
{
    QStandardPaths::setTestModeEnabled(true);
}

QString TestEnvironment::homePath()
{
    return g_homePath;
}

QByteArray TestEnvironment::noSessionBusAddress()
{
    return "unix:path=" + QFile::encodeName(g_homePath) + "/.runtime/no-session-bus";
}

QString plantedValue(const char* prefix)
{
    return QString::fromLatin1(prefix) + QString::number(QRandomGenerator::system()->generate64(), 16);
}

} // namespace TestSupport
