#include "channel/eventdebugrecord.h"

#include "channel/channellog.h"
#include "core/pagelog.h"

#include <QDebug>
#include <QJsonDocument>

namespace {

// The pieces are appended as the logging stream would write them, without a stream per piece: the
// stream's own quoting is needed only for names with characters that it escapes.
void appendQuoted(QString& out, const QString& name)
{
    const ushort* const end = name.utf16() + name.size();
    for (const ushort* c = name.utf16(); c != end; ++c) {
        if (*c < 0x20 || *c >= 0x7f || *c == u'"' || *c == u'\\') {
            QDebug(&out).nospace() << name;
            return;
        }
    }
    out += u'"';
    out += name;
    out += u'"';
}

} // namespace

EventDebugRecord::EventDebugRecord(Logging::PageLog* log, const QLoggingCategory& category)
    : m_log(log)
    , m_category(category)
    , m_open(category.isDebugEnabled())
{
}

EventDebugRecord::~EventDebugRecord()
{
    write();
}

void EventDebugRecord::startPiece()
{
    if (!m_text.isEmpty())
        m_text += QLatin1String("; ");
    else
        m_text.reserve(256); // most records are a few pieces: grown once, not piece by piece
}

void EventDebugRecord::add(const char* step)
{
    if (!m_open)
        return;
    startPiece();
    m_text += QLatin1String(step);
}

void EventDebugRecord::add(const char* method, const char* text, const QString& name)
{
    if (!m_open)
        return;
    startPiece();
    m_text += QLatin1String(method);
    m_text += QLatin1String(text);
    appendQuoted(m_text, ChannelLog::text(name));
}

void EventDebugRecord::addEvent(const char* method, const QJsonObject& event)
{
    if (!m_open)
        return;
    startPiece();
    m_text += QLatin1String(method);
    // The logging stream's form of a JSON object.
    m_text += QLatin1String(": detail=QJsonObject(");
    m_text += QString::fromUtf8(QJsonDocument(ChannelLog::eventForLog(event)).toJson(QJsonDocument::Compact));
    m_text += u')';
}

void EventDebugRecord::write()
{
    if (!m_open)
        return;
    m_open = false;
    if (!m_text.isEmpty())
        Logging::PageLine(m_log, QtDebugMsg, m_category).noquote() << m_text;
}
