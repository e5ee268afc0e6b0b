#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <optional>

// File operations of the installation: folder tests, the stage-two copy and its temporary folder,
// digest checks and the removal of the temporary folder.
class FileSystemUtilities
{
public:
    virtual ~FileSystemUtilities() = default;
    virtual bool isDirectory(const QString& path) const = 0;
    virtual bool isWritable(const QString& path) const = 0;
    virtual std::optional<QString> makeTemporaryDirectory() const = 0;
    virtual bool copyFile(const QString& source, const QString& target) const = 0;
    virtual bool verifyFileHash(
        const QString& path, QCryptographicHash::Algorithm algorithm, const QByteArray& expected) const = 0;
    virtual bool verifyForkIntegrity(const QString& path) const = 0;
    virtual bool executeSelfCleanupScript(
        const QString& workingDirectory, const QString& relativePathToDelete) const = 0;
};
