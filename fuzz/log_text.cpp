// Lines that the web engine and pages log (console messages, the engine's reports quoting URLs):
// masked before they reach the log file and the remote logger.
#include "core/utils.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString masked = Utils::sanitizeTextForLog(text);
    // What is masked stays masked when a line passes the mask again.
    if (masked.count(QLatin1String("---REDACTED---")) > Utils::sanitizeTextForLog(masked).count(QLatin1String("---REDACTED---")))
        __builtin_trap();
    return 0;
}
