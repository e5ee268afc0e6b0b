/*
 * Turns each Qt message into one line for standard error and the log file and, when a sink is set,
 * into a JSON record. messageHandler may run on any thread; it hands file lines and records to the
 * application object's thread, so the file needs no lock. initLogFile prepares the folder, opens a
 * new file and prunes older ones; before that, lines reach standard error only. exportLogFile
 * copies the live file to a place the user picks and then resumes logging to it.
 */
#include "app/logging.h"

#include "app/applicationservices.h"
#include "app/appsettings.h"
#include "app/platformutils.h"
#include "app/winutils.h"
#include "platform/fileinuse.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <memory>

#include <sys/uio.h>
#include <unistd.h>

namespace Logging {

namespace {

// The current log file belongs to the main thread: it is replaced, written and closed there only.
// Other threads never see it; they hand their lines over through the application object.
std::unique_ptr<QFile> g_logFile;

// Read by the handler on every thread.
std::atomic<RemoteRecordSink*> g_remoteSink { nullptr };

// Lines are dropped silently while no file is open, which covers the time before initLogFile and a
// failed opening.
void writeToLogFile(const QByteArray& line)
{
    if (!g_logFile || !g_logFile->isWritable())
        return;
    g_logFile->write(line);
    g_logFile->write("\r\n", 2);
    // Hands each line to the system at once, so it is not lost if the process crashes right after.
    g_logFile->flush();
}

void deliverRemoteRecord(const QJsonObject& record)
{
    // Loaded again at delivery: a record queued before the sink was removed is dropped instead of
    // reaching the old sink.
    if (RemoteRecordSink* sink = g_remoteSink.load(std::memory_order_acquire))
        sink->feed(record);
}

// The debugger output of the console: standard error, one write per line so that lines of
// different threads do not interleave.
void writeDebugOutput(const QByteArray& line)
{
    iovec parts[2] = { { const_cast<char*>(line.constData()), size_t(line.size()) }, { const_cast<char*>("\n"), 1 } };
    // A short write is left as it is: the debugger output is best effort.
    [[maybe_unused]] const ssize_t written = ::writev(STDERR_FILENO, parts, 2);
}

// Fills the field from the right and moves the pointer behind it: 7 with width 2 gives "07".
// Digits beyond the width are cut off, and the value must not be negative.
void appendDigits(char*& out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    out += width;
}

// "2024-05-06T07:08:09.123Z": every line carries one, so no formatting machinery here.
void appendUtcTimestamp(QByteArray& out, qint64 msecsSinceEpoch)
{
    qint64 seconds = msecsSinceEpoch / 1000;
    int millis = int(msecsSinceEpoch % 1000);
    // Division truncates towards zero, so times before 1970 need a correction: -1 ms gives second
    // 0 and -1 ms, which becomes second -1 and 999 ms. The same is done for days below, ending at
    // 1969-12-31T23:59:59.999Z.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    qint64 days = seconds / 86400;
    qint64 secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    const qint64 z = days + 719468;
    // Years are counted from 1 March, which puts the leap day last, in eras of 400 years or 146097
    // days. For 1970-01-01, z is 719468, the era 4, the day of the era 135080, the year of the era
    // 369 and the day of the year 306.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months since March: day 306 gives 10, so January, day 1. January and February belong to the
    // next civil year, hence 369 + 1600 + 1 = 1970.
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));

    // Exactly the 24 characters of the timestamp, without a terminator; the length is taken from
    // the pointer.
    char buffer[24];
    char* p = buffer;
    appendDigits(p, year, 4);
    *p++ = '-';
    appendDigits(p, month, 2);
    *p++ = '-';
    appendDigits(p, day, 2);
    *p++ = 'T';
    appendDigits(p, int(secondOfDay / 3600), 2);
    *p++ = ':';
    appendDigits(p, int(secondOfDay / 60 % 60), 2);
    *p++ = ':';
    appendDigits(p, int(secondOfDay % 60), 2);
    *p++ = '.';
    appendDigits(p, millis, 3);
    *p++ = 'Z';
    out.append(buffer, p - buffer);
}

