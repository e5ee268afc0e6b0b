/*
 * Decides from a URL's parts and one environment variable whether it may be fetched.
 */
#include "updater/downloadpolicy.h"

bool DownloadPolicy::isDeveloperMode()
{
    return qgetenv("HLVD_DEVELOPER_MODE") == "1";
}

bool DownloadPolicy::isAllowedUrl(const QUrl& url)
{
    // A user name or password before the host is refused too, whatever the scheme.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isDeveloperMode());
}
