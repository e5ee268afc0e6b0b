// The installation's sign-in configuration as the console finds it: the bytes are the file, and the
// rows of the three environments are looked up in it as a sign-in does.
#include "login/loginenvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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
    const QString memoryBacked = QStringLiteral("/dev/shm");
    folder = QFileInfo(memoryBacked).isWritable()
        ? new QTemporaryDir(memoryBacked + QStringLiteral("/halvard-signin-fuzz-XXXXXX"))
        : new QTemporaryDir();
    std::atexit([] { delete folder; });
    application = new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A new name each time: the settings library may serve a file of the same size written a moment
    // ago from its cache.
    static unsigned inputs = 0;
    const QString path = folder->filePath(QStringLiteral("signin-%1.ini").arg(++inputs));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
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
