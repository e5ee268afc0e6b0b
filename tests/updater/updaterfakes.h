/*
 * Lets a test run update logic without touching real files, processes, services or the network.
 * Each class overrides an interface of the updater and answers from constants or from public
 * fields, which a test sets before the code under test runs. Calls that would act on the system
 * append their arguments to public lists, which the test reads afterwards. The fields start out on
 * the succeeding path, so a test changes only the answer it wants to go wrong. Answers do not
 * react to earlier calls: a recorded copy or start changes no later result.
 */
#pragma once

#include <QMap>
#include <QStringList>

#include "updater/environmentinspector.h"
#include "updater/filedownloader.h"
#include "updater/filesystemutilities.h"
#include "updater/installerprocess.h"
#include "updater/packageinstaller.h"
#include "updater/process.h"
#include "updater/servicecontroller.h"
#include "updater/updateinfodownloader.h"
#include "updater/updateinfoprocessor.h"
#include "updater/updatepackageutilities.h"
#include "updater/updaterconfiguration.h"

// Scripted stand-ins of the update program's components, recording what they were asked.

class FakeEnvironmentInspector : public EnvironmentInspector
{
public:
    QString companyName() const override { return QStringLiteral("Tessaly"); }
    QString productName() const override { return QStringLiteral("Product"); }
    QString shortProductName() const override { return QStringLiteral("pellar"); }
    QString programDataProductDirPath() const override { return cachePath; }
    QString serviceName() const override { return QStringLiteral("pellar-kmv-update-helper"); }
    QString applicationDirPath() const override { return applicationDir; }
    QString applicationDirName() const override { return applicationDirNameValue; }
    std::optional<QString> applicationParentDirPath() const override { return parentDir; }
    QString applicationFileName() const override { return QStringLiteral("Updater"); }
    quint32 currentProcessId() const override { return 4321; }
    bool isProcessRunning(quint32 processId) const override
    {
        // The answer is the same for whichever id is asked, so a test checks this list to see that
        // the right process was meant. It is mutable because the overridden method is const.
        askedProcessIds.append(processId);
        return parentRunning;
    }
    std::optional<QString> currentUserSid() const override { return sid; }
    std::optional<QString> currentSessionId() const override { return sessionId; }
    std::optional<QString> currentDesktop() const override { return desktop; }
    QString correlationId() const override { return QStringLiteral("corr-1"); }

    QString cachePath = QStringLiteral("/cache");
    QString applicationDir = QStringLiteral("/app");
    // With the defaults, parentDir, a slash and this name give exactly
    // FakeFileSystemUtilities::temporaryDirectory. The fields are not linked, so a test that
    // changes one must change the others to keep them matching; applicationDir stays "/app"
    // regardless.
    QString applicationDirNameValue = QStringLiteral("ZazizorIrazureZozided_0123456789abcdef0123456789abcdef");
    std::optional<QString> parentDir = QStringLiteral("/tmp");
    bool parentRunning = false;
    mutable QList<quint32> askedProcessIds;
    // Set this or either of the next two to std::nullopt to play a lookup that found nothing.
    std::optional<QString> sid = QStringLiteral("S-1-22-1-1000");
    std::optional<QString> sessionId = QStringLiteral("7");
    std::optional<QString> desktop = QStringLiteral("WinSta0\\Default");
};

class FakeFileSystemUtilities : public FileSystemUtilities
{
public:
    bool isDirectory(const QString&) const override { return directory; }
    bool isWritable(const QString&) const override { return writable; }
    std::optional<QString> makeTemporaryDirectory() const override { return temporaryDirectory; }
    bool copyFile(const QString& source, const QString& target) const override
    {
        // Recorded before the verdict, so a copy that is told to fail still shows up in copies.
        // Failure is chosen by the exact target string; the source plays no part.
        copies.append({ source, target });
        return !failingCopies.contains(target);
    }
    bool verifyFileHash(const QString& path, QCryptographicHash::Algorithm, const QByteArray& expected) const override
    {
        hashedPaths.append(path);
        // No file is read and the algorithm is ignored: the check passes only when the caller
        // expects the very bytes in fileHash, by default 32 times 'h'.
        return expected == fileHash;
    }
    bool verifyForkIntegrity(const QString&) const override { return forkIntact; }
    bool executeSelfCleanupScript(const QString& parent, const QString& name) const override
    {
        // Parent and name are joined into one string, so a test compares a single value, such as
        // "/tmp|name" for "/tmp" and "name".
        cleanups.append(parent + QLatin1Char('|') + name);
        return cleanupStarts;
    }

    bool directory = true;
    bool writable = true;
    std::optional<QString> temporaryDirectory
        = QStringLiteral("/tmp/ZazizorIrazureZozided_0123456789abcdef0123456789abcdef");
    QStringList failingCopies;
    mutable QList<QPair<QString, QString>> copies;
    QByteArray fileHash = QByteArray(32, 'h');
    mutable QStringList hashedPaths;
    bool forkIntact = true;
    bool cleanupStarts = true;
    mutable QStringList cleanups;
};

class FakeUpdatePackageUtilities : public UpdatePackageUtilities
{
public:
    void setPackagePath(const QString& path) override { paths.append(path); }
    bool isTrusted() const override { return trusted; }
    QString upgradeCode() const override { return upgrade; }
    QString productVersion() const override { return version; }

