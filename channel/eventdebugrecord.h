#pragma once

#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

// The debug lines of one page event, written as one record once the event is done. A busy session
// sends hundreds of events a second, and every record costs the log handler a formatted line, a pass
// of the sanitizer and a remote record. While the category's debug level is off nothing is composed.
namespace Logging {
class PageLog;
}

class EventDebugRecord
{
public:
    // Written as a line of the page's log: masked, and counted against the page's budget.
    EventDebugRecord(Logging::PageLog* log, const QLoggingCategory& category);
    // Writes the record unless write() already did.
    ~EventDebugRecord();
    EventDebugRecord(const EventDebugRecord&) = delete;
    EventDebugRecord& operator=(const EventDebugRecord&) = delete;

    // A step as it stands, such as a handler's name.
    void add(const char* step);
    // method and text followed by the name in double quotes, e.g. an event type that was handled.
    void add(const char* method, const char* text, const QString& name);
    // method, ": detail=" and the event with its secrets masked.
    void addEvent(const char* method, const QJsonObject& event);
    // Writes what was added, at most once.
    void write();

private:
    void startPiece();

    Logging::PageLog* m_log;
    const QLoggingCategory& m_category;
    bool m_open;
    QString m_text;
};
