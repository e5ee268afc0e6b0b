#pragma once

#include "keyboard/cjqvkbclientscancodehandler.h"
#include "keyboard/jqvkbtranslate.h"

// Mode 3: characters as the local layout types them, other keys by key id.
class CJQVKbClientUnicodeHandler : public CJQVKbClientScancodeHandler
{
public:
    CJQVKbClientUnicodeHandler(IJQVKbPacketHandler* packets, CJQVKbState* state);
    void ProcessKeyEvent(const JQVKbKeyEvent& event) override;
    void ProcessCharacter(char16_t character, bool down) override;

private:
    void CharacterKey(const JQVKbKeyEvent& event);
    void PlainCharacter(const JQVKbKeyEvent& event);

    JQVKbTranslationState m_translation;
};
