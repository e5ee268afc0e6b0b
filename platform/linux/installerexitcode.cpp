/*
 * Translates between installer result codes and process exit statuses with one table that is
 * searched in either direction.
 */
#include "platform/installerexitcode.h"

#include <iterator>

namespace Platform::InstallerExitCode {

namespace {

struct Entry
{
    int installerCode;
    int exitStatus;
};

constexpr Entry Table[] = {
    { Success, 0 },
    { FatalError, 3 },
    { SuccessRebootRequired, 4 },
    { SuccessRebootInitiated, 5 },
    { InvalidCommandLine, 6 },
};

} // namespace

int toExitStatus(int installerCode)
{
    for (const Entry& entry : Table) {
        if (entry.installerCode == installerCode) {
            return entry.exitStatus;
        }
    }
    // The recursion ends after one step because FatalError is in the table; unknown codes thus
    // become 3. Removing that entry would make it endless.
    return toExitStatus(FatalError);
}

int fromExitStatus(int exitStatus)
{
    for (const Entry& entry : Table) {
        if (entry.exitStatus == exitStatus) {
            return entry.installerCode;
        }
    }
    return FatalError;
}

} // namespace Platform::InstallerExitCode
