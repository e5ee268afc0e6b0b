/*
 * Runs the platform utilities against surroundings that the tests build themselves: directory
 * trees laid out like the kernel's, desktop association files, a shell script as the registered
 * program and a private D-Bus daemon. Inputs go in through writeText and results are read back
 * with readText or taken from the returned values. The two small QObject classes record what
 * reaches them from outside, one over D-Bus and one through QDesktopServices. The file manager
 * test depends on its order: the bus address must be set before anything touches the session bus,
 * and the fallback is checked before the fake service takes its name.
 */
#include "platform/displayadapters.h"
#include "platform/filemanager.h"
#include "platform/foldercompression.h"
#include "platform/osversion.h"
#include "platform/urlschemehandler.h"

#include "support/processrunner.h"
#include "support/testmain.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Creates missing parent folders, so a test can lay out a nested tree with single calls. The
// result of mkpath is not looked at, because a missing folder makes the open below fail. An
// existing file is truncated, and a short write counts as failure.
bool writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A file that cannot be opened gives the same empty array as an empty file. A check that some text
// is absent therefore proves something only beside a check that other text is present.
QByteArray readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Plays the desktop's file manager on a private session bus.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Collects single URIs, not calls: a call with two URIs would add two entries.
    QStringList shown;

public slots:
    // The parameter types form the D-Bus signature "as" and "s" under which callers find the
    // method, so they cannot change freely. The slot is exported through ExportAllSlots.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

// Receives the URLs that the code under test opens.
class UrlSink : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

// The Linux stand-ins behind the console's platform utilities.
class TestPlatformLayer : public QObject
{
    Q_OBJECT

private slots:
    void parseKernelRelease_data()
    {
        QTest::addColumn<QByteArray>("release");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("version");
        // Parsing ends after the third number, so the "-13-amd64" suffix has no effect.
        QTest::newRow("debian") << QByteArray("6.1.0-13-amd64") << true << "6.1.0";
        QTest::newRow("plain") << QByteArray("5.15.133") << true << "5.15.133";
        // A missing third number counts as 0: "6.18-rc1" gives 6, 18 and 0.
        QTest::newRow("two numbers") << QByteArray("6.18-rc1") << true << "6.18.0";
        QTest::newRow("extra numbers") << QByteArray("4.19.0.1") << true << "4.19.0";
        // The version column is not compared in rows that must not parse.
        QTest::newRow("no number") << QByteArray("unknown") << false << "";
        QTest::newRow("empty") << QByteArray() << false << "";
    }
    void parseKernelRelease()
    {
        QFETCH(QByteArray, release);
        QFETCH(bool, parsed);
        QFETCH(QString, version);
        const auto numbers = Platform::parseKernelRelease(release);
        // QCOMPARE leaves the function on a mismatch, so the optional is dereferenced below only
        // when it holds a value.
        QCOMPARE(numbers.has_value(), parsed);
        if (parsed)
            QCOMPARE(QStringLiteral("%1.%2.%3").arg(numbers->major).arg(numbers->minor).arg(numbers->build), version);
    }

