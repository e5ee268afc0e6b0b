#pragma once

#include <QMap>
#include <QNetworkProxy>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace TestSupport {

// A real authenticating HTTP proxy for tests: squid with basic_ncsa_auth on a free loopback port,
// with a configuration, password file and hosts file of its own. Names given to mapToLoopback()
// resolve to 127.0.0.1 inside the proxy, so clients can reach loopback servers through it under
// names that Qt would not send to a proxy otherwise (it never proxies "localhost" or 127.0.0.1).
class SquidProxy
{
public:
    static constexpr const char* kProgram = "/usr/sbin/squid";
    static constexpr const char* kBasicAuthHelper = "/usr/lib/squid/basic_ncsa_auth";

    SquidProxy();
    ~SquidProxy();
    SquidProxy(const SquidProxy&) = delete;
    SquidProxy& operator=(const SquidProxy&) = delete;

    // Whether squid and its helper are installed; tests skip with this message otherwise.
    static bool available(QString* why = nullptr);

    void addUser(const QString& user, const QString& password);
    void mapToLoopback(const QString& host);
    void setRealm(const QString& realm) { m_realm = realm; }
    QString realm() const { return m_realm; }

    // Starts the proxy and waits until it accepts connections; false with the reason otherwise.
    bool start(QString* error = nullptr);
    // One user, one host name mapped to loopback, started and made the application's proxy.
    bool startAsApplicationProxy(const QString& user, const QString& password, const QString& host, QString* error);
    void stop();

    quint16 port() const { return m_port; }
    QNetworkProxy proxy() const;
    QString output(); // what squid wrote, for failure messages

private:
    bool writeFiles(QString* error);
    bool startOnce(QString* error);

    QTemporaryDir m_dir;
    QMap<QString, QString> m_users;
    QStringList m_hosts;
    QString m_realm = QStringLiteral("halvard-test-proxy");
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace TestSupport
