#pragma once

// The pressed keys and the modifier mask that the translation handlers share.

#include "keyboard/jqvkbkeyevent.h"

#include <unordered_map>

class CJQVKbState final
{
public:
    virtual bool IsPressed(JQVKbScanCode scanCode) const;
    // Updates the modifier mask for a modifier key, then records the key.
    virtual void SetPressed(JQVKbScanCode scanCode, bool down);

    uint32_t Modifiers() const { return m_modifiers; }
    void Reset();

private:
    uint32_t m_modifiers = 0;
    std::unordered_map<JQVKbScanCode, bool> m_pressed;
};
