#include "runtime/cjqvlinereader.h"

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
