/*
 * Prepares crash dumps for this run and sends those left from earlier ones. setup() opens and
 * tidies the store, fills a DumpPlan with everything the writer needs, installs the writer and may
 * then start one low-priority upload thread. That thread is held in a global, so that the exit
 * routine can wait for it.
 */
#include "crashhandler/crashhandler.h"

#include "crashhandler/dumpfile.h"
#include "crashhandler/dumpstore.h"
#include "crashhandler/dumpuploader.h"
#include "crashhandler/dumpwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QThread>
#include <QUrl>
#include <QUuid>

Q_LOGGING_CATEGORY(lcCrashHandler, "CrashHandler")

namespace CrashHandler {

namespace {

constexpr int kUploadTimeoutMs = 30000;
QThread* g_uploadThread = nullptr;

// At exit the uploads get a bounded time to end; a thread still running is left to the process's end.
void waitForUploads()
{
    // The wait lasts at most 30000 + 5000 ms, that is 35 seconds. The thread object is deleted
    // only after a successful wait, because destroying a running QThread aborts the process.
    if (g_uploadThread && g_uploadThread->wait(QDeadlineTimer(kUploadTimeoutMs + 5000))) {
        delete g_uploadThread;
        g_uploadThread = nullptr;
    }
}

// Makes a name usable as part of a file name: "logs/app.log" becomes "logs_app.log". The unsigned
// cast matters where char is signed: the bytes of UTF-8 letters would be negative there and be
// taken for control characters.
std::string attachmentName(const std::string& name)
{
    std::string clean = name;
    for (char& c : clean)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    // Beside "<id>.dmp", an attachment must not take the dump's own names.
    if (clean.empty() || clean == "dmp" || clean == "dmp.partial")
        clean = "attachment-" + clean;
    return clean;
}

std::string metadataBlock(const Config& config, const std::map<std::string, std::string>& annotations)
{
    QByteArray block = "HLVD-DUMP 1\n";
    block += metadataLine("version", QByteArray::fromStdString(config.version));
    block += metadataLine("hostName", QByteArray::fromStdString(config.hostName));
    for (const auto& [key, value] : annotations) {
        // A line break inside a key would start a new line in the block, and "=" would blur where
        // the key ends: "a=b" is written as "annotation.a_b".
        QByteArray cleanKey = QByteArray::fromStdString(key);
        cleanKey.replace('=', '_').replace('\n', '_').replace('\r', '_');
        block += metadataLine("annotation." + cleanKey, QByteArray::fromStdString(value));
    }
    return block.toStdString();
}

void startUploads(const QString& folder, const QUrl& url, const QList<DumpStore::Dump>& dumps)
{
    // Everything is captured by value because setup() returns while the thread runs. The uploader
    // is created inside the lambda and so lives on the upload thread.
    auto* thread = QThread::create([folder, url, dumps] { DumpUploader(folder, url, kUploadTimeoutMs).run(dumps); });
    thread->setObjectName(QStringLiteral("CrashDumpUpload"));
    g_uploadThread = thread;
    // Runs when the application object is destroyed, which is why setup() demands one before it
    // starts uploads.
    qAddPostRoutine(waitForUploads);
    thread->start(QThread::LowPriority);
}

} // namespace

bool setup(const Config& config, const std::map<std::string, std::string>& attachments,
           const std::map<std::string, std::string>& annotations)
{
    const QString folder = QDir::fromNativeSeparators(QString::fromStdWString(config.dumpFolder)) + QStringLiteral("/crashes");
    DumpStore store(folder);
    // An empty setting would turn into "/crashes" at the root; testing it first keeps open() from
    // being called on that path.
    if (config.dumpFolder.empty() || !store.open()) {
        qCCritical(lcCrashHandler) << "setup: the dump folder cannot be created:" << folder;
        return false;
    }
    // Taken before the writer is installed, so the list cannot hold a dump of this run.
    const QList<DumpStore::Dump> toSend = store.tidy();
    const int pending = int(toSend.size());

    DumpPlan plan;
    // Made absolute now, so that a later change of the working directory does not move the dumps.
    plan.crashFolder = QDir(folder).absolutePath().toStdString();
    plan.dumpId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    plan.metadata = metadataBlock(config, annotations);
    // The map goes from name to path, but the plan stores the path first.
    for (const auto& [name, path] : attachments)
        plan.attachments.emplace_back(path, attachmentName(name));
    if (!installDumpWriter(plan)) {
        qCCritical(lcCrashHandler) << "setup: the crash handlers cannot be installed";
        return false;
    }

    const QUrl url(QString::fromStdString(config.uploadUrl), QUrl::StrictMode);
    // Without a usable address setup still succeeds: dumps are written and stay in the folder, and
    // the log shows "(none)".
    const bool sendable = url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    qCInfo(lcCrashHandler).nospace() << "setup: dumps in " << folder << ", pending=" << pending << ", upload to "
                                     << (sendable ? DumpUploader::addressForLog(url) : QStringLiteral("(none)"));
    if (pending > 0 && sendable && QCoreApplication::instance())
        startUploads(folder, url, toSend);
    return true;
}

} // namespace CrashHandler
