#pragma once

// The keyboard packet for the remote side: four signed 32-bit fields, and the modifier
// encodings and operating-system class that the packets carry.

#include <cstdint>

// Packet kinds (bits 1-2 of keyAction).
inline constexpr int32_t JQV_KB_PACKET_LEGACY = 0;
inline constexpr int32_t JQV_KB_PACKET_SCANCODE = 1;
inline constexpr int32_t JQV_KB_PACKET_UNICODE_CHAR = 2;
inline constexpr int32_t JQV_KB_PACKET_UNICODE_KEY = 3;

struct CJQVKbPacket
{
    int32_t keyAction = 0;
    int32_t key = 0;
    int32_t character = 0;
    int32_t modifiers = 0;

    static CJQVKbPacket LegacyKey(bool down, int32_t key, uint32_t mask);
    static CJQVKbPacket LegacyCharacter(bool down, char16_t character, uint32_t mask);
    // The general legacy form: the scan code in the high 16 bits of the key.
    static CJQVKbPacket Legacy(bool down, int32_t virtualKey, uint32_t scanCode, char16_t character, uint32_t mask);
    static CJQVKbPacket ScanCodeKey(bool down, int32_t keyId);
    static CJQVKbPacket UnicodeCharacter(bool down, int32_t keyId, char16_t character, uint32_t mask);
    static CJQVKbPacket UnicodeKey(bool down, int32_t keyId);

    bool IsDown() const { return keyAction & 1; }
    // 1 legacy, 2 scan code, 3 Unicode.
    int32_t Mode() const;

    bool operator==(const CJQVKbPacket&) const = default;
};
static_assert(sizeof(CJQVKbPacket) == 16);

// Modifier encodings of a modifier mask, and back.
uint32_t JQVKbLegacyModifiers(uint32_t mask);
uint32_t JQVKbUnicodeModifiers(uint32_t mask);
uint32_t JQVKbMaskFromLegacyModifiers(uint32_t modifiers);
uint32_t JQVKbMaskFromUnicodeModifiers(uint32_t modifiers);

// The OS class of the packets (bits 16-17 of keyAction) from the running system's family, and
// the family of a class (-1 for class 0).
int32_t JQVKbOSClass();
int32_t JQVKbOSClassFromFamily(uint32_t family);
int32_t JQVKbOSFamilyFromClass(int32_t osClass);
