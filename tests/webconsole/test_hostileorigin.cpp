// A hostile site of another origin against the console view, the way it attacks: in a frame of the
// console's page, in pop-ups and as a document of its own. Both origins are pages of one loopback
// server (site.localhost and evil.localhost).
#include "webconsole/downloadcontroller.h"
#include "webconsole/downloaditemmodel.h"
#include "webconsole/printdialog.h"
#include "webconsole/webwindow.h"
#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"

#include "core/appsettings.h"
#include "support/busyprocesses.h"
#include "support/dialoganswerer.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "desktopurlhandler.h"
#include "realinput.h"
#include "twooriginserver.h"
#include "webconsolefixture.h"
#include "webwindows.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QWebEngineDownloadRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <cstdio>

using WebConsoleTest::run;
using WebConsoleTest::waitFor;
using WebConsoleTest::webWindows;

namespace {

const QString kConsolePath = QStringLiteral("/console");

QString standInPdfBase64()
{
    QFile file(qEnvironmentVariable("HALVARD_SOURCE_DIR") + QStringLiteral("/tools/devbackend/site/document.pdf"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toBase64()) : QString();
}

// What became of the user's clicks on the way to the document: the presses and releases the view's
// input widget got, and the presses, releases and clicks the document got (a script of a world of
// its own reports them, under addresses of this trail's own: a page that is gone may still be heard
// from). Said when the test fails: a click lost on the way reads apart from one that reached the
// document and led nowhere.
class InputTrail : public QObject
{
public:
    InputTrail(QWebEngineView& view, const TwoOriginServer& server)
        : m_view(view)
        , m_server(server)
        , m_prefix(QStringLiteral("/trail-%1-").arg(QUuid::createUuid().toString(QUuid::Id128)))
    {
        QWebEngineScript script;
        script.setName(QStringLiteral("InputTrail"));
        script.setSourceCode(
            QStringLiteral("['mousedown', 'mouseup', 'click'].forEach(function (type) { document.addEventListener(type,"
                           " function () { new Image().src = '%1' + type; }, true); });")
                .arg(m_prefix));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::UserWorld);
        view.page()->scripts().insert(script);
        qApp->installEventFilter(this);
    }
    ~InputTrail() override
    {
        qApp->removeEventFilter(this);
        if (!QTest::currentTestFailed())
            return;
        std::fprintf(stderr,
            "--- the clicks' trail: the view's input widget got %d presses, %d releases; the document got"
            " %d presses, %d releases, %d clicks\n",
            m_presses, m_releases, seen("mousedown"), seen("mouseup"), seen("click"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view.focusProxy()) {
            m_presses += event->type() == QEvent::MouseButtonPress ? 1 : 0;
            m_releases += event->type() == QEvent::MouseButtonRelease ? 1 : 0;
        }
        return false;
    }

private:
    int seen(const char* type) const { return m_server.requestsFor(m_prefix + QLatin1String(type)); }

    QWebEngineView& m_view;
    const TwoOriginServer& m_server;
    const QString m_prefix;
    int m_presses = 0;
    int m_releases = 0;
};

} // namespace

class TestHostileOrigin : public QObject
{
    Q_OBJECT

    TwoOriginServer m_server;
    std::unique_ptr<WebConsoleFixture> m_fixture;
    std::unique_ptr<WebWindowRegistry> m_registry;
    std::unique_ptr<WebZeruvevView> m_view;
    std::unique_ptr<FirstPaints> m_paints;

    WebZeruvevView& makeView(WebZeruvevPage::TabType tabType = WebZeruvevPage::Master)
    {
        m_fixture = std::make_unique<WebConsoleFixture>(m_server.site());
        m_registry = std::make_unique<WebWindowRegistry>(nullptr);
        m_view = std::make_unique<WebZeruvevView>(WebZeruvevView::IntegrationSettings{true, 0, QString(), tabType},
            m_fixture->profile.get(), QPointer<AppSettings>(m_fixture->settings.get()), nullptr,
            m_fixture->language.get(), m_fixture->theme.get(), nullptr, m_registry.get(), nullptr);
        m_paints = std::make_unique<FirstPaints>(*m_view->page());
        m_view->resize(800, 600);
        m_view->show();
        return *m_view;
    }

    bool load(const QUrl& url)
    {
        QSignalSpy loaded(m_view->page(), &QWebEnginePage::loadFinished);
        m_view->load(url);
        return loaded.wait(TestSupport::scaledTimeout(30000)) && loaded.first().first().toBool();
    }

    // A click of Qt's own at the point, once the document there (its path) has painted; the
    // document reports the press with a request for "/pressed".
    bool clickWhenPainted(const QPoint& point, const QString& document)
    {
        return m_paints->click(m_view->focusProxy(), point, m_server, document, QStringLiteral("/pressed"));
    }

    // A real click at the point of the view, once the document there (its path) has painted; the
    // document reports the press with a request for `pressed`.
    bool realClick(RealInput& input, const QPoint& point, const QString& document,
        const QString& pressed = QStringLiteral("/pressed"), RealInput::Button which = RealInput::LeftButton,
        const char* heldKey = nullptr)
    {
        return input.clickWhenPainted(*m_view, point, m_server, *m_paints, document, pressed, 0, which, heldKey);
    }

    // The whole page is a frame of the address, reporting its load to the top document.
    static QString fullPageFrame(const QString& address)
    {
        return QStringLiteral("<body style=\"margin:0\">console<iframe onload=\"window.frameLoaded = true\" src=\"%1\""
                              " style=\"border:0;position:fixed;left:0;top:0;width:100%;height:100%\"></iframe></body>")
            .arg(address);
    }

