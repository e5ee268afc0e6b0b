// A frame of another origin inside the site's page that calls window.open() in a loop, for as long
// as it likes: the console's page goes on answering while the loop runs, nothing the loop asks for
// opens, and the site's own window still opens afterwards. What the loop costs in time is measured
// by bench_siteisolation.
#include "webconsole/webwindow.h"
#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"

#include "core/appsettings.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "realinput.h"
#include "twooriginserver.h"
#include "webconsolefixture.h"
#include "webwindows.h"

#include <memory>

using WebConsoleTest::run;
using WebConsoleTest::waitFor;
using WebConsoleTest::windowTitles;

namespace {
const QString kConsolePath = QStringLiteral("/console");

// The console's view with its window registry, its page loaded and its window active.
struct Console
{
    explicit Console(const TwoOriginServer& server)
        : fixture(server.site())
        , view(WebZeruvevView::IntegrationSettings{true, 0, QString(), WebZeruvevPage::Master}, fixture.profile.get(),
              QPointer<AppSettings>(fixture.settings.get()), nullptr, fixture.language.get(), fixture.theme.get(),
              nullptr, &registry, nullptr)
    {
        view.resize(800, 600);
        view.show();
    }

    // A real click at the point of the view, once the document there (its path) has painted; the
    // document reports the press with a request for `pressed`.
    bool click(RealInput& input, const TwoOriginServer& server, const QPoint& point, const QString& document,
        const QString& pressed)
    {
        return input.clickWhenPainted(view, point, server, paints, document, pressed);
    }

    bool load(const QUrl& url)
    {
        QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
        view.load(url);
        if (!loaded.wait(TestSupport::scaledTimeout(30000)))
            return false;
        view.activateWindow();
        return QTest::qWaitForWindowActive(&view, TestSupport::scaledTimeout(5000));
    }

    WebConsoleFixture fixture;
    WebWindowRegistry registry{nullptr};
    WebZeruvevView view;
    FirstPaints paints{*view.page()};
};
} // namespace

class TestWindowLoop : public QObject
{
    Q_OBJECT

