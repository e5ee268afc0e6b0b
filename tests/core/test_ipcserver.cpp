/*
 * Checks the receiving end of the single-instance socket by running a real IpcServer and its
 * clients in one process. Bytes a client writes reach the server once a Qt Test wait runs the
 * event loop. They are cut into packets and come out as signals of the server or of the
 * IpcApiController attached to it, and with replies enabled an answer goes back on the same
 * connection. Tests that need a listener call startServer() first, and cleanup() takes server and
 * controller down so that the next test can listen on the same name.
 */
#include "core/ipcapicontroller.h"
#include "core/ipcclient.h"
#include "core/ipcprotocol.h"
#include "core/ipcserver.h"
#include "platform/localipc.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocalSocket>
#include <QPixmap>
#include <QSignalSpy>
#include <QtEndian>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

using namespace IpcProtocol;

namespace {

// Spaces are there to group the digits for the reader and are taken out before decoding, so "00
// 01" and "0001" give the same two bytes.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Builds the 28 bytes that open a packet: 24 fixed bytes, then the type as a four-byte big-endian
// number. Type 9 is padded to "00000009" and so ends in 00 00 00 09. The tests spell these bytes
// out instead of calling serialize(), so a change of the wire format shows up as a failure.
QByteArray header(int type)
{
    return hex("00000014 0048004c00560044002d004d0041004700490043")
           + hex(QByteArray::number(type, 16).rightJustified(8, '0').constData());
}

using KeyEvent = QList<int>; // action, key, 0, modifiers (the last argument is always true)

// The leading 1 marks a key going down; release() differs from it only by a leading 0.
KeyEvent press(int key, int modifiers)
{
    return {1, key, 0, modifiers};
}
KeyEvent release(int key, int modifiers)
{
    return {0, key, 0, modifiers};
}

} // namespace

// The running console's end of the single-instance socket, with a real local server in the
// test's private runtime folder.
class TestIpcServer : public QObject
{
    Q_OBJECT

private:
    // The controller is handed a pointer to the server, so the server has to be declared first:
    // members are destroyed in reverse order, which removes the controller before the server.
    std::unique_ptr<IpcServer> m_server;
    std::unique_ptr<IpcApiController> m_controller;

    // With repliesEnabled false the server still handles packets and emits its signals, but writes
    // no answer to the client. The controller is attached only after the server listens.
    void startServer(bool repliesEnabled)
    {
        m_server = std::make_unique<IpcServer>(nullptr, repliesEnabled);
        QVERIFY(m_server->start());
        m_controller = std::make_unique<IpcApiController>(QPointer<IpcServer>(m_server.get()));
    }

    // Returns null when no connection comes about in time, so callers check the result before
    // using it. A local connection can be complete for the client before the server object has
    // accepted it; a test that needs the server's socket must therefore also call
    // serverSideConnection().
    std::unique_ptr<QLocalSocket> connectRaw()
    {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(IpcClient::serverName());
        if (!socket->waitForConnected(TestSupport::scaledTimeout(5000)))
            return nullptr;
        return socket;
    }

    // Finds the server's end of a connection among the server's child objects. The polling wait
    // also runs the event loop, without which the server could not accept. New children are
    // appended, so the last one belongs to the latest accepted connection. Returns null on
    // timeout.
    QLocalSocket* serverSideConnection()
    {
        QLocalSocket* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                const auto connections = m_server->findChildren<QLocalSocket*>();
                found = connections.isEmpty() ? nullptr : connections.last();
                return found != nullptr;
            },
            TestSupport::scaledTimeout(5000));
        return found;
    }

    // Pushes the bytes out without waiting for the server to handle them. The server lives in this
    // same thread and reads only when a later wait runs the event loop, so a spy created after
    // writeAll() but before that wait still sees the signal.
    static void writeAll(QLocalSocket& socket, const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.waitForBytesWritten(TestSupport::scaledTimeout(5000));
    }

    // Reads what the server wrote back; nothing when it wrote nothing within the wait.
    static QByteArray reply(QLocalSocket& socket, qint64 expected, int timeoutMs = TestSupport::scaledTimeout(5000))
    {
        (void)QTest::qWaitFor([&] { return socket.bytesAvailable() >= expected; }, timeoutMs);
        // Hands back whatever has arrived, be it less or more than expected. Comparing the result
        // with the full expected bytes therefore catches short answers and surplus ones already
        // received.
        return socket.readAll();
    }