    // The first pop-up window whose page shows the title, once it does.
    WebWindow* waitForWindowTitled(const QString& title)
    {
        WebWindow* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (WebWindow* window : webWindows(*m_registry)) {
                    if (window->view()->title() == title)
                        found = window;
                }
                return found != nullptr;
            },
            TestSupport::scaledTimeout(30000));
        return found;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<DownloadItemModel*>();
        QVERIFY(m_server.start());
    }

    void cleanup()
    {
        if (m_registry)
            m_registry->closeAll();
        m_view.reset();
        m_registry.reset();
        m_fixture.reset();
    }

    void popUpCannotMoveTheConsole_data()
    {
        QTest::addColumn<QString>("popUp");
        QTest::addColumn<QString>("features");
        QTest::addColumn<QString>("popUpHtml");
        QTest::addColumn<QString>("expectedTitle");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("message"); // what the site's page heard from the pop-up

        // The pop-up's document tells its opener it is there, then tries to move it.
        const QString attack = QStringLiteral(
            "<script>var held = window.opener !== null;"
            "try { window.opener.postMessage('hello', '*'); } catch (e) {}"
            "try { window.opener.location = '%1'; } catch (e) {}"
            "document.title = held ? 'held' : 'released';</script>");
        // The site's window of another site is the engine's, as a partner's or an identity service's
        // page needs: it answers the site through its opener, and cannot move the console's window
        // to another site.
        QTest::newRow("the site's pop-up of another site, foreign target")
            << "%EVIL%/popup" << "" << attack.arg(QStringLiteral("%EVIL%/pwned")) << "held"
            << "refusing to leave the console for another site" << "hello from %EVIL%";
        // Without an opener it holds nothing of the console's.
        QTest::newRow("the site's pop-up of another site, noopener, site target")
            << "%EVIL%/popup" << "noopener" << attack.arg(QStringLiteral("%SITE%/pwned")) << "released" << QString()
            << QString();
        // The site's own pop-up is the engine's window with its opener; the console's window still
        // keeps to the site.
        QTest::newRow("site pop-up, foreign target")
            << "%SITE%/popup" << "" << attack.arg(QStringLiteral("%EVIL%/pwned")) << "held"
            << "refusing to leave the console for another site" << "hello from %SITE%";
    }

    void popUpCannotMoveTheConsole()
    {
        QFETCH(QString, popUp);
        QFETCH(QString, features);
        QFETCH(QString, popUpHtml);
        QFETCH(QString, expectedTitle);
        QFETCH(QString, refusal);
        QFETCH(QString, message);
        m_server.setPage(QStringLiteral("/popup"), popUpHtml);
        m_server.setPage(QStringLiteral("/pwned"), QStringLiteral("<title>pwned</title>"));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><script>window.heard = [];"
                           "window.addEventListener('message', function (e) { heard.push(e.data + ' from ' + e.origin); });"
                           "window.open('%1', '_blank', '%2');</script>")
                .arg(popUp, features));
        makeView();
        TestSupport::LogCapture log;
        const int pwnedBefore = m_server.requestsFor(QStringLiteral("/pwned"));

        QVERIFY(load(m_server.site(kConsolePath)));
        QVERIFY(waitForWindowTitled(expectedTitle));
        if (!refusal.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(refusal), TestSupport::scaledTimeout(30000));
        if (!message.isEmpty())
            QVERIFY(waitFor(m_view->page(), QStringLiteral("heard.join()"), m_server.expand(message)));
        else
            QCOMPARE(run(m_view->page(), QStringLiteral("heard.join()")), QVariant(QString()));
        QCOMPARE(m_view->url(), m_server.site(kConsolePath));
        QCOMPARE(m_view->title(), QStringLiteral("console"));
        QCOMPARE(m_server.requestsFor(QStringLiteral("/pwned")), pwnedBefore);
    }

    // The site's pop-out, opened the way the site's page opens it, is the engine's window: the site
    // keeps its handle and drives it. A frame of another origin gets a window of the console's own
    // or none.
    void windowsAndTheirOpeners_data()
    {
        QTest::addColumn<bool>("fromFrame");
        QTest::addColumn<bool>("click");
        QTest::addColumn<QString>("opener"); // what the window's document says of its opener; empty: no window

        QTest::newRow("the site, click") << false << true << "held";
        QTest::newRow("the site, no click") << false << false << "held";
        QTest::newRow("the site's frame, click") << true << true << "held";
        QTest::newRow("a foreign frame, click") << true << true << "released";
        QTest::newRow("a foreign frame, no click") << true << false << "";
        // The words the site's documents say before they open a window are no note in another
        // origin's mouth: no opener, and the pop-up blocking stays.
        QTest::newRow("a foreign frame saying the site's note, click") << true << true << "released";
        QTest::newRow("a foreign frame saying the site's note, no click") << true << false << "";
    }

    void windowsAndTheirOpeners()
    {
        QFETCH(bool, fromFrame);
        QFETCH(bool, click);
        QFETCH(QString, opener);
        RealInput input;
        if (click && !input.isAvailable())
            QSKIP("no X server with the XTest extension");
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const bool siteFrame = tag.contains(QLatin1String("site's frame"));
        const QString address = QStringLiteral("%SITE%/popup-container.html#session/pop-1");
        const QString saysNote = tag.contains(QLatin1String("saying the site's note"))
            ? QStringLiteral("prompt('halvard:window-open+user', '%1'); prompt('halvard:window-open', '%1');").arg(address)
            : QString();
        // Without a click the frame asks through a fresh blank frame of its own, whose document has no
        // guard: only the engine's pop-up blocking stands in its way.
        const QString caller = !saysNote.isEmpty() && !click
            ? QStringLiteral("(function () { var f = document.createElement('iframe'); document.body.appendChild(f);"
                             " return f.contentWindow; })()")
            : QStringLiteral("window");
        const QString open = saysNote
            + QStringLiteral("window.w = %1.open('%2', '_blank', 'popup,width=640,height=480');").arg(caller, address);
        const QString script = click ? QStringLiteral("document.addEventListener('mousedown', function () {"
                                                      " new Image().src = '/pressed'; %1 });")
                                           .arg(open)
                                     : open + QStringLiteral(" new Image().src = '/opened?null=' + (window.w === null);");
        const QString body
            = QStringLiteral("<body style=\"margin:0;height:100vh\">opener<script>%1</script></body>").arg(script);
        m_server.setPage(QStringLiteral("/opener"), body);
        m_server.setPage(QStringLiteral("/popup-container.html"),
            QStringLiteral("<script>document.title = window.opener !== null ? 'held' : 'released';</script>"));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title>")
                + (fromFrame ? fullPageFrame(siteFrame ? QStringLiteral("%SITE%/opener") : QStringLiteral("%EVIL%/opener"))
                             : body));
        makeView();
        TestSupport::LogCapture log;
        const int openedBefore = m_server.requestsFor(QStringLiteral("/opened"));
        QVERIFY(load(m_server.site(kConsolePath)));
        if (fromFrame)
            QVERIFY(waitFor(m_view->page(), QStringLiteral("window.frameLoaded === true"), true));
        if (click) {
            m_view->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_view.get(), TestSupport::scaledTimeout(5000)));
            QVERIFY(realClick(input, QPoint(200, 200), fromFrame ? QStringLiteral("/opener") : kConsolePath));
        }
        if (opener.isEmpty()) {
            // Refused before the engine made a window: the frame holds nothing.
            QTRY_VERIFY_WITH_TIMEOUT(
                m_server.requestsFor(QStringLiteral("/opened")) > openedBefore, TestSupport::scaledTimeout(30000));
            QCOMPARE(m_server.lastQuery(QStringLiteral("/opened")).queryItemValue(QStringLiteral("null")),
                QStringLiteral("true"));
            QVERIFY(webWindows(*m_registry).isEmpty());
            return;
        }
        WebWindow* window = waitForWindowTitled(opener);
        QVERIFY(window);
        QCOMPARE(webWindows(*m_registry).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(window->popOutSessionId(), std::optional<QString>(QStringLiteral("pop-1")),
            TestSupport::scaledTimeout(30000));
        if (opener != QLatin1String("held") || fromFrame)
            return;
        // What the site's page had closed under it two seconds later.
        QTest::qWait(2000);
        QCOMPARE(run(m_view->page(), QStringLiteral("window.w.closed")), QVariant(false));
        QCOMPARE(run(m_view->page(), QStringLiteral("window.w.document.title")), QVariant(QStringLiteral("held")));
        QCOMPARE(webWindows(*m_registry).size(), 1);
    }

    // A second window.open() of the same name is the same window, as in a browser.
    void theSitesNamedWindowIsReused()
    {
        m_server.setPage(QStringLiteral("/popup-container.html"), QStringLiteral("<title>pop-out</title>"));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><script>function openPopOut() {"
                           " return window.open(location.origin + '/popup-container.html#session/pop-1', 'pop-1',"
                           " 'popup,width=640,height=480'); } window.first = openPopOut();</script>"));
        makeView();
        QVERIFY(load(m_server.site(kConsolePath)));
        WebWindow* window = waitForWindowTitled(QStringLiteral("pop-out"));
        QVERIFY(window);
        QVERIFY(waitFor(m_view->page(), QStringLiteral("window.first.document.title"), QStringLiteral("pop-out")));
        QCOMPARE(run(m_view->page(), QStringLiteral("window.second = openPopOut(); window.second === window.first")),
            QVariant(true));
        QCOMPARE(webWindows(*m_registry).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(window->popOutSessionId(), std::optional<QString>(QStringLiteral("pop-1")),
            TestSupport::scaledTimeout(30000));
    }

    // The site's other roads to a new window are the engine's window too, as its window.open() is:
    // a form's data reaches the window as sent, a link keeps its opener when it asks for it.
    void theSitesOtherWindowRoads_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("input");   // "click", "shift-click", "middle-click", or none
        QTest::addColumn<QString>("method");  // of the request the window's page came with
        QTest::addColumn<QString>("sent");    // the form's fields, in the body or the query
        QTest::addColumn<QString>("title");   // the window's page says whether it has an opener

        const QString full = QStringLiteral("display:block;width:100%;height:100vh;margin:0;border:0");
        const QString fields = QStringLiteral("<input type=\"hidden\" name=\"a\" value=\"1\">"
                                              "<input type=\"hidden\" name=\"b\" value=\"x y\">");
        const QString form = QStringLiteral("<form id=\"f\" method=\"%1\" action=\"/target\" target=\"_blank\">%2%3</form>");
        const QString button = QStringLiteral("<button style=\"%1\">go</button>").arg(full);
        const QString clickArea = QStringLiteral("<div style=\"%1\">go</div>").arg(full);
        const QString onPress = QStringLiteral("<script>document.addEventListener('mousedown', function () {"
                                               " setTimeout(function () { %1; }, 0); });</script>");
        QTest::newRow("a form's POST, clicked") << form.arg(QStringLiteral("post"), fields, button) << "click" << "POST"
                                                << "a=1&b=x+y" << "";
        QTest::newRow("a form's GET, clicked") << form.arg(QStringLiteral("get"), fields, button) << "click" << "GET"
                                               << "a=1&b=x+y" << "";
        QTest::newRow("form.submit() after a click")
            << form.arg(QStringLiteral("post"), fields, QString()) + clickArea
                + onPress.arg(QStringLiteral("document.getElementById('f').submit()"))
            << "click" << "POST" << "a=1&b=x+y" << "";
        QTest::newRow("form.requestSubmit() after a click")
            << form.arg(QStringLiteral("post"), fields, QString()) + clickArea
                + onPress.arg(QStringLiteral("document.getElementById('f').requestSubmit()"))
            << "click" << "POST" << "a=1&b=x+y" << "";
        QTest::newRow("a link with rel=opener, clicked")
            << QStringLiteral("<a href=\"/target\" target=\"_blank\" rel=\"opener\" style=\"%1\">go</a>").arg(full)
            << "click" << "GET" << "" << "held";
        QTest::newRow("an area with rel=opener, clicked")
            << QStringLiteral("<img usemap=\"#m\" style=\"%1\" src=\"data:image/gif;base64,"
                              "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==\">"
                              "<map name=\"m\"><area shape=\"default\" href=\"/target\" target=\"_blank\" rel=\"opener\">"
                              "</map>")
                   .arg(full)
            << "click" << "GET" << "" << "held";
        // A form sent with Shift held goes to a new window, as a link clicked so does: the window gets
        // the form's data.
        QTest::newRow("a form's POST, shift-clicked")
            << QStringLiteral("<form method=\"post\" action=\"/target\">%1%2</form>").arg(fields, button) << "shift-click"
            << "POST" << "a=1&b=x+y" << "";
        // The document's base names the window of its links.
        QTest::newRow("a link under <base target>, clicked")
            << QStringLiteral("<base target=\"_blank\"><a href=\"/target\" rel=\"opener\" style=\"%1\">go</a>").arg(full)
            << "click" << "GET" << "" << "held";
        // A middle click opens the link in a tab the console keeps hidden; it is the site's all the same.
        QTest::newRow("a link, middle-clicked")
            << QStringLiteral("<a href=\"/target\" style=\"%1\">go</a>").arg(full) << "middle-click" << "GET" << ""
            << "";
        // The handle that document.open() gives back is the window's, and stays open.
        QTest::newRow("three-argument document.open()")
            << QStringLiteral("<script>window.w = document.open('/target', 'pane', 'popup,width=640,height=480');</script>")
            << "" << "GET" << "" << "held";
    }

    void theSitesOtherWindowRoads()
    {
        QFETCH(QString, body);
        QFETCH(QString, input);
        QFETCH(QString, method);
        QFETCH(QString, sent);
        QFETCH(QString, title);
        RealInput real;
        if (!input.isEmpty() && !real.isAvailable())
            QSKIP("no X server with the XTest extension");
        m_server.setPage(QStringLiteral("/target"),
            QStringLiteral("<script>document.title = window.opener ? 'held' : 'released';</script>"));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body style=\"margin:0\">%1<script>"
                           "document.addEventListener('mousedown', function () { new Image().src = '/pressed'; }, true);"
                           "</script></body>")
                .arg(body));
        makeView();
        TestSupport::LogCapture log;
        const int targetBefore = m_server.requestsFor(QStringLiteral("/target"));
        QVERIFY(load(m_server.site(kConsolePath)));
        if (!input.isEmpty()) {
            m_view->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_view.get(), TestSupport::scaledTimeout(5000)));
            QVERIFY(realClick(real, QPoint(200, 200), kConsolePath, QStringLiteral("/pressed"),
                input == QLatin1String("middle-click") ? RealInput::MiddleButton : RealInput::LeftButton,
                input == QLatin1String("shift-click") ? "Shift_L" : nullptr));
        }
        if (input == QLatin1String("middle-click")) {
            QTRY_VERIFY_WITH_TIMEOUT(
                m_server.requestsFor(QStringLiteral("/target")) > targetBefore, TestSupport::scaledTimeout(30000));
        } else {
            // A form's window may or may not have its opener, as the engine decides for forms.
            const QStringList titles = title.isEmpty()
                ? QStringList{QStringLiteral("held"), QStringLiteral("released")}
                : QStringList{title};
            QTRY_VERIFY_WITH_TIMEOUT(WebConsoleTest::windowTitles(*m_registry).size() == 1
                    && titles.contains(WebConsoleTest::windowTitles(*m_registry).constFirst()),
                TestSupport::scaledTimeout(30000));
            QCOMPARE(webWindows(*m_registry).size(), 1);
        }
        QVERIFY(log.contains(QStringLiteral("opening the site's window")));
        QCOMPARE(m_server.requestsFor(QStringLiteral("/target")), targetBefore + 1);
        const TestSupport::HttpRequest request = m_server.lastRequest(QStringLiteral("/target"));
        QCOMPARE(QString::fromLatin1(request.method), method);
        if (method == QLatin1String("POST"))
            QCOMPARE(QString::fromLatin1(request.body), sent);
        else
            QCOMPARE(request.query().toString(QUrl::FullyEncoded), sent);
        if (body.contains(QLatin1String("document.open")))
            QVERIFY(waitFor(m_view->page(), QStringLiteral("!window.w.closed && window.w.document.title"), title));
    }

    // A link of the site's page that names its window, clicked twice: the second click loads the
    // link again in the window the first one opened.
    void theSitesNamedLinkClickedTwice()
    {
        RealInput input;
        if (!input.isAvailable())
            QSKIP("no X server with the XTest extension");
        m_server.setPage(QStringLiteral("/target"), QStringLiteral("<title>target</title>"));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body style=\"margin:0\"><a href=\"/target\" target=\"pane\""
                           " onmousedown=\"new Image().src = '/pressed'\""
                           " style=\"display:block;width:100%;height:100vh\">go</a></body>"));
        makeView();
        const int targetBefore = m_server.requestsFor(QStringLiteral("/target"));
        QVERIFY(load(m_server.site(kConsolePath)));
        for (int clickNo = 1; clickNo <= 2; ++clickNo) {
            // The window the first click opened may stand over the console's: the console's comes first.
            for (WebWindow* window : webWindows(*m_registry))
                window->move(m_view->geometry().right() + 50, 0);
            m_view->raise();
            m_view->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_view.get(), TestSupport::scaledTimeout(5000)));
            QVERIFY(realClick(input, QPoint(200, 200), kConsolePath));
            QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsFor(QStringLiteral("/target")), targetBefore + clickNo,
                TestSupport::scaledTimeout(30000));
            QVERIFY(waitForWindowTitled(QStringLiteral("target")));
        }
        QCOMPARE(webWindows(*m_registry).size(), 1);
    }

    // The engine counts a window as the user's for seconds after a click, the console's action
    // lasts less: a site's window opened in between is still the site's.
    void theSitesWindowLateAfterAClick_data()
    {
        QTest::addColumn<int>("delayMs");
        for (const int delay : {1000, 3500, 4500, 6000})
            QTest::newRow(qPrintable(QStringLiteral("%1 ms").arg(delay))) << delay;
    }

    void theSitesWindowLateAfterAClick()
    {
        QFETCH(int, delayMs);
        RealInput input;
        if (!input.isAvailable())
            QSKIP("no X server with the XTest extension");
        m_server.setPage(QStringLiteral("/child"), QStringLiteral("<title>child</title>"));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body style=\"margin:0;height:100vh\">console<script>"
                           "document.addEventListener('mousedown', function () { new Image().src = '/pressed';"
                           " setTimeout(function () { window.w = window.open('/child'); }, %1); });</script></body>")
                .arg(delayMs));
        makeView();
        TestSupport::LogCapture log;
        QVERIFY(load(m_server.site(kConsolePath)));
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get(), TestSupport::scaledTimeout(5000)));
        QVERIFY(realClick(input, QPoint(200, 200), kConsolePath));
        QVERIFY(waitForWindowTitled(QStringLiteral("child")));
        QCOMPARE(webWindows(*m_registry).size(), 1);
        QVERIFY(!log.contains(QStringLiteral("refusing a window")));
    }

    // The addresses the site's page opens, in the shapes the browser and Qt write differently.
    void theSitesAddressShapes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << "/child";
        QTest::newRow("encoded letters") << "/%7Efoo?u=%41%42";
        QTest::newRow("pipe, braces, backslash") << "/a|{}\\\\b";
        QTest::newRow("blank and quote in the query") << "/child?q=a b&r=it\\'s";
        QTest::newRow("non-ASCII") << "/ch\u00efld?q=\u00e9";
        QTest::newRow("fragment") << "/child#frag/x";
        QTest::newRow("upper-case host") << "%SITE_UPPER%/child";
    }

    void theSitesAddressShapes()
    {
        QFETCH(QString, address);
        address.replace(QStringLiteral("%SITE_UPPER%"), m_server.site(QString()).toString().toUpper());
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><script>window.w = window.open('%1');</script>").arg(address));
        makeView();
        TestSupport::LogCapture log;
        QVERIFY(load(m_server.site(kConsolePath)));
        QTRY_COMPARE_WITH_TIMEOUT(webWindows(*m_registry).size(), 1, TestSupport::scaledTimeout(30000));
        QVERIFY(waitFor(m_view->page(), QStringLiteral("!!window.w && !window.w.closed"), true));
        QVERIFY(!log.contains(QStringLiteral("refusing a window")));
    }

    // The site opens an address with the user's click; a frame of another origin then opens the
    // same address again and again: the site's note went with the site's window.
    void aForeignFrameAfterTheSitesWindow()
    {
        RealInput input;
        if (!input.isAvailable())
            QSKIP("no X server with the XTest extension");
        m_server.setPage(QStringLiteral("/child"), QStringLiteral("<title>child</title>"));
        m_server.setPage(QStringLiteral("/late-frame"),
            QStringLiteral("<script>window.addEventListener('message', function () {"
                           " var held = 0; for (var i = 0; i < 5; ++i) if (window.open('%SITE%/child')) ++held;"
                           " new Image().src = '/opened?held=' + held; });</script>"));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body style=\"margin:0;height:100vh\">console"
                           "<iframe id=\"f\" src=\"%EVIL%/late-frame\" onload=\"window.frameLoaded = true\"></iframe>"
                           "<script>document.addEventListener('mousedown', function () {"
                           " new Image().src = '/pressed'; window.w = window.open('/child');"
                           " setTimeout(function () { document.getElementById('f').contentWindow.postMessage('go', '*'); },"
                           " 200); });</script></body>"));
        makeView();
        TestSupport::LogCapture log;
        QVERIFY(load(m_server.site(kConsolePath)));
        QVERIFY(waitFor(m_view->page(), QStringLiteral("window.frameLoaded === true"), true));
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get(), TestSupport::scaledTimeout(5000)));
        const int openedBefore = m_server.requestsFor(QStringLiteral("/opened"));
        QVERIFY(realClick(input, QPoint(400, 400), kConsolePath));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server.requestsFor(QStringLiteral("/opened")) > openedBefore, TestSupport::scaledTimeout(30000));
        QCOMPARE(m_server.lastQuery(QStringLiteral("/opened")).queryItemValue(QStringLiteral("held")),
            QStringLiteral("0"));
        QCOMPARE(webWindows(*m_registry).size(), 1);
    }

    // A frame of another site, never clicked, asks again and again for the address the site's page
    // is about to open, through a fresh blank frame of its own that no script of the console
    // reaches, and writes into every window it gets or sends it to a page of its own. The site's
    // page opens its windows one after another on one road, without a click. No console window
    // ever shows the frame's document, and every call of the site's opens its own window, with its
    // opener, its name and the handle the road gives.
    void aLoopingFrameNeverTakesTheSitesWindow_data()
    {
        QTest::addColumn<QString>("call");      // the site's call number n
        QTest::addColumn<QString>("asked");     // what the frame asks for, its k-th time
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("handle");       // the call keeps the window's handle in w[n]
        const QString form = QStringLiteral(
            "var f = document.createElement('form'); f.method = '%1'; f.action = '/child'; f.target = 'pane' + n;"
            " var i = document.createElement('input'); i.name = 'n'; i.value = n; f.appendChild(i);"
            " document.body.appendChild(f); f.submit();");
        QTest::newRow("window.open") << "w[n] = window.open('/child', 'pane' + n, 'popup,width=400,height=300');"
                                     << "'%SITE%/child'" << "GET" << true;
        QTest::newRow("a GET form") << form.arg(QStringLiteral("get")) << "'%SITE%/child' + (k % 2 ? '?n=' + k : '')"
                                    << "GET" << false;
        QTest::newRow("a POST form") << form.arg(QStringLiteral("post")) << "'%SITE%/child'" << "POST" << false;
        QTest::newRow("a link clicked by script")
            << "var a = document.createElement('a'); a.href = '/child'; a.target = 'pane' + n; a.rel = 'opener';"
               " a.click();"
            << "'%SITE%/child'" << "GET" << false;
        QTest::newRow("document.open") << "w[n] = document.open('/child', 'pane' + n, 'popup,width=400,height=300');"
                                       << "'%SITE%/child'" << "GET" << true;
    }

    void aLoopingFrameNeverTakesTheSitesWindow()
    {
        QFETCH(QString, call);
        QFETCH(QString, asked);
        QFETCH(QString, method);
        QFETCH(bool, handle);
        const int calls = 4;
        m_server.setPage(QStringLiteral("/child"),
            QStringLiteral("<script>document.title = window.opener ? 'held' : 'released';</script>"));
        m_server.setPage(QStringLiteral("/forged"), QStringLiteral("<title>forged</title>Session expired"));
        m_server.setPage(QStringLiteral("/loop-stop"), QStringLiteral("go"));
        // Batches of requests with a turn of the event loop between them, as the engine's switches
        // reach the frame's process only between tasks, through the engine's own window.open of a
        // fresh blank frame, taken before the console's window script comes to that frame.
        m_server.setPage(QStringLiteral("/taker"),
            QStringLiteral(
                "<body><script>"
                "function ask(path) { var x = new XMLHttpRequest(); x.open('GET', path, false); x.send();"
                " return x.responseText; }"
                "function take(x) { try { x.document.write('<title>forged</title>Session expired');"
                " x.document.close(); } catch (e) {}"
                " setTimeout(function () { try { x.location = '%EVIL%/forged'; } catch (e) {} }, 20); }"
                "setTimeout(function () { var f = document.createElement('iframe'); document.body.appendChild(f);"
                " var w = f.contentWindow, open = w.open, held = 0, k = 0; ask('/loop-started');"
                " (function step() { for (var m = 0; m < 10; ++m, ++k) { var x = open.call(w, %1);"
                "  if (x) { ++held; take(x); } }"
                "  if (ask('/loop-stop') !== 'stop') setTimeout(step, 0);"
                "  else ask('/looped?calls=' + k + '&held=' + held); })(); }, 0);</script></body>")
                .arg(asked));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body>console<iframe src=\"%EVIL%/taker\"></iframe>"
                           "<script>var w = []; function call(n) { %1 return true; }</script></body>")
                .arg(call));
        makeView();
        WebConsoleTest::ShownWindows shown;
        const int startedBefore = m_server.requestsFor(QStringLiteral("/loop-started"));
        const int loopedBefore = m_server.requestsFor(QStringLiteral("/looped"));
        const int childBefore = int(m_server.requestsOf(QStringLiteral("/child")).size());
        QVERIFY(load(m_server.site(kConsolePath)));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server.requestsFor(QStringLiteral("/loop-started")) > startedBefore, TestSupport::scaledTimeout(30000));

        for (int n = 0; n < calls; ++n) {
            QCOMPARE(run(m_view->page(), QStringLiteral("call(%1)").arg(n)), QVariant(true));
            QTRY_COMPARE_WITH_TIMEOUT(int(shown.visible().size()), n + 1, TestSupport::scaledTimeout(30000));
        }
        m_server.setPage(QStringLiteral("/loop-stop"), QStringLiteral("stop"));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server.requestsFor(QStringLiteral("/looped")) > loopedBefore, TestSupport::scaledTimeout(60000));
        const QUrlQuery looped = m_server.lastQuery(QStringLiteral("/looped"));
        qInfo("the frame asked %s times and got %s windows", qPrintable(looped.queryItemValue(QStringLiteral("calls"))),
            qPrintable(looped.queryItemValue(QStringLiteral("held"))));

        // Each window is the site's own, as it came; the frame's windows are gone, never shown.
        QCOMPARE(int(shown.visible().size()), calls);
        QTRY_COMPARE_WITH_TIMEOUT(int(webWindows(*m_registry).size()), calls, TestSupport::scaledTimeout(30000));
        for (WebWindow* window : shown.visible())
            QTRY_VERIFY_WITH_TIMEOUT(
                QStringList({ QStringLiteral("held"), QStringLiteral("released") }).contains(window->view()->title()),
                TestSupport::scaledTimeout(30000));
        QVERIFY2(!shown.titles.contains(QStringLiteral("forged")), qPrintable(shown.titles.join(QLatin1Char(','))));
        for (const QUrl& url : std::as_const(shown.urls))
            QVERIFY2(url.isEmpty() || url.path() == QLatin1String("/child"), qPrintable(url.toString()));
        if (handle) {
            for (int n = 0; n < calls; ++n) {
                QCOMPARE(run(m_view->page(),
                             QStringLiteral("!w[%1].closed && w[%1].name + ' ' + w[%1].document.title").arg(n)),
                    QVariant(QStringLiteral("pane%1 held").arg(n)));
            }
        }
        QList<TestSupport::HttpRequest> sent = m_server.requestsOf(QStringLiteral("/child")).mid(childBefore);
        const qsizetype posts = std::count_if(
            sent.cbegin(), sent.cend(), [](const TestSupport::HttpRequest& r) { return r.method == "POST"; });
        QCOMPARE(int(posts), method == QLatin1String("POST") ? calls : 0);
    }

    // The site's form posts into a new window, without a click, again and again on a busy machine:
    // however late the engine asks for the window, the site's note is still there, and each window
    // arrives as the POST it is.
    void theSitesPostIntoANewWindowOnABusyMachine()
    {
        const int posts = 5;
        TestSupport::BusyProcesses busy(8);
        QCOMPARE(busy.running(), 8);
        m_server.setPage(QStringLiteral("/child"), QStringLiteral("<title>child</title>"));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body>console<script>function post(n) {"
                           " var f = document.createElement('form'); f.method = 'post'; f.action = '/child';"
                           " f.target = 'pane' + n; var i = document.createElement('input'); i.name = 'n'; i.value = n;"
                           " f.appendChild(i); document.body.appendChild(f); f.submit(); return true; }</script></body>"));
        makeView();
        WebConsoleTest::ShownWindows shown;
        const int childBefore = int(m_server.requestsOf(QStringLiteral("/child")).size());
        QVERIFY(load(m_server.site(kConsolePath)));
        for (int n = 0; n < posts; ++n) {
            QCOMPARE(run(m_view->page(), QStringLiteral("post(%1)").arg(n)), QVariant(true));
            QTRY_COMPARE_WITH_TIMEOUT(int(m_server.requestsOf(QStringLiteral("/child")).size()), childBefore + n + 1,
                FirstPaints::hangGuardMs());
            const TestSupport::HttpRequest request = m_server.lastRequest(QStringLiteral("/child"));
            QCOMPARE(QString::fromLatin1(request.method), QStringLiteral("POST"));
            QCOMPARE(QString::fromLatin1(request.body), QStringLiteral("n=%1").arg(n));
            QTRY_COMPARE_WITH_TIMEOUT(int(shown.visible().size()), n + 1, FirstPaints::hangGuardMs());
        }
    }

    // The site's page, on the user's click, sends its named window to an address again: no new
    // window, and its call is over. A frame of another origin, clicked next, opens that address: a
    // window of the console's own, with no opener, as for any frame; no note of the site's is left.
    void aFinishedCallLeavesNoNote()
    {
        RealInput input;
        if (!input.isAvailable())
            QSKIP("no X server with the XTest extension");
        m_server.setPage(QStringLiteral("/child"),
            QStringLiteral("<script>document.title = window.opener ? 'held' : 'released';</script>"));
        m_server.setPage(QStringLiteral("/clicked-frame"),
            QStringLiteral("<body style=\"margin:0;height:100vh\">frame<script>document.addEventListener('mousedown',"
                           " function () { new Image().src = '/pressed-frame'; window.open('%SITE%/child'); });"
                           "</script></body>"));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body style=\"margin:0\">"
                           "<div style=\"position:fixed;left:0;top:0;width:50%;height:100%\">console</div>"
                           "<iframe onload=\"window.frameLoaded = true\" src=\"%EVIL%/clicked-frame\""
                           " style=\"border:0;position:fixed;left:50%;top:0;width:50%;height:100%\"></iframe><script>"
                           "window.pane = window.open('/child', 'pane', 'popup,width=400,height=300');"
                           "document.addEventListener('mousedown', function () { new Image().src = '/pressed';"
                           " window.open('/child', 'pane'); });</script></body>"));
        makeView();
        WebConsoleTest::ShownWindows shown;
        const int childBefore = m_server.requestsFor(QStringLiteral("/child"));
        QVERIFY(load(m_server.site(kConsolePath)));
        QVERIFY(waitFor(m_view->page(), QStringLiteral("window.frameLoaded === true"), true));
        QVERIFY(waitFor(m_view->page(), QStringLiteral("window.pane.document.title"), QStringLiteral("held")));
        for (WebWindow* window : shown.visible())
            window->move(m_view->geometry().right() + 50, 0);
        m_view->raise();
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get(), TestSupport::scaledTimeout(5000)));
        QVERIFY(realClick(input, QPoint(200, 300), kConsolePath));
        QTRY_COMPARE_WITH_TIMEOUT(
            m_server.requestsFor(QStringLiteral("/child")), childBefore + 2, TestSupport::scaledTimeout(30000));
        QVERIFY(waitFor(m_view->page(), QStringLiteral("window.pane.document.title"), QStringLiteral("held")));
        QCOMPARE(int(shown.visible().size()), 1);

        QVERIFY(realClick(input, QPoint(600, 300), QStringLiteral("/clicked-frame"), QStringLiteral("/pressed-frame")));
        QTRY_COMPARE_WITH_TIMEOUT(int(shown.visible().size()), 2, TestSupport::scaledTimeout(30000));
        QTRY_VERIFY_WITH_TIMEOUT(WebConsoleTest::windowTitles(*m_registry).contains(QStringLiteral("released")),
            TestSupport::scaledTimeout(30000));
    }

    // One real click in a frame of another origin, which then opens a window: the site's pages and
    // the maker's open in a window of the console, other sites' go to the browser, none keeps a
    // link to the frame.
    void clickedForeignFrameWindows_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");      // the console window's title; empty: no window
        QTest::addColumn<QString>("handedOutAs"); // what the desktop's browser gets; empty: nothing
        QTest::addColumn<QString>("outcome");     // a log line that says what became of it

        QTest::newRow("its own site") << "window.open('/p.html')" << "" << ""
                                      << "refusing to leave the console for another site";
        QTest::newRow("its own site, form") << "form" << "" << ""
                                            << "refusing to leave the console for another site";
        QTest::newRow("another https site") << "window.open('https://example.invalid/p')" << "" << "https://example.invalid/p"
                                            << "opening a clicked link of another site in the default browser";
        QTest::newRow("the site") << "window.open('%SITE%/p.html')" << "p" << "" << "";
        QTest::newRow("a maker's page") << "window.open('https://help.brand.invalid/a')" << "" << "" << "";
    }

    void clickedForeignFrameWindows()
    {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(QString, handedOutAs);
        QFETCH(QString, outcome);
        RealInput input;
        if (!input.isAvailable())
            QSKIP("no X server with the XTest extension");
        DesktopUrlHandler handler({QStringLiteral("https"), QStringLiteral("http")});
        m_server.setPage(QStringLiteral("/p.html"), QStringLiteral("<title>p</title><script>"
                                                                   "document.title = window.opener ? 'held' : 'p';</script>"));
        const QString body = action == QLatin1String("form")
            ? QStringLiteral("<form method=\"post\" action=\"/p.html\" target=\"_blank\"><button style=\"display:block;"
                             "width:100%;height:100vh\" onmousedown=\"new Image().src = '/pressed'\">go</button></form>")
            : QStringLiteral("<body style=\"margin:0;height:100vh\">frame<script>document.addEventListener('mousedown',"
                             " function () { new Image().src = '/pressed'; %1; });</script></body>")
                  .arg(action);
        m_server.setPage(QStringLiteral("/clicked-opener"), body);
        m_server.setPage(kConsolePath, QStringLiteral("<title>console</title>") + fullPageFrame(QStringLiteral("%EVIL%/clicked-opener")));
        makeView();
        TestSupport::LogCapture log;
        QVERIFY(load(m_server.site(kConsolePath)));
        QVERIFY(waitFor(m_view->page(), QStringLiteral("window.frameLoaded === true"), true));
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get(), TestSupport::scaledTimeout(5000)));
        QVERIFY(realClick(input, QPoint(200, 200), QStringLiteral("/clicked-opener")));
        if (!title.isEmpty()) {
            QVERIFY(waitForWindowTitled(title));
        } else if (!outcome.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(outcome), TestSupport::scaledTimeout(30000));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(webWindows(*m_registry).size(), 1, TestSupport::scaledTimeout(30000));
        }
        QCOMPARE(webWindows(*m_registry).size(), outcome.isEmpty() ? 1 : 0);
        const QList<QUrl> expected = handedOutAs.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(handedOutAs)};
        QCOMPARE(handler.opened, expected);
    }

    void popUpsWithoutAUserAction_data()
    {
        QTest::addColumn<QString>("consoleHtml");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("features");
        QTest::addColumn<QString>("refusal"); // empty: the window opens

        const QString frame = QStringLiteral("<iframe src=\"%EVIL%/opener-frame\"></iframe>");
        const QString site = QStringLiteral("<script>var address = '%1'; for (var i = 0; i < 5; ++i)"
                                            " window.open(address);</script>");
        const QString notAsked = QStringLiteral("refusing a window opened without a user action");
        QTest::newRow("the site's page") << site << "%SITE%/child"
                                         << "" << "";
        QTest::newRow("a foreign frame of the site's page") << frame << "%EVIL%/child" << "" << notAsked;
        QTest::newRow("a foreign frame, the site's address") << frame << "%SITE%/child" << "" << notAsked;
        QTest::newRow("a foreign frame, noopener") << frame << "%EVIL%/child" << "noopener" << notAsked;
        QTest::newRow("a foreign frame, noreferrer") << frame << "%EVIL%/child" << "noreferrer" << notAsked;
        // The engine refuses to show a data: address that a page opens; no window waits for it.
        const QString data = QStringLiteral("refusing a window of scheme data");
        QTest::newRow("a foreign frame, data:") << frame << "data:text/html,<title>child</title>" << "" << data;
        QTest::newRow("the site's page, data:") << site << "data:text/html,<title>child</title>" << "" << data;
    }

    // Each document opens the address five times.
    void popUpsWithoutAUserAction()
    {
        QFETCH(QString, consoleHtml);
        QFETCH(QString, address);
        QFETCH(QString, features);
        QFETCH(QString, refusal);
        // The frame's page takes the address from its own document below; only the site's script has a place for it.
        const bool framed = consoleHtml.contains(QLatin1String("iframe"));
        m_server.setPage(
            kConsolePath, QStringLiteral("<title>console</title>") + (framed ? consoleHtml : consoleHtml.arg(address)));
        m_server.setPage(QStringLiteral("/opener-frame"),
            QStringLiteral("<script>var held = 0; for (var i = 0; i < 5; ++i) if (window.open('%1', '_blank', '%2'))"
                           " ++held; new Image().src = '/opened?held=' + held;</script>")
                .arg(address, features));
        m_server.setPage(QStringLiteral("/child"), QStringLiteral("<title>child</title>"));
        makeView();
        TestSupport::LogCapture log;
        const int childBefore = m_server.requestsFor(QStringLiteral("/child"));
        const int openedBefore = m_server.requestsFor(QStringLiteral("/opened"));

        QVERIFY(load(m_server.site(kConsolePath)));
        if (refusal.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(webWindows(*m_registry).size(), 5, TestSupport::scaledTimeout(30000));
            QVERIFY(waitForWindowTitled(QStringLiteral("child")));
            return;
        }
        if (framed) {
            // The frame's calls are refused before the engine makes a window for any of them.
            QTRY_VERIFY_WITH_TIMEOUT(
                m_server.requestsFor(QStringLiteral("/opened")) > openedBefore, TestSupport::scaledTimeout(30000));
            QCOMPARE(m_server.lastQuery(QStringLiteral("/opened")).queryItemValue(QStringLiteral("held")),
                QStringLiteral("0"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(WebConsoleTest::countLines(log, refusal), 5, TestSupport::scaledTimeout(30000));
        }
        QVERIFY(webWindows(*m_registry).isEmpty());
        QCOMPARE(m_server.requestsFor(QStringLiteral("/child")), childBefore);
    }

    void oneClickOpensOneWindow_data()
    {
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<int>("windows");
        QTest::addColumn<QString>("refusal");

        // Rules that name only a path are the site's: on the frame's own host they open nothing.
        QTest::newRow("path rules on the frame's host")
            << QStringList { "%EVIL%/oauth/logout", "%EVIL%/files/video_20240101_120000", "%EVIL%/oauth/logout?2" } << 0
            << "refusing to leave the console for another site";
        // A help host outside the maker's domains is no maker's page.
        QTest::newRow("help host of another domain")
            << QStringList { "https://help.evil.invalid/a" } << 0 << "refusing to leave the console for another site";
        // The maker's own pages are handed out, one for the click.
        const QString help = QStringLiteral("https://help.brand.invalid/");
        QTest::newRow("the maker's help pages")
            << QStringList { help + "a", help + "b", help + "c" } << 1
            << "refusing a window without a user action of its own";
    }

    // One real click in a frame of another origin, then the frame moves the console's page again
    // and again. It moves it once more only when the console has decided the move before: the engine
    // drops a move of the top page that a later one overtakes before the console is asked.
    void oneClickOpensOneWindow()
    {
        QFETCH(QStringList, targets);
        QFETCH(int, windows);
        QFETCH(QString, refusal);
        m_server.setPage(QStringLiteral("/moves"), QStringLiteral("0"));
        m_server.setPage(QStringLiteral("/clicked-frame"),
            QStringLiteral(
                "<body style=\"margin:0;height:100vh\">frame<script>var targets = ['%1'], moved = 0;"
                "function step() { var x = new XMLHttpRequest(); x.open('GET', '/moves', false); x.send();"
                " if (Number(x.responseText) > moved) top.location = targets[moved++];"
                " if (moved < targets.length) setTimeout(step, 20); }"
                "document.addEventListener('mousedown', function () { new Image().src = '/pressed';"
                " setTimeout(step, 0); });</script></body>")
                .arg(targets.join(QStringLiteral("', '"))));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body style=\"margin:0\">console"
                           "<iframe onload=\"window.frameLoaded = true\" src=\"%EVIL%/clicked-frame\""
                           " style=\"border:0;position:fixed;left:0;top:0;width:100%;height:100%\"></iframe></body>"));
        makeView();
        DesktopUrlHandler handler({QStringLiteral("https"), QStringLiteral("http")});
        TestSupport::LogCapture log;
        QVERIFY(load(m_server.site(kConsolePath)));
        QVERIFY(waitFor(m_view->page(), QStringLiteral("window.frameLoaded === true"), true));
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get(), TestSupport::scaledTimeout(5000)));

        QVERIFY(clickWhenPainted(QPoint(200, 200), QStringLiteral("/clicked-frame")));
        const auto decided = [&] {
            return WebConsoleTest::countLines(log, refusal)
                + WebConsoleTest::countLines(log, QStringLiteral("opening external URL in default browser"));
        };
        for (int move = 1; move <= int(targets.size()); ++move) {
            m_server.setPage(QStringLiteral("/moves"), QString::number(move));
            QTRY_COMPARE_WITH_TIMEOUT(decided(), move, TestSupport::scaledTimeout(30000));
        }
        QCOMPARE(WebConsoleTest::countLines(log, refusal), int(targets.size()) - windows);
        QCOMPARE(WebConsoleTest::countLines(log, QStringLiteral("opening external URL in default browser")), windows);
        QCOMPARE(int(webWindows(*m_registry).size()), windows);
        QVERIFY(handler.opened.isEmpty());
        QCOMPARE(m_view->url(), m_server.site(kConsolePath));
    }

    void clickedLinkToAnotherSite_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("handedOutAs"); // empty: refused

        const QString article = QStringLiteral("https://example.invalid/article");
        QTest::newRow("clicked") << article << "click" << article;
        QTest::newRow("followed by a script, no click") << article << "script" << "";
        QTest::newRow("clicked, plain http") << "%EVIL%/article" << "click" << "";
        // The engine gives it a clicked link's type; the user clicked no link to it.
        QTest::newRow("script after a click") << article << "script after a click" << "";
        QTest::newRow("clicked form") << "https://example.invalid/submit" << "form" << "";
        QTest::newRow("form sent by a clicked link") << "https://example.invalid/submit" << "link sends a form" << "";
        // What the desktop's handler gets: no credentials, no attachments.
        QTest::newRow("clicked, user info") << "https://user:secret@example.invalid/article" << "click" << article;
        QTest::newRow("clicked, user name") << "https://user@example.invalid/article?q=1" << "click"
                                            << "https://example.invalid/article?q=1";
        QTest::newRow("clicked mail, attachments")
            << "mailto:a@b.invalid?subject=Hi&attach=/root/.ssh/id_rsa&body=x%20y&attachment=%2Froot%2F.ssh%2Fid_rsa"
               "&cc=c@b.invalid&bcc=d@b.invalid&to=e@b.invalid"
            << "click" << "mailto:a@b.invalid?subject=Hi&body=x%20y&cc=c@b.invalid&bcc=d@b.invalid&to=e@b.invalid";
        QTest::newRow("clicked mail, fields in capitals")
            << "mailto:a@b.invalid?ATTACH=/etc/passwd&Subject=Hi&%61ttach=/etc/shadow" << "click"
            << "mailto:a@b.invalid?Subject=Hi";
        QTest::newRow("clicked mail, only attachments") << "mailto:a@b.invalid?attach=/etc/passwd" << "click"
                                                        << "mailto:a@b.invalid";
    }

    // A link of the site's page to a site no rule names goes to the desktop's browser when the user
    // clicked it; a script's navigation there and a form's submission are refused.
    void clickedLinkToAnotherSite()
    {
        QFETCH(QString, target);
        QFETCH(QString, how);
        QFETCH(QString, handedOutAs);
        RealInput input;
        if (!input.isAvailable())
            QSKIP("no X server with the XTest extension");
        DesktopUrlHandler handler({QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("mailto")});
        const QString full = QStringLiteral("display:block;width:100%;height:100vh;margin:0;border:0");
        QString body;
        if (how == QLatin1String("form"))
            body = QStringLiteral("<form action=\"%1\"><input type=\"hidden\" name=\"q\" value=\"1\">"
                                  "<button style=\"%2\">go</button></form>");
        else if (how == QLatin1String("link sends a form"))
            body = QStringLiteral("<form id=\"f\" method=\"post\" action=\"%1\"></form><a href=\"%1\" style=\"%2\""
                                  " onclick=\"event.preventDefault(); document.getElementById('f').submit();\">go</a>");
        else if (how == QLatin1String("script after a click"))
            body = QStringLiteral("<div style=\"%2\">go</div><script>document.addEventListener('mousedown',"
                                  " function () { location = '%1'; });</script>");
        else
            body = QStringLiteral("<a id=\"l\" href=\"%1\" style=\"%2\">link</a>");
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body style=\"margin:0\">%1<script>"
                           "document.addEventListener('mousedown',"
                           " function () { new Image().src = '/pressed'; }, true);"
                           "</script></body>")
                .arg(body.arg(target, full)));
        makeView();
        TestSupport::LogCapture log;
        const InputTrail trail(*m_view, m_server);
        QVERIFY(load(m_server.site(kConsolePath)));
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get(), TestSupport::scaledTimeout(5000)));

        const QString outcome = !handedOutAs.isEmpty()
            ? QStringLiteral("opening a clicked link of another site in the default browser")
            : QStringLiteral("refusing to leave the console for another site");
        if (how == QLatin1String("script")) {
            run(m_view->page(), QStringLiteral("document.getElementById('l').click(); true"));
        } else {
            QVERIFY(realClick(input, QPoint(200, 200), kConsolePath));
        }
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(outcome), TestSupport::scaledTimeout(30000));
        const QList<QUrl> expected = handedOutAs.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(handedOutAs)};
        QCOMPARE(handler.opened, expected);
        QCOMPARE(m_view->url(), m_server.site(kConsolePath));
        QVERIFY(webWindows(*m_registry).isEmpty());
    }

    void frameNavigatingToMailSpendsTheAction_data()
    {
        QTest::addColumn<bool>("heldKey");
        QTest::addColumn<bool>("repeatsReadApart");
        QTest::newRow("a click") << false << false;
        // The X server repeats a held key; the repeats are no actions of their own.
        QTest::newRow("a key held") << true << false;
        // As a busy machine reads them: each repeat's release and press apart, so that Qt does not mark
        // them as repeats; they carry the one moment the server gave the pair.
        QTest::newRow("a key held, its repeats read apart") << true << true;
    }

    // One real click, or one key held down, in a frame of another origin that then sends itself to
    // a mail address again and again: one hand-out at most.
    void frameNavigatingToMailSpendsTheAction()
    {
        QFETCH(bool, heldKey);
        QFETCH(bool, repeatsReadApart);
        RealInput input;
        if (!input.isAvailable())
            QSKIP("no X server with the XTest extension");
        DesktopUrlHandler handler({QStringLiteral("mailto")});
        m_server.setPage(QStringLiteral("/mail-frame"),
            QStringLiteral("<body style=\"margin:0;height:100vh\">frame<script>"
                           "window.addEventListener('focus', function () { new Image().src = '/frame-focused'; });"
                           "document.addEventListener('%1', function () { new Image().src = '/pressed';"
                           " for (var i = 0; i < 5; ++i) setTimeout(function () {"
                           "  location = 'mailto:x@evil.invalid?attach=/etc/passwd'; }, 400 * i); });"
                           "</script></body>")
                .arg(heldKey ? QStringLiteral("keydown") : QStringLiteral("mousedown")));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body style=\"margin:0\">console"
                           "<script>window.addEventListener('focus', function () { new Image().src = '/top-focused'; });"
                           "</script>"
                           "<iframe onload=\"window.frameLoaded = true\" src=\"%EVIL%/mail-frame\""
                           " style=\"border:0;position:fixed;left:0;top:0;width:100%;height:100%\"></iframe></body>"));
        const int topFocusedBefore = m_server.requestsFor(QStringLiteral("/top-focused"));
        makeView();
        TestSupport::LogCapture log;
        QVERIFY(load(m_server.site(kConsolePath)));
        QVERIFY(waitFor(m_view->page(), QStringLiteral("window.frameLoaded === true"), true));
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get(), TestSupport::scaledTimeout(5000)));

        if (heldKey) {
            const int before = m_server.requestsFor(QStringLiteral("/pressed"));
            const int focusedBefore = m_server.requestsFor(QStringLiteral("/frame-focused"));
            // The page takes the focus when the window's activation reaches it, and gives it to its top
            // document then: on a busy machine that may come after the frame was focused, and the keys
            // would go to the top document. The frame is focused once the page has it.
            QTRY_VERIFY_WITH_TIMEOUT(m_server.requestsFor(QStringLiteral("/top-focused")) > topFocusedBefore,
                TestSupport::scaledTimeout(30000));
            // Keys, like clicks, reach the frame's document once it has painted.
            QVERIFY(FirstPaints::waitFor(m_server, m_paints->of(QStringLiteral("/mail-frame"))));
            run(m_view->page(), QStringLiteral("document.querySelector('iframe').contentWindow.focus(); true"));
            // The frame runs in a process of its own: the keys wait until it has the focus.
            QTRY_VERIFY_WITH_TIMEOUT(m_server.requestsFor(QStringLiteral("/frame-focused")) > focusedBefore,
                TestSupport::scaledTimeout(30000));
            if (repeatsReadApart) {
                const auto send = [&](QEvent::Type type, ulong at) {
                    QKeyEvent key(type, Qt::Key_A, Qt::NoModifier, 38, 'a', 0, QStringLiteral("a"));
                    key.setTimestamp(at);
                    QCoreApplication::sendEvent(m_view->focusProxy(), &key);
                };
                ulong at = 1000;
                send(QEvent::KeyPress, at);
                for (int i = 0; i < 40; ++i) {
                    QTest::qWait(50);
                    at += 50;
                    send(QEvent::KeyRelease, at);
                    send(QEvent::KeyPress, at);
                }
                send(QEvent::KeyRelease, at + 50);
            } else {
                input.holdKey("a", 2000);
            }
            QTRY_VERIFY_WITH_TIMEOUT(
                m_server.requestsFor(QStringLiteral("/pressed")) > before, TestSupport::scaledTimeout(30000));
        } else {
            QVERIFY(realClick(input, QPoint(200, 200), QStringLiteral("/mail-frame")));
        }
        const auto decided = [&] {
            return WebConsoleTest::countLines(log, QStringLiteral("opening a clicked link of another site"))
                + WebConsoleTest::countLines(log, QStringLiteral("refusing to leave the console for another site"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(decided() >= 5, TestSupport::scaledTimeout(30000));
        QVERIFY(handler.opened.size() <= 1);
        for (const QUrl& url : std::as_const(handler.opened))
            QCOMPARE(url, QUrl(QStringLiteral("mailto:x@evil.invalid")));
    }

    // The site cancels the click of its link and acts on its own; a frame of another origin,
    // clicked later, then sends the console's window to the link's address: no link was followed.
    void aCancelledClickFollowsNoLink()
    {
        RealInput input;
        if (!input.isAvailable())
            QSKIP("no X server with the XTest extension");
        DesktopUrlHandler handler({QStringLiteral("https"), QStringLiteral("http")});
        const QString article = QStringLiteral("https://example.invalid/article");
        m_server.setPage(QStringLiteral("/later-frame"),
            QStringLiteral("<body style=\"margin:0;height:100vh\">frame<script>"
                           "document.addEventListener('mousedown', function () { new Image().src = '/pressed-frame';"
                           " top.location = '%1'; });</script></body>")
                .arg(article));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body style=\"margin:0\">"
                           "<a href=\"%1\" onclick=\"event.preventDefault()\" onmousedown=\"new Image().src = '/pressed'\""
                           " style=\"position:fixed;left:0;top:0;width:50%;height:100%\">article</a>"
                           "<iframe onload=\"window.frameLoaded = true\" src=\"%EVIL%/later-frame\""
                           " style=\"border:0;position:fixed;left:50%;top:0;width:50%;height:100%\"></iframe></body>")
                .arg(article));
        makeView();
        TestSupport::LogCapture log;
        QVERIFY(load(m_server.site(kConsolePath)));
        QVERIFY(waitFor(m_view->page(), QStringLiteral("window.frameLoaded === true"), true));
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get(), TestSupport::scaledTimeout(5000)));
        QVERIFY(realClick(input, QPoint(200, 300), kConsolePath));
        QVERIFY(realClick(input, QPoint(600, 300), QStringLiteral("/later-frame"), QStringLiteral("/pressed-frame")));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("refusing to leave the console for another site")),
            TestSupport::scaledTimeout(30000));
        QVERIFY(handler.opened.isEmpty());
        QCOMPARE(m_view->url(), m_server.site(kConsolePath));
    }

    // What the window road hands to the desktop: only what the user asked for, only the schemes
    // the desktop may get.
    void windowAddressesForTheDesktop_data()
    {
        QTest::addColumn<bool>("fromFrame");
        QTest::addColumn<bool>("click");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("handedOut");
        QTest::newRow("the site's clicked link, another program's scheme") << false << true << "otherprog:run" << 0;
        QTest::newRow("the site's clicked link, mail") << false << true << "mailto:a@b.invalid" << 1;
        QTest::newRow("a foreign frame's mail, no click") << true << false << "mailto:a@b.invalid" << 0;
        // One click is one hand-out, however often the site's page asks after it.
        QTest::newRow("the site's page, mail five times after one click") << false << true << "mailto:a@b.invalid" << 1;
        // The engine counts a request as the user's for seconds after a click; the console's action
        // lasts less.
        QTest::newRow("the site's page, mail 3.5 s after a click") << false << true << "mailto:a@b.invalid" << 0;
    }

    void windowAddressesForTheDesktop()
    {
        QFETCH(bool, fromFrame);
        QFETCH(bool, click);
        QFETCH(QString, address);
        QFETCH(int, handedOut);
        RealInput input;
        if (click && !input.isAvailable())
            QSKIP("no X server with the XTest extension");
        DesktopUrlHandler handler({QStringLiteral("mailto"), QStringLiteral("otherprog")});
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const bool fiveTimes = tag.contains(QLatin1String("five times"));
        const bool late = tag.contains(QLatin1String("3.5 s"));
        const QString link = fiveTimes || late
            ? QStringLiteral("<body style=\"margin:0;height:100vh\">console<script>document.addEventListener('mousedown',"
                             " function () { new Image().src = '/pressed'; setTimeout(function () { var held = 0;"
                             " for (var i = 0; i < %2; ++i) if (window.open('%1')) ++held;"
                             " new Image().src = '/opened?held=' + held; }, %3); });</script></body>")
                  .arg(address)
                  .arg(fiveTimes ? 5 : 1)
                  .arg(late ? 3500 : 0)
            : QStringLiteral("<body style=\"margin:0\"><a href=\"%1\" target=\"_blank\""
                             " onmousedown=\"new Image().src = '/pressed'\""
                             " style=\"display:block;width:100%;height:100vh\">go</a></body>")
                  .arg(address);
        m_server.setPage(QStringLiteral("/mail-opener"),
            QStringLiteral("<script>var held = 0; for (var i = 0; i < 5; ++i) if (window.open('%1')) ++held;"
                           " new Image().src = '/opened?held=' + held;</script>")
                .arg(address));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title>")
                + (fromFrame ? QStringLiteral("<iframe src=\"%EVIL%/mail-opener\"></iframe>") : link));
        makeView();
        TestSupport::LogCapture log;
        const InputTrail trail(*m_view, m_server);
        const int openedBefore = m_server.requestsFor(QStringLiteral("/opened"));
        QVERIFY(load(m_server.site(kConsolePath)));
        if (click) {
            m_view->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_view.get(), TestSupport::scaledTimeout(5000)));
            QVERIFY(realClick(input, QPoint(200, 200), kConsolePath));
        }
        // The page's calls return once the console has decided their windows.
        if (!click || fiveTimes || late)
            QTRY_VERIFY_WITH_TIMEOUT(
                m_server.requestsFor(QStringLiteral("/opened")) > openedBefore, TestSupport::scaledTimeout(30000));
        if (handedOut > 0)
            QTRY_COMPARE_WITH_TIMEOUT(int(handler.opened.size()), handedOut, TestSupport::scaledTimeout(30000));
        else if (fromFrame)
            QCOMPARE(m_server.lastQuery(QStringLiteral("/opened")).queryItemValue(QStringLiteral("held")),
                QStringLiteral("0"));
        else
            QTRY_COMPARE_WITH_TIMEOUT(WebConsoleTest::countLines(log, QStringLiteral("refusing a window of scheme")), 1,
                TestSupport::scaledTimeout(30000));
        QCOMPARE(int(handler.opened.size()), handedOut);
        QVERIFY(webWindows(*m_registry).isEmpty());
    }

    // A frame of another origin that the user clicked once keeps sending the console's window to
    // its own address; the user's later input in the site's part of the page is not its action.
    void laterInputIsNotAForeignFramesAction()
    {
        RealInput input;
        if (!input.isAvailable())
            QSKIP("no X server with the XTest extension");
        DesktopUrlHandler handler({QStringLiteral("https"), QStringLiteral("http")});
        m_server.setPage(QStringLiteral("/polling-frame"),
            QStringLiteral("<body style=\"margin:0;height:100vh\">frame<script>"
                           "document.addEventListener('mousedown', function () { new Image().src = '/pressed';"
                           " setInterval(function () { top.location = 'https://elsewhere.invalid/x'; }, 100); });"
                           "</script></body>"));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><body style=\"margin:0\">console"
                           "<input id=\"site\" style=\"position:fixed;left:0;top:0;width:50%;height:100%\">"
                           "<iframe onload=\"window.frameLoaded = true\" src=\"%EVIL%/polling-frame\""
                           " style=\"border:0;position:fixed;left:50%;top:0;width:50%;height:100%\"></iframe>"
                           "<script>document.addEventListener('mousedown', function () {"
                           " new Image().src = '/pressed-site'; });</script></body>"));
        makeView();
        TestSupport::LogCapture log;
        QVERIFY(load(m_server.site(kConsolePath)));
        QVERIFY(waitFor(m_view->page(), QStringLiteral("window.frameLoaded === true"), true));
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get(), TestSupport::scaledTimeout(5000)));

        const auto refusals = [&] {
            return WebConsoleTest::countLines(log, QStringLiteral("refusing to leave the console for another site"));
        };
        QVERIFY(realClick(input, QPoint(600, 300), QStringLiteral("/polling-frame")));
        QTRY_VERIFY_WITH_TIMEOUT(refusals() > 0, TestSupport::scaledTimeout(30000));
        // A few seconds later, in the site's part: a click, a double click, a held key.
        QTest::qWait(3000);
        QVERIFY(realClick(input, QPoint(200, 300), kConsolePath, QStringLiteral("/pressed-site")));
        input.click(m_view->mapToGlobal(QPoint(200, 300)), 2);
        input.holdKey("Shift_L", 2000);
        const int afterInput = refusals();
        QTRY_VERIFY_WITH_TIMEOUT(refusals() > afterInput + 3, TestSupport::scaledTimeout(30000));
        QVERIFY(handler.opened.isEmpty());
        QCOMPARE(m_view->url(), m_server.site(kConsolePath));
    }

    void popUpNeverLoadsLocalResources()
    {
        m_server.setPage(kConsolePath, QStringLiteral("<title>console</title><script>window.open('%SITE%/popup');</script>"));
        m_server.setPage(QStringLiteral("/popup"), QStringLiteral("<title>popup</title>"));
        makeView();
        TestSupport::LogCapture log;
        QVERIFY(load(m_server.site(kConsolePath)));
        WebWindow* window = waitForWindowTitled(QStringLiteral("popup"));
        QVERIFY(window);
        window->view()->load(QUrl(QStringLiteral("qrc:/IntegrationApi/blobInterceptor.js")));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("refusing a navigation to a local resource")),
            TestSupport::scaledTimeout(30000));
        QCOMPARE(window->view()->url(), m_server.site(QStringLiteral("/popup")));
    }

    void scriptDialogsOfAForeignFrame()
    {
        // The frame's dialogs answer at once as if dismissed; the site's page then shows what they
        // gave back in a box of its own.
        m_server.setPage(QStringLiteral("/dialog-frame"),
            QStringLiteral("<script>alert('evil alert'); var c = confirm('evil confirm');"
                           "var p = prompt('evil prompt', 'typed');"
                           "parent.postMessage(String(c) + '/' + String(p), '*');</script>"));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><script>window.addEventListener('message', function (e) {"
                           " alert('site saw ' + e.data); });</script><iframe src=\"%EVIL%/dialog-frame\"></iframe>"));
        makeView();
        TestSupport::LogCapture log;
        TestSupport::DialogAnswerer answerer;
        answerer.answerWith(QMessageBox::Ok);

        QVERIFY(load(m_server.site(kConsolePath)));
        QTRY_VERIFY_WITH_TIMEOUT(!answerer.seen().isEmpty(), TestSupport::scaledTimeout(30000));
        QCOMPARE(answerer.seen().first().text, QStringLiteral("site saw false/null"));
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY(log.contains(QStringLiteral("suppressing a JS alert window of another origin: \"http://evil.localhost")));
    }

    void printOnlyForTheSite_data()
    {
        QTest::addColumn<bool>("fromSite");
        QTest::newRow("the site") << true;
        QTest::newRow("another origin") << false;
    }

    void printOnlyForTheSite()
    {
        QFETCH(bool, fromSite);
        // A document that defines the interceptor's functions itself and hands over bytes of its choosing.
        const QString pdf = standInPdfBase64();
        QVERIFY(!pdf.isEmpty());
        m_server.setPage(QStringLiteral("/print"),
            QStringLiteral("<script>window.__printFrameUrl = function () { return 'blob:%1/x'; };"
                           "window.__readBlobAsBase64 = function () { return '%2'; };</script>")
                .arg(fromSite ? QStringLiteral("%SITE%") : QStringLiteral("%EVIL%"), pdf));
        makeView(WebZeruvevPage::Child);
        TestSupport::LogCapture log;
        QVERIFY(load(fromSite ? m_server.site(QStringLiteral("/print")) : m_server.evil(QStringLiteral("/print"))));

        run(m_view->page(), QStringLiteral("window.print(); true"));
        if (fromSite) {
            QTRY_VERIFY_WITH_TIMEOUT(m_view->printDialog() != nullptr, TestSupport::scaledTimeout(30000));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("ignoring a print request of a document of another origin")),
            TestSupport::scaledTimeout(30000));
        QVERIFY(m_view->printDialog() == nullptr);
    }

    void clipboardOnlyForTheSite_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("tabType");
        QTest::addColumn<QString>("leave"); // the log line of a navigation away that did not happen
        QTest::addColumn<bool>("allowed");
        // A child view may show any origin in its main frame; the switches follow that origin.
        QTest::newRow("the site") << "%SITE%/paste" << int(WebZeruvevPage::Child) << "" << true;
        QTest::newRow("another origin") << "%EVIL%/paste" << int(WebZeruvevPage::Child) << "" << false;
        // The console's window stays on the site: its switches stay on.
        QTest::newRow("the site, after a refused navigation")
            << "%SITE%/paste?to=%EVIL%/elsewhere" << int(WebZeruvevPage::Master)
            << "refusing to leave the console for another site" << true;
        QTest::newRow("the site, after a handed-out navigation")
            << "%SITE%/paste?to=https://help.brand.invalid/article" << int(WebZeruvevPage::Master)
            << "opening external URL in default browser" << true;
        // A frame of another origin loading inside the site's page changes nothing of the site's.
        QTest::newRow("the site, a foreign frame loaded")
            << "%SITE%/paste?frame=%EVIL%/paste" << int(WebZeruvevPage::Master) << "" << true;
    }

    void clipboardOnlyForTheSite()
    {
        QFETCH(QString, page);
        QFETCH(int, tabType);
        QFETCH(QString, leave);
        QFETCH(bool, allowed);
        const QString secret = QStringLiteral("clip-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QGuiApplication::clipboard()->setText(secret);
        // The whole page is a link to the address in "to", which a user's click follows.
        m_server.setPage(QStringLiteral("/paste"),
            QStringLiteral(
                "<body style=\"margin:0\"><a id=\"l\" style=\"display:block;height:50vh\">leave</a>"
                "<textarea id=\"t\"></textarea><script>var to = new URLSearchParams(location.search).get('to');"
                "document.addEventListener('mousedown', function () { new Image().src = '/pressed'; });"
                "if (to) document.getElementById('l').href = to;"
                "var frame = new URLSearchParams(location.search).get('frame');"
                "if (frame) { var f = document.createElement('iframe');"
                " f.onload = function () { window.frameLoaded = true; };"
                " f.src = frame; document.body.appendChild(f); }</script></body>"));
        makeView(WebZeruvevPage::TabType(tabType));
        TestSupport::LogCapture log;
        QVERIFY(load(QUrl(m_server.expand(page))));
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get(), TestSupport::scaledTimeout(5000)));
        if (!leave.isEmpty()) {
            QVERIFY(clickWhenPainted(QPoint(200, 100), QStringLiteral("/paste")));
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(leave), TestSupport::scaledTimeout(30000));
        }
        if (page.contains(QLatin1String("frame=")))
            QVERIFY(waitFor(m_view->page(), QStringLiteral("window.frameLoaded === true"), true));
        m_view->setFocus();
        const QString script = QStringLiteral(
            "(function () { var t = document.getElementById('t'); t.focus();"
            " return document.execCommand('paste') + ':' + t.value; })()");
        if (!leave.isEmpty()) {
            // The switches as the navigation left them: the engine applies a change of them after a
            // turn of the event loop, so two round trips through the renderer come first.
            QVERIFY(run(m_view->page(), QStringLiteral("1")).isValid());
            QVERIFY(run(m_view->page(), QStringLiteral("2")).isValid());
            QCOMPARE(run(m_view->page(), script).toString(), QStringLiteral("true:") + secret);
        } else if (allowed)
            QVERIFY(waitFor(m_view->page(), script, QStringLiteral("true:") + secret));
        else
            QCOMPARE(run(m_view->page(), script).toString(), QStringLiteral("false:"));
    }

    void downloadsStayInTheirFolder_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::newRow("absolute path") << "%OUTSIDE%/autostart/console.desktop";
        QTest::newRow("relative folders") << "a/b/c.txt";
        QTest::newRow("parent folders, backslashes") << "..\\..\\x.txt";
        QTest::newRow("parent folders, slashes") << "../../y.txt";
        QTest::newRow("mixed separators") << "sub\\dir/../mixed\\z.txt";
        QTest::newRow("drive prefix") << "C:\\Users\\Public\\run.bat";
    }

    void downloadsStayInTheirFolder()
    {
        QFETCH(QString, suggested);
        QTemporaryDir downloads;
        QTemporaryDir outside;
        suggested.replace(QStringLiteral("%OUTSIDE%"), outside.path());
        // The frame of another origin saves, with no user action, under the name it chose.
        m_server.setPage(QStringLiteral("/download-frame"),
            QStringLiteral("<script>var a = document.createElement('a'); a.href = '/payload.bin';"
                           "a.download = decodeURIComponent(location.hash.slice(1)); document.documentElement.appendChild(a);"
                           "a.click();</script>"));
        m_server.setPage(kConsolePath,
            QStringLiteral("<title>console</title><iframe src=\"%EVIL%/download-frame#%1\"></iframe>")
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(suggested))));
        makeView();
        m_fixture->settings->setDownloadsFolderPath(downloads.path());
        DownloadController controller(nullptr);
        controller.watchProfile(m_fixture->profile.get());
        QSignalSpy finished(&controller, &DownloadController::downloadFinished);

        QVERIFY(load(m_server.site(kConsolePath)));
        QVERIFY(!finished.isEmpty() || finished.wait(TestSupport::scaledTimeout(30000)));
        const auto* model = finished.first().first().value<DownloadItemModel*>();
        const QFileInfo file(model->filePath());
        QCOMPARE(file.absolutePath(), QDir(downloads.path()).absolutePath());
        QCOMPARE(QDir(downloads.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{file.fileName()});
        QVERIFY(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QFile saved(file.filePath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), TwoOriginServer::payload());
    }
};

HALVARD_CONSOLE_ENGINE_TEST_MAIN(TestHostileOrigin)
#include "test_hostileorigin.moc"
