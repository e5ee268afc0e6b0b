/*
 * Checks a file's signature by running an external verifier and turning the way it ends into a
 * Result. The policy is checked before the file, so an unusable policy is reported even when the
 * file is missing. The call blocks its thread while the tool runs.
 */
#include "platform/authenticode.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#ifndef HALVARD_OSSLSIGNCODE
#define HALVARD_OSSLSIGNCODE "/usr/bin/osslsigncode"
#endif
#ifndef HALVARD_UPDATE_PACKAGE_TRUST_STORE
#define HALVARD_UPDATE_PACKAGE_TRUST_STORE ""
#endif
#ifndef HALVARD_UPDATE_PACKAGE_PUBLISHER_SHA256
#define HALVARD_UPDATE_PACKAGE_PUBLISHER_SHA256 ""
#endif

namespace Platform::Authenticode {

TrustPolicy defaultTrustPolicy()
{
    TrustPolicy policy;
    policy.toolPath = QStringLiteral(HALVARD_OSSLSIGNCODE);
    policy.trustStore = QStringLiteral(HALVARD_UPDATE_PACKAGE_TRUST_STORE);
    policy.publisherSha256 = QStringLiteral(HALVARD_UPDATE_PACKAGE_PUBLISHER_SHA256);
    return policy;
}

Result verifyFile(const QString& path, const TrustPolicy& policy)
{
    static const QRegularExpression sha256Hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    const QFileInfo tool(policy.toolPath);
    // A relative tool path is refused, so PATH never decides which program runs.
    if (!tool.isAbsolute() || !tool.isExecutable() || policy.trustStore.isEmpty()
        || !QFileInfo(policy.trustStore).isFile() || !sha256Hex.match(policy.publisherSha256).hasMatch()) {
        return Result::PolicyIncomplete;
    }
    if (!QFileInfo(path).isFile()) {
        return Result::NotTrusted;
    }

    QProcess process;
    process.setProgram(policy.toolPath);
    // The absolute path starts with a slash, so a file name with a leading dash cannot be taken
    // for an option.
    process.setArguments({ QStringLiteral("verify"), QStringLiteral("-in"), QFileInfo(path).absoluteFilePath(),
        QStringLiteral("-CAfile"), policy.trustStore, QStringLiteral("-require-leaf-hash"),
        QStringLiteral("sha256:") + policy.publisherSha256.toLower() });
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QIODevice::ReadOnly);
    // Starting and finishing each get the full time-out, so a call can last about twice timeoutMs,
    // plus the second after a kill.
    if (!process.waitForStarted(policy.timeoutMs)) {
        return Result::CheckFailed;
    }
    if (!process.waitForFinished(policy.timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return Result::CheckFailed;
    }
    // After a crash the exit code means nothing, so this must come before it is read.
    if (process.exitStatus() != QProcess::NormalExit) {
        return Result::CheckFailed;
    }
    return process.exitCode() == 0 ? Result::Trusted : Result::NotTrusted;
}

} // namespace Platform::Authenticode
