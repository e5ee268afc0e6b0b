/*
 * Keeps the console's settings in an INI file. Before QSettings opens the file, keepReadable()
 * checks it line by line and, if it is damaged, sets it aside and writes the readable lines back.
 * Typed settings share the one store, so it must be ready before the members whose defaults are
 * read from it. A typed read sorts the stored value into readable, absent or unreadable, and a
 * typed write skips values that change nothing. A write that goes through is saved to disk at once
 * and then announced with settingUpdated.
 */
#include "core/appsettings.h"

#include "core/storagealert.h"
#include "platform/dataprotection.h"

#include "buildconfig.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cctype>
#include <stdexcept>
#include <string_view>

Q_LOGGING_CATEGORY(lcAppSettings, "AppSettings")

namespace {

// Written at once, so that a full disk or a read-only folder shows while the user can still act.
void saveNow(QSettings& store)
{
    // QSettings would otherwise write later from the event loop, and status() tells of a failed
    // write only once sync() has tried it.
    store.sync();
    if (store.status() == QSettings::AccessError) {
        StorageAlert::report(
            StorageAlert::Storage::Settings, store.fileName(), QStringLiteral("the file cannot be written"));
    }
}

} // namespace

// Only takes its arguments and does not touch the owner's store, so settings can be built while
// AppSettings is still under construction.
template <typename T>
Setting<T>::Setting(const QString& key, AppSettings* owner, int mandatory, const T& defaultValue,
                    bool protectedAtRest)
    : key(key)
    , owner(owner)
    , mandatory(mandatory)
    , defaultValue(defaultValue)
    , m_protectedAtRest(protectedAtRest)
{
}

// Sets out only when it returns Readable. Both callers depend on the three-way result: value()
// throws only for an absent mandatory key, and setValue() overwrites an unreadable one even when
// the new value looks unchanged.
template <typename T>
typename Setting<T>::Stored Setting<T>::read(T& out) const
{
    if (!owner->m_store.contains(key))
        return Stored::Absent;
    QVariant stored = owner->m_store.value(key);

    if constexpr (std::is_same_v<T, QString>) {
        // A string that is not in the protected form falls through to the plain reading below.
        if (m_protectedAtRest && Platform::DataProtection::isProtected(stored.toString())) {
            const auto plain = Platform::DataProtection::unprotect(stored.toString());
            // A value that cannot be opened counts as unreadable, so the sealed text is never
            // returned as if it were the setting.
            if (!plain) {
                qCWarning(lcAppSettings) << "protected value cannot be read, using the default:" << key;
                return Stored::Unreadable;
            }
            out = *plain;
            return Stored::Readable;
        }
    }

    // This looks at the types only. Text "abc" for an int setting passes here, because strings can
    // convert to int, and is caught by convert() further down.
    if (!stored.canConvert<T>()) {
        qCWarning(lcAppSettings) << "ValueType cannot be converted to QVariant: key" << key << "- using the default";
        return Stored::Unreadable;
    }
    // Values loaded from the INI file mostly arrive as strings and take the conversion below: "-2"
    // becomes the int -2. A value that already has the right type needs none.
    if (stored.metaType() == QMetaType::fromType<T>()) {
        out = stored.value<T>();
        return Stored::Readable;
    }
    if (!stored.convert(QMetaType::fromType<T>())) {
        qCWarning(lcAppSettings) << "stored value does not convert: key" << key << "- using the default";
        return Stored::Unreadable;
    }
    out = stored.value<T>();
    return Stored::Readable;
}

// Throws std::invalid_argument only when a mandatory key is absent. A mandatory key that is
// present but unreadable gives the default, like an optional one.
template <typename T>
T Setting<T>::value() const
{
    T stored{};
    switch (read(stored)) {
    case Stored::Readable: return stored;
    case Stored::Absent:
        if (mandatory)
            throw std::invalid_argument(("missing mandatory setting " + key).toStdString());
        return defaultValue;
    case Stored::Unreadable: break;
    }
    return defaultValue;
}

