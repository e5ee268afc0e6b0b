#pragma once

#include <QtGlobal>

// Horizontal positions of a sequence of events: seconds since the start, with events that share a
// second spread 1 ms apart in their order, so every position after "Started" at 0 is distinct.
class RunTimePosition
{
public:
    explicit RunTimePosition(qint64 startTimestamp)
        : m_start(startTimestamp)
    {
    }
    double next(qint64 timestamp)
    {
        // Unsigned subtraction: timestamps from a loaded file may lie anywhere.
        const qint64 offset = qint64(quint64(timestamp) - quint64(m_start));
        m_k = offset == m_previousOffset ? m_k + 1 : 0;
        m_previousOffset = offset;
        return double(offset) + m_k / 1000.0;
    }

private:
    qint64 m_start;
    qint64 m_previousOffset = 0;
    qint64 m_k = 0;
};
