/*
 * Turns the bytes of an update document into a table of updates per product, but only after a
 * signature over its content has been confirmed. process() parses the JSON, checks its keys,
 * verifies the signatures and only then fills m_infoVersion and m_products, which infoVersion()
 * and updates() read. Signatures cover a digest of a canonical text built by the mutually
 * recursive hash functions, so whitespace and key order in the file do not matter.
 * signUpdateInfo() uses the same parsing, key check and digest, which keeps the signing and
 * verifying sides in step.
 */
#include "updater/updateinfoprocessorimpl.h"

#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "updater/downloadpolicy.h"
#include "updater/hasher.h"
#include "updater/signaturegenerator.h"
#include "updater/signatureverifier.h"

Q_LOGGING_CATEGORY(lcUpdateInfoProcessor, "UpdateInfoProcessor")

namespace {

const QString SignaturesKey = QStringLiteral("signatures");

// Numbers that pair the Enter and Exit log lines of nested calls; they do not enter the digest.
std::atomic<quint64> s_objectCalls { 0 };
std::atomic<quint64> s_arrayCalls { 0 };

// Keys in the order of their characters' code points, a prefix first.
QStringList sortedKeys(const QJsonObject& object)
{
    // Comparing QStrings directly goes by UTF-16 units and gives another order outside the basic
    // plane: U+1F600 starts with the unit 0xD83D and would sort before U+FF01, although its code
    // point is higher.
    QStringList keys = object.keys();
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        const QList<uint> ua = a.toUcs4();
        const QList<uint> ub = b.toUcs4();
        return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
    });
    return keys;
}

// A whole number that fits in 64 bits is written in plain digits, anything else as the shortest
// text that reads back to the same double.
QByteArray numberText(const QJsonValue& value)
{
    // Integers the JSON parser kept as 64-bit values must not pass through a double:
    // 9007199254740993 would come out as 9007199254740992.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int) {
        return QByteArray::number(variant.toLongLong());
    }
    const double number = value.toDouble();
    // The upper bound is exclusive because 2^63 itself does not fit in qint64 and the cast would
    // be undefined, while -2^63 does fit. So 1e3 is written as 1000 and 0.5 stays 0.5.
    if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0
        && number < 9223372036854775808.0) {
        return QByteArray::number(qint64(number));
    }
    return QString::number(number, 'g', QLocale::FloatingPointShortest).toUtf8();
}

// Declared ahead because objects and arrays call each other.
void hashInfoArray(const QJsonArray& array, QByteArray& out);

// Appends one scalar and a closing comma. The comma keeps neighbours apart: [1,12] gives [1,12,]
// and [11,2] gives [11,2,], where bare digits would read 112 in both cases. Objects and arrays get
// no comma, as their brackets already delimit them.
void hashScalarValue(const QJsonValue& value, QByteArray& out)
{
    switch (value.type()) {
    case QJsonValue::Null:
        qCDebug(lcUpdateInfoProcessor) << "Hashing null value";
        out += "null";
        break;
    case QJsonValue::Bool:
        qCDebug(lcUpdateInfoProcessor) << "Hashing non-string value";
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::String:
        qCDebug(lcUpdateInfoProcessor) << "Hashing string value";
        out += '"';
        out += UpdateInfoProcessorImpl::escapeJsonString(value.toString()).toUtf8();
        out += '"';
        break;
    case QJsonValue::Double:
        qCDebug(lcUpdateInfoProcessor) << "Hashing non-string value";
        out += numberText(value);
        break;
    default: break;
    }
    out += ',';
}

// Appends the object's canonical text with sorted keys, no colons and no whitespace. For example
// {"b":1,"a":[true,"x"]} becomes {"a"[true,"x",]"b"1,}. Each character counts here: a change in
// the output makes existing signatures fail.
void hashInfoObject(const QJsonObject& object, bool isRootObject, QByteArray& out)
{
    const quint64 id = s_objectCalls++;
    const QStringList keys = sortedKeys(object);
    qCDebug(lcUpdateInfoProcessor).nospace()
        << "Enter: id=" << id << ", isRootObject=" << isRootObject << ", keys=" << keys;
    out += '{';
    for (const QString& key : keys) {
        // Signatures cannot cover themselves, so they are left out, and the digest is the same
        // before and after signing. Only the root is treated this way; a nested key of that name
        // would be hashed.
        if (isRootObject && key == SignaturesKey) {
            qCDebug(lcUpdateInfoProcessor) << "Skipping" << key << "in root object";
            continue;
        }
        const QJsonValue value = object.value(key);
        out += '"';
        out += key.toUtf8();
        out += '"';
        if (value.isObject()) {
            qCDebug(lcUpdateInfoProcessor).nospace() << "Hash object value, key=" << key;
            hashInfoObject(value.toObject(), false, out);
        } else if (value.isArray()) {
            qCDebug(lcUpdateInfoProcessor).nospace() << "Hash array value, key=" << key;
            hashInfoArray(value.toArray(), out);
        } else {
            qCDebug(lcUpdateInfoProcessor).nospace() << "Hash scalar value, key=" << key << ", value=" << value;
            hashScalarValue(value, out);
        }
    }
    out += '}';
    qCDebug(lcUpdateInfoProcessor).nospace() << "Exit: id=" << id;
}

