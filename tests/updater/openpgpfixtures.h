#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// OpenPGP keys made at test time with RNP: never built into a program.
class OpenPgpFixtures
{
public:
    struct Key
    {
        QString keyId; // 16 hex digits
        QString keyringPath; // secret keyring file (GPG format)
        QByteArray publicKey; // armoured public key block
        QString password;
        quint32 created = 0; // creation time, seconds since the epoch
    };

    OpenPgpFixtures();

    // A new password-protected signing key.
    Key generateKey(const QString& name, const QString& password);
    // Two keys in one armoured block.
    static QByteArray joinedPublicKeys(const Key& first, const Key& second);

    // A signed message made without the program's generator: chosen creation time and lifetime,
    // and any number of signers.
    static QByteArray signWithTimes(
        const QByteArray& data, const QList<Key>& signers, quint32 creationTime, quint32 expirationSeconds);
    // A literal-data packet with the data and no signature.
    static QByteArray literalMessage(const QByteArray& data);

private:
    QTemporaryDir m_dir;
};
