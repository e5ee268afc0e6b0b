#pragma once

#include "support/smallfilesystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace TestSupport {

// A real folder in which this process cannot create a file, root included: a read-only file system
// where the process may mount one (in the calling thread's own mount namespace, see SmallFilesystem),
// otherwise a folder without write permission. ready() tells whether it really refuses a new file.
class UnwritableFolder
{
public:
    UnwritableFolder()
        : m_path(m_dir.filePath(QStringLiteral("read-only")))
        , m_filesystem((QDir().mkpath(m_path), m_path))
    {
        if (m_filesystem.mount(64 * 1024))
            m_filesystem.makeReadOnly();
        else
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~UnwritableFolder() { QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }

    QString path() const { return m_path; }

    bool ready() const
    {
        QFile probe(QDir(m_path).filePath(QStringLiteral("probe")));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    SmallFilesystem m_filesystem;
};

} // namespace TestSupport