    QStringList paths;
    bool trusted = true;
    // Same text as the default of FakeConfiguration::upgrade, while the version below, 2.0, is
    // above that class's 1.2. Changing either default alters how package and configuration compare
    // in tests that rely on both.
    QString upgrade = QStringLiteral("{UPGRADE}");
    QString version = QStringLiteral("2.0");
};

class FakeProcess : public Process
{
public:
    // One recorded launch. The methods below fill it by brace initialization, so the order of its
    // members matters.
    struct Start
    {
        QString path;
        LaunchMode mode = LaunchMode::Attached;
        QString sessionAndDesktop;
        QStringList arguments;
    };

    bool start(const QString& path, LaunchMode mode, const QStringList& arguments) override
    {
        starts.append({ path, mode, QString(), arguments });
        return startSucceeds;
    }
    bool startDetachedAsElevatedUser(
        const QString& path, const QString& sessionId, const QString& desktop, const QStringList& arguments) override
    {
        // This call has no mode parameter, so Detached is filled in here. With the inspector's
        // default session and desktop the third member reads "7|WinSta0\Default"; plain starts
        // leave it empty.
        elevatedStarts.append({ path, LaunchMode::Detached, sessionId + QLatin1Char('|') + desktop, arguments });
        return elevatedSucceeds;
    }

    QList<Start> starts;
    QList<Start> elevatedStarts;
    bool startSucceeds = true;
    bool elevatedSucceeds = true;
};

class FakeInstallerProcess : public InstallerProcess
{
public:
    bool install(const QString& path, UpdaterConfiguration::InstallationScope scope) override
    {
        // Appended together with the scope, so the same index in installs and scopes describes one
        // call.
        installs.append(path);
        scopes.append(scope);
        return installStarts;
    }
    bool uninstall(const QString&) override { return false; }

    QStringList installs;
    QList<UpdaterConfiguration::InstallationScope> scopes;
    bool installStarts = true;
};

class FakePackageInstaller : public PackageInstaller
{
public:
    bool startStage1(InstallConfiguration configuration) override
    {
        stage1.append(configuration);
        return stage1Succeeds;
    }
    bool startStage2(InstallConfiguration) override { return false; }

    QList<InstallConfiguration> stage1;
    bool stage1Succeeds = true;
};

class FakeServiceController : public ServiceController
{
public:
    bool startWithArguments(const QStringList& arguments) override
    {
        starts.append(arguments);
        return startSucceeds;
    }
    bool stop() override { return false; }

    QList<QStringList> starts;
    bool startSucceeds = true;
};

class FakeFileDownloader : public FileDownloader
{
public:
    bool setHashCheckEnabled(bool enabled) override
    {
        hashCheck = enabled;
        return true;
    }
    bool setExpectedHash(QCryptographicHash::Algorithm, QByteArray hash) override
    {
        expectedHash = hash;
        return true;
    }
    bool start(const QUrl& url, const QString& path) override
    {
        urls.append(url);
        savePath = path;
        return startSucceeds;
    }
    bool setMaximumSize(qint64 bytes) override
    {
        maximumSize = bytes;
        return true;
    }

    bool hashCheck = false;
    QByteArray expectedHash;
    QList<QUrl> urls;
    QString savePath;
    // Stays at -2 until setMaximumSize is called, which lets a test tell an untouched limit from
    // one that was set.
    qint64 maximumSize = -2;
    bool startSucceeds = true;
};

class FakeUpdateInfoDownloader : public UpdateInfoDownloader
{
public:
    void download(const QUrl& url) override { urls.append(url); }
    // The same bytes whatever was requested; FakeUpdateInfoProcessor ignores its input too, so its
    // result and products alone decide what an update document "contains".
    QByteArray data() const override { return QByteArrayLiteral("document"); }

    QList<QUrl> urls;
};

class FakeUpdateInfoProcessor : public UpdateInfoProcessor
{
public:
    ProcessResult process(const QByteArray&) override { return result; }
    qint64 infoVersion() const override { return version; }
    const QList<Update>& updates(const QString& product) const override
    {
        // The method returns a reference, so an unknown product needs an empty list that outlives
        // the call; a local or a copy from value() would dangle. Both branches are const lvalues,
        // so nothing is copied.
        static const QList<Update> none;
        const auto it = products.constFind(product);
        return it == products.cend() ? none : it.value();
    }

    ProcessResult result = ProcessResult::Success;
    qint64 version = 3;
    // Empty by default: processing succeeds, yet no product has an update until a test adds one.
    QMap<QString, QList<Update>> products;
};

class FakeConfiguration : public UpdaterConfiguration
{
public:
    QString productVersion() const override { return version; }
    InstallationScope installationScope() const override { return scope; }
    QString upgradeCode() const override { return upgrade; }
    QString productCode() const override { return QStringLiteral("{PRODUCT}"); }
    // The .invalid top-level domain is reserved and never resolves, so a request that did reach
    // the network would find no host.
    QUrl updateInfoUrl() const override { return QUrl(QStringLiteral("https://updates.example.invalid/info")); }
    Platform::Authenticode::TrustPolicy packageTrustPolicy() const override { return {}; }

    QString version = QStringLiteral("1.2");
    InstallationScope scope = InstallationScope::User;
    QString upgrade = QStringLiteral("{UPGRADE}");
};
