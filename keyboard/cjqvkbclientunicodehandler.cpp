/*
 * Sends character keys as the text the local layout produces and other keys by key id. The
 * translation state carries a pending dead key from one key event to the next, while the modifiers
 * come from the key state shared with the other modes.
 */
#include "keyboard/cjqvkbclientunicodehandler.h"

#include "keyboard/cjqvkbstate.h"
#include "keyboard/ijqvkbclient.h"

CJQVKbClientUnicodeHandler::CJQVKbClientUnicodeHandler(IJQVKbPacketHandler* packets, CJQVKbState* state)
    : CJQVKbClientScancodeHandler(packets, state)
{
}

void CJQVKbClientUnicodeHandler::ProcessKeyEvent(const JQVKbKeyEvent& event)
{
    // Of the synthetic events only the two Ctrl keys pass, so that the key state used by the
    // modifier test in CharacterKey knows of them.
    if (event.synthetic && event.scanCode != 0x1D && event.scanCode != 0xE01D)
        return;
    if (JQVKbIsCharacterKey(event.scanCode)) {
        CharacterKey(event);
        return;
    }
    if (event.scanCode == 0x0E) {
        // Backspace after a dead key takes the dead key back and sends nothing.
        if (event.down && JQVKbScanCodeIsValid(m_translation.pendingDeadKey.scanCode)) {
            m_translation = JQVKbTranslationState();
            return;
        }
        // A Backspace press that removed a dead key was not recorded, so its release is dropped as
        // well.
        if (!event.down && !m_state->IsPressed(event.scanCode))
            return;
    }
    m_packets->handle(CJQVKbPacket::UnicodeKey(event.down, KeyIdFromScanCode(event.scanCode)));
    m_state->SetPressed(event.scanCode, event.down);
}

void CJQVKbClientUnicodeHandler::ProcessCharacter(char16_t character, bool down)
{
    // No physical key is known for a bare character, hence key id -1.
    m_packets->handle(CJQVKbPacket::UnicodeCharacter(down, -1, character, m_state->Modifiers()));
}

void CJQVKbClientUnicodeHandler::CharacterKey(const JQVKbKeyEvent& event)
{
    const uint32_t mask = m_state->Modifiers();
    // Ctrl or Alt alone makes a shortcut: the key's own character, without modifiers.
    if (JQVKbAltHeld(mask) != JQVKbCtrlHeld(mask)) {
        PlainCharacter(event);
        return;
    }
    JQVKbKeyEvent withModifiers = event;
    withModifiers.modifiers = mask;
    // Ctrl and Alt together, or neither, arrive here, so characters typed with both held are
    // translated with their modifiers.
    JQVKbTranslationState result = JQVKbTranslate(withModifiers, &m_translation);
    if (result.code == JQV_KB_TR_CHARACTERS) {
        const int32_t keyId = KeyIdFromScanCode(event.scanCode);
        // One key can yield several characters; each gets its own packet with the same key id.
        for (size_t i = 0; i < result.text.Length(); ++i)
            m_packets->handle(CJQVKbPacket::UnicodeCharacter(event.down, keyId, result.text.Chars()[i], mask));
        m_state->SetPressed(event.scanCode, event.down);
    } else if (result.code == JQV_KB_TR_NO_CHARACTER) {
        PlainCharacter(event);
    }
    // Stored last because the text is still read above; a result that sent nothing is kept too,
    // for the next key.
    m_translation = std::move(result);
}

void CJQVKbClientUnicodeHandler::PlainCharacter(const JQVKbKeyEvent& event)
{
    JQVKbKeyEvent bare = event;
    bare.modifiers = 0;
    // The null state keeps a pending dead key out of this translation and leaves it untouched.
    const JQVKbTranslationState result = JQVKbTranslate(bare, nullptr);
    // Only the first UTF-16 unit is used; without one the packet still goes out, with character 0
    // and the key id.
    const char16_t character
        = result.code == JQV_KB_TR_CHARACTERS && result.text.Length() > 0 ? result.text.Chars()[0] : 0;
    m_packets->handle(CJQVKbPacket::UnicodeCharacter(event.down, KeyIdFromScanCode(event.scanCode), character, 0));
    m_state->SetPressed(event.scanCode, event.down);
}
