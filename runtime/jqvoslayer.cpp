#include "runtime/jqvoslayer.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
thread_local JQVError t_lastError = 0;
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
    timespec ts { static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L };
    while (nanosleep(&ts, &ts) != 0) { }
}

void JQVExitProcess(uint32_t exitCode)
{
    std::_Exit(static_cast<int>(exitCode));
}

bool JQVIdEqual(uint32_t a, uint32_t b)
{
    return a == b;
}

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
    if (slot == JQV_TLS_OUT_OF_INDEXES || pthread_key_delete(static_cast<pthread_key_t>(slot)) != 0) {
        JQVSetLastError(JQV_ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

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
    return g_errorMode.exchange(mode);
}
