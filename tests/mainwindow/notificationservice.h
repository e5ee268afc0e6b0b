#pragma once

// The desktop's notification service as the tests meet it: a session bus of the test's own (a private
// dbus-daemon), and on it a small service of the test's own under the freedesktop name, which can hold
// its answers until the test releases them.

#include "support/processrunner.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <utility>

namespace TestSupport {

inline const QString kDbusDaemon = QStringLiteral("/usr/bin/dbus-daemon");

// The desktop's notification service as freedesktop desktops provide it; it records every notice it
// is given and keeps the ones it shows, a notice that replaces one shown taking its place. It can
// answer late (each call held until the test releases it, as a busy desktop answers) and fail the
// first notice it is given.
class NotificationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice
    {
        QString app;
        QString icon;
        QString summary;
        QString body;
        int timeout;
        uint replaces;
    };
    QStringList capabilities;
    QList<Notice> notices;
    // What it shows: the summary and body of each notice, by id.
    QMap<uint, QString> shown;
    bool late = false;
    bool failFirstNotice = false;

    // Answers the calls held so far, in the order they came or the last first; false when none was held.
    bool release(bool lastFirst)
    {
        if (m_held.isEmpty())
            return false;
        QList<QPair<QDBusConnection, QDBusMessage>> held = std::exchange(m_held, {});
        if (lastFirst)
            std::reverse(held.begin(), held.end());
        for (auto& [connection, reply] : held)
            connection.send(reply);
        return true;
    }
    bool holdsCalls() const { return !m_held.isEmpty(); }
    qsizetype heldCount() const { return m_held.size(); }
    // Answers the one call held at that place (in the order they came) and holds the rest.
    void releaseAt(qsizetype index)
    {
        auto [connection, reply] = m_held.takeAt(index);
        connection.send(reply);
    }

public slots:
    QStringList GetCapabilities()
    {
        answer(message().createReply(QVariant(capabilities)));
        return capabilities;
    }
    // Answered at once, late or not: what a caller sent before it has reached the service.
    void Ping() { }
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
        const QStringList&, const QVariantMap&, int timeout)
    {
        notices.append({ app, icon, summary, body, timeout, replaces });
        if (failFirstNotice && notices.size() == 1) {
            answer(message().createErrorReply(QDBusError::Failed, QStringLiteral("not now")));
            return 0;
        }
        // A replaced notice keeps its id, as a desktop's notification service answers.
        const uint id = shown.contains(replaces) ? replaces : uint(notices.size() + 100);
        shown.insert(id, summary + QLatin1String(": ") + body);
        answer(message().createReply(QVariant::fromValue(id)));
        return id;
    }

private:
    // The answer goes now, or is held; held or failed, the slot's own return value is not sent.
    void answer(const QDBusMessage& reply)
    {
        if (!late && reply.type() == QDBusMessage::ReplyMessage)
            return;
        setDelayedReply(true);
        if (late)
            m_held.append({ connection(), reply });
        else
            connection().send(reply);
    }

    QList<QPair<QDBusConnection, QDBusMessage>> m_held;
};

// A session bus of the test's own: dbus-daemon with the session configuration.
class PrivateBus
{
public:
    bool start()
    {
        m_daemon.start(kDbusDaemon,
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        if (!m_daemon.waitForStarted(TestSupport::scaledTimeout(30000)))
            return false;
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(TestSupport::scaledTimeout(30000)))
                return false;
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return !m_address.isEmpty();
    }
    ~PrivateBus()
    {
        for (const QString& name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(TestSupport::scaledTimeout(10000));
    }

    QDBusConnection connect(const QString& name)
    {
        m_names.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

// Once what the caller has sent so far has reached the service, and what the service sent before has
// been handled: a call of the caller's, answered at once, passes both on the bus's ordered way. Twice,
// so that what the caller sends while it handles those answers has reached the service too.
inline bool settle(const QDBusConnection& caller)
{
    for (int round = 0; round < 2; ++round) {
        QDBusPendingCallWatcher ping(caller.asyncCall(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Ping"))));
        if (!ping.isFinished()) {
            QEventLoop loop;
            QObject::connect(&ping, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(TestSupport::scaledTimeout(30000), &loop, &QEventLoop::quit);
            loop.exec();
        }
        // The answer's own event, queued behind the ones before it.
        QCoreApplication::processEvents();
        if (!ping.isFinished() || ping.isError())
            return false;
    }
    return true;
}

// The service takes the freedesktop name on the bus, on a connection of its own.
inline bool registerService(PrivateBus& bus, NotificationService& service)
{
    QDBusConnection serviceSide = bus.connect(QStringLiteral("service"));
    return serviceSide.registerObject(
               QStringLiteral("/org/freedesktop/Notifications"), &service, QDBusConnection::ExportAllSlots)
        && serviceSide.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

// The desktop of the notices' tests: the service on a private bus, plain text only unless told, and
// the console's own connection to that bus.
struct ServiceOnPrivateBus
{
    PrivateBus bus;
    NotificationService service;
    QDBusConnection console { QString() };

    bool start()
    {
        service.capabilities = QStringList { QStringLiteral("body") };
        if (!bus.start() || !registerService(bus, service))
            return false;
        console = bus.connect(QStringLiteral("console"));
        return console.isConnected();
    }
};

} // namespace TestSupport
