/*
 * Checks how update documents are put into canonical form, signed, verified and parsed, using real
 * OpenPGP keys. Small builders make the JSON, sign() adds signatures, and a processor verifies the
 * result before it reads the content. The signature covers a hash of the canonical form, which
 * leaves out the root "signatures" member, so tests can add or swap signatures without changing
 * the digest. The keys and the verifier are made once in initTestCase(), and nearly every later
 * test needs them.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTest>

#include <limits>

#include "openpgpfixtures.h"
#include "support/logcapture.h"
#include "support/testmain.h"
#include "updater/downloadpolicy.h"
#include "updater/hasher.h"
#include "updater/signaturegenerator.h"
#include "updater/signatureverifier.h"
#include "updater/updateinfoprocessorimpl.h"

using Result = UpdateInfoProcessor::ProcessResult;

namespace {

// Builds an update that passes all checks, so a test that changes one member knows what caused the
// refusal. The 64 letters "a" are hex for 32 bytes of 0xaa.
QJsonObject update(const QString& version, const QString& channel = QStringLiteral("Stable"), bool forced = false)
{
    return QJsonObject {
        { QStringLiteral("architecture"), QStringLiteral("x64") },
        { QStringLiteral("changelogUrl"), QStringLiteral("https://updates.example.invalid/changes/") + version },
        { QStringLiteral("channel"), channel },
        { QStringLiteral("downloadSize"), 123456 },
        { QStringLiteral("downloadUrl"), QStringLiteral("https://updates.example.invalid/") + version + ".msi" },
        { QStringLiteral("forced"), forced },
        { QStringLiteral("sha256"), QString(64, QLatin1Char('a')) },
        { QStringLiteral("type"), QStringLiteral("full") },
        { QStringLiteral("version"), version },
    };
}

// infoVersion is a QJsonValue so that a caller can pass a refused value such as 0 as easily as the
// valid default.
QJsonObject document(const QJsonArray& infos, const QJsonValue& infoVersion = 2)
{
    return QJsonObject { { QStringLiteral("infoVersion"), infoVersion }, { QStringLiteral("infos"), infos } };
}

QJsonObject product(const QString& key, const QJsonArray& updates)
{
    return QJsonObject { { QStringLiteral("product"), key }, { QStringLiteral("updates"), updates } };
}

// QJsonObject keeps its members sorted by key, so the order in which a test inserts them does not
// show in these bytes.
QByteArray bytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// The keys and the verifier are shared by all tests, while each test that processes a document
// builds its own processor, so no parsed products carry over from one test to another.
class TestUpdateInfoProcessor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void canonicalFormOfTheExample();
    void canonicalFormOfScalars_data();
    void canonicalFormOfScalars();
    void escapeJsonString_data();
    void escapeJsonString();
    void layoutDoesNotChangeTheDigest();
    void contentChangesBreakTheSignature_data();
    void contentChangesBreakTheSignature();
    void signedDocumentIsParsedPerProduct();
    void documentsWithoutAGoodSignatureAreRejectedFirst_data();
    void documentsWithoutAGoodSignatureAreRejectedFirst();
    void oneGoodSignatureAmongOthersIsAccepted();
    void ambiguousDocumentsAreRefused_data();
    void ambiguousDocumentsAreRefused();
    void infoVersion_data();
    void infoVersion();
    void signaturesAreLimited();
    void updateObjectErrors_data();
    void updateObjectErrors();
    void redefinedProduct();
    void eachDocumentReplacesTheLast();
    void signingRules();
    void verifyWholeDocument();

private:
    // Returns the object with one signature per key, in the order of keys, or an empty array as
    // soon as one key fails to sign.
    QByteArray sign(const QJsonObject& object, const QList<OpenPgpFixtures::Key>& keys) const;

    OpenPgpFixtures m_fixtures;
    OpenPgpFixtures::Key m_signing;
    // A working key whose public half is not given to the verifier. Its signatures are genuine but
    // must not be accepted.
    OpenPgpFixtures::Key m_other;
    // Knows only the public key of m_signing.
    std::unique_ptr<SignatureVerifier> m_verifier;
};

void TestUpdateInfoProcessor::initTestCase()
{
    m_signing = m_fixtures.generateKey(QStringLiteral("signing"), QStringLiteral("pw"));
    m_other = m_fixtures.generateKey(QStringLiteral("other"), QStringLiteral("pw"));
    // A failure here makes Qt Test skip the remaining tests, which could not work without both
    // keys.
    QVERIFY(!m_signing.keyId.isEmpty() && !m_other.keyId.isEmpty());
    m_verifier = std::make_unique<SignatureVerifier>(m_signing.publicKey);
    // The hashing trace is very talkative.
    QLoggingCategory::setFilterRules(QStringLiteral("UpdateInfoProcessor.debug=false\nSignature*.debug=false"));
}

QByteArray TestUpdateInfoProcessor::sign(const QJsonObject& object, const QList<OpenPgpFixtures::Key>& keys) const
{
    QStringList ids;
    QStringList passwords;
    for (const auto& key : keys) {
        ids << key.keyId;
        passwords << key.password;
    }
    // One keyring per generator: sign with each key and join the signatures.
    QJsonArray signatures;
    for (const auto& key : keys) {
        // Each round signs the same unsigned object, so all signatures cover one digest and none
        // depends on those made before it.
        const auto signedDocument = UpdateInfoProcessorImpl::signUpdateInfo(
            bytes(object), SignatureGenerator(key.keyringPath), { key.keyId }, { key.password }, 3600);
        if (!signedDocument) {
            return QByteArray();
        }
        // One key was passed, so the signed document holds one signature and first() is the one
        // just made.
        signatures.append(QJsonDocument::fromJson(*signedDocument).object().value("signatures").toArray().first());
    }
    QJsonObject result = object;
    result.insert(QStringLiteral("signatures"), signatures);
    return bytes(result);
}

// Shows the whole format on one small document. Keys are sorted, the colon is dropped, a comma
// follows each scalar even when it is the last, and none follows an object or array. The root
// "signatures" member is gone. The digest is SHA-512 over these bytes, hence 64 bytes.
void TestUpdateInfoProcessor::canonicalFormOfTheExample()
{
    const QByteArray text = R"({"signatures": [], "infos": [{"updates": [], "product": "pellar"}], "infoVersion": 2})";
    const QJsonObject root = QJsonDocument::fromJson(text).object();
    QCOMPARE(UpdateInfoProcessorImpl::canonicalForm(root),
        QByteArray(R"({"infoVersion"2,"infos"[{"product""pellar","updates"[]}]})"));
    QCOMPARE(UpdateInfoProcessorImpl::hashUpdateInfo(root),
        Hasher::hash(R"({"infoVersion"2,"infos"[{"product""pellar","updates"[]}]})", QCryptographicHash::Sha512));
    QCOMPARE(UpdateInfoProcessorImpl::hashUpdateInfo(root).size(), 64);
}

void TestUpdateInfoProcessor::canonicalFormOfScalars_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("canonical");
    // Numbers are compared by value, not by spelling: 100, 100.0 and 1e2 all become 100, so a tool
    // that rewrites the number does not break the signature.
    QTest::newRow("whole numbers") << QByteArray(R"({"a":100,"b":100.0,"c":1e2,"d":-7})")
                                   << QByteArray(R"({"a"100,"b"100,"c"100,"d"-7,})");
    QTest::newRow("fractions") << QByteArray(R"({"a":2.50})") << QByteArray(R"({"a"2.5,})");
    QTest::newRow("booleans and null") << QByteArray(R"({"a":true,"b":false,"c":null})")
                                       << QByteArray(R"({"a"true,"b"false,"c"null,})");
    // A null in an array leaves no trace, so [1,null] and [1] share one canonical form, while a
    // null object member is written out. This is why a document with a null element has to be
    // refused even when its signature matches.
    QTest::newRow("null elements are dropped") << QByteArray(R"({"a":[1,null]})") << QByteArray(R"({"a"[1,]})");
    // Capital B (0x42) sorts before a (0x61), and a key sorts before a longer one that starts with
    // it, so the order is B, a, ab, b.
    QTest::newRow("key order by code point")
        << QByteArray(R"({"b":1,"B":2,"ab":3,"a":4})") << QByteArray(R"({"B"2,"a"4,"ab"3,"b"1,})");
    // Only the "signatures" member of the root is left out. A member of that name deeper down is
    // content and stays covered by the signature.
    QTest::newRow("nested signatures stay")
        << QByteArray(R"({"x":{"signatures":["s"]},"signatures":["t"]})") << QByteArray(R"({"x"{"signatures"["s",]}})");
}

void TestUpdateInfoProcessor::canonicalFormOfScalars()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, canonical);
    QCOMPARE(UpdateInfoProcessorImpl::canonicalForm(QJsonDocument::fromJson(json).object()), canonical);
}

void TestUpdateInfoProcessor::escapeJsonString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("named controls") << QStringLiteral("\b\t\n\f\r") << QStringLiteral("\\b\\t\\n\\f\\r");
    QTest::newRow("other controls") << QStringLiteral("\x1b\x01") << QStringLiteral("\\u001b\\u0001");
    QTest::newRow("quote and backslash") << QStringLiteral("\"\\") << QStringLiteral("\\\"\\\\");
    // The slash, the delete character 0x7f and all non-ASCII characters stay as they are. Escaping
    // any of them would change the digest of existing documents.
    QTest::newRow("unchanged") << QStringLiteral("/\x7f\u00e9\u4e2d") << QStringLiteral("/\x7f\u00e9\u4e2d");
}

void TestUpdateInfoProcessor::escapeJsonString()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(UpdateInfoProcessorImpl::escapeJsonString(text), escaped);
}

void TestUpdateInfoProcessor::layoutDoesNotChangeTheDigest()
{
    const QByteArray compact
        = R"({"infoVersion":3,"infos":[{"product":"pellar","updates":[{"architecture":"x64","changelogUrl":"https://x.invalid/c","channel":"Stable","downloadSize":10,"downloadUrl":"https://x.invalid/p.msi","forced":false,"sha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","type":"full","version":"1.2"}]}]})";
    const QByteArray reordered = R"({ "infos" : [ { "updates" : [ { "version" : "1.2", "type" : "full",
        "sha256" : "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "forced" : false,
        "downloadUrl" : "https:\/\/x.invalid\/p.msi", "downloadSize" : 1.0e1, "channel" : "St\u0061ble",
        "changelogUrl" : "https://x.invalid/c", "architecture" : "x64" } ], "product" : "pellar" } ],
        "infoVersion" : 3 })";
    const QByteArray signedDocument = sign(QJsonDocument::fromJson(compact).object(), { m_signing });
    QVERIFY(!signedDocument.isEmpty());
    QJsonObject other = QJsonDocument::fromJson(reordered).object();
    // The signature is moved over from the compact document rather than made anew, which is what
    // makes this a test of equal digests.
    other.insert(QStringLiteral("signatures"), QJsonDocument::fromJson(signedDocument).object().value("signatures"));
    UpdateInfoProcessorImpl processor(*m_verifier);
    QCOMPARE(processor.process(bytes(other)), Result::Success);
    QCOMPARE(processor.updates(QStringLiteral("pellar")).first().downloadSize, 10);
}

void TestUpdateInfoProcessor::contentChangesBreakTheSignature_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("value") << "value";
    QTest::newRow("array order") << "order";
    QTest::newRow("info version") << "infoVersion";
    QTest::newRow("removed update") << "removed";
}

// Signs a document, changes one thing and keeps the old signature. Each changed document would
// still parse, so the refusal can come only from the signature.
void TestUpdateInfoProcessor::contentChangesBreakTheSignature()
{
    QFETCH(QString, change);
    const QJsonObject original = document(
        { product(QStringLiteral("pellar"), { update(QStringLiteral("1.3")), update(QStringLiteral("1.4")) }) });
    QJsonObject changed = QJsonDocument::fromJson(sign(original, { m_signing })).object();
    // Qt's JSON getters return copies. The edit is therefore made on the innermost array and
    // written back level by level below; without that the document would stay unchanged and
    // verify.
    QJsonArray infos = changed.value("infos").toArray();
    QJsonObject info = infos.first().toObject();
    QJsonArray updates = info.value("updates").toArray();
    if (change == "value") {
        QJsonObject first = updates.first().toObject();
        first.insert("forced", true);
        updates.replace(0, first);
    } else if (change == "order") {
        // Array order is part of the canonical form, unlike member order, so swapping two intact
        // updates is a change.
        updates = QJsonArray { updates.at(1), updates.at(0) };
    } else if (change == "removed") {
        updates.removeLast();
    } else {
        // Goes from 2 to 3, which is also a valid version.
        changed.insert("infoVersion", 3);
    }
    info.insert("updates", updates);
    infos.replace(0, info);
    changed.insert("infos", infos);

    UpdateInfoProcessorImpl processor(*m_verifier);
    TestSupport::LogCapture log;
    QCOMPARE(processor.process(bytes(changed)), Result::SignatureVerificationFailed);
    QVERIFY(log.contains(QStringLiteral("Signature verification failed")));
}

// Follows one signed document through to the parsed fields. The second update differs from the
// defaults in channel and forced, so a field that was not read would show.
void TestUpdateInfoProcessor::signedDocumentIsParsedPerProduct()
{
    const QJsonObject root = document({
        product(QStringLiteral("pellar"),
            { update(QStringLiteral("1.3")), update(QStringLiteral("1.4"), QStringLiteral("Beta"), true) }),
        product(QStringLiteral("Pellar"), { update(QStringLiteral("9.0")) }),
        product(QStringLiteral("empty"), {}),
    });
    UpdateInfoProcessorImpl processor(*m_verifier);
    QCOMPARE(processor.process(sign(root, { m_signing })), Result::Success);
    QCOMPARE(processor.infoVersion(), 2);

    const auto& pellar = processor.updates(QStringLiteral("pellar"));
    QCOMPARE(pellar.size(), 2);
    QCOMPARE(pellar.at(0).version, QStringLiteral("1.3"));
    QCOMPARE(pellar.at(0).channel, QStringLiteral("Stable"));
    QCOMPARE(pellar.at(0).forced, false);
    QCOMPARE(pellar.at(0).downloadSize, 123456);
    // The 64 hex digits are stored decoded, as 32 raw bytes.
    QCOMPARE(pellar.at(0).sha256, QByteArray(32, char(0xaa)));
    QCOMPARE(pellar.at(0).downloadUrl, QUrl(QStringLiteral("https://updates.example.invalid/1.3.msi")));
    QCOMPARE(pellar.at(0).type, QStringLiteral("full"));
    QCOMPARE(pellar.at(0).architecture, QStringLiteral("x64"));
    QCOMPARE(pellar.at(1).channel, QStringLiteral("Beta"));
    QCOMPARE(pellar.at(1).forced, true);
    // Product keys are case-sensitive; a missing product has no updates.
    QCOMPARE(processor.updates(QStringLiteral("Pellar")).size(), 1);
    QCOMPARE(processor.updates(QStringLiteral("Pellar")).first().version, QStringLiteral("9.0"));
    QVERIFY(processor.updates(QStringLiteral("empty")).isEmpty());
    QVERIFY(processor.updates(QStringLiteral("missing")).isEmpty());

    const QVariant carried = QVariant::fromValue(pellar.at(1));
    QCOMPARE(QMetaType::fromName("UpdateInfoProcessor::Update"), carried.metaType());
}

void TestUpdateInfoProcessor::documentsWithoutAGoodSignatureAreRejectedFirst_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no signatures") << "none";
    QTest::newRow("empty array") << "empty";
    QTest::newRow("not an array") << "string";
    QTest::newRow("garbage entries") << "garbage";
    QTest::newRow("foreign key only") << "foreign";
}

// Each kind lacks a signature the verifier can accept, for a different reason. In the "none" row
// no branch applies and the root stays without the member.
void TestUpdateInfoProcessor::documentsWithoutAGoodSignatureAreRejectedFirst()
{
    QFETCH(QString, kind);
    // The content is invalid too (infoVersion 0): the signature decides first.
    QJsonObject root = document({ product(QStringLiteral("pellar"), { update(QStringLiteral("1.3")) }) }, 0);
    if (kind == "empty") {
        root.insert("signatures", QJsonArray());
    } else if (kind == "string") {
        root.insert("signatures", QStringLiteral("abcd"));
    } else if (kind == "garbage") {
        // One entry that is not hex, one that is not even a string, and one that is hex but only
        // four bytes long. Bad entries must lead to a refusal, not to a crash.
        root.insert("signatures", QJsonArray { QStringLiteral("zz"), 12, QStringLiteral("0badc0de") });
    } else if (kind == "foreign") {
        root = QJsonDocument::fromJson(sign(root, { m_other })).object();
    }
    UpdateInfoProcessorImpl processor(*m_verifier);
    TestSupport::LogCapture log;
    QCOMPARE(processor.process(bytes(root)), Result::SignatureVerificationFailed);
    // The missing message shows that the content was not parsed. The version then stays at -1,
    // which can be told apart from the 0 in the document.
    QVERIFY(!log.contains(QStringLiteral("Failed to parse root object")));
    QCOMPARE(processor.infoVersion(), -1);
}

// Tries both orders: a foreign signature must neither end the search when it comes first nor spoil
// the result when it comes last.
void TestUpdateInfoProcessor::oneGoodSignatureAmongOthersIsAccepted()
{
    const QJsonObject root = document({ product(QStringLiteral("pellar"), { update(QStringLiteral("1.3")) }) });
    for (const auto& order :
        { QList<OpenPgpFixtures::Key> { m_other, m_signing }, QList<OpenPgpFixtures::Key> { m_signing, m_other } }) {
        UpdateInfoProcessorImpl processor(*m_verifier);
        QCOMPARE(processor.process(sign(root, order)), Result::Success);
    }
}

void TestUpdateInfoProcessor::ambiguousDocumentsAreRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("unknown root key") << QByteArray(R"({"infoVersion":2,"infos":[],"extra":1})");
    QTest::newRow("unknown info key") << QByteArray(
        R"({"infoVersion":2,"infos":[{"product":"p","updates":[],"x":1}]})");
    QTest::newRow("key with quotes") << QByteArray(R"({"infoVersion":2,"infos":[],"a\"\"b":1})");
    QTest::newRow("null member") << QByteArray(R"({"infoVersion":2,"infos":[{"product":"p","updates":null}]})");
    // An array null is dropped from the canonical form, so this has the same digest as "infos":[]
    // and a signature for one would fit the other.
    QTest::newRow("null element") << QByteArray(R"({"infoVersion":2,"infos":[null]})");
}

void TestUpdateInfoProcessor::ambiguousDocumentsAreRefused()
{
    QFETCH(QByteArray, json);
    QJsonObject root = QJsonDocument::fromJson(json).object();
    QVERIFY(!root.isEmpty());
    // Even a good signature over the canonical form does not make such a document acceptable.
    const QByteArray digest = UpdateInfoProcessorImpl::hashUpdateInfo(root);
    // Signs the digest directly, because signUpdateInfo() refuses such a document, as the last
    // check shows.
    const auto message
        = SignatureGenerator(m_signing.keyringPath).sign(digest, m_signing.keyId, m_signing.password, 3600);
    QVERIFY(message.has_value());
    // Signatures are stored in the document as hex strings.
    root.insert("signatures", QJsonArray { QString::fromLatin1(message->toHex()) });
    UpdateInfoProcessorImpl processor(*m_verifier);
    // ParsingFailed, not SignatureVerificationFailed: the signature matches and the document is
    // still refused. The verify and sign helpers must refuse it as well, so that they agree with
    // process().
    QCOMPARE(processor.process(bytes(root)), Result::ParsingFailed);
    QVERIFY(!UpdateInfoProcessorImpl::verifyUpdateInfoSignature(bytes(root), *m_verifier));
    QVERIFY(!UpdateInfoProcessorImpl::signUpdateInfo(
        bytes(root), SignatureGenerator(m_signing.keyringPath), { m_signing.keyId }, { m_signing.password }, 3600));
}

void TestUpdateInfoProcessor::infoVersion_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("1") << QJsonValue(1) << true;
    QTest::newRow("1.0") << QJsonValue(1.0) << true;
    QTest::newRow("0") << QJsonValue(0) << false;
    QTest::newRow("-1") << QJsonValue(-1) << false;
    QTest::newRow("1.5") << QJsonValue(1.5) << false;
    QTest::newRow("string") << QJsonValue(QStringLiteral("2")) << false;
    // An undefined value cannot be stored in a document; infoVersion() leaves the member out
    // instead.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
    // This is 2^53 - 1, or 9007199254740991. From 2^53 on, a double can no longer tell
    // neighbouring integers apart (2^53 + 1 reads as 2^53), so the next row is refused.
    QTest::newRow("largest exact JSON integer") << QJsonValue(double((qint64(1) << 53) - 1)) << true;
    QTest::newRow("beyond exact JSON integers") << QJsonValue(double(qint64(1) << 53)) << false;
    QTest::newRow("2^63-1") << QJsonValue(std::numeric_limits<qint64>::max()) << false;
}

void TestUpdateInfoProcessor::infoVersion()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, accepted);
    // An empty infos array is valid, which leaves infoVersion as the only member that can cause a
    // refusal.
    QJsonObject root { { QStringLiteral("infos"), QJsonArray() } };
    if (!value.isUndefined()) {
        root.insert(QStringLiteral("infoVersion"), value);
    }
    UpdateInfoProcessorImpl processor(*m_verifier);
    TestSupport::LogCapture log;
    QCOMPARE(processor.process(sign(root, { m_signing })), accepted ? Result::Success : Result::ParsingFailed);
    if (!accepted) {
        QCOMPARE(log.messages().count(QStringLiteral("Failed to parse root object")), 2);
    } else {
        QCOMPARE(processor.infoVersion(), value.toInteger());
    }
}

void TestUpdateInfoProcessor::signaturesAreLimited()
{
    QJsonObject root = QJsonDocument::fromJson(sign(document({}), { m_signing })).object();
    QJsonArray signatures = root.value(QStringLiteral("signatures")).toArray();
    // Fills up in front of the one good signature until there are nine entries, one over the limit
    // of eight. Signatures are not part of the digest, so the good one stays valid.
    while (signatures.size() <= DownloadPolicy::MaximumSignatures)
        signatures.prepend(QStringLiteral("00"));
    root.insert(QStringLiteral("signatures"), signatures);
    UpdateInfoProcessorImpl processor(*m_verifier);
    TestSupport::LogCapture log;
    QCOMPARE(processor.process(QJsonDocument(root).toJson()), Result::SignatureVerificationFailed);
    QVERIFY(log.contains(QStringLiteral("Too many signatures: count=9, maximum=8")));
    signatures.removeFirst();
    root.insert(QStringLiteral("signatures"), signatures);
    // With eight entries the good signature, now the last, must still be reached past seven
    // useless ones. The same processor is used, so the earlier refusal must leave nothing behind
    // that blocks it.
    QCOMPARE(processor.process(QJsonDocument(root).toJson()), Result::Success);
}

void TestUpdateInfoProcessor::updateObjectErrors_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("message");
    // In these rows a wrong type, a missing member or a wrong length is reported as "expected",
    // while a value of the right form but unacceptable content is "Invalid".
    QTest::newRow("sha256 63") << "sha256" << QJsonValue(QString(63, 'a')) << "Expected sha256 value";
    QTest::newRow("sha256 65") << "sha256" << QJsonValue(QString(65, 'a')) << "Expected sha256 value";
    QTest::newRow("channel number") << "channel" << QJsonValue(1) << "expected channel value";
    QTest::newRow("forced string") << "forced" << QJsonValue(QStringLiteral("true")) << "Expected forced value";
    QTest::newRow("no version") << "version" << QJsonValue(QJsonValue::Undefined) << "Expected version value";
    QTest::newRow("size string") << "downloadSize" << QJsonValue(QStringLiteral("1")) << "Expected downloadSize value";
    const QString badSize = QStringLiteral("Invalid downloadSize value");
    QTest::newRow("size negative") << "downloadSize" << QJsonValue(-1) << badSize;
    QTest::newRow("size zero") << "downloadSize" << QJsonValue(0) << badSize;
    QTest::newRow("size fraction") << "downloadSize" << QJsonValue(4096.5) << badSize;
    QTest::newRow("size beyond the limit") << "downloadSize" << QJsonValue(1e15) << badSize;
    // 1e300 fits no 64-bit integer, and converting such a double is undefined behaviour in C++, so
    // the range has to be checked before the conversion.
    QTest::newRow("size beyond 64 bits") << "downloadSize" << QJsonValue(1e300) << badSize;
    // The right length, so that only the digits can be at fault.
    QTest::newRow("sha256 not hex") << "sha256" << QJsonValue(QString(64, 'g')) << "Invalid sha256 value";
    // Neither a script URL nor plain http may be offered as a changelog link; this row and the
    // next keep both out.
    QTest::newRow("changelog javascript") << "changelogUrl" << QJsonValue(QStringLiteral("javascript:alert(1)"))
                                          << "Invalid changelogUrl value";
    QTest::newRow("changelog http") << "changelogUrl" << QJsonValue(QStringLiteral("http://x.example/c"))
                                    << "Invalid changelogUrl value";
}

// Puts a valid update before the broken one, so a single bad entry must sink the whole document
// rather than just be skipped.
void TestUpdateInfoProcessor::updateObjectErrors()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, message);
    QJsonObject broken = update(QStringLiteral("1.3"));
    if (value.isUndefined()) {
        broken.remove(key);
    } else {
        broken.insert(key, value);
    }
    const QJsonObject root = document({ product(QStringLiteral("pellar"), { update(QStringLiteral("1.2")), broken }) });
    UpdateInfoProcessorImpl processor(*m_verifier);
    TestSupport::LogCapture log;
    QCOMPARE(processor.process(sign(root, { m_signing })), Result::ParsingFailed);
    // The cause is logged first, then the wider failures it leads to. Each search starts at the
    // cause, so a message logged before it does not count; the order among the three is not
    // checked.
    const int at = log.indexOf(message);
    QVERIFY2(at >= 0, qPrintable(log.messages().join('\n')));
    QVERIFY(log.indexOf(QStringLiteral("Failed to parse update for product"), at) > at);
    QVERIFY(log.indexOf(QStringLiteral("Failed to parse 'infos' array"), at) > at);
    QVERIFY(log.indexOf(QStringLiteral("Failed to parse root object"), at) > at);
}

// A repeated key is refused even though both lists are empty and nothing would clash. Keys that
// differ only in case, as in signedDocumentIsParsedPerProduct(), are separate products.
void TestUpdateInfoProcessor::redefinedProduct()
{
    const QJsonObject root = document({ product(QStringLiteral("pellar"), {}), product(QStringLiteral("pellar"), {}) });
    UpdateInfoProcessorImpl processor(*m_verifier);
    TestSupport::LogCapture log;
    QCOMPARE(processor.process(sign(root, { m_signing })), Result::ParsingFailed);
    QVERIFY(log.contains(QStringLiteral("Redefined product: \"pellar\"")));
}

void TestUpdateInfoProcessor::eachDocumentReplacesTheLast()
{
    // One processor handles all three documents, since the test is about what remains from one
    // call to the next.
    UpdateInfoProcessorImpl processor(*m_verifier);
    QCOMPARE(processor.process(sign(document({ product(QStringLiteral("pellar"), { update(QStringLiteral("1.3")) }),
                                        product(QStringLiteral("other"), { update(QStringLiteral("5.0")) }) }),
                 { m_signing })),
        Result::Success);

    QCOMPARE(processor.process(sign(
                 document({ product(QStringLiteral("pellar"), { update(QStringLiteral("1.4")) }) }), { m_signing })),
        Result::Success);
    // One update, not two: the new list replaces the old one instead of being added to it.
    QCOMPARE(processor.updates(QStringLiteral("pellar")).size(), 1);
    QCOMPARE(processor.updates(QStringLiteral("pellar")).first().version, QStringLiteral("1.4"));
    QVERIFY(processor.updates(QStringLiteral("other")).isEmpty());

    // A refused document offers nothing, neither its own first products nor the earlier document's.
    QJsonObject broken = update(QStringLiteral("2.0"));
    broken.remove(QStringLiteral("version"));
    // The product "first" is valid and comes before the broken one, so the processor may already
    // have read it when the error is found. It must be dropped all the same.
    QCOMPARE(processor.process(sign(document({ product(QStringLiteral("first"), { update(QStringLiteral("1.9")) }),
                                        product(QStringLiteral("pellar"), { broken }) }),
                 { m_signing })),
        Result::ParsingFailed);
    QVERIFY(processor.updates(QStringLiteral("pellar")).isEmpty());
    QVERIFY(processor.updates(QStringLiteral("first")).isEmpty());
}

void TestUpdateInfoProcessor::signingRules()
{
    const QByteArray text = bytes(document({ product(QStringLiteral("pellar"), { update(QStringLiteral("1.3")) }) }));
    const SignatureGenerator generator(m_signing.keyringPath);
    TestSupport::LogCapture log;
    // Two key IDs but one password: the lists are matched by position, so their lengths must agree
    // before any signing starts.
    QVERIFY(!UpdateInfoProcessorImpl::signUpdateInfo(
        text, generator, { m_signing.keyId, m_signing.keyId }, { m_signing.password }, 3600));
    QVERIFY(log.contains(QStringLiteral("Number of private key IDs must match the number of passwords")));
    QVERIFY(!UpdateInfoProcessorImpl::signUpdateInfo("not json", generator, {}, {}, 3600));
    QVERIFY(!log.contains(QStringLiteral("Failed to parse update info data")));

    // Signing a signed document replaces its signatures with one per key, in key order.
    const auto once
        = UpdateInfoProcessorImpl::signUpdateInfo(text, generator, { m_signing.keyId }, { m_signing.password }, 3600);
    QVERIFY(once);
    // The output is indented by four spaces and ends with a newline, unlike the compact bytes that
    // went in. The signature still holds, because spacing is not part of the canonical form.
    QVERIFY(once->endsWith("}\n"));
    QVERIFY(once->contains("\n    \"infoVersion\": 2"));
    // The input already has one signature and two are requested. The result must hold two, not
    // three, and using the same key twice is allowed.
    const auto twice = UpdateInfoProcessorImpl::signUpdateInfo(
        *once, generator, { m_signing.keyId, m_signing.keyId }, { m_signing.password, m_signing.password }, 3600);
    QVERIFY(twice);
    QCOMPARE(QJsonDocument::fromJson(*twice).object().value("signatures").toArray().size(), 2);
    UpdateInfoProcessorImpl processor(*m_verifier);
    QCOMPARE(processor.process(*twice), Result::Success);

    // A failing key leaves no partial result.
    QVERIFY(!UpdateInfoProcessorImpl::signUpdateInfo(
        text, generator, { m_signing.keyId, m_other.keyId }, { m_signing.password, m_other.password }, 3600));
    QVERIFY(log.contains(QStringLiteral("Sign failed, privateKeyId=\"%1\"").arg(m_other.keyId)));
}

// infoVersion is 0, which process() refuses, yet the signature check alone must pass. A true
// result therefore says who signed the document, not that its content is usable.
void TestUpdateInfoProcessor::verifyWholeDocument()
{
    const QJsonObject root = document({ product(QStringLiteral("pellar"), { update(QStringLiteral("1.3")) }) }, 0);
    // Only the signature counts here, not the content.
    QVERIFY(UpdateInfoProcessorImpl::verifyUpdateInfoSignature(sign(root, { m_signing }), *m_verifier));
    QVERIFY(!UpdateInfoProcessorImpl::verifyUpdateInfoSignature(sign(root, { m_other }), *m_verifier));
    TestSupport::LogCapture log;
    // Valid JSON whose root is an array, while "{" further down is not JSON at all. The two cases
    // are logged with different messages.
    QVERIFY(!UpdateInfoProcessorImpl::verifyUpdateInfoSignature("[1,2]", *m_verifier));
    QVERIFY(log.contains(QStringLiteral("Root element is not a valid object")));
    QVERIFY(!UpdateInfoProcessorImpl::verifyUpdateInfoSignature("{", *m_verifier));
    QVERIFY(log.contains(QStringLiteral("Failed to parse update info data, error=")));
}

HALVARD_TEST_MAIN(TestUpdateInfoProcessor)
#include "test_updateinfoprocessor.moc"
