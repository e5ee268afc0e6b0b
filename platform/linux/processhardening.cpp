#include "platform/processhardening.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcProcessHardening, "ProcessHardening")

namespace Platform {

void hardenLibrarySearchPath()
{
    qCDebug(lcProcessHardening) << "library search path left to the dynamic loader";
}

} // namespace Platform