// Returns without a write or a signal when nothing would change, so a listener that sets the same
// value again does not start a loop.
template <typename T>
void Setting<T>::setValue(const T& newValue)
{
    T current{};
    const Stored state = read(current);
    // An unreadable stored value is always overwritten, even by a value equal to the default.
    if (state == Stored::Readable && current == newValue)
        return;
    // The key stays absent, so the setting keeps following its default. A site equal to the
    // default is not written, and a different environment at the next start can still change it.
    if (state == Stored::Absent && !mandatory && defaultValue == newValue)
        return;

    QVariant toStore = QVariant::fromValue(newValue);
    if constexpr (std::is_same_v<T, QString>) {
        // An empty string is stored as it is; there is nothing to protect.
        if (m_protectedAtRest && !newValue.isEmpty()) {
            const auto sealed = Platform::DataProtection::protect(newValue);
            if (!sealed) {
                qCWarning(lcAppSettings) << "value cannot be protected, not stored:" << key;
                // The value stored before stays in place, and no signal is sent.
                return;
            }
            toStore = *sealed;
        }
    }
    // Stored, saved, then announced: a listener that reads the setting in its slot gets the new
    // value.
    owner->m_store.setValue(key, toStore);
    saveNow(owner->m_store);
    owner->notifySettingUpdated(key);
}

// Removes the key instead of storing the default. The signal is sent even when the key was absent
// already.
template <typename T>
void Setting<T>::resetToDefault()
{
    owner->m_store.remove(key);
    saveNow(owner->m_store);
    owner->notifySettingUpdated(key);
}

// The member functions are defined only in this source file, so a setting of another type needs
// its own line here, or its uses elsewhere do not link.
template class Setting<QString>;
template class Setting<bool>;
template class Setting<int>;
template class Setting<QByteArray>;
template class Setting<QKeySequence>;

