#pragma once

// The security package interface through which the HTTP client answers NTLM challenges, with the
// statuses, records and calls the client relies on. Plain C++ (the runtime uses it, no Qt). The
// Linux implementation speaks NTLM through GSSAPI with the gss-ntlmssp mechanism; the runtime finds
// these calls through its system table (module "secur32.dll"), so tests can put a scripted package
// in their place.

#include <cstdint>

using JQVSecStatus = int32_t;

inline constexpr JQVSecStatus JQV_SEC_E_OK = 0;
inline constexpr JQVSecStatus JQV_SEC_I_CONTINUE_NEEDED = 0x00090312;
inline constexpr JQVSecStatus JQV_SEC_I_COMPLETE_NEEDED = 0x00090313;
inline constexpr JQVSecStatus JQV_SEC_I_COMPLETE_AND_CONTINUE = 0x00090314;
inline constexpr JQVSecStatus JQV_SEC_E_INSUFFICIENT_MEMORY = int32_t(0x80090300);
inline constexpr JQVSecStatus JQV_SEC_E_INVALID_HANDLE = int32_t(0x80090301);
inline constexpr JQVSecStatus JQV_SEC_E_INTERNAL_ERROR = int32_t(0x80090304);
inline constexpr JQVSecStatus JQV_SEC_E_SECPKG_NOT_FOUND = int32_t(0x80090305);
inline constexpr JQVSecStatus JQV_SEC_E_INVALID_TOKEN = int32_t(0x80090308);
inline constexpr JQVSecStatus JQV_SEC_E_LOGON_DENIED = int32_t(0x8009030C);
inline constexpr JQVSecStatus JQV_SEC_E_NO_CREDENTIALS = int32_t(0x8009030E);
inline constexpr JQVSecStatus JQV_SEC_E_BUFFER_TOO_SMALL = int32_t(0x80090321);

inline bool JQVSecFailed(JQVSecStatus status)
{
    return status < 0;
}

inline constexpr uint32_t JQV_SECPKG_CRED_OUTBOUND = 2;
inline constexpr uint32_t JQV_SECURITY_NATIVE_DREP = 0x10;
inline constexpr uint32_t JQV_SEC_WINNT_AUTH_IDENTITY_UNICODE = 2;
inline constexpr uint32_t JQV_SECBUFFER_VERSION = 0;
inline constexpr uint32_t JQV_SECBUFFER_TOKEN = 2;

struct JQVSecPkgInfo
{
    uint32_t capabilities;
    uint16_t version;
    uint16_t rpcId;
    uint32_t maxToken;
    const char* name;
    const char* comment;
};

struct JQVSecHandle
{
    uintptr_t lower;
    uintptr_t upper;
};

// Wide texts with their lengths in characters (no terminator counted).
struct JQVSecAuthIdentity
{
    const char16_t* user;
    uint32_t userLength;
    const char16_t* domain;
    uint32_t domainLength;
    const char16_t* password;
    uint32_t passwordLength;
    uint32_t flags;
};

struct JQVSecBuffer
{
    uint32_t size;
    uint32_t type;
    void* data;
};

struct JQVSecBufferDesc
{
    uint32_t version;
    uint32_t count;
    JQVSecBuffer* buffers;
};

using JQVFnQuerySecurityPackageInfoA = JQVSecStatus (*)(const char* package, JQVSecPkgInfo** info);
using JQVFnFreeContextBuffer = JQVSecStatus (*)(void* buffer);
using JQVFnAcquireCredentialsHandleA = JQVSecStatus (*)(const char* principal, const char* package,
    uint32_t credentialUse, void* logonId, void* authData, void* getKeyFn, void* getKeyArgument,
    JQVSecHandle* credential, int64_t* expiry);
using JQVFnInitializeSecurityContextA = JQVSecStatus (*)(JQVSecHandle* credential, JQVSecHandle* context,
    const char* target, uint32_t requirements, uint32_t reserved1, uint32_t dataRepresentation,
    JQVSecBufferDesc* input, uint32_t reserved2, JQVSecHandle* newContext, JQVSecBufferDesc* output,
    uint32_t* attributes, int64_t* expiry);
using JQVFnCompleteAuthToken = JQVSecStatus (*)(JQVSecHandle* context, JQVSecBufferDesc* token);
using JQVFnDeleteSecurityContext = JQVSecStatus (*)(JQVSecHandle* context);
using JQVFnFreeCredentialsHandle = JQVSecStatus (*)(JQVSecHandle* credential);

// The largest NTLM token the package produces or accepts.
inline constexpr uint32_t JQV_NTLM_MAX_TOKEN = 12000;

// The Linux implementations. Only the package "NTLM" exists, and only when GSSAPI offers the NTLM
// mechanism; otherwise JQV_SEC_E_SECPKG_NOT_FOUND.
JQVSecStatus JQVSecQuerySecurityPackageInfoA(const char* package, JQVSecPkgInfo** info);
JQVSecStatus JQVSecFreeContextBuffer(void* buffer);
JQVSecStatus JQVSecAcquireCredentialsHandleA(const char* principal, const char* package, uint32_t credentialUse,
    void* logonId, void* authData, void* getKeyFn, void* getKeyArgument, JQVSecHandle* credential, int64_t* expiry);
JQVSecStatus JQVSecInitializeSecurityContextA(JQVSecHandle* credential, JQVSecHandle* context, const char* target,
    uint32_t requirements, uint32_t reserved1, uint32_t dataRepresentation, JQVSecBufferDesc* input,
    uint32_t reserved2, JQVSecHandle* newContext, JQVSecBufferDesc* output, uint32_t* attributes, int64_t* expiry);
JQVSecStatus JQVSecCompleteAuthToken(JQVSecHandle* context, JQVSecBufferDesc* token);
JQVSecStatus JQVSecDeleteSecurityContext(JQVSecHandle* context);
JQVSecStatus JQVSecFreeCredentialsHandle(JQVSecHandle* credential);
