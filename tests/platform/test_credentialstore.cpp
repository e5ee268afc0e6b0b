#include "platform/credentialstore.h"
#include "platform/dataprotection.h"

#include "support/testmain.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <sys/stat.h>

using Platform::CredentialStore;

namespace {

const QString kKey = QStringLiteral("com.Vantorel.Norvath.ProxyCredentials");
const QString kUser = QStringLiteral("Jürgen Øster");
const QString kPassword = QStringLiteral("пароль-密码-🔑-ß");

// Points the session bus at an address for the life of the object.
class SessionBus
{
public:
    explicit SessionBus(const QByteArray& address)
        : m_previous(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }
    ~SessionBus() { qputenv("DBUS_SESSION_BUS_ADDRESS", m_previous); }

private:
    QByteArray m_previous;
};

} // namespace

class TestCredentialStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_folder = 0;

    // A store with a fresh sealed-file folder of its own.
    CredentialStore freshStore()
    {
        CredentialStore store;
        store.setSealedFolder(m_dir.filePath(QStringLiteral("sealed%1").arg(++m_folder)));
        return store;
    }

    static bool keyringExpected() { return qgetenv("HALVARD_TEST_KEYRING") == "1"; }

private slots:
    void initTestCase() { Platform::DataProtection::setKeyFilePath(m_dir.filePath(QStringLiteral("protection.key"))); }

    void withoutSecretServiceTheSealedFileRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("busAddress");
        QTest::newRow("no bus named") << QByteArray();
        QTest::newRow("bus socket missing") << QByteArrayLiteral("unix:path=/nonexistent/halvard-bus");
    }

    void withoutSecretServiceTheSealedFileRoundTrips()
    {
        QFETCH(QByteArray, busAddress);
        SessionBus bus(busAddress);
        CredentialStore store = freshStore();
        QVERIFY(!store.read(kKey));
        QVERIFY(store.write(kKey, kUser, kPassword));
        QCOMPARE(store.lastBackend(), std::optional(CredentialStore::Backend::SealedFile));

        const QString path = store.sealedFilePath(kKey);
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        for (const QString& secret : { kUser, kPassword, QStringLiteral("Jürgen"), QStringLiteral("Øster") })
            QVERIFY2(!content.contains(secret.toUtf8()), qPrintable(secret));

        const auto credential = store.read(kKey);
        QVERIFY(credential);
        QCOMPARE(credential->user, kUser);
        QCOMPARE(credential->password, kPassword);
    }

    void tamperedOrForeignSealedRecordsReadAsNothing_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("a flipped byte") << 0;
        QTest::newRow("cut short") << 1;
        QTest::newRow("clear text") << 2;
        QTest::newRow("another key's record") << 3;
    }

    void tamperedOrForeignSealedRecordsReadAsNothing()
    {
        QFETCH(int, damage);
        SessionBus bus(QByteArray {});
        CredentialStore store = freshStore();
        QVERIFY(store.write(kKey, kUser, kPassword));
        QFile file(store.sealedFilePath(kKey));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray content = file.readAll();
        file.close();
        switch (damage) {
        case 0: content[content.size() - 5] = content[content.size() - 5] == 'A' ? 'B' : 'A'; break;
        case 1: content.chop(content.size() / 2); break;
        case 2: content = R"({"key":"com.Vantorel.Norvath.ProxyCredentials","user":"u","password":"p"})"; break;
        case 3: content = *CredentialStore::seal(QStringLiteral("other.key"), { kUser, kPassword }); break;
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        QVERIFY(!store.read(kKey));
    }

    // A bus that accepts the connection and then says nothing must not hold the caller up.
    void silentBusIsGivenUpWithinTheTimeout()
    {
        QLocalServer silent;
        QVERIFY(silent.listen(m_dir.filePath(QStringLiteral("silent-bus"))));
        QList<QLocalSocket*> held;
        connect(&silent, &QLocalServer::newConnection, this, [&] {
            while (QLocalSocket* s = silent.nextPendingConnection())
                held << s;
        });
        SessionBus bus("unix:path=" + QFile::encodeName(silent.fullServerName()));
        CredentialStore store = freshStore();
        store.setTimeoutMs(300);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(store.write(kKey, kUser, kPassword));
        QCOMPARE(store.lastBackend(), std::optional(CredentialStore::Backend::SealedFile));
        QVERIFY(store.read(kKey));
        QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
    }

    // Last: GLib keeps the first session bus it reaches for the rest of the process.
    void nonLatinPasswordRoundTripsThroughTheKeyring()
    {
        if (!keyringExpected())
            QSKIP("no Secret Service on this machine (run-with-keyring could not start gnome-keyring-daemon)");
        CredentialStore store = freshStore();
        QVERIFY(store.write(kKey, QStringLiteral("old"), QStringLiteral("old-secret")));
        QVERIFY(store.write(kKey, kUser, kPassword));
        QCOMPARE(store.lastBackend(), std::optional(CredentialStore::Backend::SecretService));
        QVERIFY(!QFile::exists(store.sealedFilePath(kKey)));

        CredentialStore reader;
        reader.setSealedFolder(store.sealedFolder());
        const auto credential = reader.read(kKey);
        QVERIFY(credential);
        QCOMPARE(credential->user, kUser);
        QCOMPARE(credential->password, kPassword);
        QCOMPARE(reader.lastBackend(), std::optional(CredentialStore::Backend::SecretService));
        QVERIFY(!reader.read(QStringLiteral("another.key")));
    }

    // A locked keyring is never asked to unlock: the record is sealed instead.
    void lockedKeyringFallsBackWithoutAPrompt()
    {
        if (!keyringExpected())
            QSKIP("no Secret Service on this machine (run-with-keyring could not start gnome-keyring-daemon)");
        QDBusInterface service(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QDBusConnection::sessionBus());
        const QDBusObjectPath login(QStringLiteral("/org/freedesktop/secrets/collection/login"));
        const QDBusMessage locked = service.call(QStringLiteral("Lock"), QVariant::fromValue(QList { login }));
        QCOMPARE(locked.type(), QDBusMessage::ReplyMessage);

        CredentialStore store = freshStore();
        store.setTimeoutMs(5000);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(store.write(kKey, kUser, QStringLiteral("while-locked")));
        QCOMPARE(store.lastBackend(), std::optional(CredentialStore::Backend::SealedFile));
        const auto credential = store.read(kKey);
        QVERIFY(elapsed.elapsed() < 4000);
        QVERIFY(credential);
        QCOMPARE(credential->password, QStringLiteral("while-locked"));

        const QDBusMessage unlocked = service.call(QStringLiteral("Unlock"), QVariant::fromValue(QList { login }));
        QCOMPARE(unlocked.type(), QDBusMessage::ReplyMessage);
    }
};

HALVARD_TEST_MAIN(TestCredentialStore)
#include "test_credentialstore.moc"
