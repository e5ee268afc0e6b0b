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
    // The largest package size a document may name.
    static constexpr qint64 MaximumPackageSize = qint64(8) * 1024 * 1024 * 1024;
    // Signatures a document may carry: each costs a verification.
    static constexpr int MaximumSignatures = 8;
    // The largest number JSON readers agree on exactly (2^53 - 1).
    static constexpr qint64 MaximumExactJsonInteger = (qint64(1) << 53) - 1;
};
