/*
 * Checks how a sign-in environment is chosen and how access and refresh tokens are kept at rest.
 * One group of tests resolves a name to its addresses and client values, first by name alone and
 * then with an ini file written for the row. The other saves tokens through a LoginTokenStore on
 * top of AppSettings, then reads them back, damages them or clears them. The tests share one
 * temporary directory, and init resets the settings file and the protection key path, so no test
 * sees tokens left by the one before. Token expiry is read by a static function that needs no
 * store.
 */
#include "login/loginenvironment.h"
#include "login/logintokenstore.h"

#include "core/appsettings.h"
#include "platform/dataprotection.h"
#include "support/logcapture.h"
#include "support/testmain.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Builds a token of three dot-separated parts in unpadded Base64url, the form a JWT uses. The
// payload is taken as raw bytes, so a test can also wrap text that is not JSON. The third part is
// fixed and not computed from the payload, so these tokens serve only code that does not verify
// the signature.
QString jwt(const QByteArray& payload)
{
    const auto part = [](const QByteArray& bytes) {
        return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(part(R"({"alg":"HS256"})") + '.' + part(payload) + ".c2lnbmF0dXJl");
}

} // namespace

// The sign-in rows and the sealed tokens at rest.
class TestLoginTokenStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

private slots:
    // Qt Test runs this before each test function and each data row. Only the settings file is
    // deleted; the key path is set again because the "another key" row points it elsewhere.
    void init()
    {
        QFile::remove(settingsPath());
        Platform::DataProtection::setKeyFilePath(m_dir.filePath(QStringLiteral("key/protection.key")));
    }

    void environmentRows_data()
    {
        // Each row pairs a requested name with the name of the row it must resolve to. Case is
        // ignored, so "sTaGe" gives Stage. A name without a row of its own, including the empty
        // one and the near miss "Staging", falls back to Production.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("row");
        QTest::newRow("Development") << "Development" << "Development";
        QTest::newRow("development in capitals") << "DEVELOPMENT" << "Development";
        QTest::newRow("stage mixed") << "sTaGe" << "Stage";
        QTest::newRow("Integration") << "Integration" << "Production";
        QTest::newRow("Custom") << "Custom" << "Production";
        QTest::newRow("Production") << "Production" << "Production";
        QTest::newRow("other text") << "Staging" << "Production";
        QTest::newRow("empty") << "" << "Production";
    }

    // The expected values come from a second lookup under the exact row name, so no real address
    // or client id is repeated here. That comparison alone would pass if every name gave the same
    // row, hence the distinctness checks at the end.
    void environmentRows()
    {
        QFETCH(QString, name);
        QFETCH(QString, row);
        const LoginEnvironment chosen = loginEnvironment(name);
        const LoginEnvironment expected = loginEnvironment(row);
        QCOMPARE(chosen.clientId, expected.clientId);
        QCOMPARE(chosen.authorizationUrl, expected.authorizationUrl);
        QCOMPARE(QUrl(chosen.authorizationUrl).path(), QStringLiteral("/oauth/authorize"));
        QCOMPARE(QUrl(chosen.accessTokenUrl).path(), QStringLiteral("/oauth/token"));
        // Codes and tokens must be handled by the same server that showed the sign-in page.
        QCOMPARE(QUrl(chosen.accessTokenUrl).host(), QUrl(chosen.authorizationUrl).host());
        QVERIFY(QUrl(chosen.exchangeBaseUrl).path().isEmpty());
        // The three rows are distinct, so a wrong choice shows.
        QVERIFY(loginEnvironment(QStringLiteral("Stage")).clientId != loginEnvironment(QStringLiteral("Production")).clientId);
        QVERIFY(loginEnvironment(QStringLiteral("Development")).clientId != loginEnvironment(QStringLiteral("Production")).clientId);
    }

    // The installation's signin.ini replaces a row field by field; a row with an unusable value is
    // refused whole, so that tokens never go to a host the installation did not mean.
    void installationRows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("authorize"); // empty: the built-in row
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("clientId");
        // The key that the log must name as refused; empty when no refusal may be logged.
        QTest::addColumn<QString>("refusedKey");
        const QString id = QStringLiteral("6f1d2c3b-7a8e-4f90-b1c2-d3e4f5a6b7c8");
        // The placeholders are the client id, the identity host and the exchange host, in that
        // order. The secret holds an unquoted comma on purpose, because QSettings splits such an
        // ini value into a list.
        const QString row = QStringLiteral("[Production]\nClientId=%1\nClientSecret=s3cr3tAbc,def\nIdentityHost=%2\n"
                                           "ExchangeHost=%3\n");
        // Plain http is accepted for loopback hosts, including names under localhost. "Custom" has
        // no section and so takes the [Production] values, and the trailing slash of the exchange
        // host is dropped from the result.
        QTest::newRow("loopback stand-in") << row.arg(id, "http://127.0.0.1:8080", "http://site.localhost:8080/")
                                           << "Custom" << "http://127.0.0.1:8080/oauth/authorize"
                                           << "http://site.localhost:8080" << id << "";
        QTest::newRow("https elsewhere") << row.arg(id, "https://id.example.com:8443", "https://auth.example.com")
                                         << "production" << "https://id.example.com:8443/oauth/authorize"
                                         << "https://auth.example.com" << id << "";
        // Only the identity host is given, so the addresses built from it move while the exchange
        // address, client id and secret stay built in.
        QTest::newRow("identity host alone") << "[Stage]\nIdentityHost=https://id.example.com\n" << "Stage"
                                             << "https://id.example.com/oauth/authorize" << "" << "" << "";
        QTest::newRow("other row untouched") << "[Stage]\nIdentityHost=https://id.example.com\n" << "Production"
                                             << "" << "" << "" << "";
        // The client id and exchange host are usable here, yet the built-in values are expected
        // throughout, because one bad host refuses the whole row.
        QTest::newRow("plain http elsewhere") << row.arg(id, "http://id.example.com", "https://auth.example.com")
                                              << "Production" << "" << "" << "" << "IdentityHost";
        // The host begins with "localhost" but belongs to example.com, so a prefix test would
        // wrongly let plain http through.
        QTest::newRow("http to a look-alike") << row.arg(id, "https://id.example.com", "http://localhost.example.com")
                                              << "Production" << "" << "" << "" << "ExchangeHost";
        QTest::newRow("path") << row.arg(id, "https://id.example.com/other", "https://auth.example.com")
                              << "Production" << "" << "" << "" << "IdentityHost";
        QTest::newRow("user information") << row.arg(id, "https://a:b@id.example.com", "https://auth.example.com")
                                          << "Production" << "" << "" << "" << "IdentityHost";
        QTest::newRow("query") << row.arg(id, "https://id.example.com", "https://auth.example.com?x=1")
                               << "Production" << "" << "" << "" << "ExchangeHost";
        QTest::newRow("other scheme") << row.arg(id, "ftp://id.example.com", "https://auth.example.com")
                                      << "Production" << "" << "" << "" << "IdentityHost";
        QTest::newRow("client id not a UUID") << row.arg("client", "https://id.example.com", "https://auth.example.com")
                                              << "Production" << "" << "" << "" << "ClientId";
        // QSettings reads text of the form @Variant(...) as a serialised value, not a string. The
        // built-in row must then stand whole, without a refusal in the log.
        QTest::newRow("serialised object") << row.arg(id, "https://id.example.com", "@Variant(\\0\\0\\0\\ttrue)")
                                           << "Production" << "" << "" << "" << "";
        QTest::newRow("not an ini file") << QStringLiteral("\x01\x02[[[=\n\xff") << "Production" << "" << "" << ""
                                         << "";
    }

    void installationRows()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, authorize);
        QFETCH(QString, exchange);
        QFETCH(QString, clientId);
        QFETCH(QString, refusedKey);
        // A file of its own per row: settings files of the same size written within a moment of each
        // other may be served from the settings library's cache.
        const QString path = m_dir.filePath(QStringLiteral("signin-%1.ini").arg(QTest::currentDataTag()));
        {
            // The inner scope closes the file, and so flushes it, before the lookup reads it.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(file.toUtf8());
        }
        // An empty path yields the built-in row, the baseline for the columns left empty.
        const LoginEnvironment builtIn = loginEnvironmentFrom(QString(), name);
        TestSupport::LogCapture log;
        const LoginEnvironment chosen = loginEnvironmentFrom(path, name);

        QCOMPARE(chosen.authorizationUrl, authorize.isEmpty() ? builtIn.authorizationUrl : authorize);
        QCOMPARE(QUrl(chosen.accessTokenUrl).path(), QStringLiteral("/oauth/token"));
        // Compares the authority, not just the host, so a port such as 8443 must carry over to the
        // token address too.
        QCOMPARE(QUrl(chosen.accessTokenUrl).authority(), QUrl(chosen.authorizationUrl).authority());
        QCOMPARE(chosen.exchangeBaseUrl, exchange.isEmpty() ? builtIn.exchangeBaseUrl : exchange);
        QCOMPARE(chosen.clientId, clientId.isEmpty() ? builtIn.clientId : clientId);
        if (!clientId.isEmpty()) // an unquoted comma is part of the secret, not a list
            QCOMPARE(chosen.clientSecret, QStringLiteral("s3cr3tAbc,def"));
        if (refusedKey.isEmpty()) {
            QVERIFY(!log.contains(QStringLiteral("refused")));
        } else {
            // The file's secret must be dropped along with the refused key, or it would be paired
            // with the built-in host and client id.
            QCOMPARE(chosen.clientSecret, builtIn.clientSecret);
            QVERIFY2(log.contains(QStringLiteral("key=") + refusedKey), qPrintable(log.messages().join('\n')));
        }
        // Holds for accepted and refused rows alike: a message may name the key but not show the
        // secret.
        QVERIFY(!log.contains(QStringLiteral("s3cr3t")));

        // The program's own lookup reads the file that HLVD_SIGNIN_CONFIG names.
        qputenv("HLVD_SIGNIN_CONFIG", path.toUtf8());
        // The variable is unset before the next comparison, since a failing QCOMPARE returns at
        // once and would leave it set for later tests.
        const LoginEnvironment moved = loginEnvironment(name);
        qunsetenv("HLVD_SIGNIN_CONFIG");
        QCOMPARE(moved.authorizationUrl, chosen.authorizationUrl);
        // With the variable unset, the path falls back to signin.ini beside the executable.
        QCOMPARE(loginConfigurationPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/signin.ini"));
    }

    // Tokens survive a restart sealed: the file holds neither token nor any readable part of it.
    void roundTripSealed()
    {
        const QString access = jwt(R"({"exp":4102444800,"email":"technician@example.invalid"})");
        const QString refresh = QStringLiteral("refresh-9f8e7d6c5b4a");
        {
            // This scope stands for the first run: the store and settings are gone before the file
            // is read and a second pair is opened on it.
            AppSettings settings(settingsPath());
            LoginTokenStore store(&settings);
            QVERIFY(store.saveAccessToken(access));
            QVERIFY(store.saveRefreshToken(refresh));
        }
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        // Shows that the file was really written; the checks for absent tokens below would pass on
        // an empty one.
        QVERIFY(contents.contains("UI"));
        // The payload part is searched for separately, since it is merely encoded and would reveal
        // the email address even if the full token were not there.
        QVERIFY(!contents.contains(access.toLatin1()) && !contents.contains(access.section('.', 1, 1).toLatin1()));
        QVERIFY(!contents.contains(refresh.toLatin1()));

        AppSettings settings(settingsPath());
        LoginTokenStore store(&settings);
        // A missing token becomes an empty string, so a failed load shows up as a plain mismatch.
        QCOMPARE(store.loadAccessToken().value_or(QString()), access);
        QCOMPARE(store.loadRefreshToken().value_or(QString()), refresh);

        // Saving the same token again writes nothing.
        const QByteArray sealed = settings.cachedAccessToken.value();
        QVERIFY(store.saveAccessToken(access));
        QCOMPARE(settings.cachedAccessToken.value(), sealed);
    }

    // A value that does not open (tampered, another user's key, an older format) is no token.
    void unreadableValues_data()
    {
        QTest::addColumn<int>("variant");
        QTest::newRow("tampered") << 0;
        QTest::newRow("another key") << 1;
        QTest::newRow("older cipher text") << 2;
    }

    // Both tokens are first saved properly under the key from init, then spoiled in one of three
    // ways. Each load must give no value and log its own message.
    void unreadableValues()
    {
        QFETCH(int, variant);
        AppSettings settings(settingsPath());
        LoginTokenStore store(&settings);
        QVERIFY(store.saveAccessToken(QStringLiteral("access")));
        QVERIFY(store.saveRefreshToken(QStringLiteral("refresh")));
        if (variant == 0) {
            QByteArray sealed = settings.cachedAccessToken.value();
            // A character inside the sealed text: the trailing ones may carry only padding bits.
            const qsizetype at = Platform::DataProtection::protectedPrefix().size() + 20;
            // Picks a replacement that differs from what is there: 'A' becomes 'B' and anything
            // else becomes 'A', so the text is sure to change.
            sealed[at] = sealed.at(at) == 'A' ? 'B' : 'A';
            settings.cachedAccessToken.setValue(sealed);
            QByteArray sealedRefresh = settings.cachedRefreshToken.value();
            // The refresh token is cut short instead of altered, which covers truncation in the
            // same row.
            sealedRefresh.chop(4);
            settings.cachedRefreshToken.setValue(sealedRefresh);
        } else if (variant == 1) {
            // The stored values stay intact; only the key changes, after sealing and before
            // loading.
            Platform::DataProtection::setKeyFilePath(m_dir.filePath(QStringLiteral("other/protection.key")));
        } else {
            settings.cachedAccessToken.setValue(QByteArray::fromHex("8d15aacd7d0aa2182ef5103208470a8b"));
            settings.cachedRefreshToken.setValue(QByteArray::fromHex("00112233445566778899aabbccddeeff"));
        }
        // Capture begins after the saves, so the messages checked below come from the loads.
        TestSupport::LogCapture log;
        QVERIFY(!store.loadAccessToken());
        QVERIFY(!store.loadRefreshToken());
        QVERIFY(log.contains(QStringLiteral("Failed to decrypt access token")));
        QVERIFY(log.contains(QStringLiteral("Failed to decrypt refresh token")));
    }

    void clearSignsOut()
    {
        AppSettings settings(settingsPath());
        LoginTokenStore store(&settings);
        QVERIFY(store.saveAccessToken(QStringLiteral("access")));
        QVERIFY(store.saveRefreshToken(QStringLiteral("refresh")));
        // This setting is separate from the two cached tokens and is not written by the saves
        // above, yet clear must empty it as well.
        settings.accessToken.setValue(QStringLiteral("page-token"));
        store.clear();
        QVERIFY(settings.cachedAccessToken.value().isEmpty());
        QVERIFY(settings.cachedRefreshToken.value().isEmpty());
        QVERIFY(settings.accessToken.value().isEmpty());
        QVERIFY(!store.loadAccessToken());
        // An empty token is reported as not saved, so saving one is no substitute for clear.
        QVERIFY(!store.saveAccessToken(QString()));
        QVERIFY(!store.saveRefreshToken(QString()));
    }

    void tokenExpiry_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<qint64>("expiry"); // 0: none
        // Text that the log must contain; when empty, the log is not checked.
        QTest::addColumn<QString>("logged");
        QTest::newRow("exp") << jwt(R"({"exp":1767225600})") << qint64(1767225600) << QString();
        // Keeps the header and payload only: the expiry is read without a signature part.
        QTest::newRow("no signature part") << jwt(R"({"exp":42})").section('.', 0, 1) << qint64(42) << QString();
        QTest::newRow("minimal token") << QStringLiteral("eyJ9.eyJleHAiOjd9.x") << qint64(7) << QString();
        QTest::newRow("not a token") << QStringLiteral("opaque token") << qint64(0) << QString();
        QTest::newRow("payload not JSON") << jwt("not json") << qint64(0) << "invalid payload";
        // Valid JSON that is not an object is reported like an object without the field.
        QTest::newRow("array") << jwt("[1]") << qint64(0) << "missing 'exp'";
        QTest::newRow("no exp") << jwt(R"({"sub":"x"})") << qint64(0) << "missing 'exp'";
        QTest::newRow("exp zero") << jwt(R"({"exp":0})") << qint64(0) << "invalid exp";
        QTest::newRow("exp negative") << jwt(R"({"exp":-5})") << qint64(0) << "invalid exp";
        // Digits in a string are not converted to a number.
        QTest::newRow("exp text") << jwt(R"({"exp":"1767225600"})") << qint64(0) << "invalid exp";
        // A fraction is rejected rather than cut down to 1.
        QTest::newRow("exp fraction") << jwt(R"({"exp":1.5})") << qint64(0) << "invalid exp";
    }

    void tokenExpiry()
    {
        QFETCH(QString, token);
        QFETCH(qint64, expiry);
        QFETCH(QString, logged);
        TestSupport::LogCapture log;
        const std::optional<qint64> read = LoginTokenStore::readTokenExpiry(token);
        // No expiry is compared as 0. That is unambiguous for valid tokens, as zero and negative
        // values count as invalid; the log text then tells the reasons apart.
        QCOMPARE(read.value_or(0), expiry);
        if (!logged.isEmpty())
            QVERIFY2(log.contains(logged), qPrintable(log.messages().join('\n')));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it.
HALVARD_TEST_MAIN(TestLoginTokenStore)
#include "test_logintokenstore.moc"
