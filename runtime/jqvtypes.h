#pragma once

// Basic types shared by the whole runtime. Wide text is UTF-16 in char16_t on every platform, so
// that texts, sizes and offsets are the same wherever the runtime runs.

#include <cstddef>
#include <cstdint>

using JQVWChar = char16_t;

// A count of -1 (all bits set) means "up to the NUL terminator"; the same value means "not found".
inline constexpr size_t JQV_COUNT_ALL = static_cast<size_t>(-1);
inline constexpr size_t JQV_NOT_FOUND = static_cast<size_t>(-1);

// Waits without a time-out.
inline constexpr uint32_t JQV_INFINITE = 0xFFFFFFFFu;
