/*
 * Runs TCP sockets against each other over loopback, each test once for IPv4 and once for IPv6. A
 * test usually opens a listener on a port the system picks, connects a client to it and takes the
 * other end from Accept. A side that would block while the test goes on runs in a Worker, which
 * must be finished before its plain results are read. The checks cover data, errors and log lines,
 * and the log is drained by each look at it.
 */
#include "runtime/cjqvthread.h"
#include "runtime/cjqvtcpsocket.h"
#include "runtime/jqvoslayer.h"

#include "jqvtestfixture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <semaphore>
#include <vector>

namespace {

// Makes a failed comparison print the error code in base 16.
QString hex(JQVError code)
{
    return QString::number(code, 16);
}

// Work on a runtime thread, so that its failures carry their texts.
class Worker
{
public:
    // The thread receives this object as an integer and starts in the body, when both members are
    // built.
    explicit Worker(std::function<void()> work)
        : m_work(std::move(work))
        , m_thread("test-worker", &Worker::run, reinterpret_cast<uint64_t>(this))
    {
        m_thread.Start();
    }
    // Waits for the thread, because the work usually refers to locals of the test. Those locals
    // must be declared before the Worker, so that they are destroyed after it.
    ~Worker() { finish(); }
    // True when the thread ended within the time allowed. The destructor calls it again after a
    // test has done so.
    bool finish(uint32_t timeoutMs = TestSupport::scaledTimeout(60000)) { return m_thread.Wait(timeoutMs) == 0; }

private:
    static uint64_t run(uint64_t self)
    {
        reinterpret_cast<Worker*>(self)->m_work();
        return 0;
    }
    // Declared before the thread, so it is built first and destroyed last; the thread runs it
    // through a pointer to this object.
    std::function<void()> m_work;
    CJQVThread m_thread;
};

// A listener of its own, on loopback; accepts nothing unless asked.
struct Listener
{
    CJQVTCPSocket socket;
    uint16_t port = 0;

    bool open(const char* host)
    {
        // Port 0 lets the system choose a free port, which keeps tests from colliding. The choice
        // is read back below.
        if (!socket.Listen(host, 0))
            return false;
        socket.GetLocalAddress(&port);
        return true;
    }
};

} // namespace

class TestCJqvTcpSocket : public QObject
{
    Q_OBJECT

    JqvRuntimeFixture* m_runtime = nullptr;

    // The loopback address of the row, or a skip when the family cannot listen here.
    QByteArray host()
    {
        QFETCH_GLOBAL(QByteArray, loopback);
        return loopback;
    }
    // Tries a real listen on the row's address. The probe socket goes away on return and leaves
    // nothing open.
    bool familyMissing()
    {
        CJQVTCPSocket probe;
        return !probe.Listen(host().constData(), 0);
    }

private slots:
    // Rows given here are global: Qt Test runs every test function once for each, and multiplies
    // them with a function's own rows. The seven option rows thus run fourteen times.
    void initTestCase_data()
    {
        QTest::addColumn<QByteArray>("loopback");
        QTest::newRow("IPv4") << QByteArray("127.0.0.1");
        QTest::newRow("IPv6") << QByteArray("::1");
    }
    void initTestCase()
    {
        m_runtime = new JqvRuntimeFixture;
        QVERIFY(m_runtime->started());
    }
    void cleanupTestCase() { delete m_runtime; }
    void init()
    {
        // The probe comes before the log is emptied, so anything it logs is dropped too.
        if (familyMissing())
            QSKIP("This family cannot listen on loopback here.");
        m_runtime->log().take();
    }

