#pragma once

// Character translation through the keyboard layout, with dead keys kept in the translation state
// rather than in the system, so that the state can be carried from one key event to the next.

#include "keyboard/jqvkbkeyevent.h"
#include "keyboard/jqvkbtext.h"

#include <unordered_map>

inline constexpr int32_t JQV_KB_TR_DEAD_RELEASED = 0;
inline constexpr int32_t JQV_KB_TR_CHARACTERS = 1;
inline constexpr int32_t JQV_KB_TR_NO_CHARACTER = 2;
inline constexpr int32_t JQV_KB_TR_DEAD_PRESSED = 3;

struct JQVKbTranslationState
{
    int32_t code = JQV_KB_TR_NO_CHARACTER;
    JQVKbText text;
    // What each key still held produced at its press, by scan code.
    std::unordered_map<JQVKbScanCode, JQVKbText> remembered;
    // The dead key waiting for the next key; its scan code is not valid when there is none.
    JQVKbKeyEvent pendingDeadKey;

    bool operator==(const JQVKbTranslationState& other) const
    {
        return code == other.code && text == other.text && remembered == other.remembered
            && pendingDeadKey.EqualsWithModifiers(other.pendingDeadKey);
    }
};

// Translates the event (its modifier mask filled in), continuing from the previous state if any.
JQVKbTranslationState JQVKbTranslate(const JQVKbKeyEvent& event, const JQVKbTranslationState* previous);

// The event that types the character on the current layout, with its modifiers; the empty event
// when no key does. Unless noCheck is set, the event is translated back to confirm it.
JQVKbKeyEvent JQVKbKeyEventFromCharacter(const char16_t* logInstance, char16_t character, bool down, bool noCheck);
