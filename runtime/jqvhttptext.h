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

// Free text from outside for a log line (a script's error, say), which may have been cut short: as
// withoutUserInfoInText, with every value of a query or fragment in it masked, after a "?" or "#" of
// a URL or of a query written on its own, and every JSON web token, wherever it stands, masked whole.
inline std::string maskedInText(const char* text)
{
    const std::string in = withoutUserInfoInText(text);
    const auto ends = [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>'
            || c == '`';
    };
    const auto tokenCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == '.';
    };
    std::string out;
    bool inQuery = false;
    for (size_t at = 0; at < in.size();) {
        const char c = in[at];
        // An authority still holding a colon with more than a port after it is what is left of user
        // information that the text's end cut off before its "@".
        if (!inQuery && in.compare(at, 3, "://") == 0) {
            size_t end = at + 3;
            while (end < in.size() && !ends(in[end]) && in[end] != '/' && in[end] != '?' && in[end] != '#')
                ++end;
            const std::string authority = in.substr(at + 3, end - at - 3);
            const size_t colon = authority.find(':');
            const bool port = colon == std::string::npos
                || authority.find_first_not_of("0123456789", colon + 1) == std::string::npos;
            out += "://" + (port ? authority : std::string("*****"));
            at = end;
            continue;
        }
        if (c == '?' || c == '#' || ends(c) || (inQuery && (c == '&' || c == ';'))) {
            inQuery = c == '?' || c == '#' || (inQuery && !ends(c));
            out += c;
            ++at;
            continue;
        }
        if (inQuery) {
            size_t end = at;
            while (end < in.size() && !ends(in[end]) && in[end] != '&' && in[end] != ';' && in[end] != '#')
                ++end;
            const size_t equals = in.find('=', at);
            // "name=value" keeps its name; a bare item may be a token itself.
            out += equals < end ? in.substr(at, equals + 1 - at) + (equals + 1 < end ? "*****" : "") : "*****";
            at = end;
            continue;
        }
        // A web token's header is base64url of a JSON object: it starts with "eyJ".
        const bool boundary = at == 0 || !tokenCharacter(in[at - 1]);
        if (boundary && in.compare(at, 3, "eyJ") == 0) {
            size_t end = at;
            while (end < in.size() && tokenCharacter(in[end]))
                ++end;
            out += "*****";
            at = end;
            continue;
        }
        out += c;
        ++at;
    }
    return out;
}

} // namespace jqvhttp
