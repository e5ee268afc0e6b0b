/*
 * Carries an SSPI-style interface on GSSAPI, with NTLM as the one package it accepts. A caller
 * acquires a credential from user, domain and password, then passes it to the context call once
 * per token round until the result no longer asks to continue. Both kinds of handle keep a raw
 * GSSAPI pointer in their lower half, so the caller owns the object behind it and must give it to
 * the matching delete or free call.
 */
#include "platform/securitypackage.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>
#include <gssapi/gssapi_ntlmssp.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The cast is needed because the descriptor's element pointer is not const.
gss_OID_desc g_ntlmOid = { GSS_NTLMSSP_OID_LENGTH, const_cast<char*>(GSS_NTLMSSP_OID_STRING) };

// Asks GSSAPI on each call instead of remembering the answer, and counts a failed lookup as
// absent.
bool ntlmMechanismPresent()
{
    OM_uint32 minor = 0;
    gss_OID_set mechs = GSS_C_NO_OID_SET;
    if (GSS_ERROR(gss_indicate_mechs(&minor, &mechs)))
        return false;
    int present = 0;
    gss_test_oid_set_member(&minor, &g_ntlmOid, mechs, &present);
    gss_release_oid_set(&minor, &mechs);
    return present != 0;
}

// The comparison is exact: "ntlm" in lower case is refused, and so is a null name.
bool isNtlm(const char* package)
{
    return package && std::strcmp(package, "NTLM") == 0;
}

