#pragma once

// Per-thread set-up and clean-up hooks that runtime facilities register during start-up; the
// runtime's threads run them around their work.

using JQVThreadStartHook = bool (*)();
using JQVThreadEndHook = void (*)();

inline constexpr int JQV_MAX_THREAD_HOOKS = 256;

// Stores the given hooks (either may be null); false, storing nothing, when a table is full.
bool JQVRegisterThreadHooks(JQVThreadStartHook startHook, JQVThreadEndHook endHook);
// Runs the start hooks in registration order; false at the first hook that fails.
bool JQVRunThreadStartHooks();
// Runs the end hooks in reverse registration order.
void JQVRunThreadEndHooks();