const char* severityLatin1(QtMsgType type)
{
    // Has no default, so that a compiler can warn about an unhandled type; such a value gives an
    // empty text.
    switch (type) {
    case QtDebugMsg: return "Debug";
    case QtWarningMsg: return "Warning";
    case QtCriticalMsg: return "Critical";
    case QtFatalMsg: return "Fatal";
    case QtInfoMsg: return "Info";
    }
    return "";
}

void appendLatin1(QByteArray& out, const char* text)
{
    // Nothing is appended until the scan ends, so the first non-ASCII byte can still switch the
    // whole text to conversion without doubling its start.
    for (const char* c = text; *c; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80) {
            out.append(QString::fromLatin1(text).toUtf8());
            return;
        }
    }
    out.append(text);
}

} // namespace

QString severityText(QtMsgType type)
{
    return QString::fromLatin1(severityLatin1(type));
}

QString utcTimestamp(const QDateTime& time)
{
    QByteArray text;
    appendUtcTimestamp(text, time.toMSecsSinceEpoch());
    return QString::fromLatin1(text);
}

QByteArray formatLine(qint64 msecsSinceEpoch, QtMsgType type, const char* category, const QString& text)
{
    // Appended part by part, not substituted: a "%1" inside the text stays as it is.
    QByteArray line;
    // A UTF-16 unit takes at most three bytes in UTF-8, so the text itself does not force the
    // buffer to grow.
    line.reserve(48 + text.size() * 3);
    line.append('[');
    appendUtcTimestamp(line, msecsSinceEpoch);
    line.append("][", 2);
    line.append(severityLatin1(type));
    line.append("][", 2);
    appendLatin1(line, category ? category : "default");
    line.append("]: ", 3);
    line.append(text.toUtf8());
    return line;
}

QJsonObject buildRemoteRecord(const QString& severity, const QString& category, const QString& text,
    const Attributes& attributes, qint64 timestampMs)
{
    QJsonObject record;
    record.insert(QStringLiteral("Severity"), severity);
    record.insert(QStringLiteral("Category"), category);
    record.insert(QStringLiteral("Message"), text);
    // An attribute with the key of an earlier field replaces that field. The timestamp is inserted
    // last, so no attribute can replace it.
    for (const auto& [key, value] : attributes)
        record.insert(key, value);
    record.insert(Attr::Timestamp, QString::number(timestampMs));
    return record;
}

// Standard error is written directly on the calling thread and needs no application object; the
// file and the sink do, so without one they get nothing.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    try {
        const auto [text, attributes] = extractAttributes(message);
        // Taken once, so that the line and the remote record carry the same time.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QCoreApplication* app = QCoreApplication::instance();

        // A message without text writes no line, but its attributes still go out in the remote
        // record.
        if (!text.isEmpty()) {
            QByteArray line = formatLine(now, type, context.category, text);
            writeDebugOutput(line);
            // The file belongs to the main thread: written at once there, queued from the others.
            if (app && app->thread() == QThread::currentThread())
                writeToLogFile(line);
            else if (app)
                QMetaObject::invokeMethod(
                    app, [line = std::move(line)] { writeToLogFile(line); }, Qt::QueuedConnection);
        }
        // Only saves building a record nobody wants; deliverRemoteRecord makes the deciding check.
        if (app && g_remoteSink.load(std::memory_order_acquire)) {
            const QString category = QString::fromLatin1(context.category ? context.category : "default");
            QJsonObject record = buildRemoteRecord(severityText(type), category, text, attributes, now);
            // With the default connection type this runs at once on the application's thread and
            // is queued from the others, so the sink is fed on that one thread.
            QMetaObject::invokeMethod(app, [record = std::move(record)] { deliverRemoteRecord(record); });
        }
    } catch (...) {
        // A message that cannot be handled is dropped; logging never ends the program.
    }
}

