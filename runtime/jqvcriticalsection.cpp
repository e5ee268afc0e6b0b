/*
 * Puts the runtime's recursive lock on a pthread mutex. Entering and leaving go straight to the
 * mutex, while the spin count and the try call are looked up through JQVSystemEntry at each use
 * and have a fallback when it yields null.
 */
#include "runtime/jqvcriticalsection.h"

#include "runtime/jqvsystemtable.h"

JQVCriticalSection* JQVInitCriticalSection(JQVCriticalSection* section)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Without this type, a thread that enters again could block on itself. Each enter needs its
    // own leave.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    // Set before the call below, since JQVSysSetCriticalSectionSpinCount reads the old count.
    section->spinCount = 0;
    if (const auto setSpin
        = JQVSystemEntry(&JQVSystemTable::SetCriticalSectionSpinCount, &JQVSysSetCriticalSectionSpinCount))
        setSpin(section, 4000);
    return section;
}

void JQVDeleteCriticalSection(JQVCriticalSection* section)
{
    pthread_mutex_destroy(&section->mutex);
}

void JQVEnterCriticalSection(JQVCriticalSection* section)
{
    pthread_mutex_lock(&section->mutex);
}

void JQVLeaveCriticalSection(JQVCriticalSection* section)
{
    pthread_mutex_unlock(&section->mutex);
}

uint32_t JQVSetCriticalSectionSpinCount(JQVCriticalSection* section, uint32_t count)
{
    if (const auto setSpin
        = JQVSystemEntry(&JQVSystemTable::SetCriticalSectionSpinCount, &JQVSysSetCriticalSectionSpinCount))
        return setSpin(section, count);
    return 0;
}

bool JQVTryEnterCriticalSection(JQVCriticalSection* section)
{
    if (const auto tryEnter = JQVSystemEntry(&JQVSystemTable::TryEnterCriticalSection, &JQVSysTryEnterCriticalSection))
        return tryEnter(section);
    // This path may block, but true still means that the section is held.
    JQVEnterCriticalSection(section);
    return true;
}

uint32_t JQVSysSetCriticalSectionSpinCount(JQVCriticalSection* section, uint32_t count)
{
    // Recursive mutexes do not spin; the count is kept for those who read it back.
    const uint32_t previous = section->spinCount;
    section->spinCount = count;
    return previous;
}

bool JQVSysTryEnterCriticalSection(JQVCriticalSection* section)
{
    // Succeeds for the thread that already holds the mutex too, and that entry also needs a leave.
    return pthread_mutex_trylock(&section->mutex) == 0;
}
