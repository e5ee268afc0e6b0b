#include "platform/threadpriority.h"

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

namespace Platform {

void lowerCurrentThreadPriority()
{
    // On Linux a thread's id names it for the nice value of that thread alone.
    const auto thread = id_t(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (current == -1 && errno != 0)
        return;
    setpriority(PRIO_PROCESS, thread, std::min(current + 5, 19));
}

} // namespace Platform