    // The server collects everything until the client ends its sending side, and only then sends
    // it back. The client can therefore write all 100000 bytes before it reads any.
    void echoAndOrderlyClose()
    {
        Listener listener;
        QVERIFY(listener.open(host()));
        QCOMPARE(QString::fromUtf16(listener.socket.GetClassName()), QStringLiteral("Listener"));
        // The name is plain address, colon and port, without brackets for IPv6.
        const QString address = QString(host()) + ":" + QString::number(listener.port);
        QCOMPARE(QString::fromUtf16(listener.socket.GetObjectName()), address);
        QVERIFY(listener.port != 0);

        QByteArray echoed;
        Worker server([&] {
            CJQVTCPSocket* peer = listener.socket.Accept();
            char buffer[1000];
            size_t n = 0;
            // A true result with zero bytes is the peer's orderly end; a false one is an error.
            // Both end the loop.
            while (peer->Read(buffer, sizeof buffer, &n) && n > 0)
                echoed += QByteArray(buffer, int(n));
            peer->WriteAll(echoed.constData(), size_t(echoed.size()));
            peer->Close();
            delete peer;
        });

        CJQVTCPSocket client;
        QVERIFY(client.Connect(host().constData(), listener.port));
        QCOMPARE(QString::fromUtf16(client.GetObjectName()), address);
        QCOMPARE(QString::fromUtf16(client.GetClassName()), QStringLiteral("Socket"));
        const QByteArray message(100000, 'e');
        QVERIFY(client.WriteAll2(message.constData(), 50000, message.constData() + 50000, 50000));
        // The server's read loop ends on this; without it both sides would wait for each other.
        QVERIFY(client.Shutdown());
        QByteArray back;
        char buffer[4096];
        size_t n = 0;
        while (client.Read(buffer, sizeof buffer, &n) && n > 0)
            back += QByteArray(buffer, int(n));
        // Must come before the comparison of echoed, a plain byte array that the other thread
        // fills.
        QVERIFY(server.finish());
        QCOMPARE(back, message);
        QCOMPARE(echoed, message);
        // Both directions ended: the end of the stream is reported with true results.
        QCOMPARE(hex(client.GetError()), hex(JQV_E_STREAMCLOSED));
        QVERIFY(client.Read(buffer, sizeof buffer, &n));
        QCOMPARE(n, size_t(0));
        QVERIFY(client.Close());

        QStringList clientLines;
        for (const JqvLogLine& line : m_runtime->log().take()) {
            // The server side logs as well, so only lines of a socket named after the listener's
            // address are kept. The listener has that name too but another component.
            if (line.component == "Socket" && line.instance == address)
                clientLines << line.message;
        }
        // Guards the indexes below and prints the lines when some are missing.
        QVERIFY2(clientLines.size() >= 3, qPrintable(clientLines.join('|')));
        QVERIFY(clientLines[0].startsWith("Connected from "));
        QCOMPARE(clientLines.mid(1, 2), QStringList({ "Shutdown sent.", "Closed." }));
    }

    void halfCloseFromThePeer()
    {
        Listener listener;
        QVERIFY(listener.open(host()));
        CJQVTCPSocket client;
        QVERIFY(client.Connect(host().constData(), listener.port));
        // Accepting after Connect on the same thread works because the system completes the
        // connection while it waits in the listener's queue.
        CJQVTCPSocket* peer = listener.socket.Accept();
        QVERIFY(peer);
        QVERIFY(peer->WriteAll("hi", 2));
        QVERIFY(peer->Shutdown());
        char buffer[8];
        size_t n = 0;
        // Takes exactly the two bytes sent, so the next read can only meet the end of the stream.
        QVERIFY(client.ReadAll(buffer, 2));
        QVERIFY(client.Read(buffer, sizeof buffer, &n));
        QCOMPARE(n, size_t(0));
        // Only one direction has ended, which is not yet a closed stream.
        QCOMPARE(client.GetError(), JQVError(0));
        // Sending still works after the peer's end.
        QVERIFY(client.WriteAll("back", 4));
        QVERIFY(peer->ReadAll(buffer, 4));
        QCOMPARE(QByteArray(buffer, 4), QByteArray("back"));
        // This ends the second direction, and with it the stream counts as closed without a call
        // to Close.
        QVERIFY(client.Shutdown());
        QCOMPARE(client.GetError(), JQV_E_STREAMCLOSED);
        QStringList messages = m_runtime->log().messages();
        QVERIFY(messages.contains("Shutdown received."));
        QCOMPARE(messages.last(), QStringLiteral("Closed."));
        delete peer;
    }

