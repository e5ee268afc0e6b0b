// The HTTP query's answers to authentication challenges: challenge reading, the bounded
// authentication loop, the Basic leg and the NTLM exchange through the security package.

#include "runtime/cjqvinetproxy.h"
#include "runtime/cjqvplainhttpquery.h"
#include "runtime/ijqvhttpcredentials.h"
#include "runtime/jqvencoding.h"
#include "runtime/jqvhttptext.h"
#include "runtime/jqvsystemtable.h"

#include "platform/securitypackage.h"

#include <cstring>
#include <memory>

using namespace jqvhttp;

namespace {
// Each party gets a few rounds per request: a provider that repeats refused credentials must not
// keep the request going for ever.
constexpr int kMaxAuthRounds = 3;
// These numbers are also what the credential providers receive; 0 stays free for "no usable scheme
// offered".
constexpr int32_t kSchemeBasic = 1;
constexpr int32_t kSchemeNtlm = 2;

// Gives a function of the security package from the system table. Null comes back when the library
// cannot be loaded, so callers test the result first. The cast is unchecked: Fn has to match the
// member's real signature.
template <class Fn> Fn secEntry(void* JQVSystemTable::*entry)
{
    if (!JQVLoadSecur32())
        return nullptr;
    return reinterpret_cast<Fn>(JQVGetSystemTable()->*entry);
}

// Tells whether the package expects another token from the other side. JQV_SEC_I_COMPLETE_NEEDED
// is left out: such a token must be completed before sending, but no answer to it is expected.
bool continues(JQVSecStatus status)
{
    return status == JQV_SEC_I_CONTINUE_NEEDED || status == JQV_SEC_I_COMPLETE_AND_CONTINUE;
}
} // namespace

// Walks one header value scheme by scheme. The value must point into m_responseHeaders, as token
// positions are kept relative to that string. In Basic realm="a b", NTLM the first word ends at 5,
// the quoted text is stepped over whole, and the blank at 18 leads to NTLM at 19.
void CJQVPlainHTTPQuery::ReadChallenges(const char* value, size_t length)
{
    const size_t base = size_t(value - JQVStrCStrA(&m_responseHeaders));
    size_t pos = 0;
    while (pos < length) {
        const char* blank = static_cast<const char*>(std::memchr(value + pos, ' ', length - pos));
        const size_t wordEnd = blank ? size_t(blank - value) : length;
        if (wordEnd == pos)
            return;
        const size_t after = wordEnd < length ? wordEnd + 1 : length;
        const size_t next = ParseChallenge(value + pos, wordEnd - pos, base + after, base + length);
        // A result other than 0 is a position in m_responseHeaders; taking base off makes it an
        // index into value again. For NTLM that is the end, so the loop stops.
        if (next != 0) {
            pos = next - base;
        } else {
            // Skip the scheme's parameters up to a blank that starts the next scheme.
            pos = after;
            while (pos < length && value[pos] != ' ') {
                size_t at = pos;
                while (at < length && value[at] != '=' && value[at] != ' ')
                    ++at;
                if (at >= length)
                    return;
                if (value[at] == ' ') {
                    pos = at + 1;
                    continue;
                }
                pos = at + 1;
                if (pos < length && value[pos] == '"') {
                    const char* quote = static_cast<const char*>(std::memchr(value + pos + 1, '"', length - pos - 1));
                    if (!quote)
                        return;
                    pos = size_t(quote - value) + 1;
                } else {
                    while (pos < length && value[pos] != ',' && value[pos] != ' ')
                        ++pos;
                }
                if (pos >= length)
                    return;
                // Text directly after a comma is another parameter of the same scheme; a blank
                // there ends the inner loop, and the next word is read as a scheme.
                if (value[pos] == ',')
                    ++pos;
            }
        }
        if (pos < length && value[pos] == ' ')
            ++pos;
    }
}

