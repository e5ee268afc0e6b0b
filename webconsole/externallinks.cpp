#include "webconsole/externallinks.h"

namespace ExternalLinks {

bool mayOpen(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("mailto"));
}

} // namespace ExternalLinks
