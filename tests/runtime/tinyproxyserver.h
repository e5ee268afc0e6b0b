#pragma once

// tinyproxy with Basic authentication on a free loopback port, with a configuration of its own. It
// answers a missing password with 407 and a wrong one with 401, closing the connection each time.

#include "support/processrunner.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class TinyProxy
{
public:
    static constexpr const char* kProgram = "/usr/bin/tinyproxy";

    ~TinyProxy()
    {
        m_process.kill();
        m_process.waitForFinished(TestSupport::scaledTimeout(20000));
    }

    // False with the reason when tinyproxy is missing or does not start.
    bool start(const QByteArray& user, const QByteArray& password, QString* why)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = freePort();
            QFile config(m_dir.filePath(QStringLiteral("tinyproxy.conf")));
            if (!m_dir.isValid() || !config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                *why = QStringLiteral("cannot write the configuration");
                return false;
            }
            config.write("Port " + QByteArray::number(m_port)
                + "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                  "BasicAuth "
                + user + " " + password + "\nLogLevel Info\nLogFile \""
                + m_dir.filePath(QStringLiteral("tinyproxy.log")).toUtf8() + "\"\n");
            config.close();
            m_process.start(kProgram, { QStringLiteral("-d"), QStringLiteral("-c"), config.fileName() });
            if (!m_process.waitForStarted(TestSupport::scaledTimeout(20000))) {
                *why = m_process.errorString();
                return false;
            }
            QDeadlineTimer limit(TestSupport::scaledTimeout(20000));
            while (!limit.hasExpired() && m_process.state() == QProcess::Running) {
                if (accepts())
                    return true;
                QThread::msleep(20);
            }
            m_process.kill();
            m_process.waitForFinished(TestSupport::scaledTimeout(20000));
        }
        *why = QStringLiteral("tinyproxy did not start: %1").arg(QString::fromUtf8(m_process.readAll()));
        return false;
    }

    uint16_t port() const { return m_port; }

private:
    static uint16_t freePort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in in {};
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof in;
        ::bind(s, reinterpret_cast<sockaddr*>(&in), size);
        ::getsockname(s, reinterpret_cast<sockaddr*>(&in), &size);
        ::close(s);
        return ntohs(in.sin_port);
    }

    bool accepts() const
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in in {};
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        in.sin_port = htons(m_port);
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0;
        ::close(s);
        return ok;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    uint16_t m_port = 0;
};
