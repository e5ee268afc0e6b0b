#include "app/logging.h"

#include "app/applicationservices.h"
#include "app/appsettings.h"
#include "app/platformutils.h"
#include "app/winutils.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <memory>

#include <ctime>
#include <unistd.h>

namespace Logging {

namespace {

// The current log file belongs to the main thread: it is replaced, written and closed there only.
// Other threads never see it; they hand their lines over through the application object.
std::unique_ptr<QFile> g_logFile;

// Read by the handler on every thread.
std::atomic<RemoteRecordSink*> g_remoteSink{nullptr};

void writeToLogFile(const QString& line)
{
    if (!g_logFile || !g_logFile->isWritable())
        return;
    QByteArray bytes = line.toUtf8();
    bytes.append("\r\n", 2);
    g_logFile->write(bytes);
    g_logFile->flush();
}

void deliverRemoteRecord(const QJsonObject& record)
{
    if (RemoteRecordSink* sink = g_remoteSink.load(std::memory_order_acquire))
        sink->feed(record);
}

// The debugger output of the console: standard error, one write per line so that lines of
// different threads do not interleave.
void writeDebugOutput(const QString& line)
{
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, size_t(left));
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

} // namespace

QString severityText(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return QStringLiteral("Debug");
    case QtWarningMsg: return QStringLiteral("Warning");
    case QtCriticalMsg: return QStringLiteral("Critical");
    case QtFatalMsg: return QStringLiteral("Fatal");
    case QtInfoMsg: return QStringLiteral("Info");
    }
    return QString();
}

QString utcTimestamp(const QDateTime& utcTime)
{
    const qint64 ms = utcTime.toMSecsSinceEpoch();
    const std::time_t seconds = std::time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm parts{};
    if (!::gmtime_r(&seconds, &parts))
        return utcTime.toUTC().toString(Qt::ISODateWithMs);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, int(ms - qint64(seconds) * 1000));
    return QString::fromLatin1(text);
}

QString formatLine(const QDateTime& utcTime, const QString& severity, const QString& category, const QString& text)
{
    // One pass: a "%1" inside the text stays as it is.
    return QStringLiteral("[%1][%2][%3]: %4").arg(utcTimestamp(utcTime), severity, category, text);
}

QJsonObject buildRemoteRecord(const QString& severity, const QString& category, const QString& text,
                              const Attributes& attributes, qint64 timestampMs)
{
    QJsonObject record;
    record.insert(QStringLiteral("Severity"), severity);
    record.insert(QStringLiteral("Category"), category);
    record.insert(QStringLiteral("Message"), text);
    for (const auto& [key, value] : attributes)
        record.insert(key, value);
    record.insert(Attr::Timestamp, QString::number(timestampMs));
    return record;
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    try {
        const QString severity = severityText(type);
        auto [text, attributes] = extractAttributes(message);
        const QString category = context.category ? QString::fromLatin1(context.category) : QStringLiteral("default");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QCoreApplication* app = QCoreApplication::instance();

        if (!text.isEmpty()) {
            const QString line = formatLine(now, severity, category, text);
            writeDebugOutput(line);
            // Direct on the main thread, queued from the others.
            if (app)
                QMetaObject::invokeMethod(app, [line] { writeToLogFile(line); });
        }
        if (g_remoteSink.load(std::memory_order_acquire) && app) {
            QJsonObject record = buildRemoteRecord(severity, category, text, attributes, now.toMSecsSinceEpoch());
            QMetaObject::invokeMethod(app, [record = std::move(record)] { deliverRemoteRecord(record); });
        }
    } catch (...) {
        // A message that cannot be handled is dropped; logging never ends the program.
    }
}

QString logFileName(const QDateTime& utcStartTime)
{
    static const QRegularExpression separators(QStringLiteral("[:\\.]"));
    return QStringLiteral("hlvd-%1.log").arg(utcTimestamp(utcStartTime).replace(separators, QStringLiteral("-")));
}

