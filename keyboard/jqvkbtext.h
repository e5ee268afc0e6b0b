/*
 * Wraps a nullable runtime string handle so that copying, assignment and destruction go through
 * the runtime's string functions, which hand back the handle to keep.
 */
#pragma once

// A runtime wide string held by value: copies share the block, the destructor releases it.

#include "runtime/jqvstring.h"

#include <cstring>

class JQVKbText
{
public:
    JQVKbText() = default;
    JQVKbText(const char16_t* chars, size_t count) { Assign(chars, count); }
    JQVKbText(const JQVKbText& other)
        : m_string(JQVStrCopyW(nullptr, other.m_string))
    {
    }
    JQVKbText& operator=(const JQVKbText& other)
    {
        m_string = JQVStrCopyW(m_string, other.m_string);
        return *this;
    }
    ~JQVKbText() { JQVStrReleaseW(&m_string); }

    void Assign(const char16_t* chars, size_t count) { m_string = JQVStrAssignW(m_string, chars, count); }
    void Append(const char16_t* chars, size_t count) { m_string = JQVStrAppendW(m_string, chars, count); }
    size_t Length() const { return m_string ? m_string->length : 0; }
    // A null handle reads as the literal empty string, so operator== never passes a null pointer
    // to memcmp.
    const char16_t* Chars() const { return m_string ? m_string->chars() : u""; }
    JQVStringW* Variable() { return &m_string; }

    bool operator==(const JQVKbText& other) const
    {
        // Lengths are compared first, so memcmp stays inside both strings.
        return Length() == other.Length() && std::memcmp(Chars(), other.Chars(), Length() * sizeof(char16_t)) == 0;
    }

private:
    JQVStringW m_string = nullptr;
};
