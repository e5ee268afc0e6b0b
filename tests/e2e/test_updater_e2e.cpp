/*
 * Runs the real update program as a child process against a local HTTP server and judges it by
 * what it leaves behind: exit codes, printed JSON, logs, the result file and the installed
 * version. Packages and signing keys are made once for the whole run, while each case gets a fresh
 * temporary root that environment variables present as the system folders. A typical case builds
 * an offer, lets the program sign the document, puts both on the server, starts a stage or the
 * helper service and then compares the installation with version 1. The server looks its answers
 * up in tables that the cases fill, so a document must be served before the program is run.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

#include "logreadback.h"
#include "openpgpfixtures.h"
#include "packagefixtures.h"
#include "platform/servicecontrol.h"
#include "support/keybodies.h"
#include "support/processrunner.h"
#include "support/testhttpserver.h"
#include "support/testmain.h"
#include "updater/downloadpolicy.h"

using namespace TestSupport;
namespace Scm = Platform::ServiceControl;

namespace {

// Stands both in the installed updater.ini and in the packages that count as the same product.
const QString UpgradeCode = QStringLiteral("{6A1F2B3C-1111-4A5B-9C0D-1234567890AB}");
// Goes into the "v2-other-product" package alone, which is otherwise built and signed like "v2".
const QString OtherUpgradeCode = QStringLiteral("{0B0B0B0B-2222-4A5B-9C0D-1234567890AB}");
// The cases register, start and query the service under this name, and the per-machine update
// reaches it under the same one, so the two sides must agree on it.
const QString ServiceName = QStringLiteral("pellar-kmv-update-helper");
// Relative to the programdata folder. Its appearance tells a waiting case that the installation
// has ended, well or badly.
const QString ResultFile = QStringLiteral("Zazizor Irazure Zozided/Updater-last-installation.json");

// A file that can't be opened gives the same empty array as an empty file. Comparisons with a
// known text therefore fail for a missing file too.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates first, so a shorter text leaves no tail of a longer one; a partial write counts as a
// failure.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Gives the 32 raw bytes. Callers add toHex() where the document or a command line needs the
// 64-digit text.
QByteArray sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

} // namespace

// One installed "version 1" of the console, with its update program and updater.ini, in a private
// set of system folders; the update server offers packages that the test builds and signs.
class TestUpdaterEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first case. A failed check in it keeps the cases from
    // running.
    void initTestCase();
    // Runs before each case and before each data row, so rows share no files, routes or accepted
    // document version.
    void init();
    void cleanup();

    void checkPrintsTheChosenUpdate();
    void perUserUpdateInstallsVersionTwo();
    void configurationWithoutAKeyRequestsNothing();
    void perMachineUpdateGoesThroughTheHelperService();
    // A slot whose name ends in _data fills the table for the slot of the same name without that
    // ending, which then runs once per row.
    void refusedAndNothingChanged_data();
    void refusedAndNothingChanged();
    void replayedOlderDocumentIsRefused();
    void privilegedSideRefusesWhatTheCallerPasses_data();
    void privilegedSideRefusesWhatTheCallerPasses();
    void packageSwappedBeforeTheInstallationIsRefused();
    void serviceStartedFromAPromptFails();
    void serviceChecksThePackageItself_data();
    void serviceChecksThePackageItself();
    void serviceStartArguments_data();
    void serviceStartArguments();
    void verifyReadsOnlyADocumentSizedFile_data();
    void verifyReadsOnlyADocumentSizedFile();
    void downloadLinesKeepNoSecret();

private:
    void registerHelperService();
    int runServiceUntilStopped(const QStringList& arguments);
    void installVersionOne(const QString& scope);
    // An empty sha stands for the package's real digest; another value is promised as it is, which
    // lets a case announce the wrong bytes.
    QJsonObject offer(const QString& version, const QString& packageName, const QByteArray& sha) const;
    QByteArray signedDocument(const QJsonArray& updates, int infoVersion, const OpenPgpFixtures::Key& key);
    void serve(const QByteArray& document, const QString& packageName);
    std::unique_ptr<ProcessRunner> runner(const QString& program) const;
    int run(const QString& program, const QStringList& arguments, QByteArray* standardOutput = nullptr);
    QString installedFolder() const { return m_root->filePath(QStringLiteral("programs/Fixture")); }
    // Where the package lies as update.msi when stage two or the service reads it. Cases that skip
    // stage one put it there themselves.
    QString cacheFolder() const
    {
        return m_root->filePath(QStringLiteral("programdata/Tessaly/Vantorel Pellar Ridivav Zeruvev"));
    }
    QString resultPath() const { return m_root->filePath(QStringLiteral("programdata/") + ResultFile); }
    QString installedVersion() const;
    QStringList temporaryFolders() const;
    void verifyNothingChanged();
    QString makeStage2Folder();

    PackageFixtures m_packages;
    OpenPgpFixtures m_pgp;
    OpenPgpFixtures::Key m_key;
    OpenPgpFixtures::Key m_otherKey;
    TestHttpServer m_server;
    // Request path, without the query, to the body of a plain successful answer.
    QHash<QString, QByteArray> m_routes;
    // Answers other than a document or a package: a redirect, a failure.
    QHash<QString, HttpResponse> m_answers;
    // Held by pointer because each case needs a new folder: resetting the pointer deletes the old
    // tree.
    std::unique_ptr<QTemporaryDir> m_root;
    // What runner() hands to child processes. Changing it does not change the environment of the
    // test process.
    QProcessEnvironment m_environment;
};

// Builds what is costly and the same for all cases: signed packages, two OpenPGP keys and the
// listening server.
void TestUpdaterEndToEnd::initTestCase()
{
    QVERIFY2(m_packages.isValid(), qPrintable(m_packages.error()));
    // Measured against the installed 1.0.0. "v2" and "v3" are proper updates, and each of the
    // others breaks a single rule: a lower version, a foreign publisher or a foreign upgrade code.
    // A refusal can thus be traced to one check.
    const struct
    {
        const char* name;
        QString upgradeCode;
        const char* version;
        const char* publisher;
    } packages[] = {
        { "v2", UpgradeCode, "2.0.0", "trusted" },
        { "v3", UpgradeCode, "3.0.0", "trusted" },
        { "v0", UpgradeCode, "0.9.0", "trusted" },
        { "v2-other-publisher", UpgradeCode, "2.0.0", "other" },
        { "v2-other-product", OtherUpgradeCode, "2.0.0", "trusted" },
    };
    for (const auto& package : packages) {
        const QString unsignedName = QString::fromLatin1(package.name) + QStringLiteral("-unsigned.msi");
        // Signing reads this intermediate file and writes the final name, for example
        // "v2-unsigned.msi" to "v2.msi". The cases use the signed file.
        QVERIFY2(m_packages.buildPackage(unsignedName, package.upgradeCode, QString::fromLatin1(package.version)),
            qPrintable(m_packages.error()));
        QVERIFY2(m_packages.sign(QString::fromLatin1(package.publisher), unsignedName,
                     QString::fromLatin1(package.name) + QStringLiteral(".msi")),
            qPrintable(m_packages.error()));
    }
    // Only this key's public half is written to updater.ini; the second key produces signatures
    // that are well formed but come from a stranger.
    m_key = m_pgp.generateKey(QStringLiteral("Publisher"), QStringLiteral("secret one"));
    m_otherKey = m_pgp.generateKey(QStringLiteral("Stranger"), QStringLiteral("secret two"));
    QVERIFY(!m_key.keyId.isEmpty() && !m_otherKey.keyId.isEmpty());

    // The tables are read at the time of each request, so a case can change the answers between
    // two runs. Special answers are looked up first, because serve() also enters the package's
    // path as a plain route and a redirect for that path has to win.
    m_server.setHandler([this](const HttpRequest& request) {
        if (const auto answer = m_answers.constFind(request.path()); answer != m_answers.cend())
            return answer.value();
        const auto it = m_routes.constFind(request.path());
        // A path that no case has entered gets a 404, so a request for an unexpected address shows
        // up as a failed download.
        return it == m_routes.cend() ? HttpResponse::text("not found", 404) : HttpResponse::text(it.value());
    });
    // Must succeed before the first init(), which writes the server's address into updater.ini.
    QVERIFY(m_server.listen());
}

// Gives the case an empty set of system folders, an environment that points to them and a per-user
// version 1.
void TestUpdaterEndToEnd::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    for (const char* folder : { "programdata", "programs", "tmp", "services", "home" }) {
        QVERIFY(QDir(m_root->path()).mkpath(QString::fromLatin1(folder)));
    }
    // Some cases copy a package straight into this folder, and QFile::copy does not create missing
    // folders.
    QVERIFY(QDir().mkpath(cacheFolder()));
    // The server outlives the case, so routes left over here would answer the next one.
    m_routes.clear();
    m_answers.clear();

    // Starting again from the system environment undoes what the last case changed, such as the
    // program folder variables that the per-machine case removes.
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("HLVD_PROGRAMDATA_DIR"), m_root->filePath(QStringLiteral("programdata")));
    m_environment.insert(QStringLiteral("HLVD_PROGRAMFILES_DIR"), m_root->filePath(QStringLiteral("programs")));
    // Both program folder variables name the same place, so installedFolder() holds for either
    // scope.
    m_environment.insert(QStringLiteral("HLVD_USER_PROGRAMFILES_DIR"), m_root->filePath(QStringLiteral("programs")));
    m_environment.insert(QStringLiteral("HLVD_SERVICE_DIR"), m_root->filePath(QStringLiteral("services")));
    // Puts the stage folders under the root, where temporaryFolders() looks for them and where
    // they go away with the case.
    m_environment.insert(QStringLiteral("TMPDIR"), m_root->filePath(QStringLiteral("tmp")));
    // Each case is a new user: the accepted document version lives in the user's own data folder.
    m_environment.insert(QStringLiteral("HOME"), m_root->filePath(QStringLiteral("home")));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_root->filePath(QStringLiteral("home/.local/share")));
    m_environment.insert(QStringLiteral("HLVD_DEVELOPER_MODE"), QStringLiteral("1"));
    // Lets Qt start without a display.
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The service control functions are called in the test process itself, which m_environment
    // does not reach. It needs the same folder as the child processes, and a new value for each
    // case.
    qputenv("HLVD_SERVICE_DIR", QFile::encodeName(m_root->filePath(QStringLiteral("services"))));
    installVersionOne(QStringLiteral("user"));
}

void TestUpdaterEndToEnd::cleanup()
{
    // Stage-two copies end on their own within seconds; give them the time before the folders go.
    (void)QTest::qWaitFor([this] { return temporaryFolders().isEmpty(); }, 3000);
    // Deletes the whole tree, including the program copies, which is why the wait for running
    // copies comes first.
    m_root.reset();
}

// May be called again within a case to change the scope: the second call replaces the program and
// overwrites the settings. A failed QVERIFY returns from this function only; the case is marked as
// failed, but its caller goes on.
void TestUpdaterEndToEnd::installVersionOne(const QString& scope)
{
    QVERIFY(QDir().mkpath(installedFolder()));
    const QString program = QDir(installedFolder()).filePath(QStringLiteral("Updater"));
    // QFile::copy refuses to overwrite, so a second installation in the same case needs this. The
    // result is ignored because the first one finds nothing to remove.
    QFile::remove(program);
    QVERIFY(QFile::copy(programPath(QStringLiteral("Updater")), program));
    // The built packages carry the text "payload" instead, so this file tells whether an
    // installation took place.
    QVERIFY(writeFile(QDir(installedFolder()).filePath(QStringLiteral("payload.txt")), "version 1\n"));
    QSettings ini(QDir(installedFolder()).filePath(QStringLiteral("updater.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("InstallationScope"), scope);
    // Taken from the running server, so the address fits the port of this run.
    ini.setValue(QStringLiteral("UpdateInfoUrl"), m_server.url(QStringLiteral("/updateinfo.json")).toString());
    ini.setValue(QStringLiteral("ProductCode"), QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
    ini.setValue(QStringLiteral("UpgradeCode"), UpgradeCode);
    // The version that offers and packages have to exceed; installedVersion() reads the same entry
    // back.
    ini.setValue(QStringLiteral("ProductVersion"), QStringLiteral("1.0.0"));
    // These entries decide whom the program believes: the certificate and its digest for the
    // package, the OpenPGP key for the document. A case with a foreign publisher or key leaves
    // them alone and changes the other side.
    ini.setValue(QStringLiteral("PackageTrustStore"), m_packages.certificatePath(QStringLiteral("trusted")));
    ini.setValue(QStringLiteral("PackagePublisherSha256"), m_packages.certificateSha256(QStringLiteral("trusted")));
    ini.setValue(QStringLiteral("UpdateSigningPublicKey"), QString::fromLatin1(m_key.publicKey.toBase64()));
    // Writes the file now and makes status() report a write error here, instead of leaving it to
    // the destructor, where it would go unnoticed.
    ini.sync();
    QCOMPARE(ini.status(), QSettings::NoError);
}

// Describes one update as the document lists it. The version is free text of the caller and need
// not match the package: the check case offers "1.0.0" with the "v2" package to get an offer that
// is not newer.
QJsonObject TestUpdaterEndToEnd::offer(const QString& version, const QString& packageName, const QByteArray& sha) const
{
    const QByteArray package = readFile(m_packages.path(packageName + QStringLiteral(".msi")));
    // The size is always that of the real package, even when a wrong digest is passed in, so a
    // tampering case differs from a good one in the digest alone.
    return QJsonObject {
        { QStringLiteral("architecture"), QStringLiteral("x64") },
        { QStringLiteral("changelogUrl"), QStringLiteral("https://updates.example.invalid/changes") },
        { QStringLiteral("channel"), QStringLiteral("Stable") },
        { QStringLiteral("downloadSize"), qint64(package.size()) },
        { QStringLiteral("downloadUrl"), m_server.url(QStringLiteral("/") + packageName + ".msi").toString() },
        { QStringLiteral("forced"), false },
        { QStringLiteral("sha256"), QString::fromLatin1((sha.isEmpty() ? sha256(package) : sha).toHex()) },
        { QStringLiteral("type"), QStringLiteral("full") },
        { QStringLiteral("version"), version },
    };
}

// Signed by the program's own publishing mode, with the password in a file.
QByteArray TestUpdaterEndToEnd::signedDocument(
    const QJsonArray& updates, int infoVersion, const OpenPgpFixtures::Key& key)
{
    // The infoVersion numbers the document itself, apart from the product versions it offers; the
    // replay case depends on the two being separate.
    const QJsonObject root { { QStringLiteral("infoVersion"), infoVersion },
        { QStringLiteral("infos"),
            QJsonArray { QJsonObject {
                { QStringLiteral("product"), QStringLiteral("pellar") }, { QStringLiteral("updates"), updates } } } } };
    const QString document = m_root->filePath(QStringLiteral("updateinfo.json"));
    const QString password = m_root->filePath(QStringLiteral("password"));
    // Either file failing to be written ends in the same empty result as a failed signing.
    if (!writeFile(document, QJsonDocument(root).toJson()) || !writeFile(password, key.password.toUtf8() + "\n")) {
        return QByteArray();
    }
    // Signs the file in place, so the signed text is read back from the same path. This is a full
    // run of the program and leaves a log of its own, which a case that counts log files must
    // include.
    const int code = run(programPath(QStringLiteral("Updater")),
        { QStringLiteral("sign-updateinfo"), document, QStringLiteral("--private-keyring"), key.keyringPath,
            QStringLiteral("--private-key-id"), key.keyId, QStringLiteral("--private-key-password-file"), password,
            QStringLiteral("--signature-expiration-seconds"), QStringLiteral("3600") });
    return code == 0 ? readFile(document) : QByteArray();
}

// A second call replaces the document. Routes of packages served earlier stay until init() clears
// them.
void TestUpdaterEndToEnd::serve(const QByteArray& document, const QString& packageName)
{
    m_routes.insert(QStringLiteral("/updateinfo.json"), document);
    m_routes.insert(
        QStringLiteral("/") + packageName + QStringLiteral(".msi"), readFile(m_packages.path(packageName + ".msi")));
}

// Returns a process that is set up but not started, for cases that must act while the program is
// running; run() covers the rest.
std::unique_ptr<ProcessRunner> TestUpdaterEndToEnd::runner(const QString& program) const
{
    auto process = std::make_unique<ProcessRunner>(program);
    process->environment() = m_environment;
    return process;
}

// Returns the program's exit code, or -1 if it did not start, took over 60 seconds or crashed.
// Cases that expect 1 thus can't pass on a crash. If the program does not start or finish,
// standardOutput keeps its former content.
int TestUpdaterEndToEnd::run(const QString& program, const QStringList& arguments, QByteArray* standardOutput)
{
    auto process = runner(program);
    if (!process->start(arguments) || !process->waitForFinished(60000)) {
        return -1;
    }
    if (standardOutput) {
        *standardOutput = process->standardOutput();
    }
    // QProcess gives a meaningful exit code only after a normal exit.
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

// Reads updater.ini and not the program, so the value changes when an installation replaces or
// rewrites that file.
QString TestUpdaterEndToEnd::installedVersion() const
{
    return QSettings(QDir(installedFolder()).filePath(QStringLiteral("updater.ini")), QSettings::IniFormat)
        .value(QStringLiteral("ProductVersion"))
        .toString();
}

// Also finds the folder that makeStage2Folder() creates, since its name has the same prefix.
QStringList TestUpdaterEndToEnd::temporaryFolders() const
{
    return QDir(m_root->filePath(QStringLiteral("tmp")))
        .entryList({ QStringLiteral("ZazizorIrazureZozided_*") }, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Looks at two independent traces, a payload file and the recorded version, so an installation
// that got only halfway is noticed as well.
void TestUpdaterEndToEnd::verifyNothingChanged()
{
    QCOMPARE(readFile(QDir(installedFolder()).filePath(QStringLiteral("payload.txt"))), QByteArray("version 1\n"));
    QCOMPARE(installedVersion(), QStringLiteral("1.0.0"));
}

// What stage one leaves for stage two: a private folder with the program and its configuration.
QString TestUpdaterEndToEnd::makeStage2Folder()
{
    // The prefix followed by 32 hex digits. A fixed name will do because each case has its own
    // root.
    const QString folder
        = m_root->filePath(QStringLiteral("tmp/ZazizorIrazureZozided_0123456789abcdef0123456789abcdef"));
    // Copies updater.ini as it is at this moment, so changes to the installation must come before
    // the call. An empty string reports a failure.
    if (!QDir().mkpath(folder)
        || !QFile::copy(programPath(QStringLiteral("Updater")), QDir(folder).filePath(QStringLiteral("Updater")))
        || !QFile::copy(QDir(installedFolder()).filePath(QStringLiteral("updater.ini")),
            QDir(folder).filePath(QStringLiteral("updater.ini")))) {
        return QString();
    }
    return folder;
}

void TestUpdaterEndToEnd::checkPrintsTheChosenUpdate()
{
    // Document version 7 here and 8 below: the second document must count as newer, or it would be
    // refused as a replay and not for its offer.
    const QByteArray document = signedDocument({ offer(QStringLiteral("2.0.0"), QStringLiteral("v2"), {}) }, 7, m_key);
    QVERIFY(!document.isEmpty());
    serve(document, QStringLiteral("v2"));
    const qint64 size = readFile(m_packages.path(QStringLiteral("v2.msi"))).size();

    QByteArray output;
    QCOMPARE(run(QDir(installedFolder()).filePath(QStringLiteral("Updater")),
                 { QStringLiteral("check"), QStringLiteral("--channel"), QStringLiteral("Stable") }, &output),
        0);
    // Compared byte for byte, so the order of the keys, the missing spaces and the single line end
    // are part of what callers of "check" may rely on.
    const QByteArray expected = QByteArray("{\"changelogUrl\":\"https://updates.example.invalid/changes\",")
        + "\"downloadSize\":" + QByteArray::number(size)
        + ",\"forced\":false,\"type\":\"full\",\"version\":\"2.0.0\"}\n";
    QCOMPARE(output, expected);
    // A check downloads no package.
    QVERIFY(!QFile::exists(QDir(cacheFolder()).filePath(QStringLiteral("update.msi"))));

    // Nothing newer on the channel: exit 1 and nothing printed.
    serve(signedDocument({ offer(QStringLiteral("1.0.0"), QStringLiteral("v2"), {}) }, 8, m_key), QStringLiteral("v2"));
    // Version 1.0.0 equals the installed one, which is not enough for an update. The output
    // variable still holds the first answer, so finding it empty shows that this run replaced it
    // with nothing.
    QCOMPARE(run(QDir(installedFolder()).filePath(QStringLiteral("Updater")),
                 { QStringLiteral("check"), QStringLiteral("--channel"), QStringLiteral("Stable") }, &output),
        1);
    QVERIFY(output.isEmpty());
}

void TestUpdaterEndToEnd::configurationWithoutAKeyRequestsNothing()
{
    QSettings ini(QDir(installedFolder()).filePath(QStringLiteral("updater.ini")), QSettings::IniFormat);
    // The key in question is an entry of updater.ini, not a signing key: with the product version
    // gone, the configuration is incomplete.
    ini.remove(QStringLiteral("ProductVersion"));
    ini.sync();
    serve(signedDocument({ offer(QStringLiteral("2.0.0"), QStringLiteral("v2"), {}) }, 7, m_key), QStringLiteral("v2"));
    // Drops the requests of earlier cases, so that the count below belongs to this run.
    m_server.clearRequests();
    QByteArray output;
    QCOMPARE(run(QDir(installedFolder()).filePath(QStringLiteral("Updater")),
                 { QStringLiteral("check"), QStringLiteral("--channel"), QStringLiteral("Stable") }, &output),
        1);
    QVERIFY(output.isEmpty());
    // Exit code 1 is also the answer to "nothing newer", so the count is what shows that the
    // program gave up before it contacted the server.
    QCOMPARE(m_server.requestCount(), 0);
}

void TestUpdaterEndToEnd::perUserUpdateInstallsVersionTwo()
{
    serve(signedDocument({ offer(QStringLiteral("2.0.0"), QStringLiteral("v2"), {}) }, 7, m_key), QStringLiteral("v2"));
    // An exit code of 0 means that stage one has handed over. The installation goes on in another
    // process, so its outcome has to be waited for.
    QCOMPARE(run(QDir(installedFolder()).filePath(QStringLiteral("Updater")),
                 { QStringLiteral("stage1"), QStringLiteral("--channel"), QStringLiteral("Stable") }),
        0);

    // The scaled limit is an upper bound: the wait ends as soon as the file exists.
    QVERIFY(QTest::qWaitFor([this] { return QFile::exists(resultPath()); }, TestSupport::scaledTimeout(30000)));
    const QJsonObject result = QJsonDocument::fromJson(readFile(resultPath())).object();
    QCOMPARE(result.value("result").toString(), QStringLiteral("succeeded"));
    QCOMPARE(result.value("version").toString(), QStringLiteral("2.0.0"));
    QCOMPARE(readFile(QDir(installedFolder()).filePath(QStringLiteral("payload.txt"))), QByteArray("payload\n"));
    QCOMPARE(installedVersion(), QStringLiteral("2.0.0"));
    // After a success the stage folder disappears, unlike after a failure, but possibly a little
    // later than the result file appears.
    QVERIFY(QTest::qWaitFor([this] { return temporaryFolders().isEmpty(); }, TestSupport::scaledTimeout(15000)));

    // All processes of the run wrote to one log file.
    const QStringList logs = QDir(m_root->filePath(QStringLiteral("programdata/Zazizor Irazure Zozided")))
                                 .entryList({ QStringLiteral("Updater-*.log") });
    QCOMPARE(logs.size(), 2); // the signing run's and the update's
    // The two logs are told apart by content, not by name or order: one of them must hold the
    // marks of both stages.
    bool stagesShareALog = false;
    for (const QString& log : logs) {
        const QByteArray text
            = readFile(m_root->filePath(QStringLiteral("programdata/Zazizor Irazure Zozided/") + log));
        stagesShareALog = stagesShareALog || (text.contains("[Stage-1]") && text.contains("[Stage-2]"));
    }
    QVERIFY(stagesShareALog);
}

void TestUpdaterEndToEnd::perMachineUpdateGoesThroughTheHelperService()
{
    // Replaces the per-user installation from init(), mainly to write the other scope into
    // updater.ini.
    installVersionOne(QStringLiteral("machine"));
    QMap<QString, QString> serviceEnvironment;
    for (const char* name :
        { "HLVD_PROGRAMDATA_DIR", "HLVD_PROGRAMFILES_DIR", "HLVD_SERVICE_DIR", "TMPDIR", "QT_QPA_PLATFORM", "HOME" }) {
        // Copied at this point because HLVD_PROGRAMFILES_DIR is taken out of m_environment below;
        // the service keeps the value it was registered with.
        serviceEnvironment.insert(QString::fromLatin1(name), m_environment.value(QString::fromLatin1(name)));
    }
    // The installer asks for a restart (3010): installed all the same.
    serviceEnvironment.insert(QStringLiteral("HLVD_MSIEXEC_REBOOT_REQUIRED"), QStringLiteral("1"));
    QVERIFY(Scm::registerService(ServiceName,
        { QDir(installedFolder()).filePath(QStringLiteral("Updater")), QStringLiteral("--service") },
        serviceEnvironment));
    // The service must not rely on what the user's environment says.
    m_environment.remove(QStringLiteral("HLVD_PROGRAMFILES_DIR"));
    // From here on stage one runs without either program folder variable, so the new payload
    // reaches the right folder by way of the service's own environment.
    m_environment.remove(QStringLiteral("HLVD_USER_PROGRAMFILES_DIR"));

    serve(signedDocument({ offer(QStringLiteral("2.0.0"), QStringLiteral("v2"), {}) }, 7, m_key), QStringLiteral("v2"));
    QCOMPARE(run(QDir(installedFolder()).filePath(QStringLiteral("Updater")),
                 { QStringLiteral("stage1"), QStringLiteral("--channel"), QStringLiteral("Stable") }),
        0);

    QVERIFY(QTest::qWaitFor([this] { return QFile::exists(resultPath()); }, TestSupport::scaledTimeout(30000)));
    QCOMPARE(QJsonDocument::fromJson(readFile(resultPath())).object().value("result").toString(),
        QStringLiteral("succeeded"));
    QCOMPARE(readFile(QDir(installedFolder()).filePath(QStringLiteral("payload.txt"))), QByteArray("payload\n"));
    QCOMPARE(installedVersion(), QStringLiteral("2.0.0"));
    QVERIFY(QTest::qWaitFor([this] { return temporaryFolders().isEmpty(); }, TestSupport::scaledTimeout(15000)));

    // The statuses in the order in which the service reported them. The size is compared first,
    // because at() needs a valid index.
    const QList<Scm::Status> statuses = Scm::reportedStatuses(ServiceName);
    QCOMPARE(statuses.size(), 3);
    QCOMPARE(statuses.at(0).state, quint32(Scm::StartPending));
    QCOMPARE(statuses.at(0).checkPoint, 1u);
    QCOMPARE(statuses.at(0).waitHint, 3000u);
    // While it is starting, the service accepts no controls; it has to announce progress through
    // the check point and the wait hint instead.
    QCOMPARE(statuses.at(0).controlsAccepted, 0u);
    QCOMPARE(statuses.at(1).state, quint32(Scm::Running));
    QCOMPARE(statuses.at(2).state, quint32(Scm::Stopped));
    // The installer's 3010 is not passed on: an installation that needs a restart still ends as a
    // plain success.
    QCOMPARE(statuses.at(2).win32ExitCode, 0);
}

void TestUpdaterEndToEnd::refusedAndNothingChanged_data()
{
    // This is the version that the document claims; the package column names the file that is
    // served.
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("package");
    QTest::addColumn<bool>("tamper");
    // Signs the document with the key that updater.ini does not know.
    QTest::addColumn<bool>("foreignKey");
    QTest::addColumn<QString>("scope");

    QTest::newRow("tampered package") << "2.0.0"
                                      << "v2" << true << false << "user";
    QTest::newRow("another publisher") << "2.0.0"
                                       << "v2-other-publisher" << false << false << "user";
    QTest::newRow("another product") << "2.0.0"
                                     << "v2-other-product" << false << false << "user";
    QTest::newRow("older version") << "0.9.0"
                                   << "v0" << false << false << "user";
    QTest::newRow("document signed by another key") << "2.0.0"
                                                    << "v2" << false << true << "user";
    // The per-machine rows repeat two refusals where the service would do the installation, to
    // show that stage one stops before it asks for the service.
    QTest::newRow("tampered package, per machine") << "2.0.0"
                                                   << "v2" << true << false << "machine";
    QTest::newRow("another publisher, per machine") << "2.0.0"
                                                    << "v2-other-publisher" << false << false << "machine";
}

void TestUpdaterEndToEnd::refusedAndNothingChanged()
{
    QFETCH(QString, version);
    QFETCH(QString, package);
    QFETCH(bool, tamper);
    QFETCH(bool, foreignKey);
    QFETCH(QString, scope);

    installVersionOne(scope);
    // Registered in the per-user rows too. An empty status list then means that the service was
    // not started, not that there was none to start.
    QVERIFY(Scm::registerService(
        ServiceName, { QDir(installedFolder()).filePath(QStringLiteral("Updater")), QStringLiteral("--service") }, {}));
    // The document promises other bytes than the server then sends.
    const QByteArray promised = tamper ? sha256("other bytes") : QByteArray();
    serve(signedDocument({ offer(version, package, promised) }, 7, foreignKey ? m_otherKey : m_key), package);

    QCOMPARE(run(QDir(installedFolder()).filePath(QStringLiteral("Updater")),
                 { QStringLiteral("stage1"), QStringLiteral("--channel"), QStringLiteral("Stable") }),
        1);
    verifyNothingChanged();
    // Checked without waiting: the refusal comes in stage one, before a folder for stage two is
    // left behind or a result is written.
    QVERIFY(temporaryFolders().isEmpty());
    QVERIFY(!QFile::exists(resultPath()));
    // The helper service was never started.
    QVERIFY(Scm::reportedStatuses(ServiceName).isEmpty());
}

void TestUpdaterEndToEnd::replayedOlderDocumentIsRefused()
{
    const QString program = QDir(installedFolder()).filePath(QStringLiteral("Updater"));
    const QStringList check { QStringLiteral("check"), QStringLiteral("--channel"), QStringLiteral("Stable") };
    // Offers 2.0.0, which is still newer than the installed 1.0.0, under a valid signature. That
    // leaves its document version, 4 after 5, as the reason for the refusal.
    const QByteArray older = signedDocument({ offer(QStringLiteral("2.0.0"), QStringLiteral("v2"), {}) }, 4, m_key);
    // Both documents are signed at the same path one after the other; the first survives because
    // its bytes were read back before this call.
    const QByteArray newer = signedDocument({ offer(QStringLiteral("3.0.0"), QStringLiteral("v3"), {}) }, 5, m_key);

    serve(newer, QStringLiteral("v3"));
    // The accepted version 5 is stored in the user's data folder, so it also binds the separate
    // processes started below.
    QCOMPARE(run(program, check), 0);
    // The same document again is fine; an older one, validly signed, is a replay.
    QCOMPARE(run(program, check), 0);
    serve(older, QStringLiteral("v2"));
    QByteArray output;
    QCOMPARE(run(program, check, &output), 1);
    QVERIFY(output.isEmpty());
    // The installing path must refuse the replay as well, not just the query.
    QCOMPARE(run(program, { QStringLiteral("stage1"), QStringLiteral("--channel"), QStringLiteral("Stable") }), 1);
    verifyNothingChanged();
}

void TestUpdaterEndToEnd::privilegedSideRefusesWhatTheCallerPasses_data()
{
    QTest::addColumn<QString>("package");
    // The name of the error in the result file, which shows that the intended check refused the
    // package and not some other one.
    QTest::addColumn<QString>("error");

    QTest::newRow("older version") << "v0"
                                   << "VersionNotNewer";
    QTest::newRow("another product") << "v2-other-product"
                                     << "UpgradeCodeMismatch";
    QTest::newRow("another publisher") << "v2-other-publisher"
                                       << "TrustVerificationFailed";
}

// Stage two holds the package to the installed product itself, whatever its command line says.
void TestUpdaterEndToEnd::privilegedSideRefusesWhatTheCallerPasses()
{
    QFETCH(QString, package);
    QFETCH(QString, error);

    const QString folder = makeStage2Folder();
    QVERIFY(!folder.isEmpty());
    // Takes the place of stage one's download, so that none of stage one's own checks come before
    // the ones under test.
    const QString packagePath = QDir(cacheFolder()).filePath(QStringLiteral("update.msi"));
    QVERIFY(QFile::copy(m_packages.path(package + QStringLiteral(".msi")), packagePath));

    // The hash passed is the true digest of this very package, so the digest check has nothing to
    // object to and the refusal must come from the version, the product or the publisher.
    QCOMPARE(run(QDir(folder).filePath(QStringLiteral("Updater")),
                 { QStringLiteral("stage2"), QStringLiteral("--parent-pid"), QStringLiteral("0"),
                     QStringLiteral("--scope"), QStringLiteral("user"), QStringLiteral("--package"), packagePath,
                     QStringLiteral("--hash"), QString::fromLatin1(sha256(readFile(packagePath)).toHex()),
                     QStringLiteral("--initiator-sid"), QStringLiteral("S-1-22-1-0") }),
        1);
    verifyNothingChanged();
    const QJsonObject result = QJsonDocument::fromJson(readFile(resultPath())).object();
    QCOMPARE(result.value("result").toString(), QStringLiteral("failed"));
    QCOMPARE(result.value("error").toString(), error);
    // A failed installation keeps its folder for inspection.
    QVERIFY(QFileInfo::exists(folder));
    // Without this cleanup() would find the kept folder and wait its full three seconds.
    QVERIFY(QDir(folder).removeRecursively());
}

void TestUpdaterEndToEnd::packageSwappedBeforeTheInstallationIsRefused()
{
    const QString folder = makeStage2Folder();
    QVERIFY(!folder.isEmpty());
    const QString packagePath = QDir(cacheFolder()).filePath(QStringLiteral("update.msi"));
    QVERIFY(QFile::copy(m_packages.path(QStringLiteral("v2.msi")), packagePath));
    // Taken before the swap: stage two is told the digest of "v2" and later finds "v3".
    const QByteArray checkedHash = sha256(readFile(packagePath));

    // Stage one is still running while the package is swapped for another validly signed one.
    QProcess parent;
    // Plays stage one. Stage two is given its process id and waits for it to end, which opens the
    // time window in which the package is exchanged.
    parent.start(QStringLiteral("/bin/sleep"), { QStringLiteral("30") });
    QVERIFY(parent.waitForStarted());
    auto stage2 = runner(QDir(folder).filePath(QStringLiteral("Updater")));
    // Started through runner() and not run(), because the test has to go on working while stage
    // two waits.
    QVERIFY(stage2->start({ QStringLiteral("stage2"), QStringLiteral("--parent-pid"),
        QString::number(parent.processId()), QStringLiteral("--scope"), QStringLiteral("user"),
        QStringLiteral("--package"), packagePath, QStringLiteral("--hash"), QString::fromLatin1(checkedHash.toHex()),
        QStringLiteral("--initiator-sid"), QStringLiteral("S-1-22-1-0") }));
    // Needed before the copy, since QFile::copy does not replace an existing file.
    QVERIFY(QFile::remove(packagePath));
    QVERIFY(QFile::copy(m_packages.path(QStringLiteral("v3.msi")), packagePath));
    // Comes after the swap, so that stage two can't go on while the old package is still in place.
    parent.kill();
    // Also collects the ended child; until then its process id would remain in the process table.
    QVERIFY(parent.waitForFinished());

    QVERIFY(stage2->waitForFinished(30000));
    QCOMPARE(stage2->exitCode(), 1);
    verifyNothingChanged();
    // "v3" is newer and has the right product and publisher, so the digest is the one thing that
    // can stop it.
    QCOMPARE(QJsonDocument::fromJson(readFile(resultPath())).object().value("error").toString(),
        QStringLiteral("PackageHashVerificationFailed"));
    QVERIFY(QDir(folder).removeRecursively());
}

void TestUpdaterEndToEnd::serviceStartedFromAPromptFails()
{
    QVERIFY(Scm::registerService(
        ServiceName, { QDir(installedFolder()).filePath(QStringLiteral("Updater")), QStringLiteral("--service") }, {}));
    // Runs the program like an ordinary command, without service control. It must end with an
    // error and not wait for a start that never comes.
    QCOMPARE(run(programPath(QStringLiteral("Updater")), { QStringLiteral("--service") }), 1);
    QVERIFY(Scm::reportedStatuses(ServiceName).isEmpty());
}

void TestUpdaterEndToEnd::serviceChecksThePackageItself_data()
{
    QTest::addColumn<QString>("package");
    // The package whose digest is passed on the command line. Only the first row names a different
    // one; in the others the digest is right and another check has to refuse.
    QTest::addColumn<QString>("hashOf");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("digest of another package") << "v2"
                                               << "v3" << 3;
    QTest::newRow("older version") << "v0"
                                   << "v0" << 3;
    QTest::newRow("another publisher") << "v2-other-publisher"
                                       << "v2-other-publisher" << 3;
    QTest::newRow("another product") << "v2-other-product"
                                     << "v2-other-product" << 3;
}

// Started directly, as any user who may start it could: the service trusts its digest argument
// for nothing but the digest.
void TestUpdaterEndToEnd::serviceChecksThePackageItself()
{
    QFETCH(QString, package);
    QFETCH(QString, hashOf);
    QFETCH(int, exitCode);

    installVersionOne(QStringLiteral("machine"));
    registerHelperService();
    // Put in place by hand, so neither a document nor stage one has looked at it.
    QVERIFY(QFile::copy(
        m_packages.path(package + QStringLiteral(".msi")), QDir(cacheFolder()).filePath(QStringLiteral("update.msi"))));
    const QByteArray hash = sha256(readFile(m_packages.path(hashOf + QStringLiteral(".msi"))));

    // A complete and well-formed set of arguments. The service therefore gets past its argument
    // check, and the result depends on the package.
    QCOMPARE(runServiceUntilStopped({ QStringLiteral("--initiator-sid"), QStringLiteral("S-1-22-1-0"),
                 QStringLiteral("--hash"), QString::fromLatin1(hash.toHex()), QStringLiteral("--correlation-id"),
                 QStringLiteral("direct"), QStringLiteral("--user-session-id"), QStringLiteral("<null>"),
                 QStringLiteral("--desktop"), QStringLiteral("winsta0\\default") }),
        exitCode);
    // Stage two was never started: its folder would exist before the service stopped.
    QVERIFY(temporaryFolders().isEmpty());
    verifyNothingChanged();
}

// Registers the installed copy with the folder variables as they are in m_environment now, so it
// belongs after installVersionOne(). The developer mode variable is not passed on.
void TestUpdaterEndToEnd::registerHelperService()
{
    QMap<QString, QString> serviceEnvironment;
    for (const char* name :
        { "HLVD_PROGRAMDATA_DIR", "HLVD_PROGRAMFILES_DIR", "HLVD_SERVICE_DIR", "TMPDIR", "QT_QPA_PLATFORM" }) {
        serviceEnvironment.insert(QString::fromLatin1(name), m_environment.value(QString::fromLatin1(name)));
    }
    QVERIFY(Scm::registerService(ServiceName,
        { QDir(installedFolder()).filePath(QStringLiteral("Updater")), QStringLiteral("--service") },
        serviceEnvironment));
}

// The exit code the service reported with its stopped status, or a value below -100.
int TestUpdaterEndToEnd::runServiceUntilStopped(const QStringList& arguments)
{
    // The helper's own codes, -101 for a failed start and -102 for a service that did not stop in
    // time, stay clear of the -1, -2 and 3 that the cases expect from the service.
    if (Scm::startService(ServiceName, arguments) != 0) {
        return -101;
    }
    const bool stopped = QTest::qWaitFor(
        [] {
            // The list grows while the service runs, so each poll fetches it again; it is empty
            // until the first report.
            const auto statuses = Scm::reportedStatuses(ServiceName);
            return !statuses.isEmpty() && statuses.last().state == Scm::Stopped;
        },
        TestSupport::scaledTimeout(20000));
    return stopped ? Scm::reportedStatuses(ServiceName).last().win32ExitCode : -102;
}

void TestUpdaterEndToEnd::serviceStartArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // Whether a log named after the correlation id exists. The rows with rejected arguments leave
    // none.
    QTest::addColumn<bool>("logged");

    // A proper 64-digit digest of something that is no package: the row that keeps it and passes
    // the argument check fails later, for want of a package.
    const QString hash = QString::fromLatin1(sha256("no package").toHex());
    // Five options with their values, ten entries in all. The rows below each spoil one thing in a
    // copy.
    const QStringList all { "--initiator-sid", "S-1-22-1-0", "--hash", hash, "--correlation-id", "svc",
        "--user-session-id", "<null>", "--desktop", "winsta0\\default" };
    // The first eight entries are four complete pairs, so the fifth option is missing altogether.
    // That has its own code, -2, while an unknown option or a malformed value gives -1.
    QTest::newRow("without desktop") << all.mid(0, 8) << -2 << false;
    QTest::newRow("unknown option") << all + QStringList { "--bogus", "1" } << -1 << false;
    // replaceInStrings acts on each entry that contains the text; the digest occurs in one of
    // them, so the other arguments stay as they are.
    QTest::newRow("63-digit hash") << QStringList(all).replaceInStrings(hash, hash.left(63)) << -1 << false;
    QTest::newRow("65-digit hash") << QStringList(all).replaceInStrings(hash, hash + "0") << -1 << false;
    QTest::newRow("empty correlation id") << QStringList(all).replaceInStrings("svc", "") << -1 << false;
    // Two letters and the remaining 62 digits make 64 characters. The length is right, so the
    // service starts its work, opens its log and ends with 3 instead of -1.
    QTest::newRow("64 characters, not all hex digits")
        << QStringList(all).replaceInStrings(hash, "zz" + hash.mid(2)) << 3 << true;
    // An empty initiator is accepted, unlike an empty correlation id; what fails is the search for
    // the package, as no update.msi was put in the cache folder.
    QTest::newRow("empty initiator, no package") << QStringList(all).replaceInStrings("S-1-22-1-0", "") << 3 << true;
}

void TestUpdaterEndToEnd::serviceStartArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(bool, logged);

    installVersionOne(QStringLiteral("machine"));
    registerHelperService();
    QCOMPARE(runServiceUntilStopped(arguments), exitCode);
    // The file name contains "svc", the correlation id from the argument list.
    const QString log = m_root->filePath(QStringLiteral("programdata/Zazizor Irazure Zozided/Updater-svc.log"));
    QCOMPARE(QFile::exists(log), logged);
    const QList<Scm::Status> statuses = Scm::reportedStatuses(ServiceName);
    // Even with rejected arguments the service reports starting, running and stopped in that
    // order, so service control is not left with a start that never completes.
    QCOMPARE(statuses.size(), 3);
    QCOMPARE(statuses.at(0).state, quint32(Scm::StartPending));
    QCOMPARE(statuses.at(1).state, quint32(Scm::Running));
    QCOMPARE(statuses.at(1).controlsAccepted, quint32(Scm::AcceptStop));
    QVERIFY(temporaryFolders().isEmpty());
}

void TestUpdaterEndToEnd::verifyReadsOnlyADocumentSizedFile_data()
{
    // Each kind would hang or swamp a reader that trusts the path: one never ends, one never
    // delivers and one is just too large.
    QTest::addColumn<QString>("kind");
    QTest::newRow("endless device") << "device";
    QTest::newRow("pipe nobody writes") << "fifo";
    QTest::newRow("oversized file") << "large";
}

void TestUpdaterEndToEnd::verifyReadsOnlyADocumentSizedFile()
{
    QFETCH(QString, kind);
    QString path = QStringLiteral("/dev/zero");
    if (kind == QLatin1String("fifo")) {
        path = m_root->filePath(QStringLiteral("document.fifo"));
        // Opening a pipe for reading normally blocks until somebody opens it for writing, which
        // nobody does here.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("large")) {
        path = m_root->filePath(QStringLiteral("large.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte above the limit, the smallest size that has to be refused. The file is extended
        // without any content being written.
        QVERIFY(file.resize(DownloadPolicy::MaximumUpdateInfoSize + 1));
    }
    auto process = runner(programPath(QStringLiteral("Updater")));
    QVERIFY(process->start({ QStringLiteral("verify-updateinfo"), path }));
    // A program that hangs on the device or the pipe shows up here as a timeout, with a message of
    // its own.
    QVERIFY2(process->waitForFinished(20000), "the verification did not end");
    QCOMPARE(process->exitCode(), 1);
}

// The addresses of an update (the configured one, the package's and the one the server redirects to) and the
// server's answer carry keys: the log, which every user of the machine may read, holds none of them and still
// says where the run went and what the server answered.
void TestUpdaterEndToEnd::downloadLinesKeepNoSecret()
{
    using Utils::KeyFormats::Body;
    // Four keys with different prefixes, one for each place where a secret can enter the log: the
    // configured address, the package address, the redirect target and a response header. A leak
    // can so be traced to its source.
    const QString documentKey = QStringLiteral("ghp_") + keyBody(Body::Base64Url, 36);
    const QString packageKey = QStringLiteral("glpat-") + keyBody(Body::Base64Url, 24);
    const QString movedKey = QStringLiteral("AKIA") + keyBody(Body::UpperAlnum, 16);
    const QString cookieKey = QStringLiteral("xoxb-") + keyBody(Body::Base64Url, 30);
    const QString mark = QStringLiteral("---REDACTED---");

    QSettings ini(QDir(installedFolder()).filePath(QStringLiteral("updater.ini")), QSettings::IniFormat);
    ini.setValue(
        QStringLiteral("UpdateInfoUrl"), m_server.url(QStringLiteral("/updateinfo.json?token=") + documentKey));
    ini.sync();
    QJsonObject offered = offer(QStringLiteral("2.0.0"), QStringLiteral("v2"), {});
    // Replaces the address before the document is signed, so the signature covers the version with
    // the key in it.
    offered.insert(
        QStringLiteral("downloadUrl"), m_server.url(QStringLiteral("/v2.msi?access_token=") + packageKey).toString());
    const QByteArray document = signedDocument({ offered }, 7, m_key);
    QVERIFY(!document.isEmpty());
    // Routes are entered without a query, and the server compares the path alone, so the addresses
    // with a token still find them.
    serve(document, QStringLiteral("v2"));
    HttpResponse moved;
    moved.status = 302;
    moved.headers
        = { { "Location", m_server.url(QStringLiteral("/moved/v2.msi?X-Amz-Credential=") + movedKey).toEncoded() } };
    // Takes precedence over the package that serve() has just entered under the same path.
    m_answers.insert(QStringLiteral("/v2.msi"), moved);
    // The run ends in an error on purpose: the address after the redirect and the server's answer
    // then have to appear in an error line of the log.
    HttpResponse failed = HttpResponse::text("upstream failed", 500);
    failed.headers.append({ "Set-Cookie", "session=" + cookieKey.toLatin1() + "; Path=/; HttpOnly" });
    m_answers.insert(QStringLiteral("/moved/v2.msi"), failed);

    QCOMPARE(run(QDir(installedFolder()).filePath(QStringLiteral("Updater")),
                 { QStringLiteral("stage1"), QStringLiteral("--channel"), QStringLiteral("Stable") }),
        1);
    verifyNothingChanged();
    const QList<HttpRequest> requests = m_server.requests();
    // Shows that the redirect was followed. Otherwise the last two keys would be missing from the
    // log simply because the program never saw them.
    QVERIFY(std::any_of(requests.cbegin(), requests.cend(),
        [](const HttpRequest& request) { return request.path() == QLatin1String("/moved/v2.msi"); }));

    // Takes the logs of the folder together, so the signing run's log is searched as well.
    const QString log = LogReadBack::logsIn(m_root->filePath(QStringLiteral("programdata/Zazizor Irazure Zozided")));
    for (const QString& key : { documentKey, packageKey, movedKey, cookieKey }) {
        // An empty answer means that nothing of the key was found; otherwise the piece is printed
        // along with the log.
        const QString kept = LogReadBack::keptPiece(key, log);
        QVERIFY2(kept.isEmpty(), qPrintable(kept + QStringLiteral(" in\n") + log));
    }
    // Without its final slash, because the expected lines below add their own in front of the
    // path.
    const QString origin = m_server.url().toString(QUrl::StripTrailingSlash);
    // The counterpart to the search above, which an empty log would pass too: the lines must be
    // there, with the address readable and the mark in place of the key.
    for (const QString& kept : {
             QStringLiteral("UpdateInfoUrl: \"%1/updateinfo.json?token=%2\"").arg(origin, mark),
             QStringLiteral("Starting download, url=\"%1/updateinfo.json?token=%2\"").arg(origin, mark),
             QStringLiteral("Starting file download, url=\"%1/v2.msi?access_token=%2\"").arg(origin, mark),
             QStringLiteral("%1/moved/v2.msi?X-Amz-Credential=%2 - server replied: Internal Server Error")
                 .arg(origin, mark),
         })
        QVERIFY2(log.contains(kept), qPrintable(kept + QStringLiteral(" not in\n") + log));
}

// The class with Q_OBJECT is declared in a .cpp file, so the output of moc has to be included
// after it; without that the slots could not be found and the program would not link.
HALVARD_TEST_MAIN(TestUpdaterEndToEnd)
#include "test_updater_e2e.moc"
