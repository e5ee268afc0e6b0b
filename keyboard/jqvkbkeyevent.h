#pragma once

// Key events of the keyboard translation: Windows virtual key, set-1 scan code (0xE000 added for
// keys with the E0 prefix), down flag, synthetic flag and modifier mask; with the scan-code
// functions, the local lock states, the library's own input injection and its start time.

#include "runtime/jqvtime.h"

#include <cstdint>

using JQVKbScanCode = uint32_t;

// The modifier mask, one bit per modifier key.
inline constexpr uint32_t JQV_KB_MOD_LALT = 0x01;
inline constexpr uint32_t JQV_KB_MOD_LSHIFT = 0x02;
inline constexpr uint32_t JQV_KB_MOD_LCTRL = 0x04;
inline constexpr uint32_t JQV_KB_MOD_RALT = 0x08;
inline constexpr uint32_t JQV_KB_MOD_RSHIFT = 0x10;
inline constexpr uint32_t JQV_KB_MOD_RCTRL = 0x20;
inline constexpr uint32_t JQV_KB_MOD_LWIN = 0x40;
inline constexpr uint32_t JQV_KB_MOD_RWIN = 0x80;

inline bool JQVKbAltHeld(uint32_t mask) { return mask & 0x09; }
inline bool JQVKbCtrlHeld(uint32_t mask) { return mask & 0x24; }
inline bool JQVKbShiftHeld(uint32_t mask) { return mask & 0x12; }
inline bool JQVKbWindowsHeld(uint32_t mask) { return mask >= 0x40; }
// The mask bit of a modifier key's scan code; 0 for other keys.
uint32_t JQVKbModifierBit(JQVKbScanCode scanCode);

inline bool JQVKbScanCodeIsValid(JQVKbScanCode scanCode) { return (scanCode & 0xFF) != 0; }
inline bool JQVKbScanCodeIsExtended(JQVKbScanCode scanCode) { return (scanCode & 0xE000) == 0xE000; }
bool JQVKbIsCharacterKey(JQVKbScanCode scanCode);

struct JQVKbKeyEvent
{
    int32_t virtualKey = 0;
    JQVKbScanCode scanCode = 0;
    bool down = false;
    bool synthetic = false;
    uint32_t modifiers = 0;

    JQVKbKeyEvent() = default;
    JQVKbKeyEvent(int32_t virtualKey, JQVKbScanCode scanCode, bool down, bool synthetic);
    // The console's keys: the scan code comes from the layout.
    static JQVKbKeyEvent FromVirtualKey(int32_t virtualKey, bool down);
    // Keys without a virtual key (the mouse's side buttons).
    static JQVKbKeyEvent FromScanCode(JQVKbScanCode scanCode, bool down, bool synthetic);
    static JQVKbKeyEvent FromScanCodeWithModifiers(JQVKbScanCode scanCode, bool down, uint32_t modifiers);

    bool operator==(const JQVKbKeyEvent& other) const
    {
        return virtualKey == other.virtualKey && scanCode == other.scanCode && down == other.down
            && synthetic == other.synthetic;
    }
    bool EqualsWithModifiers(const JQVKbKeyEvent& other) const
    {
        return *this == other && modifiers == other.modifiers;
    }
};

// Window messages: 256/260 down, 257/261 up, anything else the empty event.
JQVKbKeyEvent JQVKbKeyEventFromMessage(uint32_t message, uint32_t virtualKey, uint64_t parameter);
JQVKbKeyEvent JQVKbKeyEventFromPackedMessage(uint32_t first, uint32_t second);

JQVKbScanCode JQVKbScanCodeFromByte(uint8_t byte, bool extended);
JQVKbScanCode JQVKbScanCodeFromParts(uint32_t virtualKey, uint8_t byte, bool extended);
JQVKbScanCode JQVKbScanCodeFromVirtualKey(int32_t virtualKey);
int32_t JQVKbVirtualKeyFromScanCode(JQVKbScanCode scanCode);

// The keyboard layout of the window with the keyboard focus.
uintptr_t JQVKbGetCurrentLayout();

// Toggle states (0 or 1) of Num Lock, Caps Lock and Scroll Lock, in that order; as bits Caps
// Lock 1, Num Lock 2, Scroll Lock 4.
void JQVKbGetLockStates(uint8_t states[3]);
uint32_t JQVKbLockStatesToBits(const uint8_t states[3]);
void JQVKbLockStatesFromBits(uint32_t bits, uint8_t states[3]);

// Input injection; all of it carries the injection marker as extra information.
inline constexpr uintptr_t JQV_KB_INJECTION_MARKER = 0x4A51564B;
bool JQVKbIsInjectedInput();
bool JQVKbSendKey(uint16_t virtualKey, uint16_t scanCode, uint32_t flags);
bool JQVKbToggleLockKey(uint16_t virtualKey);
void JQVKbSetLocalLockKeys(const uint8_t states[3]);

// Local date and time of the first call in the process.
JQVDateTime JQVKbGetStartTime();