    void folderCompression()
    {
        QCOMPARE(Platform::setFolderCompression(QStringLiteral("/nonexistent/halvard-folder"), true),
            Platform::FolderCompressionResult::OpenFailed);

        QTemporaryDir dir;
        const auto first = Platform::setFolderCompression(dir.path(), true);
        // Whether the flag sticks depends on the file system under the temporary folder.
        QVERIFY(first == Platform::FolderCompressionResult::Ok
            || first == Platform::FolderCompressionResult::CompressFailed);
        // On a file system that refuses the flag the remaining checks cannot hold, so the test
        // ends here as passed.
        if (first == Platform::FolderCompressionResult::CompressFailed)
            return;
        // Reads the flag back from the kernel instead of relying on the returned result. If the
        // open failed, fd would be -1 and the ioctl comparison would report it.
        const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        QCOMPARE(::ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
        ::close(fd);
        // The word holds other inode flags too, so only the compression bit is tested.
        QVERIFY(flags & FS_COMPR_FL);
        // Once compressed, neither request changes anything.
        QCOMPARE(
            Platform::setFolderCompression(dir.path(), true), Platform::FolderCompressionResult::AlreadyCompressed);
        QCOMPARE(
            Platform::setFolderCompression(dir.path(), false), Platform::FolderCompressionResult::AlreadyCompressed);
    }

    void displayAdaptersFromDrm()
    {
        QTemporaryDir root;
        const QString card = root.filePath(QStringLiteral("card0"));
        // The uevent lines feed three fields: DRIVER becomes Name, PCI_ID becomes VideoProcessor
        // and MODALIAS becomes PNPDeviceID.
        QVERIFY(writeText(card + QStringLiteral("/device/uevent"),
            "DRIVER=fakegpu\nPCI_ID=1234:5678\nMODALIAS=pci:v00001234d00005678\n"));
        // This connector is disconnected and has no modes, so the resolution has to come from the
        // connected one.
        QVERIFY(writeText(root.filePath(QStringLiteral("card0-HDMI-A-1/status")), "disconnected\n"));
        QVERIFY(writeText(root.filePath(QStringLiteral("card0-DP-1/status")), "connected\n"));
        // The first line is the mode that counts: 2560 by 1440, not 1920 by 1080.
        QVERIFY(writeText(root.filePath(QStringLiteral("card0-DP-1/modes")), "2560x1440\n1920x1080\n"));
        // An empty uevent still makes an adapter. It has no driver to name it, so its Name falls
        // back to the folder name, card1.
        QVERIFY(writeText(root.filePath(QStringLiteral("card1/device/uevent")), ""));
        QVERIFY(writeText(root.filePath(QStringLiteral("renderD128/dev")), "226:128\n"));

        const auto adapters = Platform::displayAdapters(root.path());
        QCOMPARE(adapters.size(), 2); // connectors and render nodes are not adapters
        const QVariantMap first = adapters.at(0);
        QCOMPARE(first.value(QStringLiteral("DeviceID")).toString(), QStringLiteral("card0"));
        QCOMPARE(first.value(QStringLiteral("Name")).toString(), QStringLiteral("fakegpu"));
        QCOMPARE(first.value(QStringLiteral("CurrentHorizontalResolution")).toUInt(), 2560u);
        QCOMPARE(first.value(QStringLiteral("CurrentVerticalResolution")).toUInt(), 1440u);
        QCOMPARE(first.value(QStringLiteral("PNPDeviceID")).toString(), QStringLiteral("pci:v00001234d00005678"));
        QCOMPARE(first.value(QStringLiteral("VideoProcessor")).toString(), QStringLiteral("1234:5678"));
        // QVariantMap::value also returns a null variant for an absent key, so the presence of the
        // key is checked apart from its null value.
        QVERIFY(first.contains(QStringLiteral("CurrentRefreshRate")));
        QVERIFY(first.value(QStringLiteral("CurrentRefreshRate")).isNull());

        const QVariantMap second = adapters.at(1);
        // Unknown values keep their keys: both maps have the same size although card1 has almost
        // no data.
        QCOMPARE(second.size(), first.size());
        QVERIFY(second.value(QStringLiteral("CurrentHorizontalResolution")).isNull());
        QCOMPARE(second.value(QStringLiteral("Name")).toString(), QStringLiteral("card1"));

        // A missing root gives an empty list, as on a machine without such devices.
        QVERIFY(Platform::displayAdapters(root.filePath(QStringLiteral("missing"))).isEmpty());
    }

    void urlSchemeHandlerRoundTrip()
    {
        namespace H = Platform::UrlSchemeHandler;
        const QString scheme = QStringLiteral("halvardtest");
        // The user's own associations must survive.
        QVERIFY(writeText(H::mimeAppsListPath(),
            "[Added Associations]\ntext/plain=editor.desktop;\n\n"
            "[Default Applications]\ntext/html=browser.desktop\n"));
        QVERIFY(!H::isInstalled(scheme));

        // The path holds characters that have a meaning in an Exec line: blanks, a dollar sign, a
        // percent sign and a double quote.
        const QString program = QStringLiteral("/opt/my apps/$HOME/half%done/hal\"vard");
        QVERIFY(H::install(scheme, QStringLiteral("Test handler"), program, { QStringLiteral("--url") }));
        QVERIFY(H::isInstalled(scheme));
        // Two layers of escaping meet in the expected text. Quoting puts one backslash before the
        // dollar sign and the inner quote, and the general string escaping of desktop entries
        // doubles that backslash. A percent sign would start a field code, so it is written twice.
        // The trailing %u is the field code that a launcher replaces with the link.
        const QByteArray entry = readText(H::desktopEntryPath(scheme));
        // A path with spaces or quotes is quoted; a plain argument stays plain.
        QVERIFY2(entry.contains("Exec=\"/opt/my apps/\\\\$HOME/half%%done/hal\\\\\"vard\" --url %u\n"),
            entry.constData());
        QVERIFY(entry.contains("MimeType=x-scheme-handler/halvardtest;\n"));
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));

