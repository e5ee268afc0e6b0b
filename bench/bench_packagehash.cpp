// Hashing a 200 MB package through the update program's digest paths, against `openssl dgst
// -sha256` on the same file in the same run (the machine's ceiling). Prints the figures.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

#include "support/testhttpserver.h"
#include "updater/filedownloaderimpl.h"
#include "updater/filesystemutilitiesimpl.h"
#include "updater/hasher.h"

namespace {

constexpr qint64 PackageSize = 200LL * 1024 * 1024;
constexpr int Rounds = 3;

double bestSeconds(const std::function<bool()>& run)
{
    double best = 1e9;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!run()) {
            return -1;
        }
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

void report(const char* name, double seconds, double ceiling)
{
    const double mbPerSecond = double(PackageSize) / (1024.0 * 1024.0) / seconds;
    std::printf("%-44s %8.3f s %9.1f MB/s  ratio %.2f\n", name, seconds, mbPerSecond, ceiling / seconds);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("package.msi"));
    QByteArray block(1 << 20, Qt::Uninitialized);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return 1;
        }
        for (qint64 i = 0; i < PackageSize / block.size(); ++i) {
            for (int j = 0; j < block.size(); j += 64) {
                block[j] = char(i * 7 + j);
            }
            file.write(block);
        }
    }
    QByteArray expected;
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QCryptographicHash reference(QCryptographicHash::Sha256);
        reference.addData(&file);
        expected = reference.result();
    }

    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    const double ceiling = bestSeconds([&] {
        QProcess process;
        process.start(openssl, { QStringLiteral("dgst"), QStringLiteral("-sha256"), path });
        return process.waitForFinished(120000) && process.exitCode() == 0
            && process.readAll().contains(expected.toHex());
    });

    FileSystemUtilitiesImpl utilities;
    const double verify
        = bestSeconds([&] { return utilities.verifyFileHash(path, QCryptographicHash::Sha256, expected); });

    // The downloader's digest path: chunks as the network hands them over.
    const double chunkedHash = bestSeconds([&] {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            return false;
        }
        Hasher hasher(QCryptographicHash::Sha256);
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        qint64 n = 0;
        while ((n = in.read(chunk.data(), chunk.size())) > 0) {
            hasher.addData(chunk.constData(), n);
        }
        return hasher.result() == expected;
    });
    // The same with each chunk also written to the target file, as the downloader does.
    const double chunked = bestSeconds([&] {
        QFile in(path);
        QFile out(dir.filePath(QStringLiteral("copy.msi")));
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            return false;
        }
        Hasher hasher(QCryptographicHash::Sha256);
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        qint64 n = 0;
        while ((n = in.read(chunk.data(), chunk.size())) > 0) {
            hasher.addData(chunk.constData(), n);
            out.write(chunk.constData(), n);
        }
        return hasher.result() == expected;
    });

    const double qtHash = bestSeconds([&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        return hash.result() == expected;
    });

    // The whole download over loopback http with the digest check (network included).
    qputenv("HLVD_DEVELOPER_MODE", "1");
    QByteArray body;
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        body = file.readAll();
    }
    TestSupport::TestHttpServer server;
    server.setHandler([&body](const TestSupport::HttpRequest&) { return TestSupport::HttpResponse { 200, {}, body }; });
    server.listen();
    const double download = bestSeconds([&] {
        FileDownloaderImpl downloader;
        downloader.setHashCheckEnabled(true);
        downloader.setExpectedHash(QCryptographicHash::Sha256, expected);
        QSignalSpy finished(&downloader, &FileDownloader::finished);
        if (!downloader.start(
                server.url(QStringLiteral("/package.msi")), dir.filePath(QStringLiteral("download.msi")))) {
            return false;
        }
        return QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000);
    });

    std::printf("SHA-256 of a %lld MB package (best of %d)\n", PackageSize / (1024 * 1024), Rounds);
    report("openssl dgst -sha256 (ceiling)", ceiling, ceiling);
    report("FileSystemUtilities::verifyFileHash", verify, ceiling);
    report("download digest (64 KiB chunks)", chunkedHash, ceiling);
    report("download digest and file write (64 KiB)", chunked, ceiling);
    report("QCryptographicHash (for comparison)", qtHash, ceiling);
    report("loopback download with check (network too)", download, ceiling);
    return 0;
}