// Returns where reading goes on, or 0 when ReadChallenges has to skip the parameters itself. For
// NTLM the rest of the value is the token; a bare NTLM gives length 0 but still counts as offered.
size_t CJQVPlainHTTPQuery::ParseChallenge(const char* word, size_t wordLength, size_t position, size_t end)
{
    if (valueIs(word, wordLength, "Basic")) {
        m_basicOffered = true;
        return 0;
    }
    if (valueIs(word, wordLength, "NTLM")) {
        m_ntlmTokenOffset = position;
        m_ntlmTokenLength = end - position;
        return end;
    }
    return 0;
}

// NTLM wins when both are offered. Its offset can double as the mark because a position comes
// after at least the scheme word and so is above 0.
int32_t CJQVPlainHTTPQuery::ChooseAuthScheme()
{
    if (m_ntlmTokenOffset != 0)
        return kSchemeNtlm;
    return m_basicOffered ? kSchemeBasic : 0;
}

void CJQVPlainHTTPQuery::Authenticate(int32_t scheme, CJQVStream* body, uint64_t bodyLength, CJQVStream* response,
    const char* contentType, int32_t method)
{
    if (scheme == kSchemeBasic)
        AuthenticateBasic(body, bodyLength, response, contentType, method);
    else if (scheme == kSchemeNtlm)
        AuthenticateNtlm(body, bodyLength, response, contentType, method);
}

// Each pass picks party and scheme, puts that party's credentials in m_authUser and
// m_authPassword, has Authenticate repeat the request, and clears them again. Proxy and server are
// counted apart: each gets three answers, and its fourth challenge stays as the result.
void CJQVPlainHTTPQuery::RunAuthLoop(
    CJQVStream* body, uint64_t bodyLength, CJQVStream* response, const char* contentType)
{
    // Cutting m_extraHeaders back to this length after a round keeps one party's credential out of
    // the next request.
    const size_t headersLength = lengthOf(m_extraHeaders);
    int rounds[2] = { 0, 0 };
    while (m_authRequired) {
        const int32_t scheme = ChooseAuthScheme();
        if (scheme == 0)
            break;
        const bool proxy = m_proxyAuthRequired;
        // A body that cannot be sent again leaves the challenge as the result.
        if (++rounds[proxy] > kMaxAuthRounds || !RewindBody(body))
            break;
        if (proxy) {
            if (!m_proxy
                || !m_proxy->GetCredentials(
                    scheme, JQVStrCStrA(&m_connectHost), m_connectPort, &m_authUser, &m_authPassword)) {
                m_status = 407;
                break;
            }
            m_authHeaderName = "Proxy-Authorization";
        } else {
            OwnedA origin { Origin() };
            // Credentials first sent to one origin are not handed to another: there the provider is asked.
            if (m_credentialsPresent && m_credentialsOrigin
                && (lengthOf(m_credentialsOrigin) != origin.size()
                    || std::memcmp(JQVStrCStrA(&m_credentialsOrigin), origin.c(), origin.size()) != 0))
                m_credentialsPresent = false;
            if (!m_credentialsPresent) {
                wipe(&m_password);
                m_password = JQVStrTruncateW(m_password, 0);
                OwnedA host { m_url.GetHost() };
                if (!m_credentialsProvider
                    || !m_credentialsProvider->QueryCredentials(
                        this, scheme, host.s, m_url.GetPortOrDefault(), &m_user, &m_password))
                    break;
                m_credentialsPresent = true;
            }
            m_credentialsOrigin = JQVStrCopyA(m_credentialsOrigin, origin.s);
            m_authHeaderName = "Authorization";
            m_authUser = JQVStrCopyW(m_authUser, m_user);
            m_authPassword = JQVStrCopyW(m_authPassword, m_password);
        }
        Authenticate(scheme, body, bodyLength, response, contentType, m_method);
        wipe(&m_authPassword);
        drop(&m_authUser);
        drop(&m_authPassword);
        m_authHeaderName = nullptr;
        m_extraHeaders = JQVStrTruncateA(m_extraHeaders, headersLength);
        if (CJQVStream::GetError() != 0)
            break;
        // The same party asking again has refused the credentials, so the next round must get
        // others. If the proxy was answered and now the server asks, the values differ and the
        // proxy's credentials stay.
        if (m_authRequired && m_proxyAuthRequired == proxy) {
            if (proxy)
                m_proxy->RejectCredentials(scheme, JQVStrCStrA(&m_connectHost), m_connectPort);
            else
                m_credentialsPresent = false;
        }
    }
}

