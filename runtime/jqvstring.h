#pragma once

// Reference-counted strings: a string is one pointer to a heap block holding a reference count
// (holders minus one), a capacity (cells, terminator included), a length and the characters; a
// null pointer is the empty string. Blocks are shared by counting and copied before a write.
// Operations take the current block and return the block the caller stores back, or take the
// caller's string variable and update it. JQVStringW holds UTF-16, JQVStringA 8-bit text (the
// runtime's code page, or UTF-8 where an operation says so).

#include "runtime/jqvtypes.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

template <class C> struct TJQVStringData
{
    std::atomic<int32_t> refs;
    uint64_t capacity;
    uint64_t length;

    C* chars() { return reinterpret_cast<C*>(this + 1); }
    const C* chars() const { return reinterpret_cast<const C*>(this + 1); }
};

using JQVStringDataW = TJQVStringData<char16_t>;
using JQVStringDataA = TJQVStringData<char>;
using JQVStringW = JQVStringDataW*;
using JQVStringA = JQVStringDataA*;

// Producers write text by the runtime's buffer convention; asked with no buffer and size 0 they
// return the size needed (0: nothing to produce).
using JQVProducerW = size_t (*)(char16_t* buffer, size_t size, const void* data, uintptr_t word);
using JQVProducerA = size_t (*)(char* buffer, size_t size, const void* data, uintptr_t word);
using JQVProducer32W = size_t (*)(char16_t* buffer, size_t size, const void* data, uint32_t value);
using JQVProducer32A = size_t (*)(char* buffer, size_t size, const void* data, uint32_t value);
using JQVProducerExW = size_t (*)(char16_t* buffer, size_t size, const void* data, const void* pointer);
using JQVProducerExA = size_t (*)(char* buffer, size_t size, const void* data, const void* pointer);
using JQVProducerEx2W
    = size_t (*)(char16_t* buffer, size_t size, const void* data, const void* pointer, int32_t a, int32_t b);
using JQVProducerEx2A
    = size_t (*)(char* buffer, size_t size, const void* data, const void* pointer, int32_t a, int32_t b);

JQVStringW JQVStrNewW(const char16_t* chars, size_t count);
JQVStringA JQVStrNewA(const char* chars, size_t count);
JQVStringW JQVStrNewEmptyW();
JQVStringA JQVStrNewEmptyA();
// The process-wide empty string, with one reference added for the caller.
JQVStringW JQVStrEmptyW();
JQVStringA JQVStrEmptyA();
JQVStringW JQVStrReserveW(JQVStringW s, size_t need);
JQVStringA JQVStrReserveA(JQVStringA s, size_t need);
JQVStringW JQVStrUnshareW(JQVStringW s, size_t need, bool keepContent);
JQVStringA JQVStrUnshareA(JQVStringA s, size_t need, bool keepContent);
JQVStringW JQVStrAssignW(JQVStringW s, const char16_t* chars, size_t count);
JQVStringA JQVStrAssignA(JQVStringA s, const char* chars, size_t count);
JQVStringW JQVStrCopyW(JQVStringW target, JQVStringW source);
JQVStringA JQVStrCopyA(JQVStringA target, JQVStringA source);
JQVStringW JQVStrAppendW(JQVStringW s, const char16_t* chars, size_t count);
JQVStringA JQVStrAppendA(JQVStringA s, const char* chars, size_t count);
// A position beyond the length appends at the end.
JQVStringW JQVStrInsertW(JQVStringW s, size_t position, const char16_t* chars, size_t count);
JQVStringA JQVStrInsertA(JQVStringA s, size_t position, const char* chars, size_t count);
// Releases the reference held in the variable; the variable itself is not changed.
void JQVStrReleaseW(JQVStringW* var);
void JQVStrReleaseA(JQVStringA* var);
const char16_t* JQVStrCStrW(const JQVStringW* var);
const char* JQVStrCStrA(const JQVStringA* var);
char16_t* JQVStrGetBufferW(JQVStringW* var, size_t n);
char* JQVStrGetBufferA(JQVStringA* var, size_t n);
void JQVStrReleaseBufferW(JQVStringW* var, size_t length);
void JQVStrReleaseBufferA(JQVStringA* var, size_t length);

