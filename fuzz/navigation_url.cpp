// URLs a console page navigates to: the navigation filter's rules, the origin comparison that
// decides what the site's own documents get, the classifications of loaded URLs, what of a
// link the desktop's handler gets, and the window addresses the site's documents note and the
// engine requests.
#include "webconsole/externallinks.h"
#include "webconsole/navigationfilter.h"
#include "webconsole/siteorigin.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"
#include "webconsole/windowopenpolicy.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QUrl>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QUrl url(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    NavigationFilter::firstMatch(url);
    NavigationFilter::isMakerHost(url);
    NavigationFilter::leavesEngine(url);
    NavigationFilter::isWebWindowScheme(url);
    ExternalLinks::forHandOut(url);
    SiteOrigin::same(url, QUrl(QStringLiteral("https://console.production.invalid")));
    SiteOrigin::jsStringLiteral(SiteOrigin::of(url));
    WebZeruvevView::classifyLoadedUrl(url);
    WebZeruvevWidget::isUrlLoginRelated(url);
    const QUrl site(QStringLiteral("https://console.production.invalid"));
    WindowOpenPolicy::decide(WindowOpenPolicy::Asker::Other, true, WindowOpenPolicy::classify(url, site));
    SiteWindowNotes notes;
    notes.note(url);
    notes.take(notes.request(QUrl(WindowOpenPolicy::comparable(url))));
    // A form sent with GET, noted with the user's activation: its query is the engine's to write.
    notes.note(url, SiteWindowNotes::Match::AnyQuery, true);
    notes.request(url, false);
    notes.needsWindowsWithoutAction();
    notes.take(notes.request(url, true));
    notes.done(url, SiteWindowNotes::Match::AnyQuery);
    notes.empty();
    return 0;
}
