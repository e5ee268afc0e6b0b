// Pop-up web windows and their registry under a real X server: pop-out session detection on real
// loads, closing and deleting, geometry requests, the registry's events, and closing every window
// before the profile goes.
#include "webconsole/webwindow.h"
#include "webconsole/webwindowregistry.h"
#include "menus/systemmenucontroller.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "webconsolefixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

// Opens pop-up web windows on small local pages and follows them from the first load until they
// are deleted. Windows are created with the registry and the fixture's profile, language and
// theme; they enter the registry on creation and leave it on closing. The tests read the detected
// session id, the window geometry and the menu from the window, and window state and focus from
// the registry's signals. All windows must be closed before the registry and the profile go, an
// order that cleanup() keeps and the last test checks with a profile of its own.
class TestWebWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WebConsoleFixture> f;
    std::unique_ptr<WebWindowRegistry> registry;
    QTemporaryDir pages;

    // The window has no parent and the tests do not delete it: closing it does. A test that keeps
    // the pointer beyond closing needs a QPointer.
    WebWindow* makeWindow(QWebEngineProfile* profile = nullptr)
    {
        return new WebWindow(
            profile ? profile : f->profile.get(), f->language.get(), f->theme.get(), registry.get(), nullptr);
    }

    // Writes the page on first use and reuses it afterwards, so several tests can ask for the same
    // name. The file name matters, since session detection looks at it.
    QUrl page(const QString& name)
    {
        QFile file(pages.filePath(name));
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write("<!DOCTYPE html><html><head><title>" + name.toUtf8() + "</title></head><body></body></html>");
        return QUrl::fromLocalFile(file.fileName());
    }

    // Waits for the page's own signal, which may come before the window has dealt with the same
    // load. Tests that depend on the window's reaction have to wait for that separately.
    static bool loadAndWait(WebWindow* window, const QUrl& url)
    {
        QSignalSpy loaded(window->view()->page(), &QWebEnginePage::loadFinished);
        window->view()->load(url);
        return loaded.wait(TestSupport::scaledTimeout(30000)) && loaded.first().first().toBool();
    }

