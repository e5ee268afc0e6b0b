#include "core/pagelog.h"

#include "core/logging.h"
#include "core/logmasking.h"
#include "core/logratelimiter.h"
#include "core/logtext.h"

#include <algorithm>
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
// Of a piece bounded before it was masked, what is never shown: the start of a secret cut at the bound,
// which the masking could not know for one, however much the masking shortened what came before.
constexpr qsizetype kBoundMargin = 256;

// The text cut to at most `keep` characters, not inside a pair of UTF-16 units, with the number of
// characters left out of the whole.
QString cutPiece(QStringView text, qsizetype keep, qsizetype wholeSize)
{
    qsizetype cut = std::max<qsizetype>(0, keep);
    if (cut > 0 && cut < text.size() && text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut).toString() + QStringLiteral("...[%1 more characters]").arg(wholeSize - cut);
}

// Masked first, cut after: a secret across the cut is masked whole.
QString maskedPiece(QStringView read, qsizetype wholeSize)
{
    const QString masked = Utils::sanitizeTextForLog(read.toString());
    if (read.size() >= wholeSize) {
        if (masked.size() <= kPagePieceChars + kPieceTail)
            return masked;
        return cutPiece(masked, kPagePieceChars, masked.size());
    }
    const qsizetype shown = std::min(kPagePieceChars, masked.size() - kBoundMargin);
    return cutPiece(masked, shown, masked.size() + wholeSize - read.size());
}

} // namespace

qsizetype pageTextRead(QStringView text)
{
    if (text.size() <= kPageTextChars)
        return text.size();
    return text[kPageTextChars - 1].isHighSurrogate() ? kPageTextChars - 1 : kPageTextChars;
}

QString pagePiece(QStringView text)
{
    return pagePiece(text.left(pageTextRead(text)), text.size());
}

// Its markers escaped last, in the text as the line will hold it.
QString pagePiece(QStringView read, qsizetype wholeSize)
{
    return outsideText(maskedPiece(read, wholeSize));
}

QString pageAddress(const QUrl& url)
{
    const QString address = Utils::sanitizeUrlForLog(url).toString(QUrl::FullyEncoded);
    if (address.size() <= kPagePieceChars + kPieceTail)
        return outsideText(address);
    return outsideText(cutPiece(address, kPagePieceChars, address.size()));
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
        PageLog::emitLine(m_type, *m_category, m_text);
    // A line that its budget refused was never read.
    forgetWrittenAttributes(&m_text);
}

PageLog::PageLog(QObject* parent)
    : PageLog(lcPageLog(), QStringLiteral("lines a page caused"), parent)
{
}

PageLog::PageLog(const QLoggingCategory& category, const QString& what, QObject* parent)
    : QObject(parent)
    , m_window(g_defaultWindow)
{
    m_limiter = new RateLimiter(category, what, this);
    m_limiter->setBudget(std::numeric_limits<int>::max(), kPageLogBudget);
    m_limiter->setInterval(m_window);
    m_limiter->setPageCaused(true);
    m_site = newBudget(QStringLiteral("console messages of the Site's documents"), kPageLogBudget);
    m_otherOrigins = newBudget(QStringLiteral("console messages of other origins"), kPageOriginBudget);
}

RateLimiter* PageLog::newBudget(const QString& what, qint64 bytes)
{
    auto* budget = new RateLimiter(lcPageLog(), what, this);
    budget->setBudget(std::numeric_limits<int>::max(), bytes);
    budget->setInterval(m_window);
    budget->setPageCaused(true);
    return budget;
}

void PageLog::setWindow(std::chrono::milliseconds window)
{
    m_window = window;
    for (RateLimiter* budget : findChildren<RateLimiter*>(Qt::FindDirectChildrenOnly))
        budget->setInterval(window);
}

void PageLog::setDefaultWindow(std::chrono::milliseconds window)
{
    g_defaultWindow = window;
}

RateLimiter* PageLog::originBudget(const QString& origin)
{
    if (origin.isEmpty())
        return m_otherOrigins;
    for (const auto& [told, budget] : m_origins) {
        if (told == origin)
            return budget;
    }
    // A place that is free, or whose window has ended: the origins that write now keep theirs.
    auto place = std::find_if(m_origins.begin(), m_origins.end(), [](const auto& told) { return told.second->idle(); });
    if (place == m_origins.end() && m_origins.size() >= size_t(kPageOriginsTold))
        return m_otherOrigins;
    // Named as the log shows an origin: the name is the page's to make.
    RateLimiter* budget = newBudget(QStringLiteral("console messages of ") + pagePiece(origin), kPageOriginBudget);
    if (place == m_origins.end()) {
        m_origins.emplace_back(origin, budget);
    } else {
        delete place->second;
        *place = { origin, budget };
    }
    return budget;
}

void PageLog::write(QtMsgType type, const QLoggingCategory& category, const QString& text)
{
    write(type, category, text, m_limiter);
}

void PageLog::write(QtMsgType type, const QLoggingCategory& category, const QString& text, RateLimiter* budget)
{
    if (!category.isEnabled(type))
        return;
    // A writer whose window has no room left is counted before its text is read at all.
    if (!budget->mayAdmit(lineOverhead(category))) {
        budget->admit(lineOverhead(category));
        return;
    }
    // Prepared here as the handler prepares it, so that the budget counts the line as the file will hold
    // it; the handler then writes it as prepared.
    const PreparedLine line = prepareLine(text, category.categoryName());
    if (budget->admit(LogText::writtenSize(line.text) + lineOverhead(category))) {
        const PageCausedScope pageCaused;
        logPrepared(type, category.categoryName(), line);
    }
}

void PageLog::emitLine(QtMsgType type, const QLoggingCategory& category, const QString& text)
{
    const PageCausedScope pageCaused;
    logPrepared(type, category.categoryName(), prepareLine(text, category.categoryName()));
}

void PageLog::consoleMessage(int level, const QString& message, const QString& writerOrigin, bool writtenBySite)
{
    // The engine's levels: information, warning, error.
    const QtMsgType type = level <= 0 ? QtInfoMsg : level == 1 ? QtWarningMsg : QtCriticalMsg;
    write(type, lcPageConsole(), message, writtenBySite ? m_site : originBudget(writerOrigin));
}

} // namespace Logging
