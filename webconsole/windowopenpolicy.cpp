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
    // first load crashes the engine, and the site's documents are the console's own.
    static constexpr Row table[] = {
        {Address::None, Refuse, Refuse, Refuse, Refuse},
        {Address::OtherProgram, DesktopHandler, Refuse, DesktopHandler, Refuse},
        {Address::NotWeb, Refuse, Refuse, Refuse, Refuse},
        {Address::Console, EngineWindow, EngineWindow, ConsoleWindow, Refuse},
        // Another site's page gets no link back to the site's, whoever asked.
        {Address::Elsewhere, ConsoleWindow, ConsoleWindow, DefaultBrowser, Refuse},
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

void SiteWindowNotes::note(const QUrl& url)
{
    prune();
    if (m_entries.size() >= kMaxEntries)
        m_entries.erase(m_entries.begin());
    Entry entry{WindowOpenPolicy::comparable(url), {}};
    entry.age.start();
    m_entries.push_back(std::move(entry));
}

void SiteWindowNotes::done(const QUrl& url)
{
    erase(url);
    prune();
}

bool SiteWindowNotes::take(const QUrl& url)
{
    prune();
    return erase(url);
}

bool SiteWindowNotes::erase(const QUrl& url)
{
    const QString address = WindowOpenPolicy::comparable(url);
    const auto found = std::find_if(
        m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.address == address; });
    if (found == m_entries.end())
        return false;
    m_entries.erase(found);
    return true;
}

void SiteWindowNotes::prune()
{
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.age.hasExpired(m_lifetime.count()); });
}
