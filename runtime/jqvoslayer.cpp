/*
 * Gives the runtime Windows-style services on top of pthread, nanosleep and errno. Failures travel
 * through a last-error value kept per thread: a caller passes an errno or a look-up result to one
 * of the translating functions, which finds the code in a table or switch, stores it and returns
 * it. The current-thread pointer is also per thread, while the error mode is shared by the process
 * and therefore atomic.
 */
#include "runtime/jqvoslayer.h"

#include <netdb.h>
#include <pthread.h>

#include <cerrno>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
thread_local JQVError t_lastError = 0;
// Holds a bare pointer and stays null until JQVSetCurrentThreadObject runs on the same thread;
// nothing here frees the object.
thread_local CJQVThread* t_currentThread = nullptr;
std::atomic<uint32_t> g_errorMode { 0 };
} // namespace

JQVError JQVGetLastError()
{
    return t_lastError;
}

void JQVSetLastError(JQVError code)
{
    t_lastError = code;
}

void JQVSetThreadName(const char* name)
{
    if (!name)
        return;
    // The kernel keeps 15 characters and a terminator; longer names would be refused.
    char shortName[16] = {};
    // At most 15 characters are copied, so the zeroed sixteenth cell remains the terminator.
    std::strncpy(shortName, name, sizeof shortName - 1);
    pthread_setname_np(pthread_self(), shortName);
}

bool JQVCurrentThreadSlotInit()
{
    // The slot is thread-local storage of the language: always available.
    return true;
}

CJQVThread* JQVGetCurrentThreadObject()
{
    return t_currentThread;
}

void JQVSetCurrentThreadObject(CJQVThread* thread)
{
    t_currentThread = thread;
}

void JQVSleep(uint32_t milliseconds)
{
    // Nanoseconds must stay below one second, hence the split: 1500 ms becomes 1 s and 500000000
    // ns.
    timespec ts { static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L };
    // When a signal interrupts the sleep, nanosleep writes the remaining time back into ts, so the
    // loop sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0) { }
}

void JQVExitProcess(uint32_t exitCode)
{
    // Handlers registered with atexit do not run either, and a waiting POSIX parent normally sees
    // only the low 8 bits of the code.
    std::_Exit(static_cast<int>(exitCode));
}

bool JQVIdEqual(uint32_t a, uint32_t b)
{
    return a == b;
}

// The key has no destructor, so whatever a thread stored must be freed by its owner before that
// thread ends. A failure is reported by the return value alone.
uint32_t JQVTlsAlloc()
{
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0)
        return JQV_TLS_OUT_OF_INDEXES;
    // Keys are small numbers; the out-of-slots value can never be a real key.
    return static_cast<uint32_t>(key);
}

