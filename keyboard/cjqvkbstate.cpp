/*
 * Keeps a down flag per scan code beside the modifier mask; a released key stays in the map as
 * false, so lookups test the value too.
 */
#include "keyboard/cjqvkbstate.h"

bool CJQVKbState::IsPressed(JQVKbScanCode scanCode) const
{
    const auto it = m_pressed.find(scanCode);
    return it != m_pressed.end() && it->second;
}

void CJQVKbState::SetPressed(JQVKbScanCode scanCode, bool down)
{
    if (const uint32_t bit = JQVKbModifierBit(scanCode)) {
        if (down)
            m_modifiers |= bit;
        else
            m_modifiers &= ~bit;
    }
    m_pressed[scanCode] = down;
}

void CJQVKbState::Reset()
{
    m_modifiers = 0;
    m_pressed.clear();
}