JQVStringW JQVStrFormatW(JQVStringW* var, const char16_t* format, ...);
JQVStringA JQVStrFormatA(JQVStringA* var, const char* format, ...);
JQVStringW JQVStrVFormatW(JQVStringW s, const char16_t* format, va_list args);
JQVStringA JQVStrVFormatA(JQVStringA s, const char* format, va_list args);
JQVStringW JQVStrAppendFormatW(JQVStringW* var, const char16_t* format, ...);
JQVStringA JQVStrAppendFormatA(JQVStringA* var, const char* format, ...);
JQVStringW JQVStrAppendVFormatW(JQVStringW s, const char16_t* format, va_list args);
JQVStringA JQVStrAppendVFormatA(JQVStringA s, const char* format, va_list args);

JQVStringW JQVStrProduceW(JQVStringW s, JQVProducerW producer, const void* data, uintptr_t word);
JQVStringA JQVStrProduceA(JQVStringA s, JQVProducerA producer, const void* data, uintptr_t word);
JQVStringW JQVStrProduce32W(JQVStringW s, JQVProducer32W producer, const void* data, uint32_t value);
JQVStringA JQVStrProduce32A(JQVStringA s, JQVProducer32A producer, const void* data, uint32_t value);
JQVStringW JQVStrProduceExW(JQVStringW s, JQVProducerExW producer, const void* data, const void* pointer);
JQVStringA JQVStrProduceExA(JQVStringA s, JQVProducerExA producer, const void* data, const void* pointer);
JQVStringW JQVStrProduceEx2W(
    JQVStringW s, JQVProducerEx2W producer, const void* data, const void* pointer, int32_t a, int32_t b);
JQVStringA JQVStrProduceEx2A(
    JQVStringA s, JQVProducerEx2A producer, const void* data, const void* pointer, int32_t a, int32_t b);
JQVStringW JQVStrAppendProducedW(JQVStringW s, JQVProducerW producer, const void* data, uintptr_t word);
JQVStringA JQVStrAppendProducedA(JQVStringA s, JQVProducerA producer, const void* data, uintptr_t word);
JQVStringW JQVStrAppendProducedExW(JQVStringW s, JQVProducerExW producer, const void* data, const void* pointer);
JQVStringA JQVStrAppendProducedExA(JQVStringA s, JQVProducerExA producer, const void* data, const void* pointer);
JQVStringW JQVStrAppendProducedEx2W(
    JQVStringW s, JQVProducerEx2W producer, const void* data, const void* pointer, int32_t a, int32_t b);
JQVStringA JQVStrAppendProducedEx2A(
    JQVStringA s, JQVProducerEx2A producer, const void* data, const void* pointer, int32_t a, int32_t b);

// Conversions between the two widths.
JQVStringA JQVStrFromWideUtf8A(JQVStringA s, const char16_t* chars, size_t count);
JQVStringA JQVStrSetWideUtf8A(JQVStringA* var, const char16_t* chars, size_t count);
JQVStringA JQVStrFromWideA(JQVStringA s, const char16_t* chars, size_t count);
JQVStringA JQVStrSetWideA(JQVStringA* var, const char16_t* chars, size_t count);
JQVStringA JQVStrSetFromStringA(JQVStringA* var, const JQVStringW* source);
JQVStringW JQVStrSetUtf8W(JQVStringW* var, const char* chars, size_t count);
JQVStringW JQVStrSetUtf8StringW(JQVStringW* var, const JQVStringA* source);

// Ranges and references.
JQVStringW* JQVStrLeftW(const JQVStringW* source, JQVStringW* target, size_t n);
JQVStringA* JQVStrLeftA(const JQVStringA* source, JQVStringA* target, size_t n);
JQVStringW* JQVStrMidW(const JQVStringW* source, JQVStringW* target, size_t position, size_t count);
JQVStringA* JQVStrMidA(const JQVStringA* source, JQVStringA* target, size_t position, size_t count);
JQVStringW JQVStrRemoveW(JQVStringW s, size_t position, size_t count);
JQVStringA JQVStrRemoveA(JQVStringA s, size_t position, size_t count);
JQVStringW JQVStrTruncateW(JQVStringW s, size_t newLength);
JQVStringA JQVStrTruncateA(JQVStringA s, size_t newLength);
JQVStringA JQVStrAppendCharA(JQVStringA* var, char ch);
JQVStringA* JQVStrAcquireA(const JQVStringA* source, JQVStringA* target);
JQVStringA JQVStrAssignRangeA(JQVStringA* target, JQVStringA source, size_t position, size_t count);

// Appends the standard Base64 text of the bytes.
JQVStringA JQVStrAppendBase64A(JQVStringA s, const void* bytes, size_t count, bool lineBreaks);
