// The runtime's proxy paths against a real authenticating proxy: HTTP queries and socket tunnels
// through a manual proxy and through one that a configuration script names, with credentials.
#include "runtime/cjqvinetproxy.h"

#include "runtime/cjqvplainhttpquery.h"
#include "runtime/cjqvtcpsocket.h"

#include "jqvtestfixture.h"
#include "proxytestpeers.h"
#include "support/nginxserver.h"
#include "support/processrunner.h"
#include "support/squidproxy.h"
#include "support/testmain.h"

#include <QTemporaryDir>

// One Squid and one nginx, started once, serve the whole class, while each test builds its own
// proxy and client objects. Checks rest on three observations: the runtime's log, the list of
// proxies the provider was asked about, and the number of connections the echo server saw.
class TestCJqvINetProxySquid : public QObject
{
    Q_OBJECT

    JqvRuntimeFixture* m_runtime = nullptr;
    TestSupport::SquidProxy m_squid;
    TestSupport::NginxServer m_nginx;
    // Squid's port as text, filled once Squid has started; scripts and expected log lines are
    // built from it.
    QByteArray m_squidPort;
    QTemporaryDir m_dir;

    // Writes a configuration script that gives the answer for hosts outside .inside.test and
    // returns its file URL. The counter gives each call its own file (p1.pac, p2.pac), so a script
    // already handed out is not overwritten. The result is empty if the file cannot be created.
    QByteArray scriptUrl(const QByteArray& answer)
    {
        static int count = 0;
        const QString name = m_dir.filePath(QStringLiteral("p%1.pac").arg(++count));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // The answer is pasted between single quotes, so it must not contain one itself.
        file.write("function FindProxyForURL(url, host) {\n"
                   "  if (dnsDomainIs(host, '.inside.test')) return 'DIRECT';\n"
                   "  return '"
            + answer + "';\n}\n");
        return "file://" + name.toUtf8();
    }

private slots:
    void initTestCase()
    {
        QString why;
        // A skip here leaves m_runtime null, which the delete in cleanupTestCase accepts.
        if (!TestSupport::SquidProxy::available(&why) || !TestSupport::NginxServer::available(&why))
            QSKIP(qPrintable(why));
        m_runtime = new JqvRuntimeFixture;
        m_squid.addUser("tech", "s3cret");
        m_squid.mapToLoopback("site.test");
        QVERIFY2(m_squid.start(&why), qPrintable(why));
        // The port must be read before proxy.pac is added below, because that script's text
        // contains it.
        m_squidPort = QByteArray::number(m_squid.port());
        m_nginx.addFile("hello.txt", "hello from nginx\n");
        m_nginx.addFile("proxy.pac",
            "function FindProxyForURL(url, host) { return 'PROXY 127.0.0.1:" + m_squidPort + "; DIRECT'; }");
        QVERIFY2(m_nginx.start(&why), qPrintable(why));
    }
    void cleanupTestCase() { delete m_runtime; }

    // An HTTP query through the proxy: a 407 first, the provider's credentials, then the server's body.
    void queryThroughProxy_data()
    {
        QTest::addColumn<bool>("script");
        QTest::newRow("manual") << false;
        QTest::newRow("named by a downloaded script") << true;
    }

    void queryThroughProxy()
    {
        QFETCH(bool, script);
        Provider provider;
        CJQVINetProxy proxy(&provider);
        if (script)
            proxy.SetAutoConfig(true, m_nginx.url("/proxy.pac").constData());
        else
            proxy.SetManualProxy(-1, "127.0.0.1", m_squid.port());
        CJQVPlainHTTPQuery query;
        query.SetProxy(&proxy);
        // Emptying the log first means the checks below see only what this query wrote.
        m_runtime->log().take();
        // The name site.test is mapped to loopback inside Squid, so Squid is the one that has to
        // resolve it.
        const QByteArray url = "http://site.test:" + QByteArray::number(m_nginx.port()) + "/hello.txt";
        QCOMPARE(query.ExecuteToString(url.constData(), nullptr, 0, nullptr, 1), 200);
        QCOMPARE(QByteArray(query.GetResponseText()), QByteArray("hello from nginx\n"));
        // Exactly one entry: the 407 led to a single request for credentials, identified by the
        // proxy's host and port.
        QCOMPARE(provider.asked, QList<QByteArray> { "127.0.0.1:" + m_squidPort });
        const QString log = m_runtime->log().messages().join('\n');
        QVERIFY(log.contains("Connecting through proxy 127.0.0.1:" + m_squidPort));
        // A proxy needs the absolute URL in the request line; a direct request would carry only
        // the path.
        QVERIFY(log.contains("GET " + url + " HTTP/1.1"));
        QVERIFY(log.contains("Proxy-Connection: keep-alive"));
        // The exchange is logged, but the password must not appear in it in plain text.
        QVERIFY(!log.contains("s3cret"));
        if (script)
            QVERIFY(
                log.contains("InternetGetProxyInfo returned proxy list: PROXY 127.0.0.1:" + m_squidPort + "; DIRECT"));
    }

