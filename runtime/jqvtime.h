#pragma once

// Time and dates: FILETIME values (100 ns since 1601-01-01, UTC unless a function names local
// time), the broken-down JQVDateTime, the time-zone bias with a once-a-minute cache, tick counts,
// and the date-time, HTTP date and duration texts with their parsers and formatters.

#include "runtime/jqvstring.h"

#include <cstddef>
#include <cstdint>

using JQVFileTime = uint64_t;

inline constexpr JQVFileTime JQV_FILETIME_UNIX_EPOCH = 116444736000000000ull;
inline constexpr uint64_t JQV_UNIX_EPOCH_SECONDS_SINCE_1601 = 11644473600ull;

// The order and meaning of the system's broken-down time; all zero stands for no time.
struct JQVDateTime
{
    uint16_t year;
    uint16_t month;
    uint16_t dayOfWeek;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};

// Where the clock facts come from; tests install their own to set the time, the bias and the ticks.
struct JQVTimeSource
{
    JQVFileTime (*systemTime)(); // UTC
    int64_t (*timeZoneBias)(); // UTC minus local time, 100 ns
    uint32_t (*tickCount)();
    uint64_t (*tickCount64)();
};
// Null restores the system's clocks.
void JQVSetTimeSource(const JQVTimeSource* source);

JQVFileTime* JQVGetSystemTime(JQVFileTime* out, bool local);
int64_t JQVQueryTimeZoneBias();
int64_t JQVGetTimeZoneBias();
int64_t JQVFileTimeUtcToLocal(JQVFileTime* time);
int64_t JQVFileTimeLocalToUtc(JQVFileTime* time);
uint32_t JQVGetTickCount();
uint64_t JQVGetTickCount64();
bool JQVTimeInit();
void JQVTimeShutdown();

bool JQVFileTimeToDateTime(JQVDateTime* out, JQVFileTime time);
bool JQVDateTimeToFileTime(JQVFileTime* out, const JQVDateTime* in);
uint32_t JQVFileTimeToUnixTime(JQVFileTime time);
uint64_t JQVFileTimeToUnixTime64(JQVFileTime time);
void JQVUnixTimeToFileTime(JQVFileTime* out, uint32_t seconds);
void JQVUnixTime64ToFileTime(JQVFileTime* out, uint64_t seconds);
bool JQVFileTimeWithin(JQVFileTime time, JQVFileTime reference, uint64_t tolerance);
JQVDateTime* JQVDateTimeClear(JQVDateTime* record);
bool JQVDateTimeIsValid(const JQVDateTime* record);

bool JQVParseDateTimeA(JQVDateTime* out, const char* text, const char** end, bool dateOnly);
bool JQVParseDateTimeW(JQVDateTime* out, const char16_t* text, const char16_t** end, bool dateOnly);
bool JQVParseFileTimeA(JQVFileTime* out, const char* text, const char** end, bool dateOnly);
bool JQVParseFileTimeW(JQVFileTime* out, const char16_t* text, const char16_t** end, bool dateOnly);
bool JQVParseHttpDateA(JQVDateTime* out, const char* text, const char** end);
bool JQVParseHttpDateW(JQVDateTime* out, const char16_t* text, const char16_t** end);
bool JQVParseHttpFileTimeA(JQVFileTime* out, const char* text, const char** end);
bool JQVParseHttpFileTimeW(JQVFileTime* out, const char16_t* text, const char16_t** end);
// False also for a duration that does not fit 64 bits or is negative.
bool JQVParseDurationA(uint64_t* out, const char* text, const char** end);
bool JQVParseDurationW(uint64_t* out, const char16_t* text, const char16_t** end);

// Buffer formatters: the format engine's size protocol. The date-only form wins over hundredths.
size_t JQVFormatDateTimeA(const JQVDateTime* record, char* buffer, size_t size, bool hundredths, bool dateOnly);
size_t JQVFormatDateTimeW(const JQVDateTime* record, char16_t* buffer, size_t size, bool hundredths, bool dateOnly);
size_t JQVFormatFileTimeA(JQVFileTime time, char* buffer, size_t size, bool hundredths, bool dateOnly);
size_t JQVFormatFileTimeW(JQVFileTime time, char16_t* buffer, size_t size, bool hundredths, bool dateOnly);
size_t JQVFormatHttpDateA(const JQVDateTime* record, char* buffer, size_t size);
size_t JQVFormatHttpDateW(const JQVDateTime* record, char16_t* buffer, size_t size);
size_t JQVFormatHttpFileTimeA(JQVFileTime time, char* buffer, size_t size);
size_t JQVFormatHttpFileTimeW(JQVFileTime time, char16_t* buffer, size_t size);
size_t JQVFormatDurationA(const uint64_t* duration, char* buffer, size_t size);
size_t JQVFormatDurationW(const uint64_t* duration, char16_t* buffer, size_t size);

