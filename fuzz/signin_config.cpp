// The installation's sign-in configuration as the console finds it: the bytes are the file, and the
// rows of the three environments are looked up in it as a sign-in does.
#include "login/loginenvironment.h"

#include "settingsfuzz.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
QCoreApplication* application = nullptr;
QTemporaryDir* folder = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    folder = SettingsFuzz::makeFolder(QStringLiteral("halvard-signin-fuzz-XXXXXX"));
    application = new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = SettingsFuzz::writeInput(*folder, QStringLiteral("signin"), data, size);
    if (path.isEmpty())
        return 0;
    for (const char* name : { "Production", "Stage", "Development", "Custom" }) {
        const LoginEnvironment row = loginEnvironmentFrom(path, QString::fromLatin1(name));
        // Whatever the file says, the endpoints keep the console's own paths.
        if (!row.authorizationUrl.endsWith(QLatin1String("/oauth/authorize"))
            || !row.accessTokenUrl.endsWith(QLatin1String("/oauth/token")))
            std::abort();
    }
    QFile::remove(path);
    return 0;
}
