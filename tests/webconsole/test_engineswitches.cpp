// The switches the console gives the web engine join those the environment already gives it. The
// engine started with them as the console starts them, for the stand-in back end's Site, keeps one
// renderer per site however many names a site's frames use, and keeps the Site's page answering
// while a frame of a name under the Site's host runs a script that does not end.
#include "webconsole/engineswitches.h"

#include "bench/processtree.h"
#include "support/testhttpserver.h"
#include "support/testmain.h"
#include "tools/devbackendfixture.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// Runs a script in the page; its answer, or nothing when none came while the test waited.
QVariant answer(QWebEnginePage& page, const QString& script)
{
    // The answer may come after the wait: it lands where the wait no longer looks.
    const auto result = std::make_shared<std::optional<QVariant>>();
    page.runJavaScript(script, [result](const QVariant& value) { *result = value; });
    (void)QTest::qWaitFor([&] { return result->has_value(); }, TestSupport::scaledTimeout(20000));
    return result->value_or(QVariant());
}

qsizetype renderers()
{
    return ProcessTree::renderers(::getpid()).size();
}

// Adds frames to the page; window.framesLoaded counts those that have loaded.
const char kAddFrames[] = "window.framesLoaded = window.framesLoaded || 0;"
                          "for (const src of %1) { const f = document.createElement('iframe');"
                          " f.onload = () => ++window.framesLoaded; f.src = src; document.body.appendChild(f); }"
                          "true";

} // namespace

class TestEngineSwitches : public QObject
{
    Q_OBJECT

    // The Site is the stand-in back end's; the frames come from a server of the test's own, on
    // another port, under whichever name the frame's address gives.
    TestSupport::DevBackendFixture m_backend;
    TestSupport::TestHttpServer m_frames;
    bool m_stop = false;

    int requestsFor(const QString& path) const
    {
        int count = 0;
        for (const TestSupport::HttpRequest& request : m_frames.requests())
            count += request.path() == path ? 1 : 0;
        return count;
    }

    TestSupport::HttpResponse frame(const TestSupport::HttpRequest& request) const
    {
        QString body;
        if (request.path() == QLatin1String("/frame")) {
            body = QStringLiteral("<p>a frame</p>");
        } else if (request.path() == QLatin1String("/looper")) {
            // Busy between its questions, which hold its process too; it ends only when told to,
            // and says by requests when it has started and ended.
            body = QStringLiteral(
                "<script>function ask(path) { var x = new XMLHttpRequest(); x.open('GET', path, false); x.send();"
                " return x.responseText; }"
                "setTimeout(function () { ask('/loop-started');"
                " do { var t = performance.now(); while (performance.now() - t < 20); }"
                " while (ask('/loop-stop') !== 'stop');"
                " ask('/looped'); }, 0);</script>");
        } else if (request.path() == QLatin1String("/loop-stop")) {
            body = m_stop ? QStringLiteral("stop") : QStringLiteral("go");
        } else if (request.path() != QLatin1String("/loop-started") && request.path() != QLatin1String("/looped")) {
            return TestSupport::HttpResponse::text("not found", 404);
        }
        TestSupport::HttpResponse response;
        response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        response.body = body.toUtf8();
        return response;
    }

    QString frameUrl(const QString& host, const QString& path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(host).arg(m_frames.port()).arg(path);
    }

    // The engine starts with the first profile, with the console's switches for the Site as the
    // console gives them; a later call finds it started.
    static void startEngineFor(const QUrl& site)
    {
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        EngineSwitches::add(EngineSwitches::console(site));
    }

    // The Site's home page, loaded.
    bool loadSite(QWebEnginePage& page)
    {
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.load(m_backend.siteUrl());
        return loaded.wait(TestSupport::scaledTimeout(30000)) && loaded.first().first().toBool();
    }

    bool addFrames(QWebEnginePage& page, const QStringList& urls)
    {
        const QString list
            = QStringLiteral("[%1]").arg(QStringLiteral("'") + urls.join(QStringLiteral("','")) + QStringLiteral("'"));
        return answer(page, QString::fromLatin1(kAddFrames).arg(list)).toBool();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        QVERIFY(m_frames.listen());
        m_frames.setHandler([this](const TestSupport::HttpRequest& request) { return frame(request); });
    }

