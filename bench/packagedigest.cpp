// The digest side of bench_packagehash as a whole process: checks a file's SHA-256 through the update
// program's file utilities, as the update program does before it installs a package.
//   packagedigest <file> <expected sha-256 in hex>    exit 0 when the digest matches
#include "updater/filesystemutilitiesimpl.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    FileSystemUtilitiesImpl utilities;
    return utilities.verifyFileHash(QString::fromLocal8Bit(argv[1]), QCryptographicHash::Sha256,
               QByteArray::fromHex(argv[2]))
        ? 0
        : 1;
}
