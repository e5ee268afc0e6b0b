#pragma once

#include "runtime/cjqvstream.h"

// A stream that forwards every operation to an inner stream, which it may own.
class CJQVFilterStream : public CJQVStream
{
public:
    CJQVFilterStream(CJQVStream* inner, bool ownsInner);
    ~CJQVFilterStream() override;

    bool Read(void* buffer, size_t size, size_t* transferred) override;
    bool Peek(void* buffer, size_t size, size_t* transferred) override;
    bool Write(const void* data, size_t size, size_t* transferred) override;
    bool Flush() override;
    bool Available() override;
    bool WaitAvailable(uint32_t timeoutMs) override;
    bool Shutdown() override;
    bool Close() override;
    bool Abort(const char16_t* reason) override;
    bool GetOption(uint32_t option, uint32_t* value) override;
    bool SetOption(uint32_t option, uint32_t value) override;
    JQVError GetError() override;
    void SetError(JQVError code, const char16_t* text, const char16_t* operation) override;
    const char16_t* GetClassName() override;
    const char16_t* GetObjectName() override;

    virtual void SetOwnership(bool ownsInner);
    // Replaces the inner stream; the previous one is not deleted and now belongs to the caller.
    virtual CJQVStream* SetStream(CJQVStream* inner);

protected:
    CJQVStream* Inner() const { return m_inner; }

private:
    // Records the missing inner stream for the operation; false.
    bool NoInner(const char16_t* operation);

    CJQVStream* m_inner;
    bool m_ownsInner;
};
