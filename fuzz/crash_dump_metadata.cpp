// The metadata block of a stored crash dump, as the next start reads it before the upload.
#include "crashhandler/dumpfile.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CrashHandler::readDumpMetadata(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
