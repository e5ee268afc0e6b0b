#pragma once

// Random numbers: a process-wide pool of 4096 bytes refilled from the system's generator under a
// lock. Every draw is secret-grade: when the system generator fails, the draw fails (bytes
// zeroed, last error set) rather than hand out predictable bytes. Only JQVRandomBytesNonSecret
// falls back to the Mersenne Twister, for callers that need no secrecy.

#include "runtime/jqvstring.h"

#include <cstddef>
#include <cstdint>

inline constexpr size_t JQV_RANDOM_POOL_SIZE = 4096;
inline constexpr uint32_t JQV_RANDOM_BACKOFF_MS = 600000;

struct JQVMersenneTwister
{
    uint32_t state[624];
    uint32_t position; // 624: regenerate before the next output
};

bool JQVRandomInit();
void JQVRandomShutdown();

// Fills n bytes; false (and zeroed bytes) when the system generator failed.
bool JQVRandomBytes(void* buffer, size_t n);
// Fills n bytes, from the fallback generator when the system generator fails. Not for secrets.
void JQVRandomBytesNonSecret(void* buffer, size_t n);

// Typed draws, little-endian from the pool; 0 with the last error set when the system failed.
int8_t JQVRandomInt8();
uint8_t JQVRandomUInt8();
int16_t JQVRandomInt16();
uint16_t JQVRandomUInt16();
int32_t JQVRandomInt32();
uint32_t JQVRandomUInt32();
int64_t JQVRandomInt64();
uint64_t JQVRandomUInt64();
// Second entry points with the same behaviour.
int8_t JQVRandomGetInt8();
uint8_t JQVRandomGetUInt8();
int16_t JQVRandomGetInt16();
uint16_t JQVRandomGetUInt16();
int32_t JQVRandomGetInt32();
uint32_t JQVRandomGetUInt32();
int64_t JQVRandomGetInt64();
uint64_t JQVRandomGetUInt64();

// Uniform in [0, n); 0 for n below 2 (and when the system failed).
uint32_t JQVRandomRange32(uint32_t n);
uint64_t JQVRandomRange64(uint64_t n);

// n - 1 letters and digits and a NUL; when the system failed, only the NUL.
bool JQVRandomCharsA(char* buffer, size_t n);
bool JQVRandomCharsW(char16_t* buffer, size_t n);
JQVStringA JQVStrSetRandomA(JQVStringA* var, size_t n);
JQVStringW JQVStrSetRandomW(JQVStringW* var, size_t n);
JQVStringA* JQVStrNewRandomA(JQVStringA* var, size_t n);
JQVStringW* JQVStrNewRandomW(JQVStringW* var, size_t n);

// The system generator behind the pool; tests install one that fails. Null restores the system's.
using JQVRandomSource = bool (*)(void* buffer, size_t n);
void JQVSetRandomSource(JQVRandomSource source);

void JQVMtSeed(JQVMersenneTwister* mt, uint32_t seed);
void JQVMtSeedArray(JQVMersenneTwister* mt, const uint32_t* key, size_t count);
void JQVMtSeedEntropy(JQVMersenneTwister* mt);
uint32_t JQVMtNext(JQVMersenneTwister* mt);
void JQVMtMix(JQVMersenneTwister* mt, const void* bytes, size_t length);
