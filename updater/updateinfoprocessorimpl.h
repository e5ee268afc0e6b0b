/*
 * Turns the raw bytes of a signed update-information document into lists of updates grouped by
 * product. The object keeps state between calls: the map of lists and the document's version
 * number. The signature, hashing and canonical-form helpers are static, so they work on the
 * document they are given and never touch that state.
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>

#include <optional>

#include "updater/updateinfoprocessor.h"

class SignatureGenerator;
class SignatureVerifier;

class UpdateInfoProcessorImpl : public UpdateInfoProcessor
{
public:
    explicit UpdateInfoProcessorImpl(const SignatureVerifier& verifier);

    ProcessResult process(const QByteArray& data) override;
    qint64 infoVersion() const override;
    // Hands out a reference, so a product with no entry still needs a list that outlives the call;
    // a temporary would dangle.
    const QList<Update>& updates(const QString& product) const override;

    static bool verifyUpdateInfoSignature(const QByteArray& data, const SignatureVerifier& verifier);
    static std::optional<QByteArray> signUpdateInfo(const QByteArray& data, const SignatureGenerator& generator,
        const QStringList& privateKeyIds, const QStringList& passwords, qint64 expirationSeconds);

    // The SHA-512 digest of the document's canonical form.
    static QByteArray hashUpdateInfo(const QJsonObject& root);
    // The canonical form itself, as it is fed to the digest.
    static QByteArray canonicalForm(const QJsonObject& root);
    static QString escapeJsonString(const QString& text);

private:
    bool parseRootObject(const QJsonObject& root);
    bool parseInfos(const QJsonArray& infos);
    static std::pair<bool, Update> parseUpdateForProduct(const QJsonObject& object);

    static std::optional<QJsonObject> parseDocument(const QByteArray& data);
    static bool followsSchema(const QJsonObject& root);
    static bool verifySignature(const QJsonObject& root, const SignatureVerifier& verifier);

    // Held by reference, not copied: the verifier must outlive this object.
    const SignatureVerifier& m_verifier;
    QMap<QString, QList<Update>> m_products;
    // Starts at -1, apart from a document version of 0.
    qint64 m_infoVersion = -1;
};
