#include "runtime/cjqvlinereader.h"

#include "runtime/jqvtime.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kPeekSize = 64;
}

bool CJQVLineReader::ReadLine(JQVStringA* line, bool keepLineEnd, bool append)
{
    CJQVStream* inner = Inner();
    if (!inner) {
        SetError(JQV_E_NOFILTEREDSTREAM, nullptr, u"Read");
        return false;
    }
    if (!append)
        *line = JQVStrTruncateA(*line, 0);
    const size_t start = *line ? size_t((*line)->length) : 0;
    bool readAny = false;
    for (;;) {
        if (m_deadline != 0 && !WaitBeforeDeadline(inner, u"ReadLine"))
            return false;
        const size_t length = *line ? size_t((*line)->length) : 0;
        char* buffer = JQVStrGetBufferA(line, length + kPeekSize + 1);
        if (!buffer) {
            SetError(JQV_E_OUTOFMEMORY, nullptr, u"ReadLine");
            return false;
        }
        size_t peeked = 0;
        if (!inner->Peek(buffer + length, kPeekSize, &peeked) || peeked > kPeekSize) {
            JQVStrReleaseBufferA(line, length);
            return false;
        }
        if (peeked == 0) {
            JQVStrReleaseBufferA(line, length);
            return readAny;
        }
        readAny = true;
        const void* lf = std::memchr(buffer + length, '\n', peeked);
        const size_t consumed = lf ? size_t(static_cast<const char*>(lf) - (buffer + length)) + 1 : peeked;
        if (!inner->ReadAll(buffer + length, consumed)) {
            JQVStrReleaseBufferA(line, length);
            return false;
        }
        size_t newLength = length + consumed;
        size_t lineEnd = 0;
        if (lf)
            lineEnd = newLength >= 2 && buffer[newLength - 2] == '\r' ? 2 : 1;
        if (!keepLineEnd)
            newLength -= lineEnd;
        JQVStrReleaseBufferA(line, newLength);
        // What this call read, without the line end; a CR still waiting for its LF is not counted.
        const size_t added = length + consumed - start;
        size_t content = added > lineEnd ? added - lineEnd : 0;
        if (!lf && content > 0 && buffer[length + consumed - 1] == '\r')
            --content;
        if (content > MaxLineLength()) {
            JQVStringW text = nullptr;
            JQVStrFormatW(&text, u"Line longer than %llu bytes.", (unsigned long long)MaxLineLength());
            SetError(JQV_E_BUFFERTOOSMALL, JQVStrCStrW(&text), u"ReadLine");
            JQVStrReleaseW(&text);
            return false;
        }
        if (lf)
            return true;
    }
}

// A peer that sends a byte now and then never lets one receive time out: the wait for each piece
// ends at the deadline.
bool CJQVLineReader::WaitBeforeDeadline(CJQVStream* inner, const char16_t* operation)
{
    for (uint64_t now = JQVGetTickCount64(); now < m_deadline; now = JQVGetTickCount64()) {
        if (inner->WaitAvailable(uint32_t(std::min<uint64_t>(m_deadline - now, 0x7fffffff))))
            return true;
        // A stream that cannot wait (one in memory, one that has ended) says so at once: its read tells.
        if (JQVGetTickCount64() < m_deadline)
            return true;
    }
    SetError(JQV_E_TIMEOUT, m_deadlineText, operation);
    return false;
}
