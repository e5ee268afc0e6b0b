/*
 * Takes Qt's log messages from whichever thread emits them and appends them to a file named after
 * the correlation id. The static handler finds the logger through an atomic pointer, formats the
 * record on the calling thread, queues it under the mutex and posts a flush to the logger's own
 * thread. A flush that finds the file held by another process keeps the queue and tries again
 * after a random delay. The file's path is settled before the handler is installed, and the
 * destructor drains the queue before it removes the handler.
 */
#include "updater/logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMetaObject>
#include <QRegularExpression>

#include <atomic>
#include <mutex>
#include <random>
#include <unistd.h>

#include "core/logmasking.h"
#include "core/logtext.h"
#include "platform/debugoutput.h"
#include "platform/filesharing.h"
#include "platform/usersession.h"
#include "updater/winutils.h"

namespace {

std::atomic<Logger*> s_instance { nullptr };

QString levelLetter(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return QStringLiteral("D");
    case QtWarningMsg: return QStringLiteral("W");
    case QtCriticalMsg: return QStringLiteral("C");
    case QtFatalMsg: return QStringLiteral("F");
    case QtInfoMsg: return QStringLiteral("I");
    }
    return QStringLiteral("U");
}

QString methodName(const QMessageLogContext& context)
{
    // Wants white space before the name and a parenthesis after it: "void A::run(int)" captures
    // "A::run", which is then cut to "run". Text of another shape gives an empty field in the
    // record.
    static const QRegularExpression pattern(QStringLiteral("^.*\\s([\\w]+(\\:\\:[\\w]+)?)\\(.*$"));
    if (!context.function) {
        return QString();
    }
    const auto match = pattern.match(QString::fromUtf8(context.function));
    if (!match.hasMatch()) {
        return QString();
    }
    QString name = match.captured(1);
    const qsizetype separator = name.lastIndexOf(QStringLiteral("::"));
    if (separator >= 0) {
        name = name.mid(separator + 2);
    }
    return name;
}

// How long the last records of a run wait for a file that another process holds.
constexpr qint64 kFinalFlushMs = 5000;

// Uniform over 0 to 99 ms, from a generator seeded once per process.
int retryDelayMs()
{
    // The generator is shared by all callers, and std::mt19937 must not be advanced by two threads
    // at once.
    static std::mutex mutex;
    static std::mt19937 generator { quint32(QDateTime::currentMSecsSinceEpoch()) };
    std::lock_guard lock(mutex);
    // Scales a 32-bit draw without a modulo: 2^31 gives 50 and the largest draw gives 99. The
    // product needs the 64-bit type, as it would overflow 32 bits.
    return int((quint64(generator()) * 100) >> 32);
}

// Local time with the offset from UTC written with a colon, as in +01:00.
QString localTimeStamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc();
    // The sign is handled apart from the size: an offset of -12600 seconds gives 210 minutes,
    // written as -03:30.
    const int minutes = qAbs(offset) / 60;
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz "))
        + QStringLiteral("%1%2:%3")
              .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
              .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Both the correlation id and the display name become part of a path, so separators, colons and
// ".." are refused, as is an empty name.
bool isPlainFileNameComponent(const QString& id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('\\')) && !id.contains(QLatin1Char('/'))
        && !id.contains(QLatin1Char(':')) && !id.contains(QStringLiteral(".."));
}

} // namespace

Logger::Logger(const QString& runName, const QString& correlationId)
    : m_runName(runName)
    , m_correlationId(correlationId)
    , m_retryTimer(new QTimer(this))
{
    computeLogFilePath();
    Logger* expected = nullptr;
    // Claims the slot only while it is empty; a second logger would leave the first in place.
    s_instance.compare_exchange_strong(expected, this);
    qInstallMessageHandler(&Logger::messageHandler);
    connect(m_retryTimer, &QTimer::timeout, this, &Logger::flush);
    m_retryTimer->setSingleShot(true);
}

Logger::~Logger()
{
    // Another run of the update holds the file only for one append: the last records wait their
    // turn as every other flush does, so that a run ending beside another loses none of its lines.
    // Bounded, for a file held by something else for good.
    QElapsedTimer waited;
    waited.start();
    // Calls tryFlush() directly, since a retry by timer would need the event loop and this object
    // to live on. The time is looked at after a failed attempt, so at least one attempt is made.
    while (!tryFlush() && !waited.hasExpired(kFinalFlushMs))
        ::usleep(useconds_t(retryDelayMs()) * 1000);
    qInstallMessageHandler(nullptr);
    Logger* expected = this;
    // Clears the slot only if this logger holds it.
    s_instance.compare_exchange_strong(expected, nullptr);
}

