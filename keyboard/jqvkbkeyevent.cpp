/*
 * Builds key events from virtual keys, scan codes and window messages, and converts between the
 * two kinds of code. The conversions ask the platform with the current layout, after fixed answers
 * for a few keys. The lock functions read the toggle states, pack them into bits and press a lock
 * key where the local state differs. Keys sent from here carry a marker that JQVKbIsInjectedInput
 * looks for, which tells them from typed ones.
 */
#include "keyboard/jqvkbkeyevent.h"

#include "platform/keyboardlayout.h"

namespace {

// The ranges leave out the modifier bytes 0x1D, 0x2A, 0x36 and 0x38 that JQVKbModifierBit maps.
bool isCharacterByte(uint32_t b)
{
    return (b >= 0x02 && b <= 0x0D) || (b >= 0x10 && b <= 0x1B) || (b >= 0x1E && b <= 0x29)
        || (b >= 0x2B && b <= 0x35) || b == 0x39 || (b >= 0x47 && b <= 0x49) || (b >= 0x4B && b <= 0x4D)
        || (b >= 0x4F && b <= 0x53) || b == 0x56 || b == 0x73 || b == 0x7D;
}

// Keys that Windows reports with the E0 prefix although the layout's table gives the bare code.
bool alwaysExtended(int32_t vk)
{
    // 33 to 40 are the paging, End, Home and arrow keys, 45 and 46 Insert and Delete, 91 to 93 the
    // Windows and Apps keys, 111 the number pad's divide key.
    return (vk >= 33 && vk <= 40) || vk == 45 || vk == 46 || (vk >= 91 && vk <= 93) || vk == 111;
}

} // namespace

// The whole code counts, prefix included: 0x1D is left Ctrl and 0xE01D right Ctrl. The 0 for other
// keys lets callers use the result as a condition.
uint32_t JQVKbModifierBit(JQVKbScanCode scanCode)
{
    switch (scanCode) {
    case 0x38:
        return JQV_KB_MOD_LALT;
    case 0x2A:
        return JQV_KB_MOD_LSHIFT;
    case 0x1D:
        return JQV_KB_MOD_LCTRL;
    case 0xE038:
        return JQV_KB_MOD_RALT;
    case 0x36:
        return JQV_KB_MOD_RSHIFT;
    case 0xE01D:
        return JQV_KB_MOD_RCTRL;
    case 0xE05B:
        return JQV_KB_MOD_LWIN;
    case 0xE05C:
        return JQV_KB_MOD_RWIN;
    default:
        return 0;
    }
}

bool JQVKbIsCharacterKey(JQVKbScanCode scanCode)
{
    // A prefixed code is refused even if its low byte is a character: 0x35 passes, 0xE035 does
    // not.
    return !JQVKbScanCodeIsExtended(scanCode) && scanCode <= 0xFF && isCharacterByte(scanCode);
}

JQVKbKeyEvent::JQVKbKeyEvent(int32_t vk, JQVKbScanCode scan, bool isDown, bool isSynthetic)
    : virtualKey(vk)
    , scanCode(scan)
    , down(isDown)
    , synthetic(isSynthetic)
{
}

JQVKbKeyEvent JQVKbKeyEvent::FromVirtualKey(int32_t vk, bool isDown)
{
    return JQVKbKeyEvent(vk, JQVKbScanCodeFromVirtualKey(vk), isDown, false);
}

JQVKbKeyEvent JQVKbKeyEvent::FromScanCode(JQVKbScanCode scan, bool isDown, bool isSynthetic)
{
    return JQVKbKeyEvent(0, scan, isDown, isSynthetic);
}

JQVKbKeyEvent JQVKbKeyEvent::FromScanCodeWithModifiers(JQVKbScanCode scan, bool isDown, uint32_t mask)
{
    const int32_t vk = JQVKbVirtualKeyFromScanCode(scan);
    // The scan code is derived again from the virtual key, so the event may hold another code than
    // the one passed in. 0x45 becomes key 19 and returns as 0x45.
    JQVKbKeyEvent event(vk, JQVKbScanCodeFromVirtualKey(vk), isDown, false);
    event.modifiers = mask;
    return event;
}

