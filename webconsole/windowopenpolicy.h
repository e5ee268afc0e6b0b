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

// The addresses the site's own documents are about to open, each spent by the one window request
// it announced and gone a short while after in any case.
class SiteWindowNotes
{
public:
    void note(const QUrl& url);
    // The document's window.open() has returned: its request, if any, has been decided.
    void done(const QUrl& url);
    // True, and the note spent, when the address was noted and is still live.
    bool take(const QUrl& url);
    void setLifetime(std::chrono::milliseconds lifetime) { m_lifetime = lifetime; }

private:
    struct Entry
    {
        QString address;
        QElapsedTimer age;
    };
    void prune();
    bool erase(const QUrl& url);

    // A handful of notes at once is all the site's documents make; more is a loop.
    static constexpr std::size_t kMaxEntries = 32;
    std::vector<Entry> m_entries;
    std::chrono::milliseconds m_lifetime{2000};
};
