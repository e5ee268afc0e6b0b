/*
 * Turns key events into characters by asking the platform layout, and characters back into key
 * events. JQVKbTranslate builds a new state from the previous one: it replays a pending dead key,
 * answers a release from what the press produced, and otherwise asks the layout.
 * JQVKbKeyEventFromCharacter goes the other way and, unless told not to, runs its candidate back
 * through JQVKbTranslate to confirm it.
 */
#include "keyboard/jqvkbtranslate.h"

#include "platform/keyboardlayout.h"
#include "runtime/jqvlog.h"

namespace {

struct SystemBuffer
{
    uint8_t keyState[256] = {};
    uintptr_t layout = 0;
    int lastResult = 0;
};

// One question to the layout; characters are appended to the text.
void askSystem(SystemBuffer& buffer, const JQVKbKeyEvent& event, JQVKbText* text)
{
    const uint32_t m = event.modifiers;
    const bool alt = JQVKbAltHeld(m);
    const bool ctrl = JQVKbCtrlHeld(m);
    // Ctrl and Alt together go through because that pair acts as AltGr. Either one alone, or a
    // Windows key, gives 0, which ends up as "no character".
    if (alt != ctrl || JQVKbWindowsHeld(m)) {
        buffer.lastResult = 0;
        return;
    }
    buffer.keyState[Platform::VK_SHIFT] = JQVKbShiftHeld(m) ? 0x80 : 0;
    buffer.keyState[Platform::VK_CONTROL] = ctrl ? 0x80 : 0;
    buffer.keyState[Platform::VK_MENU] = alt ? 0x80 : 0;
    // Bit 7 of an entry means held and bit 0 means toggled, so Caps Lock is passed by its toggle.
    buffer.keyState[Platform::VK_CAPITAL] = (Platform::getKeyState(Platform::VK_CAPITAL) & 1) ? 1 : 0;
    char16_t out[4] = {};
    const int result = Platform::toUnicodeEx(static_cast<unsigned>(event.virtualKey), event.scanCode,
        buffer.keyState, out, 4, 0, buffer.layout);
    buffer.lastResult = result;
    // A dead key gives a negative result and adds no text here.
    if (result > 0 && text)
        text->Append(out, static_cast<size_t>(result > 3 ? 3 : result));
}

} // namespace

JQVKbTranslationState JQVKbTranslate(const JQVKbKeyEvent& event, const JQVKbTranslationState* previous)
{
    SystemBuffer buffer;
    buffer.layout = JQVKbGetCurrentLayout();
    JQVKbTranslationState state;
    if (previous) {
        state.remembered = previous->remembered;
        state.pendingDeadKey = previous->pendingDeadKey;
    }
    // Only a press uses up the dead key, so its own release leaves it waiting: press ´, release
    // it, press e, and the result is é.
    if (previous && event.down && JQVKbScanCodeIsValid(state.pendingDeadKey.scanCode)) {
        // Give the system the dead key again, so that it composes with this key.
        askSystem(buffer, state.pendingDeadKey, &state.text);
        state.pendingDeadKey = JQVKbKeyEvent();
    }
    // A release repeats the text of its press even if the modifiers changed meanwhile: "A" typed
    // with Shift is released as "A" after Shift is up.
    const auto held = previous && !event.down ? state.remembered.find(event.scanCode) : state.remembered.end();
    if (held != state.remembered.end()) {
        state.text = held->second;
        state.remembered.erase(held);
        state.code = JQV_KB_TR_CHARACTERS;
        return state;
    }
    askSystem(buffer, event, &state.text);
    if (buffer.lastResult < 0) {
        state.code = event.down ? JQV_KB_TR_DEAD_PRESSED : JQV_KB_TR_DEAD_RELEASED;
        if (event.down)
            state.pendingDeadKey = event;
        // Empty the system's dead-key buffer: dead keys live in the state only.
        JQVKbKeyEvent enter(13,
            Platform::mapVirtualKeyEx(13, Platform::MAPVK_VK_TO_VSC, buffer.layout), false, false);
        askSystem(buffer, enter, nullptr);
    } else if (buffer.lastResult == 0) {
        state.code = JQV_KB_TR_NO_CHARACTER;
    } else {
        state.code = JQV_KB_TR_CHARACTERS;
        if (event.down)
            state.remembered[event.scanCode] = state.text;
    }
    return state;
}

namespace {

uint32_t maskFromShiftState(uint32_t shiftState)
{
    uint32_t mask = 0;
    const bool shift = shiftState & 1;
    const bool ctrl = shiftState & 2;
    const bool alt = shiftState & 4;
    // AltGr shows as Ctrl plus Alt: state 6 gives right Alt and left Ctrl, while 4 alone gives
    // left Alt.
    if (alt)
        mask |= ctrl ? JQV_KB_MOD_RALT : JQV_KB_MOD_LALT;
    if (shift)
        mask |= JQV_KB_MOD_LSHIFT;
    if (ctrl)
        mask |= JQV_KB_MOD_LCTRL;
    if (shiftState & 0x10)
        mask |= JQV_KB_MOD_LWIN;
    return mask;
}

bool typesCharacter(JQVKbKeyEvent event, char16_t character)
{
    // Without a previous state, no waiting dead key can alter the answer.
    const JQVKbTranslationState result = JQVKbTranslate(event, nullptr);
    return result.code == JQV_KB_TR_CHARACTERS && result.text.Length() > 0 && result.text.Chars()[0] == character;
}

} // namespace

JQVKbKeyEvent JQVKbKeyEventFromCharacter(const char16_t* logInstance, char16_t character, bool down, bool noCheck)
{
    const uintptr_t layout = JQVKbGetCurrentLayout();
    const int16_t scan = Platform::vkKeyScanEx(character, layout);
    if (scan == -1 || scan == 0x0101)
        return {};
    int32_t vk = scan & 0xFF;
    if (character == u'.' && (layout & 0xFFFF) == 0x0410) {
        vk = 190;
        JQVLogW(JQVRuntimeLogger, JQV_LOG_DEBUG, u"KBLIB", logInstance,
            u"Workaround for Italian layout: VK_DECIMAL -> VK_OEM_PERIOD");
    }
    JQVKbKeyEvent event = JQVKbKeyEvent::FromVirtualKey(vk, down);
    if (!JQVKbScanCodeIsValid(event.scanCode))
        return {};
    // The high byte holds the shift state. On a US layout 'A' gives 0x0141: key 0x41, state 1.
    uint32_t shiftState = (static_cast<uint16_t>(scan) >> 8) & 0x1F;
    event.modifiers = maskFromShiftState(shiftState);
    if (noCheck || typesCharacter(event, character))
        return event;
    // Caps Lock may turn the case: try the other Shift state.
    shiftState ^= 1;
    // With Caps Lock on, 'A' at state 1 types 'a'; state 0 then types 'A'.
    event.modifiers = maskFromShiftState(shiftState);
    if (typesCharacter(event, character))
        return event;
    return {};
}
