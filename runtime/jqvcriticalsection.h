#pragma once

// The runtime's critical sections: recursive locks (a thread may enter again what it holds), with
// the spin count that the runtime sets where the system table offers it.

#include <pthread.h>

#include <cstdint>

struct JQVCriticalSection
{
    pthread_mutex_t mutex;
    uint32_t spinCount;
};

// Initialises the section and, when the system table offers SetCriticalSectionSpinCount, gives
// it a spin count of 4000. Returns the section.
JQVCriticalSection* JQVInitCriticalSection(JQVCriticalSection* section);
void JQVDeleteCriticalSection(JQVCriticalSection* section);
void JQVEnterCriticalSection(JQVCriticalSection* section);
void JQVLeaveCriticalSection(JQVCriticalSection* section);
// Returns the previous spin count when the system offers the call; otherwise sets nothing, 0.
uint32_t JQVSetCriticalSectionSpinCount(JQVCriticalSection* section, uint32_t count);
// Tries to enter without waiting when the system offers it; otherwise enters, waiting.
bool JQVTryEnterCriticalSection(JQVCriticalSection* section);

// Entry points of the system table (the runtime's own implementations).
uint32_t JQVSysSetCriticalSectionSpinCount(JQVCriticalSection* section, uint32_t count);
bool JQVSysTryEnterCriticalSection(JQVCriticalSection* section);
