// The installer's exit status as the update program reads it back: any status maps to one of the
// installer's known codes.
#include "platform/installerexitcode.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int status = 0;
    std::memcpy(&status, data, size < sizeof status ? size : sizeof status);
    using namespace Platform::InstallerExitCode;
    const int code = fromExitStatus(status);
    if (code != Success && code != InvalidCommandLine && code != FatalError && code != SuccessRebootInitiated
        && code != SuccessRebootRequired)
        __builtin_trap();
    if (fromExitStatus(toExitStatus(code)) != code)
        __builtin_trap();
    return 0;
}
