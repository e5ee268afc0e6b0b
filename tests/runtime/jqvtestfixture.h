/*
 * Gives the runtime tests a running runtime and a way to assert on what it logs. The fixture
 * starts the runtime, creates a trace-level logger with a capturing sink and makes it the
 * runtime's global logger. Each record the logger writes is cut into its fields and queued under a
 * mutex until a test takes the queue.
 */
#pragma once

// Shared by the runtime's I/O tests: a started runtime whose log lines are captured.

#include "runtime/jqvlog.h"
#include "runtime/jqvruntime.h"

#include <QStringList>

#include <mutex>

struct JqvLogLine
{
    QString level;
    QString component;
    QString instance;
    QString message;
};

// Keeps every line the runtime's logger writes.
class JqvLogCapture : public IJQVLogSink
{
public:
    void Attached() override { }
    JQVLogRecord* Detach() override { return nullptr; }
    bool Write(JQVLogRecord* record) override
    {
        const QString text = record->wideText ? QString::fromUtf16(record->wideText->chars()) : QString();
        // "<stamp> - <level> - <logger> - <component> - <instance> - <message>\r\n"
        QStringList parts = text.chopped(2).split(QStringLiteral(" - "));
        // A text with fewer than six fields is not in the expected layout and is dropped, which
        // also keeps the indexes below in range.
        if (parts.size() < 6)
            return false;
        // The message may itself contain " - ", so all parts from the sixth on are joined again:
        // "a - b" is split in two and comes back whole.
        JqvLogLine line { parts[1].trimmed(), parts[3], parts[4], QStringList(parts.mid(5)).join(" - ") };
        std::lock_guard<std::mutex> guard(m_mutex);
        m_lines.push_back(line);
        return false;
    }
    void BeginFlush() override { }
    bool IsFlushed() override { return true; }
    uint32_t WantedTextForms() override { return JQV_LOG_WIDE_TEXT; }

    QList<JqvLogLine> take()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        QList<JqvLogLine> lines;
        // Taking empties the queue, so a second call returns just the lines written since the
        // first; messages() uses the lines up in the same way.
        lines.swap(m_lines);
        return lines;
    }
    // The messages only, in order.
    QStringList messages()
    {
        QStringList out;
        for (const JqvLogLine& line : take())
            out << line.message;
        return out;
    }

private:
    std::mutex m_mutex;
    QList<JqvLogLine> m_lines;
};

// Starts the runtime (per-thread error texts, system table, network) and captures its log.
class JqvRuntimeFixture
{
public:
    JqvRuntimeFixture()
    {
        m_started = JQVRuntimeInit(u"Test", u"Test", u"T", 1, 0, 0, 0, 0);
        JQVLogCreate(&m_logger, JQV_LOG_TRACE, u"T", false);
        m_capture = new JqvLogCapture;
        JQVLogAddSink(&m_logger, m_capture);
        JQVRuntimeLogger = &m_logger;
    }
    ~JqvRuntimeFixture()
    {
        // The global pointer is cleared before the logger goes, so that the shutdown below cannot
        // log through a destroyed logger.
        JQVRuntimeLogger = nullptr;
        JQVLogDestroy(&m_logger);
        JQVRuntimeShutdown();
    }
    JqvRuntimeFixture(const JqvRuntimeFixture&) = delete;
    JqvRuntimeFixture& operator=(const JqvRuntimeFixture&) = delete;

    bool started() const { return m_started; }
    JqvLogCapture& log() { return *m_capture; }

private:
    bool m_started = false;
    JQVLogger* m_logger = nullptr;
    JqvLogCapture* m_capture = nullptr;
};
