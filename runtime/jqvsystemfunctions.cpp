/*
 * Emulates a set of Windows text, version, random and message calls on Linux. Text work rests on
 * two conversions between Windows-1252 bytes and UTF-16 units; the 8-bit case functions and
 * comparisons widen each byte, work on the wide value and, where they store a result, narrow it
 * again. Case mapping is one unit to one unit by fixed ranges, with no locale, so buffers can be
 * changed in place. The message calls share one static table, looked up by code. Several entry
 * points report failure through a zero or false result plus JQVSetLastError, as their Windows
 * models do.
 */
#include "runtime/jqvsystemfunctions.h"

#include "runtime/jqvoslayer.h"

#include <sys/random.h>

#include <cstring>

namespace {

// Windows-1252 from 0x80 to 0x9F; the five unassigned bytes stand for the C1 control of the
// same value, as the system conversion does.
constexpr char16_t kHighControls[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

// High surrogates are the first unit of a UTF-16 pair. A pair counts only if a low surrogate
// follows directly, which the caller has to check within its own bounds.
bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Counts units up to the terminator, which is not included. The text must be non-null and
// terminated; callers substitute an empty string or reject null first.
template <class C> int measure(const C* text)
{
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

// Orders two texts by UTF-16 value and gives -1, 0 or 1. Bytes are widened first, so 8-bit text
// sorts by character and not by byte: 0x80 becomes U+20AC and lands above 0xFF. If the common part
// is equal the shorter text comes first, so "ab" against "abc" gives -1. Lengths rule, not
// terminators: a zero inside the range is compared like any other unit.
template <class C> int compareFolded(const C* a, int lengthA, const C* b, int lengthB, bool ignoreCase)
{
    const int n = lengthA < lengthB ? lengthA : lengthB;
    for (int i = 0; i < n; ++i) {
        // The cast to unsigned char keeps bytes from 0x80 up from turning negative where char is
        // signed; they would otherwise miss their table entry.
        char16_t ca = sizeof(C) == 1 ? JQVAnsiCharToWide(static_cast<unsigned char>(a[i])) : char16_t(a[i]);
        char16_t cb = sizeof(C) == 1 ? JQVAnsiCharToWide(static_cast<unsigned char>(b[i])) : char16_t(b[i]);
        if (ignoreCase) {
            ca = JQVCharLowerW(ca);
            cb = JQVCharLowerW(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

} // namespace

// Only 0x80 to 0x9F need the table; elsewhere Windows-1252 and Unicode share the same values, so
// 0xE9 stays U+00E9 while 0x99 becomes U+2122.
char16_t JQVAnsiCharToWide(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char16_t(byte);
}

// Inverse of JQVAnsiCharToWide. The result 0 has two meanings, the zero character itself or no
// equivalent in the code page, so callers must look at the input to tell them apart.
int JQVWideCharToAnsi(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    // The table position gives the byte back: U+2122 is found at index 25, which yields 0x99.
    // U+0080 is not in the table and therefore ends as 0.
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == ch)
            return 0x80 + i;
    }
    return 0;
}

// Lowercases Latin, basic Greek and Cyrillic letters; anything outside the listed ranges comes
// back unchanged. In the Latin blocks from 0x100 on, capital and small letters are neighbours, but
// which parity is the capital changes between ranges, so the boundaries must not be merged.
char16_t JQVCharLowerW(char16_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c < 0xC0)
        return c;
    // 0xD7 is the multiplication sign, sitting among the capitals without a small form.
    if (c <= 0xDE)
        return c == 0xD7 ? c : char16_t(c + 32);
    // Capitals are even here, so 0x100 becomes 0x101. U+0130 is left alone because adding one
    // would give U+0131, the dotless i, which is a different letter.
    if (c >= 0x100 && c <= 0x137)
        return (c % 2 == 0 && c != 0x130) ? char16_t(c + 1) : c;
    // Parity flips after the unpaired 0x138: capitals are odd, so 0x139 becomes 0x13A. It flips
    // back at 0x14A and once more at 0x179.
    if (c >= 0x139 && c <= 0x148)
        return c % 2 == 1 ? char16_t(c + 1) : c;
    if (c >= 0x14A && c <= 0x177)
        return c % 2 == 0 ? char16_t(c + 1) : c;
    // The one capital whose small form lies in the Latin-1 range, outside the neighbour scheme.
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x179 && c <= 0x17E)
        return c % 2 == 1 ? char16_t(c + 1) : c;
    // 0x3A2 is an unassigned position in the Greek capitals, so it has no small form to map to.
    if (c >= 0x391 && c <= 0x3AB)
        return c == 0x3A2 ? c : char16_t(c + 32);
    // These sixteen capitals precede the main Cyrillic alphabet and their small forms follow it,
    // hence the distance of 80: 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    return c;
}

// Mirrors JQVCharLowerW with the same ranges shifted to the small letters, so a change to one
// function needs its counterpart in the other.
char16_t JQVCharUpperW(char16_t c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    // Sharp s, 0xDF, falls under this limit and stays as it is, since its usual capital form is
    // two letters and the mapping can only return one unit.
    if (c < 0xE0)
        return c;
    if (c <= 0xFE)
        return c == 0xF7 ? c : char16_t(c - 32);
    if (c == 0xFF)
        return 0x178;
    // U+0131 is skipped for the same reason as U+0130 in the other direction: subtracting one
    // would turn it into an unrelated letter.
    if (c >= 0x101 && c <= 0x137)
        return (c % 2 == 1 && c != 0x131) ? char16_t(c - 1) : c;
    if (c >= 0x13A && c <= 0x148)
        return c % 2 == 0 ? char16_t(c - 1) : c;
    if (c >= 0x14B && c <= 0x177)
        return c % 2 == 1 ? char16_t(c - 1) : c;
    if (c >= 0x17A && c <= 0x17E)
        return c % 2 == 0 ? char16_t(c - 1) : c;
    // 0x3C2, the final sigma, is kept because subtracting 32 would reach the unassigned 0x3A2.
    if (c >= 0x3B1 && c <= 0x3CB)
        return c == 0x3C2 ? c : char16_t(c - 32);
    if (c >= 0x430 && c <= 0x44F)
        return c - 32;
    if (c >= 0x450 && c <= 0x45F)
        return c - 80;
    return c;
}

// Goes through UTF-16 and back so that letters in the 0x80 to 0x9F block are handled too: 0x8A
// widens to U+0160, lowers to U+0161 and narrows to 0x9A. A result of 0 from the narrowing keeps
// the original byte.
char JQVCharLowerA(char ch)
{
    const int mapped = JQVWideCharToAnsi(JQVCharLowerW(JQVAnsiCharToWide(static_cast<unsigned char>(ch))));
    return mapped ? static_cast<char>(mapped) : ch;
}

// Takes the same route as JQVCharLowerA. It can cross blocks: 0xFF widens to U+00FF, is raised to
// U+0178 and narrows to 0x9F.
char JQVCharUpperA(char ch)
{
    const int mapped = JQVWideCharToAnsi(JQVCharUpperW(JQVAnsiCharToWide(static_cast<unsigned char>(ch))));
    return mapped ? static_cast<char>(mapped) : ch;
}

// The caller must set the size field before the call; it selects the short or the extended layout,
// and any other value is refused with the structure untouched.
bool JQVSysGetVersionExW(JQVOsVersionInfo* info)
{
    if (!info || (info->size != JQV_OSVERSIONINFOEX_SIZE && info->size != JQV_OSVERSIONINFO_SIZE)) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return false;
    }
    const uint32_t size = info->size;
    // Clears just the bytes the caller declared, so a short structure is not overrun, and leaves
    // the size field, which must be the first member, intact. Fields not set below read as zero.
    std::memset(reinterpret_cast<char*>(info) + sizeof info->size, 0, size - sizeof info->size);
    // The runtime presents itself as a current NT workstation system.
    info->majorVersion = 10;
    info->minorVersion = 0;
    info->platformId = 2;
    // This member belongs to the extended layout only; writing it for the short one would go past
    // the caller's structure.
    if (size == JQV_OSVERSIONINFOEX_SIZE)
        info->productType = 1;
    return true;
}

// A null pointer compares as an empty string, so two nulls are equal and null sorts before any
// non-empty text.
int JQVSysLstrcmpiW(const char16_t* a, const char16_t* b)
{
    static const char16_t empty = 0;
    a = a ? a : &empty;
    b = b ? b : &empty;
    return compareFolded(a, measure(a), b, measure(b), true);
}

int JQVSysLstrcmpiA(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    return compareFolded(a, measure(a), b, measure(b), true);
}

// Adds 2 to the -1, 0 or 1 of compareFolded, giving 1 for less, 2 for equal and 3 for greater,
// which leaves 0 free to signal an error. The locale is ignored, and of the flags only
// JQV_NORM_IGNORECASE has an effect.
int JQVSysCompareStringA(uint32_t, uint32_t flags, const char* a, int lengthA, const char* b, int lengthB)
{
    if (!a || !b) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Any negative length, not just -1, means terminated text to be measured.
    if (lengthA < 0)
        lengthA = measure(a);
    if (lengthB < 0)
        lengthB = measure(b);
    return compareFolded(a, lengthA, b, lengthB, flags & JQV_NORM_IGNORECASE) + 2;
}

// Uses the same result scheme as the 8-bit form. Order follows single UTF-16 units, so characters
// stored as surrogate pairs sort below those from U+E000 to U+FFFF, and their case is not folded.
int JQVSysCompareStringW(uint32_t, uint32_t flags, const char16_t* a, int lengthA, const char16_t* b, int lengthB)
{
    if (!a || !b) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (lengthA < 0)
        lengthA = measure(a);
    if (lengthB < 0)
        lengthB = measure(b);
    return compareFolded(a, lengthA, b, lengthB, flags & JQV_NORM_IGNORECASE) + 2;
}

// Both conversions follow the system's conventions: a count of -1 includes the terminator, size
// 0 asks for the required count, and a buffer that is too small is filled as far as it goes and
// reported with ERROR_INSUFFICIENT_BUFFER.
int JQVSysMultiByteToWideChar(uint32_t codePage, uint32_t, const char* text, int count, char16_t* out, int size)
{
    if ((codePage != JQV_CP_ACP && codePage != JQV_CP_1252) || !text || count == 0 || size < 0 || (size > 0 && !out)) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (count < 0)
        count = measure(text) + 1;
    // Each byte becomes exactly one unit in this code page, so the required size is the byte count
    // and no trial conversion is needed.
    if (size == 0)
        return count;
    // With "abc" and a count of -1, four units are needed; a size of 2 receives 'a' and 'b'
    // without a terminator and the call returns 0.
    const int n = count < size ? count : size;
    for (int i = 0; i < n; ++i)
        out[i] = JQVAnsiCharToWide(static_cast<unsigned char>(text[i]));
    if (count > size) {
        JQVSetLastError(JQV_ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return count;
}

// Sizing and writing share one loop, because a replaced surrogate pair makes the output shorter
// than the input and the size cannot be taken from the count. With size 0 the loop only counts.
int JQVSysWideCharToMultiByte(uint32_t codePage, uint32_t, const char16_t* text, int count, char* out, int size,
    const char* defaultChar, int* usedDefault)
{
    if ((codePage != JQV_CP_ACP && codePage != JQV_CP_1252) || !text || count == 0 || size < 0 || (size > 0 && !out)) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (count < 0)
        count = measure(text) + 1;
    if (usedDefault)
        *usedDefault = 0;
    // Only the first byte of the caller's default is used.
    const char fallback = defaultChar ? *defaultChar : '?';
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i];
        int byte = JQVWideCharToAnsi(c);
        // A zero byte for a non-zero unit means the character has no equivalent; a genuine zero,
        // such as the terminator, must pass through without being replaced.
        if (byte == 0 && c != 0) {
            byte = static_cast<unsigned char>(fallback);
            if (usedDefault)
                *usedDefault = 1;
            // A surrogate pair is one character and gets one replacement.
            if (isHighSurrogate(c) && i + 1 < count && isLowSurrogate(text[i + 1]))
                ++i;
        }
        if (size > 0) {
            // Tested before the write, so an output that fits exactly succeeds, and on overflow
            // the first size bytes are already filled.
            if (written == size) {
                JQVSetLastError(JQV_ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            out[written] = static_cast<char>(byte);
        }
        ++written;
    }
    return written;
}

// Works on exactly count units and does not stop at a terminator. The result is the number
// processed, or 0 for a null text.
uint32_t JQVSysCharLowerBuffW(char16_t* text, uint32_t count)
{
    for (uint32_t i = 0; text && i < count; ++i)
        text[i] = JQVCharLowerW(text[i]);
    return text ? count : 0;
}

uint32_t JQVSysCharUpperBuffW(char16_t* text, uint32_t count)
{
    for (uint32_t i = 0; text && i < count; ++i)
        text[i] = JQVCharUpperW(text[i]);
    return text ? count : 0;
}

// Each byte maps to one byte, so the text keeps its length and can be rewritten in place.
uint32_t JQVSysCharLowerBuffA(char* text, uint32_t count)
{
    for (uint32_t i = 0; text && i < count; ++i)
        text[i] = JQVCharLowerA(text[i]);
    return text ? count : 0;
}

uint32_t JQVSysCharUpperBuffA(char* text, uint32_t count)
{
    for (uint32_t i = 0; text && i < count; ++i)
        text[i] = JQVCharUpperA(text[i]);
    return text ? count : 0;
}

// Fills the buffer with random bytes from the kernel. A size of 0 succeeds without touching the
// buffer; after a failure part of it may already be filled.
bool JQVSysSystemFunction036(void* buffer, uint32_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        // getrandom may deliver fewer bytes than requested, so the loop advances by what arrived
        // and asks for the rest.
        const ssize_t got = getrandom(bytes, size, 0);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<uint32_t>(got);
    }
    return true;
}

namespace {

// Pairs a code with its text. The texts are string literals, so pointers to them stay valid for
// the life of the program and can be handed out without copying.
struct SystemMessage
{
    // Holds a plain system code or a full HRESULT. An entry of the form 0x8007xxxx could not be
    // found, because the lookup reduces such codes to their low word first.
    uint32_t code;
    const char16_t* text;
};

// The system codes that the runtime and its callers meet, with the texts the system reports.
const SystemMessage kSystemMessages[] = {
    { 0, u"The operation completed successfully." },
    { 1, u"Incorrect function." },
    { 2, u"The system cannot find the file specified." },
    { 3, u"The system cannot find the path specified." },
    { 4, u"The system cannot open the file." },
    { 5, u"Access is denied." },
    { 6, u"The handle is invalid." },
    { 8, u"Not enough memory resources are available to process this command." },
    { 14, u"Not enough memory resources are available to complete this operation." },
    { 15, u"The system cannot find the drive specified." },
    { 16, u"The directory cannot be removed." },
    { 32, u"The process cannot access the file because it is being used by another process." },
    { 39, u"The disk is full." },
    { 50, u"The request is not supported." },
    { 53, u"The network path was not found." },
    { 80, u"The file exists." },
    { 87, u"The parameter is incorrect." },
    { 112, u"There is not enough space on the disk." },
    { 120, u"This function is not supported on this system." },
    { 121, u"The semaphore timeout period has expired." },
    { 122, u"The data area passed to a system call is too small." },
    { 123, u"The filename, directory name, or volume label syntax is incorrect." },
    { 126, u"The specified module could not be found." },
    { 127, u"The specified procedure could not be found." },
    { 131, u"An attempt was made to move the file pointer before the beginning of the file." },
    { 183, u"Cannot create a file when that file already exists." },
    { 258, u"The wait operation timed out." },
    { 267, u"The directory name is invalid." },
    { 487, u"Attempt to access invalid address." },
    { 998, u"Invalid access to memory location." },
    { 1223, u"The operation was canceled by the user." },
    { 1460, u"This operation returned because the timeout period expired." },
    { 10035, u"A non-blocking socket operation could not be completed immediately." },
    { 10048, u"Only one usage of each socket address (protocol/network address/port) is normally permitted." },
    { 10054, u"An existing connection was forcibly closed by the remote host." },
    { 10060,
        u"A connection attempt failed because the connected party did not properly respond after a period of "
        u"time, or established connection failed because connected host has failed to respond." },
    { 10061, u"No connection could be made because the target machine actively refused it." },
    { 11001, u"No such host is known." },
    { 12166, u"There was an error in the automatic proxy configuration script." },
    { 17, u"The system cannot move the file to a different disk drive." },
    { 19, u"The media is write protected." },
    { 31, u"A device attached to the system is not functioning." },
    { 145, u"The directory is not empty." },
    { 170, u"The requested resource is in use." },
    { 206, u"The filename or extension is too long." },
    { 223, u"The file size exceeds the limit allowed and cannot be saved." },
    { 1117, u"The request could not be performed because of an I/O device error." },
    { 1921, u"The name of the file cannot be resolved by the system." },
    { 9001, u"DNS server unable to interpret format." },
    { 9002, u"DNS server failure." },
    { 9003, u"DNS name does not exist." },
    { 9005, u"DNS request refused." },
    { 9501, u"No records found for given DNS query." },
    { 9502, u"Bad DNS packet." },
    { 10004, u"A blocking operation was interrupted by a call to WSACancelBlockingCall." },
    { 10009, u"The file handle supplied is not valid." },
    { 10013, u"An attempt was made to access a socket in a way forbidden by its access permissions." },
    { 10014, u"The system detected an invalid pointer address in attempting to use a pointer argument in a call." },
    { 10022, u"An invalid argument was supplied." },
    { 10024, u"Too many open sockets." },
    { 10036, u"A blocking operation is currently executing." },
    { 10037, u"An operation was attempted on a non-blocking socket that already had an operation in progress." },
    { 10038, u"An operation was attempted on something that is not a socket." },
    { 10039, u"A required address was omitted from an operation on a socket." },
    { 10040,
        u"A message sent on a datagram socket was larger than the internal message buffer or some other network "
        u"limit, or the buffer used to receive a datagram into was smaller than the datagram itself." },
    { 10041,
        u"A protocol was specified in the socket function call that does not support the semantics of the socket "
        u"type requested." },
    { 10042, u"An unknown, invalid, or unsupported option or level was specified in a getsockopt or setsockopt call." },
    { 10043, u"The requested protocol has not been configured into the system, or no implementation for it exists." },
    { 10045, u"The attempted operation is not supported for the type of object referenced." },
    { 10047, u"An address incompatible with the requested protocol was used." },
    { 10049, u"The requested address is not valid in its context." },
    { 10050, u"A socket operation encountered a dead network." },
    { 10051, u"A socket operation was attempted to an unreachable network." },
    { 10052,
        u"The connection has been broken due to keep-alive activity detecting a failure while the operation was in "
        u"progress." },
    { 10053, u"An established connection was aborted by the software in your host machine." },
    { 10055,
        u"An operation on a socket could not be performed because the system lacked sufficient buffer space or "
        u"because a queue was full." },
    { 10056, u"A connect request was made on an already connected socket." },
    { 10057,
        u"A request to send or receive data was disallowed because the socket is not connected and (when sending on "
        u"a datagram socket using a sendto call) no address was supplied." },
    { 10058,
        u"A request to send or receive data was disallowed because the socket had already been shut down in that "
        u"direction with a previous shutdown call." },
    { 10064, u"A socket operation failed because the destination host was down." },
    { 10065, u"A socket operation was attempted to an unreachable host." },
    { 11002,
        u"This is usually a temporary error during hostname resolution and means that the local server did not "
        u"receive a response from an authoritative server." },
    { 11003, u"A non-recoverable error occurred during a database lookup." },
    { 11004, u"The requested name is valid, but no data of the requested type was found." },
    { 0x80004001, u"Not implemented" },
    { 0x80004005, u"Unspecified error" },
    { 0x8000FFFF, u"Catastrophic failure" },
};

// Length in UTF-16 units without the terminator, unsigned to match the buffer sizes it is compared
// with.
uint32_t systemMessageLength(const char16_t* text)
{
    uint32_t n = 0;
    while (text[n])
        ++n;
    return n;
}

} // namespace

// Returns the table's own text, or null for an unknown code. 0x80070005 is reduced to 5 and gives
// "Access is denied.", while 0x80004005 has another facility and is looked up whole.
const char16_t* JQVSysSystemMessage(uint32_t code)
{
    // An HRESULT of the system facility carries a system code in its low word.
    if ((code & 0xFFFF0000u) == 0x80070000u)
        code &= 0xFFFFu;
    // The table is not sorted by code, so the search is linear; new entries can go anywhere, but
    // for a duplicate code the first one wins.
    for (const SystemMessage& m : kSystemMessages) {
        if (m.code == code)
            return m.text;
    }
    return nullptr;
}

// Copies the message to the caller's buffer and returns its length without the terminator. The
// flags and the language are ignored, so no buffer is allocated and no inserts are expanded.
uint32_t JQVSysFormatMessageW(uint32_t, uint32_t code, uint32_t, char16_t* buffer, uint32_t size)
{
    const char16_t* text = JQVSysSystemMessage(code);
    if (!text) {
        JQVSetLastError(JQV_ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    const uint32_t length = systemMessageLength(text);
    // Equality is refused as well, since the terminator needs a cell: the 17 units of "Access is
    // denied." need a size of at least 18. Nothing is written in that case.
    if (!buffer || length >= size) {
        JQVSetLastError(JQV_ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text, (length + 1) * sizeof(char16_t));
    return length;
}

// Sizes are compared in wide units, which works because the table's texts are ASCII and narrow one
// to one. A character outside Windows-1252 in a new text would become a zero byte and cut the
// message short.
uint32_t JQVSysFormatMessageA(uint32_t, uint32_t code, uint32_t, char* buffer, uint32_t size)
{
    const char16_t* text = JQVSysSystemMessage(code);
    if (!text) {
        JQVSetLastError(JQV_ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    const uint32_t length = systemMessageLength(text);
    if (!buffer || length >= size) {
        JQVSetLastError(JQV_ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Runs through index length so that the terminator is converted along with the text.
    for (uint32_t i = 0; i <= length; ++i)
        buffer[i] = static_cast<char>(JQVWideCharToAnsi(text[i]));
    return length;
}
