#pragma once

// A growable byte block owned by the caller; streams append to it.

#include <cstddef>
#include <cstdint>

struct JQVByteBuffer
{
    size_t capacity;
    size_t length;
    uint8_t* data;
};

// Makes room for at least the needed size, keeping the content: small buffers double (16 bytes
// at least), from 32 KiB on they grow in steps of 64 KiB. False, with the buffer unchanged, when
// the size cannot be reached or the memory cannot be had.
bool JQVByteBufferReserve(JQVByteBuffer* buffer, size_t needed);
void JQVByteBufferFree(JQVByteBuffer* buffer);
