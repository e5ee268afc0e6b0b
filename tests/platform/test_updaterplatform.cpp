/*
 * Checks the platform layer the updater builds on: turning SIDs into uids and back, shared files
 * that admit one writer at a time, and the lookup of the program data folder. Each test sets up
 * its own input, either a temporary folder or an environment variable, so the tests don't depend
 * on one another's order.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/filesharing.h"
#include "platform/knownfolders.h"
#include "platform/usersession.h"
#include "support/testmain.h"

using Platform::SharedWriteFile;

class TestUpdaterPlatform : public QObject
{
    Q_OBJECT

private slots:
    void sidRoundTrip_data();
    void sidRoundTrip();
    void oneWriterAtATime();
    void programDataFolder();
};

void TestUpdaterPlatform::sidRoundTrip_data()
{
    QTest::addColumn<QString>("sid");
    // A uid of -1 means that the SID must not parse; sidRoundTrip() derives the expected
    // has_value() from its sign.
    QTest::addColumn<qint64>("uid");
    QTest::newRow("root") << QStringLiteral("S-1-22-1-0") << qint64(0);
    QTest::newRow("user") << QStringLiteral("S-1-22-1-1000") << qint64(1000);
    QTest::newRow("windows user") << QStringLiteral("S-1-5-21-1-2-3-1001") << qint64(-1);
    QTest::newRow("system") << QStringLiteral("S-1-5-18") << qint64(-1);
    QTest::newRow("trailing text") << QStringLiteral("S-1-22-1-5 x") << qint64(-1);
    // 4294967295 is 2^32 - 1, which as a 32-bit uid_t is the reserved value -1, so it names no
    // user although it fits the type.
    QTest::newRow("too large") << QStringLiteral("S-1-22-1-4294967295") << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
}

void TestUpdaterPlatform::sidRoundTrip()
{
    QFETCH(QString, sid);
    QFETCH(qint64, uid);
    const auto parsed = Platform::UserSession::uidFromSid(sid);
    QCOMPARE(parsed.has_value(), uid >= 0);
    if (parsed) {
        QCOMPARE(qint64(*parsed), uid);
        QCOMPARE(Platform::UserSession::sidForUid(*parsed), sid);
    }
}

void TestUpdaterPlatform::oneWriterAtATime()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.log"));
    SharedWriteFile first;
    QCOMPARE(first.open(path), SharedWriteFile::OpenResult::Opened);
    QVERIFY(first.seekToEnd());
    QCOMPARE(first.write("one\r\n"), 5);

    SharedWriteFile second;
    QCOMPARE(second.open(path), SharedWriteFile::OpenResult::SharingViolation);
    // Readers are not held off.
    QFile reader(path);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    QCOMPARE(reader.readAll(), QByteArray("one\r\n"));

    // Closing gives up the write claim, and the object whose open was refused can be used again
    // for the retry.
    first.close();
    QCOMPARE(second.open(path), SharedWriteFile::OpenResult::Opened);
    QVERIFY(second.seekToEnd());
    QCOMPARE(second.write("two\r\n"), 5);
    second.close();
    // The reader stopped after the first 5 bytes; going back to 0 shows that the second writer
    // appended instead of overwriting.
    reader.seek(0);
    QCOMPARE(reader.readAll(), QByteArray("one\r\ntwo\r\n"));

    QCOMPARE(second.open(dir.filePath(QStringLiteral("missing/x.log"))), SharedWriteFile::OpenResult::Failed);
    QCOMPARE(second.write("x"), -1);
}

void TestUpdaterPlatform::programDataFolder()
{
    QTemporaryDir dir;
    qputenv("HLVD_PROGRAMDATA_DIR", dir.path().toUtf8());
    QCOMPARE(Platform::knownFolderPath(Platform::KnownFolder::ProgramData), std::optional<QString>(dir.path()));
    qputenv("HLVD_PROGRAMDATA_DIR", "relative");
    // A relative override yields no folder at all, not a path that depends on the working
    // directory.
    QCOMPARE(Platform::knownFolderPath(Platform::KnownFolder::ProgramData), std::nullopt);
    qunsetenv("HLVD_PROGRAMDATA_DIR");
}

HALVARD_TEST_MAIN(TestUpdaterPlatform)
#include "test_updaterplatform.moc"
