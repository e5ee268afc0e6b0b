/*
 * Signs a byte array with RNP and returns the binary OpenPGP message that contains it. One call to
 * sign() builds everything it needs: it loads the secret keyring, sets the password callback,
 * prepares the input, output and sign operation, picks the key and executes. The object itself
 * keeps just the keyring path, so no RNP state passes from one call to the next. Each step needs
 * the handles made before it, and a failure at one of them is logged and gives nullopt, while
 * SignResources releases what exists by then.
 */
#include "updater/signaturegenerator.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <cstring>
#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

Q_LOGGING_CATEGORY(lcSignatureGenerator, "SignatureGenerator")

namespace {

// Upper bound in bytes for the whole signed message. The message embeds the data, so data,
// signature and packet headers must fit into it together; this suits short data such as a hash,
// not files.
constexpr size_t SignatureOutputLimit = 1024;

const char* resultText(rnp_result_t result)
{
    return rnp_result_to_string(result);
}

// RNP calls this when it needs the password of a protected key. The context is the QString that
// sign() registered, so that string must still exist at that moment. Returning false tells RNP
// that there is no password.
bool passwordProvider(rnp_ffi_t, void* context, rnp_key_handle_t, const char*, char buffer[], size_t bufferLength)
{
    qCDebug(lcSignatureGenerator) << "Keyring password provided from Context";
    const QByteArray password = static_cast<const QString*>(context)->toUtf8();
    // The terminating zero needs room too: a password of 8 UTF-8 bytes needs a buffer of at least
    // 9. One that is too long is refused, not cut.
    if (size_t(password.size()) + 1 > bufferLength) {
        return false;
    }
    // The extra byte copied is the terminator that QByteArray keeps behind its data.
    std::memcpy(buffer, password.constData(), size_t(password.size()) + 1);
    return true;
}

// Releases what one sign call created, in the documented order.
struct SignResources
{
    rnp_ffi_t ffi = nullptr;
    rnp_input_t keyringInput = nullptr;
    rnp_input_t dataInput = nullptr;
    rnp_output_t output = nullptr;
    rnp_op_sign_t operation = nullptr;
    rnp_key_handle_t key = nullptr;

    // Runs on every return from sign(). After an early return the handles of later steps are still
    // null and are passed on as such. The operation goes before the output and input it uses, and
    // the ffi object goes last because the others were created from it or work with it.
    ~SignResources()
    {
        rnp_key_handle_destroy(key);
        rnp_op_sign_destroy(operation);
        rnp_output_destroy(output);
        rnp_input_destroy(dataInput);
        rnp_input_destroy(keyringInput);
        rnp_ffi_destroy(ffi);
    }
};

} // namespace

SignatureGenerator::SignatureGenerator(const QString& keyringPath)
    : m_keyringPath(keyringPath)
{
}

