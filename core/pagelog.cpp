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

// The most characters of the tail that says how much was cut.
constexpr qsizetype kMostTail = 48;

// What a line holds of a page's text that was read no further than pageTextRead: masked first, cut after, so
// that a secret across the cut is masked whole; shown up to `keep` characters. Unmasked, it is the same were
// the masking to change nothing.
QString boundedText(const QString& read, qsizetype wholeSize, qsizetype keep, bool mask)
{
    const QString masked = mask ? maskForLog(read) : read;
    if (read.size() >= wholeSize) {
        if (masked.size() <= keep + kPieceTail)
            return masked;
        return cutPiece(masked, keep, masked.size());
    }
    const qsizetype shown = std::min(keep, masked.size() - kBoundMargin);
    return cutPiece(masked, shown, masked.size() + wholeSize - read.size());
}

// What a piece read to that many characters may show: each escaped marker takes twice the characters of the
// marker.
qsizetype mostPieceCharacters(qsizetype read, qsizetype shown)
{
    return 2 * (std::min(read, shown + kPieceTail) + kMostTail);
}

} // namespace

qsizetype pageTextRead(QStringView text)
{
    if (text.size() <= kPageTextChars)
        return text.size();
    return text[kPageTextChars - 1].isHighSurrogate() ? kPageTextChars - 1 : kPageTextChars;
}

PagePiece::PagePiece(QString read, qsizetype wholeSize, qsizetype shown)
    : m_read(std::move(read))
    , m_wholeSize(wholeSize)
    , m_shown(shown)
{
}

// Its markers escaped last, in the text as the line will hold it.
QString PagePiece::masked() const
{
    return outsideText(boundedText(m_read, m_wholeSize, m_shown, true));
}

QString PagePiece::unmasked() const
{
    return outsideText(boundedText(m_read, m_wholeSize, m_shown, false));
}

qsizetype PagePiece::mostCharacters() const
{
    return mostPieceCharacters(m_read.size(), m_shown);
}

PagePiece pagePiece(const QString& text, qsizetype shown)
{
    const qsizetype read = pageTextRead(text);
    return PagePiece(read == text.size() ? text : text.left(read), text.size(), shown);
}

QDebug operator<<(QDebug debug, const PagePiece& piece)
{
    return debug << piece.masked();
}

QString pageLineText(const QString& read, qsizetype wholeSize, bool masked)
{
    return boundedText(read, wholeSize, kPageTextChars, masked);
}

QString pageAddress(const QUrl& url)
{
    // Read no further than a page's text: a longer address is cut as written before it is masked, far beyond the
    // characters shown, and the characters left out are counted from the whole.
    const QString whole = url.toString(QUrl::FullyEncoded);
    const bool cut = whole.size() > kPageTextChars;
    const QString address
        = Utils::sanitizeUrlForLog(cut ? QUrl(whole.left(kPageTextChars), QUrl::TolerantMode) : url)
              .toString(QUrl::FullyEncoded);
    if (!cut && address.size() <= kPagePieceChars + kPieceTail)
        return outsideText(address);
    return outsideText(cutPiece(address, kPagePieceChars, address.size() + whole.size() - std::min(whole.size(), kPageTextChars)));
}

// Each piece as the stream writes a text: quoted, each character escaped in at most six, and a blank after it.
QString PageText::withPieces(bool masked) const
{
    if (pieces.empty())
        return text;
    QString line;
    qsizetype from = 0;
    for (const Piece& piece : pieces) {
        line += QStringView(text).mid(from, piece.at - from);
        from = piece.at;
        QDebug stream(&line);
        stream.setAutoInsertSpaces(piece.spaced);
        if (!piece.quoted)
            stream.noquote();
        stream << (masked ? piece.piece.masked() : piece.piece.unmasked());
    }
    line += QStringView(text).mid(from);
    return line;
}

qsizetype PageText::mostCharacters() const
{
    qsizetype most = text.size();
    for (const Piece& piece : pieces)
        most += 6 * piece.piece.mostCharacters() + 3;
    return most;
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
        m_debug.emplace(&m_line.text);
}

