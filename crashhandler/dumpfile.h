#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace CrashHandler {

// The metadata block at the head of a dump: "key=value" lines up to the first empty line. Keys are
// "version", "hostName" and "annotation.<name>". Anything else, or a line without "=", is skipped.
struct DumpMetadata
{
    QByteArray version;
    QByteArray hostName;
    QList<QPair<QByteArray, QByteArray>> annotations;
};

DumpMetadata readDumpMetadata(const QByteArray& dump);

// One line of the block: the value with line breaks replaced, so that it cannot end the block.
QByteArray metadataLine(const QByteArray& key, const QByteArray& value);

} // namespace CrashHandler
