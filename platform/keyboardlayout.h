#pragma once

// Keyboard layouts for the keyboard translation, in the terms it was written for: Windows
// virtual-key codes, set-1 scan codes (0xE0xx for keys with the E0 prefix) and layout handles
// whose low 16 bits are the language and high 16 bits the layout part. Backed by libxkbcommon:
// the X server's keymap and group when a display is reachable, otherwise (and in tests) a keymap
// compiled from layout names. Qt-free, so the runtime can use it. Thread-safe.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

using KeyboardLayoutHandle = uintptr_t;

inline constexpr KeyboardLayoutHandle kUsKeyboardLayout = 0x04090409;

inline constexpr unsigned MAPVK_VK_TO_VSC = 0;
inline constexpr unsigned MAPVK_VSC_TO_VK = 1;
inline constexpr unsigned MAPVK_VSC_TO_VK_EX = 3;
inline constexpr unsigned MAPVK_VK_TO_VSC_EX = 4;

inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;

// The evdev key code of a set-1 scan code and back; 0 when the key has none.
unsigned evdevFromScanCode(unsigned scanCode);
unsigned scanCodeFromEvdev(unsigned evdevCode);

// Scan code to virtual key and back. Letter keys take the virtual key of the letter the layout
// puts on them; every other key is positional, as on the US layout. 0 when there is no such key.
unsigned mapVirtualKeyEx(unsigned code, unsigned mapType, KeyboardLayoutHandle layout);

// The characters of a key with the modifiers of the key-state buffer (0x80: Shift, Ctrl, Alt held;
// bit 0 of VK_CAPITAL: Caps Lock on; Ctrl with Alt selects the third level). -1 for a dead key,
// which the calling thread then holds until the next call: a key that composes with it gives the
// composed character, one that does not gives both characters, Enter clears it. 0: no character.
int toUnicodeEx(unsigned virtualKey, unsigned scanCode, const uint8_t* keyState, char16_t* buffer, int bufferSize,
    unsigned flags, KeyboardLayoutHandle layout);

// The key that types the character: virtual key in the low byte, shift state (1 Shift, 2 Ctrl,
// 4 Alt) in the high byte; -1 when no key of the layout types it.
int16_t vkKeyScanEx(char16_t character, KeyboardLayoutHandle layout);

// Bit 0: the lock key's light is on (Caps Lock, Num Lock, Scroll Lock); other keys give 0.
int16_t getKeyState(int virtualKey);

// Whether Right Alt is the active layout's third-level key (AltGr).
bool isRightAltLevelThree();

// The active layout as a layout handle: US unless the active layout is one the table knows.
KeyboardLayoutHandle getKeyboardLayout();

// The handle of a layout group from the X server's rules names (the root window's _XKB_RULES_NAMES:
// rules, model, layouts, variants and options, NUL-separated; layouts and variants comma-separated).
KeyboardLayoutHandle layoutHandleFromRulesNames(std::string_view property, unsigned group);

// Tests and tools: a keymap from layout names (RMLVO, "us", "de", "us" with "intl", ...) in place of
// the display's, or back to the display's. False when the names do not compile.
bool useKeyboardLayoutByNames(const char* layout, const char* variant = nullptr);
void useLiveKeyboardLayout();
// Tests: where getKeyboardLayout takes its answer from; an empty function restores the keymap's.
void setKeyboardLayoutProbe(std::function<KeyboardLayoutHandle()> probe);

// The keyboard-layout keys of the system's registry ("Layout Text", "Layout Id"), by key name
// such as u"00000409". False when the key does not exist or holds no such value.
bool keyboardLayoutKeyExists(const std::u16string& keyName);
bool keyboardLayoutValue(const std::u16string& keyName, const std::u16string& valueName, std::u16string* value);

// Synthesised input: recorded, not delivered (nothing here feeds it back to the hooks).
inline constexpr uint32_t KEYEVENTF_EXTENDEDKEY = 0x1;
inline constexpr uint32_t KEYEVENTF_KEYUP = 0x2;
struct KeyboardInput
{
    uint16_t virtualKey = 0;
    uint16_t scanCode = 0;
    uint32_t flags = 0;
    uint32_t time = 0;
    uintptr_t extraInfo = 0;
};
unsigned sendInput(const KeyboardInput* inputs, unsigned count);
std::vector<KeyboardInput> takeSentInput();
// The extra information of the input being handled on this thread.
uintptr_t getMessageExtraInfo();
void setMessageExtraInfo(uintptr_t value);

} // namespace Platform
