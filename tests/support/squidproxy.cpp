/*
 * Runs a real squid process as an authenticating proxy on a loopback port for tests. Users and
 * host names are collected in memory first; start() then makes up to five attempts, and each one
 * stops the old process, picks a port, writes the password, hosts and configuration files into
 * m_dir and launches squid on them. An attempt succeeds once a TCP connection to the port goes
 * through. Users and names added later reach squid at the next start, because the files are
 * written only then.
 */
#include "support/squidproxy.h"
#include "support/processrunner.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace TestSupport {

namespace {

// Squid reads the password file as its own unprivileged user when started as root.
constexpr QFileDevice::Permissions kReadable
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Truncating matters on a retry, when the files of the last attempt are still in the folder.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size()
        && file.setPermissions(kReadable);
}

// Port 0 asks the system for a free port. The probe closes on return, which frees the port for
// squid; 0 as the result means that listening failed.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The password file's entry: an Apache MD5 hash, made by openssl.
QByteArray passwordHash(const QString& password)
{
    // The password goes in through standard input, so it does not show in the process's argument
    // list. Closing the channel ends the input, and an empty result stands for any failure.
    QProcess openssl;
    openssl.start(QStringLiteral("/usr/bin/openssl"),
        { QStringLiteral("passwd"), QStringLiteral("-apr1"), QStringLiteral("-stdin") });
    openssl.write(password.toUtf8() + '\n');
    openssl.closeWriteChannel();
    if (!openssl.waitForFinished(TestSupport::scaledTimeout(10000)) || openssl.exitCode() != 0)
        return {};
    return openssl.readAllStandardOutput().trimmed();
}

} // namespace

SquidProxy::SquidProxy()
{
    // The configuration sends squid's log to stderr; merging the channels lets output() read it
    // together with stdout.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

SquidProxy::~SquidProxy()
{
    stop();
}

// The openssl program counts as a requirement too, since passwordHash() runs it for each user.
bool SquidProxy::available(QString* why)
{
    for (const char* path : { kProgram, kBasicAuthHelper, "/usr/bin/openssl" }) {
        if (!QFileInfo(QString::fromLatin1(path)).isExecutable()) {
            if (why)
                *why = QStringLiteral("%1 is not installed (scripts/install-deps installs squid)").arg(path);
            return false;
        }
    }
    return true;
}

// Adding the same user again replaces the password.
void SquidProxy::addUser(const QString& user, const QString& password)
{
    m_users.insert(user, password);
}

void SquidProxy::mapToLoopback(const QString& host)
{
    m_hosts << host;
}

bool SquidProxy::startAsApplicationProxy(
    const QString& user, const QString& password, const QString& host, QString* error)
{
    addUser(user, password);
    mapToLoopback(host);
    if (!start(error))
        return false;
    // This setting is process-wide, and stop() does not take it back. The proxy object carries no
    // user or password, so a client has to answer squid's authentication challenge itself.
    QNetworkProxy::setApplicationProxy(proxy());
    return true;
}

QNetworkProxy SquidProxy::proxy() const
{
    return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_port);
}

// Reading drains the buffer: a second call returns just what arrived in between.
QString SquidProxy::output()
{
    return QString::fromLocal8Bit(m_process.readAll());
}

bool SquidProxy::writeFiles(QString* error)
{
    // QTemporaryDir makes its folder for the owner alone. The execute bits let squid's
    // unprivileged user pass through it to the files.
    QFile::setPermissions(
        m_dir.path(), kReadable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    QByteArray passwd;
    for (auto it = m_users.cbegin(); it != m_users.cend(); ++it) {
        const QByteArray hash = passwordHash(it.value());
        if (hash.isEmpty()) {
            *error = QStringLiteral("openssl could not hash a password");
            return false;
        }
        passwd += it.key().toUtf8() + ':' + hash + '\n';
    }
    QByteArray hosts = "127.0.0.1 localhost\n";
    for (const QString& host : m_hosts)
        hosts += "127.0.0.1 " + host.toUtf8() + '\n';
    // In the configuration below, squid takes the first http_access rule that matches, so "allow
    // authenticated" has to stand before "deny all". The shutdown lifetime of 0 keeps squid from
    // waiting for open client connections when stop() ends it.
    const QString dir = m_dir.path();
    // No cache, no log files and no pid file: squid writes nothing, so it needs no writable folder.
    const QByteArray conf = "http_port 127.0.0.1:" + QByteArray::number(m_port)
        + "\n"
          "pid_filename none\n"
          "cache_log /dev/stderr\n"
          "access_log none\n"
          "cache_store_log none\n"
          "cache deny all\n"
          "cache_mem 8 MB\n"
          "coredump_dir "
        + dir.toUtf8()
        + "\n"
          "hosts_file "
        + dir.toUtf8()
        + "/hosts\n"
          "netdb_filename none\n"
          "icp_port 0\n"
          "htcp_port 0\n"
          "shutdown_lifetime 0 seconds\n"
          "auth_param basic program "
        + QByteArray(kBasicAuthHelper) + " " + dir.toUtf8()
        + "/passwd\n"
          "auth_param basic realm "
        + m_realm.toUtf8()
        + "\n"
          "auth_param basic children 2\n"
          "acl authenticated proxy_auth REQUIRED\n"
          "http_access allow authenticated\n"
          "http_access deny all\n";
    if (!writeText(dir + QStringLiteral("/passwd"), passwd) || !writeText(dir + QStringLiteral("/hosts"), hosts)
        || !writeText(dir + QStringLiteral("/squid.conf"), conf)) {
        *error = QStringLiteral("cannot write the proxy configuration in %1").arg(dir);
        return false;
    }
    return true;
}

bool SquidProxy::start(QString* error)
{
    QString reason;
    if (!available(&reason)) {
        if (error)
            *error = reason;
        return false;
    }
    // Another program may take the probed port first: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (startOnce(&reason))
            return true;
    }
    if (error)
        *error = reason;
    return false;
}

// Needs a non-null error, which start() provides with its local string. The port is part of
// squid.conf, so a new port means writing the files again.
bool SquidProxy::startOnce(QString* error)
{
    stop();
    m_port = freePort();
    if (m_port == 0 || !writeFiles(error))
        return false;
    // With -N squid stays in the foreground and does not fork into a daemon, so m_process is squid
    // itself and stop() ends the right process.
    m_process.start(QString::fromLatin1(kProgram),
        { QStringLiteral("-N"), QStringLiteral("-f"), m_dir.filePath(QStringLiteral("squid.conf")) });
    if (!m_process.waitForStarted(TestSupport::scaledTimeout(10000))) {
        *error = QStringLiteral("squid did not start: %1").arg(m_process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(TestSupport::scaledTimeout(30000));
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            *error = QStringLiteral("squid ended: %1").arg(output());
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(TestSupport::scaledTimeout(1000)))
            return true;
        // A refused loopback connection comes back at once; without the pause this loop would spin
        // until squid listens.
        QThread::msleep(50);
    }
    *error = QStringLiteral("squid did not listen on port %1: %2").arg(m_port).arg(output());
    stop();
    return false;
}

void SquidProxy::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks squid to end first and kills it only if it does not finish in time. The second wait
    // collects the killed process, so that m_process can be started again.
    m_process.terminate();
    if (!m_process.waitForFinished(TestSupport::scaledTimeout(10000))) {
        m_process.kill();
        m_process.waitForFinished(TestSupport::scaledTimeout(5000));
    }
}

} // namespace TestSupport