JQVKbKeyEvent JQVKbKeyEventFromMessage(uint32_t message, uint32_t virtualKey, uint64_t parameter)
{
    bool down;
    if (message == 256 || message == 260)
        down = true;
    else if (message == 257 || message == 261)
        down = false;
    else
        return {};
    // Bits 16 to 23 of the parameter are the scan byte and bit 24 the extended flag: 0x011D0001
    // gives 0x1D with the flag, so 0xE01D.
    const JQVKbScanCode scan = JQVKbScanCodeFromParts(
        virtualKey & 0xFF, static_cast<uint8_t>((parameter >> 16) & 0xFF), (parameter >> 24) & 1);
    return JQVKbKeyEvent(static_cast<int32_t>(virtualKey), scan, down, false);
}

JQVKbKeyEvent JQVKbKeyEventFromPackedMessage(uint32_t first, uint32_t second)
{
    const uint32_t message = first & 0xFFFF;
    bool down;
    if (message == 256 || message == 260)
        down = true;
    else if (message == 257 || message == 261)
        down = false;
    else
        return {};
    // The first word holds the message in its low half, the scan byte in bits 16 to 23 and the
    // synthetic flag in bit 25; the second holds the virtual key and, in bit 0, the extended flag.
    // 0x001D0100 with 0x00110001 is key 17 down with scan code 0xE01D.
    const uint32_t virtualKey = (second >> 16) & 0xFF;
    const JQVKbScanCode scan
        = JQVKbScanCodeFromParts(virtualKey, static_cast<uint8_t>((first >> 16) & 0xFF), second & 1);
    return JQVKbKeyEvent(static_cast<int32_t>(virtualKey), scan, down, (first >> 25) & 1);
}

JQVKbScanCode JQVKbScanCodeFromByte(uint8_t byte, bool extended)
{
    return byte + (extended ? 0xE000u : 0u);
}

JQVKbScanCode JQVKbScanCodeFromParts(uint32_t virtualKey, uint8_t byte, bool extended)
{
    // Pause and Num Lock share the byte 0x45, so fixed codes keep them apart whatever the extended
    // flag says. JQVKbVirtualKeyFromScanCode relies on the same pair.
    if (virtualKey == 19)
        return 0x45;
    if (virtualKey == 144)
        return 0xE045;
    // Right Shift is never extended.
    return byte + (extended && byte != 0x36 ? 0xE000u : 0u);
}

JQVKbScanCode JQVKbScanCodeFromVirtualKey(int32_t virtualKey)
{
    if (virtualKey == 19)
        return 0x45;
    if (virtualKey == 44)
        return 0xE037;
    if (virtualKey == 144)
        return 0xE045;
    const auto layout = JQVKbGetCurrentLayout();
    const auto vk = static_cast<unsigned>(virtualKey);
    unsigned scan = Platform::mapVirtualKeyEx(vk, Platform::MAPVK_VK_TO_VSC_EX, layout);
    // The extended mapping returns 0 when it has no translation; the plain one is then tried.
    if (scan == 0)
        scan = Platform::mapVirtualKeyEx(vk, Platform::MAPVK_VK_TO_VSC, layout);
    // Only the low byte is kept before the prefix is added, so it cannot be added twice: 0x48 and
    // 0xE048 both become 0xE048.
    if (alwaysExtended(virtualKey))
        return (scan & 0xFF) + 0xE000;
    return scan;
}

int32_t JQVKbVirtualKeyFromScanCode(JQVKbScanCode scanCode)
{
    // A code whose low byte is 0, such as 0xE000, names no key.
    if (!JQVKbScanCodeIsValid(scanCode))
        return 0;
    if (scanCode == 0x45)
        return 19;
    if (scanCode == 0xE045)
        return 144;
    return static_cast<int32_t>(
        Platform::mapVirtualKeyEx(scanCode, Platform::MAPVK_VSC_TO_VK_EX, JQVKbGetCurrentLayout()));
}