bool JQVTlsFree(uint32_t slot)
{
    // Deleting a key does not release the values threads still hold under it.
    if (slot == JQV_TLS_OUT_OF_INDEXES || pthread_key_delete(static_cast<pthread_key_t>(slot)) != 0) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Null means either an unset value or the out-of-slots number, and the last error is left alone.
// Any other slot must come from JQVTlsAlloc and not be freed yet.
void* JQVTlsGetValue(uint32_t slot)
{
    if (slot == JQV_TLS_OUT_OF_INDEXES)
        return nullptr;
    return pthread_getspecific(static_cast<pthread_key_t>(slot));
}

bool JQVTlsSetValue(uint32_t slot, void* value)
{
    if (slot == JQV_TLS_OUT_OF_INDEXES || pthread_setspecific(static_cast<pthread_key_t>(slot), value) != 0) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

uint32_t JQVGetErrorMode()
{
    return g_errorMode.load();
}

uint32_t JQVSetErrorMode(uint32_t mode)
{
    // Reading and replacing in one atomic step gives two concurrent callers distinct previous
    // modes.
    return g_errorMode.exchange(mode);
}

namespace {

struct ErrnoCode
{
    int err;
    JQVError code;
};

// Same errno, different code by origin: EINVAL is 87 here and 10022 in kSocketCodes, so callers
// must pick the function that fits the failed call.
const ErrnoCode kFileCodes[] = {
    { ENOENT, 2 },
    { EACCES, 5 },
    { EPERM, 5 },
    { EISDIR, 5 },
    { EEXIST, 80 },
    { EBADF, 6 },
    { ENOMEM, 8 },
    { EINVAL, 87 },
    { ENOSPC, 112 },
    { EDQUOT, 112 },
    { ENOTDIR, 267 },
    { ENOTEMPTY, 145 },
    { EXDEV, 17 },
    { EROFS, 19 },
    { EBUSY, 170 },
    { ETXTBSY, 32 },
    { EMFILE, 4 },
    { ENFILE, 4 },
    { ENAMETOOLONG, 206 },
    { ELOOP, 1921 },
    { EFBIG, 223 },
    { EOVERFLOW, 87 },
    { EIO, 1117 },
    { ENOSYS, 50 },
    { EOPNOTSUPP, 50 },
    { ETIMEDOUT, 1460 },
    { EINTR, 1223 },
};

const ErrnoCode kSocketCodes[] = {
    { EINTR, 10004 },
    { EBADF, 10009 },
    { EACCES, 10013 },
    { EFAULT, 10014 },
    { EINVAL, 10022 },
    { EMFILE, 10024 },
    { ENFILE, 10024 },
    { EAGAIN, 10060 }, // a receive or send time-out
    { EINPROGRESS, 10036 },
    { EALREADY, 10037 },
    { ENOTSOCK, 10038 },
    { EDESTADDRREQ, 10039 },
    { EMSGSIZE, 10040 },
    { EPROTOTYPE, 10041 },
    { ENOPROTOOPT, 10042 },
    { EPROTONOSUPPORT, 10043 },
    { EOPNOTSUPP, 10045 },
    { EAFNOSUPPORT, 10047 },
    { EADDRINUSE, 10048 },
    { EADDRNOTAVAIL, 10049 },
    { ENETDOWN, 10050 },
    { ENETUNREACH, 10051 },
    { ENETRESET, 10052 },
    { ECONNABORTED, 10053 },
    { ECONNRESET, 10054 },
    { EPIPE, 10054 },
    { ENOBUFS, 10055 },
    { ENOMEM, 10055 },
    { EISCONN, 10056 },
    { ENOTCONN, 10057 },
    { ESHUTDOWN, 10058 },
    { ETIMEDOUT, 10060 },
    { ECONNREFUSED, 10061 },
    { EHOSTDOWN, 10064 },
    { EHOSTUNREACH, 10065 },
};

// Takes the first matching row; an errno without a row gives the caller's fallback.
template <size_t N> JQVError lookUpErrno(const ErrnoCode (&table)[N], int err, JQVError otherwise)
{
    for (const ErrnoCode& e : table) {
        if (e.err == err)
            return e.code;
    }
    return otherwise;
}

} // namespace

JQVError JQVSetLastErrorFromErrno(int err)
{
    return JQVSetLastErrorFromErrnoPath(err, false);
}

JQVError JQVSetLastErrorFromErrnoPath(int err, bool folderMissing)
{
    // An err of 0 yields code 0 and so clears the last error.
    JQVError code = lookUpErrno(kFileCodes, err, err ? JQVError(31) : JQVError(0)); // 31: general failure
    // ENOENT does not tell a missing file from a missing folder, so the caller supplies that
    // knowledge. Other codes ignore the flag.
    if (code == 2 && folderMissing)
        code = 3;
    JQVSetLastError(code);
    return code;
}

JQVError JQVSetLastSocketErrorFromErrno(int err)
{
    const JQVError code = lookUpErrno(kSocketCodes, err, err ? JQVError(10022) : JQVError(0));
    JQVSetLastError(code);
    return code;
}

// rc is the result of getaddrinfo or getnameinfo; err matters only for EAI_SYSTEM, where the real
// cause is in errno.
JQVError JQVSetLastErrorFromLookup(int rc, int err)
{
    JQVError code;
    switch (rc) {
    case 0:
        code = 0;
        break;
    case EAI_NONAME:
        code = 11001;
        break;
    case EAI_AGAIN:
        code = 11002;
        break;
    case EAI_FAIL:
        code = 11003;
        break;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        code = 11004;
        break;
    case EAI_FAMILY:
        code = 10047;
        break;
    case EAI_MEMORY:
        code = 8;
        break;
    case EAI_OVERFLOW:
        code = 122;
        break;
    case EAI_SYSTEM:
        // The socket translation has already stored the last error, so this case returns without
        // passing the common store below.
        return JQVSetLastSocketErrorFromErrno(err);
    default:
        code = 10022;
        break;
    }
    JQVSetLastError(code);
    return code;
}
