#include "channel/frontendchannel.h"
#include "channel/frontendchannelapiv2.h"
#include "channel/sessionmanager.h"
#include "core/appsettings.h"
#include "core/logging.h"
#include "core/logratelimiter.h"
#include "core/pagelog.h"

#include "support/logcapture.h"
#include "support/pagetexts.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebChannel>
#include <QWebSocket>

#include <functional>
#include <memory>

namespace {

const QString SiteUrl = QStringLiteral("http://site.localhost:8123/");
const QString SiteOrigin = QStringLiteral("http://site.localhost:8123");
// Only a guard against a hang: every wait ends as soon as its state is there.
const int WaitMs = TestSupport::scaledTimeout(20000);

// The object a test publishes on its web channel: it records every call the page makes.
class Probe : public QObject
{
    Q_OBJECT

public:
    QStringList calls;

public slots:
    void record(const QString& text) { calls.append(text); }
};

QString json(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString identify(const QString& connectionId)
{
    return json({ { QStringLiteral("connectionId"), connectionId } });
}

// A web channel call of Probe::record, as the page's client script sends it.
QJsonObject recordCall(const QString& text, int id)
{
    return { { QStringLiteral("type"), 6 }, { QStringLiteral("object"), QStringLiteral("probe") },
        { QStringLiteral("method"), QStringLiteral("record") }, { QStringLiteral("args"), QJsonArray { text } },
        { QStringLiteral("id"), id } };
}

// A page's end of the channel: a real WebSocket client with an Origin header.
class Client
{
public:
    explicit Client(const QString& origin = SiteOrigin)
        : m_socket(std::make_unique<QWebSocket>(origin))
    {
        QObject::connect(m_socket.get(), &QWebSocket::connected, [this] { m_connected = true; });
        QObject::connect(m_socket.get(), &QWebSocket::disconnected, [this] { m_disconnected = true; });
        QObject::connect(m_socket.get(), &QWebSocket::textMessageReceived,
            [this](const QString& message) { m_received.append(QJsonDocument::fromJson(message.toUtf8()).object()); });
    }

    void open(quint16 port) { m_socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port))); }
    bool connectTo(quint16 port)
    {
        open(port);
        return QTest::qWaitFor([this] { return m_connected || m_disconnected; }, WaitMs) && m_connected;
    }
    void send(const QString& text) { m_socket->sendTextMessage(text); }
    void send(const QJsonObject& object) { send(json(object)); }
    bool waitForDisconnected()
    {
        return QTest::qWaitFor([this] { return m_disconnected; }, WaitMs);
    }
    bool waitForReply(int id)
    {
        return QTest::qWaitFor([&] { return reply(id).has_value(); }, WaitMs);
    }
    std::optional<QJsonObject> reply(int id) const
    {
        for (const QJsonObject& message : m_received) {
            if (message.value(QStringLiteral("type")).toInt() == 10
                && message.value(QStringLiteral("id")).toInt() == id)
                return message;
        }
        return std::nullopt;
    }
    bool connected() const { return m_connected; }
    bool disconnected() const { return m_disconnected; }
    void close() { m_socket->close(); }

private:
    std::unique_ptr<QWebSocket> m_socket;
    QList<QJsonObject> m_received;
    bool m_connected = false;
    bool m_disconnected = false;
};

// The web channel id of an object that a published object carries as a property: each property is
// described as [index, name, notify signal, value] and an object value as {"__QObject*__": true, "id": ...}.
QString publishedPropertyObjectId(const QJsonObject& published, const QString& property)
{
    const QJsonArray properties = published.value(QStringLiteral("properties")).toArray();
    for (const QJsonValue& entry : properties) {
        const QJsonArray description = entry.toArray();
        if (description.at(1).toString() == property)
            return description.at(3).toObject().value(QStringLiteral("id")).toString();
    }
    return QString();
}