uintptr_t JQVKbGetCurrentLayout()
{
    const uintptr_t layout = Platform::getKeyboardLayout();
    return layout != 0 ? layout : Platform::kUsKeyboardLayout;
}

void JQVKbGetLockStates(uint8_t states[3])
{
    // The low bit is the toggle state; the high bit, masked off here, tells whether the key is
    // down.
    states[0] = Platform::getKeyState(Platform::VK_NUMLOCK) & 1;
    states[1] = Platform::getKeyState(Platform::VK_CAPITAL) & 1;
    states[2] = Platform::getKeyState(Platform::VK_SCROLL) & 1;
}

uint32_t JQVKbLockStatesToBits(const uint8_t states[3])
{
    // The array starts with Num Lock but the bits start with Caps Lock: states 1, 0, 1 give 2 + 4
    // = 6, and JQVKbLockStatesFromBits turns 6 back into 1, 0, 1.
    return (states[1] ? 1u : 0u) | (states[0] ? 2u : 0u) | (states[2] ? 4u : 0u);
}

void JQVKbLockStatesFromBits(uint32_t bits, uint8_t states[3])
{
    states[0] = (bits & 2) ? 1 : 0;
    states[1] = (bits & 1) ? 1 : 0;
    states[2] = (bits & 4) ? 1 : 0;
}

bool JQVKbIsInjectedInput()
{
    // The extra information belongs to the message the thread retrieved last, so this has to be
    // asked while that message is being handled.
    return Platform::getMessageExtraInfo() == JQV_KB_INJECTION_MARKER;
}

bool JQVKbSendKey(uint16_t virtualKey, uint16_t scanCode, uint32_t flags)
{
    Platform::KeyboardInput input;
    input.virtualKey = virtualKey;
    input.scanCode = scanCode;
    input.flags = flags;
    input.extraInfo = JQV_KB_INJECTION_MARKER;
    return Platform::sendInput(&input, 1) == 1;
}

bool JQVKbToggleLockKey(uint16_t virtualKey)
{
    // The scan-code field takes the key's scan code.
    const auto scan = static_cast<uint16_t>(Platform::mapVirtualKeyEx(virtualKey, Platform::MAPVK_VK_TO_VSC, 0));
    Platform::KeyboardInput inputs[2];
    for (auto& input : inputs) {
        input.virtualKey = virtualKey;
        input.scanCode = scan;
        input.extraInfo = JQV_KB_INJECTION_MARKER;
    }
    inputs[0].flags = Platform::KEYEVENTF_EXTENDEDKEY;
    inputs[1].flags = Platform::KEYEVENTF_EXTENDEDKEY | Platform::KEYEVENTF_KEYUP;
    // Press and release go in one call, so no other input can fall between them.
    return Platform::sendInput(inputs, 2) == 2;
}

void JQVKbSetLocalLockKeys(const uint8_t states[3])
{
    uint8_t local[3];
    JQVKbGetLockStates(local);
    const uint16_t keys[3] = { 144, 20, 145 };
    for (int i = 0; i < 3; ++i) {
        // Compared as truth values, since a given state may be any nonzero byte. The keys are Num,
        // Caps and Scroll Lock, in the order of the states.
        if ((local[i] != 0) != (states[i] != 0))
            JQVKbToggleLockKey(keys[i]);
    }
}

JQVDateTime JQVKbGetStartTime()
{
    // A local static is initialised once even when several threads call, so later calls return the
    // same time.
    static const JQVDateTime start = [] {
        JQVFileTime now = 0;
        JQVGetSystemTime(&now, true);
        JQVDateTime dt {};
        JQVFileTimeToDateTime(&dt, now);
        return dt;
    }();
    return start;
}
