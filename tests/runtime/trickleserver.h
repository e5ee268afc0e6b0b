#pragma once

// A server on a real loopback socket that answers one request slowly: the head at once, then the
// slow part a byte at a time, then the rest; the connection stays open until the server goes.

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

class TrickleServer
{
public:
    TrickleServer(QByteArray head, QByteArray slow, int stepMs, QByteArray rest)
        : m_head(std::move(head))
        , m_slow(std::move(slow))
        , m_stepMs(stepMs)
        , m_rest(std::move(rest))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in in {};
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof in;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&in), size);
        ::listen(m_listener, 1);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&in), &size);
        m_port = ntohs(in.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~TrickleServer()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(m_port) + "/"; }
    // Whether the whole slow part went out.
    bool trickledAll() const { return m_trickled == m_slow.size(); }

private:
    void serve()
    {
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            return;
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, n);
        }
        ::send(connection, m_head.constData(), size_t(m_head.size()), MSG_NOSIGNAL);
        for (qsizetype i = 0; i < m_slow.size() && !m_stop; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_stepMs));
            if (::send(connection, m_slow.constData() + i, 1, MSG_NOSIGNAL) != 1)
                break;
            m_trickled = i + 1;
        }
        if (trickledAll())
            ::send(connection, m_rest.constData(), size_t(m_rest.size()), MSG_NOSIGNAL);
        while (!m_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::close(connection);
    }

    QByteArray m_head;
    QByteArray m_slow;
    int m_stepMs;
    QByteArray m_rest;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<qsizetype> m_trickled { 0 };
    std::thread m_thread;
};
