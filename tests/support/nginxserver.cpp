/*
 * Runs a private nginx out of a temporary folder. Documents are written to disk at once, while
 * users and header locations gather as text in m_users and m_headerLocations until startOnce()
 * writes them out, so they have to be added before start(). startOnce() picks three ports, writes
 * the configuration around them, launches the program and polls until all three accept
 * connections; start() repeats this with new ports when an attempt fails. The port getters and
 * url() give usable values once start() has returned true.
 */
#include "support/nginxserver.h"
#include "support/processrunner.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace TestSupport {

namespace {

// Port 0 lets the system choose an unused port. The probe closes on return, so the number is
// merely likely to be free when nginx binds it, which is why start() tries more than once. A
// result of 0 means the address could not be bound.
quint16 freePort(const QHostAddress& address)
{
    QTcpServer probe;
    return probe.listen(address, 0) ? probe.serverPort() : 0;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

bool listening(const QHostAddress& address, quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(address, port);
    return probe.waitForConnected(TestSupport::scaledTimeout(1000));
}

} // namespace

NginxServer::NginxServer()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("www/ssi"));
    QDir(m_dir.path()).mkpath(QStringLiteral("www/basic"));
    QDir(m_dir.path()).mkpath(QStringLiteral("other"));
    QDir(m_dir.path()).mkpath(QStringLiteral("temp"));
    QDir(m_dir.path()).mkpath(QStringLiteral("logs"));
}

NginxServer::~NginxServer()
{
    // The process has to end while its folder still exists: m_dir is removed with the members,
    // after this body.
    stop();
}

bool NginxServer::available(QString* why)
{
    if (QFileInfo(QString::fromLatin1(kProgram)).isExecutable())
        return true;
    if (why)
        *why = QStringLiteral("%1 is not installed (scripts/install-deps installs nginx-light)").arg(kProgram);
    return false;
}

// Every document is served from the plain, the chunked and the protected folder alike.
void NginxServer::addFile(const QString& name, const QByteArray& content)
{
    const QString file = m_dir.filePath(QStringLiteral("www/") + name);
    writeFile(file, content);
    // The links point at the one copy under www, so adding a name again with new content changes
    // it in these folders too.
    for (const char* folder : { "www/ssi/", "www/basic/", "other/" })
        QFile::link(file, m_dir.filePath(QString::fromLatin1(folder) + name));
}

void NginxServer::addUser(const QString& user, const QString& password)
{
    // One password file line: the name, a colon, then {SHA} and the Base64 of the raw SHA-1
    // digest, a form that nginx's Basic authentication reads. The name must not contain a colon,
    // which would end it early.
    m_users += user.toUtf8() + ":{SHA}" + QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toBase64()
        + '\n';
}

// nginx reads a configuration word of at most 4 KiB: a long value is put together from variables.
void NginxServer::addHeaders(const QByteArray& path, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    constexpr qsizetype kPiece = 2000;
    m_headerLocations += "    location = " + path + " {\n";
    for (const auto& [name, value] : headers) {
        // nginx variables are shared by the whole configuration, so the number keeps rising over
        // all locations. The underscore keeps names apart: without it, header 1 piece 11 and
        // header 11 piece 1 would both be $h111.
        const QByteArray prefix = "$h" + QByteArray::number(m_headerCount++) + "_";
        QByteArray joined;
        // A value of 4500 bytes is cut at 0, 2000 and 4000 into $h0_0, $h0_1 and $h0_2, the last
        // holding 500 bytes. The header line then names "$h0_0$h0_1$h0_2", which stays short
        // however long the value is.
        for (qsizetype at = 0; at < value.size(); at += kPiece) {
            const QByteArray variable = prefix + QByteArray::number(at / kPiece);
            m_headerLocations += "      set " + variable + " \"" + value.mid(at, kPiece) + "\";\n";
            joined += variable;
        }
        m_headerLocations += "      add_header " + name + " \"" + joined + "\";\n";
    }
    // nginx runs set and return in the order written, so the return comes last, after the
    // variables are filled.
    m_headerLocations += "      return 200 \"ok\";\n    }\n";
}

QByteArray NginxServer::url(const char* path) const
{
    return "http://127.0.0.1:" + QByteArray::number(m_port) + path;
}

