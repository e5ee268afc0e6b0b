// Addresses of the MDM console: the tenant check on a URL the window moved to, the service check that
// decides its clipboard access, and the reading of a remembered address from the settings.
#include "webconsole/mdmtenanturl.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QUrl>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    MdmTenantUrl::match(QUrl(text));
    MdmTenantUrl::isServiceUrl(QUrl(text));
    MdmTenantUrl::fromRemembered(text);
    return 0;
}