private slots:
    void init()
    {
        f = std::make_unique<WebConsoleFixture>();
        registry = std::make_unique<WebWindowRegistry>();
    }

    void cleanup()
    {
        // The open windows still use the registry and the fixture's profile, so they are closed
        // before either is destroyed.
        registry->closeAll();
        registry.reset();
        f.reset();
    }

    // The id is the run of letters, digits and hyphens after `session/`, so `session/abc_1` gives
    // `abc`, ending at the underscore. A slash in front is accepted and the case of the file name
    // does not matter. In `session/_x` the run is empty, which counts as no session.
    void popOutSession_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("logLine");

        QTest::newRow("container, mixed case") << "POPUP-Container.html" << "session/abc_1" << "abc" << "sessionId=abc";
        QTest::newRow("letters, digits, hyphens") << "popup-container.html" << "/session/Ab-12-cd" << "Ab-12-cd" << "";
        QTest::newRow("no id after the prefix") << "popup-container.html" << "session/_x" << ""
                                                << "detectPopOutSession: session fragment not found";
        QTest::newRow("no fragment") << "popup-container.html" << "" << ""
                                     << "detectPopOutSession: session fragment not found";
        QTest::newRow("other page") << "editor.html" << "session/abc" << ""
                                    << "detectPopOutSession: popup-container not detected";
    }

    void popOutSession()
    {
        QFETCH(QString, file);
        QFETCH(QString, fragment);
        QFETCH(QString, sessionId);
        QFETCH(QString, logLine);

        TestSupport::LogCapture log;
        // Detection reports its outcome as debug messages, so the category has to be enabled
        // before the window loads anything.
        QLoggingCategory::setFilterRules(QStringLiteral("WebWindowLog.debug=true"));
        WebWindow* window = makeWindow();
        QUrl url = page(file);
        // A null string removes the fragment altogether, whereas an empty one would leave a bare
        // `#` at the end of the address.
        url.setFragment(fragment.isEmpty() ? QString() : fragment);
        QVERIFY(loadAndWait(window, url));
        // Session detection belongs to the window's handling of the load, so its log message is
        // the sign that the id can be read.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("onPageLoadingChanged: loading succeeded")), TestSupport::scaledTimeout(5000));
        QCOMPARE(window->popOutSessionId().value_or(QString()), sessionId);
        // The line above treats a missing id and an empty one alike. This one makes sure that no
        // session is reported as no value, not as an empty text.
        QCOMPARE(window->popOutSessionId().has_value(), !sessionId.isEmpty());
        if (!logLine.isEmpty())
            QVERIFY2(log.contains(logLine), qPrintable(log.messages().join(QLatin1Char('\n'))));
        QLoggingCategory::setFilterRules(QString());
    }

    void laterLoadKeepsTheSessionAndClosingDeletesAndUnregisters()
    {
        // A QPointer turns null when its object is deleted, which is how the test can tell that
        // closing also deletes.
        QPointer<WebWindow> window = makeWindow();
        WebWindow* other = makeWindow();
        QCOMPARE(registry->windows().size(), size_t(2));
        QVERIFY(loadAndWait(window, QUrl(page(QStringLiteral("popup-container.html")).toString() + "#session/xyz")));
        QVERIFY(loadAndWait(window, page(QStringLiteral("editor.html"))));
        // The second page carries no session, yet the id found by the first load stays until the
        // window is closed.
        QCOMPARE(window->popOutSessionId(), std::optional<QString>(QStringLiteral("xyz")));

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, TestSupport::scaledTimeout(5000)));
        QVERIFY(window->close());
        // Leaving the page and dropping the id happen within close(). The deletion follows later
        // from the event loop and is therefore polled.
        QCOMPARE(window->view()->url(), QUrl(QStringLiteral("about:blank")));
        QVERIFY(!window->popOutSessionId().has_value());
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), TestSupport::scaledTimeout(5000));
        QCOMPARE(registry->windows(), std::set<QWidget*>{other});

        // The registry still follows the windows that are left.
        QSignalSpy focus(registry.get(), &WebWindowRegistry::windowFocusChanged);
        other->show();
        QVERIFY(QTest::qWaitForWindowExposed(other, TestSupport::scaledTimeout(5000)));
        // The remaining window must still report focus, so removing one window may not detach the
        // registry from the others.
        QApplication::setActiveWindow(other);
        QTRY_VERIFY_WITH_TIMEOUT(!focus.isEmpty(), TestSupport::scaledTimeout(5000));
    }

    void registryEvents()
    {
        // Held by pointer so that the end of the test can delete the windows at a chosen moment
        // and look at the registry afterwards.
        auto firstWindow = std::make_unique<QWidget>();
        auto secondWindow = std::make_unique<QWidget>();
        QWidget& first = *firstWindow;
        QWidget& second = *secondWindow;
        QVERIFY(registry->registerWindow(&first));
        // A second registration is refused, so a window cannot be in the set twice or have its
        // events reported twice.
        QVERIFY(!registry->registerWindow(&first));
        QVERIFY(registry->registerWindow(&second));

        // Another filter behind the registry still sees every event.
        struct Counter : QObject
        {
            int states = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                // The comparison adds 1 for a state change and 0 for anything else. Returning
                // false below passes the event on to the window.
                states += event->type() == QEvent::WindowStateChange;
                return false;
            }
        } counter;
        // Filters run newest first: installed before the registry's it runs after it.
        registry->unregisterWindow(&first);
        first.installEventFilter(&counter);
        // Registered again so that the registry's filter becomes the newest and runs first. If it
        // swallowed state changes, the counter would fall behind the number of signals.
        QVERIFY(registry->registerWindow(&first));

        QSignalSpy state(registry.get(), &WebWindowRegistry::windowStateChanged);
        QSignalSpy focus(registry.get(), &WebWindowRegistry::windowFocusChanged);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first, TestSupport::scaledTimeout(5000)));
        first.showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!state.isEmpty(), TestSupport::scaledTimeout(5000));
        // One signal for each state change event. Minimising and then maximising brings both
        // counts to 2.
        QCOMPARE(state.size(), counter.states);
        first.showMaximized();
        QTRY_COMPARE_WITH_TIMEOUT(state.size(), 2, TestSupport::scaledTimeout(5000));
        QCOMPARE(counter.states, 2);

        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second, TestSupport::scaledTimeout(5000)));
        // Showing windows may already have changed the focus, so the checks below compare against
        // this count instead of zero.
        const int before = int(focus.size());
        QApplication::setActiveWindow(&second);
        QTRY_VERIFY_WITH_TIMEOUT(focus.size() > before, TestSupport::scaledTimeout(5000));

        QVERIFY(registry->unregisterWindow(&second));
        QVERIFY(!registry->unregisterWindow(&second));
        // Only the window that is still registered reports: activating it, not the other one.
        QApplication::setActiveWindow(&first);
        // The count had already passed `before` when the second window was activated, so it has to
        // rise past that. With 2 before, it stood at 3 or more and must reach at least 4.
        QTRY_VERIFY_WITH_TIMEOUT(focus.size() > before + 1, TestSupport::scaledTimeout(5000));
        focus.clear();
        // These changes affect a window that is no longer registered, so the state count has to
        // stay at 2. The short wait gives late events time to arrive.
        second.showMinimized();
        second.showNormal();
        QTest::qWait(50);
        QCOMPARE(state.size(), 2);

        // Deleted windows leave the set without a warning, whether registered (again) or not.
        TestSupport::LogCapture log;
        auto* third = new QWidget;
        QVERIFY(registry->registerWindow(third));
        // Deleted while registered: the registry has to notice the destruction itself and must not
        // keep a dangling pointer in its set.
        delete third;
        QCOMPARE(registry->windows(), std::set<QWidget*>{&first});
        // The first window is still registered at this point and the second is not. Deleting
        // either must pass without the warning about a failed removal.
        firstWindow.reset();
        secondWindow.reset();
        QVERIFY(registry->windows().empty());
        QVERIFY2(!log.contains(QStringLiteral("failed to unregister")), qPrintable(log.messages().join(QLatin1Char('\n'))));
    }

    // The frame margins are added around the requested content: with 4 left, 30 top, 4 right and 4
    // bottom, 100, 100, 480 x 360 becomes 96, 70, 488 x 394. The result is then moved into the
    // area with its size kept, so the row off the right and bottom ends at 1920 - 480 = 1440 and
    // 1080 - 360 = 720. What is larger than the area shrinks to it.
    void fittedGeometry_data()
    {
        QTest::addColumn<QRect>("requested");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<QRect>("expected");
        const QMargins none;
        const QMargins frame(4, 30, 4, 4);
        QTest::newRow("inside") << QRect(100, 100, 480, 360) << frame << QRect(96, 70, 488, 394);
        QTest::newRow("no native window yet") << QRect(100, 100, 480, 360) << none << QRect(100, 100, 480, 360);
        QTest::newRow("off the left and top") << QRect(-500, -300, 480, 360) << none << QRect(0, 0, 480, 360);
        QTest::newRow("off the right and bottom") << QRect(1800, 1000, 480, 360) << none << QRect(1440, 720, 480, 360);
        QTest::newRow("larger than the area") << QRect(0, 0, 5000, 4000) << frame << QRect(0, 0, 1920, 1080);
    }

    void fittedGeometry()
    {
        QFETCH(QRect, requested);
        QFETCH(QMargins, margins);
        QFETCH(QRect, expected);
        QCOMPARE(WebWindow::fittedGeometry(requested, margins, QRect(0, 0, 1920, 1080)), expected);
    }

    void geometryRequestLowersTheMinimumSize()
    {
        WebWindow* window = makeWindow();
        // The usual minimum is larger than the 300 x 200 requested below, so the request cannot
        // take effect unless the minimum is lowered first.
        QCOMPARE(window->minimumSize(), QSize(800, 600));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, TestSupport::scaledTimeout(5000)));
        const QRect requested(200, 150, 300, 200);
        // Emitted directly on the page, in place of a script that asks for a new size or position.
        emit window->view()->page()->geometryChangeRequested(requested);
        QCOMPARE(window->minimumSize(), QSize(100, 100));
        // The real frame margins come from the native window, which exists once the window has
        // been shown. That is why the test waits for exposure beforehand.
        const QRect expected = WebWindow::fittedGeometry(
            requested, window->windowHandle()->frameMargins(), window->screen()->availableGeometry());
        // The window system applies a geometry change in its own time, so the result is polled.
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), expected, TestSupport::scaledTimeout(5000));
    }

    // The header's menu button opens the small system menu, and its picks reach the window's users.
    void systemMenuIsFilledAndReportsPicks()
    {
        WebWindow* window = makeWindow();
        SystemMenuController* controller = window->systemMenuController();
        QVERIFY(controller);
        QCOMPARE(controller->parent(), window->systemMenu());
        QVERIFY(!controller->downloadsMenu());
        QStringList topLevel;
        QAction* repair = nullptr;
        QMenu* file = nullptr;
        // Separators have no text to compare and are skipped. The entry with the first menu title
        // is the file menu, and the one without a submenu is taken as the repair action.
        for (QAction* action : window->systemMenu()->actions()) {
            if (action->isSeparator())
                continue;
            topLevel << action->text();
            if (action->menu() && action->text() == SystemMenuController::menuTitle(0))
                file = action->menu();
            else if (!action->menu())
                repair = action;
        }
        QVERIFY2(file && repair, qPrintable(topLevel.join(QLatin1Char('|'))));
        QCOMPARE(file->actions().size() - 2, 3); // about, preferences, quit and two separators

        QSignalSpy picked(window, &WebWindow::systemMenuActionTriggered);
        repair->trigger();
        QCOMPARE(picked.size(), 1);
        // The pick arrives as a typed action value, so the window's users do not depend on the
        // translated text of the entry.
        QCOMPARE(picked.first().first().value<IMenuActionController::Action>(), IMenuActionController::Repair);
    }

    void closeAllBeforeTheProfileGoes()
    {
        TestSupport::LogCapture log(true);
        // A separate profile lets the test destroy it in the middle, while the fixture's own stays
        // in use until cleanup().
        auto profile = std::make_unique<QWebEngineProfile>(QStringLiteral("closeAll"));
        QList<QPointer<WebWindow>> windows;
        for (int i = 0; i < 3; ++i) {
            windows.append(makeWindow(profile.get()));
            QVERIFY(loadAndWait(windows.last(), page(QStringLiteral("editor.html"))));
        }
        // One window is shown and two stay hidden, so closeAll() has to handle windows that were
        // not visible as well.
        windows.first()->show();
        registry->closeAll();
        // No event loop runs in between, so closeAll() must have deleted the windows by the time
        // it returns. A plain close() deletes later.
        for (const auto& window : windows)
            QVERIFY(window.isNull());
        QVERIFY(registry->windows().empty());
        profile.reset();
        QTest::qWait(100);
        // Qt WebEngine logs this warning when a profile is released while pages still use it. The
        // pause above gives a late message time to appear.
        QVERIFY2(!log.contains(QStringLiteral("Expect troubles")), qPrintable(log.messages().join(QLatin1Char('\n'))));
    }
};

HALVARD_CONSOLE_ENGINE_TEST_MAIN(TestWebWindow)
#include "test_webwindow.moc"
