#include "webconsole/windowopenpolicy.h"

#include "webconsole/navigationfilter.h"
#include "webconsole/siteorigin.h"

#include <algorithm>

namespace WindowOpenPolicy {

namespace {
// A blob's document is of the origin written inside its address.
QUrl originBearing(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("blob"), Qt::CaseInsensitive) == 0 ? QUrl(url.path()) : url;
}
} // namespace

Address classify(const QUrl& url, const QUrl& site)
{
    const QString scheme = url.scheme().toLower();
    if (url.isEmpty() || scheme == QLatin1String("about") || scheme == QLatin1String("javascript"))
        return Address::None;
    if (NavigationFilter::leavesEngine(url))
        return Address::OtherProgram;
    if (!NavigationFilter::isWebWindowScheme(url))
        return Address::NotWeb;
    const QUrl bearer = originBearing(url);
    if (SiteOrigin::same(bearer, site) || NavigationFilter::isMakerHost(bearer))
        return Address::Console;
    return Address::Elsewhere;
}

Outcome decide(Asker asker, bool userAction, Address address)
{
    struct Row
    {
        Address address;
        Outcome siteWithAction;
        Outcome site;
        Outcome otherWithAction;
        Outcome other;
    };
    using enum Outcome;
    // A window of the engine's own only for the site: an opener that writes into it before its
    // first load crashes the engine, and the site's documents are the console's own. The site's
    // window of another site is the engine's too: a partner's or an identity service's page
    // answers the site through its opener. Any other document's window of another site gets no
    // link back to the document that asked.
    static constexpr Row table[] = {
        {Address::None, Refuse, Refuse, Refuse, Refuse},
        {Address::OtherProgram, DesktopHandler, Refuse, DesktopHandler, Refuse},
        {Address::NotWeb, Refuse, Refuse, Refuse, Refuse},
        {Address::Console, EngineWindow, EngineWindow, ConsoleWindow, Refuse},
        {Address::Elsewhere, EngineWindow, EngineWindow, DefaultBrowser, Refuse},
    };
    const auto row = std::find_if(std::begin(table), std::end(table), [&](const Row& r) { return r.address == address; });
    if (row == std::end(table))
        return Refuse;
    if (asker == Asker::Site)
        return userAction ? row->siteWithAction : row->site;
    return userAction ? row->otherWithAction : row->other;
}

QString comparable(const QUrl& url)
{
    // Through Qt's parser both ways: percent-encoded letters and digits come out decoded, the
    // characters the browser leaves as they are come out encoded, the host in small letters.
    const QUrl parsed = QUrl::fromEncoded(url.toEncoded(QUrl::FullyEncoded), QUrl::TolerantMode);
    return parsed.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
}

} // namespace WindowOpenPolicy

QString SiteWindowNotes::key(const QUrl& url, Match match)
{
    return WindowOpenPolicy::comparable(match == Match::AnyQuery ? url.adjusted(QUrl::RemoveQuery) : url);
}

SiteWindowNotes::Id SiteWindowNotes::note(const QUrl& url, Match match, bool byUser)
{
    prune();
    if (m_entries.size() >= kMaxEntries)
        m_entries.erase(m_entries.begin());
    Entry entry{++m_lastId, key(url, match), match, byUser, false, {}};
    entry.age.start();
    m_entries.push_back(std::move(entry));
    return m_lastId;
}

void SiteWindowNotes::done(const QUrl& url, Match match)
{
    prune();
    // Any note of the call, the one made with the user's activation too.
    const auto found = find(url, match, true);
    if (found != m_entries.end())
        m_entries.erase(found);
}

SiteWindowNotes::Id SiteWindowNotes::request(const QUrl& url, bool userInitiated)
{
    prune();
    auto found = findAny(url, userInitiated, true);
    if (found == m_entries.end())
        found = findAny(url, userInitiated);
    if (found == m_entries.end())
        return 0;
    found->requested = true;
    return found->id;
}

bool SiteWindowNotes::take(Id id)
{
    prune();
    return std::erase_if(m_entries, [id](const Entry& entry) { return entry.id == id; }) > 0;
}

bool SiteWindowNotes::needsWindowsWithoutAction()
{
    prune();
    return std::any_of(
        m_entries.cbegin(), m_entries.cend(), [](const Entry& entry) { return !entry.byUser && !entry.requested; });
}

bool SiteWindowNotes::empty()
{
    prune();
    return m_entries.empty();
}

std::vector<SiteWindowNotes::Entry>::iterator SiteWindowNotes::findAny(
    const QUrl& url, bool userInitiated, bool unrequestedOnly)
{
    const auto exact = find(url, Match::Exact, userInitiated, unrequestedOnly);
    return exact != m_entries.end() ? exact : find(url, Match::AnyQuery, userInitiated, unrequestedOnly);
}

std::vector<SiteWindowNotes::Entry>::iterator SiteWindowNotes::find(
    const QUrl& url, Match match, bool userInitiated, bool unrequestedOnly)
{
    const QString address = key(url, match);
    return std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return entry.match == match && entry.address == address && (userInitiated || !entry.byUser)
            && !(unrequestedOnly && entry.requested);
    });
}

void SiteWindowNotes::prune()
{
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.age.hasExpired(m_lifetime.count()); });
}
