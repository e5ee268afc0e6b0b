#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace Logging {

// Bounds the lines that outside input can make: of each interval's lines of one kind the first few are
// written, the rest only counted, and when the interval ends one warning tells how many were left out.
// Main thread.
class RateLimiter : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultBurst = 5;
    static constexpr std::chrono::milliseconds DefaultInterval { 10000 };

    // "what" names the lines in the count's warning, e.g. "refused channel input".
    RateLimiter(const QLoggingCategory& category, QString what, QObject* parent = nullptr);

    // True when the caller may write its line now; false when it was counted instead. Where a budget
    // of bytes is set, a line is written when it fits whole in what the interval has left.
    bool admit(qint64 bytes = 0);
    // Whether admit would take a line of that many bytes now, without counting it.
    bool mayAdmit(qint64 bytes) const;
    // The line just admitted as `counted` bytes takes `bytes`: the interval counts what was written. A line
    // admitted before its text was final (masked after it was taken) is counted exactly so.
    void recount(qint64 counted, qint64 bytes) { m_admittedBytes += bytes - counted; }
    // No interval runs: nothing was admitted or counted since the last one ended.
    bool idle() const { return !m_timer.isActive(); }
    void setInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }
    // The lines, and the bytes (-1: any), written in one interval.
    void setBudget(int lines, qint64 bytes = -1);
    // The lines counted are a page's doing: the warning that counts them is one too, and never uses
    // the reserve of a full log file.
    void setPageCaused(bool pageCaused) { m_pageCaused = pageCaused; }

private:
    void endInterval();

    const QLoggingCategory& m_category;
    const QString m_what;
    QTimer m_timer;
    int m_burst = DefaultBurst;
    qint64 m_byteBudget = -1;
    int m_admitted = 0;
    qint64 m_admittedBytes = 0;
    qint64 m_suppressed = 0;
    bool m_pageCaused = false;
};

} // namespace Logging
