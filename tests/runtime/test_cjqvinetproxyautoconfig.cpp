#include "runtime/cjqvinetproxy.h"

#include "platform/autoproxy.h"
#include "platform/internetsettings.h"
#include "runtime/cjqvipaddress.h"
#include "runtime/jqverror.h"
#include "runtime/jqvsystemtable.h"

#include "jqvtestfixture.h"
#include "rawhttpserver.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "trickleserver.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

QByteArray taken(JQVStringA s)
{
    QByteArray out(JQVStrCStrA(&s));
    JQVStrReleaseA(&s);
    return out;
}

// "host:port", "DIRECT" for a direct answer, empty for none.
QByteArray answerFor(CJQVINetProxy& proxy, const QByteArray& url)
{
    JQVStringA host = nullptr;
    uint16_t port = 0;
    if (!proxy.GetProxyFromAutoConfig(url.constData(), &host, &port))
        return {};
    const QByteArray name = taken(host);
    return name.isEmpty() ? QByteArray("DIRECT") : name + ':' + QByteArray::number(port);
}

// Answers every evaluation with a fixed list, counting the runs.
class FixedRunner : public IJQVAutoProxyScriptRunner
{
public:
    bool RunAutoProxyScript(CJQVINetProxy*, const char* path, const char* url, JQVStringA* list) override
    {
        ++runs;
        urls << url;
        scriptExisted = ::access(path, R_OK) == 0;
        struct stat folder
        {
        };
        const QByteArray parent = QByteArray(path).left(QByteArray(path).lastIndexOf('/'));
        folderMode = ::stat(parent.constData(), &folder) == 0 ? int(folder.st_mode & 0777) : -1;
        scriptFolder = parent;
        if (!succeed)
            return false;
        *list = JQVStrAssignA(*list, answer.constData(), size_t(answer.size()));
        return true;
    }
    QByteArray answer;
    bool succeed = true;
    bool scriptExisted = false;
    int folderMode = -1;
    QByteArray scriptFolder;
    int runs = 0;
    QList<QByteArray> urls;
};

// 2024-03-15 (a Friday), 10:30:00 UTC.
int64_t fixedClock()
{
    return 1710498600;
}

