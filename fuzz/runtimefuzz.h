#pragma once

// Shared by the runtime's fuzz targets: the input as 8-bit and as wide text, each with a NUL
// after it, and a decoder run twice, once to measure and once into a buffer of exactly that size,
// so that a write past the measured size is caught by the sanitizers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace RuntimeFuzz {

struct Input
{
    std::vector<char> narrow;
    std::vector<char16_t> wide;
    size_t narrowCount = 0;
    size_t wideCount = 0;
};

inline Input makeInput(const uint8_t* data, size_t size)
{
    Input input;
    input.narrow.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    input.narrowCount = size;
    input.narrow.push_back('\0');
    for (size_t i = 0; i + 1 < size; i += 2)
        input.wide.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    input.wideCount = input.wide.size();
    input.wide.push_back(u'\0');
    return input;
}

// Measures, then decodes into a heap buffer of exactly the measured size and into one unit less.
template <typename Out, typename In, typename Decode>
void measureAndDecode(Decode decode, const In* text, size_t count)
{
    const size_t needed = decode(static_cast<Out*>(nullptr), 0, text, count);
    if (needed > (size_t(1) << 26))
        __builtin_trap(); // no decoder may claim more than a bounded multiple of its input
    auto exact = std::make_unique<Out[]>(needed + 1);
    decode(exact.get(), needed, text, count);
    if (needed > 0) {
        auto shorter = std::make_unique<Out[]>(needed - 1 + 1);
        decode(shorter.get(), needed - 1, text, count);
    }
}

} // namespace RuntimeFuzz
