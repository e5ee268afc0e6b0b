#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <vector>

// Which window a document's window.open() or target="_blank" gets. The engine names no frame that
// asked; the site's own documents tell the page beforehand (SiteWindowNotes), everyone else is
// another document.
namespace WindowOpenPolicy {

enum class Asker
{
    Site,  // the site's own document noted the address just before it asked
    Other, // any other document: a frame of another origin, a page the site does not own
};

enum class Address
{
    None,         // no address, or one of the engine's blank documents
    OtherProgram, // mail and other programs' schemes, for the desktop's handlers
    NotWeb,       // data: and the engine's other schemes: nothing a window of the console loads
    Console,      // the site, or a maker's page the console shows in its windows
    Elsewhere,    // any other web address
};

enum class Outcome
{
    Refuse,
    EngineWindow,   // the engine's own window, adopted: opener and name kept
    ConsoleWindow,  // a window of the console that loads the address in a page of its own
    DesktopHandler, // the desktop's handler of the scheme
    DefaultBrowser, // the user's browser, as for a clicked link to another site
};

Address classify(const QUrl& url, const QUrl& site);
Outcome decide(Asker asker, bool userAction, Address address);
// The form in which a noted address and the engine's requested one are compared: the browser's
// and Qt's encodings of one address give the same text.
QString comparable(const QUrl& url);

} // namespace WindowOpenPolicy

// The addresses the site's own documents are about to open. A note lives until its call is over
// (the document says so: its request, if it made one, has been asked by then) or until a window it
// announced has shown that the site's own document opened it; a guard far beyond any load ends a
// note whose document went away in the middle of its call. A note made without the user's
// activation has the engine's pop-up blocking lifted only until the engine's request for its address
// reaches the page: the console builds the window, and the document ends its call, with the
// blocking back in place, however long either takes.
class SiteWindowNotes
{
public:
    enum class Match
    {
        Exact,
        // A form sent with GET: its fields become the query of the address the engine asks for.
        AnyQuery,
    };
    // Which note a request matched; 0 for none.
    using Id = quint64;

    // A note made with the user's activation matches only a request the engine marks as the user's:
    // the document's call spends the activation, a frame of another site's process asking for the
    // same address at the same moment has none.
    Id note(const QUrl& url, Match match = Match::Exact, bool byUser = false);
    // The document's call has returned: its request, if any, has been asked.
    void done(const QUrl& url, Match match = Match::Exact);
    // The engine asks for a window of the address: the live note it matches, preferring the oldest
    // whose request has not come yet. That note's call has its request now and needs no lift any
    // more; it still matches later requests (another document may have asked for the same address
    // first), until taken or done. Matching spends nothing: only the window that proves to be the
    // site's spends the note.
    Id request(const QUrl& url, bool userInitiated = false);
    // Spends the note a window of the site's answered, if it is still live: that one only, never
    // another call's note of the same address.
    bool take(Id id);
    // A live note was made without the user's activation and its request has not come yet: its call
    // needs the engine's pop-up blocking lifted.
    bool needsWindowsWithoutAction();
    bool empty();
    // The guard against a note whose call never ended.
    static constexpr std::chrono::milliseconds kGuard{60000};
    std::chrono::milliseconds lifetime() const { return m_lifetime; }
    void setLifetime(std::chrono::milliseconds lifetime) { m_lifetime = lifetime; }

private:
    struct Entry
    {
        Id id;
        QString address;
        Match match;
        bool byUser;
        bool requested;
        QElapsedTimer age;
    };
    static QString key(const QUrl& url, Match match);
    void prune();
    std::vector<Entry>::iterator find(const QUrl& url, Match match, bool userInitiated, bool unrequestedOnly = false);
    std::vector<Entry>::iterator findAny(const QUrl& url, bool userInitiated, bool unrequestedOnly = false);

    // A handful of notes at once is all the site's documents make; more is a loop.
    static constexpr std::size_t kMaxEntries = 32;
    std::vector<Entry> m_entries;
    Id m_lastId = 0;
    std::chrono::milliseconds m_lifetime{kGuard};
};
