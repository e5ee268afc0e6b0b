#include "login/accesstokenprocessor.h"

#include "devbackendfixture.h"
#include "support/testmain.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

const QString kClientId = QStringLiteral("6f1d2c3b-7a8e-4f90-b1c2-d3e4f5a6b7c8");
// The scope holds spaces and colons, so it also exercises the encoding done in authorize. The
// "identity:" part alone is answered with invalid_scope in refusedAuthorization.
const QString kScope = QStringLiteral("support: identity: identity:me commerce:");
// Nothing has to listen here, because redirects are not followed and the test reads the Location
// header instead. signIn checks for port 65435 by number, so the two must change together.
const QString kRedirect = QStringLiteral("http://127.0.0.1:65435/");
// The verifier itself travels with the token request; the authorization request carries its hash.
// It is made of letters, digits, "-" and "_", which is why codeForm can add it without
// percent-encoding.
const QByteArray kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";

// The result of one request, copied out of the reply so that it stays usable after wait has
// deleted it.
struct Answer
{
    // False means that the time ran out. A request that ended in a network error is finished too,
    // with status 0 because there is no HTTP status to read.
    bool finished = false;
    int status = 0;
    QByteArray body;
    QByteArray location;
    // A body that is not a JSON object gives an empty object, so a lookup in it yields an empty
    // string or the caller's default instead of failing here.
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

QByteArray challengeOf(const QByteArray& verifier)
{
    // The S256 method compares unpadded base64url text. The 32 hash bytes would give 44 characters
    // ending in one "="; without it 43 remain.
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

// The stand-in identity provider and token exchange over real HTTP, as the sign-in meets them.
class TestIdentityProvider : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase and shared by the cases, so codes, tokens and settings made in
    // one case still exist in the server during the next.
    TestSupport::DevBackendFixture m_backend;
    QNetworkAccessManager m_manager;
    // The stand-in the requests go to, when not the test case's own.
    TestSupport::DevBackendFixture* m_target = nullptr;

    quint16 port() const { return m_target ? m_target->port() : m_backend.port(); }
    // The path may bring its own query, as in configure. It is substituted last, so that percent
    // sequences in it, such as the "%3A" in exchangeModes, are not taken for place markers.
    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path)); }

    // Takes ownership of the reply and deletes it on both outcomes; callers must not keep the
    // pointer. On a timeout the returned Answer keeps its defaults.
    Answer wait(QNetworkReply* reply, int timeout = TestSupport::scaledTimeout(20000))
    {
        Answer answer;
        // The wait runs the event loop, which the network access manager needs in order to make
        // progress.
        answer.finished = QTest::qWaitFor([reply] { return reply->isFinished(); }, timeout);
        if (answer.finished) {
            answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer.body = reply->readAll();
            answer.location = reply->rawHeader("Location");
        }
        // Cancels a request that is still open after a timeout, as in hangs. On a finished reply
        // it does nothing.
        reply->abort();
        delete reply;
        return answer;
    }

    Answer get(const QUrl& target, const QByteArray& authorization = QByteArray())
    {
        QNetworkRequest request(target);
        // Qt 6 follows redirects by default. Here the 302 and 307 answers are what the cases
        // check, and the redirect targets have no server behind them.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        return wait(m_manager.get(request));
    }

    // Posts a form to the token endpoint, which serves both the code grant and the refresh; the
    // grant_type item in the form tells them apart.
    Answer post(const QUrlQuery& form, const QByteArray& authorization = QByteArray(),
        int timeout = TestSupport::scaledTimeout(20000))
    {
        QNetworkRequest request(url(QStringLiteral("/oauth/token")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        // FullyEncoded leaves existing percent sequences as they are, so a value encoded once in
        // codeForm or refreshForm is sent encoded once. The result is plain ASCII, which Latin-1
        // carries without loss.
        return wait(m_manager.post(request, form.toString(QUrl::FullyEncoded).toLatin1()), timeout);
    }

    // Changes how the server answers later requests, not just the next one: tokenModes sets a mode
    // once and then makes both a grant and a refresh under it.
    void configure(const QString& query) { QCOMPARE(get(url(QStringLiteral("/oauth/standin?") + query)).status, 200); }

    QUrlQuery authorizeQuery(bool highLoa = false) const
    {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
        query.addQueryItem(QStringLiteral("client_id"), kClientId);
        query.addQueryItem(QStringLiteral("redirect_uri"), kRedirect);
        query.addQueryItem(QStringLiteral("scope"), kScope);
        // The "+" and "/" make encoding mistakes visible, since signIn expects the state back
        // unchanged. A "+" read as a space would come back as "st ate/1".
        query.addQueryItem(QStringLiteral("state"), QStringLiteral("st+ate/1"));
        query.addQueryItem(QStringLiteral("code_challenge"), QString::fromLatin1(challengeOf(kVerifier)));
        query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        // Asks for the higher sign-in level. In exchangeModes a token from such a sign-in passes
        // the "insufficient-loa" mode, while one without it gets a 401.
        if (highLoa)
            query.addQueryItem(QStringLiteral("minLoa"), QStringLiteral("3"));
        return query;
    }

    Answer authorize(const QUrlQuery& query)
    {
        QUrl target = url(QStringLiteral("/oauth/authorize"));
        // Encoded by hand: QUrlQuery leaves "+" and "/" alone, which a provider reads differently.
        QStringList items;
        // Reads the values decoded first, so that nothing is encoded twice. The state "st+ate/1"
        // goes out as "st%2Bate%2F1".
        for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
            items << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
        target.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
        return get(target);
    }

    // The code as the redirect carries it, decoded once.
    QString signIn(bool highLoa = false)
    {
        // Each call asks for a fresh code, which matters because a code can be spent once. An
        // empty string reports failure: a status other than 302, a wrong port or a changed state.
        const Answer answer = authorize(authorizeQuery(highLoa));
        const QUrl redirect(QString::fromLatin1(answer.location), QUrl::StrictMode);
        const QUrlQuery back(redirect);
        if (answer.status != 302 || redirect.port() != 65435 || back.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != QLatin1String("st+ate/1"))
            return QString();
        // Full decoding turns "%2B" into "+". With the default decoding such a sequence could stay
        // encoded, and codeForm would then encode it a second time.
        return back.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    }

    // Expects the code in decoded form, as signIn returns it. refusedCode passes wrongly treated
    // codes and a wrong verifier through the same function to get its bad requests.
    QUrlQuery codeForm(const QString& code, const QByteArray& verifier = kVerifier) const
    {
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
        form.addQueryItem(QStringLiteral("client_id"), kClientId);
        form.addQueryItem(QStringLiteral("redirect_uri"), kRedirect);
        // addQueryItem takes a value as already encoded, so the reserved characters are escaped
        // first. A code "a+b/c=" becomes "a%2Bb%2Fc%3D"; left bare, its "+" would be read as a
        // space in a form.
        form.addQueryItem(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(code)));
        form.addQueryItem(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
        return form;
    }

    QUrlQuery refreshForm(const QString& refreshToken) const
    {
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
        form.addQueryItem(QStringLiteral("client_id"), kClientId);
        form.addQueryItem(QStringLiteral("refresh_token"), QString::fromLatin1(QUrl::toPercentEncoding(refreshToken)));
        return form;
    }

    // Presents the access token as a bearer token. The answer depends on the exchange mode set
    // through configure, except that an unknown token gets a 401.
    Answer exchange(const QString& accessToken)
    {
        return get(url(QStringLiteral("/api/token/agent/exchange-vrm-token")), "Bearer " + accessToken.toLatin1());
    }

private slots:
    void initTestCase() { QVERIFY2(m_backend.start(), qPrintable(m_backend.process().output())); }
    // Runs before each data row as well. The redirect ports are not part of this reset, so
    // redirectPorts puts them back itself.
    void init() { configure(QStringLiteral("token=normal&exchange=ok&secret=&lifetime=3600")); }
    // Cases point m_target at fixtures that are local variables. It has to be cleared before the
    // next init, whose configure would otherwise go through a pointer to a destroyed fixture.
    void cleanup() { m_target = nullptr; }

    // Started twice with one key file, the stand-in knows the tokens of its first run: a console signed
    // in once stays signed in over a restart of it. The key is its owner's alone; another key knows none.
    void tokensOutliveARestartWithTheKeyFile()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString keyFile = home.filePath(QStringLiteral("devbackend.key"));
        const QStringList withKey { QStringLiteral("--signing-key"), keyFile };
        QString accessToken;
        QString refreshToken;
        {
            TestSupport::DevBackendFixture first;
            QVERIFY2(first.start(withKey), qPrintable(first.process().output()));
            m_target = &first;
            const QJsonObject tokens = post(codeForm(signIn())).object();
            accessToken = tokens.value(QStringLiteral("access_token")).toString();
            refreshToken = tokens.value(QStringLiteral("refresh_token")).toString();
            QVERIFY(!accessToken.isEmpty() && !refreshToken.isEmpty());
            // The first run has to be over before the second one starts with the same key file, or
            // the case would not show a restart.
            first.process().terminate();
            QVERIFY(first.process().waitForFinished());
        }
        // Qt reports the rights of the current user beside those of the owner, so the user bits
        // are masked out. What remains must be owner read and write exactly, which is mode 0600.
        QCOMPARE(QFileInfo(keyFile).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
            QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(QFileInfo(keyFile).size(), 32);

        TestSupport::DevBackendFixture other;
        QVERIFY2(other.start(), qPrintable(other.process().output()));
        m_target = &other;
        QCOMPARE(exchange(accessToken).status, 401);
        QCOMPARE(post(refreshForm(refreshToken)).status, 400);

        TestSupport::DevBackendFixture second;
        QVERIFY2(second.start(withKey), qPrintable(second.process().output()));
        m_target = &second;
        QCOMPARE(exchange(accessToken).status, 200);
        // The refresh token came from the first process, so it is the key file that lets this one
        // recognise it.
        const Answer refreshed = post(refreshForm(refreshToken));
        QCOMPARE(refreshed.status, 200);
        const QString newRefreshToken = refreshed.object().value(QStringLiteral("refresh_token")).toString();
        QCOMPARE(exchange(refreshed.object().value(QStringLiteral("access_token")).toString()).status, 200);
        // Still rotated: the spent one is refused, its successor taken.
        QCOMPARE(post(refreshForm(refreshToken)).status, 400);
        QCOMPARE(post(refreshForm(newRefreshToken)).status, 200);
    }

    // A key file that others may read, or that holds no key, stops the stand-in with the reason.
    void untrustedKeyFileIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("permissions");
        QTest::addColumn<QString>("reason");
        // Each row breaks one rule only. This key has the right length of 32 bytes but the wrong
        // mode; the next has the right mode but 16 bytes.
        QTest::newRow("readable by others") << QByteArray(32, 'k') << 0644 << "may be read or written by others";
        QTest::newRow("too short") << QByteArray(16, 'k') << 0600 << "is not 32 bytes long";
    }
    void untrustedKeyFileIsRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, permissions);
        QFETCH(QString, reason);
        QTemporaryDir home;
        const QString keyFile = home.filePath(QStringLiteral("devbackend.key"));
        QFile file(keyFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        // Only the read bits for group and others are looked at: 0644 & 044 is 044 and adds both
        // rights, while 0600 & 044 is 0 and leaves the file to its owner.
        if (permissions & 044)
            mode |= QFile::ReadGroup | QFile::ReadOther;
        // Setting the mode explicitly keeps the row independent of the umask the test runs under.
        QVERIFY(QFile::setPermissions(keyFile, mode));
        TestSupport::DevBackendFixture refused;
        QVERIFY(!refused.start({ QStringLiteral("--signing-key"), keyFile }));
        QVERIFY(refused.process().waitForFinished());
        // The exit code together with the message tells a deliberate refusal from a crash or
        // another startup failure.
        QCOMPARE(refused.process().exitCode(), 1);
        QVERIFY2(refused.process().output().contains(reason), qPrintable(refused.process().output()));
    }

    // A whole authorization-code grant, the token's claims, the exchange and a refresh that rotates.
    void wholeGrant()
    {
        const QString code = signIn();
        QVERIFY(!code.isEmpty());
        // The code needs percent-encoding, so a client that decodes it twice or not at all fails.
        QVERIFY(code.contains(QLatin1Char('+')) && code.contains(QLatin1Char('/')) && code.contains(QLatin1Char('=')));

        // Taken before the request, so that the issue time lies between this value and the clock
        // read after the answer. If they are 1000 and 1002, exp must lie from 4600 to 4602.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const Answer answer = post(codeForm(code));
        QCOMPARE(answer.status, 200);
        const QJsonObject tokens = answer.object();
        QCOMPARE(tokens.value(QStringLiteral("expires_in")).toInteger(), qint64(3600));
        const QString accessToken = tokens.value(QStringLiteral("access_token")).toString();
        const QString refreshToken = tokens.value(QStringLiteral("refresh_token")).toString();
        QVERIFY(!refreshToken.isEmpty());

        AccessTokenProcessor processor;
        QCOMPARE(processor.process(accessToken), AccessTokenProcessor::Result::Success);
        QCOMPARE(processor.email(), QStringLiteral("technician@example.invalid"));
        QVERIFY(!processor.name().isEmpty() && !processor.companyName().isEmpty() && !processor.accountId().isEmpty());
        QVERIFY(!processor.companyId().isEmpty() && !processor.planType().isEmpty() && !processor.capabilities().isEmpty());
        // The payload is the second of the token's dot-separated parts, at index 1. It is read
        // directly here to get at the raw exp claim.
        const QByteArray payload = QByteArray::fromBase64(accessToken.section(QLatin1Char('.'), 1, 1).toLatin1(),
            QByteArray::Base64UrlEncoding);
        const qint64 exp = QJsonDocument::fromJson(payload).object().value(QStringLiteral("exp")).toInteger();
        QVERIFY(exp >= before + 3600 && exp <= QDateTime::currentSecsSinceEpoch() + 3600);

        QCOMPARE(exchange(accessToken).body, QByteArray("{}"));
        // The same code was spent by the grant above. Presenting it again is refused, yet the
        // refresh token from the first grant still works in the next step.
        QCOMPARE(post(codeForm(code)).object().value(QStringLiteral("error")).toString(), QStringLiteral("invalid_grant"));

        const Answer refreshed = post(refreshForm(refreshToken));
        QCOMPARE(refreshed.status, 200);
        QVERIFY(refreshed.object().value(QStringLiteral("access_token")).toString() != accessToken);
        QCOMPARE(post(refreshForm(refreshToken)).status, 400);
    }

    void refusedAuthorization_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // With a bad client or redirect address the server answers 400 and does not redirect, so
        // no error item is expected. The other mistakes are reported to the client through a 302
        // with an error item.
        QTest::newRow("unknown client") << "client_id" << "someone-else" << 400 << QString();
        QTest::newRow("port not allowed") << "redirect_uri" << "http://127.0.0.1:8080/" << 400 << QString();
        QTest::newRow("foreign host") << "redirect_uri" << "http://evil.example:65434/" << 400 << QString();
        QTest::newRow("scope") << "scope" << "identity:" << 302 << "invalid_scope";
        QTest::newRow("plain challenge") << "code_challenge_method" << "plain" << 302 << "invalid_request";
        QTest::newRow("no state") << "state" << "" << 302 << "invalid_request";
        QTest::newRow("minLoa 2") << "minLoa" << "2" << 302 << "invalid_request";
    }

    void refusedAuthorization()
    {
        QFETCH(QString, item);
        QFETCH(QString, value);
        QFETCH(int, status);
        QFETCH(QString, error);
        QUrlQuery query = authorizeQuery();
        // addQueryItem appends and does not replace, so without the removal the query would carry
        // both the good and the bad value. For minLoa there is nothing to remove.
        query.removeAllQueryItems(item);
        query.addQueryItem(item, value);
        const Answer answer = authorize(query);
        QCOMPARE(answer.status, status);
        // For the 400 rows the Location header is empty, which gives an empty query and so the
        // empty error those rows expect.
        const QUrlQuery back(QUrl(QString::fromLatin1(answer.location)));
        QCOMPARE(back.queryItemValue(QStringLiteral("error")), error);
        QVERIFY(!back.hasQueryItem(QStringLiteral("code")));
    }

    // Tests register loopback redirect ports of their own; without any, the console's three are allowed.
    void redirectPorts()
    {
        const auto status = [this](int port) {
            QUrlQuery query = authorizeQuery();
            query.removeAllQueryItems(QStringLiteral("redirect_uri"));
            query.addQueryItem(QStringLiteral("redirect_uri"), QStringLiteral("http://127.0.0.1:%1/").arg(port));
            return authorize(query).status;
        };
        // A registered list replaces the default ports and does not add to them: 65435 is refused
        // while it is in force.
        configure(QStringLiteral("redirectPorts=40001,40002"));
        QCOMPARE(status(40001), 302);
        QCOMPARE(status(40002), 302);
        QCOMPARE(status(65435), 400);
        // An empty list brings the defaults back. Later cases rely on this, because signIn uses
        // port 65435.
        configure(QStringLiteral("redirectPorts="));
        QCOMPARE(status(40001), 400);
        QCOMPARE(status(65435), 302);
    }

    void refusedCode_data()
    {
        QTest::addColumn<int>("variant");
        QTest::newRow("wrong verifier") << 0;
        QTest::newRow("code not decoded") << 1;
        QTest::newRow("code decoded twice") << 2;
    }

    void refusedCode()
    {
        QFETCH(int, variant);
        const QString code = signIn();
        QVERIFY(!code.isEmpty());
        QUrlQuery form;
        // Variant 0 changes the verifier's first character from "d" to "A", so its hash no longer
        // fits the challenge. Variant 1 encodes the code once too often: "+" goes out as "%252B"
        // and arrives as "%2B". Variant 2 turns "+" into a space, as a second form decoding would.
        if (variant == 0)
            form = codeForm(code, "A" + kVerifier.mid(1));
        else if (variant == 1)
            form = codeForm(QString::fromLatin1(QUrl::toPercentEncoding(code)));
        else
            form = codeForm(QUrl::fromPercentEncoding(code.toLatin1()).replace(QLatin1Char('+'), QLatin1Char(' ')));
        const Answer answer = post(form);
        QCOMPARE(answer.status, 400);
        QCOMPARE(answer.object().value(QStringLiteral("error")).toString(), QStringLiteral("invalid_grant"));
    }

    void clientSecret()
    {
        configure(QStringLiteral("sezxuj=a5py6mN0qk7oJ0tj3kN3lc8n"));
        const QString code = signIn();
        QCOMPARE(post(codeForm(code)).status, 401);
        // A new code, so that the second request does not depend on what the refused one did to
        // the first code.
        const QString other = signIn();
        // HTTP Basic credentials are the base64 of "id:secret", here with the client id as the
        // user name.
        const QByteArray basic = "Basic " + (kClientId + QStringLiteral(":s3cr3tS3cr3tS3cr3tS3cr3t")).toLatin1().toBase64();
        QCOMPARE(post(codeForm(other), basic).status, 200);
    }

    void tokenModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("grantStatus");
        QTest::addColumn<int>("expiresIn"); // -1: none given
        QTest::addColumn<int>("refreshStatus");
        // The error mode affects grant and refresh alike, whereas "revoked" further down still
        // grants tokens and refuses just the refresh.
        QTest::newRow("error") << "error" << 500 << -1 << 500;
        QTest::newRow("no expires_in") << "no-expires-in" << 200 << -1 << 200;
        QTest::newRow("short") << "short" << 200 << 60 << 200;
        QTest::newRow("revoked") << "revoked" << 200 << 3600 << 400;
    }

    void tokenModes()
    {
        QFETCH(QString, mode);
        QFETCH(int, grantStatus);
        QFETCH(int, expiresIn);
        QFETCH(int, refreshStatus);
        // Obtained while the mode is still normal, because the error mode hands out no tokens and
        // there would be nothing to refresh with.
        const QString refreshToken = post(codeForm(signIn())).object().value(QStringLiteral("refresh_token")).toString();
        QVERIFY(!refreshToken.isEmpty());
        configure(QStringLiteral("token=") + mode);
        const Answer answer = post(codeForm(signIn()));
        QCOMPARE(answer.status, grantStatus);
        // The default of -1 stands for a missing expires_in, so that absence can be told from a
        // lifetime of 0.
        QCOMPARE(answer.object().value(QStringLiteral("expires_in")).toInt(-1), expiresIn);
        QCOMPARE(post(refreshForm(refreshToken)).status, refreshStatus);
    }

    void hangs()
    {
        const QString code = signIn();
        configure(QStringLiteral("token=hang"));
        // The timeout is meant to run out, so it is short and not scaled for slow machines.
        QVERIFY(!post(codeForm(code), QByteArray(), 1500).finished);
        // The server goes on answering other requests.
        QCOMPARE(authorize(authorizeQuery()).status, 302);
    }

    void exchangeModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("highLoa");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("ok") << "ok" << false << 200 << QByteArray("{}");
        QTest::newRow("empty") << "empty" << false << 200 << QByteArray();
        // This row and the next differ only in the level asked for at sign-in, which shows that
        // the token carries it to the exchange.
        QTest::newRow("MFA needed") << "insufficient-loa" << false << 401 << QByteArray("InsufficientLoa");
        QTest::newRow("MFA given") << "insufficient-loa" << true << 200 << QByteArray("{}");
        QTest::newRow("other reason") << "other-reason" << false << 401 << QByteArray("AccountLocked");
        QTest::newRow("empty 401") << "empty-401" << false << 401 << QByteArray();
        QTest::newRow("redirect 307") << "redirect-307" << false << 307 << QByteArray("moved\n");
    }

    void exchangeModes()
    {
        QFETCH(QString, mode);
        QFETCH(bool, highLoa);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // The target address is a value inside a query, so its ":" and "/" are escaped. The server
        // decodes it and returns it as the Location checked below.
        configure(
            QStringLiteral("exchange=") + mode + QStringLiteral("&exchangeTo=http%3A%2F%2Felsewhere.invalid%2Fx"));
        const QString accessToken =
            post(codeForm(signIn(highLoa))).object().value(QStringLiteral("access_token")).toString();
        QVERIFY(!accessToken.isEmpty());
        const Answer answer = exchange(accessToken);
        QCOMPARE(answer.status, status);
        if (mode.startsWith(QLatin1String("redirect-"))) {
            QCOMPARE(answer.location, QByteArray("http://elsewhere.invalid/x"));
            // Where the redirect modes send a client that may follow: the check itself.
            const Answer moved = get(
                url(QStringLiteral("/api/token/agent/exchange-vrm-token/moved")), "Bearer " + accessToken.toLatin1());
            QCOMPARE(moved.status, 200);
            QCOMPARE(moved.body, QByteArray("{}"));
        }
        // For a 401 with a body the column holds the reason inside the JSON answer. The "empty
        // 401" row has no JSON to look into and is compared as raw bytes like the successes.
        if (status == 401 && !body.isEmpty())
            QCOMPARE(answer.object().value(QStringLiteral("reason")).toString().toLatin1(), body);
        else
            QCOMPARE(answer.body, body);
        // A token the provider never issued is refused whatever the mode.
        QCOMPARE(exchange(accessToken + QStringLiteral("x")).status, 401);
    }
};

HALVARD_TEST_MAIN(TestIdentityProvider)
#include "test_identityprovider.moc"
