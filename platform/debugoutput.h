#pragma once

#include <QString>

namespace Platform {

// Output for an attached debugger. On Linux a debugger is a tracer of the process, and the text
// goes to the standard error stream, where the debugger shows it.
namespace DebugOutput {

bool isDebuggerPresent();
void write(const QString& text);

} // namespace DebugOutput

} // namespace Platform
