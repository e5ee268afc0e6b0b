// Which MDM console addresses are a tenant's welcome page, for the configured MDM domains.
#include "webconsole/mdmtenanturl.h"
#include "webconsole/webconsolehosts.h"

#include "support/testmain.h"

namespace {
// Adjacent string literals are joined at compile time, so these hosts follow the domains the build
// is configured with, and the rows below need no fixed host name.
const QString kMdm = QStringLiteral(HALVARD_MDM_LABEL "." HALVARD_MDM_PRODUCT_DOMAIN_WORD ".com");
const QString kMdmStage = QStringLiteral(HALVARD_MDM_LABEL ".stage." HALVARD_MDM_PRODUCT_DOMAIN_WORD ".com");
// The environment name sits directly on the label, so this host is no subdomain of kMdm: a test
// for "." + kMdm at the end of the host can't find it, and it has to be known as a domain of its
// own.
const QString kMdmDev = QStringLiteral(HALVARD_MDM_LABEL "dev01." HALVARD_MDM_PRODUCT_DOMAIN_WORD ".com");
const QString kOnline = QStringLiteral(HALVARD_MDM_FIRM_ONLINE_LABEL "." HALVARD_MDM_FIRM_DOMAIN_WORD ".com");
} // namespace

// Checks address parsing without a web engine or a network. Qt Test calls each test slot once per
// row of the slot with the same name and "_data", so a new case is only a new row. match and
// fromRemembered ask for a tenant's welcome page, while isServiceUrl asks only whether the host
// belongs to the service, so the same address may fail the first two and pass the third.
class TestMdmTenantUrl : public QObject
{
    Q_OBJECT

private slots:
    void match_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("tenant"); // empty: not a tenant address

        // "+" binds tighter than "<<", so the joined address fills the first column and the
        // literal after it the second.
        QTest::newRow("welcome") << "https://acme." + kMdm + "/Welcome"
                                 << "acme";
        QTest::newRow("welcome back") << "https://acme." + kMdm + "/WelcomeBack"
                                      << "acme";
        QTest::newRow("login, welcome back") << "https://acme." + kMdm + "/Login/WelcomeBack"
                                             << "acme";
        QTest::newRow("login, welcome") << "https://acme." + kMdm + "/Login/Welcome"
                                        << "acme";
        QTest::newRow("stage") << "https://acme." + kMdmStage + "/Welcome"
                               << "acme";
        QTest::newRow("environment without a dot") << "https://acme." + kMdmDev + "/Welcome"
                                                   << "acme";
        // The tenant is everything ahead of the domain, dots included, not just the first label.
        QTest::newRow("firm's domain, two labels") << "https://eu.acme." + kOnline + "/WelcomeBack"
                                                   << "eu.acme";
        // QUrl lower-cases the host when it parses, so the expected tenant is "login" although the
        // address says "LOGIN".
        QTest::newRow("sign-in tenant in capitals") << "https://LOGIN." + kMdm + "/Welcome"
                                                    << "login";