    TwoOriginServer m_server;

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }

    void aLoopOfWindowsCannotFreezeTheConsole_data()
    {
        QTest::addColumn<bool>("click");
        QTest::addColumn<QString>("call");
        const QString open = QStringLiteral("if (!window.open('%SITE%/?' + i)) ++refused;");
        // The links of a page open windows too, without window.open().
        const QString link = QStringLiteral("var a = document.createElement('a'); a.target = '_blank';"
                                            " a.href = '%SITE%/?' + i; a.click();");
        QTest::newRow("window.open, no click") << false << open;
        QTest::newRow("window.open, a click in the frame") << true << open;
        QTest::newRow("links, no click") << false << link;
        QTest::newRow("links, a click in the frame") << true << link;
    }

    void aLoopOfWindowsCannotFreezeTheConsole()
    {
        QFETCH(bool, click);
        QFETCH(QString, call);
        RealInput input;
        if (!input.isAvailable())
            QSKIP("no X server with the XTest extension");
        m_server.setPage(QStringLiteral("/child"), QStringLiteral("<title>child</title>"));
        m_server.setPage(QStringLiteral("/loop-stop"), QStringLiteral("go"));
        // The loop runs until the test tells it to stop; it says, by requests the network sees at
        // once, when it has started and when it has ended.
        m_server.setPage(QStringLiteral("/looper"),
            QStringLiteral("<body style=\"margin:0;height:100vh\">frame<script>"
                           "function ask(path) { var x = new XMLHttpRequest(); x.open('GET', path, false); x.send();"
                           " return x.responseText; }"
                           "function loop() { var t0 = performance.now(), refused = 0, i = 0; ask('/loop-started');"
                           " do { for (var n = 0; n < 50; ++n, ++i) { %2 } }"
                           " while (ask('/loop-stop') !== 'stop' && performance.now() - t0 < 300000);"
                           " ask('/looped?calls=' + i + '&refused=' + refused); }"
                           " %1</script></body>")
                .arg(click ? QStringLiteral("document.addEventListener('mousedown', function () {"
                                            " new Image().src = '/pressed-frame'; setTimeout(loop, 0); });")
                           : QStringLiteral("setTimeout(loop, 0);"),
                    call));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body style=\"margin:0\">"
                           "<div style=\"position:fixed;left:0;top:0;width:50%;height:100%\">console</div><script>"
                           "document.addEventListener('mousedown', function (e) { if (e.clientX >= innerWidth / 2) return;"
                           " new Image().src = '/pressed-site'; window.open('/child'); });"
                           "function addFrame() { var f = document.createElement('iframe');"
                           " f.onload = function () { window.frameLoaded = true; }; f.src = '%EVIL%/looper';"
                           " f.style = 'border:0;position:fixed;left:50%;top:0;width:50%;height:100%';"
                           " document.body.appendChild(f); return true; }</script></body>"));
        Console console(m_server);
        WebZeruvevView& view = console.view;
        WebWindowRegistry& registry = console.registry;
        TestSupport::LogCapture log;
        QVERIFY(console.load(m_server.site(kConsolePath)));

        const int startedBefore = m_server.requestsFor(QStringLiteral("/loop-started"));
        const int loopedBefore = m_server.requestsFor(QStringLiteral("/looped"));
        QCOMPARE(run(view.page(), QStringLiteral("addFrame()")), QVariant(true));
        if (click) {
            QVERIFY(waitFor(view.page(), QStringLiteral("window.frameLoaded === true"), true));
            QVERIFY(console.click(input, m_server, QPoint(600, 300), QStringLiteral("/looper"), QStringLiteral("/pressed-frame")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server.requestsFor(QStringLiteral("/loop-started")) > startedBefore, TestSupport::scaledTimeout(30000));
        // The console's page answers while the loop still runs: the loop ends only when told to.
        QCOMPARE(run(view.page(), QStringLiteral("1 + 1")), QVariant(2));
        QCOMPARE(m_server.requestsFor(QStringLiteral("/looped")), loopedBefore);
        m_server.setPage(QStringLiteral("/loop-stop"), QStringLiteral("stop"));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server.requestsFor(QStringLiteral("/looped")) > loopedBefore, TestSupport::scaledTimeout(60000));

        const QUrlQuery looped = m_server.lastQuery(QStringLiteral("/looped"));
        const int calls = looped.queryItemValue(QStringLiteral("calls")).toInt();
        QVERIFY(calls >= 50);
        // Every call of window.open() came back empty; a click in the frame gives it one action.
        if (call.contains(QLatin1String("refused")))
            QVERIFY2(looped.queryItemValue(QStringLiteral("refused")).toInt() >= calls - (click ? 1 : 0),
                qPrintable(looped.toString()));
        // The one action lets the frame open one window of the site's, in a page of the console's own.
        QVERIFY(windowTitles(registry).size() <= (click ? 1 : 0));
        registry.closeAll();

        // The site's own window still opens for the user's click.
        QVERIFY(console.click(input, m_server, QPoint(200, 300), kConsolePath, QStringLiteral("/pressed-site")));
        QTRY_VERIFY_WITH_TIMEOUT(
            windowTitles(registry).contains(QStringLiteral("child")), TestSupport::scaledTimeout(30000));
        registry.closeAll();
    }

    // The frame's loop goes past its document's guard (through a fresh blank frame of its own,
    // whose first document has none) and asks for the very address the site's page opens on the
    // user's click, while the site's page lifts the engine's pop-up blocking for its own call: only
    // the site's window opens, and it is the one the site's handle reaches.
    void aLoopAtTheSitesWindow()
    {
        RealInput input;
        if (!input.isAvailable())
            QSKIP("no X server with the XTest extension");
        m_server.setPage(QStringLiteral("/child"), QStringLiteral("<title>child</title>"));
        m_server.setPage(QStringLiteral("/loop-stop"), QStringLiteral("go"));
        m_server.setPage(QStringLiteral("/looper"),
            QStringLiteral("<body><script>"
                           "function ask(path) { var x = new XMLHttpRequest(); x.open('GET', path, false); x.send();"
                           " return x.responseText; }"
                           "setTimeout(function () { var f = document.createElement('iframe'); document.body.appendChild(f);"
                           " var w = f.contentWindow, held = 0, i = 0, t0 = performance.now(); ask('/loop-started');"
                           " do { for (var n = 0; n < 20; ++n, ++i) if (w.open('%SITE%/child')) ++held; }"
                           " while (ask('/loop-stop') !== 'stop' && performance.now() - t0 < 300000);"
                           " ask('/looped?calls=' + i + '&held=' + held); }, 0);</script></body>"));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body style=\"margin:0\">"
                           "<div style=\"position:fixed;left:0;top:0;width:50%;height:100%\">console</div>"
                           "<iframe src=\"%EVIL%/looper\" style=\"border:0;position:fixed;left:50%;top:0;width:50%;"
                           "height:100%\"></iframe><script>"
                           "document.addEventListener('mousedown', function () {"
                           " new Image().src = '/pressed-site'; window.w = window.open('/child'); });</script></body>"));
        Console console(m_server);
        WebZeruvevView& view = console.view;
        WebWindowRegistry& registry = console.registry;
        const int startedBefore = m_server.requestsFor(QStringLiteral("/loop-started"));
        const int loopedBefore = m_server.requestsFor(QStringLiteral("/looped"));
        QVERIFY(console.load(m_server.site(kConsolePath)));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server.requestsFor(QStringLiteral("/loop-started")) > startedBefore, TestSupport::scaledTimeout(30000));

        QVERIFY(console.click(input, m_server, QPoint(200, 300), kConsolePath, QStringLiteral("/pressed-site")));
        QVERIFY(waitFor(view.page(), QStringLiteral("!!window.w && window.w.document.title"), QStringLiteral("child")));
        m_server.setPage(QStringLiteral("/loop-stop"), QStringLiteral("stop"));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server.requestsFor(QStringLiteral("/looped")) > loopedBefore, TestSupport::scaledTimeout(60000));
        QCOMPARE(windowTitles(registry), QStringList{QStringLiteral("child")});
        registry.closeAll();
    }
};

HALVARD_CONSOLE_ENGINE_TEST_MAIN(TestWindowLoop)
#include "test_windowloop.moc"
