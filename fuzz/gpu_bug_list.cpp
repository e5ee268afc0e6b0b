// The GPU driver list check, over any bytes in place of the compiled-in list.
#include "app/startupchecks.h"

#include <QByteArray>
#include <QLoggingCategory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkGpuBugListData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
