#pragma once

#include "core/logattributes.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace Logging {

class RateLimiter;

// The one road by which what a page controls reaches the log: console messages, addresses, origins,
// titles, scheme names, anything a document can make. Each piece is read no further than a bound, masked
// whole, then cut to a shorter one, and every line that a page causes counts against a byte budget of that
// page's writer: the console's own lines about the page, the Site's documents, and each other origin; such
// lines never use the log file's reserve for the console's own lines. A line's budget decides before
// anything masks the line or its pieces: what a page makes costs no more than what may be written of it.

// The most characters of one page-controlled piece that a line carries.
constexpr qsizetype kPagePieceChars = 2048;
// The most characters of one piece, or of one line a page caused, that the masking reads: however long a
// page makes its text, what one line costs stays bounded.
constexpr qsizetype kPageTextChars = 8 * kPagePieceChars;
qsizetype pageTextRead(QStringView text);

// A piece of a page's text on its way into a line: the start of a text of wholeSize characters, read no
// further than pageTextRead, to show up to `shown` characters of it. A line of a page's log masks it only
// once the line's budget has taken the line; anywhere else it is masked where it is made a text.
class PagePiece
{
public:
    PagePiece(QString read, qsizetype wholeSize, qsizetype shown = kPagePieceChars);
    // Masked whole, then cut to what it shows with the number of characters left out ("...[1234 more
    // characters]"), so that a secret across the cut is masked whole; outside text (outsideText) as it stands.
    QString masked() const;
    // The same were the masking to change nothing: what a budget decides on.
    QString unmasked() const;
    // The most characters that unmasked() makes, without making it.
    qsizetype mostCharacters() const;
    operator QString() const { return masked(); }

private:
    QString m_read;
    qsizetype m_wholeSize;
    qsizetype m_shown;
};
// A page's text as a piece of a line, however long the page makes it; a road that writes less of it
// shows less.
PagePiece pagePiece(const QString& text, qsizetype shown = kPagePieceChars);
QDebug operator<<(QDebug debug, const PagePiece& piece);
// A line a page caused, not a console message, read no further than pageTextRead (wholeSize characters in
// all): masked, or as it would be were the masking to change nothing; when it was cut, written as a piece
// is, up to what the masking could know for whole at the cut.
QString pageLineText(const QString& read, qsizetype wholeSize, bool masked);
// An address as the log shows it: masked, encoded, cut; outside text.
QString pageAddress(const QUrl& url);

// The bytes a writer's lines may take in one window, counting each line whole as the file stores it:
// the console's own lines about a page, and the Site's documents. A line is taken when it fits as it would
// be stored were the masking to change nothing, and then counted as stored: one whose masks make it longer
// runs the window over by that much, and the next line waits for the next window.
constexpr qint64 kPageLogBudget = qint64(64) << 10;
// The same for each other origin that writes a page's console, and for all those beyond the ones that
// have a budget of their own: together about what one page had before they were told apart.
constexpr qint64 kPageOriginBudget = kPageLogBudget / 8;
constexpr int kPageOriginsTold = 7;

// While one lives on a thread, the lines logged there are caused by a page: they never use the
// reserve that a full log file keeps for the console's own warnings and errors.
class PageCausedScope
{
public:
    PageCausedScope();
    ~PageCausedScope();
    PageCausedScope(const PageCausedScope&) = delete;
    PageCausedScope& operator=(const PageCausedScope&) = delete;
    static bool active();

private:
    bool m_previous;
};

class PageLog;

// A line of a page's log: the console's own text, the page's pieces at their places in it, each as the
// stream would have written it (quoted or not, a blank after it in spaced mode), and the writer's
// attributes. The pieces are masked only when the line is written.
struct PageText
{
    struct Piece
    {
        qsizetype at;
        PagePiece piece;
        bool quoted;
        bool spaced;
    };
    QString text;
    std::vector<Piece> pieces;
    Attributes attributes;

    // The text with its pieces in it, masked or as they would be were the masking to change nothing.
    QString withPieces(bool masked) const;
    // The most characters that withPieces(false) makes, without making it.
    qsizetype mostCharacters() const;
};

// One line of a page's log, written (or counted) when it ends: PageLog::line(...) << ... ; without a
// page log, written as a page's line all the same.
class PageLine
{
public:
    PageLine(PageLog* log, QtMsgType type, const QLoggingCategory& category);
    ~PageLine();
    // Made in place only: the stream writes into the line's own text.
    PageLine(PageLine&&) = delete;
    PageLine(const PageLine&) = delete;
    PageLine& operator=(const PageLine&) = delete;

    PageLine& nospace()
    {
        if (m_debug)
            m_debug->nospace();
        return *this;
    }
    PageLine& noquote()
    {
        if (m_debug)
            m_debug->noquote();
        m_quoted = false;
        return *this;
    }
    template<typename T>
    PageLine& operator<<(const T& value)
    {
        if (m_debug)
            *m_debug << value;
        return *this;
    }
    // A page's piece takes its place in the line and is masked only if the line is written.
    PageLine& operator<<(const PagePiece& piece);
    // The line's attributes, read as the handler reads those that a message's stream writes.
    PageLine& operator<<(const Attributes& attributes);
    PageLine& operator<<(const SessionContext& context);

private:
    template <typename T> void addAttributes(const T& attributes);

    PageLog* m_log;
    QtMsgType m_type;
    const QLoggingCategory* m_category;
    PageText m_line;
    bool m_quoted = true;
    std::optional<QDebug> m_debug;
};

// The log of one page: each writer's lines share one byte budget per window. Main thread.
class PageLog : public QObject
{
    Q_OBJECT

public:
    explicit PageLog(QObject* parent = nullptr);
    // A log whose count of the lines left out is written under the category and names them as `what`
    // ("refused channel input: 12 more lines not logged ...").
    PageLog(const QLoggingCategory& category, const QString& what, QObject* parent = nullptr);

    // A line of the category, streamed as with qCDebug and friends; nothing is made when the category
    // does not take the type.
    PageLine line(QtMsgType type, const QLoggingCategory& category) { return PageLine(this, type, category); }
    // A console message of one of the page's documents, as the engine logs it (category "js"), counted
    // against the budget of its writer: the Site's documents, or the origin that the engine names as
    // the message's source (empty: none).
    void consoleMessage(int level, const QString& message, const QString& writerOrigin, bool writtenBySite);
    void setWindow(std::chrono::milliseconds window);
    // The budget of the console's own lines about the page.
    RateLimiter* limiter() const { return m_limiter; }

    // The window of the page logs made from now on (tests shorten it).
    static void setDefaultWindow(std::chrono::milliseconds window);

private:
    friend class PageLine;
    // Writes the line when the window's budget has room for it whole, else counts it.
    void write(QtMsgType type, const QLoggingCategory& category, const PageText& line, RateLimiter* budget);
    // A page's line without a page to count it against (its page is gone): written as page-caused.
    static void emitLine(QtMsgType type, const QLoggingCategory& category, const PageText& line);
    RateLimiter* originBudget(const QString& origin);
    RateLimiter* newBudget(const QString& what, qint64 bytes);

    RateLimiter* m_limiter;
    RateLimiter* m_site;
    // Each origin told apart, up to kPageOriginsTold of them; a budget whose window has ended gives its
    // place to the next new origin. Every other origin shares the last budget.
    std::vector<std::pair<QString, RateLimiter*>> m_origins;
    RateLimiter* m_otherOrigins;
    std::chrono::milliseconds m_window;
};

} // namespace Logging