void hashInfoArray(const QJsonArray& array, QByteArray& out)
{
    const quint64 id = s_arrayCalls++;
    qCDebug(lcUpdateInfoProcessor).nospace() << "Enter: id=" << id << ", size=" << array.size();
    out += '[';
    for (const QJsonValue& value : array) {
        // [1,null,2] and [1,2] both end up as [1,2,], which is why followsSchema() refuses nulls
        // before a digest is relied on.
        if (value.isNull()) {
            qCDebug(lcUpdateInfoProcessor) << "Skip null value";
        } else if (value.isObject()) {
            qCDebug(lcUpdateInfoProcessor) << "Hash object value";
            hashInfoObject(value.toObject(), false, out);
        } else if (value.isArray()) {
            qCDebug(lcUpdateInfoProcessor) << "Hash array value";
            hashInfoArray(value.toArray(), out);
        } else {
            qCDebug(lcUpdateInfoProcessor).nospace() << "Hash scalar value, value=" << value;
            hashScalarValue(value, out);
        }
    }
    out += ']';
    qCDebug(lcUpdateInfoProcessor).nospace() << "Exit: id=" << id;
}

// The canonical form leaves keys unescaped and drops null array elements, so two different
// documents could share a digest. Only the format's own keys, and no nulls, are accepted: then
// the canonical form names exactly one document.
bool containsNull(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined()) {
        return true;
    }
    // Arrays and objects are searched to any depth, so one null deep inside an update is enough to
    // refuse the document.
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::any_of(array.begin(), array.end(), [](const QJsonValue& v) { return containsNull(v); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::any_of(object.begin(), object.end(), [](const QJsonValue& v) { return containsNull(v); });
    }
    return false;
}

// Looks for surplus keys only. A missing key passes here and is caught later, when the parse
// functions ask for its value.
bool hasOnlyKeys(const QJsonObject& object, const QSet<QString>& allowed)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!allowed.contains(it.key())) {
            qCCritical(lcUpdateInfoProcessor) << "Unexpected key in update info:" << it.key();
            return false;
        }
    }
    return true;
}

} // namespace

UpdateInfoProcessorImpl::UpdateInfoProcessorImpl(const SignatureVerifier& verifier)
    : m_verifier(verifier)
{
    // Registered under the spelling that signals use for their parameter, so that an Update can
    // travel through queued connections.
    qRegisterMetaType<UpdateInfoProcessor::Update>("UpdateInfoProcessor::Update");
}

QString UpdateInfoProcessorImpl::escapeJsonString(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\b': escaped += QStringLiteral("\\b"); break;
        case u'\t': escaped += QStringLiteral("\\t"); break;
        case u'\n': escaped += QStringLiteral("\\n"); break;
        case u'\f': escaped += QStringLiteral("\\f"); break;
        case u'\r': escaped += QStringLiteral("\\r"); break;
        case u'"': escaped += QStringLiteral("\\\""); break;
        case u'\\': escaped += QStringLiteral("\\\\"); break;
        default:
            if (u < 32) {
                // Four lowercase hexadecimal digits, padded with zeros. The exact spelling is part
                // of the signed text, so uppercase digits would change the digest.
                escaped += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
}

QByteArray UpdateInfoProcessorImpl::canonicalForm(const QJsonObject& root)
{
    QByteArray out;
    // The flag true marks the root, where the signatures are skipped; the recursive calls pass
    // false.
    hashInfoObject(root, true, out);
    return out;
}

// Signing and verifying both get their digest here, so a different algorithm or canonical text
// would invalidate documents signed earlier.
QByteArray UpdateInfoProcessorImpl::hashUpdateInfo(const QJsonObject& root)
{
    return Hasher::hash(canonicalForm(root), QCryptographicHash::Sha512);
}

// Gives nothing for malformed JSON and also for valid JSON whose root is not an object, such as an
// array.
std::optional<QJsonObject> UpdateInfoProcessorImpl::parseDocument(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        qCCritical(lcUpdateInfoProcessor).nospace()
            << "Failed to parse update info data, error=" << error.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) {
        qCCritical(lcUpdateInfoProcessor) << "Root element is not a valid object";
        return std::nullopt;
    }
    return document.object();
}