QString logFileName(const QDateTime& utcStartTime)
{
    static const QRegularExpression separators(QStringLiteral("[:\\.]"));
    // Gives names such as "hlvd-2024-05-06T07-08-09-123Z.log". The fixed-width fields make the
    // order of names the order of time, which pruneLogFiles relies on.
    return QStringLiteral("hlvd-%1.log").arg(utcTimestamp(utcStartTime).replace(separators, QStringLiteral("-")));
}

// Takes every ".log" file in the folder, whatever its prefix. A file in use is skipped and does
// not count as a failure.
bool deleteOldLogFiles(const QDir& folder)
{
    bool allDeleted = true;
    QDirIterator it(folder.absolutePath(), QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".log"), Qt::CaseInsensitive))
            continue;
        const Platform::RemoveResult removed = Platform::removeUnlessInUse(path);
        if (removed == Platform::RemoveResult::InUse)
            continue; // another console's live log
        if (removed != Platform::RemoveResult::Removed) {
            qDebug() << "Failed to delete:" << path;
            allDeleted = false;
        }
    }
    return allDeleted;
}

void pruneLogFiles(const QDir& folder, int keep, const QString& currentPath)
{
    // Our names sort by their start time.
    const QFileInfoList files
        = folder.entryInfoList({ QStringLiteral("hlvd-*.log") }, QDir::Files, QDir::Name | QDir::Reversed);
    // The current file takes one of the places: with keep at 3, it and the two newest others stay.
    // Files in use beyond the limit stay too, so the folder can hold more than that.
    int kept = currentPath.isEmpty() ? 0 : 1;
    for (const QFileInfo& file : files) {
        if (file.absoluteFilePath() == QFileInfo(currentPath).absoluteFilePath())
            continue;
        if (kept < keep) {
            ++kept;
            continue;
        }
        // A console that still runs keeps its log, however many have started since.
        const Platform::RemoveResult removed = Platform::removeUnlessInUse(file.absoluteFilePath());
        if (removed == Platform::RemoveResult::Failed)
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

    // A stored 2 means the cleanup is done and is skipped; -1 lets the next call try again. It
    // must come before the new file is opened, because it would delete that one as well while it
    // is not yet marked.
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
        // An empty pointer is what the other functions take as "no log file"; logging goes on to
        // standard error.
        g_logFile.reset();
        return;
    }
    // Marked as soon as it is open, so that another console pruning the same folder leaves it
    // alone.
    if (!Platform::markInUse(g_logFile->handle()))
        qWarning() << "Cannot mark the log file in use";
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
    // Pushes out buffered lines so that the copy is complete.
    if (!g_logFile->flush())
        qWarning() << "Log file export: failed to flush logFile";

    // QFile::copy never overwrites; it closes the source once it starts copying.
    const bool copied = g_logFile->copy(target);
    // Opened for appending, since truncating would erase the log just exported. The new handle has
    // to be marked in use again.
    if (!g_logFile->isOpen()) {
        if (!g_logFile->open(QIODevice::WriteOnly | QIODevice::Append))
            qWarning() << "Could not re-open log file after copy, error:" << g_logFile->errorString();
        else
            Platform::markInUse(g_logFile->handle());
    }
    // Looked at only after the file is open again, so a failed copy, for instance onto an existing
    // target, does not stop logging.
    if (!copied) {
        qWarning() << "Log file export failed: can't copy to target path";
        return;
    }
    qDebug().nospace().noquote() << "Log file export succeeded, opening containing directory: saveFileDir="
                                 << QDir::toNativeSeparators(QFileInfo(target).absolutePath());
    Utils::Platform::revealFileInFileExplorer(target);
}

// The sink is not owned and must outlive its use. Records are fed on the application's thread, so
// setting null there before destroying the sink makes sure none is being delivered. Release here
// pairs with acquire in the readers, which therefore see a fully built sink.
void setRemoteRecordSink(RemoteRecordSink* sink)
{
    g_remoteSink.store(sink, std::memory_order_release);
}

RemoteRecordSink* remoteRecordSink()
{
    return g_remoteSink.load(std::memory_order_acquire);
}

} // namespace Logging
