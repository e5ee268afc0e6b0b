/*
 * Classifies addresses for the console's windows, by an ordered rule table and by a few separate
 * host and scheme tests. The table is built once, and firstMatch returns the first rule whose
 * conditions hold, so a rule's place in buildRules is part of its meaning. isMakerHost reuses the
 * host conditions of the same table and adds the sign-in pages. Those depend on shared state: the
 * scheme and port last given to setSignInService, or https until then. Hosts are lowercased before
 * they are compared.
 */
#include "webconsole/navigationfilter.h"

#include "webconsole/webconsolehosts.h"

#include <algorithm>

namespace {

bool isUnder(const QString& host, const QString& domain)
{
    // The added dot makes the comparison work on whole labels: a.example.com lies under
    // example.com, notexample.com does not.
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

bool isUnderAny(const QString& host, const QStringList& domains)
{
    for (const QString& domain : domains) {
        if (isUnder(host, domain))
            return true;
    }
    return false;
}

UrlFilterRule hostRule(UrlFilterRule::HostMatch match, const QString& host, UrlFilterAction action,
    UrlFilterWindowType windowType, const QString& pathPrefix = {})
{
    UrlFilterRule rule;
    rule.hostMatch = match;
    // hostMatches compares with a lowercased host, so an uppercase letter left here would keep the
    // rule from ever matching.
    rule.host = host.toLower();
    rule.pathPrefix = pathPrefix;
    rule.action = action;
    rule.errors = UrlFilterErrors::Ignore;
    rule.windowType = windowType;
    return rule;
}

UrlFilterRule pathRule(const QString& pathPrefix)
{
    // No host condition is set, so the prefix counts on every host, and the action stays at its
    // default, Allow.
    UrlFilterRule rule;
    rule.pathPrefix = pathPrefix;
    rule.errors = UrlFilterErrors::Ignore;
    return rule;
}

std::vector<UrlFilterRule> buildRules()
{
    using HM = UrlFilterRule::HostMatch;
    constexpr auto Out = UrlFilterAction::OpenExternally;
    constexpr auto Allow = UrlFilterAction::Allow;
    constexpr auto AnyWindow = UrlFilterWindowType::Ignore;
    constexpr auto Respect = UrlFilterWindowType::Respect;
    const QString https = QStringLiteral("https");
    const QStringList makerDomains{QStringLiteral(HALVARD_NAV_BRAND_DOMAIN).toLower(),
        QStringLiteral(HALVARD_NAV_COMPANY_DOMAIN).toLower()};
    const QString devDomain = QStringLiteral(HALVARD_NAV_DEV_TEST_DOMAIN).toLower();

    // The three path rules come first so that a download is allowed even on a host that a later
    // rule sends out of the program.
    std::vector<UrlFilterRule> rules;
    UrlFilterRule video;
    // The pattern is not anchored and may match anywhere in the path: /a/video_12345678_123456.mp4
    // matches, a name with seven digits in the first group does not.
    video.pattern = QRegularExpression(QStringLiteral("video_\\d{8}_\\d{6}"));
    video.errors = UrlFilterErrors::Ignore;
    rules.push_back(video);
    rules.push_back(pathRule(QStringLiteral("/download/unattended")));
    rules.push_back(pathRule(QStringLiteral("/recording/download")));

    auto help = hostRule(HM::FirstLabel, QStringLiteral(HALVARD_NAV_HELP_LABEL), Out, AnyWindow);
    help.scheme = https;
    help.domains = makerDomains;
    rules.push_back(help);
    auto vindle = hostRule(HM::Exact, QStringLiteral(HALVARD_NAV_VINDLE_LINK_HOST), Out, Respect);
    vindle.scheme = https;
    rules.push_back(vindle);
    auto account = hostRule(HM::FirstLabel, QStringLiteral(HALVARD_NAV_ACCOUNT_LABEL), Out, Respect);
    account.domains = makerDomains;
    rules.push_back(account);
    auto admin = hostRule(HM::FirstLabel, QStringLiteral(HALVARD_NAV_ADMIN_LABEL), Out, Respect);
    admin.domains = makerDomains;
    rules.push_back(admin);
    rules.push_back(hostRule(HM::OrSubdomain, QStringLiteral(HALVARD_NAV_AMBREL_DOWNLOAD_HOST), Out, AnyWindow));
    rules.push_back(hostRule(HM::Exact, QStringLiteral(HALVARD_NAV_DEV_ACCOUNT_HOST), Out, Respect));
    rules.push_back(hostRule(HM::Exact, QStringLiteral(HALVARD_NAV_DEV_ADMIN_HOST), Out, Respect));
    // Must stand before the rule for the whole development domain below, which covers the same
    // hosts and would open an instance externally.
    auto instance = hostRule(HM::InstanceLabel, QStringLiteral(HALVARD_NAV_DEV_INSTANCE_LABEL), Allow, Respect);
    instance.domains = {devDomain};
    instance.errors = UrlFilterErrors::Report;
    rules.push_back(instance);
    rules.push_back(hostRule(HM::OrSubdomain, devDomain, Out, Respect));
    // Tried after the host rules above, so a logout path on one of their hosts still follows the
    // host's rule.
    rules.push_back(pathRule(QStringLiteral("/oauth/logout")));
    rules.push_back(
        hostRule(HM::Exact, QStringLiteral(HALVARD_NAV_AMBREL_LINK_HOST), Allow, Respect, QStringLiteral("/xqzrs-console")));
    rules.push_back(hostRule(HM::Exact, QStringLiteral(HALVARD_NAV_BRAND_SUPPORT_HOST), Out, AnyWindow));
    rules.push_back(
        hostRule(HM::Exact, QStringLiteral(HALVARD_NAV_AMBREL_CDN_HOST), Out, AnyWindow, QStringLiteral("/kmv")));
    rules.push_back(hostRule(HM::Exact, QStringLiteral(HALVARD_NAV_COMMUNITY_HOST), Out, AnyWindow));
    rules.push_back(hostRule(HM::OrSubdomain, QStringLiteral(HALVARD_NAV_OTHER_PRODUCT_DOMAIN), Out, AnyWindow));
    rules.push_back(hostRule(HM::Exact, QStringLiteral(HALVARD_NAV_COMPANY_SUPPORT_HOST), Out, AnyWindow));
    return rules;
}

bool hostMatches(const UrlFilterRule& rule, const QString& host)
{
    switch (rule.hostMatch) {
    case UrlFilterRule::HostMatch::Any:
        return true;
    case UrlFilterRule::HostMatch::Exact:
        return host == rule.host;
    case UrlFilterRule::HostMatch::OrSubdomain:
        return isUnder(host, rule.host);
    case UrlFilterRule::HostMatch::FirstLabel:
        // The label only has to begin with the rule's text: "help" takes help.example.com and
        // help-eu.example.com. A host without a dot is refused, and an empty domain list means any
        // domain.
        return host.section(QLatin1Char('.'), 0, 0).startsWith(rule.host) && host.contains(QLatin1Char('.'))
            && (rule.domains.isEmpty() || isUnderAny(host, rule.domains));
    case UrlFilterRule::HostMatch::InstanceLabel: {
        if (!isUnderAny(host, rule.domains))
            return false;
        for (const QString& domain : rule.domains) {
            // For the domain d.com and the label x, the host a.x.d.com leaves "a.x", whose labels
            // contain x. The bare domain leaves no labels and cannot match.
            if (host.endsWith(QLatin1Char('.') + domain)
                && host.left(host.size() - domain.size() - 1).split(QLatin1Char('.')).contains(rule.host))
                return true;
        }
        return false;
    }
    }
    return false;
}

} // namespace

bool UrlFilterRule::matches(const QUrl& url) const
{
    if (!scheme.isEmpty() && url.scheme() != scheme)
        return false;
    if (!hostMatches(*this, url.host(QUrl::FullyDecoded).toLower()))
        return false;
    // The prefix is compared with the decoded path and case counts, unlike in the host.
    const QString path = url.path(QUrl::FullyDecoded);
    if (!pathPrefix.isEmpty() && !path.startsWith(pathPrefix))
        return false;
    return pattern.pattern().isEmpty() || pattern.match(path).hasMatch();
}

bool UrlFilterRule::namesHost(const QUrl& url) const
{
    // Rules without a host condition must fail here; otherwise a bare path rule would make
    // isMakerHost accept every host.
    return hostMatch != HostMatch::Any && (scheme.isEmpty() || url.scheme() == scheme)
        && hostMatches(*this, url.host(QUrl::FullyDecoded).toLower());
}

namespace NavigationFilter {

const std::vector<UrlFilterRule>& rules()
{
    static const std::vector<UrlFilterRule> table = buildRules();
    return table;
}

const UrlFilterRule* firstMatch(const QUrl& url)
{
    // The pointer refers to an entry of the static table, so it stays valid for the life of the
    // process and must not be deleted.
    for (const UrlFilterRule& rule : rules()) {
        if (rule.matches(url))
            return &rule;
    }
    return nullptr;
}

namespace {
QUrl& signInService()
{
    // Starts as a bare scheme without host or port, which isSignInPage reads as https on port 443.
    static QUrl service(QStringLiteral("https:"));
    return service;
}

int defaultPort(const QString& scheme)
{
    // For other schemes -1 stands for no default, the value QUrl::port itself uses.
    return scheme == QLatin1String("http") ? 80 : scheme == QLatin1String("https") ? 443 : -1;
}
} // namespace

void setSignInService(const QUrl& service)
{
    signInService() = service;
}

bool isSignInPage(const QUrl& url)
{
    const QUrl& service = signInService();
    const QString scheme = service.scheme();
    // A missing port counts as the scheme's default on both sides, so an address with :443 equals
    // one without it under https. A service with a scheme other than http or https makes every
    // page fail.
    if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.scheme() != scheme
        || url.port(defaultPort(scheme)) != service.port(defaultPort(scheme)))
        return false;
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    // The configured service lends only its scheme and port; the hosts come from the build, and
    // all three environments are accepted whatever service is set.
    for (const char* identityHost :
        {HALVARD_IDENTITY_HOST_PRODUCTION, HALVARD_IDENTITY_HOST_STAGE, HALVARD_IDENTITY_HOST_DEVELOPMENT}) {
        if (isUnder(host, QString::fromLatin1(identityHost).toLower()))
            return true;
    }
    return false;
}

bool isMakerHost(const QUrl& url)
{
    if (isSignInPage(url))
        return true;
    const std::vector<UrlFilterRule>& table = rules();
    return std::any_of(table.cbegin(), table.cend(), [&](const UrlFilterRule& rule) { return rule.namesHost(url); });
}

bool isLocalScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("qrc") || scheme == QLatin1String("file");
}

bool leavesEngine(const QUrl& url)
{
    static const QStringList engineSchemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ws"),
        QStringLiteral("wss"), QStringLiteral("data"), QStringLiteral("blob"), QStringLiteral("about"),
        QStringLiteral("javascript"), QStringLiteral("filesystem"), QStringLiteral("file"), QStringLiteral("qrc"),
        QStringLiteral("chrome"), QStringLiteral("chrome-error"), QStringLiteral("devtools"),
        QStringLiteral("view-source")};
    const QString scheme = url.scheme().toLower();
    // A relative or empty address has no scheme and stays with the engine, while mailto, which is
    // not in the list, leaves it.
    return !scheme.isEmpty() && !engineSchemes.contains(scheme);
}

bool isWebWindowScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("blob");
}

} // namespace NavigationFilter
