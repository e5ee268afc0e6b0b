// Hashing a 200 MB package through the update program's digest paths, against `openssl dgst
// -sha256` on the same file in the same run (the machine's ceiling). Side by side as whole processes,
// start to exit, in alternating rounds: the update program's file check in a process of its own
// against openssl's (bench/packagedigest.cpp). Then, in this process, the digest paths one by one. The last line is "RESULT ...".
#include "benchstats.h"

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

// Must stay a whole multiple of the 1 MiB block in main: the write loop divides by the block size
// and would drop any remainder, while report() would still count it as hashed.
constexpr qint64 PackageSize = 200LL * 1024 * 1024;
constexpr int Rounds = 3;
constexpr int ProcessRounds = 5;

// Seconds from start to exit of a program that must succeed, or -1.
double processSeconds(const QString& program, const QStringList& arguments, const QByteArray& expectedOutput = {})
{
    // The clock starts before the QProcess is built, so process creation, loading and exit all
    // count. A crash, a non-zero exit code, 120 seconds without finishing or output lacking
    // expectedOutput gives -1.
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, arguments);
    const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0 && process.readAllStandardOutput().contains(expectedOutput);
    return ok ? double(timer.nsecsElapsed()) / 1e9 : -1;
}

// Runs the case three times and keeps the fastest, since noise from the machine only adds time:
// 0.52, 0.47 and 0.49 s give 0.47. One failing run makes the whole result -1, so a wrong digest
// never yields a speed.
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

// The ratio is openssl's time over this one's, so above 1 means faster than openssl. With a
// ceiling of 0.40 s, a case taking 0.50 s prints 400.0 MB/s and ratio 0.80.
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
        // The inner scope destroys the QFile, which flushes and closes it, before anything reads
        // the package back.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return 1;
        }
        for (qint64 i = 0; i < PackageSize / block.size(); ++i) {
            for (int j = 0; j < block.size(); j += 64) {
                // Sets one byte in 64 and leaves the rest as allocated. The first byte of block i
                // is i * 7 modulo 256, which differs for all 200 blocks, so no two blocks are
                // equal.
                block[j] = char(i * 7 + j);
            }
            file.write(block);
        }
    }
    QByteArray expected;
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // The digest is taken from the finished file because the block's contents aren't fixed in
        // advance. Every later check compares with this value.
        QCryptographicHash reference(QCryptographicHash::Sha256);
        reference.addData(&file);
        expected = reference.result();
    }

    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    // Whole processes, alternating which goes first; the first round warms the page cache and is left out.
    std::vector<double> opensslProcess, digestProcess, processRatio;
    // Six rounds run and rounds 1 to 5 are kept. Odd rounds start with the digest program and even
    // ones with openssl, so neither always gains from running second.
    for (int round = 0; round < ProcessRounds + 1; ++round) {
        const auto runOpenssl = [&] {
            // toHex() gives lower-case digits, the form openssl prints, so a plain substring
            // search finds the digest in its output line.
            return processSeconds(openssl, { QStringLiteral("dgst"), QStringLiteral("-sha256"), path }, expected.toHex());
        };
        const auto runDigest = [&] {
            // The expected digest goes in as an argument and no output is asked for, so this run
            // is judged by its exit status alone.
            return processSeconds(QStringLiteral(PACKAGE_DIGEST_PROGRAM), { path, QString::fromLatin1(expected.toHex()) });
        };
        double theirs = 0, ours = 0;
        if (round % 2 == 0) {
            theirs = runOpenssl();
            ours = runDigest();
        } else {
            ours = runDigest();
            theirs = runOpenssl();
        }
        if (theirs < 0 || ours < 0) {
            std::printf("RESULT error=digest_process_failed\n");
            return 1;
        }
        if (round == 0)
            continue;
        opensslProcess.push_back(theirs);
        digestProcess.push_back(ours);
        // The ratio is taken within a round, where both programs ran under much the same load. Its
        // median can therefore differ from the ratio of the two median times.
        processRatio.push_back(theirs / ours);
    }
    // This time includes starting the openssl process, while the cases below run inside this
    // process and have no such cost.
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
        // A new Hasher for each run, because setup and the final result() belong to the measured
        // time. 200 MiB in 64 KiB pieces makes 3200 addData calls.
        Hasher hasher(QCryptographicHash::Sha256);
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        qint64 n = 0;
        // Ends on 0 at the end of the file and on -1 for a read error. After an error the digest
        // covers too little data, so the comparison below fails the run.
        while ((n = in.read(chunk.data(), chunk.size())) > 0) {
            hasher.addData(chunk.constData(), n);
        }
        return hasher.result() == expected;
    });
    // The same with each chunk also written to the target file, as the downloader does.
    const double chunked = bestSeconds([&] {
        QFile in(path);
        // Truncate makes every round write a new full copy instead of overwriting the previous
        // one. The file closes as the lambda returns, before bestSeconds reads its clock, so the
        // final flush is timed too.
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
    // The package is loaded once, outside the timed part, so serving it needs no disk read. The
    // handler holds body by reference, so body is declared before the server and outlives it.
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
        // The spy is attached before start() so that no finished signal can be missed.
        QSignalSpy finished(&downloader, &FileDownloader::finished);
        if (!downloader.start(
                server.url(QStringLiteral("/package.msi")), dir.filePath(QStringLiteral("download.msi")))) {
            return false;
        }
        // qWaitFor keeps processing this thread's events while it waits. If no signal comes within
        // 120 seconds it returns false and the case reports -1.
        return QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000);
    });

    std::printf("SHA-256 of a %lld MB package (best of %d)\n", PackageSize / (1024 * 1024), Rounds);
    report("openssl dgst -sha256 (ceiling)", ceiling, ceiling);
    report("FileSystemUtilities::verifyFileHash", verify, ceiling);
    report("download digest (64 KiB chunks)", chunkedHash, ceiling);
    report("download digest and file write (64 KiB)", chunked, ceiling);
    report("QCryptographicHash (for comparison)", qtHash, ceiling);
    report("loopback download with check (network too)", download, ceiling);

    std::printf("whole processes, start to exit, %d alternating rounds (after one warm-up):\n", ProcessRounds);
    BenchStats::print("  openssl dgst -sha256 (s)", opensslProcess, "s");
    BenchStats::print("  update program's file check as a process (s)", digestProcess, "s");
    BenchStats::print("  ratio openssl / update program (1 = as fast)", processRatio, "");
    // Dereferencing the result needs a non-empty vector. That holds here because a failed process
    // run has already left main, so each vector has ProcessRounds entries.
    const auto minOf = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    const auto maxOf = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    const double mb = double(PackageSize) / (1024.0 * 1024.0);
    // One line of key=value pairs for scripts to read. The throughputs come from the median times:
    // 200 MB at a median of 0.50 s gives digest_mb_per_s=400.
    std::printf("RESULT digest_process_s=%.3f digest_process_s_min=%.3f digest_process_s_max=%.3f openssl_process_s=%.3f "
                "openssl_process_s_min=%.3f openssl_process_s_max=%.3f ratio=%.3f ratio_min=%.3f ratio_max=%.3f "
                "digest_mb_per_s=%.0f openssl_mb_per_s=%.0f package_mb=%.0f\n",
        BenchStats::median(digestProcess), minOf(digestProcess), maxOf(digestProcess),
        BenchStats::median(opensslProcess), minOf(opensslProcess), maxOf(opensslProcess),
        BenchStats::median(processRatio), minOf(processRatio), maxOf(processRatio),
        mb / BenchStats::median(digestProcess), mb / BenchStats::median(opensslProcess), mb);
    return 0;
}