PageLine::~PageLine()
{
    if (!m_debug)
        return;
    m_debug.reset(); // the text is complete once the stream ends
    if (m_log)
        m_log->write(m_type, *m_category, m_line, m_log->m_limiter);
    else
        PageLog::emitLine(m_type, *m_category, m_line);
    // Whatever a writer noted in the line's text is read from it nowhere else.
    forgetWrittenAttributes(&m_line.text);
}

PageLine& PageLine::operator<<(const PagePiece& piece)
{
    // The stream writes into the line's text as it goes: where the text ends now is where the piece stands.
    if (m_debug)
        m_line.pieces.push_back({ m_line.text.size(), piece, m_quoted, m_debug->autoInsertSpaces() });
    return *this;
}

PageLine& PageLine::operator<<(const Attributes& attributes)
{
    addAttributes(attributes);
    return *this;
}

PageLine& PageLine::operator<<(const SessionContext& context)
{
    addAttributes(context);
    return *this;
}

template <typename T> void PageLine::addAttributes(const T& attributes)
{
    if (!m_debug)
        return;
    // Written as a message's stream writes them and read back as the handler reads them there.
    QString segments;
    QDebug(&segments) << attributes;
    forgetWrittenAttributes(&segments);
    m_line.attributes.append(extractAttributes(segments).second);
    // Where they stood, the stream leaves the blank it writes after an item in spaced mode.
    if (m_debug->autoInsertSpaces())
        m_line.text += QLatin1Char(' ');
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
    RateLimiter* budget
        = newBudget(QStringLiteral("console messages of ") + pagePiece(origin).masked(), kPageOriginBudget);
    if (place == m_origins.end()) {
        m_origins.emplace_back(origin, budget);
    } else {
        delete place->second;
        *place = { origin, budget };
    }
    return budget;
}

namespace {

// The line as the file will hold it were the masking to change nothing, and the most characters that this
// can take, known without making it.
QString unmaskedText(const PageLineRead& line)
{
    const qsizetype wholeSize = line.text.size() + line.cutBefore;
    if (line.consoleMessage)
        return PagePiece(line.text, wholeSize).unmasked();
    return pageLineText(line.text, wholeSize, false);
}

qsizetype mostUnmaskedCharacters(const PageText& line, const char* category)
{
    return std::strcmp(category, "js") == 0 ? mostPieceCharacters(line.text.size(), kPagePieceChars)
                                            : line.mostCharacters();
}

} // namespace

void PageLog::write(QtMsgType type, const QLoggingCategory& category, const PageText& line, RateLimiter* budget)
{
    if (!category.isEnabled(type))
        return;
    const char* name = category.categoryName();
    const qint64 overhead = lineOverhead(category);
    // A writer whose window has no room left is counted before its text is read at all.
    if (!budget->mayAdmit(overhead)) {
        budget->admit(overhead);
        return;
    }
    // Decided before anything masks the line or its pieces, on the line read and cut as the handler writes it
    // were the masking to change nothing: a line refused is never masked. Where the line surely fits, it is
    // not made unmasked to be counted.
    qint64 counted = overhead + LogText::kEscapeSize * mostUnmaskedCharacters(line, name);
    if (!budget->mayAdmit(counted))
        counted = overhead
            + LogText::writtenSize(unmaskedText(readPageLine(line.withPieces(false), line.attributes, name)));
    if (!budget->admit(counted))
        return;
    // Prepared here as the handler prepares it, then counted as the file will hold it; the handler writes it as
    // prepared.
    const PreparedLine prepared = maskPageLine(readPageLine(line.withPieces(true), line.attributes, name));
    budget->recount(counted, overhead + LogText::writtenSize(prepared.text));
    const PageCausedScope pageCaused;
    logPrepared(type, name, prepared);
}

void PageLog::emitLine(QtMsgType type, const QLoggingCategory& category, const PageText& line)
{
    const PageCausedScope pageCaused;
    const char* name = category.categoryName();
    logPrepared(type, name, maskPageLine(readPageLine(line.withPieces(true), line.attributes, name)));
}

void PageLog::consoleMessage(int level, const QString& message, const QString& writerOrigin, bool writtenBySite)
{
    // The engine's levels: information, warning, error.
    const QtMsgType type = level <= 0 ? QtInfoMsg : level == 1 ? QtWarningMsg : QtCriticalMsg;
    write(type, lcPageConsole(), PageText { message, {}, {} }, writtenBySite ? m_site : originBudget(writerOrigin));
}

} // namespace Logging
