/*
 * Serves reads from a fixed block of memory and collects writes in a growable buffer; the caller
 * owns both and must keep them alive until Close or the next SetBuffers. Read and Peek share Take
 * and differ only in whether the position moves on. Reading, writing and closing hold the stream's
 * lock, and a recorded error stops reads and writes until SetBuffers clears it. The end of the
 * data is a successful read of 0 bytes.
 */
#include "runtime/cjqvmemorystream.h"

#include "runtime/cjqvlock.h"

#include <cstring>

CJQVMemoryStream::CJQVMemoryStream(
    const void* readData, size_t readLength, JQVByteBuffer* writeBuffer, size_t writeLimit)
{
    SetBuffers(readData, readLength, writeBuffer, writeLimit);
}

// Also reopens a closed stream, as it clears the error and starts at the front.
bool CJQVMemoryStream::SetBuffers(
    const void* readData, size_t readLength, JQVByteBuffer* writeBuffer, size_t writeLimit)
{
    CJQVLock lock(this);
    m_readPosition = 0;
    m_readData = static_cast<const uint8_t*>(readData);
    m_readLength = readData ? readLength : 0;
    m_writeBuffer = writeBuffer;
    m_writeLimit = writeLimit == 0 && writeBuffer ? writeBuffer->capacity : writeLimit;
    ClearError();
    return true;
}

bool CJQVMemoryStream::Take(void* buffer, size_t size, size_t* transferred, bool consume)
{
    CJQVLock lock(this);
    *transferred = 0;
    if (GetError() != 0)
        return false;
    if (m_readData && m_readPosition < m_readLength) {
        const size_t left = m_readLength - m_readPosition;
        const size_t n = size < left ? size : left;
        if (n > 0)
            std::memcpy(buffer, m_readData + m_readPosition, n);
        if (consume)
            m_readPosition += n;
        *transferred = n;
    }
    return true;
}

bool CJQVMemoryStream::Read(void* buffer, size_t size, size_t* transferred)
{
    return Take(buffer, size, transferred, true);
}

bool CJQVMemoryStream::Peek(void* buffer, size_t size, size_t* transferred)
{
    return Take(buffer, size, transferred, false);
}

bool CJQVMemoryStream::Write(const void* data, size_t size, size_t* transferred)
{
    CJQVLock lock(this);
    *transferred = 0;
    if (GetError() != 0)
        return false;
    if (!m_writeBuffer) {
        SetError(JQV_E_INVALIDARG, nullptr, u"Write");
        return false;
    }
    JQVByteBuffer& out = *m_writeBuffer;
    // The limit counts the whole length of the buffer, with what it held before. With length 6,
    // limit 10 and size 8 there is room for 4: these are appended and reported, and the call still
    // fails with JQV_E_BUFFERTOOSMALL.
    const size_t room = out.length < m_writeLimit ? m_writeLimit - out.length : 0;
    const size_t n = size < room ? size : room;
    if (n > 0) {
        // length + n stays within the limit, so it cannot wrap.
        if (!JQVByteBufferReserve(&out, out.length + n)) {
            SetError(JQV_E_OUTOFMEMORY, nullptr, u"Write");
            return false;
        }
        std::memcpy(out.data + out.length, data, n);
        out.length += n;
    }
    *transferred = n;
    if (n < size) {
        SetError(JQV_E_BUFFERTOOSMALL, nullptr, u"Write");
        return false;
    }
    return true;
}

bool CJQVMemoryStream::Available()
{
    CJQVLock lock(this);
    // An error counts as available, so that a waiting caller goes on to the read that reports it.
    return GetError() != 0 || m_readPosition < m_readLength;
}

bool CJQVMemoryStream::WaitAvailable(uint32_t)
{
    return Available();
}

bool CJQVMemoryStream::Shutdown()
{
    return true;
}

bool CJQVMemoryStream::Close()
{
    CJQVLock lock(this);
    m_readData = nullptr;
    m_readLength = 0;
    m_readPosition = 0;
    m_writeBuffer = nullptr;
    m_writeLimit = 0;
    SetError(JQV_E_STREAMCLOSED, nullptr, nullptr);
    return true;
}

bool CJQVMemoryStream::Abort(const char16_t*)
{
    const bool closed = Close();
    SetError(JQV_E_STREAMABORTED, nullptr, nullptr);
    return closed;
}

const char16_t* CJQVMemoryStream::GetClassName()
{
    return u"Memory";
}

const char16_t* CJQVMemoryStream::GetObjectName()
{
    return u"";
}
