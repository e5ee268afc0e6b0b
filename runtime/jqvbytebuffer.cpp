/*
 * Grows and frees the block of a caller's JQVByteBuffer; data and capacity change together once
 * realloc has succeeded, and growing leaves length alone.
 */
#include "runtime/jqvbytebuffer.h"

#include <cstdlib>

namespace {
constexpr size_t kStep = 65536;
}

bool JQVByteBufferReserve(JQVByteBuffer* buffer, size_t needed)
{
    if (!buffer)
        return false;
    if (buffer->capacity >= needed)
        return true;
    size_t capacity;
    if (needed >= kStep) {
        // Rounding up must not wrap around to a small block.
        if (needed > SIZE_MAX - (kStep - 1))
            return false;
        capacity = (needed + kStep - 1) / kStep * kStep;
    } else if (buffer->capacity < kStep / 2) {
        // An empty buffer starts from 8, so a request for 100 passes 16, 32 and 64 and ends at
        // 128.
        capacity = buffer->capacity ? buffer->capacity : 8;
        do
            capacity *= 2;
        while (capacity < needed);
    } else {
        capacity = kStep;
    }
    void* data = std::realloc(buffer->data, capacity);
    if (!data)
        return false;
    buffer->data = static_cast<uint8_t*>(data);
    buffer->capacity = capacity;
    return true;
}

void JQVByteBufferFree(JQVByteBuffer* buffer)
{
    if (!buffer)
        return;
    std::free(buffer->data);
    *buffer = {};
}