        // From here on the expected tenant is empty, so match has to return nothing.
        QTest::newRow("http") << "http://acme." + kMdm + "/Welcome"
                              << "";
        QTest::newRow("query") << "https://acme." + kMdm + "/Login/WelcomeBack?x=1"
                               << "";
        // QUrl keeps an empty query apart from a missing one, so the bare question mark already
        // rules the address out.
        QTest::newRow("empty query") << "https://acme." + kMdm + "/Welcome?"
                                     << "";
        QTest::newRow("fragment") << "https://acme." + kMdm + "/Login/WelcomeBack#top"
                                  << "";
        QTest::newRow("port") << "https://acme." + kMdm + ":8443/Welcome"
                              << "";
        // 443 is what https uses anyway, but a port that is written out is refused whatever its
        // number.
        QTest::newRow("default port") << "https://acme." + kMdm + ":443/Welcome"
                                      << "";
        // The host is still the tenant's here, so a check of host and path alone would let this
        // through.
        QTest::newRow("user") << "https://user@acme." + kMdm + "/Welcome"
                              << "";
        QTest::newRow("user and password") << "https://user:pw@acme." + kMdm + "/Welcome"
                                           << "";
        // The authority ends at the first slash: the host is evil.test and the MDM domain is mere
        // path text.
        QTest::newRow("foreign host, domain in the path") << "https://evil.test/acme." + kMdm + "/Welcome"
                                                          << "";
        // All that stands before the "@" is user info, so the host is evil.test.
        QTest::newRow("foreign host, domain in the user") << "https://acme." + kMdm + "@evil.test/Welcome"
                                                          << "";
        // The host ends with the text of the domain, but its first label only ends in the MDM
        // label. The comparison has to include the dot before the domain.
        QTest::newRow("look-alike label") << "https://acme-" + kMdm + "/Welcome"
                                          << "";
        QTest::newRow("domain as a prefix") << "https://acme." + kMdm + ".evil.test/Welcome"
                                            << "";
        QTest::newRow("no tenant") << "https://" + kMdm + "/Welcome"
                                   << "";
        QTest::newRow("empty label") << "https://acme.." + kMdm + "/Welcome"
                                     << "";
        QTest::newRow("other page") << "https://acme." + kMdm + "/Devices"
                                    << "";
        // Unlike the host, the path keeps its case and is compared as written.
        QTest::newRow("path case") << "https://acme." + kMdm + "/welcome"
                                   << "";
        // This path begins with both accepted names, so it fails only if the whole path is
        // compared.
        QTest::newRow("longer path") << "https://acme." + kMdm + "/WelcomeBackX"
                                     << "";
    }

    // An empty tenant column stands for "no match", so one comparison covers both kinds of row.
    // The host in the result has to be the one QUrl reports, in lower case.
    void match()
    {
        QFETCH(QString, url);
        QFETCH(QString, tenant);
        const std::optional<MdmTenantUrl::Match> found = MdmTenantUrl::match(QUrl(url));
        QCOMPARE(found.has_value(), !tenant.isEmpty());
        if (found) {
            QCOMPARE(found->tenant, tenant);
            QCOMPARE(found->host, QUrl(url).host());
        }
    }

    // A remembered text is used only when it parses to a tenant's welcome page.
    void fromRemembered_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("used");

        QTest::newRow("tenant page") << "https://acme." + kMdm + "/WelcomeBack" << true;
        // A blank can't stand in a host name, so the text fails at parsing, before any domain is
        // compared.
        QTest::newRow("not a URL") << "https://acme. " + kMdm + "/Welcome" << false;
        // This one parses and has the right path, so only the host can rule it out.
        QTest::newRow("other site") << QStringLiteral("https://example.org/Welcome") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void fromRemembered()
    {
        QFETCH(QString, text);
        QFETCH(bool, used);
        // Takes the raw text rather than a QUrl, since parsing is part of what is tested. An
        // accepted address has to come back spelled exactly as it was remembered.
        const std::optional<QUrl> url = MdmTenantUrl::fromRemembered(text);
        QCOMPARE(url.has_value(), used);
        if (url)
            QCOMPARE(url->toDisplayString(), text);
    }

    // Addresses of the MDM service: its domains and their subdomains, by whole labels, over https
    // on the default port.
    void isServiceUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("service");

        // The bare domain counts as the service, although match finds no tenant in it.
        QTest::newRow("the domain") << "https://" + kMdm + "/" << true;
        QTest::newRow("a tenant") << "https://acme." + kMdm + "/Welcome" << true;
        QTest::newRow("stage, two labels deep") << "https://a.b." + kMdmStage + "/" << true;
        QTest::newRow("dev, label joined") << "https://acme." + kMdmDev + "/" << true;
        QTest::newRow("the firm's online domain") << "https://acme." + kOnline + "/" << true;
        // Both the tenant and the domain are in capitals; the comparison works on the host as QUrl
        // lower-cases it.
        QTest::newRow("upper case") << "https://ACME." + kMdm.toUpper() + "/" << true;
        // As with match, the domain has to begin at a label: "evil" runs into the first label, so
        // this is another host.
        QTest::newRow("look-alike of the domain") << "https://evil" + kMdm + "/" << false;
        QTest::newRow("look-alike of dev") << "https://x" + kMdmDev + "/" << false;
        QTest::newRow("look-alike of online") << "https://not" + kOnline + "/" << false;
        QTest::newRow("domain as a prefix") << "https://" + kMdm + ".evil.test/" << false;
        QTest::newRow("domain in the path") << "https://evil.test/" + kMdm << false;
        QTest::newRow("domain in the user info") << "https://" + kMdm + "@evil.test/" << false;
        QTest::newRow("http") << "http://acme." + kMdm + "/" << false;
        QTest::newRow("another port") << "https://acme." + kMdm + ":8443/" << false;
    }

    void isServiceUrl()
    {
        QFETCH(QString, url);
        QFETCH(bool, service);
        QCOMPARE(MdmTenantUrl::isServiceUrl(QUrl(url)), service);
    }
};

HALVARD_TEST_MAIN(TestMdmTenantUrl)
#include "test_mdmtenanturl.moc"
