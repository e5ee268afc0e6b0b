/*
 * Signs data with SignatureGenerator and checks with SignatureVerifier that the data comes back
 * only when the signature fits the one pinned key. initTestCase() makes two key pairs and a digest
 * that the tests share and leave unchanged. A refusal is an empty optional from the generator and
 * an empty array from the verifier, so tests also look at the log or verify a good counterpart to
 * show the cause. OpenPgpFixtures builds the messages that need a chosen signing time, two signers
 * or no signature at all.
 */
#include <QDateTime>
#include <QTest>

#include "openpgpfixtures.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "updater/signaturegenerator.h"
#include "updater/signatureverifier.h"
#include "updater/updatesigningkey.h"

class TestSignatures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signThenVerifyReturnsTheData();
    void tamperedMessageFails();
    void literalMessageWithoutSignatureFails();
    void signatureByAnotherKeyFails();
    void messageWithAForeignSecondSignatureFails();
    void keyBlockWithTwoKeysPinsNothing();
    void expirationBounds_data();
    void expirationBounds();
    void unknownKeyIdFails();
    void wrongPasswordFails();
    void tooLongPasswordFails();
    void outputOverTheLimitFails();
    void builtInKeyIsEmptyByDefault();
    // Slots run in the order of declaration. Standing last, this one finds the key already aged by
    // the other tests and has little or nothing left to wait for.
    void expiredSignatureFails();

private:
    OpenPgpFixtures m_fixtures;
    OpenPgpFixtures::Key m_signing;
    OpenPgpFixtures::Key m_other;
    QByteArray m_digest;
};

