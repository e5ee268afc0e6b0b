/*
 * Starts a detached pthread for an object and lets others wait for its end with a time limit.
 * Start and Entry meet in two steps under the mutex of the shared Handle: the thread publishes its
 * id, then Start stores it, sets the priority and releases the thread. Entry runs the work between
 * the start and end hooks and marks the Handle as ended, which is what Wait looks for. The object
 * itself must last until Run has returned; after that the thread uses only the Handle.
 */
#include "runtime/cjqvthread.h"

#include "runtime/jqvoslayer.h"
#include "runtime/jqvthreadhooks.h"
#include "runtime/jqvtypes.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

// What the thread and its object share: the thread keeps it alive until it has ended, so that
// waiting stays valid whichever side goes first.
struct CJQVThread::Handle
{
    Handle()
    {
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        // Wait computes its deadline on this clock, so changes of the system time do not move it.
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&cond, &attr);
        pthread_condattr_destroy(&attr);
    }
    ~Handle()
    {
        pthread_cond_destroy(&cond);
        pthread_mutex_destroy(&mutex);
    }

    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond;
    CJQVThread* thread = nullptr;
    uint32_t tid = 0;
    bool released = false;
    bool ended = false;
};

namespace {

// The priority steps of the runtime as nice values; raising may be refused to an ordinary user,
// and the thread then runs at the normal priority.
int niceValue(int priority)
{
    if (priority <= JQV_THREAD_PRIORITY_IDLE)
        return 19;
    if (priority >= JQV_THREAD_PRIORITY_TIME_CRITICAL)
        return -20;
    if (priority < 0)
        return priority <= JQV_THREAD_PRIORITY_LOWEST ? 10 : 5;
    if (priority > 0)
        return priority >= JQV_THREAD_PRIORITY_HIGHEST ? -10 : -5;
    return 0;
}

} // namespace

CJQVThread::CJQVThread(const char* name, JQVThreadProc proc, uint64_t userData)
    : m_proc(proc)
    , m_userData(userData)
    , m_name(name)
{
}

CJQVThread::~CJQVThread() = default;

uint64_t CJQVThread::Run()
{
    return m_proc ? m_proc(m_userData) : 0;
}

bool CJQVThread::Start(int priority)
{
    // The handle stays set when the thread ends, so a finished object is refused as well; only a
    // failed creation clears it for another try.
    if (m_handle) {
        JQVSetLastError(JQV_ERROR_INVALID_HANDLE);
        return false;
    }
    auto handle = std::make_shared<Handle>();
    handle->thread = this;
    // The thread waits until its handle and id are stored, so that it may wait on itself or read
    // its own id from its first instruction on; the priority, when asked for, is set meanwhile.
    m_handle = handle;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // The thread needs its own reference, passed through a plain pointer. Entry deletes this copy,
    // or Start does when no thread was created.
    auto* threadRef = new std::shared_ptr<Handle>(handle);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, &CJQVThread::Entry, threadRef);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete threadRef;
        m_handle.reset();
        JQVSetLastError(rc == EAGAIN ? JQV_ERROR_NOT_ENOUGH_MEMORY : JQV_E_UNEXPECTED);
        return false;
    }

    pthread_mutex_lock(&handle->mutex);
    while (handle->tid == 0)
        pthread_cond_wait(&handle->cond, &handle->mutex);
    m_threadId = handle->tid;
    // On Linux a thread id given here changes that one thread. The result is ignored, so a refused
    // priority does not fail the start.
    if (priority != JQV_THREAD_PRIORITY_ERROR_RETURN)
        setpriority(PRIO_PROCESS, static_cast<id_t>(handle->tid), niceValue(priority));
    handle->released = true;
    pthread_cond_broadcast(&handle->cond);
    pthread_mutex_unlock(&handle->mutex);
    return true;
}

void* CJQVThread::Entry(void* arg)
{
    auto* ref = static_cast<std::shared_ptr<Handle>*>(arg);
    const std::shared_ptr<Handle> handle = *ref;
    delete ref;

    pthread_mutex_lock(&handle->mutex);
    handle->tid = static_cast<uint32_t>(gettid());
    pthread_cond_broadcast(&handle->cond);
    while (!handle->released)
        pthread_cond_wait(&handle->cond, &handle->mutex);
    CJQVThread* self = handle->thread;
    pthread_mutex_unlock(&handle->mutex);

    JQVSetThreadName(self->m_name);
    JQVSetCurrentThreadObject(self);
    // When the start hooks return false the work is skipped, but the end hooks still run.
    if (JQVRunThreadStartHooks())
        self->Run();
    JQVRunThreadEndHooks();
    JQVSetCurrentThreadObject(nullptr);

    pthread_mutex_lock(&handle->mutex);
    // Set after the end hooks, so a successful Wait means that they have finished too.
    handle->ended = true;
    pthread_cond_broadcast(&handle->cond);
    pthread_mutex_unlock(&handle->mutex);
    return nullptr;
}

JQVError CJQVThread::Wait(uint32_t timeoutMs)
{
    if (!m_handle) {
        JQVSetLastError(JQV_ERROR_INVALID_HANDLE);
        return JQV_ERROR_INVALID_HANDLE;
    }
    Handle& h = *m_handle;
    timespec deadline {};
    if (timeoutMs != JQV_INFINITE) {
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
        // At 0.7 s past a second, 2500 ms gives 1200000000 ns, which becomes one more second and
        // 200000000 ns; pthread_cond_timedwait refuses larger nanosecond values.
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
    }
    JQVError result = 0;
    pthread_mutex_lock(&h.mutex);
    while (!h.ended) {
        if (timeoutMs == JQV_INFINITE) {
            pthread_cond_wait(&h.cond, &h.mutex);
            continue;
        }
        const int rc = pthread_cond_timedwait(&h.cond, &h.mutex, &deadline);
        // A thread that ended just as the time ran out counts as ended: the loop stops and the
        // result is 0.
        if (rc == ETIMEDOUT && !h.ended) {
            result = JQV_E_TIMEOUT;
            break;
        }
        if (rc != 0 && rc != ETIMEDOUT) {
            result = JQV_E_UNEXPECTED;
            break;
        }
    }
    pthread_mutex_unlock(&h.mutex);
    return result;
}

bool CJQVThread::IsRunning()
{
    // False before Start; true also covers the time in which the hooks run.
    return m_handle && Wait(0) == JQV_E_TIMEOUT;
}
