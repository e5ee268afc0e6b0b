/*
 * Checks that writing into a shared folder replaces a link found at the target path and leaves the
 * link's target alone. SharedFolderFile::replace() is tested directly and then through
 * InstallationResult::write(), with PlantedLink setting up the link and reporting on its target.
 * Each test gets a fresh folder from init(), so a directory listing shows exactly what that test
 * left behind.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "plantedlink.h"
#include "support/testmain.h"
#include "updater/installationresult.h"
#include "updater/sharedfolderfile.h"

namespace {

// Returns the same empty array for an unreadable file and an empty one. The tests expect content,
// so a failed open cannot pass as a match.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Files in the folders that every user of the machine writes: another user may have left a link.
class TestSharedFolderFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void linkIsReplacedNotWrittenThrough();
    void installationResultReplacesALink();
    void missingFolderWritesNothing();

private:
    std::unique_ptr<QTemporaryDir> m_shared;
};

void TestSharedFolderFile::init()
{
    // Assigning the new folder destroys the previous one together with its files.
    m_shared = std::make_unique<QTemporaryDir>();
}

void TestSharedFolderFile::linkIsReplacedNotWrittenThrough()
{
    const QString path = m_shared->filePath(QStringLiteral("state"));
    const PlantedLink link(path);
    // Without a working link the checks below would prove nothing.
    QVERIFY(link.isValid());
    QVERIFY(SharedFolderFile::replace(path, "new"));
    QVERIFY(link.victimUntouched());
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(readAll(path), QByteArray("new"));
    // Other users of the machine have to be able to read the file, whatever permissions it was
    // created with.
    QVERIFY(QFileInfo(path).permissions().testFlag(QFileDevice::ReadOther));
    // Written again over its own earlier file, with nothing left beside it.
    QVERIFY(SharedFolderFile::replace(path, "newer"));
    QCOMPARE(readAll(path), QByteArray("newer"));
    // Hidden entries are listed too, so a temporary file with a leading dot would be noticed.
    QCOMPARE(QDir(m_shared->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList { QStringLiteral("state") });
}

void TestSharedFolderFile::installationResultReplacesALink()
{
    const QString path = m_shared->filePath(InstallationResult::fileName());
    const PlantedLink link(path);
    QVERIFY(link.isValid());
    QVERIFY(InstallationResult::write(
        m_shared->path(), QStringLiteral("id"), false, QStringLiteral("InstallerError"), QStringLiteral("2.0")));
    QVERIFY(link.victimUntouched());
    QVERIFY(!QFileInfo(path).isSymLink());
    const QJsonObject result = QJsonDocument::fromJson(readAll(path)).object();
    // The false passed to write() becomes the text "failed".
    QCOMPARE(result.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
    QCOMPARE(result.value(QStringLiteral("error")).toString(), QStringLiteral("InstallerError"));
}

void TestSharedFolderFile::missingFolderWritesNothing()
{
    QVERIFY(!SharedFolderFile::replace(m_shared->filePath(QStringLiteral("missing/state")), "x"));
    // The missing parent folder is not created on the way either.
    QVERIFY(QDir(m_shared->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

HALVARD_TEST_MAIN(TestSharedFolderFile)
#include "test_sharedfolderfile.moc"
