#include "runtime/jqvoslayer.h"

#include <pthread.h>

#include <cstring>
#include <ctime>

namespace {
thread_local JQVError t_lastError = 0;
thread_local CJQVThread* t_currentThread = nullptr;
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
