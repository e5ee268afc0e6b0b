// A stored sign-in token as the console reads it back from its settings at start-up, and the
// expiry read from the token that opens.
#include "login/logintokenstore.h"

#include "core/appsettings.h"
#include "platform/dataprotection.h"

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {
QTemporaryDir* directory()
{
    static QTemporaryDir dir;
    return &dir;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    const QString path = directory()->filePath(QStringLiteral("protection.key"));
    QFile key(path);
    if (key.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        key.write(QByteArray("halvard-fuzz-stored-sign-in-key!", 32));
        key.close();
        key.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    Platform::DataProtection::setKeyFilePath(path);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AppSettings settings(directory()->filePath(QStringLiteral("settings.ini")));
    static LoginTokenStore store(&settings);
    const QByteArray stored(reinterpret_cast<const char*>(data), qsizetype(size));
    settings.cachedAccessToken.setValue(stored);
    settings.cachedRefreshToken.setValue(stored);
    const std::optional<QString> access = store.loadAccessToken();
    // A token is never read back empty.
    if (access && access->isEmpty())
        __builtin_trap();
    if (store.loadRefreshToken() != access)
        __builtin_trap();
    // The expiry reader also takes the raw text, as a token handed over in the clear would be.
    const std::optional<qint64> expiry = LoginTokenStore::readTokenExpiry(access.value_or(QString::fromLatin1(stored)));
    if (expiry && *expiry <= 0)
        __builtin_trap();
    return 0;
}
