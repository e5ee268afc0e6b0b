// A sealed credential file, as the credential store reads it back where no Secret Service answers.
// The seeds are sealed under the fixed key below, so they open and exercise the whole reader.
#include "platform/credentialstore.h"
#include "platform/dataprotection.h"

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {
const QString kKey = QStringLiteral("com.Vantorel.Norvath.ProxyCredentials");
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("protection.key"));
    QFile key(path);
    if (key.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        key.write(QByteArray("halvard-fuzz-sealed-credentials!", 32));
        key.close();
        key.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    Platform::DataProtection::setKeyFilePath(path);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto credential = Platform::CredentialStore::unseal(kKey, content);
    // A record without user name or password is no record.
    if (credential && (credential->user.isEmpty() || credential->password.isEmpty()))
        __builtin_trap();
    return 0;
}
