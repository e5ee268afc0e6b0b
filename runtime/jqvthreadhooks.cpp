/*
 * Keeps two fixed arrays of thread hooks: start hooks run in order of registration until one
 * returns false, and end hooks run in reverse, the last registered first.
 */
#include "runtime/jqvthreadhooks.h"

namespace {
// Filled from the front during the single-threaded start-up and never emptied.
JQVThreadStartHook g_startHooks[JQV_MAX_THREAD_HOOKS];
JQVThreadEndHook g_endHooks[JQV_MAX_THREAD_HOOKS];

// Gives JQV_MAX_THREAD_HOOKS when the array is full.
template <class Hook> int firstFree(Hook (&table)[JQV_MAX_THREAD_HOOKS])
{
    int i = 0;
    while (i < JQV_MAX_THREAD_HOOKS && table[i])
        ++i;
    return i;
}
} // namespace

bool JQVRegisterThreadHooks(JQVThreadStartHook startHook, JQVThreadEndHook endHook)
{
    const int startSlot = firstFree(g_startHooks);
    const int endSlot = firstFree(g_endHooks);
    // Both arrays are checked before either is written, so a refused call registers neither hook.
    // A null hook needs no slot.
    if ((startHook && startSlot == JQV_MAX_THREAD_HOOKS) || (endHook && endSlot == JQV_MAX_THREAD_HOOKS))
        return false;
    if (startHook)
        g_startHooks[startSlot] = startHook;
    if (endHook)
        g_endHooks[endSlot] = endHook;
    return true;
}

bool JQVRunThreadStartHooks()
{
    for (int i = 0; i < JQV_MAX_THREAD_HOOKS && g_startHooks[i]; ++i) {
        if (!g_startHooks[i]())
            return false;
    }
    return true;
}

void JQVRunThreadEndHooks()
{
    for (int i = firstFree(g_endHooks) - 1; i >= 0; --i)
        g_endHooks[i]();
}
