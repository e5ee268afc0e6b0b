// The metadata block of a stored crash dump, as the next start reads it before the upload, and the
// names of the files the dump folder lists.
#include "crashhandler/dumpfile.h"
#include "crashhandler/dumpstore.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    CrashHandler::readDumpMetadata(input);
    CrashHandler::DumpFileName::classify(input);
    return 0;
}
