#pragma once

#include <string>
#include <utility>
#include <vector>

namespace CrashHandler {

// Everything the signal handler needs, prepared before any crash: the handler itself only copies.
struct DumpPlan
{
    std::string crashFolder;   // absolute, exists
    std::string dumpId;        // file name stem of this process's dump
    std::string metadata;      // text block written first
    std::vector<std::pair<std::string, std::string>> attachments; // source path, name beside the dump
};

// Installs the handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate stack, and
// the per-thread signal that collects the other threads' frames. False when they cannot be installed.
bool installDumpWriter(const DumpPlan& plan);

} // namespace CrashHandler