// keepReadable() runs inside the initialiser of m_store because it may rename and rewrite the
// file, which must happen before QSettings loads it. Each setting here passes 0 for mandatory, so
// reading a missing one gives its default and does not throw.
AppSettings::AppSettings(const QString& filePath)
    : QObject(nullptr)
    , m_store(keepReadable(filePath), QSettings::IniFormat)
    , installationId(QStringLiteral("InstallationId"), this, 0, QString())
    , environment(QStringLiteral("Environment"), this, 0, environmentToString(Environment::Production))
    , site(QStringLiteral("Site"), this, 0, endpointDefault(&defaultSiteUrl))
    , accessToken(QStringLiteral("UI/AccessToken"), this, 0, QString(), true)
    , cachedAccessToken(QStringLiteral("UI/CA"), this, 0, QByteArray())
    , cachedRefreshToken(QStringLiteral("UI/CR"), this, 0, QByteArray())
    , sessionsApiEndpointUrl(QStringLiteral("Backend/SessionsApiEndpointUrl"), this, 0,
                             endpointDefault(&defaultSessionsApiUrl))
    , monitoringUrl(QStringLiteral("Backend/MonitoringUrl"), this, 0, endpointDefault(&defaultMonitoringUrl))
    , monitoringApiKey(QStringLiteral("Backend/MonitoringApiKey"), this, 0, QStringLiteral(HALVARD_MONITORING_API_KEY),
                       true)
    , crashDumpAccessToken(QStringLiteral("Backend/CrashDumpAccessToken"), this, 0,
                           QStringLiteral(HALVARD_CRASH_UPLOAD_TOKEN), true)
    , updateDatabaseManagerUrl(QStringLiteral("Backend/UpdateDatabaseManagerUrl"), this, 0,
                               endpointDefault(&defaultUpdateDatabaseManagerUrl))
    , autoUpdateDisabled(QStringLiteral("AutoUpdateDisabled"), this, 0, false)
    , autoActivateNewZeruvev(QStringLiteral("UI/AutoActivateNewZeruvev"), this, 0, true)
    , enableHiddenRaveParty(QStringLiteral("UI/EnableHiddenRaveParty"), this, 0, false)
    , showDefaultErrorPage(QStringLiteral("Debug/ShowDefaultErrorPage"), this, 0, false)
    , language(QStringLiteral("UI/Language"), this, 0, QStringLiteral("en-US"))
    , theme(QStringLiteral("Theme"), this, 0, QStringLiteral("pellar"))
    , darkModeEnabled(QStringLiteral("DarkModeEnabled"), this, 0, false)
    , enablePythonApi(QStringLiteral("Developer/EnablePythonApi"), this, 0, false)
    , saveMainWindowGeometry(QStringLiteral("Developer/SaveMainWindowGeometry"), this, 0, false)
    , mainWindowGeometry(QStringLiteral("Developer/MainWindowGeometry"), this, 0, QByteArray())
    , useRemoteKeyboardLayout(QStringLiteral("Session/UseRemoteKeyboardLayout"), this, 0, false)
    , mdmCustomUrl(QStringLiteral("MdmCustomUrl"), this, 0, QString())
    , lastCacheClearVersion(QStringLiteral("Workaround/LastCacheClearVersion"), this, 0, QString())
    , enableCacheClearOnUpdate(QStringLiteral("Workaround/EnableCacheClearOnUpdate"), this, 0, false)
    , mdmCustomUrlCleared(QStringLiteral("Workaround/MdmCustomUrlCleared"), this, 0, false)
    , runPerformanceDiagnostics(QStringLiteral("Workaround/RunPerformanceDiagnostics"), this, 0, true)
    , disableLifecycleStateEnforcement(QStringLiteral("Debug/DisableLifecycleStateEnforcement"), this, 0, false)
    , oldAppDataMigrated(QStringLiteral("Workaround/OldAppDataMigrated"), this, 0, false)
    , disableOAuthLogin(QStringLiteral("Workaround/DisableOAuthLogin"), this, 0, false)
    , cleanupStatus(QStringLiteral("Workaround/CleanupStatus"), this, 0, -2)
    , hostKey(QStringLiteral("HostKeySettings/HostKey"), this, 0, QStringLiteral("RightControl"))
    , ctrlAltDel(QStringLiteral("HostKeySettings/CtrlAltDel"), this, 0, QKeySequence(Qt::Key_Delete))
    , snapShot(QStringLiteral("HostKeySettings/SnapShot"), this, 0, QKeySequence(Qt::Key_S))
    , endSessionPopup(QStringLiteral("HostKeySettings/EndSessionPopup"), this, 0, QKeySequence(Qt::Key_E))
    , chatWindowToggle(QStringLiteral("HostKeySettings/ChatWindowToggle"), this, 0, QKeySequence(Qt::Key_C))
    , fullScreenToggle(QStringLiteral("HostKeySettings/FullScreenToggle"), this, 0, QKeySequence(Qt::Key_F))
    , qualityIndicator(QStringLiteral("HostKeySettings/QualityIndicator"), this, 0, QKeySequence(Qt::Key_I))
    , downloadsFolder(QStringLiteral("DownloadsFolderPath"), this, 0, QString())
    , lastExportFolder(QStringLiteral("UI/LastExportFolder"), this, 0, QString())
{
    // Needs downloadsFolder, so it runs after the members are built. It may already write to the
    // file; its signal reaches nobody, since nothing can be connected yet.
    validateDownloadsFolder();
}

AppSettings::~AppSettings() = default;

