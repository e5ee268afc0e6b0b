#pragma once

namespace Platform {

// The Windows Installer's exit codes do not fit a Linux exit status (0 to 255): the installer
// stand-in ends with a small status of this table, and its caller reads the installer's code back.
namespace InstallerExitCode {

constexpr int Success = 0;
constexpr int InvalidCommandLine = 1639;
constexpr int FatalError = 1603;
constexpr int SuccessRebootInitiated = 1641;
constexpr int SuccessRebootRequired = 3010;

int toExitStatus(int installerCode);
// An unknown status reads as a fatal error.
int fromExitStatus(int exitStatus);

} // namespace InstallerExitCode

} // namespace Platform
