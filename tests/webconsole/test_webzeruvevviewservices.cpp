// The console view's answers to the page and the user beyond loading, against the stand-in console
// site under a real X server: a renderer that ends (killed for real), the user agent and language,
// the windows a page opens, the context menu with its developer entries, full screen, and proxy
// authentication through the broker with a real squid.
#include "webconsole/webzeruvevview.h"

#include "core/appsettings.h"
#include "desktopurlhandler.h"
#include "devbackendfixture.h"
#include "firstpaints.h"
#include "login/proxyauthenticator.h"
#include "support/dialoganswerer.h"
#include "support/fakedialogfactory.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/squidproxy.h"
#include "support/testmain.h"
#include "webconsole/webconsolehosts.h"
#include "webconsole/webwindow.h"
#include "webconsole/webwindowregistry.h"
#include "webconsolefixture.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>

#include <csignal>
#include <sys/types.h>

using WebConsoleTest::countLines;
using WebConsoleTest::loadAndWait;
using WebConsoleTest::run;
using WebConsoleTest::waitFor;
using Status = QWebEnginePage::RenderProcessTerminationStatus;

namespace {

// QString::arg() replaces both %1 markers with the same value, so version 1.2 gives
// "NativeTechnicianZeruvev/1.2 TessalyPellarWendrel/1.2".
const QString kExtension = QStringLiteral("NativeTechnicianZeruvev/%1 TessalyPellarWendrel/%1");

// Developer mode is read from the environment when the menu is built and when a renderer ends.
class DeveloperMode
{
public:
    // Has to be constructed before the step that reads the variable, so the tests create it ahead
    // of makeConsole() and keep it in scope to the end.
    explicit DeveloperMode(bool on) { qputenv("HLVD_DEVELOPER_MODE", on ? "1" : "0"); }
    // Unsets the variable and does not put an earlier value back. A failed QVERIFY returns from
    // the test function, so this runs on that path as well.
    ~DeveloperMode() { qunsetenv("HLVD_DEVELOPER_MODE"); }
};

// The visible entries of a menu, separators as "-".
QStringList entries(const QMenu* menu)
{
    QStringList result;
    for (const QAction* action : menu->actions()) {
        // Hidden entries are left out, and hidden separators with them, so comparing the result
        // with a list checks visibility and order at the same time.
        if (action->isVisible())
            result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return result;
}

// Searches depth first in menu order and returns the first entry whose text matches exactly, or
// nullptr. Hidden entries match too. The text is that of the current language, so after a switch
// to German "Copy" would no longer be found, while "Repair..." and the developer entries still
// are.
QAction* findAction(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        // The developer entries sit in the submenu of "Developer", so the search has to descend.
        // An entry's own text is compared before its submenu is searched.
        if (action->menu())
            if (QAction* inner = findAction(action->menu(), text))
                return inner;
    }
    return nullptr;
}

// The visible top-level web views other than the console's: the windows its developer entries open.
QList<QWebEngineView*> developerWindows()
{
    QList<QWebEngineView*> result;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A console view is itself a QWebEngineView and can be top-level, as the second view in
        // userAgentAndLanguage() is, so the second cast has to rule it out.
        auto* view = qobject_cast<QWebEngineView*>(widget);
        if (view && view->isVisible() && !qobject_cast<WebZeruvevView*>(view))
            result.append(view);
    }
    return result;
}

} // namespace

class TestWebZeruvevViewServices : public QObject
{
    Q_OBJECT

    TestSupport::DevBackendFixture m_backend;

    // The member order is the teardown order in reverse: host goes first and deletes the view,
    // then the registry, then the fixture with the profile. Moving fixture below host would delete
    // the profile while the view's page still uses it.
    struct Console
    {
        explicit Console(const QUrl& site)
            : fixture(site)
        {
        }
        WebConsoleFixture fixture;
        WebWindowRegistry registry;
        QWidget host; // the top-level window around the view
        WebZeruvevView* view = nullptr;
    };

    // Builds a shown console view but loads nothing; the tests start their loads themselves, after
    // their spies are in place where the first load matters. The broker is borrowed and must
    // outlive the returned Console.
    std::unique_ptr<Console> makeConsole(WebZeruvevPage::TabType tabType = WebZeruvevPage::Master,
        bool tightIntegration = true, IProxyCredentialsBroker* broker = nullptr, const QUrl& site = QUrl())
    {
        auto console = std::make_unique<Console>(site.isEmpty() ? m_backend.siteUrl() : site);
        // The view gets plain pointers into the fixture, so it must not outlive it. It is created
        // with new because host deletes it as a child widget; console->view is just a shortcut and
        // owns nothing.
        console->view = new WebZeruvevView(
            WebZeruvevView::IntegrationSettings{tightIntegration, 4242, QStringLiteral("{0e6c4f5e-9a51-4a8e-8d1e-3f7a2b6c9d10}"), tabType},
            console->fixture.profile.get(), QPointer<AppSettings>(console->fixture.settings.get()), broker,
            console->fixture.language.get(), console->fixture.theme.get(), nullptr, &console->registry, &console->host);
        // Constructing the layout on host installs it there, and addWidget() makes the view a
        // child of host. That parentage is what deletes the view with the Console.
        auto* layout = new QHBoxLayout(&console->host);
        layout->addWidget(console->view);
        console->host.resize(800, 600);
        // The window must really be on screen: clickLink() waits for it to be exposed, and the
        // context menu and full-screen tests send it real mouse events.
        console->host.show();
        return console;
    }