    // Writing after the socket's own Shutdown is an error like others: it is logged first, and the
    // abort that follows adds the second line.
    void writeAfterShutdownFailsAndAborts()
    {
        Listener listener;
        QVERIFY(listener.open(host()));
        CJQVTCPSocket client;
        QVERIFY(client.Connect(host().constData(), listener.port));
        QVERIFY(client.Shutdown());
        m_runtime->log().take();
        size_t n = 0;
        QVERIFY(!client.Write("x", 1, &n));
        QCOMPARE(client.GetError(), JQV_E_STREAMSHUTDOWN);
        QCOMPARE(m_runtime->log().messages(),
            QStringList({ "Error in Write. The stream has already been shut down. (0x83FF0104)", "Aborted." }));
    }

    // Two connections are needed because a socket keeps its first error: one client meets the
    // reset in a read, the other in a write.
    void resetByThePeer()
    {
        Listener listener;
        QVERIFY(listener.open(host()));
        CJQVTCPSocket reader;
        QVERIFY(reader.Connect(host().constData(), listener.port));
        CJQVTCPSocket writer;
        QVERIFY(writer.Connect(host().constData(), listener.port));
        // Accept hands over ownership of the new socket. Which peer belongs to which client does
        // not matter, since both are aborted.
        std::unique_ptr<CJQVTCPSocket> peer1(listener.socket.Accept());
        std::unique_ptr<CJQVTCPSocket> peer2(listener.socket.Accept());
        QVERIFY(peer1->Abort(u"test"));
        QVERIFY(peer2->Abort(nullptr));
        m_runtime->log().take();

        char buffer[8];
        size_t n = 0;
        QVERIFY(!reader.Read(buffer, sizeof buffer, &n));
        QCOMPARE(hex(reader.GetError()), hex(JQV_E_STREAMABORTEDBYPEER));
        QCOMPARE(m_runtime->log().messages().first(),
            QStringLiteral("Error in recv. An existing connection was forcibly closed by the remote host. (10054)"));

        // The reset has arrived; the write fails and the process gets no signal.
        QVERIFY(writer.WaitAvailable(TestSupport::scaledTimeout(10000)));
        QVERIFY(!writer.Write("x", 1, &n));
        QCOMPARE(hex(writer.GetError()), hex(JQV_E_STREAMABORTEDBYPEER));
    }

    void refusedAndUnknownHosts()
    {
        uint16_t port = 0;
        {
            Listener gone;
            QVERIFY(gone.open(host()));
            port = gone.port;
        }
        CJQVTCPSocket client;
        QVERIFY(!client.Connect(host().constData(), port));
        QCOMPARE(hex(client.GetError()), hex(JQV_E_CONNECTIONREFUSED));
        // Fails for another reason, but the refusal recorded before stays. The fresh socket below
        // shows the code this failure gives by itself.
        QVERIFY(!client.Connect("name.invalid", 80));
        QCOMPARE(hex(client.GetError()), hex(JQV_E_CONNECTIONREFUSED));
        CJQVTCPSocket fresh;
        // The same lookup through the UTF-16 overload. The .invalid domain is reserved and never
        // resolves.
        QVERIFY(!fresh.Connect(u"name.invalid", 80));
        QCOMPARE(hex(fresh.GetError()), hex(JQV_E_HOSTNOTFOUND));
        QVERIFY(!fresh.Listen("name.invalid", 0));
        QCOMPARE(hex(fresh.GetError()), hex(JQV_E_HOSTNOTFOUND));
    }

