#pragma once

#include "runtime/cjqvfilterstream.h"

// A filter that reads lines of at most a fixed length from its inner stream (the base of the
// HTTP query).
class CJQVLineReader : public CJQVFilterStream
{
public:
    CJQVLineReader(CJQVStream* inner, bool ownsInner, size_t maxLineLength)
        : CJQVFilterStream(inner, ownsInner)
        , m_maxLineLength(maxLineLength)
    {
    }

    size_t MaxLineLength() const { return m_maxLineLength; }

private:
    const size_t m_maxLineLength;
};