    // Clicks at (200, 200) once the page can take input; the page must have its target there. The
    // context menu test uses it for a plain right click as well. A failing QVERIFY in here leaves
    // just this helper: the failure is recorded, but the calling test carries on with its next
    // line.
    static void clickLink(WebZeruvevView* view, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {})
    {
        // The three waits build on each other: the window is exposed, the document is complete,
        // and its first paint has happened. A click sent earlier could reach a page that has
        // nothing to hit yet.
        QVERIFY(QTest::qWaitForWindowExposed(view->window(), TestSupport::scaledTimeout(5000)));
        QVERIFY(waitFor(view->page(), QStringLiteral("document.readyState"), QStringLiteral("complete")));
        QVERIFY(FirstPaints::waitForTopDocument(*view->page()));
        // QWebEngineView hands its input to an inner widget, its focus proxy. A click sent to the
        // view itself would not reach the page.
        QTest::mouseClick(view->focusProxy(), button, modifiers, QPoint(200, 200));
    }

    // How often the stand-in served the cache probe's script of that name.
    int probeFetches(const QString& probe)
    {
        // Asks the server directly and not through the web view, so the profile's HTTP cache has
        // no part in the answer. Returns -1 on a timeout; a body that is not a number counts as 0.
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(QNetworkRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1/cache-probe/fetches?n=%2").arg(m_backend.port()).arg(probe))));
        const auto free = qScopeGuard([reply] { delete reply; });
        // qWaitFor() runs the event loop while it waits, which the reply needs in order to make
        // progress.
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, TestSupport::scaledTimeout(20000)))
            return -1;
        return reply->readAll().toInt();
    }

