#pragma once

#include <QUrl>

// What the update program may download from: https only; plain http only in developer mode
// (HLVD_DEVELOPER_MODE=1), for the local stand-in of the update server. Limits of a transfer.
class DownloadPolicy
{
public:
    static bool isDeveloperMode();
    static bool isAllowedUrl(const QUrl& url);

    // A transfer that receives nothing for this long is abandoned.
    static constexpr int TransferTimeoutMs = 30000;
    // The largest update-information document accepted.
    static constexpr qint64 MaximumUpdateInfoSize = 4 * 1024 * 1024;
};