// Reads the stored environment for one endpoint default. A name that is not one of the five (a
// hand-edited file) must not stop the console: it is reported and production's defaults apply.
QString AppSettings::endpointDefault(QString (*byEnvironment)(Environment)) const
{
    // Reads the key straight from the store, so it does not depend on the environment member being
    // built. The result is fixed at construction: a later change of Environment moves these
    // defaults only when AppSettings is built again.
    const QString name = m_store.value(QStringLiteral("Environment"), environmentToString(Environment::Production))
                             .toString();
    try {
        return byEnvironment(environmentFromString(name));
    } catch (const std::invalid_argument& error) {
        qCWarning(lcAppSettings) << error.what() << name << "- using the defaults of"
                                 << environmentToString(Environment::Production);
        return byEnvironment(Environment::Production);
    }
}

QString AppSettings::downloadsFolderPath() const
{
    return downloadsFolder.value();
}

// The path is stored first and checked afterwards. A folder that does not exist is therefore
// replaced at once, and settingUpdated can come twice for one call.
void AppSettings::setDownloadsFolderPath(const QString& path)
{
    downloadsFolder.setValue(path);
    validateDownloadsFolder();
}

// Leaves an existing folder alone, otherwise falls back to the first standard download location,
// and to an empty string when the platform names none. The standard location itself is not tested
// for existence.
void AppSettings::validateDownloadsFolder()
{
    const QString current = downloadsFolder.value();
    if (!current.isEmpty() && QFileInfo(current).isDir())
        return;
    qCWarning(lcAppSettings) << "can't set downloads folder path to a non-existent folder:" << current;
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
    if (!locations.isEmpty()) {
        downloadsFolder.setValue(locations.first());
        return;
    }
    qCWarning(lcAppSettings) << "no standard download location was found";
    downloadsFolder.setValue(QString());
}

// A remembered folder that is gone is passed over but not forgotten, so it is used again once it
// is back, as with a removable drive.
QString AppSettings::exportFolder() const
{
    const QString last = lastExportFolder.value();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : downloadsFolderPath();
}

void AppSettings::rememberExportFolder(const QString& exportedFilePath)
{
    // Keeps the folder, not the file: "/home/u/out/report.csv" is remembered as "/home/u/out". An
    // empty path leaves the last folder as it was.
    if (!exportedFilePath.isEmpty())
        lastExportFolder.setValue(QFileInfo(exportedFilePath).absolutePath());
}

// Decides which values notifySettingUpdated() hides from the log. A new setting that holds a
// credential must match one of these tests. The two short keys are compared whole, as a substring
// test on them would also catch unrelated keys.
bool AppSettings::isCredentialKey(const QString& key)
{
    return key.contains(QLatin1String("AccessToken"), Qt::CaseInsensitive)
        || key.contains(QLatin1String("ApiKey"), Qt::CaseInsensitive) || key == QLatin1String("UI/CA")
        || key == QLatin1String("UI/CR");
}

