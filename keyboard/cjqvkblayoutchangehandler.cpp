/*
 * Owns the layout watcher and passes its reports to the listener. Start and Stop control the
 * watcher's lifetime, and Notify is called back from its thread.
 */
#include "keyboard/cjqvkblayoutchangehandler.h"

#include "keyboard/cjqvkblayoutchangeimpl.h"
#include "keyboard/ijqvkbclient.h"

#include <new>

CJQVKbLayoutChangeHandler::CJQVKbLayoutChangeHandler() = default;

CJQVKbLayoutChangeHandler::~CJQVKbLayoutChangeHandler()
{
    Stop();
}

bool CJQVKbLayoutChangeHandler::Start()
{
    Stop();
    std::unique_ptr<CJQVKbLayoutChangeImpl> watcher(new (std::nothrow) CJQVKbLayoutChangeImpl(this));
    // The member takes the watcher only after its thread has started; on failure none is left,
    // since Stop has already removed the old one.
    if (!watcher || !watcher->Start(JQV_THREAD_PRIORITY_ERROR_RETURN))
        return false;
    m_watcher = std::move(watcher);
    return true;
}

// Waits for the watcher thread to end, so it must not be called from the listener's callback,
// which runs on that thread.
void CJQVKbLayoutChangeHandler::Stop()
{
    if (!m_watcher)
        return;
    m_watcher->RequestStop();
    // The watcher is deleted only once its thread has ended: a poll that outlasts the bounded
    // wait is waited for.
    if (m_watcher->Wait(2000) == JQV_E_TIMEOUT)
        m_watcher->Wait(JQV_INFINITE);
    m_watcher.reset();
}

void CJQVKbLayoutChangeHandler::Notify(const JQVStringW& languageLayout, const JQVStringW& layout)
{
    if (m_listener)
        m_listener->OnLayoutChanged(languageLayout, layout);
}

void CJQVKbLayoutChangeHandler::SetListener(IJQVKbLayoutChangeListener* listener)
{
    m_listener = listener;
}
