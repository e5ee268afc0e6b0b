#pragma once

#include <QByteArray>

// Checks a signed OpenPGP message against one pinned public key and returns the data it embeds.
// A message passes only when it carries at least one signature, every signature in it is valid and
// unexpired, and each was made by the pinned key or one of its subkeys.
class SignatureVerifier
{
public:
    explicit SignatureVerifier(const QByteArray& publicKey);

    void setPublicKey(const QByteArray& publicKey) { m_publicKey = publicKey; }

    // The embedded data, or an empty array when the message does not pass.
    QByteArray verifyAndGetEmbeddedData(const QByteArray& signedMessage) const;

private:
    QByteArray m_publicKey;
};
