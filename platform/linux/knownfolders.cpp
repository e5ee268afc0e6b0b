/*
 * Resolves a known folder from an environment variable or a compiled-in default, and returns its
 * cleaned path only when it is absolute and an existing directory.
 */
#include "platform/knownfolders.h"

#include <QDir>
#include <QFileInfo>

#ifndef HALVARD_PROGRAMDATA_DIR
#define HALVARD_PROGRAMDATA_DIR "/var/lib"
#endif

namespace Platform {

std::optional<QString> knownFolderPath(KnownFolder folder)
{
    switch (folder) {
    case KnownFolder::ProgramData: {
        QString path = qEnvironmentVariable("HLVD_PROGRAMDATA_DIR");
        // Only an unset or empty variable selects the default; an unusable value gives nullopt.
        if (path.isEmpty()) {
            path = QStringLiteral(HALVARD_PROGRAMDATA_DIR);
        }
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isAbsolute() || !info.isDir()) {
            return std::nullopt;
        }
        return QDir::cleanPath(info.absoluteFilePath());
    }
    }
    return std::nullopt;
}

} // namespace Platform