// Each early return leaves the path empty, which tryFlush() takes as having no file to write.
void Logger::computeLogFilePath()
{
    const auto programData = WinUtils::knownFolderPath(Platform::KnownFolder::ProgramData);
    const QString folderName = QGuiApplication::applicationDisplayName();
    if (!programData || !isPlainFileNameComponent(m_correlationId) || !isPlainFileNameComponent(folderName)) {
        return;
    }
    QDir dir(*programData);
    if (!dir.exists(folderName) && !dir.mkdir(folderName)) {
        return;
    }
    if (!dir.cd(folderName)) {
        return;
    }
    // Joined with the platform's separator: a backslash is an ordinary character in Linux names.
    m_logFilePath = QDir::toNativeSeparators(dir.filePath(QStringLiteral("Updater-%1.log").arg(m_correlationId)));
    pruneLogFiles(dir, m_logFilePath);
}

// One file per update run would pile up for good: the newest runs' files are kept (a run still
// going writes to one of them), the older ones removed.
void Logger::pruneLogFiles(const QDir& folder, const QString& currentPath)
{
    // QDir::Time sorts the newest first, so the loop meets the files to keep before those to
    // remove.
    const QFileInfoList files = folder.entryInfoList({ QStringLiteral("Updater-*.log") }, QDir::Files, QDir::Time);
    int kept = 0;
    for (const QFileInfo& file : files) {
        // The current file is tested first and so does not use up a place: of 25 files that
        // include it, 20 others stay and 4 are removed.
        if (QDir::toNativeSeparators(file.absoluteFilePath()) == currentPath || kept++ < KeptLogFiles)
            continue;
        QFile::remove(file.absoluteFilePath());
    }
}

bool Logger::setLogFileOwner(const QString& sid)
{
    const auto uid = Platform::UserSession::uidFromSid(sid);
    if (!uid) {
        return false;
    }
    m_owner = uid;
    return true;
}

bool Logger::setLogFileOwnerToCurrentUser()
{
    const auto sid = WinUtils::currentUserSid();
    return sid && setLogFileOwner(*sid);
}

void Logger::messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (Logger* logger = s_instance.load()) {
        logger->log(type, context, message);
    }
}

QString Logger::formatRecord(
    const QString& runName, QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // All seven values go into one arg() call, which substitutes in a single pass. With chained
    // calls, a "%1" inside a message would be taken for a placeholder.
    return QStringLiteral("[%1][%2][%3][%4][%5][%6] %7")
        .arg(runName, localTimeStamp(), QString::number(qint64(getpid())), levelLetter(type),
            QString::fromUtf8(context.category ? context.category : "default"), methodName(context),
            LogText::written(Utils::sanitizeTextForLog(message)));
}

void Logger::log(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString record = formatRecord(m_runName, type, context, message);
    const QByteArray utf8 = record.toUtf8();
    if (Platform::DebugOutput::isDebuggerPresent()) {
        Platform::DebugOutput::write(record);
        Platform::DebugOutput::write(QStringLiteral("\n"));
    }
    QMutexLocker locker(&m_mutex);
    m_records.push_back(utf8);
    // Queued so that the file and the retry timer are used on the logger's thread, whichever
    // thread logged. The timer may only be started from there.
    QMetaObject::invokeMethod(
        this, [this] { flush(); }, Qt::QueuedConnection);
}

void Logger::flush()
{
    if (!tryFlush())
        m_retryTimer->start(retryDelayMs());
}

// True means that no retry is to be scheduled, not that the records were written: after a failed
// open they stay queued until a later record posts another flush.
bool Logger::tryFlush()
{
    if (m_logFilePath.isEmpty()) {
        return true;
    }
    {
        // Each record posts its own flush and the first to run takes the whole queue, so later
        // ones often find nothing and need not open the file.
        QMutexLocker locker(&m_mutex);
        if (m_records.empty()) {
            return true;
        }
    }
    Platform::SharedWriteFile file;
    switch (file.open(m_logFilePath)) {
    case Platform::SharedWriteFile::OpenResult::Opened: break;
    case Platform::SharedWriteFile::OpenResult::SharingViolation: return false;
    case Platform::SharedWriteFile::OpenResult::Failed: return true;
    }
    if (!file.seekToEnd()) {
        return true;
    }
    std::deque<QByteArray> records;
    {
        // Taken only once the file is open, so a refused open loses nothing. Swapping keeps the
        // lock short: logging threads do not wait for the writes below.
        QMutexLocker locker(&m_mutex);
        records.swap(m_records);
    }
    for (const QByteArray& record : records) {
        file.write(record);
        file.write(QByteArrayLiteral("\r\n"));
    }
    file.close();
    return true;
}
