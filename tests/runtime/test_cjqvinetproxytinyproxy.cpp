// Socket tunnels through tinyproxy, which refuses a wrong password with 401 (not 407) and closes
// the connection.
#include "runtime/cjqvinetproxy.h"
#include "runtime/cjqvtcpsocket.h"

#include "jqvtestfixture.h"
#include "proxytestpeers.h"
#include "support/testmain.h"
#include "tinyproxyserver.h"

class TestCJqvINetProxyTinyproxy : public QObject
{
    Q_OBJECT

    JqvRuntimeFixture* m_runtime = nullptr;
    TinyProxy m_proxy;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(TinyProxy::kProgram))
            QSKIP("tinyproxy is not installed (scripts/install-deps installs tinyproxy-bin)");
        m_runtime = new JqvRuntimeFixture;
        QString why;
        QVERIFY2(m_proxy.start("tech", "s3cret", &why), qPrintable(why));
    }
    void cleanupTestCase() { delete m_runtime; }

    // The refusal is what the caller hears, and the provider is asked again as after a 407; the
    // socket never goes out directly. With the right password the tunnel stands.
    void wrongPassword()
    {
        checkWrongPasswordRefused(m_proxy.port());
        if (QTest::currentTestFailed())
            return;
        EchoServer echo;
        Provider provider;
        CJQVINetProxy proxy(&provider);
        proxy.SetManualProxy(-1, "127.0.0.1", m_proxy.port());
        CJQVTCPSocket socket;
        socket.SetProxy(&proxy);
        QVERIFY(socket.Connect("127.0.0.1", echo.port()));
        QVERIFY(echoes(socket));
        QCOMPARE(provider.asked.size(), 1);
    }
};

HALVARD_TEST_MAIN(TestCJqvINetProxyTinyproxy)
#include "test_cjqvinetproxytinyproxy.moc"
