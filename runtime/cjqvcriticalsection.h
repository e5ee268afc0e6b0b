/*
 * Ties the set-up and teardown of a JQVCriticalSection to the lifetime of an object; every Enter
 * and every successful TryEnter needs its own Leave.
 */
#pragma once

#include "runtime/jqvcriticalsection.h"

// A critical section as an object: base of the runtime's lockable classes.
class CJQVCriticalSection
{
public:
    CJQVCriticalSection() { JQVInitCriticalSection(&m_section); }
    ~CJQVCriticalSection() { JQVDeleteCriticalSection(&m_section); }
    // A copy would be a separate lock, guarding nothing together with the first.
    CJQVCriticalSection(const CJQVCriticalSection&) = delete;
    CJQVCriticalSection& operator=(const CJQVCriticalSection&) = delete;

    void Enter() { JQVEnterCriticalSection(&m_section); }
    void Leave() { JQVLeaveCriticalSection(&m_section); }
    bool TryEnter() { return JQVTryEnterCriticalSection(&m_section); }
    JQVCriticalSection* Section() { return &m_section; }

private:
    JQVCriticalSection m_section;
};
