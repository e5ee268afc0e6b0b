#include "runtime/cjqvinetproxy.h"

#include "platform/internetsettings.h"

#include "jqvtestfixture.h"
#include "support/testmain.h"

#include <QMap>

namespace {

QByteArray taken(JQVStringA s)
{
    QByteArray out(JQVStrCStrA(&s));
    JQVStrReleaseA(&s);
    return out;
}

QString wide(JQVStringW s)
{
    QString out = QString::fromUtf16(JQVStrCStrW(&s));
    JQVStrReleaseW(&s);
    return out;
}

// "host:port" of a manual proxy, empty when none.
QByteArray manual(CJQVINetProxy& proxy, int index)
{
    JQVStringA host = nullptr;
    uint16_t port = 0;
    if (!proxy.GetManualProxy(index, &host, &port))
        return {};
    return taken(host) + ':' + QByteArray::number(port);
}

QByteArray bypassListText(CJQVINetProxy& proxy)
{
    JQVStringA text = nullptr;
    proxy.GetBypassListText(&text);
    return taken(text);
}

QByteArray proxyFor(CJQVINetProxy& proxy, const char* url)
{
    JQVStringA host = nullptr;
    uint16_t port = 0;
    if (!proxy.GetProxyForUrl(url, &host, &port))
        return {};
    return taken(host) + ':' + QByteArray::number(port);
}

class CountingProvider : public IJQVINetProxyCredentials
{
public:
    bool QueryCredentials(CJQVINetProxy*, int32_t, const char* host, uint16_t port, JQVStringW* user,
        JQVStringW* password) override
    {
        asked << QByteArray(host) + ':' + QByteArray::number(port);
        const QString name = QStringLiteral("user%1").arg(asked.size());
        *user = JQVStrAssignW(*user, reinterpret_cast<const char16_t*>(name.utf16()), size_t(name.size()));
        *password = JQVStrAssignW(*password, u"secret", 6);
        return true;
    }
    QList<QByteArray> asked;
};

} // namespace

class TestCJqvINetProxy : public QObject
{
    Q_OBJECT

    JqvRuntimeFixture* m_runtime = nullptr;

    void load(CJQVINetProxy& proxy, uint32_t flags, const char* server, const char* bypass = "",
        const char* configUrl = "")
    {
        JQVInternetSettings settings;
        settings.flags = flags;
        settings.proxyServer = server;
        settings.proxyBypass = bypass;
        settings.autoConfigUrl = configUrl;
        JQVSetInternetSettings(&settings);
        m_runtime->log().take();
        QVERIFY(proxy.LoadSystemSettings());
    }

private slots:
    void initTestCase() { m_runtime = new JqvRuntimeFixture; }
    void cleanupTestCase()
    {
        JQVSetInternetSettings(nullptr);
        delete m_runtime;
    }