QByteArray httpReply(int status, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

const QByteArray kGoodScript = "function FindProxyForURL(url, host) { return 'PROXY good.test:3128'; }";

// Name look-ups that take their time: each one waits the given milliseconds, or until released.
std::atomic<int> g_lookups { 0 };
std::atomic<int> g_lookupMs { 0 };
std::atomic<bool> g_lookupsHeld { false };

void slowLookup()
{
    ++g_lookups;
    QDeadlineTimer wait(g_lookupsHeld ? TestSupport::scaledTimeout(60000) : g_lookupMs.load());
    while (!wait.hasExpired() && (g_lookupsHeld || g_lookupMs > 0))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

uint32_t slowResolve(const char*, char* buffer, uint32_t* size)
{
    slowLookup();
    if (!buffer || *size < 9) {
        *size = 9;
        return 122;
    }
    std::memcpy(buffer, "10.0.0.1", 9);
    return 0;
}

bool slowIsResolvable(const char* host)
{
    char address[16];
    uint32_t size = sizeof address;
    slowResolve(host, address, &size);
    return false;
}

const JQVAutoProxyHelperVtbl kSlowHelpers
    = { slowIsResolvable, nullptr, slowResolve, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };

bool inNetByMask(const char* address, const char* network, const char* mask)
{
    in_addr a {};
    in_addr n {};
    in_addr m {};
    return inet_pton(AF_INET, address, &a) == 1 && inet_pton(AF_INET, network, &n) == 1
        && inet_pton(AF_INET, mask, &m) == 1 && (a.s_addr & m.s_addr) == (n.s_addr & m.s_addr);
}

// Look-ups that take their time and find nothing.
bool failingIsResolvable(const char*)
{
    slowLookup();
    return false;
}

uint32_t failingResolve(const char*, char*, uint32_t*)
{
    slowLookup();
    return 12007;
}

uint32_t failingAddress(char*, uint32_t*)
{
    slowLookup();
    return 12004;
}

const JQVAutoProxyHelperVtbl kFailingHelpers
    = { failingIsResolvable, failingAddress, failingResolve, inNetByMask, nullptr, nullptr, nullptr, nullptr, nullptr };

// A name service that knows only inside.test (10.1.2.3) and remembers every name it is asked for.
std::mutex g_askedMutex;
QList<QByteArray> g_asked;

bool knows(const char* host)
{
    std::lock_guard<std::mutex> guard(g_askedMutex);
    g_asked << QByteArray(host ? host : "(null)");
    return host && std::strcmp(host, "inside.test") == 0;
}

bool localIsResolvable(const char* host)
{
    return knows(host);
}

uint32_t localResolve(const char* host, char* buffer, uint32_t* size)
{
    if (!knows(host))
        return 12007;
    if (!buffer || *size < 9) {
        *size = 9;
        return 122;
    }
    std::memcpy(buffer, "10.1.2.3", 9);
    return 0;
}

const JQVAutoProxyHelperVtbl kLocalHelpers
    = { localIsResolvable, nullptr, localResolve, inNetByMask, nullptr, nullptr, nullptr, nullptr, nullptr };

// The script library as the proxy object finds it, with the local name service in place of the
// system's, so that no name reaches the network.
bool initializeLocally(uint32_t version, const char* file, const char* mimeType, JQVAutoProxyHelperFunctions*,
    JQVAutoProxyScriptBuffer* buffer)
{
    static JQVAutoProxyHelperFunctions local { &kLocalHelpers };
    return JQVInternetInitializeAutoProxyDll(version, file, mimeType, &local, buffer);
}

void* localGetProcAddress(void* module, const char* name)
{
    if (name && std::strcmp(name, "InternetInitializeAutoProxyDll") == 0)
        return reinterpret_cast<void*>(&initializeLocally);
    return JQVBuiltinSystemProvider()->getProcAddress(module, name);
}

// The library's answer to the script for http://h.test/; empty with errno kept on failure.
QByteArray evaluate(const QByteArray& script, int* error = nullptr, const JQVAutoProxyHelperVtbl* vtbl = &kSlowHelpers)
{
    JQVAutoProxyHelperFunctions helpers { vtbl };
    JQVAutoProxyScriptBuffer buffer { sizeof(JQVAutoProxyScriptBuffer), script.constData(), uint32_t(script.size()) };
    if (!JQVInternetInitializeAutoProxyDll(0, nullptr, nullptr, &helpers, &buffer))
        return "initialisation failed";
    char own[256] = {};
    char* list = own;
    uint32_t size = sizeof own;
    const char url[] = "http://h.test/";
    const bool ok = JQVInternetGetProxyInfo(url, sizeof url, "h.test", 7, &list, &size);
    if (error)
        *error = ok ? 0 : errno;
    JQVInternetDeInitializeAutoProxyDll(nullptr, 0);
    const QByteArray answer = ok ? QByteArray(list) : QByteArray();
    if (list != own)
        JQVGlobalFree(list);
    return answer;
}

// Evaluations given up at their deadline end soon after it, their heaps freed.
bool workersEnded()
{
    QDeadlineTimer limit(TestSupport::scaledTimeout(30000));
    while (JQVAutoProxyRunningEvaluations() > 0 && !limit.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return JQVAutoProxyRunningEvaluations() == 0;
}

} // namespace

class TestCJqvINetProxyAutoConfig : public QObject
{
    Q_OBJECT

    JqvRuntimeFixture* m_runtime = nullptr;
    QTemporaryDir m_dir;

    QByteArray fileUrl(const QByteArray& name, const QByteArray& content)
    {
        QFile file(m_dir.filePath(QString::fromUtf8(name)));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(content);
        return "file://" + file.fileName().toUtf8();
    }

    QString log() { return m_runtime->log().messages().join('\n'); }

private slots:
    void initTestCase()
    {
        m_runtime = new JqvRuntimeFixture;
        QVERIFY(m_dir.isValid());
        JQVAutoProxySetClock(&fixedClock);
    }
    void cleanupTestCase()
    {
        JQVAutoProxySetClock(nullptr);
        JQVAutoProxySetLimits(0, 0);
        JQVSetInternetSettings(nullptr);
        delete m_runtime;
    }

    void keys_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("path dropped") << QByteArray("http://host/path") << QByteArray("http://host:80");
        QTest::newRow("port given") << QByteArray("http://host:80/other") << QByteArray("http://host:80");
        QTest::newRow("bracketed") << QByteArray("https://[::1]/") << QByteArray("https://[::1]:443");
        QTest::newRow("other port") << QByteArray("HTTPS://h:8443/x?y") << QByteArray("HTTPS://h:8443");
        QTest::newRow("other scheme") << QByteArray("ftp://f/") << QByteArray("ftp://f");
    }

    // The answer is kept per scheme, host and port: the next URL of that key evaluates nothing.
    void keys()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, key);
        FixedRunner runner;
        runner.answer = "PROXY p1:3128";
        CJQVINetProxy proxy(nullptr, &runner);
        proxy.SetAutoConfig(true, fileUrl("keys.pac", kGoodScript).constData());
        QCOMPARE(answerFor(proxy, url), QByteArray("p1:3128"));
        QVERIFY(runner.scriptExisted);
        // The downloaded script waits in a folder of its own that no one else can read.
        QCOMPARE(runner.folderMode, 0700);
        QVERIFY(!QFile::exists(QString::fromUtf8(runner.scriptFolder)));
        QCOMPARE(runner.urls, QList<QByteArray> { url });
        JQVStringA host = nullptr;
        uint16_t port = 0;
        QVERIFY(proxy.LookupCache(key.constData(), &host, &port));
        QCOMPARE(taken(host), QByteArray("p1"));
        QCOMPARE(answerFor(proxy, url), QByteArray("p1:3128"));
        QCOMPARE(runner.runs, 1);
        proxy.RemoveFromCache(key.constData());
        QCOMPARE(answerFor(proxy, url), QByteArray("p1:3128"));
        QCOMPARE(runner.runs, 2);
    }

    void invalidUrls()
    {
        FixedRunner runner;
        runner.answer = "DIRECT";
        CJQVINetProxy proxy(nullptr, &runner);
        proxy.SetAutoConfig(true, fileUrl("invalid.pac", kGoodScript).constData());
        m_runtime->log().take();
        QCOMPARE(answerFor(proxy, "mailto:someone"), QByteArray());
        QVERIFY(log().contains("Invalid URL: \"mailto:someone\"."));
        QCOMPARE(answerFor(proxy, "http://" + QByteArray(256, 'h') + "/"), QByteArray());
        QCOMPARE(answerFor(proxy, "http://" + QByteArray(255, 'h') + "/"), QByteArray("DIRECT"));
        QCOMPARE(runner.runs, 1);
    }

    void proxyLists_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("first proxy") << QByteArray("PROXY p1:3128; PROXY p2:80") << QByteArray("p1:3128");
        QTest::newRow("direct") << QByteArray("DIRECT") << QByteArray("DIRECT");
        QTest::newRow("default port") << QByteArray("PROXY p1") << QByteArray("p1:8080");
        QTest::newRow("socks skipped") << QByteArray("SOCKS s:1080; DIRECT") << QByteArray("DIRECT");
        QTest::newRow("proxy after direct") << QByteArray("DIRECT; PROXY p2:80") << QByteArray("p2:80");
        QTest::newRow("any case, blanks") << QByteArray("proxy low.test:81 ;  direct") << QByteArray("low.test:81");
        QTest::newRow("bad port skipped") << QByteArray("PROXY a:99999; PROXY b:0; PROXY c:2") << QByteArray("c:2");
        QTest::newRow("bad host skipped") << QByteArray("PROXY a/b:1;PROXY :80;PROXY d:3") << QByteArray("d:3");
        QTest::newRow("nothing usable") << QByteArray("SOCKS s:1; HTTPS h:2") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void proxyLists()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, answer);
        FixedRunner runner;
        runner.answer = list;
        CJQVINetProxy proxy(nullptr, &runner);
        proxy.SetAutoConfig(true, fileUrl("list.pac", kGoodScript).constData());
        m_runtime->log().take();
        QCOMPARE(answerFor(proxy, "http://h.test/"), answer);
        QVERIFY(log().contains("RunAutoProxyScript returned proxy list: " + list));
        // Only answers are kept; a list without one is asked for again.
        answerFor(proxy, "http://h.test/");
        QCOMPARE(runner.runs, answer.isEmpty() ? 2 : 1);
        // GetProxyForUrl connects directly for a direct answer.
        JQVStringA host = nullptr;
        uint16_t port = 0;
        QCOMPARE(proxy.GetProxyForUrl("http://h.test/", &host, &port), !answer.isEmpty() && answer != "DIRECT");
        JQVStrReleaseA(&host);
    }

    void runnerFailure()
    {
        FixedRunner runner;
        runner.succeed = false;
        CJQVINetProxy proxy(nullptr, &runner);
        proxy.SetAutoConfig(true, fileUrl("fail.pac", kGoodScript).constData());
        m_runtime->log().take();
        QCOMPARE(answerFor(proxy, "http://h.test/"), QByteArray());
        QVERIFY(log().contains("RunAutoProxyScript failed."));
        // The failure is remembered for its key for a while: no new evaluation on every connect.
        QCOMPARE(answerFor(proxy, "http://h.test/other"), QByteArray());
        QCOMPARE(runner.runs, 1);
        QVERIFY(log().contains("Proxy config script failed recently; not tried again yet."));
        // Another key is tried.
        QCOMPARE(answerFor(proxy, "http://other.test/"), QByteArray());
        QCOMPARE(runner.runs, 2);
        // Taken out of the cache, the key is tried again; so it is once the time has passed.
        proxy.SetAutoConfigRetryDelay(0);
        proxy.RemoveFromCache("http://h.test:80");
        QCOMPARE(answerFor(proxy, "http://h.test/"), QByteArray());
        QCOMPARE(runner.runs, 3);
        runner.succeed = true;
        runner.answer = "DIRECT";
        QCOMPARE(answerFor(proxy, "http://h.test/"), QByteArray("DIRECT"));
        QCOMPARE(runner.runs, 4);
    }

    void scriptFunctions_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("condition");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain host") << QByteArray("http://intranet/") << QByteArray("isPlainHostName(host)") << true;
        QTest::newRow("dotted host") << QByteArray("http://a.b/") << QByteArray("isPlainHostName(host)") << false;
        QTest::newRow("domain") << QByteArray("http://www.corp.test/") << QByteArray("dnsDomainIs(host, '.corp.test')")
                                << true;
        QTest::newRow("other domain") << QByteArray("http://www.corp.tester/")
                                      << QByteArray("dnsDomainIs(host, '.corp.test')") << false;
        QTest::newRow("local host or domain")
            << QByteArray("http://www/") << QByteArray("localHostOrDomainIs(host, 'www.corp.test')") << true;
        QTest::newRow("resolvable") << QByteArray("http://localhost/") << QByteArray("isResolvable(host)") << true;
        QTest::newRow("resolve") << QByteArray("http://localhost/") << QByteArray("dnsResolve(host) == '127.0.0.1'")
                                 << true;
        QTest::newRow("in net") << QByteArray("http://10.1.2.3/")
                                << QByteArray("isInNet(host, '10.1.0.0', '255.255.0.0')") << true;
        QTest::newRow("in net, host bits")
            << QByteArray("http://10.1.2.3/") << QByteArray("isInNet(host, '10.1.2.99', '255.255.255.0')") << true;
        QTest::newRow("not in net") << QByteArray("http://10.2.2.3/")
                                    << QByteArray("isInNet(host, '10.1.0.0', '255.255.0.0')") << false;
        QTest::newRow("in net by name") << QByteArray("http://localhost/")
                                        << QByteArray("isInNet(host, '127.0.0.0', '255.0.0.0')") << true;
        QTest::newRow("in net, bad network")
            << QByteArray("http://10.1.2.3/") << QByteArray("isInNet(host, 'ten', '255.0.0.0')") << false;
        QTest::newRow("levels") << QByteArray("http://a.b.c/") << QByteArray("dnsDomainLevels(host) == 2") << true;
        QTest::newRow("shell match") << QByteArray("http://x/") << QByteArray("shExpMatch(url, 'http://?/*')") << true;
        QTest::newRow("shell mismatch") << QByteArray("http://x/") << QByteArray("shExpMatch(url, '*.test/*')")
                                        << false;
        QTest::newRow("shell suffix") << QByteArray("http://a.corp.test/")
                                      << QByteArray("shExpMatch(host, '*.corp.test')") << true;
        QTest::newRow("shell pieces in order")
            << QByteArray("http://x/") << QByteArray("shExpMatch('abcabxd', 'a*b?d')") << true;
        QTest::newRow("shell pieces out of order")
            << QByteArray("http://x/") << QByteArray("shExpMatch('abdabc', '*d*d*')") << false;
        QTest::newRow("shell ends overlap")
            << QByteArray("http://x/") << QByteArray("shExpMatch('aba', 'ab*ba')") << false;
        QTest::newRow("shell no star") << QByteArray("http://x/") << QByteArray("shExpMatch('abc', 'a?c')") << true;
        QTest::newRow("shell no star, longer")
            << QByteArray("http://x/") << QByteArray("shExpMatch('abcd', 'a?c')") << false;
        QTest::newRow("shell stars only") << QByteArray("http://x/") << QByteArray("shExpMatch('', '**')") << true;
        QTest::newRow("address number") << QByteArray("http://x/")
                                        << QByteArray("convert_addr('10.0.0.1') == 167772161") << true;
        QTest::newRow("weekdays") << QByteArray("http://x/") << QByteArray("weekdayRange('MON', 'FRI', 'GMT')") << true;
        QTest::newRow("weekend") << QByteArray("http://x/") << QByteArray("weekdayRange('SAT', 'SUN', 'GMT')") << false;
        QTest::newRow("one weekday") << QByteArray("http://x/") << QByteArray("weekdayRange('FRI', 'GMT')") << true;
        QTest::newRow("wrapping weekdays")
            << QByteArray("http://x/") << QByteArray("weekdayRange('THU', 'MON', 'GMT')") << true;
        QTest::newRow("month") << QByteArray("http://x/") << QByteArray("dateRange('MAR', 'GMT')") << true;
        QTest::newRow("days") << QByteArray("http://x/") << QByteArray("dateRange(1, 14, 'GMT')") << false;
        QTest::newRow("full dates") << QByteArray("http://x/")
                                    << QByteArray("dateRange(15, 'MAR', 2024, 15, 'MAR', 2024, 'GMT')") << true;
        QTest::newRow("wrapping months") << QByteArray("http://x/") << QByteArray("dateRange('DEC', 'APR', 'GMT')")
                                         << true;
        QTest::newRow("year") << QByteArray("http://x/") << QByteArray("dateRange(2023, 'GMT')") << false;
        QTest::newRow("hour") << QByteArray("http://x/") << QByteArray("timeRange(10, 'GMT')") << true;
        QTest::newRow("hours") << QByteArray("http://x/") << QByteArray("timeRange(9, 11, 'GMT')") << true;
        QTest::newRow("minutes") << QByteArray("http://x/") << QByteArray("timeRange(10, 31, 11, 0, 'GMT')") << false;
        QTest::newRow("wrapping hours") << QByteArray("http://x/") << QByteArray("timeRange(22, 11, 'GMT')") << true;
    }

    // Scripts run through the system's script library with the standard functions.
    void scriptFunctions()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, condition);
        QFETCH(bool, expected);
        CJQVINetProxy proxy;
        const QByteArray script = "function FindProxyForURL(url, host) {\n  return (" + condition
            + ") ? 'PROXY yes.test:1' : 'DIRECT';\n}\n";
        proxy.SetAutoConfig(true, fileUrl("functions.pac", script).constData());
        m_runtime->log().take();
        QCOMPARE(answerFor(proxy, url), expected ? QByteArray("yes.test:1") : QByteArray("DIRECT"));
        QVERIFY(log().contains("InternetGetProxyInfo returned proxy list: "));
    }

    // The helpers take any value, as the usual definitions do: a value that is no name is never
    // looked up, and the script goes on.
    void helperArguments_data()
    {
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<QByteArray>("result");
        const QByteArray net = ", '10.0.0.0', '255.0.0.0')";
        const QByteArray address = "{ toString: function() { return '10.1.2.3'; } }";
        QTest::newRow("isInNet, null") << "isInNet(null" + net << QByteArray("false");
        QTest::newRow("isInNet, undefined") << "isInNet(undefined" + net << QByteArray("false");
        QTest::newRow("isInNet, unresolved") << "isInNet(dnsResolve('nx.test')" + net << QByteArray("false");
        QTest::newRow("isInNet, resolved") << "isInNet(dnsResolve('inside.test')" + net << QByteArray("true");
        QTest::newRow("isInNet, name") << "isInNet('inside.test'" + net << QByteArray("true");
        QTest::newRow("isInNet, unknown name") << "isInNet('nx.test'" + net << QByteArray("false");
        QTest::newRow("isInNet, number") << "isInNet(167837955" + net << QByteArray("false");
        QTest::newRow("isInNet, object") << "isInNet(" + address + net << QByteArray("true");
        QTest::newRow("isInNet, null network")
            << QByteArray("isInNet('10.1.2.3', null, '255.0.0.0')") << QByteArray("false");
        QTest::newRow("isInNet, no mask") << QByteArray("isInNet('10.1.2.3', '10.0.0.0')") << QByteArray("false");
        QTest::newRow("isInNet, object network")
            << "isInNet('10.1.2.3', " + address + ", '255.255.255.255')" << QByteArray("true");
        QTest::newRow("shExpMatch, null") << QByteArray("shExpMatch(null, 'nu*')") << QByteArray("true");
        QTest::newRow("shExpMatch, undefined") << QByteArray("shExpMatch(undefined, '*')") << QByteArray("true");
        QTest::newRow("shExpMatch, number") << QByteArray("shExpMatch(42, '4?')") << QByteArray("true");
        QTest::newRow("shExpMatch, object") << QByteArray("shExpMatch({}, '*object*')") << QByteArray("true");
        QTest::newRow("shExpMatch, null pattern") << QByteArray("shExpMatch('x', null)") << QByteArray("false");
        QTest::newRow("localHostOrDomainIs, null")
            << QByteArray("localHostOrDomainIs(null, 'www.corp.test')") << QByteArray("false");
        QTest::newRow("localHostOrDomainIs, null domain")
            << QByteArray("localHostOrDomainIs('www', null)") << QByteArray("false");
        QTest::newRow("localHostOrDomainIs, undefined")
            << QByteArray("localHostOrDomainIs(undefined, undefined)") << QByteArray("false");
        QTest::newRow("localHostOrDomainIs, number")
            << QByteArray("localHostOrDomainIs(5, '5.corp.test')") << QByteArray("true");
        QTest::newRow("isResolvable, null") << QByteArray("isResolvable(null)") << QByteArray("false");
        QTest::newRow("isResolvable, undefined") << QByteArray("isResolvable()") << QByteArray("false");
        QTest::newRow("isResolvable, number") << QByteArray("isResolvable(42)") << QByteArray("false");
        QTest::newRow("isResolvable, name") << QByteArray("isResolvable('inside.test')") << QByteArray("true");
        QTest::newRow("dnsResolve, null") << QByteArray("dnsResolve(null)") << QByteArray("null");
        QTest::newRow("dnsResolve, undefined") << QByteArray("dnsResolve(undefined)") << QByteArray("null");
        QTest::newRow("dnsResolve, object") << QByteArray("dnsResolve({})") << QByteArray("null");
        QTest::newRow("dnsResolve, unknown name") << QByteArray("dnsResolve('nx.test')") << QByteArray("null");
        QTest::newRow("dnsResolve, name") << QByteArray("dnsResolve('inside.test')") << QByteArray("10.1.2.3");
    }

    void helperArguments()
    {
        QFETCH(QByteArray, call);
        QFETCH(QByteArray, result);
        {
            std::lock_guard<std::mutex> guard(g_askedMutex);
            g_asked.clear();
        }
        int error = 0;
        QCOMPARE(
            evaluate("function FindProxyForURL(url, host) { return String(" + call + "); }", &error, &kLocalHelpers),
            result);
        QCOMPARE(error, 0);
        std::lock_guard<std::mutex> guard(g_askedMutex);
        for (const QByteArray& name : std::as_const(g_asked))
            QVERIFY2(name == "inside.test" || name == "nx.test", name.constData());
    }

    // A name is looked up only once the network and the mask are addresses: one written with a
    // prefix length, or missing, costs no look-up.
    void isInNetLooksUpOnlyForAValidNetwork_data()
    {
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<int>("lookups");
        QTest::newRow("network with a prefix length")
            << QByteArray("isInNet('inside.test', '10.0.0.0/8', '255.0.0.0')") << QByteArray("false") << 0;
        QTest::newRow("mask as a prefix length") << QByteArray("isInNet('inside.test', '10.0.0.0', '/8')")
                                                 << QByteArray("false") << 0;
        QTest::newRow("no network") << QByteArray("isInNet('inside.test', null, '255.0.0.0')") << QByteArray("false")
                                    << 0;
        QTest::newRow("no mask") << QByteArray("isInNet('inside.test', '10.0.0.0')") << QByteArray("false") << 0;
        QTest::newRow("network and mask") << QByteArray("isInNet('inside.test', '10.0.0.0', '255.0.0.0')")
                                          << QByteArray("true") << 1;
    }
    void isInNetLooksUpOnlyForAValidNetwork()
    {
        QFETCH(QByteArray, call);
        QFETCH(QByteArray, result);
        QFETCH(int, lookups);
        {
            std::lock_guard<std::mutex> guard(g_askedMutex);
            g_asked.clear();
        }
        QCOMPARE(evaluate("function FindProxyForURL(url, host) { return String(" + call + "); }", nullptr,
                     &kLocalHelpers),
            result);
        std::lock_guard<std::mutex> guard(g_askedMutex);
        QCOMPARE(g_asked.size(), lookups);
    }

    void unresolvedHost_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("inside") << QByteArray("http://inside.test/") << QByteArray("DIRECT");
        QTest::newRow("outside, not resolved") << QByteArray("http://nx.test/") << QByteArray("outside.test:3128");
    }

    // The usual script: a host whose name does not resolve is outside and goes through the proxy.
    void unresolvedHost()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, answer);
        JQVSystemProvider provider = *JQVBuiltinSystemProvider();
        provider.getProcAddress = &localGetProcAddress;
        JQVSetSystemProvider(&provider);
        CJQVINetProxy proxy;
        proxy.SetAutoConfig(true,
            fileUrl("usual.pac",
                "function FindProxyForURL(url, host) {\n"
                "  if (isInNet(dnsResolve(host), '10.0.0.0', '255.0.0.0'))\n    return 'DIRECT';\n"
                "  return 'PROXY outside.test:3128';\n}\n")
                .constData());
        m_runtime->log().take();
        const QByteArray got = answerFor(proxy, url);
        JQVSetSystemProvider(nullptr);
        QCOMPARE(got, answer);
        QVERIFY(!log().contains("InternetGetProxyInfo failed."));
        JQVStringA host = nullptr;
        uint16_t port = 0;
        QCOMPARE(proxy.GetProxyForUrl(url.constData(), &host, &port), answer != "DIRECT");
        JQVStrReleaseA(&host);
    }

    void scriptErrors_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("logged");
        const QByteArray head = "// SCRIPT-TEXT-MARK\nfunction FindProxyForURL(url, host) {\n";
        QTest::newRow("thrown error") << head + "  var a = 1;\n  throw new Error('no proxy for ' + url);\n}\n"
                                      << R"(Error: no proxy for http://h\.test/x \(line 4\))";
        QTest::newRow("helper misused") << head + "  return dnsDomainIs(null, '.test') ? 'DIRECT' : 'DIRECT';\n}\n"
                                        << R"(TypeError: .+ \(line 3\))";
        QTest::newRow("undefined function") << head + "  return noSuchFunction(host);\n}\n"
                                            << R"(ReferenceError: .+ \(line 3\))";
        QTest::newRow("syntax error") << head + "  return 'DIRECT';;; }}}\n"
                                      << R"(SyntaxError: [^()]+ \(line 3\))";
        QTest::newRow("thrown text on lines") << head + "  throw 'first\\nsecond\\r\\nthird';\n}\n"
                                              << "first second  third";
        QTest::newRow("long message") << head + "  throw new Error(new Array(5000).join('m'));\n}\n"
                                      << R"(Error: m{193} \(line 3\))";
        QTest::newRow("no function") << QByteArray("var FindProxyForUrl = 1;")
                                     << R"(FindProxyForURL is not a function\.)";
        QTest::newRow("number") << head + "  return 42;\n}\n"
                                << R"(FindProxyForURL answered with no string\.)";
        QTest::newRow("tokens in the message")
            << head + "  throw new Error(url + '?code=SECRET-CODE&a#access_token=SECRET-FRAGMENT; '"
                      " + 'https://u:SECRET-PASS@idp.test/cb?ticket=SECRET-T '"
                      " + 'eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJTRUNSRVQifQ.c2lnbmF0dXJl ?sid=SECRET-SID.');\n}\n"
            << R"(Error: http://h\.test/x\?code=\*{5}&\*{5}#access_token=\*{5}; https://idp\.test/cb\?ticket=\*{5} )"
               R"(\*{5} \?sid=\*{5} \(line 3\))";
        QTest::newRow("password cut off")
            << head + "  throw new Error(new Array(180).join('m') + ' http://user:SECRET-PASSWORD@h.test/');\n}\n"
            << R"(Error: m{179} http://\*{5} \(line 3\))";
    }

    // A failing script's own error is logged once, on one line, without the script's text and with
    // the URLs in it masked.
    void scriptErrors()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, logged);
        CJQVINetProxy proxy;
        proxy.SetAutoConfig(true, fileUrl("broken.pac", script).constData());
        m_runtime->log().take();
        // Six characters, as the rows' expected lines are cut where they are for a URL of this length.
        const QByteArray password = TestSupport::plantedValue("").left(6).toLatin1();
        QCOMPARE(answerFor(proxy, "http://user:" + password + "@h.test/x"), QByteArray());
        // The failure is remembered: the next URL of the key neither evaluates nor logs again.
        answerFor(proxy, "http://user:" + password + "@h.test/y");
        const QString prefix = "Proxy config script error: ";
        const QString all = log();
        const QStringList lines = all.split('\n').filter(prefix);
        QCOMPARE(lines.size(), 1);
        const QString text = lines.first().mid(prefix.size());
        QVERIFY2(QRegularExpression("^" + logged + "$").match(text).hasMatch(), qPrintable(text));
        QVERIFY(!all.contains("SCRIPT-TEXT-MARK"));
        QVERIFY(!all.contains(QString::fromLatin1(password)));
        QVERIFY(!all.contains("SECRET-"));
        // The code of a broken script, with the system's text for it.
        QVERIFY2(all.contains("InternetGetProxyInfo failed. There was an error in the automatic proxy configuration "
                              "script. (12166)"),
            qPrintable(all));
    }

    // Debian gives the host name the address 127.0.1.1: the script sees the default route's address.
    void myIpAddress()
    {
        CJQVINetProxy proxy;
        proxy.SetAutoConfig(true,
            fileUrl("ip.pac", "function FindProxyForURL(u, h) { return 'PROXY ' + myIpAddress() + ':1'; }")
                .constData());
        const QByteArray answer = answerFor(proxy, "http://x/");
        QVERIFY(answer.endsWith(":1"));
        CJQVIPAddress outside;
        CJQVIPAddress local;
        QVERIFY(outside.LookupA("192.0.2.1", true));
        if (outside.GetLocalAddressFor(&local) && !local.IsLoopback())
            QCOMPARE(answer, taken(local.GetTextA()) + ":1");
        else
            QVERIFY(answer.size() > 2);
    }

    void hostileScripts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("memoryMb");
        QTest::newRow("endless loop") << QByteArray("while (true) {}") << 16;
        QTest::newRow("endless recursion") << QByteArray("function f(n) { return f(n + 1) + 1; } return f(0);") << 16;
        QTest::newRow("huge string") << QByteArray("var s = 'x'; for (;;) s = s + s; return s;") << 16;
        QTest::newRow("huge array") << QByteArray(
            "var a = []; for (var i = 0;; ++i) a.push([i, i, i]); return 'DIRECT';") << 16;
        QTest::newRow("catastrophic regexp") << QByteArray(
            "return /^(a+)+$/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!') ? 'DIRECT' : 'DIRECT';") << 16;
        QTest::newRow("caught timeouts") << QByteArray("for (;;) { try { while (true) {} } catch (e) {} }") << 16;
        // Built-ins that do their work without running script code.
        QTest::newRow("join of 2e6") << QByteArray("return Array(2e6).join('abcdefgh');") << 16;
        QTest::newRow("join of 1e7") << QByteArray("return Array(1e7).join('x');") << 16;
        QTest::newRow("joins caught") << QByteArray("for (;;) { try { Array(1e7).join('x'); } catch (e) {} }") << 16;
        QTest::newRow("shell matches") << QByteArray(
            "var s = 'a'; while (s.length < 1000000) s += s; var p = '*' + s.substring(0, 500000) + '?b*';"
            " for (;;) shExpMatch(s, p);") << 16;
        QTest::newRow("throws") << QByteArray("throw new Error('no');") << 16;
        QTest::newRow("number") << QByteArray("return 42;") << 16;
        QTest::newRow("object") << QByteArray("return { toString: function() { return 'DIRECT'; } };") << 16;
        QTest::newRow("syntax error") << QByteArray("return 'DIRECT';;; }}}") << 16;
        QTest::newRow("no function") << QByteArray() << 16;
        // Room for a heap of many small objects that the deadline, not the bound, ends: given up then,
        // the evaluation stops at once instead of collecting that heap again for every block it asks for.
        QTest::newRow("huge array, large heap")
            << QByteArray("var a = []; for (var i = 0;; ++i) a.push([i, i, i]); return 'DIRECT';") << 128;
    }

    // A hostile script ends in the failure path within its bounds, and the next evaluation works.
    void hostileScripts()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, memoryMb);
        JQVAutoProxySetLimits(1000, size_t(memoryMb) * 1024 * 1024);
        const QByteArray script = body.isEmpty() ? QByteArray("var FindProxyForUrl = 1;")
                                                 : "function FindProxyForURL(url, host) {\n" + body + "\n}\n";
        CJQVINetProxy proxy;
        proxy.SetAutoConfig(true, fileUrl("hostile.pac", script).constData());
        m_runtime->log().take();
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(answerFor(proxy, "http://h.test/"), QByteArray());
        // The deadline is 1 s: the call returns within a few times that, however loaded the machine.
        QVERIFY2(timer.elapsed() < 4000, QByteArray::number(timer.elapsed()).constData());
        QVERIFY(log().contains("InternetGetProxyInfo failed."));
        QVERIFY(workersEnded());
        proxy.SetAutoConfig(true, fileUrl("after.pac", kGoodScript).constData());
        QCOMPARE(answerFor(proxy, "http://h.test/"), QByteArray("good.test:3128"));
        JQVAutoProxySetLimits(0, 0);
    }

    // A star is never tried again at a later place: a pattern built to make a backtracking matcher
    // try every place for every star answers at once.
    void shellMatchIsLinear_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("long piece, no match") << QByteArray("'*' + s.substring(0, 500000) + 'b'") << false;
        QTest::newRow("many stars") << QByteArray("new Array(20000).join('*a') + '*b'") << false;
        QTest::newRow("many stars, match") << QByteArray("new Array(20000).join('*a') + '*'") << true;
        QTest::newRow("wild pieces") << QByteArray("new Array(20000).join('*a?a') + '*b'") << false;
        QTest::newRow("long middle piece") << QByteArray("'*' + s.substring(0, 500000) + 'b*'") << false;
        QTest::newRow("wild middle piece") << QByteArray("'*' + s.substring(0, 60) + '?b*'") << false;
        QTest::newRow("middle pieces match")
            << QByteArray("'*' + s.substring(0, 1000) + '*' + s.substring(0, 1000) + '?*'") << true;
    }

    void shellMatchIsLinear()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(bool, matches);
        // A matcher that backtracks would need minutes here; the answer comes well within the deadline.
        JQVAutoProxySetLimits(5000, 0);
        const QByteArray script = "function FindProxyForURL(url, host) {\n"
                                  "  var s = 'a'; while (s.length < 1000000) s += s;\n"
                                  "  return shExpMatch(s, "
            + pattern + ") ? 'PROXY yes.test:1' : 'DIRECT';\n}\n";
        QCOMPARE(evaluate(script), matches ? QByteArray("PROXY yes.test:1") : QByteArray("DIRECT"));
        JQVAutoProxySetLimits(0, 0);
    }

    void lookupDeadlines_data()
    {
        QTest::addColumn<QByteArray>("call");
        QTest::newRow("isResolvable") << QByteArray("isResolvable(names[j])");
        QTest::newRow("dnsResolve") << QByteArray("dnsResolve(names[j])");
        QTest::newRow("isInNet") << QByteArray("isInNet(names[j], '10.0.0.0', '255.0.0.0')");
        // Compared with the fallback answer, which the script then holds: no allocation stops it.
        QTest::newRow("myIpAddress") << QByteArray("myIpAddress() == '127.0.0.1'");
    }

    // Every look-up helper checks the evaluation's one deadline first: look-ups that find nothing,
    // one after the other, stop there, though the script itself allocates nothing that could stop it.
    void lookupDeadlines()
    {
        QFETCH(QByteArray, call);
        JQVAutoProxySetLimits(1000, 0);
        g_lookups = 0;
        g_lookupMs = 100;
        QElapsedTimer timer;
        timer.start();
        // The names are made first: the loop itself neither allocates nor runs long enough to be stopped.
        const QByteArray script = "function FindProxyForURL(url, host) {\n"
                                  "  var names = []; for (var i = 0; i < 50; ++i) names.push('h' + i + '.test');\n"
                                  "  for (var j = 0; j < 50; ++j) "
            + call + ";\n  return 'DIRECT';\n}\n";
        QCOMPARE(evaluate(script, nullptr, &kFailingHelpers), QByteArray());
        QVERIFY2(timer.elapsed() < 4000, QByteArray::number(timer.elapsed()).constData());
        QVERIFY(workersEnded());
        g_lookupMs = 0;
        QVERIFY2(g_lookups > 0 && g_lookups < 20, QByteArray::number(g_lookups.load()).constData());
        JQVAutoProxySetLimits(0, 0);
    }

    // A look-up that blocks does not hold up the caller past the evaluation's deadline.
    void lookupsShareTheDeadline()
    {
        JQVAutoProxySetLimits(1000, 0);
        int error = 0;
        g_lookupMs = 5000;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(evaluate("function FindProxyForURL(url, host) { return 'PROXY ' + dnsResolve('slow.test') + ':1'; }",
                     &error),
            QByteArray());
        QCOMPARE(error, ETIMEDOUT);
        QVERIFY2(timer.elapsed() < 4000, QByteArray::number(timer.elapsed()).constData());
        QVERIFY(workersEnded());
        g_lookupMs = 0;
        QCOMPARE(evaluate("function FindProxyForURL(url, host) { return 'PROXY ' + dnsResolve('fast.test') + ':1'; }"),
            QByteArray("PROXY 10.0.0.1:1"));
        JQVAutoProxySetLimits(0, 0);
    }

    // Evaluations given up at their deadline that still run are few: past that many, new ones are
    // refused at once until they end.
    void lingeringEvaluationsBounded()
    {
        // Time enough to reach the held look-up however loaded the machine: one that is given up
        // before it gets there ends at once and does not linger.
        JQVAutoProxySetLimits(1000, 0);
        g_lookupsHeld = true;
        // Held look-ups left behind by a failed check would hold up the tests after this one.
        const auto release = qScopeGuard([] { g_lookupsHeld = false; });
        const QByteArray blocked = "function FindProxyForURL(url, host) { dnsResolve('held.test'); return 'DIRECT'; }";
        int error = 0;
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(evaluate(blocked, &error), QByteArray());
            QCOMPARE(error, ETIMEDOUT);
        }
        QCOMPARE(evaluate(kGoodScript, &error), QByteArray());
        QCOMPARE(error, EBUSY);
        g_lookupsHeld = false;
        QVERIFY(workersEnded());
        // Evaluations that keep to their deadline may run side by side, any number of them.
        JQVAutoProxySetLimits(20000, 0);
        g_lookupMs = 300;
        std::atomic<int> answered { 0 };
        QList<std::thread*> threads;
        for (int i = 0; i < 8; ++i)
            threads << new std::thread([&answered] {
                answered
                    += evaluate("function FindProxyForURL(u, h) { return 'PROXY ' + dnsResolve('a.test') + ':1'; }")
                    == "PROXY 10.0.0.1:1";
            });
        for (std::thread* thread : threads) {
            thread->join();
            delete thread;
        }
        g_lookupMs = 0;
        QCOMPARE(answered.load(), 8);
        JQVAutoProxySetLimits(0, 0);
    }

    void downloads()
    {
        const QByteArray big(int(CJQVINetProxy::kMaxScriptSize) + 10, ' ');
        QByteArray localIns;
        RawServer* serverPointer = nullptr;
        RawServer server(
            [&](const QByteArray& request) {
                const QByteArray path = request.split(' ').value(1);
                RawServer::Reply reply { httpReply(404, "none"), true };
                if (path == "/p.pac")
                    reply.bytes = httpReply(200, kGoodScript);
                else if (path == "/big.pac")
                    reply.bytes = httpReply(200, big + kGoodScript);
                else if (path == "/proxy.ins")
                    reply.bytes = httpReply(200, "[URL]\r\nAutoConfigJSURL=" + serverPointer->url("/p.pac") + "\r\n");
                else if (path == "/local.ins")
                    reply.bytes = httpReply(200, "[URL]\r\nAutoConfigJSURL=" + localIns + "\r\n");
                else if (path == "/plain.ins")
                    reply.bytes = httpReply(200, kGoodScript);
                return reply;
            },
            1000);
        serverPointer = &server;
        localIns = fileUrl("local.pac", kGoodScript);
        struct Case
        {
            const char* path;
            QByteArray answer;
            int requests;
        };
        const Case cases[] = {
            { "/p.pac", "good.test:3128", 1 },
            { "/missing.pac", {}, 1 },
            { "/big.pac", {}, 1 },
            { "/proxy.ins", "good.test:3128", 2 },
            // A downloaded file never leads to a local one.
            { "/local.ins", {}, 1 },
            { "/plain.ins", "good.test:3128", 1 },
        };
        for (const Case& c : cases) {
            CJQVINetProxy proxy;
            proxy.SetAutoConfig(true, server.url(c.path).constData());
            const int before = int(server.requests().size());
            m_runtime->log().take();
            QCOMPARE(answerFor(proxy, "http://h.test/"), c.answer);
            QCOMPARE(int(server.requests().size()) - before, c.requests);
            const QString lines = log();
            QVERIFY2(lines.contains("Proxy config script location: " + server.url(c.path)), qPrintable(lines));
            QCOMPARE(lines.contains("DownloadURLToFile failed."), c.answer.isEmpty());
            // Neither a failure nor an answer downloads or evaluates again for the same key.
            answerFor(proxy, "http://h.test/x");
            QCOMPARE(int(server.requests().size()) - before, c.requests);
            QVERIFY(!log().contains("InternetGetProxyInfo returned"));
        }
    }

    void downloadCodes()
    {
        RawServer server(
            [](const QByteArray& request) {
                return RawServer::Reply { request.startsWith("GET /ok ") ? httpReply(200, "body") : httpReply(204, ""),
                    true };
            },
            10);
        CJQVINetProxy proxy;
        const QByteArray target = m_dir.filePath("download.bin").toUtf8();
        QCOMPARE(proxy.DownloadURLToFile(server.url("/ok").constData(), target.constData()), 0u);
        QFile file(QString::fromUtf8(target));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("body"));
        // Any status but 200 is a failure, never success.
        QCOMPARE(
            proxy.DownloadURLToFile(server.url("/empty").constData(), target.constData()), uint32_t(JQV_E_UNEXPECTED));
        QByteArray spaced = fileUrl("with space.pac", "copied");
        QCOMPARE(proxy.DownloadURLToFile(spaced.replace(" ", "%20").constData(), target.constData()), 0u);
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("copied"));
    }

    // The whole download of a script has one deadline: a server that sends a byte now and then, well
    // within each receive timeout, cannot hold it past it, in the status line, the headers or the
    // body, whatever its framing. A script that comes whole within it is downloaded as usual.
    void scriptDownloadHasOneDeadline_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("slow");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<bool>("downloaded");
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        const QByteArray script
            = "function FindProxyForURL(url, host) { return 'DIRECT'; }                                ";
        QByteArray chunks;
        for (const char c : script)
            chunks += "1\r\n" + QByteArray(1, c) + "\r\n";
        QTest::newRow("status line") << QByteArray() << "HTTP/1.1 200 " + QByteArray(300, 'x') << QByteArray() << false;
        QTest::newRow("headers") << ok << "X-Slow: " + QByteArray(300, 'x') << QByteArray() << false;
        QTest::newRow("body of a given length")
            << ok + "Content-Length: " + QByteArray::number(script.size()) + "\r\n\r\n"
            << script << QByteArray() << false;
        QTest::newRow("chunked body") << ok + "Transfer-Encoding: chunked\r\n\r\n"
                                      << chunks << QByteArray("0\r\n\r\n") << false;
        QTest::newRow("within the deadline") << ok + "Content-Length: " + QByteArray::number(script.size()) + "\r\n\r\n"
                                             << script.left(4) << script.mid(4) << true;
    }
    void scriptDownloadHasOneDeadline()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, slow);
        QFETCH(QByteArray, rest);
        QFETCH(bool, downloaded);
        TrickleServer server(head, slow, 40, rest);
        CJQVINetProxy proxy;
        proxy.SetScriptDownloadDeadline(1500);
        const QByteArray target = m_dir.filePath("trickled.pac").toUtf8();
        QElapsedTimer clock;
        clock.start();
        const uint32_t code = proxy.DownloadURLToFile(server.url().constData(), target.constData());
        if (!downloaded) {
            QCOMPARE(code, uint32_t(JQV_E_TIMEOUT));
            QVERIFY(!server.trickledAll());
            // Generous: the trickle alone takes many times as long.
            QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
            return;
        }
        QCOMPARE(code, 0u);
        QFile file(QString::fromUtf8(target));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), slow + rest);
    }

    // Without a script address the script is looked for only when detection is switched on.
    void detectionOff()
    {
        JQVInternetSettings settings;
        settings.flags = JQV_PROXY_TYPE_AUTO_DETECT;
        JQVSetInternetSettings(&settings);
        CJQVINetProxy proxy;
        QVERIFY(proxy.LoadSystemSettings());
        QVERIFY(proxy.IsAutoConfig());
        m_runtime->log().take();
        JQVStringA host = nullptr;
        uint16_t port = 0;
        QVERIFY(!proxy.GetProxyForUrl("http://h.test/", &host, &port));
        QVERIFY(log().contains("Could not detect proxy config script location."));
        JQVSetInternetSettings(nullptr);
    }

    // Auto-config mode: the auto-config bypass list is asked first, then the script; any scheme.
    void autoConfigBypass()
    {
        FixedRunner runner;
        runner.answer = "PROXY p:1";
        CJQVINetProxy proxy(nullptr, &runner);
        proxy.SetAutoConfig(true, fileUrl("bypass.pac", kGoodScript).constData());
        QVERIFY(proxy.AddAutoConfigBypass("*.inside.test", false));
        JQVStringA host = nullptr;
        uint16_t port = 0;
        QVERIFY(!proxy.GetProxyForUrl("http://a.inside.test/", &host, &port));
        QVERIFY(proxy.GetProxyForUrl("ftp://files.test/", &host, &port));
        QCOMPARE(taken(host), QByteArray("p"));
        QCOMPARE(runner.runs, 1);
    }
};

HALVARD_TEST_MAIN(TestCJqvINetProxyAutoConfig)
#include "test_cjqvinetproxyautoconfig.moc"