// No token, an empty one and one too large all give 0, so AuthenticateNtlm needs one test for a
// challenge it cannot use.
size_t CJQVPlainHTTPQuery::DecodeNtlmToken(uint8_t* buffer, size_t size) const
{
    if (m_ntlmTokenOffset == 0 || m_ntlmTokenLength == 0)
        return 0;
    // A challenge larger than the buffer is refused whole: nothing is decoded past the buffer.
    const size_t decoded
        = JQVBase64DecodeA(buffer, size, JQVStrCStrA(&m_responseHeaders) + m_ntlmTokenOffset, m_ntlmTokenLength);
    return decoded <= size ? decoded : 0;
}

// Adds a whole header line; RunAuthLoop must have set m_authHeaderName. The start and end fields
// enclose the base64 text alone: with no other headers, "Authorization: Basic " takes 21
// characters, and the three bytes a:b become four characters from 21 up to 25.
void CJQVPlainHTTPQuery::AppendCredential(const char* scheme, const void* bytes, size_t count)
{
    JQVStrAppendFormatA(&m_extraHeaders, "%s: %s ", m_authHeaderName, scheme);
    m_credentialStart = lengthOf(m_extraHeaders);
    m_extraHeaders = JQVStrAppendBase64A(m_extraHeaders, bytes, count, false);
    m_credentialEnd = lengthOf(m_extraHeaders);
    JQVStrAppendFormatA(&m_extraHeaders, "\r\n");
}

void CJQVPlainHTTPQuery::AuthenticateBasic(
    CJQVStream* body, uint64_t bodyLength, CJQVStream* response, const char* contentType, int32_t method)
{
    OwnedA credential { nullptr };
    JQVStrFormatA(&credential.s, "%#S:%#S", JQVStrCStrW(&m_authUser), JQVStrCStrW(&m_authPassword));
    AppendCredential("Basic", credential.c(), credential.size());
    // The joined plain text is not needed once it is encoded, so it is wiped before the request
    // runs.
    wipe(&credential.s);
    m_method = method;
    RunRequest(body, bodyLength, response, contentType, true);
    m_credentialStart = m_credentialEnd = 0;
}

namespace {
// The handles and buffers of one NTLM exchange, given back in every case.
struct NtlmState
{
    JQVSecHandle credential {};
    JQVSecHandle context {};
    bool haveCredential = false;
    bool haveContext = false;
    uint32_t maxToken = 0;
    std::unique_ptr<uint8_t[]> output;
    std::unique_ptr<uint8_t[]> input;
    JQVSecBuffer outBuffer {};
    JQVSecBufferDesc outDesc {};

    // Has to run before each call that produces a token: the package replaces the size with the
    // length it wrote, and the next call would be offered only that much room.
    void resetOutput()
    {
        outBuffer = { maxToken, JQV_SECBUFFER_TOKEN, output.get() };
        outDesc = { JQV_SECBUFFER_VERSION, 1, &outBuffer };
    }
};
} // namespace