    // A socket reaches a loopback echo server through a CONNECT tunnel; the name is known only to the proxy.
    void tunnel_data()
    {
        QTest::addColumn<bool>("script");
        QTest::newRow("manual") << false;
        QTest::newRow("named by a script") << true;
    }

    void tunnel()
    {
        QFETCH(bool, script);
        EchoServer echo;
        Provider provider;
        CJQVINetProxy proxy(&provider);
        if (script)
            proxy.SetAutoConfig(true, scriptUrl("PROXY 127.0.0.1:" + m_squidPort).constData());
        else
            proxy.SetManualProxy(1, "127.0.0.1", m_squid.port());
        CJQVTCPSocket socket;
        socket.SetProxy(&proxy);
        m_runtime->log().take();
        QVERIFY(socket.Connect("site.test", echo.port()));
        const QString log = m_runtime->log().messages().join('\n');
        // The tunnel request carries the name itself, not an address, which leaves the lookup to
        // the proxy.
        QVERIFY2(log.contains("CONNECT site.test:" + QByteArray::number(echo.port()) + " HTTP/1.1"), qPrintable(log));
        QVERIFY(echoes(socket));
        QCOMPARE(provider.asked.size(), 1);
        // The first attempt, answered with 407, ends at the proxy, so the echo server sees just
        // the authenticated tunnel.
        QCOMPARE(echo.connections(), 1);
    }

    // Wrong credentials are refused, the provider is asked again, and the connect fails: the socket
    // never goes out directly to a destination it could reach.
    void wrongCredentials() { checkWrongPasswordRefused(m_squid.port()); }

    // Where no proxy applies the socket connects directly; a proxy named but down fails the connect.
    void directAndDown_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<bool>("connects");
        QTest::newRow("script says direct") << QByteArray("DIRECT") << QByteArray("127.0.0.1") << true;
        // The host is the loopback address where the echo server listens, so a wrong fallback to a
        // direct connection would succeed and be noticed.
        QTest::newRow("proxy down") << QByteArray("PROXY 127.0.0.1:1") << QByteArray("127.0.0.1") << false;
    }

    void directAndDown()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, host);
        QFETCH(bool, connects);
        EchoServer echo;
        CJQVINetProxy proxy;
        proxy.SetAutoConfig(true, scriptUrl(answer).constData());
        CJQVTCPSocket socket;
        socket.SetProxy(&proxy);
        // Bounds the wait when the proxy does not answer.
        socket.SetConnectTimeout(TestSupport::scaledTimeout(20000));
        QCOMPARE(socket.Connect(host.constData(), echo.port()), connects);
        if (connects)
            QVERIFY(echoes(socket));
        // A failed connect alone would not show that the destination was left untouched; the count
        // of 0 does.
        QCOMPARE(echo.connections(), connects ? 1 : 0);
    }

    // The manual proxy points at port 1 while the bypass list names the destination, so the
    // connect can succeed only if the list is honoured and the proxy is left out.
    void manualBypass()
    {
        EchoServer echo;
        CJQVINetProxy proxy;
        proxy.SetManualProxy(-1, "127.0.0.1", 1);
        proxy.SetBypassList("<local>;127.0.0.1", false);
        CJQVTCPSocket socket;
        socket.SetProxy(&proxy);
        QVERIFY(socket.Connect("127.0.0.1", echo.port()));
        QVERIFY(echoes(socket));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
HALVARD_TEST_MAIN(TestCJqvINetProxySquid)
#include "test_cjqvinetproxysquid.moc"