private slots:
    // Qt Test runs this after each test and each data row, also after a failed one. The controller
    // goes first because it refers to the server.
    void cleanup()
    {
        m_controller.reset();
        m_server.reset();
    }

    // Uses the real IpcClient, so both ends of the protocol are checked against each other.
    void handOverPacketsBecomeSignals()
    {
        startServer(false);
        QSignalSpy urls(m_controller.get(), &IpcApiController::protocolUrlReceived);
        QSignalSpy actions(m_server.get(), &IpcServer::actionTriggered);
        QSignalSpy activations(m_server.get(), &IpcServer::activationRequested);
        // Created before the client connects, because this signal is expected once per accepted
        // connection and not once per packet: four packets follow, but the count stays 1.
        QSignalSpy connections(m_server.get(), &IpcServer::triggerInitialGetVideoRect);
        TestSupport::LogCapture log;

        IpcClient client;
        QSignalSpy connected(&client, &IpcClient::connected);
        QVERIFY(client.connectToServer());
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, TestSupport::scaledTimeout(5000));
        const IpcClient::SendOptions options{100, false};
        // The query and the fragment both carry a token, so the test can tell whether the log
        // shows more of the address than it may.
        const QUrl launchUrl(QStringLiteral("https://h.test/p?token=secret#access_token=t"));
        QVERIFY(client.send(StickyLaunch{launchUrl}, options));
        // An action with an empty name is well formed on the wire and send() accepts it; it is the
        // receiving side that has to ignore it.
        QVERIFY(client.send(Action{QString(), {{QStringLiteral("ID"), QStringLiteral("1")}}}, options));
        QVERIFY(client.send(Action{QStringLiteral("ActivateZeruvev"), {{QStringLiteral("ID"), QStringLiteral("12")}}},
                            options));
        QVERIFY(client.send(Activation{}, options));

        // The activation was sent last and packets on one connection are handled in order. Once it
        // has arrived, the three packets before it have been handled too, and the counts below
        // need no waits of their own.
        QTRY_COMPARE_WITH_TIMEOUT(activations.count(), 1, TestSupport::scaledTimeout(5000));
        QCOMPARE(connections.count(), 1);
        QCOMPARE(urls.count(), 1);
        // The receiver of the signal gets the address complete, with query and fragment; only the
        // log line is shortened.
        QCOMPARE(urls.at(0).at(0).toUrl(), launchUrl);
        QCOMPARE(actions.count(), 1); // the action without a name is ignored
        QCOMPARE(actions.at(0).at(0).toString(), QStringLiteral("ActivateZeruvev"));
        const auto arguments = actions.at(0).at(1).value<QMap<QString, QString>>();
        QCOMPARE(arguments, (QMap<QString, QString>{{QStringLiteral("ID"), QStringLiteral("12")}}));
        // The log names scheme and host, which is enough to trace a hand-over, while the token
        // from the query must not appear in any message.
        QVERIFY(log.contains(QStringLiteral("received sticky packet from IPC: url=https://h.test")));
        QVERIFY(!log.messages().join(QLatin1Char('\n')).contains(QStringLiteral("secret")));
    }

    // Without a connection send() must report failure through its return value and a log line
    // instead of queueing the packet.
    void clientSendsNothingWhenNotConnected()
    {
        IpcClient client;
        TestSupport::LogCapture log;
        QVERIFY(!client.send(Activation{}, IpcClient::SendOptions{100, false}));
        QVERIFY(log.contains(QStringLiteral("socket is not connected, state:")));
        // No console listens: the attempt ends in the error signal.
        QSignalSpy errors(&client, &IpcClient::error);
        // Starting the attempt succeeds even though nobody listens. The failure comes later
        // through the error signal, so a caller cannot rely on the return value alone.
        QVERIFY(client.connectToServer());
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, TestSupport::scaledTimeout(5000));
        QCOMPARE(errors.at(0).at(0).value<QLocalSocket::LocalSocketError>(), QLocalSocket::ServerNotFoundError);
    }

    // A packet that arrives in pieces is handled once, when it is whole; several packets in one
    // delivery are all handled.
    void packetsInPiecesAndTogether()
    {
        startServer(false);
        QSignalSpy actions(m_server.get(), &IpcServer::actionTriggered);
        QSignalSpy activations(m_server.get(), &IpcServer::activationRequested);
        auto socket = connectRaw();
        QVERIFY(socket);
        QLocalSocket* connection = serverSideConnection();
        QVERIFY(connection);

        // An action without arguments is enough here, as its name makes the packet longer than the
        // 28-byte header.
        const QByteArray packet = serialize(Action{QStringLiteral("CreateNewSession"), {}});
        qint64 sent = 0;
        // The cuts fall inside the header (10 and 20), exactly at its end (28), inside the body
        // (40) and one byte before the end. The second round, for example, sends bytes 10 to 19
        // and leaves 20 bytes waiting.
        for (const int end : {10, 20, 28, 40, int(packet.size()) - 1}) {
            writeAll(*socket, packet.mid(sent, end - sent));
            sent = end;
            // The server must leave an incomplete packet in the socket's own buffer, so the number
            // of waiting bytes grows to exactly what was sent so far. Waiting for it also makes
            // sure the server has seen this piece before the next one goes out.
            QTRY_COMPARE_WITH_TIMEOUT(connection->bytesAvailable(), sent, TestSupport::scaledTimeout(5000));
            QCOMPARE(actions.count(), 0);
        }
        // The one missing byte completes the packet, and the action is reported once despite six
        // deliveries.
        writeAll(*socket, packet.mid(sent));
        QTRY_COMPARE_WITH_TIMEOUT(actions.count(), 1, TestSupport::scaledTimeout(5000));
        QCOMPARE(actions.at(0).at(0).toString(), QStringLiteral("CreateNewSession"));

        // Three packets go out in one write. The action comes last, so when its count reaches 2
        // both activations must have been counted as well.
        writeAll(*socket, serialize(Activation{}) + serialize(Activation{}) + packet);
        QTRY_COMPARE_WITH_TIMEOUT(actions.count(), 2, TestSupport::scaledTimeout(5000));
        QCOMPARE(activations.count(), 2);
        // Nothing may stay behind, or the next packet on this connection would be read from the
        // wrong position.
        QCOMPARE(connection->bytesAvailable(), 0);
    }

    // Bytes that make no known packet cost the sender that data but not the connection.
    void damagedBytesAreDroppedAndTheConnectionGoesOn()
    {
        startServer(false);
        QSignalSpy activations(m_server.get(), &IpcServer::activationRequested);
        auto socket = connectRaw();
        QVERIFY(socket);
        TestSupport::LogCapture log;
        // Plain text has no valid packet header, so the server cannot tell where a next packet
        // would begin and drops what it holds.
        writeAll(*socket, QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("dropping unknown packet")), TestSupport::scaledTimeout(5000));
        // A correct header with an unknown type, followed by the first four bytes of a good
        // packet. Those four bytes must be dropped as well: left in the buffer, they would shift
        // the whole packet sent below, and its activation would not be recognised.
        writeAll(*socket, header(9) + serialize(Activation{}).left(4));
        // One message for the text above and one for the unknown type make two.
        QTRY_COMPARE_WITH_TIMEOUT(
            log.messages().count(QStringLiteral("dropping unknown packet")), 2, TestSupport::scaledTimeout(5000));
        QCOMPARE(activations.count(), 0);
        // Sent on the same socket, so this passes only if the connection survived both drops.
        writeAll(*socket, serialize(Activation{}));
        QTRY_COMPARE_WITH_TIMEOUT(activations.count(), 1, TestSupport::scaledTimeout(5000));
    }

    // The server has to delete its socket when the client goes away, or a long-running console
    // would collect dead ones.
    void closedConnectionsAreReleased()
    {
        startServer(true);
        QSignalSpy activations(m_server.get(), &IpcServer::activationRequested);
        {
            auto socket = connectRaw();
            QVERIFY(socket);
            // Makes sure the server has accepted before the client closes; the test is about
            // closing a known connection.
            QVERIFY(serverSideConnection());
            // A packet written right before closing is still handled.
            writeAll(*socket, serialize(Activation{}));
            socket->disconnectFromServer();
        }
        QTRY_COMPARE_WITH_TIMEOUT(activations.count(), 1, TestSupport::scaledTimeout(5000));
        // The server's sockets are its child objects, so an empty list means that the closed one
        // has been deleted.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->findChildren<QLocalSocket*>().isEmpty(), TestSupport::scaledTimeout(5000));
    }

    // Qt Test calls this first and then runs inputRepliesAreExact() once per row, each time with a
    // fresh server.
    void inputRepliesAreExact_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("expected");
        // The three mouse replies are a header with 16 zero bytes, 28 + 16 = 44 bytes, whatever
        // coordinates were sent. The keyboard replies end in four zero bytes instead, which makes
        // 32.
        QTest::newRow("mouse click") << serialize(MouseClick{3.0, 4.0}) << header(1) + QByteArray(16, '\0');
        QTest::newRow("mouse move") << serialize(MouseMove{1.0, 1.0}) << header(2) + QByteArray(16, '\0');
        QTest::newRow("mouse move to") << serialize(MouseMoveTo{9.0, 9.0}) << header(3) + QByteArray(16, '\0');
        QTest::newRow("keyboard text") << serialize(KbdWrite{"ok"}) << header(4) + hex("00000000");
        // Text of no length still gets its answer, so a client that waits for one is not left
        // hanging.
        QTest::newRow("empty keyboard text") << serialize(KbdWrite{}) << header(4) + hex("00000000");
    }
    void inputRepliesAreExact()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, expected);
        startServer(true);
        auto socket = connectRaw();
        QVERIFY(socket);
        writeAll(*socket, request);
        // Compared as hex with spaces, so a failure prints readable bytes.
        QCOMPARE(reply(*socket, expected.size()).toHex(' '), expected.toHex(' '));
    }

    void requestsInOneDeliveryAreAnsweredInOrder()
    {
        startServer(true);
        auto socket = connectRaw();
        QVERIFY(socket);
        writeAll(*socket,
                 serialize(MouseClick{1.0, 1.0}) + serialize(KbdWrite{"Hi"}) + serialize(MouseMoveTo{2.0, 2.0}));
        // The answers must follow the order of the requests: 44 bytes for the click, 32 for the
        // text and 44 for the move, 120 in all. A client can tell them apart only by order and
        // type.
        const QByteArray expected = header(1) + QByteArray(16, '\0') + header(4) + hex("00000000") + header(3)
                                    + QByteArray(16, '\0');
        QCOMPARE(reply(*socket, expected.size()).toHex(' '), expected.toHex(' '));
        // The move came last and sets an absolute position, so the cursor ends there and not at
        // the place of the click.
        QCOMPARE(m_controller->cursor(), QPointF(2.0, 2.0));
    }

    // Switching replies off silences the answers only; the requests themselves still reach the
    // controller's listeners.
    void withRepliesOffNothingIsWrittenBack()
    {
        startServer(false);
        QSignalSpy clicks(m_controller.get(), &IpcApiController::mouseClicked);
        QSignalSpy screenshots(m_controller.get(), &IpcApiController::screenShotRequested);
        TestSupport::LogCapture log;
        auto socket = connectRaw();
        QVERIFY(socket);
        // No slot answers the screenshot request here. With replies off it must not hold back the
        // click behind it, unlike in anUnansweredScreenshotDoesNotBlockForGood().
        writeAll(*socket, serialize(ScreenShotRequest{1}) + serialize(MouseClick{1.0, 2.0}) + serialize(Activation{}));
        QTRY_COMPARE_WITH_TIMEOUT(clicks.count(), 1, TestSupport::scaledTimeout(5000));
        QCOMPARE(screenshots.count(), 1);
        QVERIFY(log.contains(QStringLiteral("Error: replyRequest expects nullptr != requestSocket! Reply dropped!")));
        // A round trip to be sure anything written back would have arrived.
        QSignalSpy activations(m_server.get(), &IpcServer::activationRequested);
        writeAll(*socket, serialize(Activation{}));
        QVERIFY(activations.wait(TestSupport::scaledTimeout(5000)));
        // Asks for a single byte and gives it 50 ms; an empty result shows that not even a part of
        // a reply was written.
        QCOMPARE(reply(*socket, 1, 50), QByteArray());
    }

    void screenshotReplyCarriesTheImageTwice()
    {
        startServer(true);
        // The request is itself the callable that sends the answer: calling it with a pixmap makes
        // the server write the reply. The picture is small and of one colour, so it can be checked
        // after decoding.
        connect(m_controller.get(), &IpcApiController::screenShotRequested, this,
                [](const IpcApiController::ScreenShotRequest& request) {
                    QImage image(3, 2, QImage::Format_RGB32);
                    image.fill(Qt::red);
                    QPixmap pixmap = QPixmap::fromImage(image);
                    request(pixmap);
                });
        auto socket = connectRaw();
        QVERIFY(socket);
        writeAll(*socket, serialize(ScreenShotRequest{2}));
        // 28 header bytes and a four-byte size have to be there before the length of the rest is
        // known.
        QTRY_VERIFY_WITH_TIMEOUT(socket->bytesAvailable() >= 32, TestSupport::scaledTimeout(5000));
        const QByteArray head = socket->read(32);
        QCOMPARE(head.left(28), header(5));
        const qint32 size = qFromBigEndian<qint32>(head.constData() + 28);
        QVERIFY(size > 0);
        // After the first size come the image, the size again and the image again. For a PNG of
        // 100 bytes that is 100 + 4 + 100 = 204 bytes still to read.
        const QByteArray rest = reply(*socket, size + 4 + size);
        QCOMPARE(rest.size(), size + 4 + size);
        const QByteArray png = rest.left(size);
        QCOMPARE(qFromBigEndian<quint32>(rest.constData() + size), quint32(size));
        QCOMPARE(rest.mid(size + 4), png);
        const QImage decoded = QImage::fromData(png, "PNG");
        QCOMPARE(decoded.size(), QSize(3, 2));
        // PNG keeps colours exactly, so the pixel can be compared without tolerance.
        QCOMPARE(decoded.pixelColor(1, 1), QColor(Qt::red));
    }

    // An unanswered screenshot request holds back later requests only for a while, and not past
    // the end of its connection.
    void anUnansweredScreenshotDoesNotBlockForGood()
    {
        startServer(true);
        // Short, so the pending request runs out while the test waits. No slot is connected to
        // answer it.
        m_server->setPendingRequestTimeout(300);
        TestSupport::LogCapture log;
        auto first = connectRaw();
        QVERIFY(first);
        // The click arrives while the screenshot is still pending. It is dropped with a log line
        // and not queued, so it gets no answer later either.
        writeAll(*first, serialize(ScreenShotRequest{1}) + serialize(MouseClick{1.0, 1.0}));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("MouseClickRequest dropped for connection: ")),
            TestSupport::scaledTimeout(5000));
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("pending request was not answered in time")), TestSupport::scaledTimeout(5000));
        writeAll(*first, serialize(MouseClick{2.0, 2.0}));
        // Exactly one click reply of 44 bytes: it belongs to the second click, sent after the
        // timeout. A late answer to the dropped one would make the bytes differ.
        QCOMPARE(reply(*first, 44), header(1) + QByteArray(16, '\0'));

        // Now so long that the timeout is not what frees the server; the closing connection has to
        // do it.
        m_server->setPendingRequestTimeout(60000);
        writeAll(*first, serialize(ScreenShotRequest{1}));
        // Creating the spy after the write is early enough, since the server reads only once
        // wait() runs the event loop.
        QSignalSpy screenshots(m_controller.get(), &IpcApiController::screenShotRequested);
        QVERIFY(screenshots.wait(TestSupport::scaledTimeout(5000)));
        first->disconnectFromServer();
        QTRY_VERIFY_WITH_TIMEOUT(m_server->findChildren<QLocalSocket*>().isEmpty(), TestSupport::scaledTimeout(5000));
        auto second = connectRaw();
        QVERIFY(second);
        // A new client gets its answer at once, so the pending state went away together with the
        // first connection.
        writeAll(*second, serialize(KbdWrite{"x"}));
        QCOMPARE(reply(*second, 32), header(4) + hex("00000000"));
    }

    // Removing the socket of a live console would take its hand-overs away.
    void aSecondServerLeavesTheFirstListening()
    {
        startServer(false);
        // Both servers use the same name, and the first one is already listening on it.
        IpcServer second(nullptr, false);
        TestSupport::LogCapture log;
        QVERIFY(!second.start());
        QCOMPARE(second.serverError(), QAbstractSocket::AddressInUseError);
        QVERIFY(log.contains(QStringLiteral("failed to start listening, error:")));
        // The failed start must leave the first server's socket in place: a new client still gets
        // through to it.
        QSignalSpy activations(m_server.get(), &IpcServer::activationRequested);
        auto socket = connectRaw();
        QVERIFY(socket);
        writeAll(*socket, serialize(Activation{}));
        QVERIFY(activations.wait(TestSupport::scaledTimeout(5000)));

        QVERIFY(m_server->start()); // a second start keeps the socket it has
        // Sent over the connection made before the repeated start(), which must not have closed
        // it.
        writeAll(*socket, serialize(Activation{}));
        QVERIFY(activations.wait(TestSupport::scaledTimeout(5000)));

        // Once the first server has let go of the name, the second can take it with the same
        // object that failed before.
        m_server->stop();
        QVERIFY(!m_server->isListening());
        QVERIFY(second.start());
        QVERIFY(second.isListening());
        QCOMPARE(second.fullServerName(), IpcClient::serverName());
    }

    // Beyond the limit the oldest idle connections are closed; the newest still hands over.
    void connectionsAreLimitedOldestIdleFirst()
    {
        startServer(false);
        QSignalSpy activations(m_server.get(), &IpcServer::activationRequested);
        std::vector<std::unique_ptr<QLocalSocket>> clients;
        // Ten more than allowed. Clients 0 to 9 are the oldest and have to go; client 10 is the
        // oldest one that stays.
        for (int i = 0; i < IpcServer::kMaximumConnections + 10; ++i) {
            clients.push_back(connectRaw());
            QVERIFY(clients.back());
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_server->findChildren<QLocalSocket*>().size(), IpcServer::kMaximumConnections,
            TestSupport::scaledTimeout(5000));
        // The closing is checked from the client's side too, where it arrives a little later than
        // on the server.
        for (int i = 0; i < 10; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(
                clients[i]->state(), QLocalSocket::UnconnectedState, TestSupport::scaledTimeout(5000));
        QCOMPARE(clients[10]->state(), QLocalSocket::ConnectedState);
        // The newest client is the one most likely to carry a hand-over from a console just
        // started, so it must not be the one turned away.
        writeAll(*clients.back(), serialize(Activation{}));
        QVERIFY(activations.wait(TestSupport::scaledTimeout(5000)));
    }

    // Incomplete packets on many connections cannot make the server hold more than its total.
    void bufferedBytesAreBounded()
    {
        startServer(false);
        // The address fills seven tenths of the largest packet, so the size is within the limit
        // for one packet. Without its last byte the packet stays incomplete, and the server has to
        // keep what it received.
        const QByteArray almost = serialize(StickyLaunch{ QUrl(QStringLiteral("https://h.example/")
            + QString(int(IpcServer::kMaximumPacketSize * 7 / 10), QLatin1Char('a'))) }).chopped(1);
        QVERIFY(almost.size() > IpcServer::kMaximumPacketSize / 2);
        TestSupport::LogCapture log;
        std::vector<std::unique_ptr<QLocalSocket>> clients;
        // Twelve pieces of more than half a packet each add up to more than six times
        // kMaximumPacketSize.
        for (int i = 0; i < 12; ++i) {
            clients.push_back(connectRaw());
            QVERIFY(clients.back());
            writeAll(*clients.back(), almost);
        }
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("too much data buffered, closing connection:")),
            TestSupport::scaledTimeout(5000));
        // Lets the server go on reading and closing after its first message, so the sum is taken
        // from a settled state.
        QTest::qWait(200);
        qint64 held = 0;
        for (QLocalSocket* connection : m_server->findChildren<QLocalSocket*>())
            held += connection->bytesAvailable();
        QVERIFY2(held <= IpcServer::kMaximumBufferedBytes, qPrintable(QString::number(held)));
        // The limit is kept by closing connections, so at least one client must notice that it was
        // cut off.
        QVERIFY(std::any_of(clients.begin(), clients.end(),
            [](const auto& c) { return c->state() == QLocalSocket::UnconnectedState; }));
    }

    void theSocketIsPrivate()
    {
        startServer(false);
        const QString path = IpcClient::serverName();
        QVERIFY(path.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/')));
        // Masks the read and write bits of group and others; with none of them set, other accounts
        // cannot connect to the socket.
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther
                                                  | QFile::WriteOther),
                 QFile::Permissions());
        // Both ends of a socket pair belong to this process, so the peer is the same user without
        // a second process being needed.
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        QVERIFY(Platform::isPeerSameUser(pair[0]));
        ::close(pair[0]);
        ::close(pair[1]);
        // An invalid descriptor has no peer to ask about, and that must count as a refusal.
        QVERIFY(!Platform::isPeerSameUser(-1));
    }

    // A runtime folder that others can enter is not used for the socket.
    void theSocketFolderMustBePrivate()
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const QString shared = TestSupport::TestEnvironment::homePath() + QStringLiteral("/shared-runtime");
        QVERIFY(QDir().mkpath(shared));
        // Mode 0770: the group may enter, which is enough to rule the folder out.
        QVERIFY(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared));
        // The result is stored and the variable restored before anything is compared. A failing
        // QCOMPARE leaves the function at once and would otherwise pass the wrong folder on to
        // later tests.
        const QString folder = Platform::localSocketFolder();
        qputenv("XDG_RUNTIME_DIR", saved);
        // The replacement carries the effective user id, so users do not share it; for id 1000 it
        // is /tmp/halvard-1000.
        QCOMPARE(folder, QStringLiteral("/tmp/halvard-%1").arg(::geteuid()));
        // Qt reports the rights of the owner and of the current user as separate flags, so both
        // sets are taken out. Whatever is left would belong to group or others.
        QCOMPARE(QFileInfo(folder).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                     | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::Permissions());
        QCOMPARE(Platform::localSocketFolder(), QString::fromLocal8Bit(saved));
    }

    void cursorFollowsMouseRequests()
    {
        startServer(true);
        QSignalSpy moved(m_controller.get(), &IpcApiController::mouseMoved);
        QSignalSpy clicked(m_controller.get(), &IpcApiController::mouseClicked);
        // Packets are given straight to the controller here, so no client and no waits are needed.
        // The cursor starts at 0,0, and a relative move may take it below zero.
        m_controller->handlePacket(MouseMove{5.0, -3.0});
        QCOMPARE(m_controller->cursor(), QPointF(5.0, -3.0));
        m_controller->handlePacket(MouseMoveTo{100.0, 200.0});
        m_controller->handlePacket(MouseMove{1.0, 1.0});
        // 100 + 1 and 200 + 1: a relative move adds to the last absolute position.
        QCOMPARE(m_controller->cursor(), QPointF(101.0, 201.0));
        QCOMPARE(moved.count(), 3);
        // The signal carries the resulting position, not the distance of the move.
        QCOMPARE(moved.last().at(0).toPointF(), QPointF(101.0, 201.0));
        m_controller->handlePacket(MouseClick{7.0, 8.0});
        QCOMPARE(clicked.count(), 1);
        // A click reports its own coordinates and not the cursor position of 101,201.
        QCOMPARE(clicked.at(0).at(0).toPointF(), QPointF(7.0, 8.0));
    }

    void typedTextBecomesTheKeysThatTypeIt_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<KeyEvent>>("events");
        // Both cases of a letter use the same key, 65 for "a" and 66 for "B". Only the capital is
        // wrapped in the shift key, 160, and carries modifiers 32. The press of shift itself still
        // has 0, its release already 32.
        QTest::newRow("lower then upper") << QByteArray("aB")
                                          << QList<KeyEvent>{press(65, 0),  release(65, 0),  press(160, 0),
                                                             press(66, 32), release(66, 32), release(160, 32)};
        QTest::newRow("digits and punctuation without shift")
            << QByteArray("1.-") << QList<KeyEvent>{press(49, 0),   release(49, 0),   press(0xBE, 0),
                                                    release(0xBE, 0), press(0xBD, 0), release(0xBD, 0)};
        // Shift goes down once before the first character and up once after the last, not around
        // each of the three. "!" is the key of "1" (49) with shift held.
        QTest::newRow("shifted punctuation") << QByteArray("A!:")
                                             << QList<KeyEvent>{press(160, 0),    press(65, 32),    release(65, 32),
                                                                press(49, 32),    release(49, 32),  press(0xBA, 32),
                                                                release(0xBA, 32), release(160, 32)};
        QTest::newRow("blank") << QByteArray("a b")
                               << QList<KeyEvent>{press(65, 0), release(65, 0), press(32, 0),
                                                  release(32, 0), press(66, 0), release(66, 0)};
        // The two bytes above 0x7F produce no key events, and the "x" behind them is still typed.
        QTest::newRow("outside ascii is skipped") << QByteArray("\xc3\xa9x")
                                                  << QList<KeyEvent>{press(88, 0), release(88, 0)};
    }
    void typedTextBecomesTheKeysThatTypeIt()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<KeyEvent>, events);
        startServer(false);
        QSignalSpy keys(m_controller.get(), &IpcApiController::virtualKeyEvent);
        TestSupport::LogCapture log;
        m_controller->handlePacket(KbdWrite{text});
        QList<KeyEvent> received;
        // The fifth argument is the same for all events, so it is checked here and left out of the
        // expected lists.
        for (const QList<QVariant>& args : keys) {
            QCOMPARE(args.at(4).toBool(), true);
            received << KeyEvent{args.at(0).toInt(), args.at(1).toInt(), args.at(2).toInt(), args.at(3).toInt()};
        }
        QCOMPARE(received, events);
        for (const QString& line : log.messages())
            QVERIFY2(!line.contains(QString::fromUtf8(text)), qPrintable(line)); // typed text is never logged
    }
};

// The test class is declared in a .cpp file, so the code moc generates for it has to be included
// at the end.
HALVARD_TEST_MAIN(TestIpcServer)
#include "test_ipcserver.moc"
