#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <optional>
#include <sys/types.h>

// The update program's file logger: one per process, installed as Qt's message handler. Records
// are queued on the logging thread and appended in batches, on the logger's thread, to the log
// file that all processes of one update run share.
class QDir;

class Logger : public QObject
{
public:
    Logger(const QString& runName, const QString& correlationId);
    ~Logger() override;

    bool setLogFileOwner(const QString& sid);
    bool setLogFileOwnerToCurrentUser();

    QString logFilePath() const { return m_logFilePath; }
    // Log files of this many update runs are kept besides the current one.
    static constexpr int KeptLogFiles = 20;

    static void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    // One record's text, without its line end. The message is masked and written as the console's log
    // masks and writes it: the file is readable by every user of the machine, so no secret that a line
    // quotes (the configuration's values, an address, a server's or a process's text) reaches it; its
    // line breaks continue the record after a tab, its other control characters are shown as \xHH
    // (a server's answer or a file's name holds what its maker chose).
    static QString formatRecord(
        const QString& runName, QtMsgType type, const QMessageLogContext& context, const QString& message);

private:
    void log(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void flush();
    // False when another process held the file, so the records are still queued.
    bool tryFlush();
    void computeLogFilePath();
    static void pruneLogFiles(const QDir& folder, const QString& currentPath);

    QString m_runName;
    QString m_correlationId;
    std::deque<QByteArray> m_records;
    QMutex m_mutex;
    QString m_logFilePath;
    QTimer* m_retryTimer = nullptr;
    std::optional<uid_t> m_owner;
};
