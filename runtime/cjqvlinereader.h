#pragma once

#include "runtime/cjqvfilterstream.h"
#include "runtime/jqvstring.h"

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

    // Reads one line (ended by LF; a CR before it belongs to the line end) into the string,
    // after its text when appending. A stream that ends after some bytes gives them as the last
    // line; a stream that has ended gives false. A line longer than the maximum length is refused
    // with JQV_E_BUFFERTOOSMALL, so that a peer cannot make it grow without end.
    bool ReadLine(JQVStringA* line, bool keepLineEnd, bool append);

    // From now on ReadLine fails with JQV_E_TIMEOUT and the text (not copied) once the tick count
    // (JQVGetTickCount64) reaches the deadline, however slowly the bytes come; 0: no deadline.
    void SetReadDeadline(uint64_t tick, const char16_t* text)
    {
        m_deadline = tick;
        m_deadlineText = text;
    }

    // Waits until the inner stream has bytes, up to the read deadline: false with JQV_E_TIMEOUT past
    // it, true at once without one. For reads that do not go through ReadLine (a body's).
    bool AwaitBytes(const char16_t* operation)
    {
        return m_deadline == 0 || !Inner() || WaitBeforeDeadline(Inner(), operation);
    }

private:
    bool WaitBeforeDeadline(CJQVStream* inner, const char16_t* operation);

    const size_t m_maxLineLength;
    uint64_t m_deadline = 0;
    const char16_t* m_deadlineText = nullptr;
};