namespace {

// What checkFile() makes of one line. Blank, Section and Key lines are kept, except keys under a
// broken section; the other two kinds are dropped.
enum class LineKind
{
    Blank,
    Section,
    // "[Name" without its "]": the keys under it belong to no section that can be written back.
    BrokenSection,
    Key,
    Unreadable,
};

// Whether Qt's reader would build a serialised object ("@Variant(...)") from the value or from an
// element of the list it makes of it. The reader drops quotes, decodes escapes (hex and octal ones
// of any length among them, so "\x40" is "@") and splits at commas outside quotes; this errs on
// the side of finding one: commas inside quotes split too, and blanks are dropped everywhere.
bool namesSerialisedObject(QByteArrayView value)
{
    // Example: in 1, "\x40Variant(x" the comma ends the element "1", then the blank and the quote
    // are dropped and \x40 becomes "@", so the second element starts with the marker.
    static constexpr QStringView marker = u"@Variant(";
    QString element;
    qsizetype i = 0;
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // Expects a hex digit. Setting bit 0x20 folds upper case into lower, so 'B' and 'b' both give
    // 11.
    const auto hexValue = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    while (i < value.size()) {
        const char c = value[i++];
        if (c == ',') {
            if (element.startsWith(marker))
                return true;
            element.clear();
        } else if (c == '"' || c == ' ' || c == '\t') {
            continue;
        } else if (c != '\\') {
            element += QLatin1Char(c);
        } else if (i < value.size()) {
            const char escaped = value[i++];
            // The two strings are parallel: the position found in the first picks the character
            // from the second, 'n' at index 3 giving the line feed at index 3. Keep their order
            // and length the same.
            static constexpr std::string_view plain = "abfnrtv\"?'\\";
            static constexpr std::string_view meant = "\a\b\f\n\r\t\v\"?'\\";
            if (const auto at = plain.find(escaped); at != std::string_view::npos) {
                element += QLatin1Char(meant[at]);
            } else if (escaped == 'x' && i < value.size() && isHex(value[i])) {
                char16_t code = 0;
                // Only the low 16 bits are kept, so a long sequence can still come out as "@":
                // \x10040 ends as 0x0040.
                for (; i < value.size() && isHex(value[i]); ++i)
                    code = char16_t((code << 4) + hexValue(value[i]));
                element += QChar(code);
            } else if (escaped >= '0' && escaped <= '7') {
                char16_t code = char16_t(escaped - '0');
                // \100 goes 1, 8, 64, and 64 is "@".
                for (; i < value.size() && value[i] >= '0' && value[i] <= '7'; ++i)
                    code = char16_t((code << 3) + (value[i] - '0'));
                element += QChar(code);
            }
            // Any other escaped character is dropped, as the reader does.
        }
    }
    // The last element has no comma after it, so it is tested here.
    return element.startsWith(marker);
}

// Qt's reader lets a quoted value run on over line ends, so one stray quote swallows every later
// line: such a line, like one with control characters, counts as unreadable.
LineKind classifyLine(const QByteArray& line)
{
    // Comments are settled first, so a stray quote inside one does not make the line unreadable.
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#'))
        return LineKind::Blank;
    int quotes = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // Where char is signed, the bytes of a non-ASCII letter are negative and would count as
        // control characters without this cast.
        const auto c = static_cast<unsigned char>(line.at(i));
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return LineKind::Unreadable;
        // A quote after a backslash does not open or close anything: a="x\"y" has three quote
        // marks but counts two, so it is balanced.
        if (c == '"' && (i == 0 || line.at(i - 1) != '\\'))
            ++quotes;
    }
    if (quotes % 2 != 0)
        return LineKind::Unreadable;
    // Qt's reader takes every line that starts with "[" as a section header, closed or not.
    if (trimmed.startsWith('['))
        return trimmed.endsWith(']') ? LineKind::Section : LineKind::BrokenSection;
    const qsizetype equals = trimmed.indexOf('=');
    // Covers both a line without "=" (-1) and one that starts with it (0), which has no key name.
    if (equals <= 0)
        return LineKind::Unreadable;
    // The console never writes a value in the serialised-object form; Qt's reader would build
    // whatever type it names, a list announcing billions of entries included, and a damaged file
    // would then exhaust memory at every start.
    if (namesSerialisedObject(QByteArrayView(trimmed).sliced(equals + 1)))
        return LineKind::Unreadable;
    return LineKind::Key;
}

} // namespace

