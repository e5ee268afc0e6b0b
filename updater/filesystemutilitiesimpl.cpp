/*
 * Carries out the file steps of an installation: making a temporary folder, copying a file into
 * place and checking its content by digest. The methods keep no state and report failure through
 * their return value, with the reason in the log. verifyForkIntegrity() builds on
 * verifyFileHash(), using the digest of the running executable as the expected value.
 */
#include "updater/filesystemutilitiesimpl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUuid>

#include "updater/hasher.h"
#include "updater/winutils.h"

Q_LOGGING_CATEGORY(lcFileSystemUtilities, "FileSystemUtilities")

bool FileSystemUtilitiesImpl::isDirectory(const QString& path) const
{
    // A link to a folder counts as a folder, as QFileInfo follows links.
    return QFileInfo(path).isDir();
}

bool FileSystemUtilitiesImpl::isWritable(const QString& path) const
{
    return QFileInfo(path).isWritable();
}

std::optional<QString> FileSystemUtilitiesImpl::makeTemporaryDirectory() const
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (!isWritable(location)) {
        return std::nullopt;
    }
    // The Id128 form is 32 hex digits without braces or dashes, so each call gets a fresh name
    // that is valid in a path.
    const QString name = QStringLiteral("ZazizorIrazureZozided_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    qCInfo(lcFileSystemUtilities).nospace()
        << "Creating temporary directory, location=" << location << ", name=" << name;
    QDir dir(location);
    // mkdir() also fails when the name already exists, so a returned folder was created by this
    // call.
    if (!dir.mkdir(name)) {
        qCCritical(lcFileSystemUtilities) << "Failed to create directory";
        return std::nullopt;
    }
    if (!dir.cd(name)) {
        qCCritical(lcFileSystemUtilities) << "Failed to cd into directory";
        return std::nullopt;
    }
    return QDir::toNativeSeparators(dir.absolutePath());
}

bool FileSystemUtilitiesImpl::copyFile(const QString& source, const QString& target) const
{
    qCInfo(lcFileSystemUtilities).nospace() << "Copying file, source=" << source << ", target=" << target;
    const QFileInfo info(source);
    // A folder can be readable too, hence the separate test. A missing source is not readable and
    // ends here as well.
    if (info.isDir() || !info.isReadable()) {
        qCCritical(lcFileSystemUtilities) << "Failed to copy file, source is either a directory or not readable";
        return false;
    }
    // QFile::copy() does not overwrite: if the target exists the copy fails and the target keeps
    // its content.
    if (!QFile::copy(info.absoluteFilePath(), target)) {
        qCCritical(lcFileSystemUtilities) << "Internal file copy operation failed";
        return false;
    }
    return true;
}

// False covers both a different digest and a file that can't be read; only the log tells them
// apart. The expected value is the raw digest, 32 bytes for SHA-256, not hex text.
bool FileSystemUtilitiesImpl::verifyFileHash(
    const QString& path, QCryptographicHash::Algorithm algorithm, const QByteArray& expected) const
{
    qCInfo(lcFileSystemUtilities).nospace() << "Verifying file hash, path=" << path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcFileSystemUtilities) << "Hash verification failed, the file can't be opened";
        return false;
    }
    Hasher hasher(algorithm);
    if (!hasher.addData(&file)) {
        qCCritical(lcFileSystemUtilities) << "Hash verification failed, can't add data to the hasher";
        return false;
    }
    return hasher.result() == expected;
}

// Hashes the running executable first and then the file at path, so it confirms that the copy has
// the same bytes as the program making the check. A truncated or altered copy gives another digest
// and returns false.
bool FileSystemUtilitiesImpl::verifyForkIntegrity(const QString& path) const
{
    qCInfo(lcFileSystemUtilities).nospace() << "Verifying Stage-2 fork integrity, path=" << path;
    QFile self(QCoreApplication::applicationFilePath());
    if (!self.open(QIODevice::ReadOnly)) {
        qCCritical(lcFileSystemUtilities)
            << "Stage-2 fork integrity check verification, the current binary can't be opened";
        return false;
    }
    Hasher hasher(QCryptographicHash::Sha256);
    if (!hasher.addData(&self)) {
        qCCritical(lcFileSystemUtilities) << "Stage-2 fork integrity check verification, can't add data to the hasher";
        return false;
    }
    qCInfo(lcFileSystemUtilities) << "Starting hash verification";
    return verifyFileHash(path, QCryptographicHash::Sha256, hasher.result());
}

bool FileSystemUtilitiesImpl::executeSelfCleanupScript(
    const QString& workingDirectory, const QString& relativePathToDelete) const
{
    // The path to delete is relative to the working directory, so the two must be passed on as a
    // pair.
    return WinUtils::executeSelfCleanupScript(workingDirectory, relativePathToDelete);
}
