#pragma once

#include <map>
#include <string>

#if defined(HLVD_CRASH_HANDLER_BUILD)
#define HLVD_CRASH_HANDLER_EXPORT __attribute__((visibility("default")))
#else
#define HLVD_CRASH_HANDLER_EXPORT
#endif

namespace CrashHandler {

struct Config
{
    std::string version;      // UTF-8
    std::string hostName;     // UTF-8
    std::string uploadUrl;    // UTF-8; empty: dumps are kept and not sent
    std::wstring dumpFolder;  // dumps go to <dumpFolder>/crashes
    std::wstring applicationFolder;
};

// Installs crash reporting for the process and sends the dumps that earlier runs left. Called once,
// on the main thread, with the application object in place. Attachments map a name to a file whose
// end is copied beside each dump; annotations are written into it.
HLVD_CRASH_HANDLER_EXPORT bool setup(const Config& config, const std::map<std::string, std::string>& attachments,
                                     const std::map<std::string, std::string>& annotations);

} // namespace CrashHandler