private slots:
    // If this fails, QTest runs none of the test functions, so they can rely on the site being up.
    void initTestCase()
    {
        QVERIFY(m_backend.start());
    }

    // Runs after every test function and data row, also after a failed one. By then the test's
    // local Console is gone, so a developer window still found here has outlived its view.
    void cleanup()
    {
        qDeleteAll(developerWindows());
        // proxyAuthentication() sets an application-wide proxy. Left in place, it would also carry
        // the traffic of whatever runs next.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        qunsetenv("HLVD_DEVELOPER_MODE");
    }

    void killedRendererReloads_data()
    {
        QTest::addColumn<bool>("developerMode");
        QTest::newRow("user") << false;
        QTest::newRow("developer, after the message") << true;
    }

    // The real renderer is killed: the page comes back after the delay, in a new renderer.
    void killedRendererReloads()
    {
        QFETCH(bool, developerMode);
        DeveloperMode mode(developerMode);
        auto console = makeConsole();
        WebZeruvevView* view = console->view;
        // Shortens the pause between the renderer's end and the reload, so the test doesn't sit
        // through the normal one.
        view->setRenderProcessReloadDelay(std::chrono::milliseconds(50));
        // The first load is complete before the spies exist, so reloads counts just what follows
        // the kill.
        QVERIFY(loadAndWait(*view, m_backend.siteUrl(QStringLiteral("/editor"))));
        QSignalSpy ended(view, &QWebEngineView::renderProcessTerminated);
        QSignalSpy reloads(view, &WebZeruvevView::autoLoadStarted);
        // Must exist before the kill: in developer mode a message box comes up ahead of the
        // reload, and there is nobody else to close it.
        TestSupport::DialogAnswerer answerer;
        TestSupport::LogCapture log;

        const qint64 pid = view->page()->renderProcessPid();
        // Guards the kill() below: a pid of 0 would signal the test's whole process group, and -1
        // every process it may signal.
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(ended.wait(TestSupport::scaledTimeout(30000)));
        QCOMPARE(ended.first().first().value<Status>(), QWebEnginePage::KilledTerminationStatus);
        QTRY_COMPARE_WITH_TIMEOUT(reloads.size(), 1, TestSupport::scaledTimeout(30000));
        QVERIFY(waitFor(view->page(), QStringLiteral("document.title"), QStringLiteral("Editor")));
        // The title alone doesn't prove a restart; a different process id shows that a new
        // renderer serves the page.
        QVERIFY(view->page()->renderProcessPid() != pid);
        QVERIFY(log.contains(QStringLiteral("RenderProcessTerminationReason=KilledTermination")));

        const auto seen = answerer.seen();
        // Status 3 in the text is KilledTerminationStatus as a number. The exit code is taken from
        // the spied signal, so the message is checked against what the engine really reported.
        QCOMPARE(seen.size(), developerMode ? 1 : 0);
        if (developerMode)
            QCOMPARE(seen.first().text,
                QStringLiteral("WebEngine Render Process terminated. Status: 3. ExitCode: %1.")
                    .arg(ended.first().at(1).toInt()));
    }

    // Every end but a normal one counts; while fewer than ten are counted the page is reloaded, from
    // the tenth on the crash message is shown and nothing reloads.
    void renderProcessEndsAreCounted()
    {
        // The ends are simulated by emitting the view's signal, so the renderer stays alive and
        // each reload loads an intact page. This tests the counting and the choice between reload
        // and message, not a real crash.
        auto console = makeConsole();
        WebZeruvevView* view = console->view;
        view->setRenderProcessReloadDelay(std::chrono::milliseconds(0));
        QVERIFY(loadAndWait(*view, m_backend.siteUrl(QStringLiteral("/editor"))));
        TestSupport::DialogAnswerer answerer;
        TestSupport::LogCapture log;
        QSignalSpy reloads(view, &WebZeruvevView::autoLoadStarted);
        QSignalSpy handled(view, &WebZeruvevView::loadedUrlClassChanged);

        // Eleven ends, of which the two normal ones don't count, which leaves nine: the highest
        // count that still reloads. The exit codes run 0 0 11 11 1 9 9 11 11 1 9, so the first
        // code and six changes give the seven log lines expected below.
        const std::pair<Status, int> reloading[] = {
            {QWebEnginePage::NormalTerminationStatus, 0},
            {QWebEnginePage::NormalTerminationStatus, 0},
            {QWebEnginePage::CrashedTerminationStatus, 11},
            {QWebEnginePage::CrashedTerminationStatus, 11},
            {QWebEnginePage::AbnormalTerminationStatus, 1},
            {QWebEnginePage::KilledTerminationStatus, 9},
            {QWebEnginePage::KilledTerminationStatus, 9},
            {QWebEnginePage::CrashedTerminationStatus, 11},
            {QWebEnginePage::CrashedTerminationStatus, 11},
            {QWebEnginePage::AbnormalTerminationStatus, 1},
            {QWebEnginePage::KilledTerminationStatus, 9},
        };
        for (const auto& [status, exitCode] : reloading) {
            // Each end must produce one reload, and that reload must get as far as
            // loadedUrlClassChanged before the next end is sent. Without the second wait, ends
            // could overlap with reloads still under way.
            const qsizetype before = reloads.size();
            emit view->renderProcessTerminated(status, exitCode);
            QTRY_COMPARE_WITH_TIMEOUT(reloads.size(), before + 1, TestSupport::scaledTimeout(30000));
            QTRY_COMPARE_WITH_TIMEOUT(handled.size(), before + 1, TestSupport::scaledTimeout(30000));
        }
        // Developer mode is off in this test, so below the limit a renderer's end must not show
        // any message box.
        QVERIFY(answerer.seen().isEmpty());
        // Logged for the first code and for each change, never for a repeated code.
        QCOMPARE(countLines(log, QStringLiteral("render process exitcode changed")), 7);
        QVERIFY(log.contains(QStringLiteral("render process exitcode changed, old: nullopt  new: 0")));
        QVERIFY(log.contains(QStringLiteral("render process exitcode changed, old: std::optional(11)  new: 1")));

        // This crash is the tenth counted end and reaches the limit. The normal end after it adds
        // nothing to the count, but the limit stays reached, so it shows the message too: two
        // boxes and no further reload.
        emit view->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 11);
        emit view->renderProcessTerminated(QWebEnginePage::NormalTerminationStatus, 0);
        const auto seen = answerer.seen();
        QCOMPARE(seen.size(), 2);
        for (const auto& box : seen) {
            QCOMPARE(box.icon, QMessageBox::Critical);
            QVERIFY(box.text.startsWith(QStringLiteral("WebEngine Render Process crashed.")));
            QVERIFY(box.text.contains(QStringLiteral("support.brand.invalid")));
        }
        // Two round trips through the renderer: a scheduled reload would have started by now.
        QVERIFY(run(view->page(), QStringLiteral("1")).isValid());
        QVERIFY(run(view->page(), QStringLiteral("2")).isValid());
        // Still the eleven reloads of the loop: the two ends past the limit added none.
        QCOMPARE(reloads.size(), qsizetype(std::size(reloading)));
    }

    void userAgentAndLanguage()
    {
        auto console = makeConsole();
        WebZeruvevView* view = console->view;
        // The user agent belongs to the profile, which views share. Updating it again here and
        // creating a second view on the same profile must both leave a single copy of the
        // extension, where simply appending would add more.
        view->updateUserAgent();
        // Lives on the stack without a parent and is declared after console, so it is destroyed
        // before the profile it uses.
        WebZeruvevView second(WebZeruvevView::IntegrationSettings{}, console->fixture.profile.get(),
            QPointer<AppSettings>(console->fixture.settings.get()), nullptr, console->fixture.language.get(),
            console->fixture.theme.get(), nullptr, &console->registry, nullptr);
        const QString extension = kExtension.arg(QCoreApplication::applicationVersion());
        QCOMPARE(console->fixture.profile->httpUserAgent().count(extension), 1);
        QVERIFY(console->fixture.profile->httpUserAgent().endsWith(QLatin1Char(' ') + extension));

        QVERIFY(loadAndWait(*view, m_backend.siteUrl(QStringLiteral("/editor"))));
        // Splitting at the extension gives one part more than it has occurrences, so length - 1 is
        // the count as the page's own script sees it.
        QCOMPARE(run(view->page(), QStringLiteral("navigator.userAgent.split('%1').length - 1").arg(extension)),
            QVariant(1));

        QCOMPARE(console->fixture.profile->httpAcceptLanguage(), QStringLiteral("en-US"));
        // The profile must follow the language at once, without a reload or a new view, and the
        // change must not add the extension to the user agent again.
        console->fixture.language->setLanguage(Language::DeDe);
        QCOMPARE(console->fixture.profile->httpAcceptLanguage(), QStringLiteral("de-DE"));
        QCOMPARE(console->fixture.profile->httpUserAgent().count(extension), 1);
    }

    void contextMenu_data()
    {
        // The lists hold the visible entries in order. "Repair..." and "Developer" read the same
        // in both languages because a language change doesn't re-text them.
        QTest::addColumn<bool>("developerMode");
        QTest::addColumn<QStringList>("english");
        QTest::addColumn<QStringList>("german");
        QTest::newRow("user") << false
                              << QStringList{"Copy", "Cut", "Paste", "-", "Repair...", "-", "Export logs...",
                                     "Export diagnostic data...", "-", "About"}
                              << QStringList{"Kopieren", "Ausschneiden", "Einfügen", "-", "Repair...", "-",
                                     "Protokolle exportieren...", "Diagnosedaten exportieren...", "-", "Über"};
        QTest::newRow("developer")
            << true
            << QStringList{"Copy", "Cut", "Paste", "-", "Repair...", "-", "Back", "Forward", "-", "Reload", "-",
                   "Developer", "-", "Export logs...", "Export diagnostic data...", "-", "About"}
            << QStringList{"Kopieren", "Ausschneiden", "Einfügen", "-", "Repair...", "-", "Zurück", "Vorwärts", "-",
                   "Neu laden", "-", "Developer", "-", "Protokolle exportieren...", "Diagnosedaten exportieren...", "-",
                   "Über"};
    }

    // A real right click brings the menu up; a language change re-texts all but "Repair..." and the
    // developer entries.
    void contextMenu()
    {
        QFETCH(bool, developerMode);
        QFETCH(QStringList, english);
        QFETCH(QStringList, german);
        // Set before the view is made, since the menu's entries depend on it.
        DeveloperMode mode(developerMode);
        auto console = makeConsole();
        WebZeruvevView* view = console->view;
        QVERIFY(loadAndWait(*view, m_backend.siteUrl(QStringLiteral("/editor"))));

        clickLink(view, Qt::RightButton);
        // Comparing with view->contextMenu() shows that the popup on screen is the view's own menu
        // and not one supplied by the engine.
        QTRY_COMPARE_WITH_TIMEOUT(
            QApplication::activePopupWidget(), view->contextMenu(), TestSupport::scaledTimeout(20000));
        QCOMPARE(entries(view->contextMenu()), english);
        // An open popup takes mouse and keyboard input, so it is closed before the test goes on.
        view->contextMenu()->close();

        console->fixture.language->setLanguage(Language::DeDe);
        QCOMPARE(entries(view->contextMenu()), german);
        // The language is German by now, so finding these English texts also shows that the
        // submenu is left untranslated.
        if (developerMode) {
            QAction* developer = findAction(view->contextMenu(), QStringLiteral("Developer"));
            QVERIFY(developer && developer->menu());
            QCOMPARE(entries(developer->menu()),
                (QStringList{"Developer settings", "Developer console", "DevCenter", "AppEditor", "-", "Clear cache",
                    "-", "Crash test", "-", "GPU info", "WebRTC info", "Network info", "WebEngine info", "-",
                    "Open File Manager session"}));
        }

        QSignalSpy repair(view, &WebZeruvevView::repairRequested);
        findAction(view->contextMenu(), QStringLiteral("Repair..."))->trigger();
        QCOMPARE(repair.size(), 1);
    }

    // The page's full-screen request, from a real click, shows the entry that leaves it again.
    void fullScreenShowsTheExitEntry()
    {
        auto console = makeConsole();
        WebZeruvevView* view = console->view;
        QSignalSpy entered(view, &WebZeruvevView::fullScreenRequested);
        QSignalSpy left(view, &WebZeruvevView::exitFullScreenRequested);
        QVERIFY(loadAndWait(*view, m_backend.siteUrl(QStringLiteral("/action/fullscreen?manual"))));
        QVERIFY(!entries(view->contextMenu()).contains(QStringLiteral("Exit full screen")));

        // Browsers grant full screen only in answer to a user's action, so the page waits for a
        // real click and can't ask while loading.
        clickLink(view, Qt::LeftButton);
        QVERIFY(entered.wait(TestSupport::scaledTimeout(20000)));
        QVERIFY(waitFor(view->page(), QStringLiteral("document.title"), QStringLiteral("result:fullscreen")));
        QCOMPARE(entries(view->contextMenu()).mid(0, 2), (QStringList{"Exit full screen", "-"}));

        // Choosing the entry just emits the request to leave. It stays visible until
        // hideExitFullScreenAction() is called, so whoever handles the signal has to call that.
        findAction(view->contextMenu(), QStringLiteral("Exit full screen"))->trigger();
        QVERIFY(left.wait(TestSupport::scaledTimeout(20000)));
        QVERIFY(entries(view->contextMenu()).contains(QStringLiteral("Exit full screen")));
        view->hideExitFullScreenAction();
        // "Copy" as the first entry shows that the separator below the exit entry was hidden along
        // with it.
        QCOMPARE(entries(view->contextMenu()).first(), QStringLiteral("Copy"));
    }

    void fileManagerRoom()
    {
        DeveloperMode mode(true);
        auto console = makeConsole();
        WebZeruvevView* view = console->view;
        QSignalSpy finished(view, &QWebEngineView::loadFinished);
        QSignalSpy manual(view, &WebZeruvevView::manualLoadStarted);

        findAction(view->contextMenu(), QStringLiteral("Open File Manager session"))->trigger();
        // Read right after trigger(), without running the event loop, so the ID has to be on the
        // clipboard by the time the action returns.
        const QString roomId = QGuiApplication::clipboard()->text();
        // 36 characters are 32 hex digits and four hyphens. QUuid::fromString() also accepts the
        // form in braces, which has 38, so the length is what rules the braces out.
        QCOMPARE(roomId.size(), 36);
        QVERIFY(!QUuid::fromString(roomId).isNull());
        QVERIFY(finished.wait(TestSupport::scaledTimeout(30000)));
        QCOMPARE(manual.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(view->url(), m_backend.siteUrl(QStringLiteral("/file-manager/") + roomId));

        auto* box = view->findChild<QMessageBox*>();
        // A modal box run in its own event loop would have kept trigger() from returning. This one
        // is a visible, non-modal child of the view and leaves the console usable.
        QVERIFY(box && box->isVisible() && !box->isModal());
        QCOMPARE(box->text(),
            QStringLiteral("File Manager room ID: %1.\n\nThe ID was automatically copied to the clipboard.").arg(roomId));
        box->close();
        // The closed box is deleted later from the event loop, hence the wait. A box that was
        // merely hidden would still be found as a child.
        QTRY_VERIFY_WITH_TIMEOUT(!view->findChild<QMessageBox*>(), TestSupport::scaledTimeout(5000));
    }

    // The developer console: one window on the default profile showing the tools of the view's page;
    // a second choice raises it, closing it deletes it, and the next choice opens a new one.
    void developerConsole()
    {
        DeveloperMode mode(true);
        auto console = makeConsole();
        WebZeruvevView* view = console->view;
        QVERIFY(loadAndWait(*view, m_backend.siteUrl(QStringLiteral("/editor"))));
        QAction* entry = findAction(view->contextMenu(), QStringLiteral("Developer console"));
        QVERIFY(entry);

        entry->trigger();
        QCOMPARE(developerWindows().size(), 1);
        // A QPointer turns null when its object is deleted, which is how the test later tells a
        // closed window from a deleted one.
        QPointer<QWebEngineView> tools = developerWindows().first();
        QVERIFY(!tools->parentWidget());
        QCOMPARE(tools->page()->profile(), QWebEngineProfile::defaultProfile());
        // The link is checked from both ends: the view's page knows its tools page, and the tools
        // page knows what it inspects.
        QCOMPARE(view->page()->devToolsPage(), tools->page());
        QCOMPARE(tools->page()->inspectedPage(), view->page());
        QTRY_COMPARE_WITH_TIMEOUT(tools->url().scheme(), QStringLiteral("devtools"), TestSupport::scaledTimeout(30000));

        entry->trigger();
        // The same pointer again: the second choice neither opened another window nor replaced the
        // first.
        QCOMPARE(developerWindows(), QList<QWebEngineView*>{tools.data()});

        tools->close();
        QTRY_VERIFY_WITH_TIMEOUT(tools.isNull(), TestSupport::scaledTimeout(30000));
        // The view's page must have let go of the deleted tools page; otherwise the next choice
        // could not attach a new one.
        QVERIFY(!view->page()->devToolsPage());
        entry->trigger();
        QCOMPARE(developerWindows().size(), 1);
        QCOMPARE(view->page()->devToolsPage(), developerWindows().first()->page());
        developerWindows().first()->close();
    }

    void internalPages_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("address");
        QTest::newRow("GPU") << "GPU info" << "chrome://gpu";
        QTest::newRow("WebRTC") << "WebRTC info" << "chrome://webrtc-internals";
        QTest::newRow("network") << "Network info" << "chrome://net-internals";
        QTest::newRow("engine") << "WebEngine info" << "chrome://qt";
    }

    // Each internal page opens in its own window on the view's profile, gone once closed.
    void internalPages()
    {
        QFETCH(QString, entry);
        QFETCH(QString, address);
        DeveloperMode mode(true);
        auto console = makeConsole();
        QAction* action = findAction(console->view->contextMenu(), entry);
        QVERIFY(action);

        action->trigger();
        QCOMPARE(developerWindows().size(), 1);
        QPointer<QWebEngineView> window = developerWindows().first();
        QVERIFY(!window->parentWidget());
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        // Unlike the developer console, which uses the default profile, these windows hold a page
        // on the view's profile and so have to be gone before it is.
        QCOMPARE(window->page()->profile(), console->fixture.profile.get());
        // The engine writes the page's address with a path of "/".
        QCOMPARE(window->page()->requestedUrl().scheme(), QStringLiteral("chrome"));
        QCOMPARE(window->page()->requestedUrl().host(), QUrl(address).host());
        // The requested address is known at once, but the window's own address follows when the
        // engine has started the load, so this one needs a wait.
        QTRY_COMPARE_WITH_TIMEOUT(window->url().host(), QUrl(address).host(), TestSupport::scaledTimeout(30000));
        QVERIFY(waitFor(window->page(), QStringLiteral("document.readyState"), QStringLiteral("complete"),
            TestSupport::scaledTimeout(30000)));

        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), TestSupport::scaledTimeout(30000));
    }

    // The developer windows go with the view: none is left holding a page on a profile that is deleted next.
    void developerWindowsGoWithTheView()
    {
        DeveloperMode mode(true);
        auto console = makeConsole();
        findAction(console->view->contextMenu(), QStringLiteral("Developer console"))->trigger();
        findAction(console->view->contextMenu(), QStringLiteral("GPU info"))->trigger();
        findAction(console->view->contextMenu(), QStringLiteral("WebEngine info"))->trigger();
        // Guarded pointers, because the windows are expected to be deleted while the list still
        // refers to them.
        QList<QPointer<QWebEngineView>> windows;
        for (QWebEngineView* window : developerWindows())
            windows.append(window);
        QCOMPARE(windows.size(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(
            !windows.at(1)->url().isEmpty() && !windows.at(2)->url().isEmpty(), TestSupport::scaledTimeout(30000));

        TestSupport::LogCapture log;
        // Deletes the view with its host and then the profile. The checks below run without the
        // event loop in between, so the windows must be deleted directly: with deleteLater() they
        // would still be alive while the profile goes.
        console.reset();
        for (const QPointer<QWebEngineView>& window : std::as_const(windows))
            QVERIFY(window.isNull());
        // Qt WebEngine logs this warning when a profile is released while a page still uses it.
        QVERIFY2(!log.contains(QStringLiteral("Expect troubles")), qPrintable(log.messages().join(QLatin1Char('\n'))));
    }

    void developerAddresses_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QUrl>("expected");
        const QString site = m_backend.siteUrl().toString();
        QTest::newRow("DevCenter: the build's address") << "DevCenter" << site << QUrl(QStringLiteral(HALVARD_DEVCENTER_URL));
        QTest::newRow("AppEditor, Site with a closing slash")
            << "AppEditor" << site << m_backend.siteUrl(QStringLiteral("/editor"));
        QTest::newRow("AppEditor, Site without") << "AppEditor" << site.chopped(1) << m_backend.siteUrl(QStringLiteral("/editor"));
    }

    // Both load as the user's own loads do: the view reports a manual load of that address.
    void developerAddresses()
    {
        QFETCH(QString, entry);
        QFETCH(QString, site);
        QFETCH(QUrl, expected);
        DeveloperMode mode(true);
        auto console = makeConsole(WebZeruvevPage::Master, true, nullptr, QUrl(site));
        WebZeruvevView* view = console->view;
        QSignalSpy manual(view, &WebZeruvevView::manualLoadStarted);
        QList<QUrl> started;
        connect(view->page(), &QWebEnginePage::loadingChanged, view, [&](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                started.append(info.url());
        });

        findAction(view->contextMenu(), entry)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), TestSupport::scaledTimeout(30000));
        QCOMPARE(started.first(), expected);
        QTRY_COMPARE_WITH_TIMEOUT(manual.size(), 1, TestSupport::scaledTimeout(30000));
        if (entry == QLatin1String("AppEditor"))
            QVERIFY(waitFor(view->page(), QStringLiteral("document.title"), QStringLiteral("Editor"),
                TestSupport::scaledTimeout(30000)));
    }

    // "Clear cache" empties the profile's HTTP cache: a cached script is fetched from the server again.
    void clearCache()
    {
        DeveloperMode mode(true);
        auto console = makeConsole();
        WebZeruvevView* view = console->view;
        const QUrl page = m_backend.siteUrl(QStringLiteral("/cache-probe?n=developer-clear"));
        // Each call has its own spy and so judges its own load. The script's flag shows that the
        // probe script ran, whether it came from the cache or from the server; probeFetches()
        // tells the two apart.
        const auto loadProbe = [&] {
            QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
            view->load(page);
            return loaded.wait(TestSupport::scaledTimeout(30000)) && loaded.first().first().toBool()
                && waitFor(view->page(), QStringLiteral("window.cacheProbeRan === true"), true);
        };
        QVERIFY(loadProbe());
        // The second load must come from the cache, so the count stays at 1. Without this check a
        // later fetch would prove nothing, as the script might never have been cached.
        QVERIFY(loadProbe());
        QCOMPARE(probeFetches(QStringLiteral("developer-clear")), 1);

        findAction(view->contextMenu(), QStringLiteral("Clear cache"))->trigger();
        // The engine clears in the background; a load only sees it once it is done.
        QVERIFY(QTest::qWaitFor([&] { return loadProbe() && probeFetches(QStringLiteral("developer-clear")) > 1; },
            TestSupport::scaledTimeout(60000)));
        // Loads made before the clearing took effect were still served from the cache, and the
        // wait ends with the first load that wasn't. So the server sees one more fetch: 1 + 1 = 2.
        QCOMPARE(probeFetches(QStringLiteral("developer-clear")), 2);
    }

    void windowsThePageOpens_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("window"); // "dialog", "ownerless" or "none"
        QTest::newRow("dialog: owned by the top-level window") << "/action/open-dialog" << "dialog";
        QTest::newRow("tab: ownerless") << "/action/open-tab" << "ownerless";
        // windowsThePageOpens() reads the path itself: "manual" anywhere in it means that the page
        // waits for a click, and "shift" at its end makes that a shift-click. A new option must
        // not be added after "shift".
        QTest::newRow("shift-clicked link: ownerless") << "/action/open-window?manual&shift"
                                                       << "ownerless";
        QTest::newRow("target=_blank link: ownerless") << "/action/open-window?manual" << "ownerless";
    }

    void windowsThePageOpens()
    {
        QFETCH(QString, path);
        QFETCH(QString, window);
        auto console = makeConsole();
        WebZeruvevView* view = console->view;
        QVERIFY(loadAndWait(*view, m_backend.siteUrl(path)));
        if (path.contains(QLatin1String("manual")))
            clickLink(view, Qt::LeftButton, path.endsWith(QLatin1String("shift")) ? Qt::ShiftModifier : Qt::NoModifier);
        QTRY_COMPARE_WITH_TIMEOUT(console->registry.windows().size(), size_t(1), TestSupport::scaledTimeout(30000));
        // The registry was just seen to hold one window, so the first is also the only one.
        auto* webWindow = qobject_cast<WebWindow*>(*console->registry.windows().begin());
        QVERIFY(webWindow);
        // The site's window shows once its first document has shown that the site asked for it.
        QTRY_VERIFY_WITH_TIMEOUT(webWindow->isVisible(), TestSupport::scaledTimeout(30000));
        // A dialog belongs to the top-level window around the view, not to the view itself. The
        // other kinds have no parent at all.
        QCOMPARE(webWindow->parentWidget(), window == QLatin1String("dialog") ? &console->host : nullptr);
        QVERIFY(waitFor(webWindow->view()->page(), QStringLiteral("document.title"), QStringLiteral("Editor")));

        QSignalSpy forwarded(view, &WebZeruvevView::webWindowSystemMenuActionTriggered);
        // Emitted by hand in place of a choice in the window's system menu. The view must pass it
        // on once, with the argument map unchanged.
        emit webWindow->systemMenuActionTriggered(IMenuActionController::Action(3), {{QStringLiteral("a"), 1}});
        QCOMPARE(forwarded.size(), 1);
        QCOMPARE(forwarded.first().at(1).toMap(), (QVariantMap{{QStringLiteral("a"), 1}}));
        // Ownerless windows have no parent to delete them, so they are closed here while the view
        // and the profile still exist.
        console->registry.closeAll();
    }

    // A child view may not open tabs; the page sees its window.open refused.
    void childViewOpensNoTab()
    {
        // The same page opens a window for a Master view in windowsThePageOpens(), so the tab type
        // is what makes the difference here.
        auto console = makeConsole(WebZeruvevPage::Child);
        // Captured from before the load, because the page opens its tab without waiting for a
        // click and the refusal may be logged early.
        TestSupport::LogCapture log;
        QVERIFY(loadAndWait(*console->view, m_backend.siteUrl(QStringLiteral("/action/open-tab"))));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("child tabs can't create new WebBrowser-type views")),
            TestSupport::scaledTimeout(30000));
        QVERIFY(console->registry.windows().empty());
    }

    // A middle click opens a hidden background view; its page's window.close() deletes it.
    void backgroundTabClosesItself()
    {
        auto console = makeConsole();
        WebZeruvevView* view = console->view;
        TestSupport::LogCapture log;
        // The "to" parameter names the page that the background view loads, and that one closes
        // itself.
        QVERIFY(loadAndWait(*view, m_backend.siteUrl(QStringLiteral("/action/open-background?manual&to=/action/close"))));
        clickLink(view, Qt::MiddleButton);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("view opened:")), TestSupport::scaledTimeout(30000));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("removing open view")), TestSupport::scaledTimeout(30000));
        // The hidden view is a direct child of the console view, so an empty list shows that it
        // was really deleted and not just dropped from a list. The registry stays empty because a
        // background view is not a window.
        QTRY_VERIFY_WITH_TIMEOUT(view->findChildren<QWebEngineView*>(Qt::FindDirectChildrenOnly).isEmpty(),
            TestSupport::scaledTimeout(30000));
        QVERIFY(console->registry.windows().empty());
    }

    void handOutWithoutIntegration_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("handedOut");
        QTest::newRow("https") << "https://example.invalid/article" << true;
        QTest::newRow("http") << "http://other.localhost:%1/editor" << false;
    }

    // Without the integration a page's new window goes to the desktop's browser, for https only.
    void handOutWithoutIntegration()
    {
        QFETCH(QString, target);
        QFETCH(bool, handedOut);
        if (target.contains(QLatin1String("%1")))
            target = target.arg(m_backend.port());
        // Registered for http as well, although http must not be handed out: an http address
        // handed out by mistake would then show up in opened and fail the comparison.
        DesktopUrlHandler handler({QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file")});
        auto console = makeConsole(WebZeruvevPage::Master, false);
        TestSupport::LogCapture log;
        // The target is percent-encoded because it is an address inside another address's query;
        // its own reserved characters must not be read as part of the outer one.
        QVERIFY(loadAndWait(*console->view,
            m_backend.siteUrl(QStringLiteral("/action/open-tab?to=") + QString::fromUtf8(QUrl::toPercentEncoding(target)))));
        // In the http row nothing is expected to arrive, and an empty list could also mean that
        // the test looked too early. The end of the background view marks the point where the
        // decision has been made.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("background view destroyed")), TestSupport::scaledTimeout(30000));
        QCOMPARE(handler.opened, handedOut ? QList<QUrl>{QUrl(target)} : QList<QUrl>{});
        QVERIFY(console->registry.windows().empty());
    }

    void proxyAuthentication_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("credentials given") << true;
        QTest::newRow("dialog cancelled") << false;
    }

    // The page's traffic goes through squid with basic authentication: the broker is asked about
    // that proxy, and the page loads with the credentials or fails without them.
    void proxyAuthentication()
    {
        QFETCH(bool, accept);
        QString why;
        // Squid is a separate program that may not be installed, in which case the test is skipped
        // with the reason and not failed.
        if (!TestSupport::SquidProxy::available(&why))
            QSKIP(qPrintable(why));
        TestSupport::SquidProxy squid;
        QVERIFY2(squid.startAsApplicationProxy(
                     QStringLiteral("tech"), QStringLiteral("proxy-secret"), QStringLiteral("site.proxied.test"), &why),
            qPrintable(why));

        // Declared before the broker, and both before console, so they are destroyed after the
        // view that holds a plain pointer to the broker. In the cancelled row no answer is queued.
        TestSupport::FakeDialogFactory dialogs;
        if (accept)
            dialogs.answers.append({true, QStringLiteral("tech"), QStringLiteral("proxy-secret"), {}});
        auto broker = std::make_shared<ProxyAuthenticator>(nullptr, &dialogs, nullptr);
        // A name under .test doesn't resolve in public DNS, so the page can be reached only
        // through the proxy, which is told this name when it starts.
        const QUrl site(QStringLiteral("http://site.proxied.test:%1/").arg(m_backend.port()));
        auto console = makeConsole(WebZeruvevPage::Master, true, broker.get(), site);
        QSignalSpy finished(console->view, &QWebEngineView::loadFinished);

        // Must succeed in both rows, so it doesn't tell whether the page was reached. That is read
        // from the argument of loadFinished, which is false when the credentials were refused.
        QVERIFY(loadAndWait(*console->view, site.resolved(QUrl(QStringLiteral("/editor")))));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), accept);
        // Refused, the proxy's own error page loads; its images ask nobody again.
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(!dialogs.shown.isEmpty());
        // The dialog has to name the proxy that asks, with its address, port and realm, and not
        // the site that the page was loaded from.
        QCOMPARE(dialogs.shown.first().host, QStringLiteral("127.0.0.1"));
        QCOMPARE(dialogs.shown.first().port, int(squid.port()));
        QCOMPARE(dialogs.shown.first().realm, squid.realm());
        if (accept)
            QCOMPARE(run(console->view->page(), QStringLiteral("document.title")), QVariant(QStringLiteral("Editor")));
    }
};

// The class has Q_OBJECT but is declared in this .cpp, so its moc output must be included here,
// after the class definition.
HALVARD_WEBENGINE_TEST_MAIN(TestWebZeruvevViewServices)
#include "test_webzeruvevviewservices.moc"
