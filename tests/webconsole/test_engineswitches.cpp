// The switches the console gives the web engine join those the environment already gives it, and
// the engine started with them keeps the site's page answering while a frame of the site's own
// site (its host on another port, a name under it) runs a script that does not end.
#include "webconsole/engineswitches.h"

#include "support/processrunner.h"
#include "support/testhttpserver.h"
#include "support/testmain.h"

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>
#include <optional>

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

} // namespace

class TestEngineSwitches : public QObject
{
    Q_OBJECT

    // The site (site.localhost) and the same host on another port; both serve every page.
    TestSupport::TestHttpServer m_site;
    TestSupport::TestHttpServer m_otherPort;
    bool m_stop = false;

    int requestsFor(const QString& path) const
    {
        int count = 0;
        for (const TestSupport::TestHttpServer* server : {&m_site, &m_otherPort}) {
            for (const TestSupport::HttpRequest& request : server->requests())
                count += request.path() == path ? 1 : 0;
        }
        return count;
    }

    TestSupport::HttpResponse page(const TestSupport::HttpRequest& request, const QString& frame) const
    {
        QString body;
        if (request.path() == QLatin1String("/console")) {
            body = QStringLiteral("<title>console</title><iframe src=\"%1/looper\"></iframe>").arg(frame);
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

private slots:
    void initTestCase() { QVERIFY(m_site.listen() && m_otherPort.listen()); }

    void cleanup() { qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS"); }

    void addsToWhatIsGiven_data()
    {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray console = "--site-per-process --enable-features=StrictOriginIsolation";
        QTest::newRow("nothing given") << QByteArray() << console + " --b=1";
        QTest::newRow("others given") << QByteArray("--a --c=2") << "--a --c=2 " + console + " --b=1";
        QTest::newRow("one given already")
            << QByteArray("--site-per-process  --a")
            << QByteArray("--site-per-process  --a --enable-features=StrictOriginIsolation --b=1");
        // The engine reads only the last list of features: the console's join it.
        QTest::newRow("features given") << QByteArray("--enable-features=A,B --disable-features=C")
                                        << QByteArray("--enable-features=A,B,StrictOriginIsolation --disable-features=C"
                                                      " --site-per-process --b=1");
        QTest::newRow("features given twice")
            << QByteArray("--enable-features=A --enable-features=B")
            << QByteArray("--enable-features=A --enable-features=B,StrictOriginIsolation --site-per-process --b=1");
        QTest::newRow("features quoted") << QByteArray("\"--enable-features=A\" --x-enable-features=D")
                                         << QByteArray("\"--enable-features=A,StrictOriginIsolation\""
                                                       " --x-enable-features=D --site-per-process --b=1");
        QTest::newRow("feature given already") << QByteArray("--enable-features=StrictOriginIsolation,A")
                                               << QByteArray("--enable-features=StrictOriginIsolation,A"
                                                             " --site-per-process --b=1");
    }

    void addsToWhatIsGiven()
    {
        QFETCH(QByteArray, given);
        QFETCH(QByteArray, expected);
        if (!given.isEmpty())
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", given);
        EngineSwitches::add(EngineSwitches::console() + QByteArrayList{QByteArrayLiteral("--b=1")});
        // Twice, as developer mode adds its own after the console's.
        EngineSwitches::add(EngineSwitches::console());
        QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), expected);
    }

    void aFrameOfTheSitesOwnSiteCannotHoldItsPage_data()
    {
        QTest::addColumn<QString>("frameHost");
        QTest::addColumn<bool>("otherPort");
        QTest::newRow("the site's host on another port") << "site.localhost" << true;
        QTest::newRow("a name under the site's host") << "frame.site.localhost" << false;
    }

    void aFrameOfTheSitesOwnSiteCannotHoldItsPage()
    {
        QFETCH(QString, frameHost);
        QFETCH(bool, otherPort);
        // The engine starts with the first profile, with the console's switches as the console gives them.
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        EngineSwitches::add(EngineSwitches::console());
        const QString frame
            = QStringLiteral("http://%1:%2").arg(frameHost).arg((otherPort ? m_otherPort : m_site).port());
        const auto handler = [this, frame](const TestSupport::HttpRequest& request) { return page(request, frame); };
        m_site.setHandler(handler);
        m_otherPort.setHandler(handler);
        m_stop = false;
        const int started = requestsFor(QStringLiteral("/loop-started"));
        const int looped = requestsFor(QStringLiteral("/looped"));

        QWebEngineProfile profile;
        auto site = std::make_unique<QWebEnginePage>(&profile);
        site->load(QUrl(QStringLiteral("http://site.localhost:%1/console").arg(m_site.port())));
        QTRY_VERIFY_WITH_TIMEOUT(
            requestsFor(QStringLiteral("/loop-started")) > started, TestSupport::scaledTimeout(30000));
        // The site's page answers while the loop runs: the loop ends only when told to.
        const QVariant answered = answer(*site, QStringLiteral("document.title"));
        const bool stillLooping = requestsFor(QStringLiteral("/looped")) == looped;
        m_stop = true;
        QTRY_VERIFY_WITH_TIMEOUT(requestsFor(QStringLiteral("/looped")) > looped, TestSupport::scaledTimeout(60000));
        QCOMPARE(answered, QVariant(QStringLiteral("console")));
        QVERIFY(stillLooping);
    }
};

HALVARD_WEBENGINE_TEST_MAIN(TestEngineSwitches)
#include "test_engineswitches.moc"