std::optional<QByteArray> SignatureGenerator::sign(
    const QByteArray& data, const QString& keyId, const QString& password, qint64 expirationSeconds) const
{
    SignResources r;
    // The provider reads the password through this copy for the whole call.
    const QString passwordCopy = password;

    rnp_result_t result = rnp_ffi_create(&r.ffi, "GPG", "GPG");
    if (result != RNP_SUCCESS) {
        qCDebug(lcSignatureGenerator).nospace() << "rnp_ffi_create failed, error=" << resultText(result);
        return std::nullopt;
    }
    qCDebug(lcSignatureGenerator) << "RNP initialized";

    result = rnp_input_from_path(&r.keyringInput, m_keyringPath.toUtf8().constData());
    if (result != RNP_SUCCESS) {
        qCDebug(lcSignatureGenerator).nospace() << "keyFile read failed, error=" << resultText(result);
        return std::nullopt;
    }
    qCDebug(lcSignatureGenerator) << "Key path set up";

    // Loads secret keys alone; the key looked up further down must be among them.
    result = rnp_load_keys(r.ffi, "GPG", r.keyringInput, RNP_LOAD_SAVE_SECRET_KEYS);
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureGenerator).nospace() << "Failed to load GPG keys, error=" << resultText(result);
        return std::nullopt;
    }
    qCDebug(lcSignatureGenerator) << "Key loaded";

    // The cast is needed because the callback context is a plain void pointer; passwordProvider
    // only reads the string.
    rnp_ffi_set_pass_provider(r.ffi, passwordProvider, const_cast<QString*>(&passwordCopy));

    // The last argument tells RNP not to copy, so the caller's array must stay unchanged until the
    // operation has run.
    result = rnp_input_from_memory(
        &r.dataInput, reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), false);
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureGenerator).nospace() << "Failed input data, error=" << resultText(result);
        return std::nullopt;
    }
    qCDebug(lcSignatureGenerator) << "Data input succeeded";

    result = rnp_output_to_memory(&r.output, SignatureOutputLimit);
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureGenerator).nospace() << "Failed to setup output, error=" << resultText(result);
        return std::nullopt;
    }
    qCDebug(lcSignatureGenerator) << "Data output set up";

    result = rnp_op_sign_create(&r.operation, r.ffi, r.dataInput, r.output);
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureGenerator).nospace() << "Failed to setup sign operation, error=" << resultText(result);
        return std::nullopt;
    }
    qCDebug(lcSignatureGenerator) << "Sign operation set up successfully";

    // OpenPGP stores the creation time as 32-bit seconds since 1970, which ends in 2106. Without
    // the check the cast below would wrap to an early date.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now > qint64(4294967295LL)) {
        qCCritical(lcSignatureGenerator) << "Creation time doesn't fit into 32-bit unsigned timestamp";
        return std::nullopt;
    }
    result = rnp_op_sign_set_creation_time(r.operation, uint32_t(now));
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureGenerator).nospace() << "Failed to set creation time, error=" << resultText(result);
        return std::nullopt;
    }

    // This is a lifetime counted from the creation time, not a date: 86400 means one day. The
    // bound itself is refused, so 4294967294 is the largest value that passes.
    if (expirationSeconds >= qint64(4294967295LL)) {
        qCCritical(lcSignatureGenerator) << "Expiration time doesn't fit into 32-bit unsigned timestamp";
        return std::nullopt;
    }
    // RNP reads zero as "never expires", so it has to be caught before it reaches the operation.
    if (expirationSeconds == 0) {
        qCCritical(lcSignatureGenerator) << "Non-expiring signatures are forbidden";
        return std::nullopt;
    }
    result = rnp_op_sign_set_expiration_time(r.operation, uint32_t(quint64(expirationSeconds) & 0xffffffffULL));
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureGenerator).nospace() << "Failed to set expiration time, error=" << resultText(result);
        return std::nullopt;
    }
    qCDebug(lcSignatureGenerator).nospace() << "expirationTimeSeconds=" << expirationSeconds;

    result = rnp_op_sign_set_hash(r.operation, "SHA256");
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureGenerator).nospace() << "Failed to set hash algorithm, error=" << resultText(result);
        return std::nullopt;
    }
    result = rnp_op_sign_set_compression(r.operation, "Uncompressed", 0);
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureGenerator).nospace()
            << "Failed to set compression algorithm, error=" << resultText(result);
        return std::nullopt;
    }

    // A lookup without a match can succeed and leave the handle null, so both are checked. The log
    // line may then show a success text next to a null key.
    result = rnp_locate_key(r.ffi, "keyid", keyId.toLatin1().constData(), &r.key);
    if (result != RNP_SUCCESS || !r.key) {
        qCCritical(lcSignatureGenerator).nospace()
            << "Failed to locate key, error=" << resultText(result) << ", key=" << static_cast<const void*>(r.key);
        return std::nullopt;
    }
    qCDebug(lcSignatureGenerator) << "Signature key located, key=" << static_cast<const void*>(r.key);

    // With no per-signature handle requested, the signature uses the hash and times set on the
    // operation above.
    result = rnp_op_sign_add_signature(r.operation, r.key, nullptr);
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureGenerator).nospace()
            << "Failed add signature to sign operation, error=" << resultText(result);
        return std::nullopt;
    }
    qCDebug(lcSignatureGenerator) << "Signature added to sign operation";

    // The signing happens here, and so does the password request if the key is locked.
    result = rnp_op_sign_execute(r.operation);
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureGenerator).nospace() << "Failed to execute sign operation, error=" << resultText(result);
        return std::nullopt;
    }
    qCDebug(lcSignatureGenerator) << "Sign operation succeeded";

    uint8_t* buffer = nullptr;
    size_t length = 0;
    // Without a copy the buffer still belongs to the output handle, which is destroyed when this
    // method returns.
    result = rnp_output_memory_get_buf(r.output, &buffer, &length, false);
    if (result != RNP_SUCCESS) {
        qCCritical(lcSignatureGenerator).nospace() << "Failed to get output data buffer, error=" << resultText(result);
        return std::nullopt;
    }
    qCDebug(lcSignatureGenerator).nospace() << "outputLength=" << length;

    // This constructor makes a deep copy, so the result outlives the RNP output.
    const QByteArray signature(reinterpret_cast<const char*>(buffer), qsizetype(length));
    qCDebug(lcSignatureGenerator).nospace() << "signature=" << signature.toHex();
    return signature;
}
