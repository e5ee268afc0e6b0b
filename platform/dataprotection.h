#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Platform {

// Per-user protection of small secrets at rest. Values are sealed with AES-256-GCM under a random
// key that only the current user can read (a 0600 file in the user's data folder, created
// atomically on first use). A protected value is text that starts with protectedPrefix().
class DataProtection
{
public:
    static QString protectedPrefix();
    static bool isProtected(const QString& stored);

    // The protected text of a value, or nothing when the key cannot be had.
    static std::optional<QString> protect(const QString& plain);
    // The plain value of a protected text, or nothing when it was tampered with, was sealed under
    // another key, or the key cannot be had.
    static std::optional<QString> unprotect(const QString& stored);

    // Where the key lives; tests point it elsewhere. An empty path restores the default.
    static void setKeyFilePath(const QString& path);
    static QString keyFilePath();
};

} // namespace Platform
