// URLs a console page navigates to: the navigation filter's rules, the origin comparison that
// decides what the site's own documents get, the classifications of loaded URLs, and what of a
// link the desktop's handler gets.
#include "webconsole/externallinks.h"
#include "webconsole/navigationfilter.h"
#include "webconsole/siteorigin.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"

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
    return 0;
}
