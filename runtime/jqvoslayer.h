#pragma once

// The thin operating-system layer under the runtime: the thread's last-error value, the
// current-thread slot, thread names and sleeping.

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
