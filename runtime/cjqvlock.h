#pragma once

#include "runtime/cjqvcriticalsection.h"

#include <cstdint>

// A scoped lock on one critical section that counts how often it entered, so that it leaves as
// often at the end of the scope. A null section makes every operation do nothing.
class CJQVLock
{
public:
    explicit CJQVLock(CJQVCriticalSection* section, bool lockNow = true)
        : CJQVLock(section ? section->Section() : nullptr, lockNow)
    {
    }
    explicit CJQVLock(CJQVCriticalSection& section)
        : CJQVLock(section.Section(), true)
    {
    }
    explicit CJQVLock(JQVCriticalSection* section, bool lockNow = true)
        : m_section(section)
    {
        if (lockNow)
            Lock();
    }
    ~CJQVLock()
    {
        while (m_entries > 0)
            Unlock();
    }
    CJQVLock(const CJQVLock&) = delete;
    CJQVLock& operator=(const CJQVLock&) = delete;

    void Lock()
    {
        if (!m_section)
            return;
        JQVEnterCriticalSection(m_section);
        ++m_entries;
    }
    bool TryLock()
    {
        if (!m_section || !JQVTryEnterCriticalSection(m_section))
            return false;
        ++m_entries;
        return true;
    }
    void Unlock()
    {
        if (!m_section || m_entries <= 0)
            return;
        --m_entries;
        JQVLeaveCriticalSection(m_section);
    }
    // Moves every held entry over to another section.
    void Rebind(CJQVCriticalSection* other) { Rebind(other ? other->Section() : nullptr); }
    void Rebind(JQVCriticalSection* other)
    {
        if (other == m_section)
            return;
        for (int32_t i = 0; i < m_entries; ++i) {
            if (other)
                JQVEnterCriticalSection(other);
            if (m_section)
                JQVLeaveCriticalSection(m_section);
        }
        m_section = other;
        if (!m_section)
            m_entries = 0;
    }
    int32_t Entries() const { return m_entries; }

private:
    JQVCriticalSection* m_section;
    int32_t m_entries = 0;
};
