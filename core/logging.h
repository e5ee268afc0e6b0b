#pragma once

#include "core/logattributes.h"

#include <QDateTime>
#include <QDir>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <chrono>

class AppSettings;

namespace Logging {
class RateLimiter;
}

// The console's log: one message handler for every Qt message, the log file, and the hand-off of
// every message as a record to the remote logger.
class QWidget;

namespace Logging {

// Receives the remote records, one per message, on the main thread.
class RemoteRecordSink
{
public:
    virtual ~RemoteRecordSink() = default;
    virtual void feed(const QJsonObject& record) = 0;
};

// Installed with qInstallMessageHandler; may run on any thread.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
// The pages' console messages (the engine's "js" category, from every frame) that one interval
// writes; the rest are counted, and the count is logged when the interval ends.
constexpr int kPageMessageLines = 50;
constexpr qint64 kPageMessageBytes = qint64(256) << 10;
// Their rate limit; created with the first message, on the main thread (null on another thread).
RateLimiter* pageMessageLimiter();

// A message as the handler writes it: its attributes taken out, its text bounded (a page's console
// message as a page's piece, masked whole and then cut) and masked, each attribute masked.
struct PreparedLine
{
    QString text;
    Attributes attributes;
};
PreparedLine prepareLine(const QString& message, const char* category);
// prepareLine in its two steps, for a page's log, whose budget decides between them whether the line is written:
// the line read, nothing masked yet, and then masked. The text is cut to what the log reads of a page's text
// (pageTextRead): a console message (category "js") to be written as one piece, any other line as a whole, as a
// piece is cut. The attributes are the writer's own list.
struct PageLineRead
{
    QString text;
    Attributes attributes;
    qsizetype cutBefore = 0; // the characters cut off the end of the text
    bool consoleMessage = false;
};
PageLineRead readPageLine(const QString& text, Attributes attributes, const char* category);
PreparedLine maskPageLine(PageLineRead line);
// Logs a prepared line under the category, through Qt's message handling: the handler writes what was
// prepared as it stands instead of masking it again. Any other message handler receives the masked
// text, its attributes appended as markers.
void logPrepared(QtMsgType type, const char* category, const PreparedLine& line);
// How many lines the handler's preparation masked on this thread: each line is masked once on its way
// to the file (the benches and tests read it).
quint64 linesMaskedOnThisThread();
// The masking as the log calls it, for a line, an attribute or a page's piece; and what it handed to the
// masking on this thread, in texts and their characters (the tests read it).
QString maskForLog(const QString& text);
struct MaskedTexts
{
    quint64 texts = 0;
    quint64 characters = 0;
};
MaskedTexts maskedOnThisThread();

// The parts of the handler, for its users and tests.
QString severityText(QtMsgType type);
// "[time][severity][category]: text" in UTF-8, without line end. Each line break inside the text (CR LF
// as one) is written as CR LF and a tab, so that the lines after the first read as its continuation;
// breaks at the end of the text are left out. Every other control character but tab is written as \xHH
// (LogText).
QByteArray formatLine(qint64 msecsSinceEpoch, QtMsgType type, const char* category, const QString& text);
QJsonObject buildRemoteRecord(const QString& severity, const QString& category, const QString& text,
    const Attributes& attributes, qint64 timestampMs);
// "2024-05-06T07:08:09.123Z"
QString utcTimestamp(const QDateTime& utcTime);
// "hlvd-2024-05-06T07-08-09-123Z.log"
QString logFileName(const QDateTime& utcStartTime);

// Opens this run's log file in dataPath/Logs and returns its path, empty when none could be opened.
// With settings, the old log files are cleaned up once (their cleanup status).
QString initLogFile(const QString& dataPath, AppSettings* settings);
// Once this start is known to be the console: keeps the newest files of the log folder, this one
// among them, and deletes the older ones (pruneLogFiles). A start that only hands its command line
// to the running console does not, so that it takes none of the kept places of consoles' logs.
void pruneLogFolder();
// A start that only hands its command line over moves its log file, lines still to come included,
// into a folder of its own beside the consoles' logs, which keeps the newest few. Returns the
// current path (unchanged when the file cannot be moved). Main thread.
QString keepLogFileApart();
constexpr const char* kHandOverLogFolder = "HandOver";
constexpr qint64 kHandOverLogCeiling = qint64(8) << 20;
bool deleteOldLogFiles(const QDir& folder);
// Keeps the newest log files of this program in the folder, at most keep of them and at most maxBytes
// together, and deletes the older ones. The current file and files that another console still
// writes are never deleted.
void pruneLogFiles(const QDir& folder, int keep, const QString& currentPath, qint64 maxBytes);
constexpr int kKeptLogFiles = 10;
constexpr qint64 kLogFolderCeiling = qint64(100) << 20;
// Writes the lines that wait for the writer thread now; false when the file write failed.
bool flushLogFile();
// A log file that reaches this size, less a small reserve, while the console runs takes no more lines
// after one that says so, but the console's own warnings and errors, until the reserve is used up;
// the next start opens a new file as always. The folder's ceiling unless set (tests set less).
void setLogFileSizeLimit(qint64 bytes);
// Lets SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT write the waiting lines before the process
// ends, then hands the signal to the handler that was there before (a crash handler then finds
// the log complete). initLogFile installs them; call it again after installing another handler
// for these signals, so that ours runs first. SIGTERM and SIGINT drain too while nobody else
// handles them.
void installFatalSignalHandlers();
// How long a fatal signal, or a fatal message, waits for the writer to end the batch it is in the
// middle of, as a guard against one that never comes back; past it the lines still waiting stay out
// of the file rather than come twice or out of order. Ten seconds unless set (tests set less).
void setFatalSignalWait(std::chrono::milliseconds wait);
// Copies the current log file to a place the user chooses, in a save dialog over `parent` that starts
// in `folder`. Returns the path chosen, empty when there was nothing to export or the user cancelled.
QString exportLogFile(QWidget* parent, const QString& folder);
// The current log file's path, empty when there is none. Main thread.
QString currentLogFilePath();

// The remote logger hands itself over here once it exists (main thread, start-up); from then on
// every message also yields a record for it. The sink must live until the process ends.
void setRemoteRecordSink(RemoteRecordSink* sink);
RemoteRecordSink* remoteRecordSink();

} // namespace Logging
