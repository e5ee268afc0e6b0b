#pragma once

// Error codes of the runtime. Failures are reported as a boolean result plus a code left in the
// thread's last-error value; runtime codes are 0x83FF0000 + n, anything else is a system code
// passed through unchanged.

#include <cstdint>

using JQVError = uint32_t;

inline constexpr JQVError JQV_E_UNKNOWN = 0x83FF0000;
inline constexpr JQVError JQV_E_INVALIDARG = 0x83FF0001;
inline constexpr JQVError JQV_E_NOTFOUND = 0x83FF0002;
inline constexpr JQVError JQV_E_UNEXPECTED = 0x83FF0003;
inline constexpr JQVError JQV_E_NOTIMPL = 0x83FF0004;
inline constexpr JQVError JQV_E_ACCESSDENIED = 0x83FF0005;
inline constexpr JQVError JQV_E_OUTOFMEMORY = 0x83FF0006;
inline constexpr JQVError JQV_E_TIMEOUT = 0x83FF0007;
inline constexpr JQVError JQV_E_ABANDONED = 0x83FF0008;
inline constexpr JQVError JQV_E_ALREADYINITIALIZED = 0x83FF0009;
inline constexpr JQVError JQV_E_NOTSUPPORTED = 0x83FF000A;
inline constexpr JQVError JQV_E_INUSE = 0x83FF000B;
inline constexpr JQVError JQV_E_DISKFULL = 0x83FF000C;
inline constexpr JQVError JQV_E_EXISTS = 0x83FF000D;
inline constexpr JQVError JQV_E_REBOOTREQUIRED = 0x83FF000E;
inline constexpr JQVError JQV_E_BUFFERTOOSMALL = 0x83FF000F;
inline constexpr JQVError JQV_E_TRUNCATED = 0x83FF0010;
inline constexpr JQVError JQV_E_STREAMCLOSED = 0x83FF0100;
inline constexpr JQVError JQV_E_STREAMABORTED = 0x83FF0101;
inline constexpr JQVError JQV_E_STREAMABORTEDBYPEER = 0x83FF0102;
inline constexpr JQVError JQV_E_NOFILTEREDSTREAM = 0x83FF0103;
inline constexpr JQVError JQV_E_STREAMSHUTDOWN = 0x83FF0104;
inline constexpr JQVError JQV_E_STREAMBUSY = 0x83FF0105;
inline constexpr JQVError JQV_E_HOSTNOTFOUND = 0x83FF0200;
inline constexpr JQVError JQV_E_ADDRESSINUSE = 0x83FF0201;
inline constexpr JQVError JQV_E_CONNECTIONREFUSED = 0x83FF0202;
inline constexpr JQVError JQV_E_SSLLIBRARY = 0x83FF0300;
inline constexpr JQVError JQV_E_SSLTRANSPORT = 0x83FF0301;
inline constexpr JQVError JQV_E_CERTNOTTRUSTED = 0x83FF0302;
inline constexpr JQVError JQV_E_CERTNAMEMISMATCH = 0x83FF0303;
inline constexpr JQVError JQV_E_DECRYPTFAILED = 0x83FF0304;
inline constexpr JQVError JQV_E_CERTSTATUS = 0x83FF0305;
inline constexpr JQVError JQV_E_BLOFFLINE = 0x83FF0400;
inline constexpr JQVError JQV_E_INVALIDCALL = 0x83FF0401;
inline constexpr JQVError JQV_E_DOSLOCKOUT = 0x83FF0402;
inline constexpr JQVError JQV_E_INVALIDREQUEST = 0x83FF0403;
inline constexpr JQVError JQV_E_INVALIDPARAMETER = 0x83FF0404;
inline constexpr JQVError JQV_E_QUEUEFULL = 0x83FF0405;
inline constexpr JQVError JQV_E_CALLTIMEOUT = 0x83FF0406;
inline constexpr JQVError JQV_E_CALLCANCELED = 0x83FF0407;
inline constexpr JQVError JQV_E_CALLFAILED = 0x83FF0408;
inline constexpr JQVError JQV_E_REQUESTTOOLONG = 0x83FF0409;
inline constexpr JQVError JQV_E_INVALIDDB = 0x83FF040A;
inline constexpr JQVError JQV_E_INVALIDQUEUE = 0x83FF040B;
inline constexpr JQVError JQV_E_TOOMANYROWS = 0x83FF040C;
inline constexpr JQVError JQV_E_SCREENGRABBER = 0x83FF0501;

// System codes that the runtime's own system layer reports (same values as on the system the
// runtime was first written for, so that callers and stored logs read alike).
inline constexpr JQVError JQV_ERROR_SUCCESS = 0;
inline constexpr JQVError JQV_ERROR_INVALID_HANDLE = 6;
inline constexpr JQVError JQV_ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr JQVError JQV_ERROR_INVALID_PARAMETER = 87;
inline constexpr JQVError JQV_ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr JQVError JQV_ERROR_MOD_NOT_FOUND = 126;
inline constexpr JQVError JQV_ERROR_PROC_NOT_FOUND = 127;
inline constexpr JQVError JQV_ERROR_MR_MID_NOT_FOUND = 317; // no message text for the code

// The code the recycle-bin operation reports when the user cancels it; it has no text.
inline constexpr JQVError JQV_E_CANCELLED_BY_USER = 0x83FF0012;

// One row of a message table; a table ends with a row of code 0.
struct JQVErrorMessage
{
    JQVError code;
    const char16_t* text;
};

inline constexpr uint32_t JQV_MAX_ERROR_TABLES = 256;

// Registers a further message table (meant for start-up); returns the slot used (1 to 255), or
// 256 when every slot is taken and the table is not used.
uint32_t JQVRegisterErrorTable(const JQVErrorMessage* table);
// The first text for the code, searching the tables in slot order; "An unknown error occurred."
// when no table knows it.
const char16_t* JQVLookupErrorMessage(JQVError code);
// Maps the common system codes to runtime codes; any other code is returned unchanged.
JQVError JQVErrorFromWin32(JQVError code);
JQVError JQVGetLastErrorCode();

// The text of a code followed by the code in parentheses, in a per-thread string that the next
// request on the thread overwrites. Null on threads the runtime did not start.
const char16_t* JQVGetErrorTextW(JQVError code);
const char* JQVGetErrorTextA(JQVError code);
const char16_t* JQVGetLastErrorTextW();
const char* JQVGetLastErrorTextA();

// Per-thread text storage: allocated by the runtime start-up, released by its shut-down.
bool JQVErrorInit();
void JQVErrorShutdown();
