#pragma once

// The peers of the proxy tests: a loopback echo server to tunnel to, and a credentials provider.

#include "runtime/cjqvinetproxy.h"
#include "runtime/cjqvtcpsocket.h"

#include "runtime/jqverror.h"
#include "support/processrunner.h"

#include <QByteArray>
#include <QList>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Echoes what each connection sends, on 127.0.0.1 in a thread of its own.
class EchoServer
{
public:
    EchoServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in in {};
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof in;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&in), size);
        ::listen(m_listener, 8);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&in), &size);
        m_port = ntohs(in.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int connection = ::accept(m_listener, nullptr, nullptr);
                if (connection < 0)
                    return;
                ++m_connections;
                char buffer[4096];
                ssize_t n = 0;
                while ((n = ::recv(connection, buffer, sizeof buffer, 0)) > 0)
                    ::send(connection, buffer, size_t(n), MSG_NOSIGNAL);
                ::close(connection);
            }
        });
    }
    ~EchoServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    uint16_t port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<int> m_connections { 0 };
    std::thread m_thread;
};

class Provider : public IJQVINetProxyCredentials
{
public:
    bool QueryCredentials(
        CJQVINetProxy*, int32_t, const char* host, uint16_t port, JQVStringW* user, JQVStringW* password) override
    {
        asked << QByteArray(host) + ':' + QByteArray::number(port);
        *user = JQVStrAssignW(*user, u"tech", 4);
        *password = JQVStrAssignW(*password, wrong ? u"wrong" : u"s3cret", JQV_COUNT_ALL);
        return true;
    }
    bool wrong = false;
    QList<QByteArray> asked;
};

// Writes and reads back through the socket.
bool echoes(CJQVTCPSocket& socket)
{
    socket.SetOption(JQV_STREAMOPT_RECEIVE_TIMEOUT, TestSupport::scaledTimeout(20000));
    const char ping[] = "ping through";
    char back[sizeof ping] = {};
    return socket.WriteAll(ping, sizeof ping) && socket.ReadAll(back, sizeof back)
        && std::memcmp(ping, back, sizeof ping) == 0;
}

// A tunnel through the proxy at the port with a wrong password fails with the refusal, has the
// provider asked again, and never goes out directly to the destination it could reach.
void checkWrongPasswordRefused(uint16_t proxyPort)
{
    EchoServer echo;
    Provider provider;
    provider.wrong = true;
    CJQVINetProxy proxy(&provider);
    proxy.SetManualProxy(-1, "127.0.0.1", proxyPort);
    CJQVTCPSocket socket;
    socket.SetProxy(&proxy);
    QVERIFY(!socket.Connect("127.0.0.1", echo.port()));
    QCOMPARE(socket.GetError(), JQV_E_ACCESSDENIED);
    QVERIFY(proxy.AreCredentialsRejected());
    QVERIFY2(provider.asked.size() >= 2, QByteArray::number(provider.asked.size()).constData());
    QCOMPARE(echo.connections(), 0);
}

} // namespace
