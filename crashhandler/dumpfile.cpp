/*
 * Reads and writes the key=value block at the head of a dump: metadataLine makes one line, and
 * readDumpMetadata turns the block back into fields for the uploader.
 */
#include "crashhandler/dumpfile.h"

namespace CrashHandler {

namespace {
const QByteArray kMagic = "HLVD-DUMP 1\n";
constexpr qsizetype kMaximumMetadata = 64 * 1024;
} // namespace

DumpMetadata readDumpMetadata(const QByteArray& dump)
{
    DumpMetadata metadata;
    if (!dump.startsWith(kMagic))
        return metadata;
    qsizetype end = dump.indexOf("\n\n", kMagic.size() - 1);
    // Without an empty line inside the first 64 KiB, whatever lies within that bound is parsed, so
    // a truncated dump still yields its fields.
    if (end < 0 || end > kMaximumMetadata)
        end = qMin(dump.size(), kMaximumMetadata);
    const QList<QByteArray> lines = dump.mid(kMagic.size(), end - kMagic.size()).split('\n');
    for (const QByteArray& line : lines) {
        // The first '=' splits the line, so "annotation.a=b=c" gives the value "b=c".
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (key == "version")
            metadata.version = value;
        else if (key == "hostName")
            metadata.hostName = value;
        else if (key.startsWith("annotation.") && key.size() > 11)
            metadata.annotations.append({key.mid(11), value});
    }
    return metadata;
}

QByteArray metadataLine(const QByteArray& key, const QByteArray& value)
{
    QByteArray clean = value;
    clean.replace('\n', ' ').replace('\r', ' ');
    return key + '=' + clean + '\n';
}

} // namespace CrashHandler