// Collects the lines that can be kept, notes whether any had to be dropped, and counts the keys so
// that keepReadable() can compare the number with what Qt's reader finds.
AppSettings::FileCheck AppSettings::checkFile(const QByteArray& contents)
{
    FileCheck check;
    QSet<QByteArray> keys;
    QByteArray section;
    bool underBrokenSection = false;
    // split() returns at least one piece even for an empty file, so last() is valid; that empty
    // piece is then removed and no lines remain.
    QList<QByteArray> lines = contents.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast(); // after the last line end
    for (QByteArray line : std::as_const(lines)) {
        // Qt's reader ends a line at a carriage return as well: "Key=value\r\r\n" reads as one key,
        // and the readable part must read back the same when checked again.
        while (line.endsWith('\r'))
            line.chop(1);
        // Stateless: a sequence cut off at the line's end is an error too.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder works only when its result is turned into a QString. With auto here nothing
        // would be decoded, and hasError() would stay false for bad UTF-8.
        const QString text = utf8.decode(line);
        const LineKind kind = utf8.hasError() ? LineKind::Unreadable : classifyLine(line);
        if (kind == LineKind::BrokenSection)
            underBrokenSection = true;
        else if (kind == LineKind::Section)
            underBrokenSection = false;
        // Kept, the keys under a broken header would land in the section before it.
        if (kind == LineKind::Unreadable || kind == LineKind::BrokenSection
            || (kind == LineKind::Key && underBrokenSection)) {
            check.whole = false;
            continue;
        }
        // A line cannot contain '\n', so joining section and key with it keeps the pairs distinct.
        // The same key twice in one section counts once, while the same name in two sections
        // counts twice.
        if (kind == LineKind::Section)
            section = line.trimmed();
        else if (kind == LineKind::Key)
            keys.insert(section + '\n' + line.left(line.indexOf('=')).trimmed());
        check.readable += line + '\n';
    }
    check.keyCount = int(keys.size());
    return check;
}

// Returns filePath on every path, so the constructor can wrap it around the argument of m_store. A
// file that cannot be opened, such as a missing one at first start, is left alone.
QString AppSettings::keepReadable(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return filePath;
    const FileCheck check = checkFile(file.readAll());
    // Windows does not let a file be renamed while it is held open like this.
    file.close();
    if (check.whole) {
        // Lines that look whole may still hide a fault that only Qt's reader sees.
        const QSettings reader(filePath, QSettings::IniFormat);
        // Fewer keys than checkFile() counted means that the reader lost some, even if it reports
        // no error.
        if (reader.status() == QSettings::NoError && reader.allKeys().size() >= check.keyCount)
            return filePath;
    }
    const QString aside = filePath + QStringLiteral(".damaged-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // If the damaged file cannot be moved, nothing is written, because writing the readable part
    // would destroy the only full copy.
    if (!QFile::rename(filePath, aside)) {
        qCWarning(lcAppSettings) << "settings file cannot be read whole and cannot be kept aside:" << filePath;
        return filePath;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure here
    // leaves no half-written settings file. The full contents are still in the file kept aside.
    QSaveFile readable(filePath);
    if (!readable.open(QIODevice::WriteOnly) || readable.write(check.readable) != check.readable.size()
        || !readable.commit()) {
        qCWarning(lcAppSettings) << "settings file cannot be written after keeping the damaged one aside:" << aside;
        return filePath;
    }
    qCWarning(lcAppSettings).noquote() << "settings file could not be read whole, kept aside as" << aside
                                       << "- starting with the settings that could be read";
    return filePath;
}

void AppSettings::notifySettingUpdated(const QString& key)
{
    // Skips the lookup in the store when the line would not be written; the signal below is sent
    // either way.
    if (lcAppSettings().isDebugEnabled()) {
        const QVariant shown = isCredentialKey(key) ? QVariant(QStringLiteral("<REDACTED>")) : m_store.value(key);
        qCDebug(lcAppSettings).nospace() << "setting updated: " << key << ", new value: " << shown;
    }
    emit settingUpdated(key);
}

bool AppSettings::contains(const QString& key) const
{
    return m_store.contains(key);
}

// Returns what the file holds, with the caller's default and not the one of a typed setting; a
// protected value comes back still sealed.
QVariant AppSettings::value(const QString& key, const QVariant& defaultValue) const
{
    return m_store.value(key, defaultValue);
}

// Unlike the typed setValue(), this writes and saves even when the value is unchanged, and it does
// not emit settingUpdated.
void AppSettings::setValue(const QString& key, const QVariant& value)
{
    m_store.setValue(key, value);
    saveNow(m_store);
}
