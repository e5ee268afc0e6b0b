/*
 * Builds keyboard packets and translates the modifier mask to and from the legacy and Unicode
 * layouts. Each factory packs direction, kind and system class into the action field, from which
 * Mode reads the kind back. Scan code and Unicode packets carry the class from JQVKbOSClass,
 * legacy ones 0.
 */
#include "keyboard/jqvkbpacket.h"

#include "keyboard/jqvkbkeyevent.h"
#include "runtime/jqvosversion.h"

#include <atomic>

namespace {

// Bit 0 is the direction, bits 1 and 2 the kind, and the class starts at bit 16: down, kind 1,
// class 3 gives 0x30003. A kind above 3 would not survive the mask in Mode.
int32_t action(bool down, int32_t kind, int32_t osClass)
{
    return (down ? 1 : 0) | (kind << 1) | (osClass << 16);
}

} // namespace

CJQVKbPacket CJQVKbPacket::LegacyKey(bool down, int32_t key, uint32_t mask)
{
    return { action(down, JQV_KB_PACKET_LEGACY, 0), key, 0, static_cast<int32_t>(JQVKbLegacyModifiers(mask)) };
}

CJQVKbPacket CJQVKbPacket::LegacyCharacter(bool down, char16_t character, uint32_t mask)
{
    return { action(down, JQV_KB_PACKET_LEGACY, 0), 0, character, static_cast<int32_t>(JQVKbLegacyModifiers(mask)) };
}

CJQVKbPacket CJQVKbPacket::Legacy(bool down, int32_t virtualKey, uint32_t scanCode, char16_t character, uint32_t mask)
{
    // Virtual key 0x41 with scan code 0x1E gives 0x1E0041. A prefixed scan code sets the top bit,
    // so the key is then negative.
    const int32_t key = static_cast<int32_t>(static_cast<uint32_t>(virtualKey) | (scanCode << 16));
    return { action(down, JQV_KB_PACKET_LEGACY, 0), key, character, static_cast<int32_t>(JQVKbLegacyModifiers(mask)) };
}

CJQVKbPacket CJQVKbPacket::ScanCodeKey(bool down, int32_t keyId)
{
    return { action(down, JQV_KB_PACKET_SCANCODE, JQVKbOSClass()), keyId, 0, 0 };
}

CJQVKbPacket CJQVKbPacket::UnicodeCharacter(bool down, int32_t keyId, char16_t character, uint32_t mask)
{
    return { action(down, JQV_KB_PACKET_UNICODE_CHAR, JQVKbOSClass()), keyId, character,
        static_cast<int32_t>(JQVKbUnicodeModifiers(mask)) };
}

CJQVKbPacket CJQVKbPacket::UnicodeKey(bool down, int32_t keyId)
{
    return { action(down, JQV_KB_PACKET_UNICODE_KEY, JQVKbOSClass()), keyId, 0, 0 };
}

int32_t CJQVKbPacket::Mode() const
{
    const int32_t kind = (keyAction >> 1) & 3;
    // Kinds 2 and 3 are both mode 3, kind 1 is mode 2 and kind 0 mode 1.
    return kind == 1 ? 2 : kind >= 2 ? 3 : 1;
}

uint32_t JQVKbLegacyModifiers(uint32_t mask)
{
    uint32_t m = 0;
    if (JQVKbShiftHeld(mask))
        m |= 0x20;
    if (JQVKbCtrlHeld(mask))
        m |= 0x40;
    if (JQVKbAltHeld(mask))
        m |= 0x80;
    // Right Alt sets its own bit besides the general Alt bit: mask 0x08 gives 0x180.
    if (mask & JQV_KB_MOD_RALT)
        m |= 0x100;
    return m;
}

uint32_t JQVKbUnicodeModifiers(uint32_t mask)
{
    uint32_t m = 0;
    if (JQVKbShiftHeld(mask))
        m |= 0x100;
    if (JQVKbCtrlHeld(mask))
        m |= 0x200;
    if (JQVKbAltHeld(mask))
        m |= 0x400;
    if (JQVKbWindowsHeld(mask))
        m |= 0x1000;
    return m;
}

// The sides of Shift and Ctrl are lost in the packet, so the left key stands for both: right
// Shift, 0x10, comes back as 0x02.
uint32_t JQVKbMaskFromLegacyModifiers(uint32_t modifiers)
{
    uint32_t mask = 0;
    if (modifiers & 0x20)
        mask |= JQV_KB_MOD_LSHIFT;
    if (modifiers & 0x40)
        mask |= JQV_KB_MOD_LCTRL;
    if (modifiers & 0x80)
        mask |= JQV_KB_MOD_LALT;
    if (modifiers & 0x100)
        mask |= JQV_KB_MOD_RALT;
    return mask;
}

uint32_t JQVKbMaskFromUnicodeModifiers(uint32_t modifiers)
{
    uint32_t mask = 0;
    if (modifiers & 0x100)
        mask |= JQV_KB_MOD_LSHIFT;
    if (modifiers & 0x200)
        mask |= JQV_KB_MOD_LCTRL;
    // Alt together with Ctrl is read as right Alt, since Windows reports AltGr as Ctrl plus Alt:
    // 0x600 gives 0x0C, 0x400 alone 0x01.
    if (modifiers & 0x400)
        mask |= (modifiers & 0x200) ? JQV_KB_MOD_RALT : JQV_KB_MOD_LALT;
    if (modifiers & 0x1000)
        mask |= JQV_KB_MOD_LWIN;
    return mask;
}

int32_t JQVKbOSClassFromFamily(uint32_t family)
{
    switch (family) {
    case 0:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return 0;
    }
}

int32_t JQVKbOSFamilyFromClass(int32_t osClass)
{
    switch (osClass) {
    case 1:
        return 0;
    case 2:
        return 3;
    case 3:
        return 4;
    default:
        // Family 0 is a valid value, so an unknown class needs -1.
        return -1;
    }
}

int32_t JQVKbOSClass()
{
    static std::atomic<int32_t> cached { 0 };
    int32_t value = cached.load(std::memory_order_relaxed);
    // 0 means not known yet, so an unknown family is looked up again at the next call. Relaxed
    // order is enough, because no other data depends on this value.
    if (value == 0) {
        uint32_t code = 0;
        uint32_t raw = 0;
        JQVGetOSVersion(&code, &raw);
        value = JQVKbOSClassFromFamily(code & 0xFF);
        if (value != 0)
            cached.store(value, std::memory_order_relaxed);
    }
    return value;
}
