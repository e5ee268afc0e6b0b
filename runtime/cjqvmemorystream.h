#pragma once

#include "runtime/cjqvstream.h"
#include "runtime/jqvbytebuffer.h"

// Reads from one caller-owned block and appends to one caller-owned growable buffer, up to a
// write limit (0: the buffer's capacity when the blocks are set).
class CJQVMemoryStream : public CJQVStream
{
public:
    CJQVMemoryStream() = default;
    CJQVMemoryStream(const void* readData, size_t readLength, JQVByteBuffer* writeBuffer, size_t writeLimit);

    bool SetBuffers(const void* readData, size_t readLength, JQVByteBuffer* writeBuffer, size_t writeLimit);
    JQVByteBuffer* GetWriteBuffer() const { return m_writeBuffer; }

    bool Read(void* buffer, size_t size, size_t* transferred) override;
    bool Peek(void* buffer, size_t size, size_t* transferred) override;
    bool Write(const void* data, size_t size, size_t* transferred) override;
    bool Available() override;
    bool WaitAvailable(uint32_t timeoutMs) override;
    bool Shutdown() override;
    bool Close() override;
    bool Abort(const char16_t* reason) override;
    const char16_t* GetClassName() override;
    const char16_t* GetObjectName() override;

private:
    bool Take(void* buffer, size_t size, size_t* transferred, bool consume);

    const uint8_t* m_readData = nullptr;
    size_t m_readLength = 0;
    size_t m_readPosition = 0;
    JQVByteBuffer* m_writeBuffer = nullptr;
    size_t m_writeLimit = 0;
};
