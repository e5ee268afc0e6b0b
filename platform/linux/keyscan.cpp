#include "platform/keyscan.h"

#include <cstring>

namespace Platform {

namespace {

// Windows virtual-key codes of the keys that are not letters or digits.
constexpr int kVkTab = 0x09;
constexpr int kVkReturn = 0x0D;
constexpr int kVkSpace = 0x20;

struct PunctuationKey
{
    char plain;
    char shifted;
    int virtualKey;
};

// The US layout's punctuation keys (the OEM keys).
constexpr PunctuationKey kPunctuation[] = {
    {';', ':', 0xBA},  {'=', '+', 0xBB}, {',', '<', 0xBC}, {'-', '_', 0xBD}, {'.', '>', 0xBE}, {'/', '?', 0xBF},
    {'`', '~', 0xC0},  {'[', '{', 0xDB}, {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE},
};

// The characters on the digit keys with shift held, in the order of the digits 0 to 9.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

} // namespace

std::optional<KeyScan> keyScanForCharacter(char c)
{
    if (c >= 'a' && c <= 'z')
        return KeyScan{c - 'a' + 'A', false};
    if (c >= 'A' && c <= 'Z')
        return KeyScan{c, true};
    if (c >= '0' && c <= '9')
        return KeyScan{c, false};
    if (c == ' ')
        return KeyScan{kVkSpace, false};
    if (c == '\t')
        return KeyScan{kVkTab, false};
    if (c == '\r' || c == '\n')
        return KeyScan{kVkReturn, false};
    if (c != '\0') {
        if (const char* digit = std::strchr(kShiftedDigits, c))
            return KeyScan{'0' + int(digit - kShiftedDigits), true};
    }
    for (const PunctuationKey& key : kPunctuation) {
        if (key.plain == c)
            return KeyScan{key.virtualKey, false};
        if (key.shifted == c)
            return KeyScan{key.virtualKey, true};
    }
    return std::nullopt;
}

} // namespace Platform
