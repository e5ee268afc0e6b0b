#pragma once

// Small text helpers shared by the HTTP query's source files.

#include "runtime/jqvstring.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace jqvhttp {

// A string the caller owns for the scope.
struct OwnedA
{
    JQVStringA s;
    ~OwnedA() { JQVStrReleaseA(&s); }
    const char* c() const { return JQVStrCStrA(&s); }
    size_t size() const { return s ? size_t(s->length) : 0; }
};

struct OwnedW
{
    JQVStringW s;
    ~OwnedW() { JQVStrReleaseW(&s); }
    const char16_t* c() const { return JQVStrCStrW(&s); }
    size_t size() const { return s ? size_t(s->length) : 0; }
};

inline size_t lengthOf(const JQVStringA& s)
{
    return s ? size_t(s->length) : 0;
}

inline size_t lengthOf(const JQVStringW& s)
{
    return s ? size_t(s->length) : 0;
}

inline char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

inline bool equalNoCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The value after "<name>: " (name ignoring case, then exactly a colon and a blank), or null.
inline const char* headerValue(const char* line, size_t length, const char* name, size_t* valueLength)
{
    const size_t nameLength = std::strlen(name);
    if (length < nameLength + 2 || !equalNoCase(line, name, nameLength) || line[nameLength] != ':'
        || line[nameLength + 1] != ' ')
        return nullptr;
    *valueLength = length - nameLength - 2;
    return line + nameLength + 2;
}

inline bool valueIs(const char* value, size_t length, const char* word)
{
    return length == std::strlen(word) && equalNoCase(value, word, length);
}

// Releases the variable's text and empties the variable.
inline void drop(JQVStringA* s)
{
    JQVStrReleaseA(s);
    *s = nullptr;
}

inline void drop(JQVStringW* s)
{
    JQVStrReleaseW(s);
    *s = nullptr;
}

// Overwrites a secret's characters before its memory goes back.
template <class String> void wipe(String* s)
{
    // Shared text (further references) is left alone.
    if (!*s || (*s)->refs.load() != 0)
        return;
    volatile auto* p = (*s)->chars();
    for (size_t i = 0; i < size_t((*s)->length); ++i)
        p[i] = 0;
}

// Leaves out "user:password@" of the authority that begins at start and ends at one of the stops.
inline void eraseUserInfo(std::string* text, size_t start, const char* stops)
{
    const size_t end = text->find_first_of(stops, start);
    const size_t at = text->rfind('@', end);
    if (at != std::string::npos && at >= start)
        text->erase(start, at + 1 - start);
}

// The URL for a log line: user name and password in its authority are left out.
inline std::string withoutUserInfo(const char* url)
{
    std::string text = url ? url : "";
    const size_t scheme = text.find("://");
    eraseUserInfo(&text, scheme == std::string::npos ? 0 : scheme + 3, "/?#");
    return text;
}

// Free text for a log line: the user information of every URL in it is left out.
inline std::string withoutUserInfoInText(const char* text)
{
    std::string out = text ? text : "";
    for (size_t scheme = out.find("://"); scheme != std::string::npos; scheme = out.find("://", scheme + 3))
        eraseUserInfo(&out, scheme + 3, "/?# \t\"'<>");
    return out;
}

} // namespace jqvhttp
