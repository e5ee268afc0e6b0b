#pragma once

#include <QString>

namespace Platform {

// Authenticode signatures of Windows packages, checked with osslsigncode. A file is trusted when
// its signature is intact, chains to a root of the trust store, and its signing certificate is the
// pinned publisher's (SHA-256 of the certificate's DER form). Without a pin nothing is trusted.
namespace Authenticode {

struct TrustPolicy
{
    QString toolPath; // absolute path of osslsigncode
    QString trustStore; // PEM file of trusted roots
    QString publisherSha256; // 64 hex digits
    int timeoutMs = 60000;
};

// The build's policy: osslsigncode, trust store and publisher pin of the build configuration.
TrustPolicy defaultTrustPolicy();

enum class Result
{
    Trusted,
    NotTrusted, // no signature, a broken one, another publisher or an unknown root
    PolicyIncomplete, // no pin, no trust store or no tool
    CheckFailed, // the checker could not be run
};

Result verifyFile(const QString& path, const TrustPolicy& policy);

} // namespace Authenticode

} // namespace Platform