    void cleanup() { qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS"); }

    void addsToWhatIsGiven_data()
    {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray console = "--site-per-process --isolate-origins=http://[*.]site.localhost";
        QTest::newRow("nothing given") << QByteArray() << console + " --b=1";
        QTest::newRow("others given") << QByteArray("--a --c=2") << "--a --c=2 " + console + " --b=1";
        QTest::newRow("one given already")
            << QByteArray("--site-per-process  --a")
            << QByteArray("--site-per-process  --a --isolate-origins=http://[*.]site.localhost --b=1");
        // The engine reads only the last list of isolated origins: the Site joins it.
        QTest::newRow("isolated origins given")
            << QByteArray("--isolate-origins=https://a.example,https://b.example --enable-features=C")
            << QByteArray("--isolate-origins=https://a.example,https://b.example,http://[*.]site.localhost"
                          " --enable-features=C --site-per-process --b=1");
        QTest::newRow("isolated origins given twice")
            << QByteArray("--isolate-origins=https://a.example --isolate-origins=https://b.example")
            << QByteArray("--isolate-origins=https://a.example --isolate-origins=https://b.example,"
                          "http://[*.]site.localhost --site-per-process --b=1");
        QTest::newRow("isolated origins quoted")
            << QByteArray("\"--isolate-origins=https://a.example\" --x-isolate-origins=D")
            << QByteArray("\"--isolate-origins=https://a.example,http://[*.]site.localhost\""
                          " --x-isolate-origins=D --site-per-process --b=1");
        QTest::newRow("the Site given already")
            << QByteArray("--isolate-origins=http://[*.]site.localhost,https://a.example")
            << QByteArray("--isolate-origins=http://[*.]site.localhost,https://a.example --site-per-process --b=1");
        QTest::newRow("features given") << QByteArray("--enable-features=A,B")
                                        << QByteArray("--enable-features=A,B " + console + " --b=1");
    }

    void addsToWhatIsGiven()
    {
        QFETCH(QByteArray, given);
        QFETCH(QByteArray, expected);
        if (!given.isEmpty())
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", given);
        const QUrl site(QStringLiteral("http://site.localhost:8080/console"));
        EngineSwitches::add(EngineSwitches::console(site) + QByteArrayList { QByteArrayLiteral("--b=1") });
        // Twice, as a second call may add its own after the console's.
        EngineSwitches::add(EngineSwitches::console(site));
        QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), expected);
    }

    // Only the Site's host is isolated, as the engine names it; no text of the Site's address reaches
    // the engine's list of origins other than a host.
    void isolatesTheSitesHost_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QByteArray>("isolated");
        QTest::newRow("https") << "https://console.example.com/app?x=1"
                               << QByteArray("https://[*.]console.example.com");
        QTest::newRow("a port, capitals") << "HTTP://Site.LocalHost:8080/" << QByteArray("http://[*.]site.localhost");
        QTest::newRow("an international name")
            << QStringLiteral("https://b\u00fccher.example/") << QByteArray("https://[*.]xn--bcher-kva.example");
        QTest::newRow("an address") << "https://192.0.2.7:8443/" << QByteArray("https://192.0.2.7");
        QTest::newRow("an IPv6 address") << "http://[::1]:8080/" << QByteArray("http://[::1]");
        QTest::newRow("another scheme") << "ftp://console.example.com/" << QByteArray();
        QTest::newRow("a file") << "file:///tmp/console.html" << QByteArray();
        QTest::newRow("nothing") << "" << QByteArray();
        QTest::newRow("no host") << "http:///console" << QByteArray();
        QTest::newRow("an underscore") << "https://a_b.example/" << QByteArray("https://[*.]a_b.example");
        QTest::newRow("a list in the host") << "https://a.example,https:%2F%2Fb.example/" << QByteArray();
        QTest::newRow("a space in the host") << "https://a.example%20--no-sandbox/" << QByteArray();
    }

    void isolatesTheSitesHost()
    {
        QFETCH(QString, site);
        QFETCH(QByteArray, isolated);
        QByteArrayList expected { QByteArrayLiteral("--site-per-process") };
        if (!isolated.isEmpty())
            expected.append("--isolate-origins=" + isolated);
        QCOMPARE(EngineSwitches::console(QUrl(site)), expected);
    }

    // Frames of one other site share its one renderer, whatever names under it they use: 50 frames
    // of 50 names add one renderer to the Site's. The engine keeps one more ready for the next
    // document besides those in use.
    void framesOfOneSiteShareOneRenderer()
    {
        startEngineFor(m_backend.siteUrl());
        QWebEngineProfile profile;
        QWebEnginePage site(&profile);
        QVERIFY(loadSite(site));
        QTRY_COMPARE_WITH_TIMEOUT(renderers(), 2, TestSupport::scaledTimeout(10000));

        QStringList frames;
        for (int i = 0; i < 50; ++i)
            frames.append(frameUrl(QStringLiteral("f%1.other.localhost").arg(i), QStringLiteral("/frame")));
        QVERIFY(addFrames(site, frames));
        QTRY_COMPARE_WITH_TIMEOUT(
            answer(site, QStringLiteral("window.framesLoaded")).toInt(), 50, TestSupport::scaledTimeout(60000));
        QSet<QByteArray> hosts;
        for (const TestSupport::HttpRequest& request : m_frames.requests())
            hosts.insert(request.header("Host"));
        QCOMPARE(hosts.size(), 50);
        // Every frame has its document: with a renderer per name they would all be running now.
        QTRY_COMPARE_WITH_TIMEOUT(renderers(), 3, TestSupport::scaledTimeout(10000));
    }

    void aNameUnderTheSitesHostCannotHoldItsPage_data()
    {
        QTest::addColumn<QString>("frameHost");
        QTest::newRow("a name under the Site's host") << "frame.site.localhost";
        QTest::newRow("a name two under it") << "a.b.site.localhost";
    }

    void aNameUnderTheSitesHostCannotHoldItsPage()
    {
        QFETCH(QString, frameHost);
        startEngineFor(m_backend.siteUrl());
        m_stop = false;
        const int started = requestsFor(QStringLiteral("/loop-started"));
        const int looped = requestsFor(QStringLiteral("/looped"));

        QWebEngineProfile profile;
        auto site = std::make_unique<QWebEnginePage>(&profile);
        QVERIFY(loadSite(*site));
        QVERIFY(addFrames(*site, { frameUrl(frameHost, QStringLiteral("/looper")) }));
        QTRY_VERIFY_WITH_TIMEOUT(
            requestsFor(QStringLiteral("/loop-started")) > started, TestSupport::scaledTimeout(30000));
        // The Site's page answers while the loop runs: the loop ends only when told to.
        const QVariant answered = answer(*site, QStringLiteral("document.title"));
        const bool stillLooping = requestsFor(QStringLiteral("/looped")) == looped;
        m_stop = true;
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor(QStringLiteral("/looped")) > looped, TestSupport::scaledTimeout(60000));
        QCOMPARE(answered, QVariant(QStringLiteral("Console")));
        QVERIFY(stillLooping);
    }
};

HALVARD_WEBENGINE_TEST_MAIN(TestEngineSwitches)
#include "test_engineswitches.moc"