// Makes sure the canonical text is unambiguous before a digest is compared or signed. It judges
// keys and nulls, not value types: if "infos" is a string, toArray() yields an empty array, the
// loop does nothing, and parseRootObject() has to refuse it.
bool UpdateInfoProcessorImpl::followsSchema(const QJsonObject& root)
{
    static const QSet<QString> rootKeys { QStringLiteral("infoVersion"), QStringLiteral("infos"), SignaturesKey };
    static const QSet<QString> infoKeys { QStringLiteral("product"), QStringLiteral("updates") };
    static const QSet<QString> updateKeys { QStringLiteral("architecture"), QStringLiteral("changelogUrl"),
        QStringLiteral("channel"), QStringLiteral("downloadSize"), QStringLiteral("downloadUrl"),
        QStringLiteral("forced"), QStringLiteral("sha256"), QStringLiteral("type"), QStringLiteral("version") };

    if (!hasOnlyKeys(root, rootKeys)) {
        return false;
    }
    // The root's signatures are not part of the digest.
    QJsonObject covered = root;
    // Works on a copy, since the caller still needs the signatures in root.
    covered.remove(SignaturesKey);
    if (containsNull(covered)) {
        qCCritical(lcUpdateInfoProcessor) << "Null value in update info";
        return false;
    }
    for (const QJsonValue& info : root.value(QStringLiteral("infos")).toArray()) {
        if (!info.isObject()) {
            continue; // the parser reports it
        }
        const QJsonObject infoObject = info.toObject();
        if (!hasOnlyKeys(infoObject, infoKeys)) {
            return false;
        }
        for (const QJsonValue& update : infoObject.value(QStringLiteral("updates")).toArray()) {
            if (update.isObject() && !hasOnlyKeys(update.toObject(), updateKeys)) {
                return false;
            }
        }
    }
    return true;
}

// Accepts the document if at least one listed signature is valid and carries exactly this
// document's digest. A missing, empty or non-array "signatures" value is a failure.
bool UpdateInfoProcessorImpl::verifySignature(const QJsonObject& root, const SignatureVerifier& verifier)
{
    const QJsonValue signatures = root.value(SignaturesKey);
    if (!signatures.isArray() || signatures.toArray().isEmpty()) {
        qCCritical(lcUpdateInfoProcessor) << "No signatures found";
        return false;
    }
    // Checked before hashing, so the number of signature verifications for one document stays
    // bounded whatever its size.
    if (signatures.toArray().size() > DownloadPolicy::MaximumSignatures) {
        qCCritical(lcUpdateInfoProcessor).nospace() << "Too many signatures: count=" << signatures.toArray().size()
                                                    << ", maximum=" << DownloadPolicy::MaximumSignatures;
        return false;
    }
    const QByteArray digest = hashUpdateInfo(root);
    for (const QJsonValue& entry : signatures.toArray()) {
        // An entry that is not a string turns into an empty message rather than ending the loop,
        // so the entries after it still get their chance.
        const QByteArray message = QByteArray::fromHex(entry.toString().toLatin1());
        // The comparison ties the signature to this document: the data embedded in a signature
        // made for another document holds another digest and does not match.
        if (verifier.verifyAndGetEmbeddedData(message) == digest) {
            return true;
        }
    }
    return false;
}

UpdateInfoProcessor::ProcessResult UpdateInfoProcessorImpl::process(const QByteArray& data)
{
    // The table holds one document: nothing of an earlier one, nor half of a refused one.
    m_infoVersion = -1;
    m_products.clear();
    const auto root = parseDocument(data);
    if (!root || !followsSchema(*root)) {
        return ProcessResult::ParsingFailed;
    }
    // Has to stay ahead of parseRootObject(), so that no value from an unsigned document reaches
    // the table.
    if (!verifySignature(*root, m_verifier)) {
        qCCritical(lcUpdateInfoProcessor) << "Signature verification failed";
        return ProcessResult::SignatureVerificationFailed;
    }
    if (!parseRootObject(*root)) {
        qCCritical(lcUpdateInfoProcessor) << "Failed to parse root object";
        // parseInfos() inserts product by product. If the second product is faulty the first is
        // already in the table and has to go.
        m_products.clear();
        return ProcessResult::ParsingFailed;
    }
    qCDebug(lcUpdateInfoProcessor) << "Processed successfully";
    return ProcessResult::Success;
}

