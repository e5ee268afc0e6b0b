#pragma once

// The thin operating-system layer under the runtime: the thread's last-error value, the
// current-thread slot, thread-local slots, thread names, sleeping and process exit.

#include "runtime/jqverror.h"

#include <cstdint>

class CJQVThread;

JQVError JQVGetLastError();
void JQVSetLastError(JQVError code);

// Names the calling thread for debuggers and process listings (cut to what the system keeps).
void JQVSetThreadName(const char* name);

// The runtime thread object of the running thread, or null for threads the runtime did not start.
bool JQVCurrentThreadSlotInit();
CJQVThread* JQVGetCurrentThreadObject();
void JQVSetCurrentThreadObject(CJQVThread* thread);

void JQVSleep(uint32_t milliseconds);
// Ends the process with the exit code, without running static destructors.
[[noreturn]] void JQVExitProcess(uint32_t exitCode);
bool JQVIdEqual(uint32_t a, uint32_t b);

// Thread-local slots: a slot number, or JQV_TLS_OUT_OF_INDEXES when none is left.
inline constexpr uint32_t JQV_TLS_OUT_OF_INDEXES = 0xFFFFFFFFu;
uint32_t JQVTlsAlloc();
bool JQVTlsFree(uint32_t slot);
void* JQVTlsGetValue(uint32_t slot);
bool JQVTlsSetValue(uint32_t slot, void* value);

// The process error mode: which failures the system reports in a box of its own. Here nothing
// shows such boxes; the mode is kept so that callers read back what they set.
inline constexpr uint32_t JQV_SEM_FAILCRITICALERRORS = 0x0001;
inline constexpr uint32_t JQV_SEM_NOOPENFILEERRORBOX = 0x8000;
uint32_t JQVGetErrorMode();
// Returns the previous mode.
uint32_t JQVSetErrorMode(uint32_t mode);

// System codes of failures reported by POSIX calls, one table for the whole runtime: files give
// the file codes (a missing folder on the way: 3 instead of 2), sockets the socket codes, name
// look-ups the look-up codes. Each sets the thread's last error too and returns the code.
JQVError JQVSetLastErrorFromErrno(int err);
JQVError JQVSetLastErrorFromErrnoPath(int err, bool folderMissing);
JQVError JQVSetLastSocketErrorFromErrno(int err);
JQVError JQVSetLastErrorFromLookup(int rc, int err);