// length counts UTF-16 units, not bytes, and no terminator is needed. Text already in out stays in
// front.
void appendUtf8(std::string* out, const char16_t* text, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t c = text[i];
        // A high surrogate joins the low one after it, and ++i consumes that second unit: D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The i + 1 < length test keeps the
        // look-ahead inside the text. A surrogate without its partner becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        // The ranges pick one to four bytes, with six bits in each continuation byte: U+00E9
        // becomes C3 A9 and U+1F600 becomes F0 9F 98 80.
        if (c < 0x80) {
            out->push_back(char(c));
        } else if (c < 0x800) {
            out->push_back(char(0xC0 | (c >> 6)));
            out->push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out->push_back(char(0xE0 | (c >> 12)));
            out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(char(0x80 | (c & 0x3F)));
        } else {
            out->push_back(char(0xF0 | (c >> 18)));
            out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

// Zeroes a password copy before its memory goes back.
void wipe(std::string* text)
{
    // volatile keeps the compiler from dropping writes to memory that is not read again.
    volatile char* p = text->data();
    for (size_t i = 0; i < text->size(); ++i)
        p[i] = 0;
}

// Meant for a status that GSS_ERROR has flagged, since a success value would also reach the
// default branch. GSS_ROUTINE_ERROR strips the calling-error bits, so a pure calling error comes
// out as an internal error.
JQVSecStatus fromGss(OM_uint32 major)
{
    switch (GSS_ROUTINE_ERROR(major)) {
    case GSS_S_BAD_MECH:
        return JQV_SEC_E_SECPKG_NOT_FOUND;
    case GSS_S_DEFECTIVE_TOKEN:
    case GSS_S_BAD_SIG:
        return JQV_SEC_E_INVALID_TOKEN;
    case GSS_S_NO_CRED:
    case GSS_S_DEFECTIVE_CREDENTIAL:
    case GSS_S_CREDENTIALS_EXPIRED:
        return JQV_SEC_E_NO_CREDENTIALS;
    case GSS_S_NO_CONTEXT:
        return JQV_SEC_E_INVALID_HANDLE;
    default:
        return JQV_SEC_E_INTERNAL_ERROR;
    }
}

} // namespace

JQVSecStatus JQVSecQuerySecurityPackageInfoA(const char* package, JQVSecPkgInfo** info)
{
    if (!info)
        return JQV_SEC_E_INTERNAL_ERROR;
    *info = nullptr;
    if (!isNtlm(package) || !ntlmMechanismPresent())
        return JQV_SEC_E_SECPKG_NOT_FOUND;
    // calloc pairs with the std::free in JQVSecFreeContextBuffer. name and comment point at string
    // literals, so freeing the record alone is enough.
    auto* record = static_cast<JQVSecPkgInfo*>(std::calloc(1, sizeof(JQVSecPkgInfo)));
    if (!record)
        return JQV_SEC_E_INSUFFICIENT_MEMORY;
    record->version = 1;
    record->rpcId = 10;
    record->maxToken = JQV_NTLM_MAX_TOKEN;
    record->name = "NTLM";
    record->comment = "NTLM Security Package";
    *info = record;
    return JQV_SEC_E_OK;
}

JQVSecStatus JQVSecFreeContextBuffer(void* buffer)
{
    std::free(buffer);
    return JQV_SEC_E_OK;
}

// Accepts outbound use only, and writes the handle on success alone.
JQVSecStatus JQVSecAcquireCredentialsHandleA(const char*, const char* package, uint32_t credentialUse, void*,
    void* authData, void*, void*, JQVSecHandle* credential, int64_t* expiry)
{
    if (!credential || credentialUse != JQV_SECPKG_CRED_OUTBOUND)
        return JQV_SEC_E_INTERNAL_ERROR;
    if (!isNtlm(package) || !ntlmMechanismPresent())
        return JQV_SEC_E_SECPKG_NOT_FOUND;
    const auto* identity = static_cast<const JQVSecAuthIdentity*>(authData);
    // Without a user the mechanism has nothing to log on with; the system's own logon has no
    // counterpart here.
    if (!identity || !identity->user || identity->userLength == 0)
        return JQV_SEC_E_NO_CREDENTIALS;
    std::string name;
    if (identity->domain && identity->domainLength) {
        appendUtf8(&name, identity->domain, identity->domainLength);
        name.push_back('\\');
    }
    appendUtf8(&name, identity->user, identity->userLength);
    std::string password;
    // A null password is passed on as an empty one, not refused.
    if (identity->password)
        appendUtf8(&password, identity->password, identity->passwordLength);

    OM_uint32 minor = 0;
    gss_buffer_desc nameBuffer = { name.size(), name.data() };
    gss_name_t gssName = GSS_C_NO_NAME;
    OM_uint32 major = gss_import_name(&minor, &nameBuffer, GSS_C_NT_USER_NAME, &gssName);
    if (GSS_ERROR(major)) {
        wipe(&password);
        return fromGss(major);
    }
    // Limits the credential to NTLM. The set lives on the stack and points at a global, so it must
    // not go to gss_release_oid_set.
    gss_OID_set_desc mechs = { 1, &g_ntlmOid };
    gss_buffer_desc passwordBuffer = { password.size(), password.data() };
    gss_cred_id_t cred = GSS_C_NO_CREDENTIAL;
    major = gss_acquire_cred_with_password(
        &minor, gssName, &passwordBuffer, GSS_C_INDEFINITE, &mechs, GSS_C_INITIATE, &cred, nullptr, nullptr);
    // passwordBuffer points into this string, so the wipe has to wait for the credential call. It
    // stands before the error check so that both outcomes pass through it.
    wipe(&password);
    gss_release_name(&minor, &gssName);
    if (GSS_ERROR(major))
        return fromGss(major);
    credential->lower = reinterpret_cast<uintptr_t>(cred);
    credential->upper = 0;
    if (expiry)
        *expiry = INT64_MAX;
    return JQV_SEC_E_OK;
}

// Runs one round of the handshake. The first call passes a null context and may leave out input;
// later calls pass the stored context and the peer's token. Only the first buffer of input and of
// output is used.
JQVSecStatus JQVSecInitializeSecurityContextA(JQVSecHandle* credential, JQVSecHandle* context, const char* target,
    uint32_t, uint32_t, uint32_t, JQVSecBufferDesc* input, uint32_t, JQVSecHandle* newContext,
    JQVSecBufferDesc* output, uint32_t* attributes, int64_t* expiry)
{
    if (!credential || !newContext || !output || output->count < 1 || !output->buffers)
        return JQV_SEC_E_INTERNAL_ERROR;
    OM_uint32 minor = 0;
    // GSSAPI wants a target; without one the service on this host stands in (NTLM itself does not
    // depend on it).
    const char* service = target && *target ? target : "HTTP";
    gss_name_t targetName = GSS_C_NO_NAME;
    gss_buffer_desc targetBuffer = { std::strlen(service), const_cast<char*>(service) };
    if (GSS_ERROR(gss_import_name(&minor, &targetBuffer, GSS_C_NT_HOSTBASED_SERVICE, &targetName)))
        return JQV_SEC_E_INTERNAL_ERROR;
    // Read before newContext is written, so both may be the same handle.
    gss_ctx_id_t gssContext = context ? reinterpret_cast<gss_ctx_id_t>(context->lower) : GSS_C_NO_CONTEXT;
    gss_buffer_desc inToken = GSS_C_EMPTY_BUFFER;
    if (input && input->count >= 1 && input->buffers) {
        inToken.length = input->buffers[0].size;
        inToken.value = input->buffers[0].data;
    }
    gss_buffer_desc outToken = GSS_C_EMPTY_BUFFER;
    const OM_uint32 major = gss_init_sec_context(&minor, reinterpret_cast<gss_cred_id_t>(credential->lower),
        &gssContext, targetName, &g_ntlmOid, 0, GSS_C_INDEFINITE, GSS_C_NO_CHANNEL_BINDINGS, &inToken, nullptr,
        &outToken, nullptr, nullptr);
    gss_release_name(&minor, &targetName);
    // Stored before the error check, because the context may exist even when a round fails and the
    // caller must still be able to delete it.
    newContext->lower = reinterpret_cast<uintptr_t>(gssContext);
    newContext->upper = 0;
    if (GSS_ERROR(major)) {
        gss_release_buffer(&minor, &outToken);
        return fromGss(major);
    }
    JQVSecBuffer& out = output->buffers[0];
    // size is the capacity on entry and the token length on return.
    if (outToken.length > out.size) {
        gss_release_buffer(&minor, &outToken);
        return JQV_SEC_E_BUFFER_TOO_SMALL;
    }
    if (outToken.length)
        std::memcpy(out.data, outToken.value, outToken.length);
    out.size = uint32_t(outToken.length);
    gss_release_buffer(&minor, &outToken);
    if (attributes)
        *attributes = 0;
    if (expiry)
        *expiry = INT64_MAX;
    return (major & GSS_S_CONTINUE_NEEDED) ? JQV_SEC_I_CONTINUE_NEEDED : JQV_SEC_E_OK;
}

// GSSAPI hands out finished tokens: there is never anything to complete.
JQVSecStatus JQVSecCompleteAuthToken(JQVSecHandle* context, JQVSecBufferDesc*)
{
    return context ? JQV_SEC_E_OK : JQV_SEC_E_INVALID_HANDLE;
}

JQVSecStatus JQVSecDeleteSecurityContext(JQVSecHandle* context)
{
    if (!context)
        return JQV_SEC_E_INVALID_HANDLE;
    OM_uint32 minor = 0;
    auto gssContext = reinterpret_cast<gss_ctx_id_t>(context->lower);
    if (gssContext != GSS_C_NO_CONTEXT)
        gss_delete_sec_context(&minor, &gssContext, GSS_C_NO_BUFFER);
    // GSSAPI clears only the local copy of the pointer. Resetting lower makes a second delete a
    // no-op.
    context->lower = 0;
    return JQV_SEC_E_OK;
}

JQVSecStatus JQVSecFreeCredentialsHandle(JQVSecHandle* credential)
{
    if (!credential)
        return JQV_SEC_E_INVALID_HANDLE;
    OM_uint32 minor = 0;
    auto cred = reinterpret_cast<gss_cred_id_t>(credential->lower);
    if (cred != GSS_C_NO_CREDENTIAL)
        gss_release_cred(&minor, &cred);
    // As with contexts, a repeated call then finds nothing to release.
    credential->lower = 0;
    return JQV_SEC_E_OK;
}
