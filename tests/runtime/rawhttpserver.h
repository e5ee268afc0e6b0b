/*
 * Plays the server side of HTTP tests from a script. The constructor binds the listener and starts
 * a single thread, which serves one connection at a time and moves to the next only after closing
 * the current one. For each request it reads the head, records it, may send an interim answer,
 * reads the body and then replies. The recorded requests and the close counter are shared with the
 * test's thread under one mutex.
 */
#pragma once

// A raw HTTP server on a loopback address in its own thread: answers each request with the next
// scripted reply (or a handler's), recording the exact bytes of every request and the connection it
// came on. Replies are sent byte for byte, so a test can send what no real server would.

#include <QByteArray>
#include <QList>
#include <QPair>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class RawServer
{
public:
    struct Reply
    {
        QByteArray bytes;
        // When false the connection stays open and the next scripted reply answers the next
        // request on it.
        bool closeAfter = false;
        // Sent as soon as the request's headers are in, before its body is read.
        QByteArray interim = {};
    };
    using Handler = std::function<Reply(const QByteArray& request)>;

    explicit RawServer(QList<Reply> replies, const char* address = "127.0.0.1")
        : m_replies(std::move(replies))
        , m_count(int(m_replies.size()))
    {
        start(address);
    }
    // The count is the number of requests to answer, since a handler, unlike a list of replies,
    // has no length of its own; after that many the thread ends.
    RawServer(Handler handler, int count, const char* address = "127.0.0.1")
        : m_handler(std::move(handler))
        , m_count(count)
    {
        start(address);
    }
    ~RawServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        // The shutdown makes a waiting accept fail, which ends serve(). The listener is closed
        // only after the join, so the thread never works on a descriptor that is already closed.
        m_thread.join();
        ::close(m_listener);
    }

    uint16_t port() const { return m_port; }
    QByteArray url(const char* path) const
    {
        return "http://" + m_address + ":" + QByteArray::number(m_port) + path;
    }
    // The requests, each with the number of the connection it came on.
    QList<QPair<int, QByteArray>> requests()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_requests;
    }
    // Waits until the server has closed the connection after the given reply.
    void waitClosed(int replies)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        // Replies count from 1, so waitClosed(2) returns once the connection was closed after the
        // second reply or a later one. The close at the end of serve() does not notify, so the
        // reply waited for needs closeAfter.
        m_changed.wait(guard, [&] { return m_closedAfter >= replies; });
    }

private:
    void start(const char* address)
    {
        m_address = address;
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in in {};
        in.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &in.sin_addr);
        socklen_t size = sizeof in;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&in), size);
        ::listen(m_listener, 4);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&in), &size);
        // The address was bound with port 0, so the system chose a free port and getsockname
        // reported it. The thread starts last, when the fields it reads are set.
        m_port = ntohs(in.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    void serve()
    {
        int connection = -1;
        int connections = 0;
        for (int i = 0; i < m_count; ++i) {
            if (connection < 0) {
                connection = ::accept(m_listener, nullptr, nullptr);
                if (connection < 0)
                    return;
                ++connections;
            }
            QByteArray request;
            // A handler can answer only once the body is in, so its reply starts out empty here
            // and an interim set by a handler is not sent.
            Reply reply = m_handler ? Reply {} : m_replies[i];
            if (!readHead(connection, &request)) {
                ::close(connection);
                connection = -1;
                // The client left before a whole head arrived. Stepping back keeps the reply for
                // the next connection: if this happens at i = 1, the second reply is still the
                // next one sent.
                --i;
                continue;
            }
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                // The head is recorded before the interim goes out, so a test that has seen the
                // interim already finds the request; the entry is replaced below once the body was
                // read.
                m_requests.append({ connections, request });
            }
            if (!reply.interim.isEmpty())
                ::send(connection, reply.interim.constData(), size_t(reply.interim.size()), MSG_NOSIGNAL);
            const bool complete = readBody(connection, &request);
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                m_requests.last().second = request;
            }
            if (m_handler)
                reply = m_handler(request);
            if (complete)
                ::send(connection, reply.bytes.constData(), size_t(reply.bytes.size()), MSG_NOSIGNAL);
            // A request whose body broke off uses up its reply without sending it, and its
            // connection is closed and counted like the others.
            if (reply.closeAfter || !complete) {
                ::close(connection);
                connection = -1;
                std::lock_guard<std::mutex> guard(m_mutex);
                m_closedAfter = i + 1;
                m_changed.notify_all();
            }
        }
        if (connection >= 0)
            ::close(connection);
    }

    static bool receive(int connection, QByteArray* request)
    {
        char buffer[65536];
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        request->append(buffer, n);
        return true;
    }

    static bool readHead(int connection, QByteArray* request)
    {
        // One receive can bring in part of the body or all of it. These bytes stay in the request,
        // and readBody() counts them before it receives more.
        while (!request->contains("\r\n\r\n")) {
            if (!receive(connection, request))
                return false;
        }
        return true;
    }

    // A Content-Length body or chunks up to the last one.
    static bool readBody(int connection, QByteArray* request)
    {
        auto complete = [&] {
            const qsizetype end = request->indexOf("\r\n\r\n");
            const QByteArray head = request->left(end).toLower();
            // The CRLF before the 0 may be the one ending the headers, so an empty chunked body,
            // just "0\r\n\r\n" after the head, is complete too.
            if (head.contains("transfer-encoding: chunked"))
                return request->endsWith("\r\n0\r\n\r\n");
            const qsizetype at = head.indexOf("content-length: ");
            // "content-length: " has 16 characters: found at 20, the number starts at 36 and runs
            // up to the next line break. Without the header the length is 0, and the request is
            // complete with its head.
            const qsizetype length = at < 0 ? 0 : head.mid(at + 16, head.indexOf("\r\n", at) - at - 16).toLongLong();
            return request->size() >= end + 4 + length;
        };
        while (!complete()) {
            if (!receive(connection, request))
                return false;
        }
        return true;
    }

    QList<Reply> m_replies;
    Handler m_handler;
    int m_count = 0;
    QByteArray m_address;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<QPair<int, QByteArray>> m_requests;
    int m_closedAfter = 0;
};
