/*
 * Verifies a signed OpenPGP message with RNP and hands out the embedded data once every signature
 * has been tied to the pinned key. Each call loads the public key into a new RNP context, derives
 * the pin from what was loaded, executes the verification and then checks the signatures one by
 * one. RNP writes the embedded data to memory during execution, so that buffer must not be used
 * before allSignaturesByPinnedKey() has agreed. Every failure gives an empty array.
 */
#include "updater/signatureverifier.h"

#include <QLoggingCategory>
#include <QString>

#include <optional>
#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

Q_LOGGING_CATEGORY(lcSignatureVerifier, "SignatureVerifier")

namespace {

// Upper bound in bytes for the embedded data; a message that holds more fails instead of being
// cut.
constexpr size_t VerifiedOutputLimit = 1024;

// Owns the handles of one verification and releases them on every return path: the operation
// first, then the output and inputs it used, and the ffi object last. Handles that were never
// created are still null.
struct VerifyResources
{
    rnp_ffi_t ffi = nullptr;
    rnp_input_t keyInput = nullptr;
    rnp_input_t messageInput = nullptr;
    rnp_output_t output = nullptr;
    rnp_op_verify_t operation = nullptr;

    ~VerifyResources()
    {
        rnp_op_verify_destroy(operation);
        rnp_output_destroy(output);
        rnp_input_destroy(messageInput);
        rnp_input_destroy(keyInput);
        rnp_ffi_destroy(ffi);
    }
};

// Takes over an RNP text buffer.
QString takeText(char* text)
{
    // The text is copied before the buffer is released; a null pointer becomes a null string.
    const QString value = text ? QString::fromUtf8(text) : QString();
    rnp_buffer_destroy(text);
    return value;
}

// The fingerprint of the primary key of a key or subkey.
std::optional<QString> primaryFingerprint(rnp_key_handle_t key)
{
    bool primary = false;
    if (!key || rnp_key_is_primary(key, &primary) != RNP_SUCCESS) {
        return std::nullopt;
    }
    char* text = nullptr;
    // A subkey is mapped to the primary key it belongs to. A signature made by a signing subkey
    // therefore gives the same fingerprint as the pin, which is always that of a primary key.
    const rnp_result_t result = primary ? rnp_key_get_fprint(key, &text) : rnp_key_get_primary_fprint(key, &text);
    if (result != RNP_SUCCESS || !text) {
        rnp_buffer_destroy(text);
        return std::nullopt;
    }
    return takeText(text);
}

// The pinned key: the one primary key that was loaded. Anything else is no pin.
std::optional<QString> pinnedFingerprint(rnp_ffi_t ffi)
{
    rnp_identifier_iterator_t iterator = nullptr;
    if (rnp_identifier_iterator_create(ffi, &iterator, "fingerprint") != RNP_SUCCESS) {
        return std::nullopt;
    }
    std::optional<QString> pinned;
    int primaries = 0;
    const char* identifier = nullptr;
    // The end of the list is recognised by a null identifier, not just by an error result.
    while (rnp_identifier_iterator_next(iterator, &identifier) == RNP_SUCCESS && identifier) {
        rnp_key_handle_t key = nullptr;
        if (rnp_locate_key(ffi, "fingerprint", identifier, &key) == RNP_SUCCESS && key) {
            bool primary = false;
            // The iterator visits subkeys as well, so only primary keys are counted. A key with
            // two subkeys gives three fingerprints but one primary, and is accepted as the pin.
            if (rnp_key_is_primary(key, &primary) == RNP_SUCCESS && primary) {
                ++primaries;
                pinned = QString::fromUtf8(identifier);
            }
            // Every located key has its own handle, which must be released in each pass, whether
            // or not it was a primary.
            rnp_key_handle_destroy(key);
        }
    }
    rnp_identifier_iterator_destroy(iterator);
    // With no primary key, or with two or more, there is no single key to compare against, and the
    // caller gives up. For two keys, pinned would merely hold the one seen last.
    return primaries == 1 ? pinned : std::nullopt;
}

// RNP accepts a message without signatures, and one with some bad signatures, as long as one is
// good; only a message whose every signature is good and by the pinned key passes here.
bool allSignaturesByPinnedKey(rnp_op_verify_t operation, const QString& pinned)
{
    size_t count = 0;
    // The zero check matters because the loop below would never run for an unsigned message and
    // the function would return true.
    if (rnp_op_verify_get_signature_count(operation, &count) != RNP_SUCCESS || count == 0) {
        qCCritical(lcSignatureVerifier) << "Message carries no signature";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        rnp_op_verify_signature_t signature = nullptr;
        if (rnp_op_verify_get_signature_at(operation, i, &signature) != RNP_SUCCESS) {
            return false;
        }
        // The status is set per signature during execution. An expired signature has a status
        // other than success too, so it fails the message here.
        const rnp_result_t status = rnp_op_verify_signature_get_status(signature);
        if (status != RNP_SUCCESS) {
            qCCritical(lcSignatureVerifier).nospace() << "Signature invalid, error=" << rnp_result_to_string(status);
            return false;
        }
        rnp_key_handle_t key = nullptr;
        if (rnp_op_verify_signature_get_key(signature, &key) != RNP_SUCCESS || !key) {
            qCCritical(lcSignatureVerifier) << "Signature by an unknown key";
            return false;
        }
        // The handle is released before the result is examined, so the return below cannot leak
        // it.
        const auto fingerprint = primaryFingerprint(key);
        rnp_key_handle_destroy(key);
        // Fingerprints are hex text, so upper and lower case mean the same key.
        if (!fingerprint || fingerprint->compare(pinned, Qt::CaseInsensitive) != 0) {
            qCCritical(lcSignatureVerifier) << "Signature not made by the update-signing key";
            return false;
        }
    }
    return true;
}

} // namespace

