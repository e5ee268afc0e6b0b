#pragma once

// The layout watcher thread: polls the focus window's keyboard layout every 500 ms and reads the
// display names of a new one from the registry.

#include "keyboard/jqvkbtext.h"
#include "runtime/cjqvthread.h"

#include <atomic>

class CJQVKbLayoutChangeHandler;

class CJQVKbLayoutChangeImpl : public CJQVThread
{
public:
    explicit CJQVKbLayoutChangeImpl(CJQVKbLayoutChangeHandler* owner);
    uint64_t Run() override;

    // True when the layout changed since the last poll; the texts are then read again.
    bool PollLayout();
    void RequestStop() { m_stop.store(true); }

    const JQVKbText& LanguageLayoutText() const { return m_languageLayoutText; }
    const JQVKbText& LayoutText() const { return m_layoutText; }

private:
    void ReadTexts(uintptr_t layout);

    CJQVKbLayoutChangeHandler* m_owner;
    uintptr_t m_lastLayout = 0;
    JQVKbText m_languageLayoutText;
    JQVKbText m_layoutText;
    std::atomic<bool> m_stop { false };
};