// Meaningful only after process() has returned Success.
qint64 UpdateInfoProcessorImpl::infoVersion() const
{
    return m_infoVersion;
}

// The reference points into m_products, which the next process() call clears, so a caller that
// needs the list for longer must copy it.
const QList<UpdateInfoProcessor::Update>& UpdateInfoProcessorImpl::updates(const QString& product) const
{
    static const QList<Update> empty;
    const auto it = m_products.constFind(product);
    return it == m_products.cend() ? empty : *it;
}

bool UpdateInfoProcessorImpl::parseRootObject(const QJsonObject& root)
{
    // Beyond JSON's exact integers a version could not be told from its neighbours, and one near the
    // top of the range would block every later document as a replay.
    m_infoVersion = root.value(QStringLiteral("infoVersion")).toInteger(-1);
    // A missing value, a string or a fraction such as 1.5 becomes -1 through the default of
    // toInteger() and is refused here together with 0 and negative numbers.
    if (m_infoVersion <= 0 || m_infoVersion > DownloadPolicy::MaximumExactJsonInteger) {
        m_infoVersion = -1;
        qCCritical(lcUpdateInfoProcessor) << "Failed to parse root object";
        return false;
    }
    const QJsonValue infos = root.value(QStringLiteral("infos"));
    if (!infos.isArray()) {
        qCCritical(lcUpdateInfoProcessor) << "Missing mandatory 'infos' array";
        return false;
    }
    if (!parseInfos(infos.toArray())) {
        qCCritical(lcUpdateInfoProcessor) << "Failed to parse 'infos' array";
        return false;
    }
    return true;
}

// Fills m_products and stops at the first fault, leaving earlier products in place for process()
// to clear. An empty "updates" array is valid; updates() then returns an empty list, just as for
// an unknown product.
bool UpdateInfoProcessorImpl::parseInfos(const QJsonArray& infos)
{
    for (const QJsonValue& info : infos) {
        if (!info.isObject()) {
            qCWarning(lcUpdateInfoProcessor) << "Object expected";
            return false;
        }
        const QJsonObject object = info.toObject();
        const QJsonValue product = object.value(QStringLiteral("product"));
        if (!product.isString()) {
            qCCritical(lcUpdateInfoProcessor) << "Product string expected";
            return false;
        }
        const QString key = product.toString();
        // Inserting again would silently replace the earlier list, so a product named twice makes
        // the whole document invalid.
        if (m_products.contains(key)) {
            qCCritical(lcUpdateInfoProcessor) << "Redefined product:" << key;
            return false;
        }
        const QJsonValue updates = object.value(QStringLiteral("updates"));
        if (!updates.isArray()) {
            qCCritical(lcUpdateInfoProcessor) << "Updates array expected";
            return false;
        }
        QList<Update> list;
        for (const QJsonValue& update : updates.toArray()) {
            if (!update.isObject()) {
                qCCritical(lcUpdateInfoProcessor) << "Update object expected";
                return false;
            }
            auto [ok, record] = parseUpdateForProduct(update.toObject());
            if (!ok) {
                qCCritical(lcUpdateInfoProcessor) << "Failed to parse update for product";
                return false;
            }
            list.append(record);
        }
        // Reached only when each update of the product has been parsed, so the table never holds a
        // shortened list.
        m_products.insert(key, list);
    }
    return true;
}