        const QByteArray mimeApps = readText(H::mimeAppsListPath());
        QVERIFY(mimeApps.contains("text/plain=editor.desktop;\n"));
        // The new line joins the existing [Default Applications] group behind the user's entry. A
        // second group of the same name would not match this text.
        QVERIFY(mimeApps.contains("[Default Applications]\ntext/html=browser.desktop\n"
                                  "x-scheme-handler/halvardtest=halvard-halvardtest.desktop\n"));

        // Installing again replaces the association instead of adding a second one.
        QVERIFY(H::install(scheme, QStringLiteral("Test handler"), program, { QStringLiteral("--url") }));
        QCOMPARE(readText(H::mimeAppsListPath()).count("x-scheme-handler/halvardtest="), 1);

        // Puts a record file in place by hand, so that remove has one to delete along with the
        // desktop entry and the association.
        QVERIFY(writeText(H::recordPath(scheme), "[General]\n"));
        H::remove(scheme);
        QVERIFY(!H::isInstalled(scheme));
        QVERIFY(!QFile::exists(H::recordPath(scheme)));
        const QByteArray after = readText(H::mimeAppsListPath());
        // The bare scheme name occurs both in the association's key and in the desktop file's
        // name, so this catches either one left behind.
        QVERIFY(!after.contains("halvardtest"));
        QVERIFY(after.contains("text/html=browser.desktop\n"));
        QVERIFY(after.contains("text/plain=editor.desktop;\n"));

