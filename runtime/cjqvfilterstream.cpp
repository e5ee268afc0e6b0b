/*
 * Hands reads, writes and control calls to the inner stream with their arguments unchanged;
 * without an inner stream, NoInner records an error instead. A failure can sit in this object or
 * in the inner stream: GetError looks at both, and SetError checks the inner one first so that a
 * failure it has reported is not reported again. The ownership flag is read only in the
 * destructor, so its value at that moment decides.
 */
#include "runtime/cjqvfilterstream.h"

#include "runtime/cjqvlock.h"

CJQVFilterStream::CJQVFilterStream(CJQVStream* inner, bool ownsInner)
    : m_inner(inner)
    , m_ownsInner(ownsInner)
{
}

CJQVFilterStream::~CJQVFilterStream()
{
    if (m_ownsInner)
        delete m_inner;
}

bool CJQVFilterStream::NoInner(const char16_t* operation)
{
    SetError(JQV_E_NOFILTEREDSTREAM, nullptr, operation);
    return false;
}

bool CJQVFilterStream::Read(void* buffer, size_t size, size_t* transferred)
{
    // Cleared before the inner stream is checked, so the count is 0 even when NoInner ends the
    // call.
    if (transferred)
        *transferred = 0;
    return m_inner ? m_inner->Read(buffer, size, transferred) : NoInner(u"Read");
}

bool CJQVFilterStream::Peek(void* buffer, size_t size, size_t* transferred)
{
    if (transferred)
        *transferred = 0;
    return m_inner ? m_inner->Peek(buffer, size, transferred) : NoInner(u"Peek");
}

bool CJQVFilterStream::Write(const void* data, size_t size, size_t* transferred)
{
    if (transferred)
        *transferred = 0;
    return m_inner ? m_inner->Write(data, size, transferred) : NoInner(u"Write");
}

bool CJQVFilterStream::Flush()
{
    return m_inner ? m_inner->Flush() : NoInner(u"Flush");
}

// Without an inner stream a waiting caller goes on to a Read that reports the failure.
bool CJQVFilterStream::Available()
{
    // The comma operator drops NoInner's false and yields true.
    return m_inner ? m_inner->Available() : (NoInner(u"Available"), true);
}

bool CJQVFilterStream::WaitAvailable(uint32_t timeoutMs)
{
    return m_inner ? m_inner->WaitAvailable(timeoutMs) : (NoInner(u"WaitAvailable"), true);
}

bool CJQVFilterStream::Shutdown()
{
    return m_inner ? m_inner->Shutdown() : NoInner(u"Shutdown");
}

bool CJQVFilterStream::Close()
{
    return m_inner ? m_inner->Close() : NoInner(u"Close");
}

bool CJQVFilterStream::Abort(const char16_t* reason)
{
    return m_inner ? m_inner->Abort(reason) : NoInner(u"Abort");
}

bool CJQVFilterStream::GetOption(uint32_t option, uint32_t* value)
{
    return m_inner ? m_inner->GetOption(option, value) : NoInner(u"GetOption");
}

bool CJQVFilterStream::SetOption(uint32_t option, uint32_t value)
{
    return m_inner ? m_inner->SetOption(option, value) : NoInner(u"SetOption");
}

JQVError CJQVFilterStream::GetError()
{
    // An error recorded here hides the inner stream's; with 0 here and 5 inside, the result is 5.
    if (const JQVError own = CJQVStream::GetError())
        return own;
    return m_inner ? m_inner->GetError() : 0;
}

void CJQVFilterStream::SetError(JQVError code, const char16_t* text, const char16_t* operation)
{
    // The lock is released before Abort or the base SetError runs, so this call does not hold it
    // while they work. If the inner stream has already failed, only the code is recorded and the
    // text and operation are dropped.
    CJQVLock lock(this);
    if (m_inner && m_inner->GetError() != 0) {
        // The inner stream has reported the failure already.
        if (RecordError(code)) {
            lock.Unlock();
            Abort(nullptr);
        }
        return;
    }
    lock.Unlock();
    CJQVStream::SetError(code, text, operation);
}

const char16_t* CJQVFilterStream::GetClassName()
{
    return m_inner ? m_inner->GetClassName() : u"Filter";
}

const char16_t* CJQVFilterStream::GetObjectName()
{
    return m_inner ? m_inner->GetObjectName() : u"<unknown>";
}

void CJQVFilterStream::SetOwnership(bool ownsInner)
{
    m_ownsInner = ownsInner;
}

// The ownership flag stays as it was and now applies to the new stream, so call SetOwnership too
// if that differs.
CJQVStream* CJQVFilterStream::SetStream(CJQVStream* inner)
{
    CJQVStream* previous = m_inner;
    m_inner = inner;
    return previous;
}
