/*
 * Exercises the updater's file helpers on real files in temporary folders: folder checks, copying,
 * digests, the comparison of a program copy and the script that removes a work folder after use.
 * Success is read from the return value and the disk, and the log shows which of several refusals
 * took place. The cleanup script runs on its own once started, so its effects are awaited by
 * polling. The last test lowers a limit for the whole process and must restore it before any check
 * can return early.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "updater/filesystemutilitiesimpl.h"
#include "updater/hasher.h"
#include "updater/winutils.h"

namespace {
// Replaces earlier content, so the rows of a table can reuse one path. The folder has to exist
// already, and a short write counts as a failure.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}
} // namespace

class TestFileSystemUtilities : public QObject
{
    Q_OBJECT

private slots:
    void folderTests();
    void copyFile();
    void verifyFileHash_data();
    void verifyFileHash();
    void hasherMatchesQt_data();
    void hasherMatchesQt();
    void forkIntegrity();
    void temporaryDirectory();
    void cleanupRefusesOtherFolders_data();
    void cleanupRefusesOtherFolders();
    void cleanupRemovesTheFolderAndItself();
    void cleanupScriptThatCannotBeWrittenIsNotStarted();

private:
    // Shared by all the tests, not renewed for each, so every test uses file names of its own.
    QTemporaryDir m_dir;
    FileSystemUtilitiesImpl m_utilities;
};

void TestFileSystemUtilities::folderTests()
{
    QVERIFY(m_utilities.isDirectory(m_dir.path()));
    QVERIFY(m_utilities.isWritable(m_dir.path()));
    const QString file = m_dir.filePath(QStringLiteral("plain"));
    QVERIFY(writeFile(file, "x"));
    QVERIFY(!m_utilities.isDirectory(file));
    QVERIFY(!m_utilities.isDirectory(m_dir.filePath(QStringLiteral("missing"))));
    QVERIFY(!m_utilities.isWritable(m_dir.filePath(QStringLiteral("missing"))));
}

void TestFileSystemUtilities::copyFile()
{
    const QString source = m_dir.filePath(QStringLiteral("source.bin"));
    const QString target = m_dir.filePath(QStringLiteral("target.bin"));
    QVERIFY(writeFile(source, "content"));
    TestSupport::LogCapture log;
    QVERIFY(m_utilities.copyFile(source, target));
    QFile copy(target);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("content"));

    // The target now exists, and an existing file is never overwritten.
    QVERIFY(!m_utilities.copyFile(source, target));
    QVERIFY(log.contains(QStringLiteral("Internal file copy operation failed")));
    QVERIFY(!m_utilities.copyFile(m_dir.path(), m_dir.filePath(QStringLiteral("folder-copy"))));
    QVERIFY(!m_utilities.copyFile(m_dir.filePath(QStringLiteral("missing")), m_dir.filePath(QStringLiteral("x"))));
    // Exactly two: the folder and the missing source. The refused overwrite above is logged with a
    // different message.
    QCOMPARE(
        log.messages().count(QStringLiteral("Failed to copy file, source is either a directory or not readable")), 2);
}

void TestFileSystemUtilities::verifyFileHash_data()
{
    const QByteArray content = "package bytes";
    QTest::addColumn<QCryptographicHash::Algorithm>("algorithm");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("matches");
    QTest::newRow("sha256") << QCryptographicHash::Sha256
                            << QCryptographicHash::hash(content, QCryptographicHash::Sha256) << true;
    QTest::newRow("sha512") << QCryptographicHash::Sha512
                            << QCryptographicHash::hash(content, QCryptographicHash::Sha512) << true;
    QTest::newRow("md5 fallback") << QCryptographicHash::Md5
                                  << QCryptographicHash::hash(content, QCryptographicHash::Md5) << true;
    // The changed bit sits in the last of the 32 bytes, so the comparison has to reach the end to
    // notice it.
    QByteArray wrong = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
    wrong[31] = char(wrong[31] ^ 1);
    QTest::newRow("one bit off") << QCryptographicHash::Sha256 << wrong << false;
    // The first 16 bytes are correct, as only byte 31 was changed. A comparison that stopped at
    // the shorter length would accept them, and likewise the empty digest below.
    QTest::newRow("truncated digest") << QCryptographicHash::Sha256 << wrong.left(16) << false;
    QTest::newRow("empty digest") << QCryptographicHash::Sha256 << QByteArray() << false;
    // The digest is expected as raw bytes; its 64 hex characters must not match.
    QTest::newRow("hex text") << QCryptographicHash::Sha256
                              << QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() << false;
}

void TestFileSystemUtilities::verifyFileHash()
{
    QFETCH(QCryptographicHash::Algorithm, algorithm);
    QFETCH(QByteArray, expected);
    QFETCH(bool, matches);
    const QString path = m_dir.filePath(QStringLiteral("hashed.bin"));
    QVERIFY(writeFile(path, "package bytes"));
    QCOMPARE(m_utilities.verifyFileHash(path, algorithm, expected), matches);

    TestSupport::LogCapture log;
    // Without a file the answer is false whatever digest the row holds, and the log names the
    // reason.
    QVERIFY(!m_utilities.verifyFileHash(m_dir.filePath(QStringLiteral("missing")), algorithm, expected));
    QVERIFY(log.contains(QStringLiteral("Hash verification failed, the file can't be opened")));
}

void TestFileSystemUtilities::hasherMatchesQt_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    // 64 bytes fill one SHA-256 block exactly, which pushes the padding into a second one.
    QTest::newRow("one block") << 64;
    // 3 MiB and 17 bytes, 3145745 in all, so that the end doesn't fall on a round size.
    QTest::newRow("several reads") << (3 << 20) + 17;
}

void TestFileSystemUtilities::hasherMatchesQt()
{
    QFETCH(int, size);
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        data[i] = char((i * 131) ^ (i >> 7));
    }
    const QString path = m_dir.filePath(QStringLiteral("large.bin"));
    QVERIFY(writeFile(path, data));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    Hasher hasher(QCryptographicHash::Sha256);
    QVERIFY(hasher.addData(&file));
    QCOMPARE(hasher.result(), QCryptographicHash::hash(data, QCryptographicHash::Sha256));
    // Reset starts over.
    hasher.reset();
    // With no data added after the reset, the result has to be the digest of empty input and not
    // the previous one.
    QCOMPARE(hasher.result(), QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha256));
}

void TestFileSystemUtilities::forkIntegrity()
{
    const QString copy = m_dir.filePath(QStringLiteral("fork"));
    // The method is given no second path to compare with, so the copy is made from the program
    // that is running.
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QVERIFY(m_utilities.verifyForkIntegrity(copy));

    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Changes one bit in the middle and leaves the size alone, so a comparison of sizes or of the
    // first bytes would miss it.
    QVERIFY(file.seek(file.size() / 2));
    char byte = 0;
    QVERIFY(file.getChar(&byte));
    // Reading moved the position on by one; without going back, the changed byte would overwrite
    // its neighbour.
    QVERIFY(file.seek(file.size() / 2));
    QVERIFY(file.putChar(char(byte ^ 0x20)));
    // Closing writes out the buffered byte; before that the file on disk might still be intact.
    file.close();
    QVERIFY(!m_utilities.verifyForkIntegrity(copy));
}

void TestFileSystemUtilities::temporaryDirectory()
{
    TestSupport::LogCapture log;
    const auto first = m_utilities.makeTemporaryDirectory();
    const auto second = m_utilities.makeTemporaryDirectory();
    QVERIFY(first && second);
    QVERIFY(*first != *second);
    QVERIFY(QFileInfo(*first).isDir());
    QVERIFY(QFileInfo(*first).isAbsolute());
    // The name is a fixed marker and 32 hex digits. The cleanup tests below rely on the same
    // marker to tell such a folder from others.
    QVERIFY(
        QDir(*first).dirName().contains(QRegularExpression(QStringLiteral("^ZazizorIrazureZozided_[0-9a-f]{32}$"))));
    QVERIFY(log.contains(QStringLiteral("Creating temporary directory, location=")));
    // The folders outlive the call that made them, so the test removes them itself.
    QDir(*first).removeRecursively();
    QDir(*second).removeRecursively();
}

void TestFileSystemUtilities::cleanupRefusesOtherFolders_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no marker") << QStringLiteral("Temp123");
    QTest::newRow("marker in a lower case") << QStringLiteral("zazizorirazurezozided_1");
    // This name and the next contain the marker in its exact spelling. They must still be refused,
    // because the script may only remove a folder directly inside the working one.
    QTest::newRow("way up") << QStringLiteral("../ZazizorIrazureZozided_1");
    QTest::newRow("nested") << QStringLiteral("x/ZazizorIrazureZozided_1");
}

void TestFileSystemUtilities::cleanupRefusesOtherFolders()
{
    QFETCH(QString, name);
    QTemporaryDir working;
    TestSupport::LogCapture log;
    QVERIFY(!m_utilities.executeSelfCleanupScript(working.path(), name));
    QVERIFY(log.contains(QStringLiteral("Sanity check failed")));
    // Refused before anything is written: not even the script file may appear.
    QVERIFY(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TestFileSystemUtilities::cleanupRemovesTheFolderAndItself()
{
    QTemporaryDir working;
    // A name that would run commands were it part of the script's text.
    const QString name = QStringLiteral("ZazizorIrazureZozided_$(touch injected)\"; touch injected2; \"");
    // The inner folder and its file make sure that the removal is recursive.
    QVERIFY(QDir(working.path()).mkpath(name + QStringLiteral("/inner")));
    QVERIFY(writeFile(working.filePath(name + QStringLiteral("/inner/file")), "x"));
    const QString keep = working.filePath(QStringLiteral("keep"));
    QVERIFY(writeFile(keep, "x"));

    QVERIFY(m_utilities.executeSelfCleanupScript(working.path(), name));
    // The call returns once the script is started, so the removal is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(working.filePath(name)), TestSupport::scaledTimeout(10000));
    // Only the neighbour may remain. This shows at once that the script deleted its own file and
    // that no "injected" file was created here.
    QTRY_COMPARE_WITH_TIMEOUT(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("keep") }, TestSupport::scaledTimeout(10000));
}

void TestFileSystemUtilities::cleanupScriptThatCannotBeWrittenIsNotStarted()
{
    QTemporaryDir working;
    // A name that passes the sanity check, so that the failure can only come from writing the
    // script.
    const QString name = QStringLiteral("ZazizorIrazureZozided_0123456789abcdef0123456789abcdef");
    QVERIFY(QDir(working.path()).mkdir(name));

    // A full disk, as far as this process can tell: no file grows beyond a few bytes.
    rlimit previous {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Exceeding the limit raises SIGXFSZ, which would end the process by default. Ignored, it lets
    // the write fail with an error instead, so it has to be set before the limit.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered. The hard one stays as it was, which allows raising the limit
    // again without privileges.
    small.rlim_cur = 16;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    TestSupport::LogCapture log;
    const bool started = m_utilities.executeSelfCleanupScript(working.path(), name);
    // Restored before the first check, since a failing QVERIFY returns at once and would leave the
    // limit in force for all that follows, log files included. The signal comes back last, when
    // the limit no longer applies.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!started);
    QVERIFY(log.contains(QStringLiteral("Failed to create cleanup script file, error=")));
    QVERIFY(!log.contains(QStringLiteral("Cleanup script finished successfully")));
    // Nothing half written is left behind, and the folder stays.
    QCOMPARE(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { name });
}

HALVARD_TEST_MAIN(TestFileSystemUtilities)
#include "test_filesystemutilities.moc"
