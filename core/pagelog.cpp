#include "core/pagelog.h"

#include "core/logratelimiter.h"
#include "core/logmasking.h"

#include <cstring>
#include <limits>

// The category under which the engine logs the pages' console messages; as the engine's own, it
// takes warnings and errors unless configured otherwise.
Q_LOGGING_CATEGORY(lcPageConsole, "js", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPageLog, "PageLog")

namespace Logging {

namespace {

thread_local bool t_pageCaused = false;

std::chrono::milliseconds g_defaultWindow = RateLimiter::DefaultInterval;

// What the file adds to a line's text, at most: "[2024-05-06T07:08:09.123Z][Critical][category]: " and CR LF.
qint64 lineOverhead(const QLoggingCategory& category)
{
    return 44 + qint64(std::strlen(category.categoryName()));
}

// Room for the tail that says how much was cut, so that a piece cut once is not cut again.
constexpr qsizetype kPieceTail = 32;

} // namespace

QString pagePiece(QStringView text)
{
    if (text.size() <= kPagePieceChars + kPieceTail)
        return text.toString();
    // Not inside a pair of UTF-16 units.
    qsizetype cut = kPagePieceChars;
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut).toString() + QStringLiteral("...[%1 more characters]").arg(text.size() - cut);
}

QString pageAddress(const QUrl& url)
{
    return pagePiece(Utils::sanitizeUrlForLog(url).toString(QUrl::FullyEncoded));
}

PageCausedScope::PageCausedScope()
    : m_previous(t_pageCaused)
{
    t_pageCaused = true;
}

PageCausedScope::~PageCausedScope()
{
    t_pageCaused = m_previous;
}

bool PageCausedScope::active()
{
    return t_pageCaused;
}

PageLine::PageLine(PageLog* log, QtMsgType type, const QLoggingCategory& category)
    : m_log(log)
    , m_type(type)
    , m_category(&category)
{
    if (category.isEnabled(type))
        m_debug.emplace(&m_text);
}

PageLine::~PageLine()
{
    if (!m_debug)
        return;
    // As the logging streams end their message: without the blank that spaced mode writes after the last item.
    const bool spaced = m_debug->autoInsertSpaces();
    m_debug.reset(); // the text is complete once the stream ends
    if (spaced && m_text.endsWith(QLatin1Char(' ')))
        m_text.chop(1);
    if (m_log)
        m_log->write(m_type, *m_category, m_text);
    else
        PageLog::emitLine(m_type, *m_category, Utils::sanitizeTextForLog(m_text));
}

PageLog::PageLog(QObject* parent)
    : PageLog(lcPageLog(), QStringLiteral("lines a page caused"), parent)
{
}

PageLog::PageLog(const QLoggingCategory& category, const QString& what, QObject* parent)
    : QObject(parent)
    , m_limiter(new RateLimiter(category, what, this))
{
    m_limiter->setBudget(std::numeric_limits<int>::max(), kPageLogBudget);
    m_limiter->setInterval(g_defaultWindow);
    m_limiter->setPageCaused(true);
}

void PageLog::setWindow(std::chrono::milliseconds window)
{
    m_limiter->setInterval(window);
}

void PageLog::setDefaultWindow(std::chrono::milliseconds window)
{
    g_defaultWindow = window;
}

void PageLog::write(QtMsgType type, const QLoggingCategory& category, const QString& text)
{
    if (!category.isEnabled(type))
        return;
    // Masked here as the handler masks it, so that the budget counts the line as the file will hold it.
    const QString masked = Utils::sanitizeTextForLog(text);
    if (m_limiter->admit(masked.toUtf8().size() + lineOverhead(category)))
        emitLine(type, category, masked);
}

void PageLog::emitLine(QtMsgType type, const QLoggingCategory& category, const QString& masked)
{
    const PageCausedScope pageCaused;
    QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
    switch (type) {
    case QtDebugMsg: logger.debug().noquote() << masked; break;
    case QtInfoMsg: logger.info().noquote() << masked; break;
    case QtWarningMsg: logger.warning().noquote() << masked; break;
    case QtCriticalMsg:
    case QtFatalMsg: logger.critical().noquote() << masked; break;
    }
}

void PageLog::consoleMessage(int level, const QString& message)
{
    // The engine's levels: information, warning, error.
    const QtMsgType type = level <= 0 ? QtInfoMsg : level == 1 ? QtWarningMsg : QtCriticalMsg;
    write(type, lcPageConsole(), pagePiece(message));
}

} // namespace Logging
