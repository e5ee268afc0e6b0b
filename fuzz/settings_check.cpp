// The settings file check that runs on every start before the file is read: whatever the file
// holds, the readable part it keeps must read back whole.
#include "core/appsettings.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray contents(reinterpret_cast<const char*>(data), qsizetype(size));
    const AppSettings::FileCheck check = AppSettings::checkFile(contents);
    const AppSettings::FileCheck again = AppSettings::checkFile(check.readable);
    if (!again.whole || again.keyCount != check.keyCount || again.readable != check.readable)
        std::abort();
    return 0;
}
