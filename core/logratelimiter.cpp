/*
 * Counts admitted lines and bytes from the first admit until a single-shot timer fires;
 * endInterval then reports the refused lines in one warning and clears the counts.
 */
#include "core/logratelimiter.h"

#include "core/pagelog.h"

#include <optional>

namespace Logging {

RateLimiter::RateLimiter(const QLoggingCategory& category, QString what, QObject* parent)
    : QObject(parent)
    , m_category(category)
    , m_what(std::move(what))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(DefaultInterval);
    connect(&m_timer, &QTimer::timeout, this, &RateLimiter::endInterval);
}

void RateLimiter::setBudget(int lines, qint64 bytes)
{
    m_burst = lines;
    m_byteBudget = bytes;
}

bool RateLimiter::mayAdmit(qint64 bytes) const
{
    // With a budget of 100 bytes and 80 admitted, 20 more pass but 21 do not; a shorter line may
    // still fit later.
    return m_admitted < m_burst && (m_byteBudget < 0 || m_admittedBytes + bytes <= m_byteBudget);
}

bool RateLimiter::admit(qint64 bytes)
{
    // An interval starts with the first line after a quiet one.
    if (!m_timer.isActive())
        m_timer.start();
    if (mayAdmit(bytes)) {
        ++m_admitted;
        m_admittedBytes += bytes;
        return true;
    }
    ++m_suppressed;
    return false;
}

void RateLimiter::endInterval()
{
    if (m_suppressed > 0) {
        // Declared outside the inner if so that the scope lasts until the warning is written.
        std::optional<PageCausedScope> pageCaused;
        if (m_pageCaused)
            pageCaused.emplace();
        qCWarning(m_category).nospace().noquote() << m_what << ": " << m_suppressed << " more lines not logged in "
                                                  << m_timer.interval() << " ms";
    }
    // Reset even when nothing was suppressed, or the next interval would start with its budget
    // partly spent.
    m_admitted = 0;
    m_admittedBytes = 0;
    m_suppressed = 0;
}

} // namespace Logging
