#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Signs data with a secret key of an OpenPGP keyring file: the result is a binary signed message
// that embeds the data, uncompressed.
class SignatureGenerator
{
public:
    explicit SignatureGenerator(const QString& keyringPath);

    std::optional<QByteArray> sign(
        const QByteArray& data, const QString& keyId, const QString& password, qint64 expirationSeconds) const;

private:
    QString m_keyringPath;
};
