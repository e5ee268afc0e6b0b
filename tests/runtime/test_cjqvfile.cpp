/*
 * Tests the runtime's file class against the real file system: opening and sharing, reading and
 * seeking, deleting, moving, temporary names, the trash and path questions. Each test works in a
 * fresh temporary folder and starts with an empty log, so it can check the error code, the logged
 * text and the state on disk together. Conditions that are hard to produce, such as a file held by
 * another program, come from a fake system provider that replaces a few entry points. The runtime
 * looks these up as it starts, so it is restarted around such tests.
 */
#include "runtime/cjqvfile.h"
#include "runtime/jqvoslayer.h"
#include "runtime/jqvsystemtable.h"

#include "jqvtestfixture.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

std::u16string w(const QString& text)
{
    // QString and the runtime both use UTF-16, so the units are taken over unchanged; the size is
    // passed along, so a NUL inside would survive.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

QString q(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

QString q(const JQVStringW s)
{
    // This overload goes by the stored length and the one above by the terminator.
    return s ? QString::fromUtf16(s->chars(), qsizetype(s->length)) : QString();
}

QString hex(JQVError code)
{
    // Error codes are compared as hex text so that a failed check prints them in the form the log
    // uses, such as 83ff0001.
    return QString::number(code, 16);
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // QVERIFY in a helper returns from the helper only: the test is marked as failed, but its
    // caller still runs on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A system whose file calls can be made to fail as they do when another program holds a file,
// and which records what is scheduled for the next start of the system.
struct FakeFiles
{
    // The entry points are plain function pointers without an object, so the fake's state is
    // static. The locked name is compared with the last part of a path, and an empty one locks
    // nothing.
    static inline QString lockedName;
    static inline QStringList scheduled;
    static inline bool withoutMoveFileEx = false;
    // While empty, the built-in GetModuleFileNameW stays in use. It must be set before the runtime
    // starts, since getProcAddress() looks at it then.
    static inline QString modulePath;

    static bool deleteFile(const char16_t* path)
    {
        if (!lockedName.isEmpty() && q(path).endsWith("/" + lockedName)) {
            JQVSetLastError(JQV_ERROR_SHARING_VIOLATION);
            return false;
        }
        return JQVSysDeleteFileW(path);
    }
    static bool removeDirectory(const char16_t* path)
    {
        if (!lockedName.isEmpty() && q(path).endsWith("/" + lockedName)) {
            JQVSetLastError(JQV_ERROR_SHARING_VIOLATION);
            return false;
        }
        // A folder that still holds a scheduled entry cannot go until the next start either.
        if (!JQVSysRemoveDirectoryW(path)) {
            // 145 is the error for a folder that still has entries. Turned into a sharing
            // violation, it makes the caller treat the folder like a held file: once held.dll
            // stays behind in tree/sub, tree/sub counts as held too, and then tree.
            if (JQVGetLastError() == 145)
                JQVSetLastError(JQV_ERROR_SHARING_VIOLATION);
            return false;
        }
        return true;
    }
    static bool moveFileEx(const char16_t* source, const char16_t* target, uint32_t flags)
    {
        if (flags & JQV_MOVEFILE_DELAY_UNTIL_REBOOT) {
            // The source is only noted down and stays on disk, so a test can check both the order
            // of the list and what is left.
            scheduled << q(source);
            return true;
        }
        return JQVSysMoveFileExW(source, target, flags);
    }
    static uint32_t moduleFileName(void*, char16_t* buffer, uint32_t size)
    {
        const std::u16string path = w(modulePath);
        // One unit is kept for the terminator, so the path fits only if it is shorter than the
        // buffer: 613 characters into 260 copies 259 and ends them with a 0.
        const size_t n = path.size() < size ? path.size() : size - 1;
        std::memcpy(buffer, path.c_str(), n * sizeof(char16_t));
        buffer[n] = 0;
        JQVSetLastError(path.size() < size ? 0 : JQV_ERROR_INSUFFICIENT_BUFFER);
        // Returning the full size is how the Windows call reports a cut path; the caller has to
        // try again with a larger buffer.
        return path.size() < size ? uint32_t(n) : size;
    }
    static void* getProcAddress(void* module, const char* name)
    {
        if (std::strcmp(name, "DeleteFileW") == 0)
            return reinterpret_cast<void*>(&deleteFile);
        if (std::strcmp(name, "RemoveDirectoryW") == 0)
            return reinterpret_cast<void*>(&removeDirectory);
        // A null entry plays a system that lacks the call altogether, which is different from a
        // call that fails.
        if (std::strcmp(name, "MoveFileExW") == 0)
            return withoutMoveFileEx ? nullptr : reinterpret_cast<void*>(&moveFileEx);
        if (std::strcmp(name, "GetModuleFileNameW") == 0 && !modulePath.isEmpty())
            return reinterpret_cast<void*>(&moduleFileName);
        return JQVBuiltinSystemProvider()->getProcAddress(module, name);
    }
    static const JQVSystemProvider* provider()
    {
        // Only the lookup of functions is replaced. The other entries are the built-in ones, so
        // modules load and service checks answer as usual. The table is static because the runtime
        // is given just its address.
        static const JQVSystemProvider p = { JQVBuiltinSystemProvider()->loadModule, &getProcAddress,
            JQVBuiltinSystemProvider()->freeModule, JQVBuiltinSystemProvider()->isServiceProcess,
            JQVBuiltinSystemProvider()->isServiceAccount };
        return &p;
    }
};

} // namespace

class TestCJqvFile : public QObject
{
    Q_OBJECT

    JqvRuntimeFixture* m_runtime = nullptr;
    QTemporaryDir* m_dir = nullptr;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Runs the runtime with the fake system installed (its entries are taken as the runtime starts).
    void withFakeSystem(const std::function<void()>& body)
    {
        // The old runtime has to go first, since the one already running keeps the entries it
        // looked up at its own start.
        delete m_runtime;
        JQVSetSystemProvider(FakeFiles::provider());
        m_runtime = new JqvRuntimeFixture;
        // A failed check inside the body returns from the body only, so the restoring steps below
        // still run.
        body();
        delete m_runtime;
        // The fake is removed only after the runtime that used it has ended, and before the next
        // one starts and looks up its entries.
        JQVSetSystemProvider(nullptr);
        // The state is cleared after each run, so settings made before a call, such as
        // withoutMoveFileEx, hold for that one call only.
        FakeFiles::lockedName.clear();
        FakeFiles::scheduled.clear();
        FakeFiles::withoutMoveFileEx = false;
        FakeFiles::modulePath.clear();
        m_runtime = new JqvRuntimeFixture;
    }

private slots:
    void initTestCase()
    {
        m_runtime = new JqvRuntimeFixture;
        QVERIFY(m_runtime->started());
    }
    void cleanupTestCase() { delete m_runtime; }
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        // Lines left by earlier tests or by the start of the runtime are thrown away, so a test
        // can count its own.
        m_runtime->log().take();
    }
    void cleanup() { delete m_dir; }

    // The rows show what each number does: 1 creates and refuses an existing file, 2 creates or
    // empties, 3 opens an existing file, 4 opens or creates, 5 empties an existing file, and 6
    // opens like 3 but logs nothing when the file is missing. 0 and 7 lie just outside the range.
    void dispositions_data()
    {
        QTest::addColumn<uint32_t>("disposition");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<JQVError>("error");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<qint64>("size"); // of the file afterwards, -1: none
        const QString invalid = "Error in Open. Invalid disposition.";
        const QString missing = "Error in CreateFile. The system cannot find the file specified. (2)";
        for (bool exists : { true, false }) {
            const char* state = exists ? "existing" : "missing";
            // The size when the open changes nothing: the 5 bytes of "hello", or -1 when there was
            // no file and none may appear.
            const qint64 none = exists ? 5 : -1;
            QTest::addRow("0 %s", state) << 0u << exists << false << JQV_E_INVALIDARG << invalid << none;
            QTest::addRow("7 %s", state) << 7u << exists << false << JQV_E_INVALIDARG << invalid << none;
            QTest::addRow("6 %s", state) << 6u << exists << exists << (exists ? 0 : JQV_E_NOTFOUND) << QString() << none;
            QTest::addRow("3 %s", state) << 3u << exists << exists << (exists ? 0 : JQV_E_NOTFOUND)
                                         << (exists ? QString() : missing) << none;
            QTest::addRow("5 %s", state) << 5u << exists << exists << (exists ? 0 : JQV_E_NOTFOUND)
                                         << (exists ? QString() : missing) << qint64(exists ? 0 : -1);
            QTest::addRow("4 %s", state) << 4u << exists << true << JQVError(0) << QString() << qint64(exists ? 5 : 0);
            QTest::addRow("2 %s", state) << 2u << exists << true << JQVError(0) << QString() << qint64(0);
        }
        QTest::addRow("1 existing") << 1u << true << false << JQV_E_EXISTS
                                    << "Error in CreateFile. The file exists. (80)" << qint64(5);
        QTest::addRow("1 missing") << 1u << false << true << JQVError(0) << QString() << qint64(0);
    }
    void dispositions()
    {
        QFETCH(uint32_t, disposition);
        QFETCH(bool, exists);
        QFETCH(bool, opened);
        QFETCH(JQVError, error);
        QFETCH(QString, logged);
        QFETCH(qint64, size);
        const QString name = path("f.bin");
        if (exists)
            writeFile(name, "hello");
        CJQVFile file;
        QCOMPARE(file.Open(w(name).c_str(), disposition, JQV_FILE_READ | JQV_FILE_WRITE, 0), opened);
        QCOMPARE(hex(file.GetError()), hex(error));
        QCOMPARE(q(file.GetObjectName()), opened ? name : QString());
        const QList<JqvLogLine> lines = m_runtime->log().take();
        // Exactly one line is expected for a logged failure, so an error reported twice fails as
        // well.
        QCOMPARE(lines.size(), logged.isEmpty() ? 0 : 1);
        if (!logged.isEmpty()) {
            QCOMPARE(lines[0].message, logged);
            QCOMPARE(lines[0].component, QStringLiteral("File"));
            QCOMPARE(lines[0].instance, name);
        }
        // After a success the size comes from the open file. After a refusal it comes from the
        // disk, which shows that the existing file was not emptied and no new one was created.
        if (opened)
            QCOMPARE(file.GetSize(), size);
        else
            QCOMPARE(QFileInfo(name).exists() ? QFileInfo(name).size() : -1, size);
    }

    void readPeekSeekAndErrors()
    {
        const QString name = path("data.bin");
        writeFile(name, "0123456789");
        CJQVFile file(w(name).c_str(), 3, JQV_FILE_READ | JQV_FILE_WRITE, 0);
        QCOMPARE(file.GetError(), JQVError(0));
        char a[4] = {};
        char b[4] = {};
        size_t n = 0;
        QVERIFY(file.Peek(a, 4, &n));
        QCOMPARE(n, size_t(4));
        QVERIFY(file.Read(b, 4, &n));
        QCOMPARE(QByteArray(b, 4), QByteArray(a, 4));
        // Peek and Read took 4 bytes each, but the position is 4 and not 8, as Peek does not move
        // it.
        QCOMPARE(file.GetPosition(), qint64(4));
        // Origin 2 counts from the end: 10 - 2 = 8, so the read of 4 bytes succeeds with the 2
        // that are left. The read after it is at the end and succeeds with 0.
        QVERIFY(file.Seek(-2, 2));
        QVERIFY(file.Read(b, 4, &n));
        QCOMPARE(QByteArray(b, int(n)), QByteArray("89"));
        QVERIFY(file.Read(b, 4, &n));
        QCOMPARE(n, size_t(0));
        QVERIFY(file.Seek(3, 0));
        // Truncating cuts at the current position, so the seek to 3 before it decides the new
        // size.
        QVERIFY(file.Truncate());
        QCOMPARE(file.GetSize(), qint64(3));
        // File times count units of 100 ns, 10000000 to the second, from an earlier start than
        // Unix time; the constant shifts the origin.
        const JQVFileTime stamp = JQV_FILETIME_UNIX_EPOCH + 1234567890ull * 10000000ull;
        QVERIFY(file.SetLastWriteTime(&stamp));
        QCOMPARE(file.GetLastWriteTime(), stamp);
        QVERIFY(file.Flush());

        // Before the start: the system's refusal, and the file is closed.
        QVERIFY(!file.Seek(-100, 1));
        // Origin 1 counts from the current position: 3 - 100 = -97. The checks below show the
        // closed state: size and position are -1 and the name is empty.
        QCOMPARE(hex(file.GetError()), hex(JQV_E_INVALIDARG));
        QCOMPARE(file.GetSize(), qint64(-1));
        QCOMPARE(file.GetPosition(), qint64(-1));
        QCOMPARE(q(file.GetObjectName()), QString());

        file.Open(w(name).c_str(), 3, JQV_FILE_READ, 0);
        // Origins run from 0 to 2, so 3 is refused by the class itself, with its own log text and
        // not one from the system.
        QVERIFY(!file.Seek(0, 3));
        QCOMPARE(file.GetError(), JQV_E_INVALIDARG);
        QCOMPARE(m_runtime->log().take().last().message, QStringLiteral("Error in Seek. A parameter is incorrect. (0x83FF0001)"));
        // Closed by the failure: reads now fail on no file.
        QVERIFY(!file.Read(b, 4, &n));
        QCOMPARE(file.GetSize(), qint64(-1));
    }

    void sharing_data()
    {
        // The denials work in both directions: an open fails if an earlier one denies the access
        // it wants, and also if it denies an access that an earlier one already has.
        QTest::addColumn<uint32_t>("first");
        QTest::addColumn<uint32_t>("second");
        QTest::addColumn<bool>("allowed");
        const uint32_t r = JQV_FILE_READ;
        const uint32_t wr = JQV_FILE_WRITE;
        QTest::newRow("read, read") << r << r << true;
        QTest::newRow("read, write") << r << wr << true;
        QTest::newRow("read denying write, write") << (r | JQV_FILE_DENY_WRITE) << wr << false;
        QTest::newRow("read denying write, read") << (r | JQV_FILE_DENY_WRITE) << r << true;
        // The reader comes second here but asks that nobody writes, and a writer already has the
        // file open.
        QTest::newRow("write, read denying write") << wr << (r | JQV_FILE_DENY_WRITE) << false;
        QTest::newRow("write denying read, read") << (wr | JQV_FILE_DENY_READ) << r << false;
        // Denying reads does not deny writes, so a second writer gets in.
        QTest::newRow("write denying read, write") << (wr | JQV_FILE_DENY_READ) << wr << true;
        QTest::newRow("read, write denying read") << r << (wr | JQV_FILE_DENY_READ) << false;
        QTest::newRow("exclusive, read") << (r | wr | JQV_FILE_DENY_READ | JQV_FILE_DENY_WRITE) << r << false;
    }
    void sharing()
    {
        QFETCH(uint32_t, first);
        QFETCH(uint32_t, second);
        QFETCH(bool, allowed);
        const QString name = path("shared.bin");
        writeFile(name, "x");
        CJQVFile one(w(name).c_str(), 3, first, 0);
        QCOMPARE(one.GetError(), JQVError(0));
        CJQVFile two(w(name).c_str(), 3, second, 0);
        QCOMPARE(hex(two.GetError()), hex(allowed ? 0 : JQV_E_INUSE));
        if (!allowed) {
            QCOMPARE(m_runtime->log().take().last().message,
                QStringLiteral("Error in CreateFile. The process cannot access the file because it is being used by "
                               "another process. (32)"));
            // Once the first lets go, the second may open.
            one.Close();
            QVERIFY(two.Open(w(name).c_str(), 3, second, 0));
        }
        // Delete sharing is always granted.
        QCOMPARE(CJQVFile::Delete(w(name).c_str(), false, false), JQVError(0));
    }

    void sharingHoldsAgainstAnotherProcess()
    {
        const QString name = path("child.bin");
        writeFile(name, "x");
        // The child reports on the first pipe that it has the file; the second keeps it waiting
        // until the parent has made its checks.
        int ready[2];
        int release[2];
        QVERIFY(pipe(ready) == 0 && pipe(release) == 0);
        const std::u16string wide = w(name);
        const pid_t child = fork();
        if (child == 0) {
            // The child opens through the system layer and shares reading only, so the parent's
            // writer must be refused and its reader admitted.
            JQVFileHandle held = JQVSysCreateFileW(wide.c_str(), JQV_GENERIC_READ, JQV_FILE_SHARE_READ, nullptr,
                JQV_OPEN_EXISTING, 0, nullptr);
            char c = held ? '1' : '0';
            (void)!write(ready[1], &c, 1);
            (void)!read(release[0], &c, 1);
            // _exit skips the exit handlers and static destructors the child inherited from the
            // test program, which must run in the parent only.
            _exit(0);
        }
        char c = 0;
        // The read blocks until the child has tried its open, so the checks below cannot run too
        // early.
        QCOMPARE(read(ready[0], &c, 1), ssize_t(1));
        QCOMPARE(c, '1');
        CJQVFile writer(wide.c_str(), 3, JQV_FILE_WRITE, 0);
        QCOMPARE(writer.GetError(), JQV_E_INUSE);
        CJQVFile reader(wide.c_str(), 3, JQV_FILE_READ, 0);
        QCOMPARE(reader.GetError(), JQVError(0));
        QCOMPARE(write(release[1], "x", 1), ssize_t(1));
        int status = 0;
        // Waiting for the child's end makes sure that its hold on the file is gone before the
        // writer tries again.
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(writer.Open(wide.c_str(), 3, JQV_FILE_WRITE, 0));
        for (int fd : { ready[0], ready[1], release[0], release[1] })
            close(fd);
    }

    void pathKinds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("absolute");
        QTest::addColumn<bool>("root");
        QTest::newRow("drive path") << "C:\\x" << true << false;
        // Without a backslash after the colon the path depends on the current folder of that
        // drive, so it is not absolute.
        QTest::newRow("drive relative") << "c:x" << false << false;
        QTest::newRow("long prefix") << "\\\\?\\C:\\x" << true << false;
        QTest::newRow("share") << "\\\\srv\\share" << true << false;
        // After the two leading backslashes a server name must follow; a third backslash leaves it
        // empty.
        QTest::newRow("three backslashes") << "\\\\\\srv" << false << false;
        QTest::newRow("relative") << "x\\y" << false << false;
        QTest::newRow("drive root") << "D:\\" << true << true;
        QTest::newRow("drive folder") << "D:\\a" << true << false;
        // A server name alone counts as a root, with or without a trailing backslash, while a
        // share below it is merely absolute.
        QTest::newRow("server") << "\\\\srv" << true << true;
        QTest::newRow("server, trailing") << "\\\\srv\\" << true << true;
        QTest::newRow("slash root") << "/" << true << true;
        QTest::newRow("slash path") << "/tmp/x" << true << false;
        QTest::newRow("plain name") << "tmp/x" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void pathKinds()
    {
        QFETCH(QString, path);
        QFETCH(bool, absolute);
        QFETCH(bool, root);
        QCOMPARE(CJQVFile::IsAbsolutePath(w(path).c_str()), absolute);
        QCOMPARE(CJQVFile::IsRootPath(w(path).c_str()), root);
        // Null is answered with false, like an empty path, so callers need no check of their own.
        QVERIFY(!CJQVFile::IsAbsolutePath(nullptr));
        QVERIFY(!CJQVFile::IsRootPath(nullptr));
    }

    void treeDeletionLeavesLinkedFoldersAlone()
    {
        QTemporaryDir outside;
        writeFile(outside.filePath("keep.txt"), "keep");
        QVERIFY(QDir().mkpath(path("tree/a/b")));
        writeFile(path("tree/a/b/f.txt"), "f");
        writeFile(path("tree/top.txt"), "t");
        // One link leads to a folder and one to a file, both outside the tree. The deletion must
        // remove the links themselves and never go through them to keep.txt.
        QVERIFY(QFile::link(outside.path(), path("tree/a/link")));
        QVERIFY(QFile::link(outside.filePath("keep.txt"), path("tree/filelink")));
        QCOMPARE(CJQVFile::DeleteDirectoryTree(w(path("tree")).c_str(), false), JQVError(0));
        QVERIFY(!QFileInfo::exists(path("tree")));
        QVERIFY(QFileInfo::exists(outside.filePath("keep.txt")));

        // A link given as the tree itself is not followed either.
        QVERIFY(QFile::link(outside.path(), path("linked")));
        // Here the refusal is an error, whereas links found inside a tree are removed without one.
        QCOMPARE(CJQVFile::DeleteDirectoryTree(w(path("linked")).c_str(), false), JQV_E_INVALIDARG);
        QVERIFY(QFileInfo::exists(outside.filePath("keep.txt")));

        QCOMPARE(CJQVFile::DeleteDirectoryTree(nullptr, false), JQV_E_INVALIDARG);
        QCOMPARE(CJQVFile::DeleteDirectoryTree(u"", false), JQV_E_INVALIDARG);
        QCOMPARE(CJQVFile::DeleteDirectoryTree(w(path("none")).c_str(), false), JQV_E_NOTFOUND);
    }

    void heldEntriesAreScheduledForTheNextStart()
    {
        withFakeSystem([&] {
            QVERIFY(QDir().mkpath(path("tree/sub")));
            writeFile(path("tree/sub/held.dll"), "x");
            writeFile(path("tree/sub/other.txt"), "y");
            writeFile(path("tree/free.txt"), "z");
            FakeFiles::lockedName = "held.dll";
            // The second argument allows entries in use to be left for the next start. The rest of
            // the tree is deleted at once, and the result says that a restart is still needed.
            QCOMPARE(CJQVFile::DeleteDirectoryTree(w(path("tree")).c_str(), true), JQV_E_REBOOTREQUIRED);
            QVERIFY(!QFileInfo::exists(path("tree/sub/other.txt")));
            QVERIFY(!QFileInfo::exists(path("tree/free.txt")));
            // Contents come before their folder, because a folder can only be removed once it is
            // empty.
            QCOMPARE(FakeFiles::scheduled,
                QStringList({ path("tree/sub/held.dll"), path("tree/sub"), path("tree") }));

            // Without the fallback the walk stops at the held file.
            FakeFiles::scheduled.clear();
            QCOMPARE(CJQVFile::DeleteDirectoryTree(w(path("tree")).c_str(), false), JQV_E_INUSE);
            QCOMPARE(CJQVFile::Delete(w(path("tree/sub/held.dll")).c_str(), true, false), JQV_E_REBOOTREQUIRED);
            QCOMPARE(CJQVFile::DeleteDirectory(w(path("tree/sub")).c_str(), true), JQV_E_REBOOTREQUIRED);
            QCOMPARE(CJQVFile::DeleteDirectory(w(path("tree/sub")).c_str(), false), JQV_E_INUSE);
        });
        // This is set before the call because the entry is looked up while the runtime starts,
        // ahead of the body.
        FakeFiles::withoutMoveFileEx = true;
        withFakeSystem([&] {
            FakeFiles::lockedName = "held.dll";
            writeFile(path("held.dll"), "x");
            // The file is held and scheduling is not available, so the caller learns that the
            // fallback is missing instead of being told to restart.
            QCOMPARE(CJQVFile::Delete(w(path("held.dll")).c_str(), true, false), JQV_E_NOTIMPL);
        });
        // Here nothing runs at the next start: the real system refuses to schedule.
        writeFile(path("real.txt"), "x");
        QVERIFY(!JQVSysMoveFileExW(w(path("real.txt")).c_str(), nullptr, JQV_MOVEFILE_DELAY_UNTIL_REBOOT));
        // The fake accepts the request that the real layer turns down, so the scheduling checks
        // above need the fake.
        QCOMPARE(JQVGetLastError(), JQV_ERROR_NOT_SUPPORTED);
    }

    void tempNamesNeverFollowAPlantedLink()
    {
        const QString folder = path("tmp");
        QVERIFY(QDir().mkpath(folder));
        const QString target = path("victim");
        // Every name the system could choose is taken by a link to the victim.
        for (int i = 1; i <= 0xFFFF; ++i)
            QVERIFY(symlink(target.toUtf8().constData(),
                        (folder + "/abc" + QString::number(i, 16).toUpper() + ".tmp").toUtf8().constData())
                == 0);
        // The names use the first three letters of the prefix "abcdef", a number in upper-case hex
        // and ".tmp", so the 65535 links from abc1.tmp to abcFFFF.tmp take them all.
        JQVStringW dir = JQVStrNewW(w(folder).c_str(), JQV_COUNT_ALL);
        QVERIFY(CJQVFile::MakeTempFileName(&dir, u"abcdef") != 0);
        // The links point to a file that does not exist. Opening one of them for creation would
        // have made it, so its absence shows that no link was followed.
        QVERIFY(!QFileInfo::exists(target));
        JQVStrReleaseW(&dir);

        dir = JQVStrNewW(w(path("")).c_str(), JQV_COUNT_ALL);
        QCOMPARE(CJQVFile::MakeTempFileName(&dir, u"abcdef"), JQVError(0));
        // The string went in as the folder and comes back as the full path of a file that already
        // exists, so the name is claimed and not merely proposed.
        const QFileInfo made(q(dir));
        QVERIFY(made.isFile() && !made.isSymLink());
        QVERIFY(made.fileName().startsWith("abc") && made.fileName().endsWith(".tmp"));
        JQVStrReleaseW(&dir);
    }

    void tempFoldersArePrivateAtOnce()
    {
        JQVStringW dir = nullptr;
        QCOMPARE(CJQVFile::MakeTempDirectory(&dir, u"hv"), JQVError(0));
        const QString made = q(dir);
        QVERIFY(made.endsWith('/'));
        QVERIFY(made.startsWith(QDir::tempPath()));
        struct stat st;
        QCOMPARE(stat(made.toUtf8().constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        // The temporary folder is shared by all users, so the new folder must give no rights to
        // group or others.
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        QCOMPARE(CJQVFile::DeleteDirectory(w(made).c_str(), false), JQVError(0));
        JQVStrReleaseW(&dir);
    }

    void trashUnderTheUsersDataFolder()
    {
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        // The trash lies under this folder, so pointing it at the test's own keeps the user's real
        // trash untouched.
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        writeFile(path("gone.txt"), "bye");
        QCOMPARE(CJQVFile::DeleteToTrash(w(path("gone.txt")).c_str()), JQVError(0));
        QVERIFY(!QFileInfo::exists(path("gone.txt")));
        QFile moved(path("data/Trash/files/gone.txt"));
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), QByteArray("bye"));
        QFile info(path("data/Trash/info/gone.txt.trashinfo"));
        QVERIFY(info.open(QIODevice::ReadOnly));
        const QByteArray text = info.readAll();
        // Each trashed file has a note of the same name plus ".trashinfo" that records where it
        // came from, so it can be put back.
        QVERIFY(text.startsWith("[Trash Info]\nPath=" + path("gone.txt").toUtf8() + "\nDeletionDate="));

        // A second file of the same name gets a name of its own.
        writeFile(path("gone.txt"), "again");
        QCOMPARE(CJQVFile::DeleteToTrash(w(path("gone.txt")).c_str()), JQVError(0));
        // The number goes after the whole name, and the file trashed first keeps its own.
        QVERIFY(QFileInfo::exists(path("data/Trash/files/gone.txt.2")));

        QCOMPARE(CJQVFile::DeleteToTrash(u"relative.txt"), JQV_E_UNEXPECTED);
        QCOMPARE(CJQVFile::DeleteToTrash(w(path("missing.txt")).c_str()), JQV_E_UNKNOWN);
        // One line for two failures: the relative path is refused without logging, and only the
        // missing file reaches the system call and its error 2.
        QCOMPARE(m_runtime->log().messages(),
            QStringList { "CJQVFile::DeleteToTrash(): SHFileOperationW() failed with error code (2)" });
        qputenv("XDG_DATA_HOME", saved);
    }

    void copyAndMoveNeverLeaveAPartialTarget()
    {
        const QString source = path("src.txt");
        writeFile(source, "new");
        writeFile(path("old.txt"), "old");
        // The last argument of Copy allows an existing target to be replaced; without it the
        // target stays as it was.
        QCOMPARE(CJQVFile::Copy(w(source).c_str(), w(path("old.txt")).c_str(), false), JQV_E_EXISTS);
        QCOMPARE(CJQVFile::Copy(w(source).c_str(), w(path("old.txt")).c_str(), true), JQVError(0));
        QFile copied(path("old.txt"));
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), QByteArray("new"));
        QCOMPARE(CJQVFile::Copy(nullptr, u"x", true), JQV_E_INVALIDARG);
        QCOMPARE(CJQVFile::Copy(w(path("none")).c_str(), w(path("x")).c_str(), true), JQV_E_NOTFOUND);
        // Only the target and the source remain: no temporary file is left behind.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

        // Move replaces old.txt even with false as its last argument, unlike Copy, which refuses
        // an existing target.
        QCOMPARE(CJQVFile::Move(w(source).c_str(), w(path("old.txt")).c_str(), false), JQVError(0));
        QVERIFY(!QFileInfo::exists(source));

        // Across file systems the file is copied beside the target and renamed into place.
        QTemporaryDir shm("/dev/shm/hvtest-XXXXXX");
        // /dev/shm is normally a file system in memory, apart from the one with the test folder.
        // Where it cannot be used, this part is skipped and the test still passes.
        if (shm.isValid()) {
            writeFile(shm.filePath("far.txt"), QByteArray(200000, 'q'));
            QCOMPARE(CJQVFile::Move(w(shm.filePath("far.txt")).c_str(), w(path("near.txt")).c_str(), false),
                JQVError(0));
            QCOMPARE(QFileInfo(path("near.txt")).size(), qint64(200000));
            QVERIFY(!QFileInfo::exists(shm.filePath("far.txt")));
        }
    }

    void directoriesAndInformation()
    {
        QCOMPARE(CJQVFile::MakeDirectory(w(path("d")).c_str()), JQVError(0));
        QCOMPARE(CJQVFile::MakeDirectory(w(path("d")).c_str()), JQV_E_EXISTS);
        // Only the last folder of a path is created; a missing parent is an error and is not made
        // on the way.
        QCOMPARE(CJQVFile::MakeDirectory(w(path("x/y")).c_str()), JQV_E_NOTFOUND);
        QVERIFY(CJQVFile::IsDirectory(w(path("d")).c_str()));
        QVERIFY(CJQVFile::Exists(w(path("d")).c_str()));
        QVERIFY(!CJQVFile::Exists(u""));
        writeFile(path("d/f.txt"), "12345");
        // The struct starts zeroed because its path is a runtime string that is handed in again
        // with each call and released once at the end.
        JQVFileInfo info {};
        QCOMPARE(CJQVFile::GetFileInfo(w(path("d/f.txt")).c_str(), &info), JQVError(0));
        QCOMPARE(info.size, uint64_t(5));
        QCOMPARE(q(info.path), path("d/f.txt"));
        QVERIFY(!(info.attributes & JQV_FILE_ATTRIBUTE_DIRECTORY));
        // File times are finer than a second, so both sides are brought down to whole seconds
        // before they are compared.
        QCOMPARE(JQVFileTimeToUnixTime64(info.lastWriteTime), uint64_t(QFileInfo(path("d/f.txt")).lastModified().toSecsSinceEpoch()));
        QCOMPARE(CJQVFile::GetFileInfo(w(path("d")).c_str(), &info), JQVError(0));
        QCOMPARE(info.size, uint64_t(0));
        QVERIFY(info.attributes & JQV_FILE_ATTRIBUTE_DIRECTORY);
        QCOMPARE(CJQVFile::GetFileInfo(w(path("nothing")).c_str(), &info), JQV_E_NOTFOUND);
        JQVStrReleaseW(&info.path);

        CJQVFile::ClearReadOnly(w(path("d/f.txt")).c_str());
        QVERIFY(QFileInfo(path("d/f.txt")).isWritable());
        // The folder still holds f.txt, so it stays, and the system's own code 145 is passed on.
        QCOMPARE(CJQVFile::DeleteDirectory(w(path("d")).c_str(), false), JQVError(145));
    }

    void workingAndProgramFolders()
    {
        JQVStringW text = nullptr;
        QCOMPARE(CJQVFile::GetWorkingDirectory(&text), JQVError(0));
        QCOMPARE(q(text), QDir::currentPath() + "/");
        const QString before = QDir::currentPath();
        QCOMPARE(CJQVFile::SetWorkingDirectory(w(m_dir->path()).c_str()), JQVError(0));
        QCOMPARE(CJQVFile::GetWorkingDirectory(&text), JQVError(0));
        // The system reports the working folder with links resolved, so the expected path is made
        // canonical first.
        QCOMPARE(q(text), QDir(m_dir->path()).canonicalPath() + "/");
        // The working folder belongs to the whole process, and the test's folder is deleted
        // afterwards, so the old one is set again.
        QDir::setCurrent(before);

        QCOMPARE(CJQVFile::GetModulePath(&text), JQVError(0));
        QCOMPARE(q(text), QCoreApplication::applicationFilePath());
        QCOMPARE(CJQVFile::GetModuleDirectory(&text), JQVError(0));
        QCOMPARE(q(text), QCoreApplication::applicationDirPath() + "/");

        // A program path longer than the first buffer is read whole, never cut.
        FakeFiles::modulePath = "/opt/" + QString(600, 'p') + "/halvard";
        // The path has 5 + 600 + 8 = 613 characters. The fake cuts it and returns the buffer size
        // until the buffer is large enough, so an equal result proves that the call was repeated
        // with more room.
        withFakeSystem([&] {
            QCOMPARE(CJQVFile::GetModulePath(&text), JQVError(0));
            QCOMPARE(q(text), FakeFiles::modulePath);
        });
        JQVStrReleaseW(&text);
    }
};

HALVARD_TEST_MAIN(TestCJqvFile)
#include "test_cjqvfile.moc"
