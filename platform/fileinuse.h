#pragma once

#include <QString>

namespace Platform {

// Marks an open file as in use by this process until the descriptor is closed, so that clean-ups
// of other processes leave it alone (as an open file cannot be deleted on some systems).
bool markInUse(int descriptor);

enum class RemoveResult
{
    Removed,
    InUse,
    Failed,
};

// Removes the file unless a process holds it in use.
RemoveResult removeUnlessInUse(const QString& path);

} // namespace Platform
