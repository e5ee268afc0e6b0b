#pragma once

#include <QDebug>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <chrono>
#include <optional>

namespace Logging {

class RateLimiter;

// The one road by which what a page controls reaches the log: console messages, addresses, origins,
// titles, scheme names, anything a document can make. Each piece is cut to a short bound before it is
// masked, and every line that a page's documents cause, whatever its category, counts against one
// byte budget of that page; such lines never use the log file's reserve for the console's own lines.

// The most characters of one page-controlled piece that a line carries.
constexpr qsizetype kPagePieceChars = 2048;
// The piece, cut to kPagePieceChars with the number of characters left out ("...[1234 more characters]").
QString pagePiece(QStringView text);
// An address as the log shows it: masked, encoded, cut.
QString pageAddress(const QUrl& url);

// The bytes a page's lines may take in one window, counting each line whole as the file stores it.
constexpr qint64 kPageLogBudget = qint64(64) << 10;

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
        return *this;
    }
    template<typename T>
    PageLine& operator<<(const T& value)
    {
        if (m_debug)
            *m_debug << value;
        return *this;
    }

private:
    PageLog* m_log;
    QtMsgType m_type;
    const QLoggingCategory* m_category;
    QString m_text;
    std::optional<QDebug> m_debug;
};

// The log of one page: its lines share one byte budget per window. Main thread.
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
    // A console message of one of the page's documents, as the engine logs it (category "js").
    void consoleMessage(int level, const QString& message);
    // Writes the line when the window's budget has room for it whole, else counts it.
    void write(QtMsgType type, const QLoggingCategory& category, const QString& text);

    void setWindow(std::chrono::milliseconds window);
    RateLimiter* limiter() const { return m_limiter; }

    // The window of the page logs made from now on (tests shorten it).
    static void setDefaultWindow(std::chrono::milliseconds window);

    // A page's line without a page to count it against (its page is gone): written as page-caused.
    static void emitLine(QtMsgType type, const QLoggingCategory& category, const QString& masked);

private:
    RateLimiter* m_limiter;
};

} // namespace Logging
