#pragma once

#include <QByteArray>
#include <QKeySequence>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include "core/environment.h"

class AppSettings;

// One typed setting of the console's settings file: its key, the settings object that stores it,
// whether a value must be stored, and the value returned while none is stored. The default may be
// replaced at run time; a replacement is never written to the file.
template <typename T>
class Setting
{
public:
    Setting(const QString& key, AppSettings* owner, int mandatory, const T& defaultValue, bool protectedAtRest = false);

    // The stored value, else the default. A stored value that cannot be read as T (or, for a
    // value protected at rest, cannot be unsealed) is reported and reads as the default.
    // Throws std::invalid_argument naming the key when a mandatory value is missing.
    T value() const;
    // Writes the value when it differs from value(), then announces the key.
    void setValue(const T& value);
    // Removes the stored value and announces the key.
    void resetToDefault();

    const QString key;
    AppSettings* const owner;
    const int mandatory;
    T defaultValue;

private:
    enum class Stored
    {
        Absent,
        Readable,
        Unreadable,
    };
    Stored read(T& out) const;

    bool m_protectedAtRest;
};

class AppSettings : public QObject
{
    Q_OBJECT

public:
    explicit AppSettings(const QString& filePath);
    ~AppSettings() override;

    QString downloadsFolderPath() const;
    void setDownloadsFolderPath(const QString& path);
    void validateDownloadsFolder();
    // Where an export's save dialog starts: the folder last exported to while it exists, else the
    // downloads folder.
    QString exportFolder() const;
    // Remembers the folder of the file an export was saved to.
    void rememberExportFolder(const QString& exportedFilePath);

    void notifySettingUpdated(const QString& key);

    // Untyped access to the store: no logging, no announcement.
    bool contains(const QString& key) const;
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    void setValue(const QString& key, const QVariant& value);

    // Keys whose values are credentials; their values never reach the log.
    static bool isCredentialKey(const QString& key);

    // What a settings file holds, line by line: whether every line reads, and the lines that do
    // (section headers, comments and whole key lines), with the number of distinct keys among them.
    struct FileCheck
    {
        bool whole = true;
        QByteArray readable;
        int keyCount = 0;
    };
    static FileCheck checkFile(const QByteArray& contents);
    // A file that does not read back whole is moved aside (its name gets the time) and replaced by
    // its readable lines, so that no later write loses the rest. Returns the path.
    static QString keepReadable(const QString& filePath);

signals:
    void settingUpdated(const QString& key);

private:
    template <typename T>
    friend class Setting;

    QString endpointDefault(QString (*byEnvironment)(Environment)) const;

    QSettings m_store;

public:
    Setting<QString> installationId;
    Setting<QString> environment;
    Setting<QString> site;
    Setting<QString> accessToken;
    Setting<QByteArray> cachedAccessToken;
    Setting<QByteArray> cachedRefreshToken;
    Setting<QString> sessionsApiEndpointUrl;
    Setting<QString> monitoringUrl;
    Setting<QString> monitoringApiKey;
    Setting<QString> crashDumpAccessToken;
    Setting<QString> updateDatabaseManagerUrl;
    Setting<bool> autoUpdateDisabled;
    Setting<bool> autoActivateNewZeruvev;
    Setting<bool> enableHiddenRaveParty;
    Setting<bool> showDefaultErrorPage;
    Setting<QString> language;
    Setting<QString> theme;
    Setting<bool> darkModeEnabled;
    Setting<bool> enablePythonApi;
    Setting<bool> saveMainWindowGeometry;
    Setting<QByteArray> mainWindowGeometry;
    Setting<bool> useRemoteKeyboardLayout;
    Setting<QString> mdmCustomUrl;
    Setting<QString> lastCacheClearVersion;
    Setting<bool> enableCacheClearOnUpdate;
    Setting<bool> mdmCustomUrlCleared;
    Setting<bool> runPerformanceDiagnostics;
    Setting<bool> disableLifecycleStateEnforcement;
    Setting<bool> oldAppDataMigrated;
    Setting<bool> disableOAuthLogin;
    Setting<int> cleanupStatus;
    Setting<QString> hostKey;
    Setting<QKeySequence> ctrlAltDel;
    Setting<QKeySequence> snapShot;
    Setting<QKeySequence> endSessionPopup;
    Setting<QKeySequence> chatWindowToggle;
    Setting<QKeySequence> fullScreenToggle;
    Setting<QKeySequence> qualityIndicator;
    Setting<QString> downloadsFolder;
    Setting<QString> lastExportFolder;
};

extern template class Setting<QString>;
extern template class Setting<bool>;
extern template class Setting<int>;
extern template class Setting<QByteArray>;
extern template class Setting<QKeySequence>;
