// The console's settings file as it finds it on disk: the bytes are written to the file, the
// settings are opened on it and every setting is read, as the start-up does.
#include "core/appsettings.h"

#include "settingsfuzz.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <stdexcept>

namespace {
QCoreApplication* application = nullptr;
QTemporaryDir* folder = nullptr;

template <typename T>
void read(const Setting<T>& setting)
{
    try {
        (void)setting.value();
    } catch (const std::exception&) {
        // A missing mandatory value or an unknown environment is reported by throwing.
    }
}

// Opens the settings on the file and reads every setting, as the start-up does.
void readAll(const QString& path)
{
    AppSettings settings(path);
    read(settings.installationId);
    read(settings.environment);
    read(settings.site);
    read(settings.accessToken);
    read(settings.cachedAccessToken);
    read(settings.cachedRefreshToken);
    read(settings.sessionsApiEndpointUrl);
    read(settings.monitoringUrl);
    read(settings.monitoringApiKey);
    read(settings.crashDumpAccessToken);
    read(settings.updateDatabaseManagerUrl);
    read(settings.autoUpdateDisabled);
    read(settings.language);
    read(settings.theme);
    read(settings.darkModeEnabled);
    read(settings.mainWindowGeometry);
    read(settings.mdmCustomUrl);
    read(settings.cleanupStatus);
    read(settings.hostKey);
    read(settings.ctrlAltDel);
    read(settings.snapShot);
    read(settings.endSessionPopup);
    read(settings.chatWindowToggle);
    read(settings.fullScreenToggle);
    read(settings.qualityIndicator);
    read(settings.downloadsFolder);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    folder = SettingsFuzz::makeFolder(QStringLiteral("halvard-settings-fuzz-XXXXXX"));
    // Values protected at rest use a key in the user's data folder: keep it in the private folder.
    qputenv("HOME", folder->path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", folder->filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", folder->filePath(QStringLiteral("config")).toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    application = new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = SettingsFuzz::writeInput(*folder, QStringLiteral("settings"), data, size);
    if (path.isEmpty())
        return 0;
    readAll(path);
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".lock"));
    // A damaged file is kept aside under a new name each time. Listing the folder costs more than
    // the read itself, so those copies are cleared away only now and then.
    static unsigned inputs = 0;
    if (++inputs % 256 == 0) {
        const QDir settingsFolder(folder->path());
        for (const QString& aside : settingsFolder.entryList({QStringLiteral("settings-*.ini.damaged-*")}, QDir::Files))
            QFile::remove(settingsFolder.filePath(aside));
    }
    return 0;
}
