#pragma once

// The runtime's thread object: a POSIX thread that carries a name, is registered as the current
// runtime thread and runs the thread hooks around its work.

#include "runtime/jqverror.h"

#include <cstdint>
#include <memory>

// Start the thread running at once with the default priority.
inline constexpr int JQV_THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;
inline constexpr int JQV_THREAD_PRIORITY_IDLE = -15;
inline constexpr int JQV_THREAD_PRIORITY_LOWEST = -2;
inline constexpr int JQV_THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int JQV_THREAD_PRIORITY_NORMAL = 0;
inline constexpr int JQV_THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int JQV_THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int JQV_THREAD_PRIORITY_TIME_CRITICAL = 15;

using JQVThreadProc = uint64_t (*)(uint64_t userData);

class CJQVThread
{
public:
    // The name is not copied: pass text that outlives the thread (a literal in practice).
    CJQVThread(const char* name, JQVThreadProc proc, uint64_t userData);
    // Does not wait for the thread: the owner stops and waits first.
    virtual ~CJQVThread();
    CJQVThread(const CJQVThread&) = delete;
    CJQVThread& operator=(const CJQVThread&) = delete;

    bool Start(int priority = JQV_THREAD_PRIORITY_ERROR_RETURN);
    // 0 when the thread has ended, JQV_E_TIMEOUT when the time-out passed first, otherwise the
    // system error (JQV_E_UNEXPECTED when there is none). JQV_INFINITE waits without limit.
    JQVError Wait(uint32_t timeoutMs);
    bool IsRunning();
    virtual uint64_t Run();

    uint32_t ThreadId() const { return m_threadId; }
    const char* Name() const { return m_name; }

    struct Handle;

private:
    static void* Entry(void* handle);

    JQVThreadProc m_proc;
    uint64_t m_userData;
    uint32_t m_threadId = 0;
    const char* m_name;
    std::shared_ptr<Handle> m_handle;
};