// Gets a credential handle for the user, then sends a token and feeds the answer back to the
// package until the request succeeds or no further step is possible. Usually that takes two
// requests, the second carrying the reply to the challenge.
void CJQVPlainHTTPQuery::AuthenticateNtlm(
    CJQVStream* body, uint64_t bodyLength, CJQVStream* response, const char* contentType, int32_t method)
{
    // "DOMAIN\user" or "user@DOMAIN".
    const char16_t* whole = JQVStrCStrW(&m_authUser);
    const size_t wholeLength = lengthOf(m_authUser);
    const char16_t* user = whole;
    size_t userLength = wholeLength;
    const char16_t* domain = nullptr;
    size_t domainLength = 0;
    for (size_t i = 0; i < wholeLength; ++i) {
        if (whole[i] == u'\\') {
            domain = whole;
            domainLength = i;
            user = whole + i + 1;
            userLength = wholeLength - i - 1;
            break;
        }
        if (whole[i] == u'@') {
            userLength = i;
            domain = whole + i + 1;
            domainLength = wholeLength - i - 1;
            break;
        }
    }

    auto queryInfo = secEntry<JQVFnQuerySecurityPackageInfoA>(&JQVSystemTable::QuerySecurityPackageInfoA);
    auto freeBuffer = secEntry<JQVFnFreeContextBuffer>(&JQVSystemTable::FreeContextBuffer);
    auto acquire = secEntry<JQVFnAcquireCredentialsHandleA>(&JQVSystemTable::AcquireCredentialsHandleA);
    auto initialize = secEntry<JQVFnInitializeSecurityContextA>(&JQVSystemTable::InitializeSecurityContextA);
    auto complete = secEntry<JQVFnCompleteAuthToken>(&JQVSystemTable::CompleteAuthToken);
    auto deleteContext = secEntry<JQVFnDeleteSecurityContext>(&JQVSystemTable::DeleteSecurityContext);
    auto freeCredential = secEntry<JQVFnFreeCredentialsHandle>(&JQVSystemTable::FreeCredentialsHandle);

    NtlmState state;
    JQVSecPkgInfo* info = nullptr;
    JQVSecStatus status = queryInfo ? queryInfo("NTLM", &info) : JQV_SEC_E_SECPKG_NOT_FOUND;
    if (JQVSecFailed(status) || !info || info->maxToken == 0) {
        StoreError(JQV_E_UNEXPECTED);
        Log(JQV_LOG_ERROR, u"Failed to query NTLM package info: errorcode=%08x", unsigned(status));
        if (info && freeBuffer)
            freeBuffer(info);
        return;
    }
    state.maxToken = info->maxToken;
    if (freeBuffer)
        freeBuffer(info);
    // Checked before a handle exists, so that whatever is acquired can be released. The complete
    // function is not required here: it matters only if the package asks for it.
    if (!acquire || !initialize || !deleteContext || !freeCredential) {
        StoreError(JQV_E_UNEXPECTED);
        Log(JQV_LOG_ERROR, u"Failed to prepare NTLM credentials: errorcode=%08x", unsigned(JQV_SEC_E_SECPKG_NOT_FOUND));
        return;
    }

    // Lengths are needed because a domain in front of a backslash has no terminator of its own; an
    // empty part goes in as null with length 0.
    JQVSecAuthIdentity identity { userLength ? user : nullptr, uint32_t(userLength), domainLength ? domain : nullptr,
        uint32_t(domainLength), lengthOf(m_authPassword) ? JQVStrCStrW(&m_authPassword) : nullptr,
        uint32_t(lengthOf(m_authPassword)), JQV_SEC_WINNT_AUTH_IDENTITY_UNICODE };
    int64_t expiry = 0;
    status = acquire(nullptr, "NTLM", JQV_SECPKG_CRED_OUTBOUND, nullptr, &identity, nullptr, nullptr,
        &state.credential, &expiry);
    if (JQVSecFailed(status)) {
        StoreError(JQV_E_UNEXPECTED);
        Log(JQV_LOG_ERROR, u"Failed to prepare NTLM credentials: errorcode=%08x", unsigned(status));
        return;
    }
    state.haveCredential = true;
    state.output.reset(new uint8_t[state.maxToken]);
    state.input.reset(new uint8_t[state.maxToken]);
    state.resetOutput();
    uint32_t attributes = 0;
    // The service at the party being answered: the proxy or the server.
    OwnedA target { nullptr };
    OwnedA host { m_url.GetHost() };
    JQVStrFormatA(&target.s, "HTTP@%s", m_proxyAuthRequired ? JQVStrCStrA(&m_connectHost) : host.c());
    // The first call has neither context nor input and produces the opening token. Only if it
    // succeeds is there a context to delete at the end.
    status = initialize(&state.credential, nullptr, target.c(), 0, 0, JQV_SECURITY_NATIVE_DREP, nullptr, 0,
        &state.context, &state.outDesc, &attributes, &expiry);
    state.haveContext = !JQVSecFailed(status);
    for (;;) {
        if (!JQVSecFailed(status)
            && (status == JQV_SEC_I_COMPLETE_NEEDED || status == JQV_SEC_I_COMPLETE_AND_CONTINUE)) {
            // The package may have to finish a token before it goes out; without that function the
            // exchange fails instead of sending it incomplete.
            const JQVSecStatus completed = complete ? complete(&state.context, &state.outDesc) : JQV_SEC_E_INTERNAL_ERROR;
            if (JQVSecFailed(completed))
                status = completed;
        }
        if (JQVSecFailed(status)) {
            StoreError(JQV_E_UNEXPECTED);
            Log(JQV_LOG_ERROR, u"Failed to negotiate NTLM token: errorcode=%08x", unsigned(status));
            break;
        }
        // An earlier leg may have read the body, so it must be back at its start before each
        // sending.
        if (!RewindBody(body))
            break;
        const size_t headersLength = lengthOf(m_extraHeaders);
        AppendCredential("NTLM", state.output.get(), state.outBuffer.size);
        Log(JQV_LOG_DEBUG, u"Sending NTLM authentication response.");
        m_method = method;
        m_ntlmLeg = true;
        RunRequest(body, bodyLength, response, contentType, true);
        m_ntlmLeg = false;
        m_extraHeaders = JQVStrTruncateA(m_extraHeaders, headersLength);
        m_credentialStart = m_credentialEnd = 0;
        if (m_status == 200) {
            Log(JQV_LOG_INFO, u"NTLM authentication OK.");
            break;
        }
        // A status such as 302 ends the exchange without an error. From 400 on it continues only
        // while the package expects an answer; after its last token, such a status means refusal.
        if (m_status < 400 || !continues(status)) {
            if (m_status >= 400)
                Log(JQV_LOG_ERROR, u"NTLM proxy authentication failed: HTTP errorcode=%u", unsigned(m_status));
            break;
        }
        const size_t decoded = DecodeNtlmToken(state.input.get(), state.maxToken);
        if (decoded == 0) {
            StoreError(JQV_E_UNEXPECTED);
            Log(JQV_LOG_ERROR, u"Invalid NTLM challenge.");
            break;
        }
        Log(JQV_LOG_DEBUG, u"Received NTLM authentication response, should continue authentication.");
        JQVSecBuffer inBuffer { uint32_t(decoded), JQV_SECBUFFER_TOKEN, state.input.get() };
        JQVSecBufferDesc inDesc { JQV_SECBUFFER_VERSION, 1, &inBuffer };
        state.resetOutput();
        status = initialize(&state.credential, &state.context, target.c(), 0, 0, JQV_SECURITY_NATIVE_DREP, &inDesc, 0,
            &state.context, &state.outDesc, &attributes, &expiry);
    }
    // The flag stays set when a later call fails, so the context from the first one is still
    // deleted, and before the credential it was made with.
    if (state.haveContext)
        deleteContext(&state.context);
    freeCredential(&state.credential);
    Log(JQV_LOG_INFO, u"NTLM authentication finished.");
}
