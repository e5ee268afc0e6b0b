#include "platform/internetsettings.h"

#include "support/testmain.h"

#include <QMap>
#include <QTemporaryDir>

namespace {

QMap<QByteArray, QByteArray> g_variables;

const char* variable(const char* name)
{
    const auto it = g_variables.constFind(name);
    return it == g_variables.constEnd() ? nullptr : it->constData();
}

} // namespace

class TestInternetSettings : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { JQVSetInternetSettings(nullptr); }

    void environment_data()
    {
        QTest::addColumn<QStringList>("assignments");
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QByteArray>("bypass");
        QTest::addColumn<uint>("flags");
        const uint direct = JQV_PROXY_TYPE_DIRECT;
        const uint proxy = JQV_PROXY_TYPE_DIRECT | JQV_PROXY_TYPE_PROXY;
        QTest::newRow("none") << QStringList() << QByteArray() << QByteArray() << direct;
        QTest::newRow("user information dropped")
            << QStringList { "http_proxy=http://user:p%40ss@proxy.test:3128/path" } << QByteArray("http=proxy.test:3128")
            << QByteArray() << proxy;
        QTest::newRow("upper case") << QStringList { "HTTP_PROXY=a.test:1", "HTTPS_PROXY=b.test:2" }
                                    << QByteArray("http=a.test:1;https=b.test:2") << QByteArray() << proxy;
        QTest::newRow("lower case wins") << QStringList { "https_proxy=low.test:1", "HTTPS_PROXY=up.test:2" }
                                         << QByteArray("https=low.test:1") << QByteArray() << proxy;
        QTest::newRow("http scheme without port") << QStringList { "http_proxy=http://p.test" }
                                                  << QByteArray("http=p.test:80") << QByteArray() << proxy;
        QTest::newRow("bare host") << QStringList { "http_proxy=p.test" } << QByteArray("http=p.test") << QByteArray()
                                   << proxy;
        QTest::newRow("IPv6") << QStringList { "https_proxy=http://[fd00::1]:3128" }
                              << QByteArray("https=[fd00::1]:3128") << QByteArray() << proxy;
        QTest::newRow("other schemes ignored")
            << QStringList { "http_proxy=socks5://s.test:1080", "https_proxy=https://t.test:443" } << QByteArray()
            << QByteArray() << direct;
        QTest::newRow("malformed ignored")
            << QStringList { "http_proxy=p.test:99999", "https_proxy=p q.test:1;x=y" } << QByteArray() << QByteArray()
            << direct;
        QTest::newRow("bypass forms")
            << QStringList { "no_proxy=a.test, .b.test,*.c.test 10.0.0.0/8,[::1],bad$host,localhost" } << QByteArray()
            << QByteArray("a.test;*.a.test;*.b.test;*.c.test;10.0.0.0/8;[::1];localhost;*.localhost") << direct;
        QTest::newRow("bypass everything") << QStringList { "NO_PROXY=*" } << QByteArray() << QByteArray("*")
                                           << direct;
        QTest::newRow("detection switch") << QStringList { "HALVARD_PROXY_AUTODETECT=1" } << QByteArray()
                                          << QByteArray() << uint(direct | JQV_PROXY_TYPE_AUTO_DETECT);
    }

    void environment()
    {
        QFETCH(QStringList, assignments);
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, bypass);
        QFETCH(uint, flags);
        g_variables.clear();
        for (const QString& assignment : assignments)
            g_variables.insert(assignment.section('=', 0, 0).toUtf8(), assignment.section('=', 1).toUtf8());
        const JQVInternetSettings settings = JQVInternetSettingsFromEnvironment(&variable);
        QCOMPARE(QByteArray::fromStdString(settings.proxyServer), server);
        QCOMPARE(QByteArray::fromStdString(settings.proxyBypass), bypass);
        QCOMPARE(settings.flags, flags);
        QVERIFY(settings.proxyServer.find("user") == std::string::npos);
    }

    // The per-connection options of an injected record, texts the caller frees; an unknown option
    // fails the query with its index and leaves nothing allocated.
    void queryOptions()
    {
        JQVInternetSettings settings;
        settings.flags = JQV_PROXY_TYPE_AUTO_PROXY_URL;
        settings.proxyServer = "p:1";
        settings.autoConfigUrl = "http://c.test/p.pac";
        JQVSetInternetSettings(&settings);
        JQVPerConnOption options[4] = {};
        options[0].option = JQV_INTERNET_PER_CONN_FLAGS;
        options[1].option = JQV_INTERNET_PER_CONN_PROXY_SERVER;
        options[2].option = JQV_INTERNET_PER_CONN_PROXY_BYPASS;
        options[3].option = JQV_INTERNET_PER_CONN_AUTOCONFIG_URL;
        JQVPerConnOptionList list { sizeof list, nullptr, 4, 0, options };
        uint32_t length = sizeof list;
        QVERIFY(JQVInternetQueryOptionA(nullptr, JQV_INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &length));
        QCOMPARE(options[0].value.number, JQV_PROXY_TYPE_AUTO_PROXY_URL);
        QCOMPARE(QByteArray(options[1].value.text), QByteArray("p:1"));
        QCOMPARE(options[2].value.text, nullptr);
        QCOMPARE(QByteArray(options[3].value.text), QByteArray("http://c.test/p.pac"));
        for (int i = 1; i < 4; ++i)
            JQVGlobalFree(options[i].value.text);

        JQVPerConnOption bad[2] = {};
        bad[0].option = JQV_INTERNET_PER_CONN_PROXY_SERVER;
        bad[1].option = 99;
        JQVPerConnOptionList badList { sizeof badList, nullptr, 2, 0, bad };
        QVERIFY(!JQVInternetQueryOptionA(nullptr, JQV_INTERNET_OPTION_PER_CONNECTION_OPTION, &badList, &length));
        QCOMPARE(badList.optionError, 1u);
        QCOMPARE(bad[0].value.text, nullptr);
        QVERIFY(!JQVInternetQueryOptionA(nullptr, 12, &list, &length));
    }

    void detection_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QByteArray>("domain");
        QTest::addColumn<uint>("detectFlags");
        QTest::addColumn<QByteArray>("url");
        const uint both = JQV_PROXY_AUTO_DETECT_TYPE_DHCP | JQV_PROXY_AUTO_DETECT_TYPE_DNS_A;
        QTest::newRow("off by default") << false << QByteArray("corp.test") << both << QByteArray();
        QTest::newRow("DNS") << true << QByteArray("corp.test") << both << QByteArray("http://wpad.corp.test/wpad.dat");
        QTest::newRow("DHCP only is not done") << true << QByteArray("corp.test") << uint(JQV_PROXY_AUTO_DETECT_TYPE_DHCP)
                                               << QByteArray();
        QTest::newRow("odd domain") << true << QByteArray("corp.test/x") << both << QByteArray();
    }

    void detection()
    {
        QFETCH(bool, on);
        QFETCH(QByteArray, domain);
        QFETCH(uint, detectFlags);
        QFETCH(QByteArray, url);
        JQVInternetSettings settings;
        settings.autoDetect = on;
        settings.searchDomain = domain.toStdString();
        JQVSetInternetSettings(&settings);
        char buffer[1024] = {};
        QCOMPARE(JQVDetectAutoProxyUrl(buffer, sizeof buffer, detectFlags), !url.isEmpty());
        QCOMPARE(QByteArray(buffer), url);
        if (!url.isEmpty())
            QVERIFY(!JQVDetectAutoProxyUrl(buffer, uint32_t(url.size()), detectFlags));
    }

    void profileString()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("proxy.ins");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Other]\nAutoConfigJSURL=http://wrong/\n\n [url] \r\n autoconfigjsurl = \"http://right.test/p.pac\" \r\n");
        file.close();
        char out[64] = {};
        QCOMPARE(JQVGetPrivateProfileStringA("URL", "AutoConfigJSURL", "", out, sizeof out, path.toUtf8().constData()),
            23u);
        QCOMPARE(QByteArray(out), QByteArray("http://right.test/p.pac"));
        QCOMPARE(JQVGetPrivateProfileStringA("URL", "AutoConfigJSURL", "", out, 8, path.toUtf8().constData()), 7u);
        QCOMPARE(QByteArray(out), QByteArray("http://"));
        QCOMPARE(JQVGetPrivateProfileStringA("URL", "Missing", "d", out, sizeof out, path.toUtf8().constData()), 1u);
        QCOMPARE(JQVGetPrivateProfileStringA("URL", "AutoConfigJSURL", "", out, sizeof out, "/nonexistent/x.ins"), 0u);
    }
};

HALVARD_TEST_MAIN(TestInternetSettings)
#include "test_internetsettings.moc"