// Reads one update and returns true with the record, or false with a partly filled record that
// must not be used. Types are tested before conversion because toString() and toBool() quietly
// give an empty or false value for a wrong type. The architecture, channel, type and version texts
// are taken as they are, even when empty; their meaning is not judged here.
std::pair<bool, UpdateInfoProcessor::Update> UpdateInfoProcessorImpl::parseUpdateForProduct(const QJsonObject& object)
{
    Update update;
    const auto fail = [&update](const char* message) {
        qCCritical(lcUpdateInfoProcessor) << message;
        return std::make_pair(false, update);
    };
    // An absent key yields an undefined value, which fails the same isString(), isDouble() and
    // isBool() tests as a wrong type, so no separate presence check is needed.
    const auto value = [&object](const char* key) { return object.value(QLatin1String(key)); };

    if (!value("architecture").isString()) {
        return fail("Expected architecture value");
    }
    update.architecture = value("architecture").toString();
    if (!value("changelogUrl").isString()) {
        return fail("Expected changelogUrl value");
    }
    update.changelogUrl = QUrl(value("changelogUrl").toString(), QUrl::TolerantMode);
    // An empty string stands for no changelog and is accepted, but the key itself must be there.
    if (!value("changelogUrl").toString().isEmpty() && !DownloadPolicy::isAllowedUrl(update.changelogUrl)) {
        return fail("Invalid changelogUrl value: an https link expected");
    }
    if (!value("channel").isString()) {
        return fail("expected channel value");
    }
    update.channel = value("channel").toString();
    if (!value("downloadSize").isDouble()) {
        return fail("Expected downloadSize value");
    }
    // toInteger gives 0 for a fraction or a number out of range, so that case is caught here too.
    update.downloadSize = value("downloadSize").toInteger(0);
    if (update.downloadSize <= 0 || update.downloadSize > DownloadPolicy::MaximumPackageSize
        || double(update.downloadSize) != value("downloadSize").toDouble()) {
        return fail("Invalid downloadSize value: a whole number of bytes above 0 and within the limit expected");
    }
    if (!value("downloadUrl").isString()) {
        return fail("Expected downloadUrl value");
    }
    update.downloadUrl = QUrl(value("downloadUrl").toString(), QUrl::TolerantMode);
    if (!value("forced").isBool()) {
        return fail("Expected forced value");
    }
    update.forced = value("forced").toBool();
    // The length test is not redundant: in the pattern below, $ also matches before a final line
    // break, so 64 digits followed by a newline would get through the pattern alone.
    if (!value("sha256").isString() || value("sha256").toString().size() != 64) {
        return fail("Expected sha256 value");
    }
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!hexDigits.match(value("sha256").toString()).hasMatch()) {
        return fail("Invalid sha256 value: 64 hexadecimal digits expected");
    }
    // fromHex() skips characters that are not hexadecimal digits, so without the checks above a
    // damaged text could yield a shorter hash. After them the result is always 32 bytes.
    update.sha256 = QByteArray::fromHex(value("sha256").toString().toLatin1());
    if (!value("type").isString()) {
        return fail("Expected type value");
    }
    update.type = value("type").toString();
    if (!value("version").isString()) {
        return fail("Expected version value");
    }
    update.version = value("version").toString();
    return { true, update };
}

// Runs the same checks as process() up to the signature and leaves the table alone. Since the
// values are not parsed, true does not promise that process() will accept the document.
bool UpdateInfoProcessorImpl::verifyUpdateInfoSignature(const QByteArray& data, const SignatureVerifier& verifier)
{
    const auto root = parseDocument(data);
    return root && followsSchema(*root) && verifySignature(*root, verifier);
}

// Returns the document with one fresh signature per key, or nothing if any step fails. The two
// lists run in parallel: the password at index i belongs to the key ID at index i.
std::optional<QByteArray> UpdateInfoProcessorImpl::signUpdateInfo(const QByteArray& data,
    const SignatureGenerator& generator, const QStringList& privateKeyIds, const QStringList& passwords,
    qint64 expirationSeconds)
{
    if (privateKeyIds.isEmpty() || privateKeyIds.size() != passwords.size()) {
        qCCritical(lcUpdateInfoProcessor) << "Number of private key IDs must match the number of passwords";
        return std::nullopt;
    }
    auto root = parseDocument(data);
    // Applies the key and null rules before signing, since process() would refuse a document that
    // breaks them however well it was signed.
    if (!root || !followsSchema(*root)) {
        return std::nullopt;
    }
    // One digest serves all keys. Signatures already in the document do not influence it, so a
    // signed document can be signed again.
    const QByteArray digest = hashUpdateInfo(*root);
    QJsonArray signatures;
    for (qsizetype i = 0; i < privateKeyIds.size(); ++i) {
        const auto signature = generator.sign(digest, privateKeyIds.at(i), passwords.at(i), expirationSeconds);
        if (!signature) {
            qCCritical(lcUpdateInfoProcessor).nospace() << "Sign failed, privateKeyId=" << privateKeyIds.at(i);
            // One failing key discards the signatures made so far, so the caller never gets a
            // document signed by only some of the keys.
            return std::nullopt;
        }
        // Written as hexadecimal text because JSON cannot hold raw bytes; verifySignature()
        // decodes it the same way.
        signatures.append(QString::fromLatin1(signature->toHex()));
    }
    // Replaces an existing signatures array instead of adding to it.
    root->insert(SignaturesKey, signatures);
    // Indenting does not disturb the signatures, because the digest is computed from the parsed
    // values and not from the file's bytes.
    return QJsonDocument(*root).toJson(QJsonDocument::Indented);
}
