#include "updater/sharedfolderfile.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstdio>

namespace SharedFolderFile {

bool replace(const QString& path, const QByteArray& data)
{
    // The new file is created exclusively, and rename() replaces a link rather than its target.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(data) != data.size() || !file.flush()
        || !file.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther)
        || std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

} // namespace SharedFolderFile