    void bindingNeedsAnExplicitAddress()
    {
        const char* unspecified = host() == "::1" ? "::" : "0.0.0.0";
        CJQVTCPSocket socket;
        // Bind refuses the unspecified address, whereas Listen further down accepts it for all
        // interfaces.
        QVERIFY(!socket.Bind(unspecified, 0));
        QCOMPARE(socket.GetError(), JQV_E_INVALIDARG);
        QCOMPARE(m_runtime->log().messages(), QStringList { "Error in Bind. Explicit address required." });
        CJQVTCPSocket any;
        QVERIFY(any.Listen(unspecified, 0));

        // Bound, then closed before connecting: aborted.
        CJQVTCPSocket bound;
        QVERIFY(bound.Bind(host().constData(), 0));
        QCOMPARE(QString::fromUtf16(bound.GetClassName()), QStringLiteral("Socket"));
        m_runtime->log().take();
        // Close returns false here: a socket that is bound but not connected has no orderly end,
        // so it is aborted.
        QVERIFY(!bound.Close());
        QCOMPARE(bound.GetError(), JQV_E_STREAMABORTED);
        QCOMPARE(m_runtime->log().messages(), QStringList { "Aborted. Closed while connecting." });

        // A bound socket keeps its local address when it connects.
        Listener listener;
        QVERIFY(listener.open(host()));
        CJQVTCPSocket client;
        QVERIFY(client.Bind(host().constData(), 0));
        uint16_t boundPort = 0;
        // The system chose this port at Bind; finding the same one after Connect shows that the
        // handle was kept.
        client.GetLocalAddress(&boundPort);
        QVERIFY(client.Connect(host().constData(), listener.port));
        uint16_t localPort = 0;
        client.GetLocalAddress(&localPort);
        QCOMPARE(localPort, boundPort);
        QVERIFY(m_runtime->log().messages().contains(
            QString("Connecting to %1:%2...").arg(QString(host())).arg(listener.port)));

        CJQVTCPSocket fresh;
        // A socket that was never opened has nothing to abort: the call returns false and records
        // no error.
        QVERIFY(!fresh.Abort(nullptr));
        QCOMPARE(fresh.GetError(), JQVError(0));
    }

