#pragma once

#include "runtime/cjqvcriticalsection.h"

// Holds a critical section for the life of a scope.
class CJQVLock
{
public:
    explicit CJQVLock(CJQVCriticalSection& section)
        : m_section(section.Section())
    {
        JQVEnterCriticalSection(m_section);
    }
    explicit CJQVLock(JQVCriticalSection* section)
        : m_section(section)
    {
        JQVEnterCriticalSection(m_section);
    }
    ~CJQVLock() { JQVLeaveCriticalSection(m_section); }
    CJQVLock(const CJQVLock&) = delete;
    CJQVLock& operator=(const CJQVLock&) = delete;

private:
    JQVCriticalSection* m_section;
};