SignatureVerifier::SignatureVerifier(const QByteArray& publicKey)
    : m_publicKey(publicKey)
{
}

// A valid message that embeds no bytes also returns an empty array, so callers cannot tell it from
// a failure and should treat empty as not verified.
QByteArray SignatureVerifier::verifyAndGetEmbeddedData(const QByteArray& signedMessage) const
{
    VerifyResources r;
    rnp_result_t result = rnp_ffi_create(&r.ffi, "GPG", "GPG");
    if (result != RNP_SUCCESS) {
        qCDebug(lcSignatureVerifier).nospace() << "rnp_ffi_create failed, error=" << rnp_result_to_string(result);
        return QByteArray();
    }
    qCDebug(lcSignatureVerifier) << "RNP initialized";

    // RNP reads the member's bytes in place, without a copy.
    result = rnp_input_from_memory(
        &r.keyInput, reinterpret_cast<const uint8_t*>(m_publicKey.constData()), size_t(m_publicKey.size()), false);
    if (result != RNP_SUCCESS) {
        qCDebug(lcSignatureVerifier).nospace()
            << "Failed to read public key from memory, error=" << rnp_result_to_string(result);
        return QByteArray();
    }
    qCDebug(lcSignatureVerifier) << "Public key input created";

    result = rnp_load_keys(r.ffi, "GPG", r.keyInput, RNP_LOAD_SAVE_PUBLIC_KEYS);
    if (result != RNP_SUCCESS) {
        qCDebug(lcSignatureVerifier).nospace() << "Failed to load public key, error=" << rnp_result_to_string(result);
        return QByteArray();
    }
    qCDebug(lcSignatureVerifier) << "Public key loaded";

    // Has to follow the key loading, since the pin is read back from the keys in this context.
    // Stopping here means the message is not even parsed without a usable pin.
    const auto pinned = pinnedFingerprint(r.ffi);
    if (!pinned) {
        qCCritical(lcSignatureVerifier) << "The update-signing key must be exactly one public key";
        return QByteArray();
    }

    result = rnp_input_from_memory(&r.messageInput, reinterpret_cast<const uint8_t*>(signedMessage.constData()),
        size_t(signedMessage.size()), false);
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureVerifier).nospace() << "Failed input data, error=" << rnp_result_to_string(result);
        return QByteArray();
    }
    qCDebug(lcSignatureVerifier) << "Data input succeeded";

    result = rnp_output_to_memory(&r.output, VerifiedOutputLimit);
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureVerifier).nospace() << "Failed to setup output, error=" << rnp_result_to_string(result);
        return QByteArray();
    }
    qCDebug(lcSignatureVerifier) << "Data output set up";

    result = rnp_op_verify_create(&r.operation, r.ffi, r.messageInput, r.output);
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureVerifier).nospace()
            << "Failed create verify operation, error=" << rnp_result_to_string(result);
        return QByteArray();
    }
    qCDebug(lcSignatureVerifier) << "Verify operation set up successfully";

    // Success here is not enough: it says nothing about whose key signed or whether all signatures
    // were good, so the check below decides.
    result = rnp_op_verify_execute(r.operation);
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureVerifier).nospace()
            << "Failed execute verify operation, error=" << rnp_result_to_string(result);
        return QByteArray();
    }
    if (!allSignaturesByPinnedKey(r.operation, *pinned)) {
        return QByteArray();
    }
    qCDebug(lcSignatureVerifier) << "Verify succeeded";

    uint8_t* buffer = nullptr;
    size_t length = 0;
    // The buffer stays with the output handle, so the bytes are copied into the result before that
    // handle is destroyed.
    result = rnp_output_memory_get_buf(r.output, &buffer, &length, false);
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureVerifier).nospace()
            << "Failed to get output data buffer, error=" << rnp_result_to_string(result);
        return QByteArray();
    }
    qCDebug(lcSignatureVerifier).nospace() << "outputLength=" << length;

    const QByteArray data(reinterpret_cast<const char*>(buffer), qsizetype(length));
    // The label says hash, but the line prints the whole embedded data as hex.
    qCDebug(lcSignatureVerifier).nospace() << "hash=" << data.toHex();
    return data;
}