// The lines about channel input so far: those written, and those the rate limit's count lines say were
// left out. Only the lines that `relevant` picks count as written.
void tallyInputLines(const TestSupport::LogCapture& log,
    const std::function<bool(const TestSupport::LogLine&)>& relevant, qint64* written, qint64* counted)
{
    static const QRegularExpression countLine(
        QStringLiteral("^refused or unidentified channel input: (\\d+) more lines not logged"));
    *written = 0;
    *counted = 0;
    for (const TestSupport::LogLine& line : log.lines()) {
        if (const QRegularExpressionMatch match = countLine.match(line.message); match.hasMatch())
            *counted += match.captured(1).toLongLong();
        else if (relevant(line))
            ++*written;
    }
}

} // namespace

class TestSessionManager : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<QWebChannel> m_channel;
    std::unique_ptr<Probe> m_probe;
    QString m_connectionId;

    quint16 port() const { return m_manager->serverPort(); }

    bool waitForCalls(const QStringList& expected)
    {
        return QTest::qWaitFor([&] { return m_probe->calls.size() >= expected.size(); }, WaitMs)
            && m_probe->calls == expected;
    }

private slots:
    void init()
    {
        m_settings = std::make_unique<AppSettings>(m_dir.filePath(QStringLiteral("settings.ini")));
        m_settings->site.setValue(SiteUrl);
        m_manager = std::make_unique<SessionManager>(m_settings.get());
        QVERIFY(port() != 0);
        m_probe = std::make_unique<Probe>();
        m_channel = std::make_unique<QWebChannel>();
        m_channel->registerObject(QStringLiteral("probe"), m_probe.get());
        m_connectionId = m_manager->registerWebChannel(m_channel.get());
    }

    void cleanup()
    {
        m_manager.reset();
        m_channel.reset();
        m_probe.reset();
        m_settings.reset();
    }

    // The id comes first; from then on the socket speaks the web channel protocol in both directions.
    // Arrays and unreadable text on a bound socket are dropped; the id is never logged whole.
    void bindsSocketThatSendsItsConnectionIdFirst()
    {
        TestSupport::LogCapture log;
        Client client;
        QVERIFY(client.connectTo(port()));
        client.send(identify(m_connectionId));
        client.send(recordCall(QStringLiteral("first"), 1));
        client.send(QStringLiteral("[{\"type\":6}]"));
        client.send(QStringLiteral("not json"));
        client.send(identify(m_connectionId)); // swallowed on a bound socket
        client.send(recordCall(QStringLiteral("second"), 2));
        QVERIFY(waitForCalls({ QStringLiteral("first"), QStringLiteral("second") }));
        QVERIFY(client.waitForReply(2));
        QVERIFY(client.reply(1).has_value());
        QCOMPARE(m_manager->pendingSocketCount(), 0);
        QVERIFY(!log.contains(m_connectionId));
        QVERIFY(log.contains(QStringLiteral("Received JSON message that is not an object")));
    }

    // Unreadable text from a socket, bound or not yet, is logged masked as a page's lines are: each
    // spelling of a credential, and the start of a secret that the line's cut would otherwise split.
    void unreadableMessagesAreMasked()
    {
        TestSupport::LogCapture log;
        const QStringList messages { QStringLiteral("{\"pass\\u0077ord\":\"SECRET1\" broken"),
            QStringLiteral("Authorization\\: Basic SECRET2 }{"),
            QStringLiteral("--api-key SECRET3 ") + QString(156, QLatin1Char('x'))
                + QStringLiteral(" ghp_SECRET4abcdefghij") + QStringLiteral("ABCDEFGHIJ0123456789") };
        // Each socket's lines in a window of their own: the bound's few lines fit in one.
        m_manager->setInputLogInterval(std::chrono::milliseconds(100));
        Client pending;
        QVERIFY(pending.connectTo(port()));
        for (const QString& message : messages)
            pending.send(message);
        QVERIFY(QTest::qWaitFor(
            [&] { return log.messages().filter(QStringLiteral("ignoring invalid JSON")).size() == 3; }, WaitMs));
        QTest::qWait(200);
        Client bound;
        QVERIFY(bound.connectTo(port()));
        bound.send(identify(m_connectionId));
        for (const QString& message : messages)
            bound.send(message);
        bound.send(recordCall(QStringLiteral("after"), 1));
        QVERIFY(waitForCalls({ QStringLiteral("after") }));
        QCOMPARE(log.messages().filter(QStringLiteral("Failed to parse text message")).size(), 3);
        for (const QString& line : log.messages())
            QVERIFY2(!line.contains(QLatin1String("SECRET")), qPrintable(line));
    }

    // Unreadable text as long as a socket may send, bound or not yet: the line shows a few hundred
    // characters of it with the number left out, and the masking reads no more of it than of any page's text.
    void longUnreadableMessagesAreCutBeforeTheyAreMasked_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<int>("size");
        QTest::newRow("pending socket, 60,000 hyphenated characters") << false << 60000;
        QTest::newRow("bound socket, 520,000 hyphenated characters") << true << 520000;
    }
    void longUnreadableMessagesAreCutBeforeTheyAreMasked()
    {
        QFETCH(bool, bound);
        QFETCH(int, size);
        TestSupport::LogCapture log;
        const QString message = QStringLiteral("{") + TestSupport::PageTexts::hyphenated(size);
        const QString lead = bound ? QStringLiteral("Failed to parse text message as JSON object:")
                                   : QStringLiteral("ignoring invalid JSON message:");
        m_manager->setInputLogInterval(std::chrono::milliseconds(100));
        QTest::qWait(200);
        Client client;
        QVERIFY(client.connectTo(port()));
        if (bound)
            client.send(identify(m_connectionId));
        const Logging::MaskedTexts before = Logging::maskedOnThisThread();
        client.send(message);
        QVERIFY(QTest::qWaitFor([&] { return log.indexOf(lead) >= 0; }, WaitMs));
        const Logging::MaskedTexts after = Logging::maskedOnThisThread();
        QVERIFY2(
            after.characters - before.characters <= (after.texts - before.texts) * quint64(Logging::kPageTextChars),
            qPrintable(QStringLiteral("%1 characters masked").arg(after.characters - before.characters)));
        const QString shown = QStringLiteral(" \"") + message.left(200)
            + QStringLiteral("...[%1 more characters]\"").arg(message.size() - 200);
        const QString line = log.messages().at(log.indexOf(lead));
        QVERIFY2(line.startsWith(lead + shown), qPrintable(line.left(400)));
    }

    // What a socket sent before its id reaches the channel first, in order; arrays are dropped and an
    // object whose "connectionId" is not a text is an ordinary message.
    void replaysPendingMessagesInOrder()
    {
        Client client;
        QVERIFY(client.connectTo(port()));
        client.send(recordCall(QStringLiteral("a"), 1));
        client.send(QJsonDocument(QJsonArray { recordCall(QStringLiteral("array"), 2) }).toJson());
        QJsonObject numericId = recordCall(QStringLiteral("b"), 3);
        numericId.insert(QStringLiteral("connectionId"), 5);
        client.send(numericId);
        QVERIFY(
            QTest::qWaitFor([&] { return m_probe->calls.isEmpty() && m_manager->pendingSocketCount() == 1; }, WaitMs));
        client.send(identify(m_connectionId));
        client.send(recordCall(QStringLiteral("c"), 4));
        QVERIFY(waitForCalls({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
        QVERIFY(client.waitForReply(4));
        QVERIFY(!client.reply(2).has_value());
    }

    // Sockets the manager will not bind are closed rather than left open and unread.
    void closesSocketsItWillNotBind_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("unknown id") << QStringLiteral("unknown id");
        QTest::newRow("id of a destroyed channel") << QStringLiteral("destroyed channel");
        QTest::newRow("silent socket") << QStringLiteral("silent");
        QTest::newRow("garbage, never an id") << QStringLiteral("garbage");
        QTest::newRow("oversized message before the id") << QStringLiteral("oversized");
    }

    void closesSocketsItWillNotBind()
    {
        QFETCH(QString, situation);
        m_manager->setIdentificationTimeout(std::chrono::milliseconds(300));
        Client client;
        QVERIFY(client.connectTo(port()));
        if (situation == QLatin1String("unknown id")) {
            client.send(identify(QStringLiteral("{00000000-0000-4000-8000-000000000000}")));
        } else if (situation == QLatin1String("destroyed channel")) {
            auto channel = std::make_unique<QWebChannel>();
            const QString id = m_manager->registerWebChannel(channel.get());
            channel.reset();
            client.send(identify(id));
        } else if (situation == QLatin1String("garbage")) {
            client.send(QStringLiteral("{\"hello\":1}"));
            client.send(QStringLiteral("}{"));
        } else if (situation == QLatin1String("oversized")) {
            client.send(QString(int(SessionManager::MaxPendingMessageSize) + 1, QLatin1Char('x')));
        }
        QVERIFY(client.waitForDisconnected());
        QVERIFY(QTest::qWaitFor([&] { return m_manager->pendingSocketCount() == 0; }, WaitMs));
        QVERIFY(m_probe->calls.isEmpty());
    }

    // One socket per connection id: a second claim is closed while the first is connected, and the
    // first keeps working; once the first has closed, the page's reconnection is bound again.
    void bindsOneSocketPerConnectionId()
    {
        Client first;
        QVERIFY(first.connectTo(port()));
        first.send(identify(m_connectionId));
        first.send(recordCall(QStringLiteral("first"), 1));
        QVERIFY(waitForCalls({ QStringLiteral("first") }));

        Client intruder;
        QVERIFY(intruder.connectTo(port()));
        intruder.send(identify(m_connectionId));
        intruder.send(recordCall(QStringLiteral("intruder"), 1));
        QVERIFY(intruder.waitForDisconnected());
        first.send(recordCall(QStringLiteral("still first"), 2));
        QVERIFY(waitForCalls({ QStringLiteral("first"), QStringLiteral("still first") }));

        first.close();
        QVERIFY(first.waitForDisconnected());
        Client reconnected;
        QVERIFY(reconnected.connectTo(port()));
        reconnected.send(identify(m_connectionId));
        reconnected.send(recordCall(QStringLiteral("again"), 3));
        QVERIFY(waitForCalls({ QStringLiteral("first"), QStringLiteral("still first"), QStringLiteral("again") }));
        QVERIFY(!reconnected.disconnected());
    }

    // A renewed id replaces the old one: the socket bound with the old id is closed, a later claim of
    // the old id is refused, the new id binds to the same channel, and an unknown id is not renewed.
    void renewsConnectionIds()
    {
        Client first;
        QVERIFY(first.connectTo(port()));
        first.send(identify(m_connectionId));
        first.send(recordCall(QStringLiteral("first"), 1));
        QVERIFY(waitForCalls({ QStringLiteral("first") }));

        const QString renewed = m_manager->renewConnectionId(m_connectionId);
        QVERIFY(!renewed.isEmpty());
        QVERIFY(renewed != m_connectionId);
        // Sent before the page has seen its socket close: nothing it sends once revoked is heard.
        first.send(recordCall(QStringLiteral("after the revocation"), 4));
        QVERIFY(first.waitForDisconnected());

        Client stale;
        QVERIFY(stale.connectTo(port()));
        stale.send(identify(m_connectionId));
        stale.send(recordCall(QStringLiteral("stale"), 2));
        QVERIFY(stale.waitForDisconnected());

        Client next;
        QVERIFY(next.connectTo(port()));
        next.send(identify(renewed));
        next.send(recordCall(QStringLiteral("next"), 3));
        QVERIFY(waitForCalls({ QStringLiteral("first"), QStringLiteral("next") }));
        QVERIFY(!next.disconnected());

        QVERIFY(m_manager->renewConnectionId(m_connectionId).isEmpty());
        QVERIFY(m_manager->renewConnectionId(QStringLiteral("{00000000-0000-4000-8000-000000000000}")).isEmpty());
        // The renewed id goes with its channel.
        m_channel.reset();
        QVERIFY(m_manager->renewConnectionId(renewed).isEmpty());
    }

    // Only the Site's origin (scheme, host and port) may open a socket at all.
    void refusesForeignOrigins_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("site") << SiteOrigin << true;
        QTest::newRow("other host") << QStringLiteral("http://other.localhost:8123") << false;
        QTest::newRow("host with the site's name as a label")
            << QStringLiteral("http://site.localhost.evil:8123") << false;
        QTest::newRow("other port") << QStringLiteral("http://site.localhost:8124") << false;
        QTest::newRow("other scheme") << QStringLiteral("https://site.localhost:8123") << false;
        QTest::newRow("no origin") << QString() << false;
        QTest::newRow("opaque origin") << QStringLiteral("null") << false;
        QTest::newRow("with a path") << QStringLiteral("http://site.localhost:8123/x") << false;
    }

    void refusesForeignOrigins()
    {
        QFETCH(QString, origin);
        QFETCH(bool, accepted);
        Client client(origin);
        QCOMPARE(client.connectTo(port()), accepted);
        QVERIFY(accepted || m_manager->pendingSocketCount() == 0);
    }

    // A flood of sockets that never identify themselves is cut to a fixed number of pending sockets,
    // and a page that connects afterwards is bound as usual.
    void garbageConnectionsStayBounded()
    {
        TestSupport::LogCapture log;
        constexpr int Total = 1000;
        constexpr int Batch = 50;
        std::vector<std::unique_ptr<Client>> clients;
        int closed = 0;
        for (int sent = 0; sent < Total; sent += Batch) {
            for (int i = 0; i < Batch; ++i) {
                auto client = std::make_unique<Client>();
                client->open(port());
                clients.push_back(std::move(client));
            }
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return std::all_of(clients.begin(), clients.end(),
                        [](const auto& c) { return c->connected() || c->disconnected(); });
                },
                WaitMs));
            for (std::size_t i = 0; i < clients.size(); ++i) {
                if (clients[i]->connected() && !clients[i]->disconnected())
                    clients[i]->send(i % 2 ? QStringLiteral("garbage") : QStringLiteral("{\"no\":\"id\"}"));
            }
            QVERIFY(m_manager->pendingSocketCount() <= SessionManager::MaxPendingSockets);
            // Release the client ends the server has closed.
            std::erase_if(clients, [&](const auto& c) {
                const bool gone = c->disconnected();
                closed += gone ? 1 : 0;
                return gone;
            });
        }
        QVERIFY(QTest::qWaitFor(
            [&] {
                std::erase_if(clients, [&](const auto& c) {
                    const bool gone = c->disconnected();
                    closed += gone ? 1 : 0;
                    return gone;
                });
                return int(clients.size()) <= SessionManager::MaxPendingSockets;
            },
            WaitMs));
        QVERIFY(closed >= Total - SessionManager::MaxPendingSockets);
        QCOMPARE(log.messages().filter(QStringLiteral("closing the oldest")).size(), 1);

        Client page;
        QVERIFY(page.connectTo(port()));
        page.send(identify(m_connectionId));
        page.send(recordCall(QStringLiteral("page"), 1));
        QVERIFY(waitForCalls({ QStringLiteral("page") }));
    }

    // Any local process can forge the Site's origin and flood the server with what it will never bind:
    // of each interval only the first lines are written, the rest are counted, and every one is
    // accounted for.
    void inputFloodIsLoggedAtABoundedRate()
    {
        constexpr auto Interval = std::chrono::milliseconds(1000);
        m_manager->setInputLogInterval(Interval);
        m_manager->setIdentificationTimeout(std::chrono::minutes(5));
        TestSupport::LogCapture log;
        QElapsedTimer elapsed;
        elapsed.start();
        constexpr int Sockets = 4;
        constexpr int PerSocket = 2500;
        constexpr int Refused = 20;
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < Sockets; ++i) {
            clients.push_back(std::make_unique<Client>());
            QVERIFY(clients.back()->connectTo(port()));
        }
        for (int n = 0; n < PerSocket; ++n) {
            for (const auto& client : clients)
                client->send(n % 2 ? QStringLiteral("garbage") : QStringLiteral("{\"no\":\"id\"}"));
        }
        for (int i = 0; i < Refused; ++i) {
            Client foreign(QStringLiteral("http://evil.localhost:8123"));
            QVERIFY(!foreign.connectTo(port()));
        }

        qint64 written = 0;
        qint64 counted = 0;
        const auto tally = [&] {
            tallyInputLines(
                log, [](const TestSupport::LogLine& line) { return line.category == QLatin1String("SessionManager"); },
                &written, &counted);
        };
        constexpr qint64 Events = Sockets * (PerSocket + 1) + Refused;
        QVERIFY(QTest::qWaitFor(
            [&] {
                tally();
                return written + counted >= Events;
            },
            TestSupport::scaledTimeout(60000)));
        QTest::qWait(int(Interval.count()) * 2); // nothing more comes
        tally();
        // Besides: the one warning that a socket's backlog is cut.
        QVERIFY2(written + counted <= Events + 1, qPrintable(QString::number(written + counted)));
        const qint64 intervals = elapsed.elapsed() / Interval.count() + 2;
        QVERIFY2(written <= intervals * Logging::RateLimiter::DefaultBurst,
            qPrintable(QStringLiteral("%1 lines in %2 intervals").arg(written).arg(intervals)));
        QVERIFY(counted > 0);
    }

    // A bound socket may send what the channel cannot take as fast as it likes: unreadable text, arrays,
    // refused calls, messages the web channel itself cannot handle. Those lines, ours and the web
    // channel's, are bounded by the same interval as the others, every one is written or counted, and
    // the channel keeps working.
    void boundSocketInputIsLoggedAtABoundedRate()
    {
        constexpr auto Interval = std::chrono::milliseconds(1000);
        m_manager->setInputLogInterval(Interval);
        Client client;
        QVERIFY(client.connectTo(port()));
        client.send(identify(m_connectionId));
        client.send(recordCall(QStringLiteral("before"), 1));
        QVERIFY(waitForCalls({ QStringLiteral("before") }));

        TestSupport::LogCapture log;
        QElapsedTimer elapsed;
        elapsed.start();
        const QJsonObject refusedCall { { QStringLiteral("type"), 6 },
            { QStringLiteral("object"), QStringLiteral("probe") },
            { QStringLiteral("method"), QStringLiteral("deleteLater") }, { QStringLiteral("args"), QJsonArray {} },
            { QStringLiteral("id"), 2 } };
        const QStringList kinds { QStringLiteral("garbage"), QStringLiteral("[1,2]"), json(refusedCall),
            QStringLiteral("{}"),
            QStringLiteral("{\"type\":6,\"object\":\"nope\",\"method\":\"record\",\"args\":[],\"id\":4}"),
            QStringLiteral("{\"type\":6,\"object\":\"probe\",\"method\":\"nothere\",\"args\":[],\"id\":5}"),
            QStringLiteral("{\"type\":6,\"object\":\"probe\",\"method\":\"record\",\"args\":[\"no id\"]}") };
        constexpr int Messages = 3500;
        for (int n = 0; n < Messages; ++n)
            client.send(kinds.at(n % kinds.size()));
        client.send(recordCall(QStringLiteral("after"), 3));
        QVERIFY(waitForCalls({ QStringLiteral("before"), QStringLiteral("after") }));

        qint64 written = 0;
        qint64 counted = 0;
        const auto tally = [&] {
            tallyInputLines(
                log, [](const TestSupport::LogLine& line) { return line.type != QtDebugMsg; }, &written, &counted);
        };
        QVERIFY(QTest::qWaitFor(
            [&] {
                tally();
                return written + counted >= Messages;
            },
            TestSupport::scaledTimeout(60000)));
        QTest::qWait(int(Interval.count()) * 2); // nothing more comes
        tally();
        const qint64 intervals = elapsed.elapsed() / Interval.count() + 2;
        QVERIFY2(written <= intervals * Logging::RateLimiter::DefaultBurst,
            qPrintable(QStringLiteral("%1 lines in %2 intervals").arg(written).arg(intervals)));
    }

    // The console's channel object is published as "nativeChannel" and its API answers the page.
    void publishesFrontendChannel()
    {
        FrontendChannel frontendChannel;
        const QString id = m_manager->createWebChannel(&frontendChannel);
        static const QRegularExpression braced(
            QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
        QVERIFY(braced.match(id).hasMatch());
        QVERIFY(id != m_connectionId);

        QSignalSpy loggedOut(frontendChannel.apiV2(), &FrontendChannelApiV2::loggedOut);
        Client client;
        QVERIFY(client.connectTo(port()));
        client.send(identify(id));
        client.send(QJsonObject { { QStringLiteral("type"), 3 }, { QStringLiteral("id"), 1 } });
        QVERIFY(client.waitForReply(1));
        const QJsonObject objects = client.reply(1)->value(QStringLiteral("data")).toObject();
        QVERIFY(objects.contains(QStringLiteral("nativeChannel")));
        const QString apiId = publishedPropertyObjectId(
            objects.value(QStringLiteral("nativeChannel")).toObject(), QStringLiteral("apiV2"));
        QVERIFY(!apiId.isEmpty());
        client.send(QJsonObject { { QStringLiteral("type"), 6 }, { QStringLiteral("object"), apiId },
            { QStringLiteral("method"), QStringLiteral("handleFrameEvent") },
            { QStringLiteral("args"),
                QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("logout") } } } },
            { QStringLiteral("id"), 2 } });
        QVERIFY(loggedOut.wait(WaitMs) || loggedOut.count() == 1);
    }

    // The page cannot delete the published objects, nor emit their destruction, by any way of naming
    // the method; the objects survive and keep answering.
    void refusesQObjectCallsFromThePage_data()
    {
        QTest::addColumn<bool>("onApi");
        QTest::addColumn<QJsonValue>("method");
        QTest::newRow("nativeChannel.deleteLater") << false << QJsonValue(QStringLiteral("deleteLater"));
        QTest::newRow("apiV2.deleteLater") << true << QJsonValue(QStringLiteral("deleteLater"));
        QTest::newRow("apiV2 by signature") << true << QJsonValue(QStringLiteral(" deleteLater ( ) "));
        QTest::newRow("nativeChannel by index") << false
                                                << QJsonValue(QObject::staticMetaObject.indexOfMethod("deleteLater()"));
        QTest::newRow("apiV2 by index") << true << QJsonValue(QObject::staticMetaObject.indexOfMethod("deleteLater()"));
        QTest::newRow("apiV2.destroyed") << true << QJsonValue(QStringLiteral("destroyed"));
    }

    void refusesQObjectCallsFromThePage()
    {
        QFETCH(bool, onApi);
        QFETCH(QJsonValue, method);
        auto* frontendChannel = new FrontendChannel;
        QPointer<FrontendChannel> channelGuard(frontendChannel);
        QPointer<FrontendChannelApiV2> apiGuard(frontendChannel->apiV2());
        const auto release = qScopeGuard([&] { delete channelGuard.data(); });
        QSignalSpy destroyed(frontendChannel->apiV2(), &QObject::destroyed);
        const QString id = m_manager->createWebChannel(frontendChannel);

        Client client;
        QVERIFY(client.connectTo(port()));
        client.send(identify(id));
        client.send(QJsonObject { { QStringLiteral("type"), 3 }, { QStringLiteral("id"), 1 } });
        QVERIFY(client.waitForReply(1));
        const QJsonObject objects = client.reply(1)->value(QStringLiteral("data")).toObject();
        const QString apiId = publishedPropertyObjectId(
            objects.value(QStringLiteral("nativeChannel")).toObject(), QStringLiteral("apiV2"));
        QVERIFY(!apiId.isEmpty());
        const QString target = onApi ? apiId : QStringLiteral("nativeChannel");
        client.send(QJsonObject { { QStringLiteral("type"), 6 }, { QStringLiteral("object"), target },
            { QStringLiteral("method"), method }, { QStringLiteral("args"), QJsonArray {} },
            { QStringLiteral("id"), 2 } });

        // A later call is answered, so the refused one has been through the channel by then.
        QSignalSpy loggedOut(frontendChannel->apiV2(), &FrontendChannelApiV2::loggedOut);
        client.send(QJsonObject { { QStringLiteral("type"), 6 }, { QStringLiteral("object"), apiId },
            { QStringLiteral("method"), QStringLiteral("handleFrameEvent") },
            { QStringLiteral("args"),
                QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("logout") } } } },
            { QStringLiteral("id"), 3 } });
        QVERIFY(client.waitForReply(3));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(channelGuard);
        QVERIFY(apiGuard);
        QCOMPARE(destroyed.size(), 0);
        QCOMPARE(loggedOut.size(), 1);
        QVERIFY(!client.disconnected());
    }
};

HALVARD_TEST_MAIN(TestSessionManager)
#include "test_sessionmanager.moc"
