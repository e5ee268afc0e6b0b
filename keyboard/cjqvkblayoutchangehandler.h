#pragma once

// Reports changes of the keyboard layout to the owner's listener from a watcher thread.

#include "runtime/jqvstring.h"

#include <memory>

class CJQVKbLayoutChangeImpl;
class IJQVKbLayoutChangeListener;

class CJQVKbLayoutChangeHandler
{
public:
    CJQVKbLayoutChangeHandler();
    virtual ~CJQVKbLayoutChangeHandler();
    CJQVKbLayoutChangeHandler(const CJQVKbLayoutChangeHandler&) = delete;
    CJQVKbLayoutChangeHandler& operator=(const CJQVKbLayoutChangeHandler&) = delete;

    // Replaces a running watcher by a new one; false when the thread cannot be started.
    virtual bool Start();
    virtual void Stop();
    // On the watcher thread.
    virtual void Notify(const JQVStringW& languageLayout, const JQVStringW& layout);
    // Set before Start; changed only while no watcher runs.
    virtual void SetListener(IJQVKbLayoutChangeListener* listener);

    bool IsWatching() const { return m_watcher != nullptr; }

private:
    std::unique_ptr<CJQVKbLayoutChangeImpl> m_watcher;
    IJQVKbLayoutChangeListener* m_listener = nullptr;
};
