/*
 * Makes OpenPGP keys, signed messages and bare literal packets through RNP. Key generation saves a
 * secret keyring in the object's temporary folder and returns a Key with its path, id and
 * password; signing loads the keyring again from that path, so the object that made a key must
 * live until the signing is done. Key generation and signing each use an RNP context of their own,
 * so they share nothing but those files and the Key values.
 */
#include "openpgpfixtures.h"

#include <QDateTime>
#include <QList>

#include <cstring>
#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

namespace {

// RNP calls this whenever it needs a password; the context is the QString given to
// rnp_ffi_set_pass_provider, and false means that no password is supplied.
bool providePassword(rnp_ffi_t, void* context, rnp_key_handle_t, const char*, char buffer[], size_t length)
{
    const QByteArray password = static_cast<const QString*>(context)->toUtf8();
    // One byte more than the text is needed for the terminating zero: a password of 8 UTF-8 bytes
    // needs a buffer of 9.
    if (size_t(password.size()) + 1 > length) {
        return false;
    }
    std::memcpy(buffer, password.constData(), size_t(password.size()) + 1);
    return true;
}

// Copies the bytes out of a memory output. The pointer RNP gives here still belongs to the output,
// so the copy must be taken before rnp_output_destroy. Empty if RNP has no buffer to give.
QByteArray outputBytes(rnp_output_t output)
{
    uint8_t* buffer = nullptr;
    size_t length = 0;
    if (rnp_output_memory_get_buf(output, &buffer, &length, false) != RNP_SUCCESS) {
        return QByteArray();
    }
    return QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(length));
}

} // namespace

OpenPgpFixtures::OpenPgpFixtures() = default;

// The name serves as both file name and user id, and goes into the JSON as it is, so it must suit
// both. If generation fails, only the password and the path are filled in: the id stays empty and
// the creation time 0.
OpenPgpFixtures::Key OpenPgpFixtures::generateKey(const QString& name, const QString& password)
{
    Key key;
    key.password = password;
    key.keyringPath = m_dir.filePath(name + QStringLiteral(".gpg"));

    rnp_ffi_t ffi = nullptr;
    rnp_ffi_create(&ffi, "GPG", "GPG");
    // RNP keeps only the address, through a non-const pointer, so this copy must outlive the
    // context.
    QString passwordCopy = password;
    rnp_ffi_set_pass_provider(ffi, providePassword, &passwordCopy);

    const QByteArray json = QStringLiteral(R"({"primary":{"type":"EDDSA","userid":"%1 <%1@fixture.invalid>",
        "usage":["sign"],"protection":{"cipher":"AES256","hash":"SHA256"}}})")
                                .arg(name)
                                .toUtf8();
    char* results = nullptr;
    if (rnp_generate_key_json(ffi, json.constData(), &results) == RNP_SUCCESS) {
        rnp_buffer_destroy(results);
        rnp_identifier_iterator_t iterator = nullptr;
        rnp_identifier_iterator_create(ffi, &iterator, "keyid");
        const char* keyId = nullptr;
        // The context is new and holds just the generated key, so the first id is the right one.
        // It is copied before the iterator that owns it goes.
        if (rnp_identifier_iterator_next(iterator, &keyId) == RNP_SUCCESS && keyId) {
            key.keyId = QString::fromLatin1(keyId);
        }
        rnp_identifier_iterator_destroy(iterator);

        rnp_output_t keyring = nullptr;
        rnp_output_to_path(&keyring, key.keyringPath.toUtf8().constData());
        rnp_save_keys(ffi, "GPG", keyring, RNP_LOAD_SAVE_SECRET_KEYS);
        rnp_output_destroy(keyring);

        rnp_key_handle_t handle = nullptr;
        rnp_locate_key(ffi, "keyid", key.keyId.toLatin1().constData(), &handle);
        uint32_t created = 0;
        rnp_key_get_creation(handle, &created);
        key.created = created;
        rnp_output_t armoured = nullptr;
        rnp_output_to_memory(&armoured, 0);
        rnp_key_export(handle, armoured, RNP_KEY_EXPORT_ARMORED | RNP_KEY_EXPORT_PUBLIC | RNP_KEY_EXPORT_SUBKEYS);
        key.publicKey = outputBytes(armoured);
        rnp_output_destroy(armoured);
        rnp_key_handle_destroy(handle);
    }
    rnp_ffi_destroy(ffi);
    return key;
}