bool deleteOldLogFiles(const QDir& folder)
{
    bool allDeleted = true;
    QDirIterator it(folder.absolutePath(), QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".log"), Qt::CaseInsensitive))
            continue;
        if (!QFile::remove(path)) {
            qDebug() << "Failed to delete:" << path;
            allDeleted = false;
        }
    }
    return allDeleted;
}

void pruneLogFiles(const QDir& folder, int keep, const QString& currentPath)
{
    // Our names sort by their start time.
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("hlvd-*.log")}, QDir::Files, QDir::Name | QDir::Reversed);
    int kept = currentPath.isEmpty() ? 0 : 1;
    for (const QFileInfo& file : files) {
        if (file.absoluteFilePath() == QFileInfo(currentPath).absoluteFilePath())
            continue;
        if (kept < keep) {
            ++kept;
            continue;
        }
        if (!QFile::remove(file.absoluteFilePath()))
            qDebug() << "Failed to delete:" << file.absoluteFilePath();
    }
}

void initLogFile(ApplicationServices& services)
{
    qDebug() << "Initializing log file";
    const QDir folder(services.dataPath + QStringLiteral("/Logs"));
    if (!folder.exists()) {
        qDebug() << "Log folder doesn't exist, creating it";
        if (services.dataPath.isEmpty() || !QDir().mkpath(folder.absolutePath())) {
            qWarning() << "Log folder cannot be created";
            return;
        }
    }

    if (services.settings && services.settings->cleanupStatus.value() != 2)
        services.settings->cleanupStatus.setValue(deleteOldLogFiles(folder) ? 2 : -1);

    const CompressionResult compression = WinUtils::compressFolder(folder.absolutePath());
    if (compression != CompressionResult::Ok && compression != CompressionResult::AlreadyCompressed) {
        qWarning().nospace().noquote() << "Can't enable file system compression for the log storage folder: result="
                                       << WinUtils::compressionResultName(compression);
    }

    const QString path = folder.absolutePath() + QLatin1Char('/') + logFileName(QDateTime::currentDateTimeUtc());
    qDebug() << "Opening log file:" << path;
    g_logFile = std::make_unique<QFile>(path);
    if (!g_logFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "Cannot open log file, error:" << g_logFile->errorString();
        g_logFile.reset();
        return;
    }
    services.logFilePath = path;
    pruneLogFiles(folder, kKeptLogFiles, path);
}

QString currentLogFilePath()
{
    return g_logFile ? g_logFile->fileName() : QString();
}

void exportLogFile()
{
    qDebug() << "Log file export started";
    if (!g_logFile) {
        qWarning() << "Log file export failed: not initialized";
        return;
    }
    const QString proposed = QFileInfo(g_logFile->fileName()).fileName();
    const QString target = QDir::toNativeSeparators(QFileDialog::getSaveFileName(nullptr, QString(), proposed));
    if (target.isEmpty()) {
        qWarning() << "Log file export canceled";
        return;
    }
    qInfo().nospace().noquote() << "Exporting logs: saveFilePath=" << target;
    if (!g_logFile->flush())
        qWarning() << "Log file export: failed to flush logFile";

    // QFile::copy never overwrites; it closes the source once it starts copying.
    const bool copied = g_logFile->copy(target);
    if (!g_logFile->isOpen() && !g_logFile->open(QIODevice::WriteOnly | QIODevice::Append))
        qWarning() << "Could not re-open log file after copy, error:" << g_logFile->errorString();
    if (!copied) {
        qWarning() << "Log file export failed: can't copy to target path";
        return;
    }
    qDebug().nospace().noquote() << "Log file export succeeded, opening containing directory: saveFileDir="
                                 << QDir::toNativeSeparators(QFileInfo(target).absolutePath());
    Utils::Platform::revealFileInFileExplorer(target);
}

void setRemoteRecordSink(RemoteRecordSink* sink)
{
    g_remoteSink.store(sink, std::memory_order_release);
}

RemoteRecordSink* remoteRecordSink()
{
    return g_remoteSink.load(std::memory_order_acquire);
}

} // namespace Logging
