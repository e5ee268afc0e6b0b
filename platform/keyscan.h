#pragma once

#include <optional>

namespace Platform {

// The key that types a character on the keyboard layout: a Windows virtual-key code and whether
// the shift key must be held for it.
struct KeyScan
{
    int virtualKey = 0;
    bool shift = false;
};

// The key for a printable 7-bit ASCII character (blank included) on the US layout; none for
// anything else.
std::optional<KeyScan> keyScanForCharacter(char character);

} // namespace Platform