QByteArray OpenPgpFixtures::joinedPublicKeys(const Key& first, const Key& second)
{
    return first.publicKey + "\n" + second.publicKey;
}

// The lifetime counts from the creation time: 1000 and 60 give a signature that expires at 1060,
// and a lifetime of 0 never expires. The result is empty if signing fails.
QByteArray OpenPgpFixtures::signWithTimes(
    const QByteArray& data, const QList<Key>& signers, quint32 creationTime, quint32 expirationSeconds)
{
    QByteArray message;
    rnp_ffi_t ffi = nullptr;
    rnp_ffi_create(&ffi, "GPG", "GPG");
    QList<rnp_key_handle_t> keys;
    // All signers share one password in these fixtures' use; each keyring is loaded in turn.
    QString password = signers.isEmpty() ? QString() : signers.first().password;
    rnp_ffi_set_pass_provider(ffi, providePassword, &password);
    for (const Key& signer : signers) {
        rnp_input_t keyring = nullptr;
        rnp_input_from_path(&keyring, signer.keyringPath.toUtf8().constData());
        rnp_load_keys(ffi, "GPG", keyring, RNP_LOAD_SAVE_SECRET_KEYS);
        rnp_input_destroy(keyring);
    }
    rnp_input_t input = nullptr;
    // The input reads straight from the caller's bytes without a copy, so they must stay unchanged
    // until the input is destroyed.
    rnp_input_from_memory(&input, reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), false);
    rnp_output_t output = nullptr;
    rnp_output_to_memory(&output, 0);
    rnp_op_sign_t operation = nullptr;
    rnp_op_sign_create(&operation, ffi, input, output);
    rnp_op_sign_set_creation_time(operation, creationTime);
    rnp_op_sign_set_expiration_time(operation, expirationSeconds);
    rnp_op_sign_set_hash(operation, "SHA256");
    rnp_op_sign_set_compression(operation, "Uncompressed", 0);
    for (const Key& signer : signers) {
        rnp_key_handle_t key = nullptr;
        rnp_locate_key(ffi, "keyid", signer.keyId.toLatin1().constData(), &key);
        rnp_op_sign_add_signature(operation, key, nullptr);
        // The handles are kept until the operation has run, then released together.
        keys.append(key);
    }
    if (rnp_op_sign_execute(operation) == RNP_SUCCESS) {
        message = outputBytes(output);
    }
    for (rnp_key_handle_t key : keys) {
        rnp_key_handle_destroy(key);
    }
    rnp_op_sign_destroy(operation);
    rnp_output_destroy(output);
    rnp_input_destroy(input);
    rnp_ffi_destroy(ffi);
    return message;
}

QByteArray OpenPgpFixtures::literalMessage(const QByteArray& data)
{
    // New-format packet, tag 11: format 'b', no file name, time 0, then the data.
    QByteArray body;
    body += 'b';
    body += char(0);
    body += QByteArray(4, char(0));
    body += data;
    // Below 192 a new-format length fits in one byte. The fields before the data take 6 bytes, so
    // the data may have at most 185.
    Q_ASSERT(body.size() < 192);
    QByteArray packet;
    // The two top bits mark a new-format packet, which makes this byte 0xCB. With five bytes of
    // data the next byte is 11.
    packet += char(0xC0 | 11);
    packet += char(body.size());
    packet += body;
    return packet;
}