        H::remove(scheme); // nothing left: nothing happens
        // A line break in the program path would start a second Exec key in the desktop entry.
        // Install has to refuse such a path and leave nothing registered.
        QVERIFY(!H::install(scheme, QStringLiteral("Test"), QStringLiteral("/bin/a\nExec=/bin/evil"), {}));
        QVERIFY(!H::isInstalled(scheme));
    }

    // A link opened with xdg-open where no desktop environment runs reaches the registered program,
    // with the link as its own argument. xdg-open reads the Exec line word by word, quotes included.
    void urlSchemeHandlerReachedThroughXdgOpen()
    {
        const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (xdgOpen.isEmpty())
            QSKIP("xdg-open (xdg-utils) is not installed");
        namespace H = Platform::UrlSchemeHandler;
        const QString scheme = QStringLiteral("halvardopen");
        QTemporaryDir dir;
        const QString received = dir.filePath(QStringLiteral("received"));
        const QString program = dir.filePath(QStringLiteral("handler"));
        // The script writes its arguments one per line to a ".part" file and then renames it. The
        // file "received" thus appears only when complete, and its existence is enough for the
        // wait below.
        QVERIFY(writeText(program,
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$(dirname \"$0\")/received\"\n"));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(H::install(scheme, QStringLiteral("Test handler"), program, { QStringLiteral("--url") }));

        // Starts empty instead of from the system environment, so no variable naming a desktop
        // environment leads xdg-open to that desktop's own opener.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        env.insert(QStringLiteral("HOME"), dir.path());
        // The generic route of xdg-open looks up scheme handlers only when a display is named. The
        // handler is a shell script, so no display server has to answer.
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        // HOME points to the temporary folder, so the config and data folders are passed
        // explicitly; otherwise xdg-open would search below that HOME for the registration.
        env.insert(
            QStringLiteral("XDG_CONFIG_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        env.insert(
            QStringLiteral("XDG_DATA_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), dir.filePath(QStringLiteral("none")));
        QProcess open;
        open.setProcessEnvironment(env);
        // The ampersand and the %20 must arrive unchanged, neither split by a shell nor decoded.
        const QString link = QStringLiteral("halvardopen://launch?id=7&x=a%20b");
        open.start(xdgOpen, { link });
        QVERIFY(open.waitForFinished(TestSupport::scaledTimeout(60000)));
        // Comes before the checks that follow, since a failed one leaves the function and would
        // keep the registration.
        H::remove(scheme);
        QCOMPARE(open.exitCode(), 0);
        // The handler may still be running when xdg-open has exited, so its file is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(received), TestSupport::scaledTimeout(60000));
        QCOMPARE(readText(received), QByteArray("--url\n") + link.toUtf8() + '\n');
    }

    // The file manager is asked over the session bus; without one the folder is opened instead.
    void showFileInFileManager()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        QProcess bus;
        // With --nofork the daemon stays the direct child that terminate() reaches at the end. The
        // address it prints is the only way to learn where it listens.
        bus.start(
            daemon, { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
        QVERIFY(bus.waitForStarted(TestSupport::scaledTimeout(30000)));
        QVERIFY(bus.waitForReadyRead(TestSupport::scaledTimeout(5000)));
        const QByteArray address = bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address); // before the first use of the session bus

        UrlSink folders;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &folders, "open");
        // Declared after the sink and therefore destroyed before it, so the handler is unset while
        // its receiver still exists.
        const auto unsetHandler = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("my log.log"));

        // Nobody owns the file manager's name yet: the folder opens.
        std::thread([file] { Platform::showFileInFileManager(file); }).join();
        // The caller was joined while this thread's event loop stood still, so the fallback must
        // return without help from that loop.
        QTRY_COMPARE_WITH_TIMEOUT(folders.urls.size(), 1, TestSupport::scaledTimeout(5000));
        QCOMPARE(folders.urls.first(), QUrl::fromLocalFile(dir.path()));

        FakeFileManager fileManager;
        QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("fm"));
        // The object is registered before the name, so whoever sees the name can already reach the
        // object.
        QVERIFY(service.registerObject(
            QStringLiteral("/org/freedesktop/FileManager1"), &fileManager, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        // Off the main thread, as the console calls it: the fake answers from this thread's loop.
        std::thread caller([file] { Platform::showFileInFileManager(file); });
        // Here the wait comes before the join. Joining first would stop the loop that has to
        // deliver the call to the fake.
        QTRY_COMPARE_WITH_TIMEOUT(fileManager.shown.size(), 1, TestSupport::scaledTimeout(5000));
        caller.join();
        // The URI is fully encoded: the blank in "my log.log" arrives as %20.
        QCOMPARE(fileManager.shown.first(), QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
        // Leaves a late fallback time to show up before the count is checked.
        QTest::qWait(50);
        QCOMPARE(folders.urls.size(), 1); // no fallback this time

        QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
        bus.terminate();
        bus.waitForFinished(TestSupport::scaledTimeout(30000));
    }

    // Install names its desktop file after the scheme, as in halvard-halvardtest.desktop. An
    // association that points to a different file belongs to another program, and remove must
    // leave it alone.
    void removeKeepsAnotherProgramsAssociation()
    {
        namespace H = Platform::UrlSchemeHandler;
        QVERIFY(writeText(H::mimeAppsListPath(), "[Default Applications]\nx-scheme-handler/other=someone.desktop\n"));
        H::remove(QStringLiteral("other"));
        QVERIFY(readText(H::mimeAppsListPath()).contains("x-scheme-handler/other=someone.desktop"));
    }
};

// The Q_OBJECT classes are defined in this source file and not in a header, so the moc output has
// to be included after them.
HALVARD_TEST_MAIN(TestPlatformLayer)
#include "test_platformlayer.moc"
