#pragma once

// Low-level keyboard and mouse hooks of the process: an in-process registry of hook procedures,
// called newest first, each passing the event on with callNextHookEx or swallowing it by
// returning non-zero. The first hook installs an application-wide event filter that feeds the
// hooks with the key events and the side mouse buttons of the active window, with Windows
// virtual keys, set-1 scan codes and the LLKHF flags; a swallowed event does not reach the window.
// Every key the window system delivers reaches the hooks: a level-three shift key as AltGr (Right
// Alt with its Left Ctrl half), a key without a virtual key as VK_NONE.

#include <cstdint>

namespace Platform {

inline constexpr int WH_KEYBOARD_LL = 13;
inline constexpr int WH_MOUSE_LL = 14;
inline constexpr int HC_ACTION = 0;

inline constexpr uint32_t WM_KEYDOWN = 0x100;
inline constexpr uint32_t WM_KEYUP = 0x101;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x104;
inline constexpr uint32_t WM_SYSKEYUP = 0x105;
inline constexpr uint32_t WM_XBUTTONDOWN = 0x20B;
inline constexpr uint32_t WM_XBUTTONUP = 0x20C;

inline constexpr uint32_t LLKHF_EXTENDED = 0x01;
inline constexpr uint32_t LLKHF_INJECTED = 0x10;
inline constexpr uint32_t LLKHF_ALTDOWN = 0x20;
inline constexpr uint32_t LLKHF_UP = 0x80;

inline constexpr uint32_t VK_NONE = 0xFF;

inline constexpr uint16_t XBUTTON1 = 1;
inline constexpr uint16_t XBUTTON2 = 2;

struct KeyboardHookRecord
{
    uint32_t vkCode = 0;
    uint32_t scanCode = 0; // set-1 make code, without the E0 prefix
    uint32_t flags = 0;
    uint32_t time = 0;
    uintptr_t extraInfo = 0;
};

struct MouseHookRecord
{
    int32_t x = 0;
    int32_t y = 0;
    uint32_t mouseData = 0; // the side button in the high word
    uint32_t flags = 0;
    uint32_t time = 0;
    uintptr_t extraInfo = 0;
};

// wParam is the message, lParam points at the record.
using HookProc = intptr_t (*)(int code, uintptr_t wParam, intptr_t lParam);
struct HookEntry;
using HookHandle = HookEntry*;

// Null when the hook cannot be installed; hookLastError then tells why (an errno value).
HookHandle setWindowsHookEx(int hookId, HookProc proc);
bool unhookWindowsHookEx(HookHandle hook);
// Passes the event to the next older hook of the chain being run; 0 when there is none.
intptr_t callNextHookEx(HookHandle hook, int code, uintptr_t wParam, intptr_t lParam);
int hookLastError();

// Runs the chain of the kind for one event, as the event filter does; non-zero: swallowed.
intptr_t dispatchKeyboardHook(uint32_t message, const KeyboardHookRecord& record);
intptr_t dispatchMouseHook(uint32_t message, const MouseHookRecord& record);

// The keyboard as the window system sees it now, whichever window has the focus: bit 7 of an entry
// is set while that virtual key is down (the modifier keys both by their left or right code and by
// the generic one). False, with the buffer untouched, where no window system can be asked.
bool getAsyncKeyboardState(uint8_t keyState[256]);

// While on, every shortcut override is accepted, so that no window shortcut takes a key before
// the hooks have seen it.
void setHookShortcutOverride(bool on);

} // namespace Platform