void TestSignatures::initTestCase()
{
    m_signing = m_fixtures.generateKey(QStringLiteral("signing"), QStringLiteral("s3cret"));
    // Both keys share one password, so a failure with the wrong key cannot come from the password.
    m_other = m_fixtures.generateKey(QStringLiteral("other"), QStringLiteral("s3cret"));
    QVERIFY(!m_signing.keyId.isEmpty());
    QVERIFY(!m_other.keyId.isEmpty());
    QVERIFY(m_signing.publicKey.startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----"));
    m_digest = QByteArray(64, 'a') + QByteArray("");
    for (int i = 0; i < m_digest.size(); ++i) {
        // Byte i becomes i * 7 modulo 256: 0, 7, 14, and byte 37 is 259 - 256 = 3. The data starts
        // with a zero byte and has values above 127, so code that treats it as text would damage
        // it.
        m_digest[i] = char(i * 7);
    }
}

void TestSignatures::signThenVerifyReturnsTheData()
{
    const SignatureGenerator generator(m_signing.keyringPath);
    const auto message = generator.sign(m_digest, m_signing.keyId, m_signing.password, 3600);
    QVERIFY(message.has_value());
    // The message does not bring the key along; the verifier has to be given it separately.
    QVERIFY(!message->contains(m_signing.publicKey));
    const SignatureVerifier verifier(m_signing.publicKey);
    QCOMPARE(verifier.verifyAndGetEmbeddedData(*message), m_digest);
}

void TestSignatures::tamperedMessageFails()
{
    const auto message
        = SignatureGenerator(m_signing.keyringPath).sign(m_digest, m_signing.keyId, m_signing.password, 3600);
    QVERIFY(message.has_value());
    // The embedded data sits uncompressed in the message: change one byte of it.
    QByteArray tampered = *message;
    // The start of the digest serves as the search pattern. Position 0 is refused along with -1,
    // as the packet headers come before the data.
    const qsizetype at = tampered.indexOf(m_digest.left(16));
    QVERIFY(at > 0);
    // Flipping the lowest bit always changes the byte: here 3 * 7 = 21 becomes 20.
    tampered[at + 3] = char(tampered[at + 3] ^ 0x01);
    QVERIFY(SignatureVerifier(m_signing.publicKey).verifyAndGetEmbeddedData(tampered).isEmpty());
    // A message cut short by five bytes has to yield nothing, not the part that could still be
    // read.
    QVERIFY(
        SignatureVerifier(m_signing.publicKey).verifyAndGetEmbeddedData(message->left(message->size() - 5)).isEmpty());
}

void TestSignatures::literalMessageWithoutSignatureFails()
{
    const QByteArray literal = OpenPgpFixtures::literalMessage(m_digest);
    TestSupport::LogCapture log;
    QVERIFY(SignatureVerifier(m_signing.publicKey).verifyAndGetEmbeddedData(literal).isEmpty());
    // RNP itself passes such a message: the refusal must be the verifier's own.
    QVERIFY2(log.contains(QStringLiteral("Message carries no signature")), qPrintable(log.messages().join('\n')));
}

void TestSignatures::signatureByAnotherKeyFails()
{
    const auto message = SignatureGenerator(m_other.keyringPath).sign(m_digest, m_other.keyId, m_other.password, 3600);
    QVERIFY(message.has_value());
    QVERIFY(SignatureVerifier(m_signing.publicKey).verifyAndGetEmbeddedData(*message).isEmpty());
    // The same message passes with the key that made it, so the refusal above is due to the key
    // and not to a malformed message.
    QCOMPARE(SignatureVerifier(m_other.publicKey).verifyAndGetEmbeddedData(*message), m_digest);
}

void TestSignatures::messageWithAForeignSecondSignatureFails()
{
    const quint32 now = quint32(QDateTime::currentSecsSinceEpoch());
    const QByteArray both = OpenPgpFixtures::signWithTimes(m_digest, { m_signing, m_other }, now, 3600);
    QVERIFY(!both.isEmpty());
    // One good signature by the pinned key is not enough when another signature in the message is
    // foreign.
    QVERIFY(SignatureVerifier(m_signing.publicKey).verifyAndGetEmbeddedData(both).isEmpty());
    // The same construction with the pinned key alone passes, so the refusal is the foreign signature's.
    const QByteArray one = OpenPgpFixtures::signWithTimes(m_digest, { m_signing }, now, 3600);
    QCOMPARE(SignatureVerifier(m_signing.publicKey).verifyAndGetEmbeddedData(one), m_digest);
}

void TestSignatures::expiredSignatureFails()
{
    // RNP takes neither a key creation time nor a verification time, so the signature is dated at
    // the key's creation with a lifetime of one second: it has expired once that second is over.
    const quint32 created = m_signing.created;
    const QByteArray expired = OpenPgpFixtures::signWithTimes(m_digest, { m_signing }, created, 1);
    // Has the same early date but a long lifetime. It passes, so the date alone is not what makes
    // the other message fail.
    const QByteArray valid = OpenPgpFixtures::signWithTimes(m_digest, { m_signing }, created, 3600);
    QVERIFY(!expired.isEmpty());
    QCOMPARE(SignatureVerifier(m_signing.publicKey).verifyAndGetEmbeddedData(valid), m_digest);
    // Leaves a margin in whole seconds: with a creation time of 1000 the signature ends at 1001,
    // and the check goes on at 1004.
    QTRY_VERIFY_WITH_TIMEOUT(
        QDateTime::currentSecsSinceEpoch() > qint64(created) + 3, TestSupport::scaledTimeout(5000));
    QVERIFY(SignatureVerifier(m_signing.publicKey).verifyAndGetEmbeddedData(expired).isEmpty());
}

void TestSignatures::keyBlockWithTwoKeysPinsNothing()
{
    const auto message
        = SignatureGenerator(m_signing.keyringPath).sign(m_digest, m_signing.keyId, m_signing.password, 3600);
    QVERIFY(message.has_value());
    // The message is properly signed by the first of the two keys and is still refused, because a
    // block with more than one key is not accepted as a pin.
    const SignatureVerifier verifier(OpenPgpFixtures::joinedPublicKeys(m_signing, m_other));
    QVERIFY(verifier.verifyAndGetEmbeddedData(*message).isEmpty());
    // An empty key block verifies nothing either.
    QVERIFY(SignatureVerifier(QByteArray()).verifyAndGetEmbeddedData(*message).isEmpty());
}

// Zero is refused because OpenPGP reads a lifetime of 0 as one that never ends. The largest
// accepted value is 2 to the power of 32 minus 2; one second more is refused. Taken to its low 32
// bits, -3600 is 4294963696.
void TestSignatures::expirationBounds_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<bool>("signs");
    QTest::addColumn<QString>("message");
    QTest::newRow("zero") << qint64(0) << false << QStringLiteral("Non-expiring signatures are forbidden");
    QTest::newRow("largest") << qint64(4294967294LL) << true << QString();
    QTest::newRow("too large") << qint64(4294967295LL) << false
                               << QStringLiteral("Expiration time doesn't fit into 32-bit unsigned timestamp");
    // Only the low 32 bits count: -3600 becomes a long lifetime.
    QTest::newRow("negative") << qint64(-3600) << true << QString();
}