// String members: Append and Set update the variable and return the new string; New sets the
// variable to a new string (null when the text is empty) and returns its address.
JQVStringA JQVStrAppendDateTimeA(JQVStringA* var, const JQVDateTime* record, bool hundredths, bool dateOnly);
JQVStringW JQVStrAppendDateTimeW(JQVStringW* var, const JQVDateTime* record, bool hundredths, bool dateOnly);
JQVStringA JQVStrSetDateTimeA(JQVStringA* var, const JQVDateTime* record, bool hundredths, bool dateOnly);
JQVStringW JQVStrSetDateTimeW(JQVStringW* var, const JQVDateTime* record, bool hundredths, bool dateOnly);
JQVStringA* JQVStrNewDateTimeA(JQVStringA* var, const JQVDateTime* record, bool hundredths, bool dateOnly);
JQVStringW* JQVStrNewDateTimeW(JQVStringW* var, const JQVDateTime* record, bool hundredths, bool dateOnly);
JQVStringA JQVStrAppendFileTimeA(JQVStringA* var, JQVFileTime time, bool hundredths, bool dateOnly);
JQVStringW JQVStrAppendFileTimeW(JQVStringW* var, JQVFileTime time, bool hundredths, bool dateOnly);
JQVStringA JQVStrSetFileTimeA(JQVStringA* var, JQVFileTime time, bool hundredths, bool dateOnly);
JQVStringW JQVStrSetFileTimeW(JQVStringW* var, JQVFileTime time, bool hundredths, bool dateOnly);
JQVStringA* JQVStrNewFileTimeA(JQVStringA* var, JQVFileTime time, bool hundredths, bool dateOnly);
JQVStringW* JQVStrNewFileTimeW(JQVStringW* var, JQVFileTime time, bool hundredths, bool dateOnly);
JQVStringA JQVStrAppendHttpDateA(JQVStringA* var, const JQVDateTime* record);
JQVStringW JQVStrAppendHttpDateW(JQVStringW* var, const JQVDateTime* record);
JQVStringA JQVStrSetHttpDateA(JQVStringA* var, const JQVDateTime* record);
JQVStringW JQVStrSetHttpDateW(JQVStringW* var, const JQVDateTime* record);
JQVStringA* JQVStrNewHttpDateA(JQVStringA* var, const JQVDateTime* record);
JQVStringW* JQVStrNewHttpDateW(JQVStringW* var, const JQVDateTime* record);
JQVStringA JQVStrAppendHttpFileTimeA(JQVStringA* var, JQVFileTime time);
JQVStringW JQVStrAppendHttpFileTimeW(JQVStringW* var, JQVFileTime time);
JQVStringA JQVStrSetHttpFileTimeA(JQVStringA* var, JQVFileTime time);
JQVStringW JQVStrSetHttpFileTimeW(JQVStringW* var, JQVFileTime time);
JQVStringA* JQVStrNewHttpFileTimeA(JQVStringA* var, JQVFileTime time);
JQVStringW* JQVStrNewHttpFileTimeW(JQVStringW* var, JQVFileTime time);
JQVStringA JQVStrAppendDurationA(JQVStringA* var, const uint64_t* duration);
JQVStringW JQVStrAppendDurationW(JQVStringW* var, const uint64_t* duration);
JQVStringA JQVStrSetDurationA(JQVStringA* var, const uint64_t* duration);
JQVStringW JQVStrSetDurationW(JQVStringW* var, const uint64_t* duration);
JQVStringA* JQVStrNewDurationA(JQVStringA* var, const uint64_t* duration);
JQVStringW* JQVStrNewDurationW(JQVStringW* var, const uint64_t* duration);