    // The listener never accepts or sends, yet the connection is made, so the read can only end by
    // its time-out of 200 ms.
    void receiveTimeOutIsAnError()
    {
        Listener silent;
        QVERIFY(silent.open(host()));
        CJQVTCPSocket client;
        QVERIFY(client.Connect(host().constData(), silent.port));
        QVERIFY(client.SetOption(JQV_STREAMOPT_RECEIVE_TIMEOUT, 200));
        QVERIFY(!client.Available());
        QVERIFY(!client.WaitAvailable(50));
        char buffer[8];
        // Any value but 0 would do; the check below shows that a failed read resets the count.
        size_t n = 7;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!client.Read(buffer, sizeof buffer, &n));
        // The bound is 50 ms below the time-out, to allow for coarse timers.
        QVERIFY(timer.elapsed() >= 150);
        QCOMPARE(n, size_t(0));
        QCOMPARE(hex(client.GetError()), hex(JQV_E_TIMEOUT));
    }

    void connectTimeOutAgainstAFullQueue()
    {
        // A listener whose accept queue holds nothing more: further attempts get no answer.
        const bool v6 = host() == "::1";
        // Plain system calls are used here because the test needs a backlog of 0.
        const int raw = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        CJQVIPAddress loopback;
        QVERIFY(loopback.LookupA(host(), true));
        sockaddr_storage sa;
        loopback.ToSockAddr(&sa, 0);
        QCOMPARE(bind(raw, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        QCOMPARE(listen(raw, 0), 0);
        uint16_t port = 0;
        CJQVIPAddress bound;
        // Reads back the port the system chose, which then goes into the address the fillers
        // connect to.
        bound.FromSocket(raw, false, &port);
        loopback.ToSockAddr(&sa, port);
        std::vector<int> fillers;
        // Fills the queue with non-blocking connects. An established connection becomes writable,
        // so the first attempt still silent after 300 ms shows that the queue is full; the loop
        // gives up after 16.
        for (int i = 0; i < 16; ++i) {
            const int c = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            fillers.push_back(c);
            ::connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
            pollfd p { c, POLLOUT, 0 };
            if (poll(&p, 1, 300) == 0)
                break;
        }
        CJQVTCPSocket client;
        client.SetConnectTimeout(300);
        QElapsedTimer timer;
        timer.start();
        // Connects by address, so no name lookup adds to the measured time.
        QVERIFY(!client.Connect(loopback, port));
        QCOMPARE(hex(client.GetError()), hex(JQV_E_TIMEOUT));
        // The lower bound leaves 50 ms for coarse timers. The upper one shows that the socket's
        // own limit ended the attempt and not a much longer wait in the system.
        QVERIFY(timer.elapsed() >= 250);
        QVERIFY(timer.elapsed() < 20000);
        for (int c : fillers)
            close(c);
        close(raw);
    }

    void abortFromAnotherThreadEndsBlockedCalls()
    {
        Listener listener;
        QVERIFY(listener.open(host()));
        CJQVTCPSocket client;
        QVERIFY(client.Connect(host().constData(), listener.port));
        std::unique_ptr<CJQVTCPSocket> peer(listener.socket.Accept());

        // Released by each worker just before its blocking call and acquired once by the test, so
        // it is back at 0 for the second worker.
        std::binary_semaphore started { 0 };
        // -1 means that the read has not returned; 0 and 1 stand for its result.
        std::atomic<int> readResult { -1 };
        std::atomic<qint64> readTook { -1 };
        Worker reader([&] {
            char buffer[8];
            size_t n = 0;
            started.release();
            QElapsedTimer t;
            t.start();
            readResult = client.Read(buffer, sizeof buffer, &n) ? 1 : 0;
            readTook = t.elapsed();
        });
        started.acquire();
        JQVSleep(100); // lets the read block; either order must end it
        // Has to end the read in the other thread, which then returns false instead of waiting for
        // data that never comes.
        QVERIFY(client.Abort(u"from the test"));
        QVERIFY(reader.finish(TestSupport::scaledTimeout(10000)));
        QCOMPARE(readResult.load(), 0);
        QVERIFY(readTook.load() < 10000);
        QCOMPARE(client.GetError(), JQV_E_STREAMABORTED);

        // Starts as true, so the test passes only if the worker really saw Accept return null.
        std::atomic<bool> accepted { true };
        Worker acceptor([&] {
            started.release();
            CJQVTCPSocket* s = listener.socket.Accept();
            accepted = s != nullptr;
            delete s;
        });
        started.acquire();
        JQVSleep(100);
        // Aborting the listener wakes the blocked Accept in the same way.
        QVERIFY(listener.socket.Abort(nullptr));
        QVERIFY(acceptor.finish(TestSupport::scaledTimeout(10000)));
        QVERIFY(!accepted);
        QCOMPARE(listener.socket.GetError(), JQV_E_STREAMABORTED);
    }

    // Sends 64 MiB to a peer that reads at most 4096 bytes at a time, so the writer must cope with
    // full system buffers and partial sends.
    void largeWriteToASlowReaderArrivesWhole()
    {
        Listener listener;
        QVERIFY(listener.open(host()));
        const size_t size = 64u << 20;
        std::vector<char> data(size);
        // The value depends on the position, so shifted bytes change the hash. The pattern repeats
        // every 32768 bytes, which is why the total is compared as well.
        for (size_t i = 0; i < size; ++i)
            data[i] = char((i * 131) >> 7);
        QByteArray sentHash = QCryptographicHash::hash(QByteArrayView(data.data(), qsizetype(size)), QCryptographicHash::Sha256);
        QByteArray receivedHash;
        size_t received = 0;
        Worker slowReader([&] {
            std::unique_ptr<CJQVTCPSocket> peer(listener.socket.Accept());
            QCryptographicHash hash(QCryptographicHash::Sha256);
            std::vector<char> chunk(4096);
            size_t n = 0;
            while (peer->Read(chunk.data(), chunk.size(), &n) && n > 0) {
                hash.addData(QByteArrayView(chunk.data(), qsizetype(n)));
                received += n;
            }
            receivedHash = hash.result();
        });
        CJQVTCPSocket client;
        QVERIFY(client.Connect(host().constData(), listener.port));
        QVERIFY(client.WriteAll(data.data(), size));
        // Called as soon as the last byte is handed over. Data still queued must go out all the
        // same, or the count and the hash would differ.
        QVERIFY(client.Close());
        // The count and the hash are plain variables of the other thread, to be read only after it
        // has ended.
        QVERIFY(slowReader.finish());
        QCOMPARE(received, size);
        QCOMPARE(receivedHash, sentHash);
    }

    void options_data()
    {
        QTest::addColumn<uint32_t>("option");
        QTest::addColumn<uint32_t>("value");
        QTest::addColumn<uint32_t>("readBack");
        QTest::newRow("receive time-out") << JQV_STREAMOPT_RECEIVE_TIMEOUT << 1500u << 1500u;
        QTest::newRow("send time-out") << JQV_STREAMOPT_SEND_TIMEOUT << 2000u << 2000u;
        QTest::newRow("no delay off") << JQV_STREAMOPT_NODELAY << 0u << 0u;
        QTest::newRow("keep-alive") << JQV_STREAMOPT_KEEPALIVE << 1u << 1u;
        // Linger is a switch: any value but 0 reads back as 1.
        QTest::newRow("linger on") << JQV_STREAMOPT_LINGER << 7u << 1u;
        // The time is kept in whole seconds, so 1500 ms becomes 2000.
        QTest::newRow("linger time rounds up") << JQV_STREAMOPT_LINGER_TIME << 1500u << 2000u;
        // Values too large are held at 65535 seconds, which is 65535000 ms.
        QTest::newRow("linger time held") << JQV_STREAMOPT_LINGER_TIME << 0xFFFFFFFFu << 65535000u;
    }
    void options()
    {
        QFETCH(uint32_t, option);
        QFETCH(uint32_t, value);
        QFETCH(uint32_t, readBack);
        Listener listener;
        QVERIFY(listener.open(host()));
        CJQVTCPSocket client;
        QVERIFY(client.Connect(host().constData(), listener.port));
        // A value no option here returns, so a call that leaves it untouched is noticed.
        uint32_t got = 12345;
        QVERIFY(client.GetOption(JQV_STREAMOPT_NODELAY, &got));
        QCOMPARE(got, 1u); // set for every new handle
        QVERIFY(client.SetOption(option, value));
        QVERIFY(client.GetOption(option, &got));
        QCOMPARE(got, readBack);
        // Switching linger off keeps its time.
        if (option == JQV_STREAMOPT_LINGER_TIME) {
            QVERIFY(client.SetOption(JQV_STREAMOPT_LINGER, 0));
            QVERIFY(client.GetOption(JQV_STREAMOPT_LINGER, &got));
            QCOMPARE(got, 0u);
            QVERIFY(client.GetOption(JQV_STREAMOPT_LINGER_TIME, &got));
            QCOMPARE(got, readBack);
        }
        QVERIFY(client.SetOption(JQV_STREAMOPT_RECEIVE_BUFFER, 65536));
        QVERIFY(client.GetOption(JQV_STREAMOPT_RECEIVE_BUFFER, &got));
        // The system may grant more than was asked for; Linux reports twice the requested size.
        QVERIFY(got >= 65536);
        QVERIFY(!client.GetOption(8, &got));
        QVERIFY(!client.SetOption(8, 1));
        // The probe option accepts 7 but not 8.
        QVERIFY(client.SetOption(JQV_STREAMOPT_PROBE, 7));
        QVERIFY(!client.SetOption(JQV_STREAMOPT_PROBE, 8));
        // An option that is refused just returns false. It records no error, so the connection is
        // not aborted over it.
        QCOMPARE(client.GetError(), JQVError(0));
    }
};

HALVARD_TEST_MAIN(TestCJqvTcpSocket)
#include "test_cjqvtcpsocket.moc"
