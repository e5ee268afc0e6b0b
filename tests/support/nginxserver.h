#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

// A real HTTP server for client tests: nginx on free loopback ports, run as the current user with a
// configuration, document folder and password file of its own in a temporary folder. The main site
// on 127.0.0.1 serves files (gzip for clients that ask), chunked replies (/ssi/), redirect chains
// (/r0 ... /r6, then /file.bin: /rN is 7 - N redirects; /p308, /away to the second site), Basic authentication (/basic/) and a
// short-lived keep-alive (its own port); the second site listens on 127.0.0.2.
class NginxServer
{
public:
    static constexpr const char* kProgram = "/usr/sbin/nginx";

    NginxServer();
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    static bool available(QString* why = nullptr);

    // A document of the main site, created before start().
    void addFile(const QString& name, const QByteArray& content);
    void addUser(const QString& user, const QString& password);
    // A location of the main site that answers 200 with the body "ok" and these headers, of any
    // length (values without quotes, backslashes or dollar signs), created before start().
    void addHeaders(const QByteArray& path, const QList<QPair<QByteArray, QByteArray>>& headers);

    bool start(QString* error = nullptr);
    void stop();

    quint16 port() const { return m_port; }
    // The site whose idle connections close after one second.
    quint16 shortKeepAlivePort() const { return m_shortPort; }
    quint16 otherPort() const { return m_otherPort; }
    QByteArray url(const char* path) const;
    QString output();

private:
    bool startOnce(QString* error);
    QByteArray config() const;

    QTemporaryDir m_dir;
    QByteArray m_users;
    QByteArray m_headerLocations;
    int m_headerCount = 0;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_shortPort = 0;
    quint16 m_otherPort = 0;
};

} // namespace TestSupport
