#pragma once

// Helpers for the runtime's buffer convention, shared by the runtime's sources.

#include <cstddef>
#include <type_traits>

// Writes len characters of text (any character width) by the buffer convention: all of it and a
// NUL when it fits (returns len), otherwise as much as fits and a NUL in the last cell (returns
// len + 1); size 0 writes nothing and returns len + 1.
template <class C, class S> size_t JQVPutText(C* buffer, size_t size, const S* text, size_t len)
{
    if (!buffer || size == 0)
        return len + 1;
    const size_t n = len < size ? len : size - 1;
    for (size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<C>(static_cast<std::make_unsigned_t<S>>(text[i]));
    buffer[n] = 0;
    return len < size ? len : len + 1;
}

template <class C> size_t JQVTextLength(const C* text)
{
    size_t n = 0;
    if (text) {
        while (text[n])
            ++n;
    }
    return n;
}

// Output of whole units (a character, an escape, an encoded group) by the buffer convention:
// a unit that does not fit ends the output before it, and counting goes on for the size needed.
template <class C> struct JQVUnitWriter
{
    C* out;
    size_t size;
    size_t count = 0;
    bool writing;

    JQVUnitWriter(C* buffer, size_t bufferSize)
        : out(buffer)
        , size(bufferSize)
        , writing(buffer && bufferSize > 0)
    {
    }

    template <class S> void put(const S* unit, size_t n)
    {
        if (writing && count + n < size) {
            for (size_t i = 0; i < n; ++i)
                out[count + i] = static_cast<C>(unit[i]);
        } else if (writing) {
            out[count] = 0;
            writing = false;
        }
        count += n;
    }

    void put(C c) { put(&c, 1); }

    // The length when everything fitted, otherwise the size needed.
    size_t finish()
    {
        if (writing) {
            out[count] = 0;
            return count;
        }
        return count + 1;
    }
};
