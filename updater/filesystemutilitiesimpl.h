/*
 * Declares the implementation of FileSystemUtilities that works on the real file system. It has no
 * fields, so calls on one instance do not affect each other through it.
 */
#pragma once

#include "updater/filesystemutilities.h"

class FileSystemUtilitiesImpl : public FileSystemUtilities
{
public:
    bool isDirectory(const QString& path) const override;
    bool isWritable(const QString& path) const override;
    std::optional<QString> makeTemporaryDirectory() const override;
    bool copyFile(const QString& source, const QString& target) const override;
    bool verifyFileHash(
        const QString& path, QCryptographicHash::Algorithm algorithm, const QByteArray& expected) const override;
    /* Compares the file with the running executable, so it suits only copies of that executable. */
    bool verifyForkIntegrity(const QString& path) const override;
    bool executeSelfCleanupScript(const QString& workingDirectory, const QString& relativePathToDelete) const override;
};