QByteArray NginxServer::config() const
{
    const QByteArray dir = QFile::encodeName(m_dir.path());
    const QByteArray port = QByteArray::number(m_port);
    QByteArray redirects;
    // Links /r0 to /r1 and so on up to /r5 to /r6. The chain ends at /file.bin, which is there if
    // the test added a document of that name.
    for (int i = 0; i < 6; ++i)
        redirects += "    location = /r" + QByteArray::number(i) + " { return 302 /r" + QByteArray::number(i + 1) + "; }\n";
    redirects += "    location = /r6 { return 302 /file.bin; }\n";
    // Without daemon and master process, the server is the very process m_process started, so its
    // state and signals concern the server itself. The temp paths move into the own folder because
    // the built-in ones may not be writable for an ordinary user. Server-side includes make the
    // reply length unknown in advance, which gives the chunked replies of /ssi/.
    return "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + dir + "/nginx.pid;\n"
           "error_log " + dir + "/logs/error.log warn;\n"
           "events { worker_connections 64; }\n"
           "http {\n"
           "  access_log off;\n"
           "  default_type application/octet-stream;\n"
           "  client_body_temp_path " + dir + "/temp/body;\n"
           "  proxy_temp_path " + dir + "/temp/proxy;\n"
           "  fastcgi_temp_path " + dir + "/temp/fastcgi;\n"
           "  uwsgi_temp_path " + dir + "/temp/uwsgi;\n"
           "  scgi_temp_path " + dir + "/temp/scgi;\n"
           "  keepalive_timeout 60s;\n"
           "  gzip on;\n  gzip_types *;\n  gzip_min_length 0;\n  gzip_comp_level 1;\n"
           "  server {\n"
           "    listen 127.0.0.1:" + port + ";\n"
           "    root " + dir + "/www;\n"
           "    location /ssi/ { ssi on; ssi_types *; gzip off; }\n"
           "    location /basic/ { auth_basic \"halvard-test\"; auth_basic_user_file " + dir + "/htpasswd; }\n"
           "    location = /p308 { return 308 /file.bin; }\n"
           "    location = /away { return 302 http://127.0.0.2:" + QByteArray::number(m_otherPort) + "/file.bin; }\n"
           + redirects + m_headerLocations +
           "  }\n"
           "  server {\n"
           "    listen 127.0.0.1:" + QByteArray::number(m_shortPort) + ";\n"
           "    keepalive_timeout 1s;\n"
           "    root " + dir + "/www;\n"
           "  }\n"
           "  server {\n"
           "    listen 127.0.0.2:" + QByteArray::number(m_otherPort) + ";\n"
           "    root " + dir + "/other;\n"
           "  }\n"
           "}\n";
}

bool NginxServer::start(QString* error)
{
    QString reason;
    if (!available(&reason)) {
        if (error)
            *error = reason;
        return false;
    }
    // Another program may take a probed port first: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (startOnce(&reason))
            return true;
        // Ends a process that started but did not listen on all ports, so that m_process can be
        // started again.
        stop();
    }
    if (error)
        *error = reason;
    return false;
}

bool NginxServer::startOnce(QString* error)
{
    // The ports are chosen before config() is called, as it writes them into the file.
    m_port = freePort(QHostAddress::LocalHost);
    m_shortPort = freePort(QHostAddress::LocalHost);
    m_otherPort = freePort(QHostAddress(QStringLiteral("127.0.0.2")));
    const QString conf = m_dir.filePath(QStringLiteral("nginx.conf"));
    if (m_port == 0 || m_shortPort == 0 || m_otherPort == 0 || !writeFile(conf, config())
        || !writeFile(m_dir.filePath(QStringLiteral("htpasswd")), m_users)) {
        *error = QStringLiteral("cannot prepare nginx's folder %1").arg(m_dir.path());
        return false;
    }
    // Merged into standard output, nginx's complaints on standard error are returned by the
    // readAll() in output().
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QString::fromLatin1(kProgram),
        { QStringLiteral("-e"), m_dir.filePath(QStringLiteral("logs/error.log")), QStringLiteral("-p"), m_dir.path(),
            QStringLiteral("-c"), conf });
    if (!m_process.waitForStarted(TestSupport::scaledTimeout(10000))) {
        *error = QStringLiteral("nginx did not start: %1").arg(m_process.errorString());
        return false;
    }
    // A started process has not necessarily bound its ports yet, so they are polled. The loop also
    // ends as soon as nginx exits, for example because a port was taken, instead of using up the
    // whole limit.
    QDeadlineTimer deadline(TestSupport::scaledTimeout(20000));
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (listening(QHostAddress::LocalHost, m_port) && listening(QHostAddress::LocalHost, m_shortPort)
            && listening(QHostAddress(QStringLiteral("127.0.0.2")), m_otherPort))
            return true;
        QThread::msleep(50);
    }
    *error = QStringLiteral("nginx did not listen: %1").arg(output());
    return false;
}

void NginxServer::stop()
{
    // Makes a second call, or one after a failed launch, do nothing.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(TestSupport::scaledTimeout(10000))) {
        m_process.kill();
        m_process.waitForFinished(TestSupport::scaledTimeout(5000));
    }
}

QString NginxServer::output()
{
    QFile log(m_dir.filePath(QStringLiteral("logs/error.log")));
    const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    // readAll() takes the process's text away, so a later call returns just what came since, but
    // the log file again in full.
    return QString::fromUtf8(m_process.readAll() + logged);
}

} // namespace TestSupport
