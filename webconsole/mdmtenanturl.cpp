/*
 * Decides whether an address belongs to the MDM service and, for a tenant's welcome page, splits
 * the host into tenant labels and service domain. Both tests walk one domain list that is built on
 * first use. match is the strict one, and fromRemembered puts stored text through it again, so a
 * saved address must pass the same test as a visited one.
 */
#include "webconsole/mdmtenanturl.h"

#include "webconsole/webconsolehosts.h"

namespace MdmTenantUrl {

const QStringList& domains()
{
    // With the label m and the product p the list holds m.p.com, then m.stage.p.com and
    // mstage.p.com, the same pair for dev01 and dev02, and last the firm's online host.
    static const QStringList list = [] {
        const QString mdm = QStringLiteral(HALVARD_MDM_LABEL);
        const QString product = QStringLiteral(HALVARD_MDM_PRODUCT_DOMAIN_WORD) + QStringLiteral(".com");
        QStringList result { mdm + QLatin1Char('.') + product };
        // The environment label may follow the MDM label with or without a dot.
        for (const char* environment : { "stage", "dev01", "dev02" }) {
            result << mdm + QLatin1Char('.') + QLatin1String(environment) + QLatin1Char('.') + product
                   << mdm + QLatin1String(environment) + QLatin1Char('.') + product;
        }
        result << QStringLiteral(HALVARD_MDM_FIRM_ONLINE_LABEL "." HALVARD_MDM_FIRM_DOMAIN_WORD ".com");
        return result;
    }();
    return list;
}

namespace {

bool isWelcomePath(const QString& path)
{
    static const QStringList paths { QStringLiteral("/Welcome"), QStringLiteral("/WelcomeBack"),
        QStringLiteral("/Login/Welcome"), QStringLiteral("/Login/WelcomeBack") };
    return paths.contains(path);
}

std::optional<QString> tenantOf(const QString& host)
{
    for (const QString& domain : domains()) {
        if (host.size() <= domain.size() + 1 || !host.endsWith(QLatin1Char('.') + domain))
            continue;
        const QString tenant = host.left(host.size() - domain.size() - 1);
        // An empty label comes from a doubled or leading dot: a..m.p.com leaves "a." and is
        // refused, while a.b.m.p.com gives a.b.
        if (tenant.split(QLatin1Char('.')).contains(QString()))
            return std::nullopt;
        return tenant;
    }
    return std::nullopt;
}

} // namespace

bool isServiceUrl(const QUrl& url)
{
    // port(443) yields 443 when the address names no port, so a written :443 passes too.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.port(443) != 443)
        return false;
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    for (const QString& domain : domains()) {
        if (host == domain || host.endsWith(QLatin1Char('.') + domain))
            return true;
    }
    return false;
}

std::optional<Match> match(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !isWelcomePath(url.path()))
        return std::nullopt;
    // Anything besides scheme, host and path (user, password, port, an empty query or fragment)
    // shows in the display form and makes it differ.
    const QString host = url.host(QUrl::FullyEncoded);
    // The display form carries the decoded host, so it is compared with url.host(); the encoded
    // host serves the domain test and the result.
    if (url.toDisplayString() != QStringLiteral("https://") + url.host() + url.path())
        return std::nullopt;
    const std::optional<QString> tenant = tenantOf(host);
    if (!tenant)
        return std::nullopt;
    return Match { host, *tenant };
}

std::optional<QUrl> fromRemembered(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (!match(url))
        return std::nullopt;
    return url;
}

} // namespace MdmTenantUrl
