#pragma once

#include <QString>

// The outcome of an installation that ran after stage one had ended, for the next console start:
// one small JSON file beside the update logs, replaced by each installation.
namespace InstallationResult {

QString fileName();
// Writes the file into the folder; false when that failed.
bool write(
    const QString& folder, const QString& correlationId, bool succeeded, const QString& error, const QString& version);

} // namespace InstallationResult
