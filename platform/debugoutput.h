#pragma once

#include <QString>

#include <cstddef>

namespace Platform {

// Output for an attached debugger. On Linux a debugger is a tracer of the process, and the text
// goes to the standard error stream, where the debugger shows it.
namespace DebugOutput {

bool isDebuggerPresent();
void write(const QString& text);

// Whether anyone can read the output: a tracer is attached or standard error is a terminal.
bool hasReader();
// Writes already encoded lines in one call; best effort, async-signal-safe.
void writeBatch(const char* data, size_t size);

} // namespace DebugOutput

} // namespace Platform
