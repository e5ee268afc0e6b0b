#pragma once

#include <QByteArray>

#include <optional>

namespace Platform {

// The operating system's version as three numbers, as the console reports it in its start record.
struct OsVersionNumbers
{
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
};

// The running kernel's version; nothing when it cannot be had.
std::optional<OsVersionNumbers> osVersionNumbers();
// The leading "major.minor.build" of a kernel release text such as "6.1.0-13-amd64"; missing
// numbers count 0; nothing when the text does not start with a number.
std::optional<OsVersionNumbers> parseKernelRelease(const QByteArray& release);

} // namespace Platform