void TestSignatures::expirationBounds()
{
    QFETCH(qint64, seconds);
    QFETCH(bool, signs);
    QFETCH(QString, message);
    TestSupport::LogCapture log;
    const auto result
        = SignatureGenerator(m_signing.keyringPath).sign(m_digest, m_signing.keyId, m_signing.password, seconds);
    QCOMPARE(result.has_value(), signs);
    if (signs) {
        // The data is embedded as it is, neither compressed nor encrypted, which
        // tamperedMessageFails() relies on to find it.
        QVERIFY(result->contains(m_digest));
    } else {
        QVERIFY2(log.contains(message), qPrintable(log.messages().join('\n')));
    }
}

void TestSignatures::unknownKeyIdFails()
{
    TestSupport::LogCapture log;
    // The password is the right one for both keys, so the missing key in this keyring is what
    // makes the call fail.
    QVERIFY(!SignatureGenerator(m_signing.keyringPath).sign(m_digest, m_other.keyId, m_signing.password, 3600));
    QVERIFY(log.contains(QStringLiteral("Failed to locate key, error=")));
    // A keyring file that does not exist also ends in an empty result.
    QVERIFY(!SignatureGenerator(QStringLiteral("/nonexistent/keyring.gpg"))
                 .sign(m_digest, m_signing.keyId, m_signing.password, 3600));
}

void TestSignatures::wrongPasswordFails()
{
    QVERIFY(!SignatureGenerator(m_signing.keyringPath).sign(m_digest, m_signing.keyId, QStringLiteral("wrong"), 3600));
}

void TestSignatures::tooLongPasswordFails()
{
    // A password of 4096 characters has to end in an empty result like a wrong one.
    const QString longPassword(4096, QLatin1Char('p'));
    QVERIFY(!SignatureGenerator(m_signing.keyringPath).sign(m_digest, m_signing.keyId, longPassword, 3600));
}

void TestSignatures::outputOverTheLimitFails()
{
    TestSupport::LogCapture log;
    // The 64-byte digest of the other tests stays below the limit; 1100 bytes exceed it on the
    // signing and on the verifying side.
    const QByteArray large(1100, 'x');
    QVERIFY(!SignatureGenerator(m_signing.keyringPath).sign(large, m_signing.keyId, m_signing.password, 3600));
    QVERIFY(log.contains(QStringLiteral("Failed to execute sign operation")));
    // A good signature over more than the limit still yields nothing.
    const QByteArray message
        = OpenPgpFixtures::signWithTimes(large, { m_signing }, quint32(QDateTime::currentSecsSinceEpoch()), 3600);
    // Shows that the fixture did build a message; an empty one would make the next check pass for
    // the wrong reason.
    QVERIFY(!message.isEmpty());
    QVERIFY(SignatureVerifier(m_signing.publicKey).verifyAndGetEmbeddedData(message).isEmpty());
}

void TestSignatures::builtInKeyIsEmptyByDefault()
{
    // The test build configures no publisher key: nothing can verify against it.
    QVERIFY(updateSigningPublicKey().isEmpty());
}

HALVARD_TEST_MAIN(TestSignatures)
#include "test_signatures.moc"