    void proxyServerTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("http");
        QTest::addColumn<QByteArray>("https");
        QTest::addColumn<QString>("logged");
        QTest::newRow("one for both") << QByteArray("proxy:3128") << QByteArray("proxy:3128")
                                      << QByteArray("proxy:3128") << "Manual - proxy:3128";
        QTest::newRow("per scheme") << QByteArray("http=a:80;https=b:443;ftp=c:21") << QByteArray("a:80")
                                    << QByteArray("b:443") << "Manual - HTTP a:80; HTTPS b:443";
        // An HTTP proxy alone still serves the http URLs.
        QTest::newRow("http only") << QByteArray("http=a:80") << QByteArray("a:80") << QByteArray()
                                   << "Manual - HTTP a:80; HTTPS :0";
        QTest::newRow("bracketed") << QByteArray("[fe80::1]:8080") << QByteArray("fe80::1:8080")
                                   << QByteArray("fe80::1:8080") << "Manual - fe80::1:8080";
        QTest::newRow("socks skipped, bare host") << QByteArray("socks://s:1080 p") << QByteArray("p:8080")
                                                  << QByteArray("p:8080") << "Manual - p:8080";
        QTest::newRow("http scheme") << QByteArray("\thttp://h:81") << QByteArray("h:81") << QByteArray("h:81")
                                     << "Manual - h:81";
        QTest::newRow("junk after port skipped") << QByteArray("x:80junk;y:81") << QByteArray("y:81")
                                                 << QByteArray("y:81") << "Manual - y:81";
        QTest::newRow("port out of range") << QByteArray("x:70000 https=z:1") << QByteArray() << QByteArray("z:1")
                                           << "Manual - HTTP :0; HTTPS z:1";
        QTest::newRow("first wins") << QByteArray("https=b:1 c:2 http=d:3") << QByteArray("c:2") << QByteArray("b:1")
                                    << "Manual - HTTP c:2; HTTPS b:1";
        QTest::newRow("nothing usable") << QByteArray("ftp=c:21 :80 h:0") << QByteArray() << QByteArray()
                                        << "Disabled.";
    }

    void proxyServerTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, http);
        QFETCH(QByteArray, https);
        QFETCH(QString, logged);
        CJQVINetProxy proxy;
        load(proxy, JQV_PROXY_TYPE_DIRECT | JQV_PROXY_TYPE_PROXY, text.constData(), "<local>");
        QCOMPARE(manual(proxy, 0), http);
        QCOMPARE(manual(proxy, 1), https);
        const QStringList lines = m_runtime->log().messages();
        QVERIFY2(lines.contains(logged), qPrintable(lines.join('\n')));
        QCOMPARE(lines.first(),
            QStringLiteral("InternetQueryOptionA returned flags: 0x00000003; proxy: \"%1\"; bypass: \"<local>\"; "
                           "config URL: \"\".")
                .arg(QString::fromLatin1(text)));
        QCOMPARE(proxy.IsEnabled(), !http.isEmpty() || !https.isEmpty());
        QCOMPARE(proxyFor(proxy, "http://example.test/x"), http);
        QCOMPARE(proxyFor(proxy, "https://example.test/x"), https);
        QCOMPARE(proxyFor(proxy, "ftp://example.test/x"), QByteArray());
        QCOMPARE(proxyFor(proxy, "http://intranet/"), QByteArray());
    }

    void modes_data()
    {
        QTest::addColumn<uint>("flags");
        QTest::addColumn<QByteArray>("configUrl");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("autoConfig");
        QTest::addColumn<QString>("logged");
        QTest::newRow("script") << uint(JQV_PROXY_TYPE_AUTO_PROXY_URL | JQV_PROXY_TYPE_AUTO_DETECT)
                                << QByteArray("http://conf.test/p.pac") << true << true
                                << "Auto-config: http://conf.test/p.pac";
        QTest::newRow("script with user information") << uint(JQV_PROXY_TYPE_AUTO_PROXY_URL)
                                                      << QByteArray("http://me:pw@conf.test/p.pac") << true << true
                                                      << "Auto-config: http://conf.test/p.pac";
        QTest::newRow("script flag without address") << uint(JQV_PROXY_TYPE_AUTO_PROXY_URL | JQV_PROXY_TYPE_DIRECT)
                                                     << QByteArray() << false << false << "Disabled.";
        QTest::newRow("detect") << uint(JQV_PROXY_TYPE_AUTO_DETECT) << QByteArray() << true << true << "Auto-detect.";
        QTest::newRow("nothing") << 0u << QByteArray() << false << false << "Invalid settings, disabled.";
    }

    // The proxy text wins only when it names a proxy; then a script, then detection.
    void modes()
    {
        QFETCH(uint, flags);
        QFETCH(QByteArray, configUrl);
        QFETCH(bool, enabled);
        QFETCH(bool, autoConfig);
        QFETCH(QString, logged);
        CJQVINetProxy proxy;
        proxy.SetManualProxy(-1, "old", 1);
        proxy.SetBypassList("old.test", false);
        load(proxy, flags | JQV_PROXY_TYPE_PROXY, "ftp=c:21", "", configUrl.constData());
        QCOMPARE(proxy.IsEnabled(), enabled);
        QCOMPARE(proxy.IsAutoConfig(), autoConfig);
        QCOMPARE(QByteArray(proxy.GetAutoConfigUrl()), configUrl);
        QCOMPARE(manual(proxy, 0), QByteArray());
        QCOMPARE(manual(proxy, 1), QByteArray());
        QCOMPARE(bypassListText(proxy), QByteArray());
        const QList<JqvLogLine> lines = m_runtime->log().take();
        bool found = false;
        for (const JqvLogLine& line : lines) {
            found = found || (line.message == logged && line.component == "INetProxy");
            QVERIFY(!line.message.contains("me:pw"));
        }
        QVERIFY(found);
    }

    void bypassRules_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("bypassed");
        QTest::newRow("local: single label") << QByteArray("<local>") << QByteArray("intranet") << 80 << 0 << true;
        QTest::newRow("local: dotted") << QByteArray("<local>") << QByteArray("intranet.corp") << 80 << 0 << false;
        QTest::newRow("local: IPv6") << QByteArray("<local>") << QByteArray("::1") << 80 << 0 << false;
        QTest::newRow("pattern") << QByteArray("*.corp") << QByteArray("a.corp") << 80 << 0 << true;
        QTest::newRow("pattern with case") << QByteArray("*.corp") << QByteArray("HOST.CORP") << 80 << 0 << false;
        QTest::newRow("pattern and port") << QByteArray("*.corp:81") << QByteArray("a.corp") << 80 << 0 << false;
        QTest::newRow("IPv4 network") << QByteArray("10.0.0.0/8") << QByteArray("10.2.3.4") << 80 << 1 << true;
        QTest::newRow("outside IPv4 network") << QByteArray("10.0.0.0/8") << QByteArray("11.0.0.1") << 80 << 1
                                              << false;
        QTest::newRow("IPv6 network") << QByteArray("[fd00::]/8") << QByteArray("fd12::1") << 443 << 1 << true;
        QTest::newRow("outside IPv6 network") << QByteArray("[fd00::]/8") << QByteArray("fe80::1") << 443 << 1
                                              << false;
        QTest::newRow("address and port") << QByteArray("10.1.2.3:8080") << QByteArray("10.1.2.3") << 8080 << 0
                                          << true;
        QTest::newRow("address, other port") << QByteArray("10.1.2.3:8080") << QByteArray("10.1.2.3") << 80 << 0
                                             << false;
        QTest::newRow("https URL rule") << QByteArray("https://h.test:8443") << QByteArray("h.test") << 8443 << 1
                                        << true;
        QTest::newRow("https URL rule, http") << QByteArray("https://h.test:8443") << QByteArray("h.test") << 8443
                                              << 0 << false;
        QTest::newRow("https URL rule, other port") << QByteArray("https://h.test:8443") << QByteArray("h.test")
                                                    << 443 << 1 << false;
        QTest::newRow("star: every host") << QByteArray("*") << QByteArray("anything.example") << 80 << 0 << true;
        QTest::newRow("star: addresses too") << QByteArray("*") << QByteArray("192.0.2.7") << 443 << 1 << true;
        QTest::newRow("later rule") << QByteArray("a.test, ,b.test") << QByteArray("b.test") << 80 << -1 << true;
    }

    void bypassRules()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, host);
        QFETCH(int, port);
        QFETCH(int, scheme);
        QFETCH(bool, bypassed);
        CJQVINetProxy proxy;
        QVERIFY(proxy.SetBypassList(list.constData(), false));
        QCOMPARE(proxy.IsBypassed(host.constData(), uint16_t(port), scheme), bypassed);
    }

    void bypassText()
    {
        CJQVINetProxy proxy;
        proxy.SetBypassList("<local>;*.corp;10.0.0.0/8;[fd00::]/8 192.0.2.1 https://[::1]:8443,http://*.x:81", false);
        QCOMPARE(bypassListText(proxy),
            QByteArray("<local>; *.corp; 10.0.0.0/8; [fd00::]/8; 192.0.2.1; https://[::1]:8443; http://*.x:81; "));
        // A rule that the list already covers as a URL is not added again.
        QVERIFY(proxy.AddBypass("https://[::1]:8443", false));
        QVERIFY(proxy.AddBypass("http://a.corp", false));
        QVERIFY(!bypassListText(proxy).contains("a.corp"));
    }

    void wildcardRules()
    {
        CJQVINetProxy proxy;
        QVERIFY(proxy.AddBypass("corp.lan", true));
        QVERIFY(proxy.AddBypass("*.ok.lan", true));
        QVERIFY(!proxy.AddBypass("a*b.lan", true));
        QVERIFY(!proxy.AddBypass("host:99999", false));
        QCOMPARE(bypassListText(proxy), QByteArray("*corp.lan; *.ok.lan; "));
        QVERIFY(proxy.IsBypassed("x.corp.lan", 80, 0));
    }

    // The environment's variables reach the proxy object as the settings they stand for, and the
    // user information in them reaches neither the object nor the log.
    void environment()
    {
        static QMap<QByteArray, QByteArray> variables;
        variables = { { "http_proxy", "http://alice:hunter2@proxy.test:3128/" }, { "HTTPS_PROXY", "tls.test:8443" },
            { "no_proxy", "corp.test,.svc.test" } };
        const JQVInternetSettings settings = JQVInternetSettingsFromEnvironment([](const char* name) -> const char* {
            const auto it = variables.constFind(name);
            return it == variables.constEnd() ? nullptr : it->constData();
        });
        JQVSetInternetSettings(&settings);
        CJQVINetProxy proxy;
        m_runtime->log().take();
        QVERIFY(proxy.LoadSystemSettings());
        QCOMPARE(proxyFor(proxy, "http://example.test/"), QByteArray("proxy.test:3128"));
        QCOMPARE(proxyFor(proxy, "https://example.test/"), QByteArray("tls.test:8443"));
        QCOMPARE(proxyFor(proxy, "http://corp.test/"), QByteArray());
        QCOMPARE(proxyFor(proxy, "http://a.corp.test/"), QByteArray());
        QCOMPARE(proxyFor(proxy, "http://svc.test/"), QByteArray("proxy.test:3128"));
        QCOMPARE(proxyFor(proxy, "https://b.svc.test/"), QByteArray());
        const QString log = m_runtime->log().messages().join('\n');
        QVERIFY(log.contains("Manual - HTTP proxy.test:3128; HTTPS tls.test:8443"));
        QVERIFY(!log.contains("alice"));
        QVERIFY(!log.contains("hunter2"));
    }

    void disabledAndReset()
    {
        CJQVINetProxy proxy;
        QCOMPARE(proxyFor(proxy, "http://example.test/"), QByteArray());
        proxy.SetManualProxy(-1, "p.test", 3128);
        proxy.SetManualProxy(2, "ignored", 1);
        QCOMPARE(proxyFor(proxy, "http://example.test/"), QByteArray("p.test:3128"));
        proxy.SetEnabled(false);
        QCOMPARE(proxyFor(proxy, "http://example.test/"), QByteArray());
        proxy.SetEnabled(true);
        QCOMPARE(proxyFor(proxy, "not a url"), QByteArray());
        proxy.SetCredentials(u"u", u"p");
        proxy.Reset();
        QVERIFY(proxy.IsEnabled());
        QCOMPARE(proxyFor(proxy, "http://example.test/"), QByteArray());
        JQVStringW user = nullptr;
        JQVStringW password = nullptr;
        QVERIFY(!proxy.GetCredentials(1, "p.test", 3128, &user, &password));
    }

    void credentials()
    {
        JQVStringW user = nullptr;
        JQVStringW password = nullptr;
        {
            CJQVINetProxy alone;
            QVERIFY(!alone.GetCredentials(1, "p.test", 3128, &user, &password));
            alone.SetCredentials(u"owner", u"pw");
            QVERIFY(alone.GetCredentials(1, "p.test", 3128, &user, &password));
            QCOMPARE(wide(JQVStrCopyW(nullptr, user)), QStringLiteral("owner"));
        }
        CountingProvider provider;
        CJQVINetProxy proxy(&provider);
        QVERIFY(proxy.GetCredentials(1, "p.test", 3128, &user, &password));
        QVERIFY(proxy.GetCredentials(1, "p.test", 3128, &user, &password));
        QCOMPARE(provider.asked.size(), 1);
        QCOMPARE(wide(JQVStrCopyW(nullptr, user)), QStringLiteral("user1"));
        proxy.RejectCredentials(1, "p.test", 3128);
        QVERIFY(proxy.AreCredentialsRejected());
        QVERIFY(proxy.GetCredentials(1, "p.test", 3128, &user, &password));
        QVERIFY(!proxy.AreCredentialsRejected());
        QCOMPARE(wide(JQVStrCopyW(nullptr, user)), QStringLiteral("user2"));
        // Another proxy never gets the first one's credentials: the provider is asked for it.
        QVERIFY(proxy.GetCredentials(1, "other.test", 3128, &user, &password));
        QVERIFY(proxy.GetCredentials(1, "other.test", 8080, &user, &password));
        QCOMPARE(provider.asked,
            (QList<QByteArray> { "p.test:3128", "p.test:3128", "other.test:3128", "other.test:8080" }));
        JQVStrReleaseW(&user);
        JQVStrReleaseW(&password);
    }
};

HALVARD_TEST_MAIN(TestCJqvINetProxy)
#include "test_cjqvinetproxy.moc"
