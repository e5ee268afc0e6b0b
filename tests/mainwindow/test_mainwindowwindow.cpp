// The main window as a top-level window under a real window manager (openbox on the test's own
// display): telemetry of its state and size, the stored and the default geometry, full screen,
// DPI changes, bringing it to the front, and the close road with its update question.
#include "channel/frontendchannel.h"
#include "core/appsettings.h"
#include "core/ipcapicontroller.h"
#include "core/ipcserver.h"
#include "core/iupdater.h"
#include "core/updatehelper.h"
#include "keyboard/keyboardclient.h"
#include "login/loginorchestrator.h"
#include "login/permissioncontroller.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/noticepresenter.h"
#include "menus/menuactions.h"
#include "webconsole/downloadcontroller.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"
#include "channel/frontendchannelapiv2.h"
#include "webconsole/zeruvev.h"
#include "widgets/developersettingsdialog.h"
#include "widgets/dialogfactory.h"
#include "widgets/iconbutton.h"
#include "widgets/noticebar.h"
#include "widgets/settingsdialog.h"
#include "widgets/windowheaderwidget.h"

#include "notificationservice.h"
#include "support/dialoganswerer.h"
#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "support/windowmanagerstate.h"
#include "tools/devbackendfixture.h"
#include "webconsole/webconsolefixture.h"

#include <QAction>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

using Telemetry::ApplicationEventType;

// An update client that has, or has not, found an update, and counts the installations started.
class FakeUpdater : public IUpdater
{
public:
    void checkForUpdates() override { }
    bool installUpdate() override
    {
        ++installs;
        return true;
    }
    bool isUpdateAvailable() const override { return available; }
    UpdateInfo updateInfo() const override { return { 1000, QStringLiteral("9.9.9"), forced }; }

    bool available = false;
    bool forced = false;
    int installs = 0;
};

struct Window : WebConsoleFixture
{
    Window()
        : settingsDialog(std::make_unique<SettingsDialog>(settings.get(), *theme, *language, nullptr))
        , permissions(std::make_unique<PermissionController>())
        , dialogs(std::make_unique<DialogFactory>(language.get(), theme.get()))
    {
    }
    ~Window() { delete window.data(); }

    MainWindow* create()
    {
        window = new MainWindow(nullptr, settings.get(), nullptr, settingsDialog.get(), nullptr, nullptr,
            permissions.get(), &updater, nullptr, theme.get(), language.get(), dialogs.get());
        window->setWindowEventTracker(&tracker);
        return window;
    }

    bool show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window, TestSupport::scaledTimeout(30000));
    }

    WebZeruvevView* openConsole()
    {
        auto channel = std::make_unique<FrontendChannel>();
        return window->createNewZeruvev(QUrl(), 0, QStringLiteral("{id}"), std::move(channel), false, {})->view();
    }

    // The window shown with its console, its notices going to its own bar: no tray, no notification
    // service. Null when the window did not show.
    NoticeBar* showWithNoticesInTheWindow()
    {
        create();
        if (!show())
            return nullptr;
        openConsole();
        window->noticePresenter()->setTrayAvailable([] { return false; });
        window->noticePresenter()->setBus(QDBusConnection(QStringLiteral("no bus")));
        return window->noticeBar();
    }

    bool minimise()
    {
        window->showMinimized();
        return QTest::qWaitFor(
            [this] { return !window->windowHandle()->isExposed(); }, TestSupport::scaledTimeout(20000));
    }

    QList<Telemetry::Metadata> tracked(ApplicationEventType type) const
    {
        QList<Telemetry::Metadata> found;
        for (const auto& [eventType, metadata] : tracker.events)
            if (eventType == type)
                found.append(metadata);
        return found;
    }

    // Waits until the window manager has put the window into exactly this state.
    bool waitForState(Qt::WindowStates state) const
    {
        return QTest::qWaitFor(
            [&] { return (window->windowState() & ~Qt::WindowActive) == state; }, TestSupport::scaledTimeout(20000));
    }

    FakeUpdater updater;
    FakeEventTracker tracker;
    std::unique_ptr<SettingsDialog> settingsDialog;
    std::unique_ptr<PermissionController> permissions;
    std::unique_ptr<DialogFactory> dialogs;
    QPointer<MainWindow> window;
};

// Watches a new window up to its first paint that covers all of it: whether the size nudge that
// follows the show had been done by then, and whether the window header had its theme.
struct FirstPaintProbe : QObject
{
    explicit FirstPaintProbe(QWidget* window)
        : m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || painted)
            return false;
        if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size() == resize->oldSize() + QSize(2, 2))
                grown = true;
            else if (grown && resize->size() == resize->oldSize() - QSize(2, 2))
                nudged = true;
        }
        if (event->type() == QEvent::Paint
            && static_cast<QPaintEvent*>(event)->region().contains(m_window->rect())) {
            painted = true;
            const auto* header = m_window->findChild<WindowHeaderWidget*>();
            headerStyled = header && !header->styleSheet().isEmpty();
        }
        return false;
    }

    bool grown = false;
    bool nudged = false;
    bool painted = false;
    bool headerStyled = false;

private:
    QWidget* m_window;
};

// Runs one X tool with its arguments; its standard output, or nothing when it failed.
std::optional<QByteArray> runXTool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/") + tool, arguments);
    if (!process.waitForFinished(TestSupport::scaledTimeout(30000)) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

QAction* exitFullScreenAction(WebZeruvevView* view)
{
    for (QAction* action : view->contextMenu()->actions())
        if (action->text() == QStringLiteral("Exit full screen"))
            return action;
    return nullptr;
}

} // namespace

class TestMainWindowWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("openbox on an X display is needed: run scripts/install-deps and run under run-with-display");
        m_windowManager = std::make_unique<TestSupport::ProcessRunner>(openbox);
        QVERIFY(m_windowManager->start({ QStringLiteral("--sm-disable") }));
        // The window manager is up once it announces itself on the root window.
        const auto announced = [] {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
            return xprop.waitForFinished(TestSupport::scaledTimeout(10000))
                && xprop.readAllStandardOutput().contains("window id");
        };
        QVERIFY2(QTest::qWaitFor(announced, TestSupport::scaledTimeout(30000)), qPrintable(m_windowManager->output()));
    }

    void cleanupTestCase()
    {
        if (!m_windowManager)
            return;
        m_windowManager->terminate();
        m_windowManager->waitForFinished(10000);
    }

    void windowStatesText_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<Qt::WindowStates>("states");
        QTest::addColumn<QString>("text");
        QTest::newRow("active, maximised") << true << Qt::WindowStates(Qt::WindowActive | Qt::WindowMaximized)
                                           << QStringLiteral("Activated|Active|Maximized");
        QTest::newRow("inactive, no state") << false << Qt::WindowStates() << QStringLiteral("Deactivated|NoState");
        QTest::newRow("every flag, in order")
            << false << Qt::WindowStates(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowActive)
            << QStringLiteral("Deactivated|Active|FullScreen|Maximized|Minimized");
    }

    void windowStatesText()
    {
        QFETCH(bool, active);
        QFETCH(Qt::WindowStates, states);
        QFETCH(QString, text);
        QCOMPARE(MainWindow::windowStatesText(active, states), text);
    }

    // The window's state changes reach telemetry as the window manager makes them.
    void stateChangesAreTracked()
    {
        Window w;
        w.create();
        QVERIFY(w.show());
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window, TestSupport::scaledTimeout(20000)));
        w.window->showMaximized();
        QVERIFY(w.waitForState(Qt::WindowMaximized));
        const auto lastStates = [&] {
            const QList<Telemetry::Metadata> events = w.tracked(ApplicationEventType::MainWindow_StateChanged);
            return events.isEmpty() ? QString() : events.last().at(QStringLiteral("states"));
        };
        QVERIFY2(QTest::qWaitFor([&] { return lastStates() == QStringLiteral("Activated|Active|Maximized"); },
                     TestSupport::scaledTimeout(20000)),
            qPrintable(lastStates()));

        w.window->showMinimized();
        QVERIFY2(QTest::qWaitFor([&] { return lastStates().endsWith(QStringLiteral("|Maximized|Minimized")); },
                     TestSupport::scaledTimeout(20000)),
            qPrintable(lastStates()));
    }

    // The size nudge that follows a show leaves a window minimised meanwhile minimised: a resize would
    // bring it back, and with it the keyboard capture of its console.
    void sizeNudgeLeavesMinimisedWindowAlone()
    {
        constexpr auto delay = 5s;
        Window w;
        w.create();
        w.window->setResizeNudgeDelay(delay);
        QVERIFY(w.show());
        // Started after the show's nudge with the same delay, so it fires after it.
        bool nudged = false;
        QTimer::singleShot(delay, [&] { nudged = true; });
        w.window->showMinimized();
        QVERIFY(QTest::qWaitFor([&] { return TestSupport::isIconified(w.window); }, TestSupport::scaledTimeout(20000)));
        QVERIFY2(!nudged, "the window manager took longer than the nudge's delay");
        QVERIFY(QTest::qWaitFor([&] { return nudged; }, TestSupport::scaledTimeout(30000)));
        QVERIFY(w.window->isMinimized());
        QVERIFY(TestSupport::isIconified(w.window));
    }

    // A new window is painted whole once its widgets have their theme and the size nudge is done,
    // not before each: every full paint is a composition of the whole window on the main thread,
    // which the web engine needs to start loading the console's page.
    void firstPaintFollowsThemeAndSizeNudge()
    {
        Window w;
        std::unique_ptr<FirstPaintProbe> probe;
        // As at start: the window is made, shown and given its console from a queued call, and the
        // window system's first expose is waiting when the event loop runs again.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                w.create();
                probe = std::make_unique<FirstPaintProbe>(w.window);
                w.window->show();
                w.openConsole();
                QTest::qSleep(300);
            },
            Qt::QueuedConnection);
        QVERIFY(QTest::qWaitFor([&] { return probe && probe->painted; }, TestSupport::scaledTimeout(20000)));
        QVERIFY2(probe->nudged, "the window was painted whole before the size nudge");
        QVERIFY2(probe->headerStyled, "the window was painted whole before its header had the theme");
    }

    // A burst of resizes gives one size record, one debounce interval after the last resize.
    void resizeBurstIsTrackedOnce()
    {
        constexpr auto interval = 1500ms;
        Window w;
        w.create();
        w.window->setResizeDebounceInterval(interval);
        QVERIFY(w.show());
        // The show's own sizing is recorded first.
        QVERIFY(QTest::qWaitFor([&] { return !w.tracked(ApplicationEventType::MainWindow_Resized).isEmpty(); },
            TestSupport::scaledTimeout(20000)));
        w.tracker.events.clear();

        QElapsedTimer sinceLast;
        for (const QSize size : { QSize(700, 500), QSize(720, 520), QSize(740, 540) }) {
            w.window->resize(size);
            QVERIFY(QTest::qWaitFor([&] { return w.window->size() == size; }, TestSupport::scaledTimeout(20000)));
            sinceLast.start();
        }
        QVERIFY(QTest::qWaitFor([&] { return !w.tracked(ApplicationEventType::MainWindow_Resized).isEmpty(); },
            TestSupport::scaledTimeout(20000)));
        QVERIFY(sinceLast.elapsed() >= std::chrono::milliseconds(interval).count() * 9 / 10);
        QTest::qWait(int(std::chrono::milliseconds(interval).count() * 2));
        const QList<Telemetry::Metadata> events = w.tracked(ApplicationEventType::MainWindow_Resized);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first(), (Telemetry::Metadata { { QStringLiteral("size"), QStringLiteral("740x540") } }));
    }

    // With the developer setting the geometry is written once per close and restored at the next
    // show.
    void geometryIsStoredOncePerCloseAndRestored()
    {
        Window w;
        w.settings->saveMainWindowGeometry.setValue(true);
        w.create();
        QVERIFY(w.show());
        const QRect chosen(150, 120, 800, 600);
        w.window->setGeometry(chosen);
        QVERIFY(QTest::qWaitFor([&] { return w.window->geometry() == chosen; }, TestSupport::scaledTimeout(20000)));

        QSignalSpy updated(w.settings.get(), &AppSettings::settingUpdated);
        w.window->close();
        QVERIFY(QTest::qWaitFor([&] { return w.window.isNull(); }, TestSupport::scaledTimeout(20000)));
        QCOMPARE(updated.count(QList<QVariant> { QStringLiteral("Developer/MainWindowGeometry") }), 1);

        TestSupport::LogCapture log;
        w.create();
        QVERIFY(w.show());
        QVERIFY2(QTest::qWaitFor([&] { return w.window->geometry() == chosen; }, TestSupport::scaledTimeout(20000)),
            qPrintable(QDebug::toString(w.window->geometry())));
        QVERIFY(!log.contains(QStringLiteral("couldn't restore geometry")));
    }

    // Without a stored geometry to use, the window takes 90 % of the screen's free area, centred.
    void defaultGeometry_data()
    {
        QTest::addColumn<bool>("saveGeometry");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("warned");
        QTest::newRow("setting off") << false << QByteArray() << false;
        QTest::newRow("nothing stored") << true << QByteArray() << true;
        QTest::newRow("corrupt") << true << QByteArray("\x01\xd9\xd0\xcbnot a geometry", 18) << true;
    }

    void defaultGeometry()
    {
        QFETCH(bool, saveGeometry);
        QFETCH(QByteArray, stored);
        QFETCH(bool, warned);
        Window w;
        w.settings->saveMainWindowGeometry.setValue(saveGeometry);
        w.settings->mainWindowGeometry.setValue(stored);
        TestSupport::LogCapture log;
        w.create();
        QVERIFY(w.show());
        const QRect available = w.window->screen()->availableGeometry();
        QRect expected(0, 0, qRound(available.width() * 0.9), qRound(available.height() * 0.9));
        expected.moveCenter(available.center());
        QVERIFY2(QTest::qWaitFor([&] { return w.window->geometry() == expected; }, TestSupport::scaledTimeout(20000)),
            qPrintable(QDebug::toString(w.window->geometry()) + QDebug::toString(expected)));
        QCOMPARE(log.contains(QStringLiteral("couldn't restore geometry, falling back to default")), warned);
    }

    // Full screen hides the header; leaving it returns to the state before, and by whatever means
    // it is left, the view no longer offers to leave it.
    void fullScreen_data()
    {
        QTest::addColumn<bool>("maximisedBefore");
        QTest::addColumn<bool>("byPage");
        QTest::addColumn<bool>("byExit");
        QTest::newRow("from normal, exit") << false << false << true;
        QTest::newRow("from maximised, exit") << true << false << true;
        QTest::newRow("asked by the page, from maximised") << true << true << true;
        QTest::newRow("left by showNormal") << false << false << false;
    }

    void fullScreen()
    {
        QFETCH(bool, maximisedBefore);
        QFETCH(bool, byPage);
        QFETCH(bool, byExit);
        Window w;
        w.create();
        WebZeruvevView* view = w.openConsole();
        QVERIFY(w.show());
        if (maximisedBefore) {
            w.window->showMaximized();
            QVERIFY(w.waitForState(Qt::WindowMaximized));
        }
        auto* header = w.window->findChild<WindowHeaderWidget*>();
        QVERIFY(header && header->isVisible());
        QAction* exitAction = exitFullScreenAction(view);
        QVERIFY(exitAction);
        exitAction->setVisible(true);

        if (byPage)
            emit view->fullScreenRequested();
        else
            w.window->enterFullScreen();
        QVERIFY(w.window->isFullScreenRequested());
        QVERIFY(w.waitForState(Qt::WindowFullScreen));
        QVERIFY(!header->isVisible());
        QVERIFY(exitAction->isVisible());

        if (byPage)
            emit view->exitFullScreenRequested();
        else if (byExit)
            w.window->exitFullScreen();
        else
            w.window->showNormal();
        const Qt::WindowStates expected = maximisedBefore ? Qt::WindowMaximized : Qt::WindowNoState;
        QVERIFY(w.waitForState(expected));
        QVERIFY(!exitAction->isVisible());
        if (byExit) {
            QVERIFY(!w.window->isFullScreenRequested());
            QVERIFY(header->isVisible());
        }
    }

    // The View menu's full-screen entry (developer mode), picked or typed as its shortcut, takes the
    // window over the whole screen without its header, and picked again back to the state it had: the
    // shortcut still works with the header and its menu button gone.
    void fullScreenMenuAction_data()
    {
        QTest::addColumn<bool>("maximisedBefore");
        QTest::addColumn<bool>("typed");
        QTest::newRow("from normal, menu") << false << false;
        QTest::newRow("from maximised, menu") << true << false;
        QTest::newRow("from maximised, typed") << true << true;
    }

    void fullScreenMenuAction()
    {
        QFETCH(bool, maximisedBefore);
        QFETCH(bool, typed);
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (typed && xdotool.isEmpty())
            QSKIP("xdotool is not installed: run scripts/install-deps");
        const QByteArray developerMode = qgetenv("HLVD_DEVELOPER_MODE");
        qputenv("HLVD_DEVELOPER_MODE", "1");
        const auto restore = qScopeGuard([&] { qputenv("HLVD_DEVELOPER_MODE", developerMode); });
        Window w;
        w.create();
        QAction* entry = nullptr;
        for (QAction* action : w.window->systemMenu()->findChildren<QAction*>())
            if (taggedAction(action) == IMenuActionController::View_ToggleFullScreen)
                entry = action;
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("Toggle full screen mode"));
        w.openConsole();
        QVERIFY(w.show());
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window, TestSupport::scaledTimeout(20000)));
        if (maximisedBefore) {
            w.window->showMaximized();
            QVERIFY(w.waitForState(Qt::WindowMaximized));
        }
        // Settled in the state it had: the whole free area maximised, else the default size.
        const QRect available = w.window->screen()->availableGeometry();
        QRect before = available;
        if (!maximisedBefore) {
            before.setSize(QSize(qRound(available.width() * 0.9), qRound(available.height() * 0.9)));
            before.moveCenter(available.center());
        }
        // A frameless window that the window manager maximised or made full screen may keep reporting
        // the position it had before (openbox under load): there the size and the state tell where it is.
        const auto settledBefore = [&] {
            return maximisedBefore ? w.window->isMaximized() && w.window->size() == before.size()
                                   : w.window->geometry() == before;
        };
        QVERIFY2(QTest::qWaitFor(settledBefore, TestSupport::scaledTimeout(20000)),
            qPrintable(QDebug::toString(w.window->geometry()) + QDebug::toString(before)));
        auto* header = w.window->findChild<WindowHeaderWidget*>();
        QVERIFY(header && header->isVisible());
        const auto pick = [&] {
            if (!typed) {
                entry->trigger();
                return true;
            }
            QProcess process;
            process.start(xdotool, { QStringLiteral("key"), QStringLiteral("ctrl+shift+F11") });
            return process.waitForFinished(TestSupport::scaledTimeout(30000))
                && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        };

        QVERIFY(pick());
        QVERIFY(w.waitForState(Qt::WindowFullScreen));
        QVERIFY(w.window->isFullScreenRequested());
        QVERIFY(!header->isVisible());
        // The size tells it covers the screen; the position Qt reports may be the one before the
        // window manager's last move, as above.
        const QRect screen = w.window->screen()->geometry();
        QVERIFY2(QTest::qWaitFor([&] { return w.window->size() == screen.size(); }, TestSupport::scaledTimeout(20000)),
            qPrintable(QDebug::toString(w.window->geometry())));
        QVERIFY(QTest::qWaitForWindowActive(w.window, TestSupport::scaledTimeout(20000)));

        QVERIFY(pick());
        QVERIFY(w.waitForState(maximisedBefore ? Qt::WindowMaximized : Qt::WindowNoState));
        QVERIFY(!w.window->isFullScreenRequested());
        QVERIFY(header->isVisible());
        QVERIFY2(QTest::qWaitFor(settledBefore, TestSupport::scaledTimeout(20000)),
            qPrintable(QDebug::toString(w.window->geometry()) + QDebug::toString(before)));
    }

    // A DPI change while full screen is requested leaves the window in the normal state.
    void dpiChangeInFullScreenEndsNormal()
    {
        Window w;
        w.create();
        QVERIFY(w.show());
        w.window->enterFullScreen();
        QVERIFY(w.waitForState(Qt::WindowFullScreen));
        TestSupport::LogCapture log;
        QScreen* screen = w.window->screen();
        emit screen->physicalDotsPerInchChanged(screen->physicalDotsPerInch() * 1.5);
        QVERIFY(log.contains(QStringLiteral("DPI scale factor changed")));
        QVERIFY(QTest::qWaitFor([&] { return !w.window->isFullScreenRequested(); }, TestSupport::scaledTimeout(20000)));
        QVERIFY(w.waitForState(Qt::WindowNoState));
        // Settled once the window manager has given the window its normal size back.
        const QSize screenSize = w.window->screen()->geometry().size();
        QVERIFY(QTest::qWaitFor([&] { return w.window->size() != screenSize; }, TestSupport::scaledTimeout(20000)));
        QCOMPARE(w.window->windowState() & ~Qt::WindowActive, Qt::WindowNoState);
        QVERIFY(w.window->findChild<WindowHeaderWidget*>()->isVisible());
    }

    // A screen that comes after the window was made is followed as the first ones are.
    void screenAddedLaterIsFollowed()
    {
        Window w;
        w.create();
        QVERIFY(w.show());
        QScreen* screen = w.window->screen();
        // The window forgets the screen, which then arrives as a new one.
        QVERIFY(QObject::disconnect(screen, nullptr, w.window, nullptr));
        TestSupport::LogCapture log;
        emit screen->logicalDotsPerInchChanged(screen->logicalDotsPerInch() * 1.5);
        QVERIFY(!log.contains(QStringLiteral("Logical DPI scale factor changed")));

        emit qGuiApp->screenAdded(screen);
        QVERIFY(log.contains(QStringLiteral("screen added: name=\"%1\"").arg(screen->name())));
        emit screen->physicalDotsPerInchChanged(screen->physicalDotsPerInch() * 1.5);
        emit screen->logicalDotsPerInchChanged(screen->logicalDotsPerInch() * 1.5);
        const auto count = [&log](const QString& start) {
            const QStringList messages = log.messages();
            return std::count_if(messages.begin(), messages.end(), [&](const QString& m) { return m.startsWith(start); });
        };
        QCOMPARE(count(QStringLiteral("DPI scale factor changed: dpi=")), 1);
        QCOMPARE(count(QStringLiteral("Logical DPI scale factor changed: dpi=")), 1);
    }

    // Brought to the front from the tray or directly, a minimised window comes back in the state it
    // had; other tray clicks leave it minimised.
    void bringToFront_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("after");
        const int direct = -1;
        QTest::newRow("maximised, tray double-click")
            << int(Qt::WindowMaximized) << int(QSystemTrayIcon::DoubleClick) << int(Qt::WindowMaximized);
        QTest::newRow("normal, direct") << int(Qt::WindowNoState) << direct << int(Qt::WindowNoState);
        QTest::newRow("full screen, direct") << int(Qt::WindowFullScreen) << direct << int(Qt::WindowFullScreen);
        QTest::newRow("maximised, tray click")
            << int(Qt::WindowMaximized) << int(QSystemTrayIcon::Trigger) << int(Qt::WindowMinimized);
    }

    void bringToFront()
    {
        QFETCH(int, before);
        QFETCH(int, reason);
        QFETCH(int, after);
        Window w;
        w.create();
        QVERIFY(w.show());
        w.window->setWindowState(Qt::WindowStates(before));
        QVERIFY(w.waitForState(Qt::WindowStates(before)));
        w.window->showMinimized();
        QVERIFY(QTest::qWaitFor([&] { return w.window->isMinimized(); }, TestSupport::scaledTimeout(20000)));

        if (reason < 0)
            w.window->bringToFront();
        else
            emit w.window->trayIcon()->activated(QSystemTrayIcon::ActivationReason(reason));
        // The tray's handler runs inside the signal: a click that does not bring the window back has
        // already left it alone.
        if (after == Qt::WindowMinimized) {
            QVERIFY(w.window->isMinimized());
            return;
        }
        QVERIFY(w.waitForState(Qt::WindowStates(after)));
        QVERIFY(QTest::qWaitForWindowActive(w.window, TestSupport::scaledTimeout(20000)));
    }

    // With neither a tray nor a notification service, a notice goes to the window's bar. Raised while
    // the window is out of view it waits there: its time counts only once the window is back, the
    // window asks for attention meanwhile, and the log says where it went and when it was seen. The
    // bar moves the console down rather than covering it.
    void windowNoticeWaitsForTheWindow_data()
    {
        QTest::addColumn<bool>("otherDesktop");
        QTest::newRow("minimised") << false;
        QTest::newRow("on another desktop") << true;
    }
    void windowNoticeWaitsForTheWindow()
    {
        QFETCH(bool, otherDesktop);
        constexpr int noticeMs = 3000;
        const QString title = QStringLiteral("Download finished");
        Window w;
        NoticeBar* bar = w.showWithNoticesInTheWindow();
        QVERIFY(bar);
        NoticePresenter* presenter = w.window->noticePresenter();
        // Qt's request (a _NET_WM_STATE message to the root window) leaves no mark that openbox shows
        // here: the request itself is what is checked.
        QList<QWidget*> attentionAskedFor;
        presenter->setAttentionRequest([&](QWidget* window) {
            attentionAskedFor.append(window);
            QApplication::alert(window);
        });
        const QString windowId = QString::number(w.window->winId());
        if (otherDesktop)
            QVERIFY(runXTool(QStringLiteral("xdotool"),
                { QStringLiteral("set_desktop_for_window"), windowId, QStringLiteral("1") }));
        else
            w.window->showMinimized();
        QVERIFY(
            QTest::qWaitFor([&] { return !w.window->windowHandle()->isExposed(); }, TestSupport::scaledTimeout(20000)));

        TestSupport::LogCapture log;
        QSignalSpy seen(bar, &NoticeBar::seen);
        presenter->show(title, QStringLiteral("File successfully downloaded: report.pdf"), QSystemTrayIcon::Information,
            noticeMs);
        QVERIFY(log.contains(QStringLiteral("notice routed: route=Window, title=Download finished")));
        QVERIFY(log.contains(QStringLiteral("notice waits for the window to come into view: title=Download finished")));
        QCOMPARE(attentionAskedFor, QList<QWidget*> { w.window.data() });
        // Out of view for longer than the notice's time: nothing of it has run.
        QTest::qWait(noticeMs + 1000);
        QVERIFY(seen.isEmpty());
        QVERIFY(!bar->isHidden());

        if (otherDesktop)
            QVERIFY(runXTool(QStringLiteral("xdotool"),
                { QStringLiteral("set_desktop_for_window"), windowId, QStringLiteral("0") }));
        else
            w.window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(w.window, TestSupport::scaledTimeout(20000)));
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, TestSupport::scaledTimeout(20000));
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->title(), title);
        QVERIFY(log.contains(QStringLiteral("notice seen: route=Window, title=Download finished, waited=")));
        // Above the console, not over it: the console starts below the bar.
        const QRect barArea = bar->geometry();
        for (QWidget* sibling : bar->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (sibling != bar && sibling->isVisible())
                QVERIFY2(sibling->y() > barArea.bottom(), qPrintable(sibling->objectName()));
        }
        // Its time in view ends it.
        QTRY_VERIFY_WITH_TIMEOUT(bar->isHidden(), TestSupport::scaledTimeout(30000));
    }

    // Notices raised while the window is minimised wait there one behind the other: after the restore each
    // is seen, in the order they came, for its own time; none replaces another.
    void windowNoticesQueueWhileMinimised()
    {
        constexpr int noticeMs = 1500;
        Window w;
        NoticeBar* bar = w.showWithNoticesInTheWindow();
        QVERIFY(bar);
        NoticePresenter* presenter = w.window->noticePresenter();
        QVERIFY(w.minimise());

        TestSupport::LogCapture log;
        QStringList seen;
        QList<qint64> seenAt;
        QElapsedTimer clock;
        clock.start();
        connect(bar, &NoticeBar::seen, this, [&](const QString& title) {
            seen.append(title);
            seenAt.append(clock.elapsed());
        });
        const QStringList titles { QStringLiteral("Download failed"), QStringLiteral("Session not created"),
            QStringLiteral("Link not opened") };
        for (const QString& title : titles)
            presenter->show(title, title + QStringLiteral(": the text."), QSystemTrayIcon::Warning, noticeMs);
        QCOMPARE(bar->title(), titles.first());
        QCOMPARE(bar->waitingCount(), 2);
        QVERIFY(log.contains(QStringLiteral("notice waits behind the one shown: title=Session not created, waiting=1")));
        QVERIFY(log.contains(QStringLiteral("notice waits behind the one shown: title=Link not opened, waiting=2")));

        w.window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(w.window, TestSupport::scaledTimeout(20000)));
        QTRY_VERIFY_WITH_TIMEOUT(bar->isHidden(), TestSupport::scaledTimeout(30000));
        QCOMPARE(seen, titles);
        // Each was in view for its whole time before the next took its place (timers may fire a little early).
        for (int i = 1; i < seenAt.size(); ++i)
            QVERIFY2(seenAt.at(i) - seenAt.at(i - 1) >= noticeMs * 9 / 10,
                qPrintable(QString::number(seenAt.at(i) - seenAt.at(i - 1))));
        for (const QString& title : titles)
            QVERIFY(log.contains(QStringLiteral("notice seen: route=Window, title=") + title));
    }

    // Two downloads that start and end while the window is minimised leave one notice each, with the
    // download's last state: after the restore the first download's end shows, then the second's, and
    // no "Download started" of a download long over.
    void downloadNoticesKeepTheLatestState()
    {
        TestSupport::DevBackendFixture backend;
        QVERIFY(backend.start());
        Window w;
        NoticeBar* bar = w.showWithNoticesInTheWindow();
        QVERIFY(bar);
        QVERIFY(w.minimise());

        TestSupport::LogCapture log;
        QList<QPair<QString, QString>> seen;
        connect(bar, &NoticeBar::seen, this, [&](const QString& title) { seen.append({ title, bar->text() }); });
        auto* controller = w.window->findChild<DownloadController*>();
        QVERIFY(controller);
        QSignalSpy started(controller, &DownloadController::downloadStarted);
        QSignalSpy finished(controller, &DownloadController::downloadFinished);
        QSignalSpy failed(controller, &DownloadController::downloadFailed);
        QWebEnginePage page(w.window->webProfile());
        // The first takes a second; the second starts meanwhile and breaks off at once.
        page.download(backend.siteUrl(QStringLiteral("/downloads/slow?name=driver-pack.zip&chunks=20")));
        QVERIFY(QTest::qWaitFor([&] { return started.size() == 1; }, TestSupport::scaledTimeout(30000)));
        page.download(backend.siteUrl(QStringLiteral("/downloads/cut-off?name=install-agent.msi")));
        QVERIFY(QTest::qWaitFor(
            [&] { return finished.size() == 1 && failed.size() == 1; }, TestSupport::scaledTimeout(60000)));
        QCOMPARE(bar->title(), QStringLiteral("Download finished"));
        QCOMPARE(bar->waitingCount(), 1);
        QVERIFY(log.contains(QStringLiteral("notice takes the place of the last one about its subject: title=Download failed")));
        QVERIFY(seen.isEmpty());

        w.window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(w.window, TestSupport::scaledTimeout(20000)));
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, TestSupport::scaledTimeout(20000));
        // Closed by the technician, the next one shows.
        QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, TestSupport::scaledTimeout(20000));
        QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
        QVERIFY(bar->isHidden());
        QCOMPARE(seen.at(0).first, QStringLiteral("Download finished"));
        QVERIFY2(seen.at(0).second.contains(QStringLiteral("driver-pack.zip")), qPrintable(seen.at(0).second));
        QCOMPARE(seen.at(1).first, QStringLiteral("Download failed"));
        QVERIFY2(seen.at(1).second.startsWith(QStringLiteral("install-agent.msi was not downloaded")),
            qPrintable(seen.at(1).second));
    }

    // Several downloads of one click at once, on a desktop without a tray whose notification service
    // answers late: each download's notices come before the service has answered anything, and the
    // service answers them in order, or the last first. Each download shows there as one notice, its
    // end, through the real engine, downloads and window.
    void downloadNoticesAtALateNotificationService_data()
    {
        QTest::addColumn<bool>("lastFirst");
        QTest::newRow("answers in order") << false;
        QTest::newRow("answers the last call first") << true;
    }
    void downloadNoticesAtALateNotificationService()
    {
        QFETCH(bool, lastFirst);
        if (!QFileInfo(TestSupport::kDbusDaemon).isExecutable())
            QSKIP("dbus-daemon is not installed");
        TestSupport::DevBackendFixture backend;
        QVERIFY(backend.start());
        TestSupport::ServiceOnPrivateBus desktop;
        QVERIFY(desktop.start());
        TestSupport::NotificationService& service = desktop.service;
        Window w;
        w.create();
        QVERIFY(w.show());
        w.openConsole();
        NoticePresenter* presenter = w.window->noticePresenter();
        presenter->setTrayAvailable([] { return false; });
        const QDBusConnection console = desktop.console;
        presenter->setBus(console);
        service.late = true;

        auto* controller = w.window->findChild<DownloadController*>();
        QVERIFY(controller);
        QSignalSpy finished(controller, &DownloadController::downloadFinished);
        QWebEnginePage page(w.window->webProfile());
        constexpr int Downloads = 4;
        for (int i = 0; i < Downloads; ++i)
            page.download(backend.siteUrl(QStringLiteral("/downloads/file?name=report-%1.pdf&size=3000").arg(i)));
        QVERIFY(QTest::qWaitFor([&] { return finished.size() == Downloads; }, TestSupport::scaledTimeout(60000)));
        QVERIFY(TestSupport::settle(console));
        while (service.release(lastFirst))
            QVERIFY(TestSupport::settle(console));

        QStringList shown = service.shown.values();
        shown.sort();
        QCOMPARE(shown.size(), Downloads);
        for (int i = 0; i < Downloads; ++i) {
            QVERIFY2(shown.at(i).startsWith(QStringLiteral("Download finished: ")), qPrintable(shown.at(i)));
            QVERIFY2(shown.at(i).contains(QStringLiteral("report-%1").arg(i)), qPrintable(shown.at(i)));
        }
        QVERIFY(w.window->noticeBar()->isHidden());
    }

    // A notice seen in view and then taken out of view keeps the rest of its time: minimised for longer
    // than that rest, it is still up on the restore, and it goes after the rest only, not after its
    // whole time again.
    void windowNoticeKeepsTheRestOfItsTime()
    {
        constexpr int noticeMs = 6000;
        constexpr int inViewMs = 3000;
        Window w;
        NoticeBar* bar = w.showWithNoticesInTheWindow();
        QVERIFY(bar);
        NoticePresenter* presenter = w.window->noticePresenter();
        QSignalSpy seen(bar, &NoticeBar::seen);
        presenter->show(QStringLiteral("Download finished"), QStringLiteral("File successfully downloaded: a.pdf."),
            QSystemTrayIcon::Information, noticeMs);
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, TestSupport::scaledTimeout(20000));
        QTest::qWait(inViewMs);
        QVERIFY(w.minimise());
        // Longer than the rest of its time.
        QTest::qWait(noticeMs - inViewMs + 1000);
        QVERIFY(!bar->isHidden());

        w.window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(w.window, TestSupport::scaledTimeout(20000)));
        QElapsedTimer back;
        back.start();
        QVERIFY(!bar->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(bar->isHidden(), TestSupport::scaledTimeout(30000));
        // The rest is at most noticeMs - inViewMs; the whole time again would be noticeMs.
        QVERIFY2(back.elapsed() < noticeMs - 1000, qPrintable(QString::number(back.elapsed())));
        QCOMPARE(seen.size(), 1);
    }

    // This desktop (Xvfb and openbox) has no tray: the window menu offers the tray menu's "Help" and
    // "Sign out", the latter enabled while signed in, and signing out from there works. Where there is a
    // tray they stay in the tray menu only.
    void trayOnlyEntriesWithoutATray_data()
    {
        QTest::addColumn<bool>("trayAtStart");
        QTest::addColumn<bool>("tray");
        QTest::newRow("no tray") << false << false;
        QTest::newRow("tray") << true << true;
        QTest::newRow("tray switched off after the start") << true << false;
    }
    void trayOnlyEntriesWithoutATray()
    {
        QFETCH(bool, trayAtStart);
        QFETCH(bool, tray);
        if (!trayAtStart)
            QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        TestSupport::LogCapture log;
        Window w;
        w.create();
        bool trayAvailable = trayAtStart;
        if (trayAtStart)
            w.window->noticePresenter()->setTrayAvailable([&trayAvailable] { return trayAvailable; });
        w.openConsole();
        QVERIFY(w.show());
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window, TestSupport::scaledTimeout(20000)));
        // Signed in here: the sign-in card goes, and the page's report of its user is believed.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("Starting in logged out state")), TestSupport::scaledTimeout(20000));
        emit w.window->loginOrchestrator()->granted(QString());
        QTRY_VERIFY_WITH_TIMEOUT(w.window->activeZeruvev()->widget->currentPage() != int(WebZeruvevWidget::LoginPage),
            TestSupport::scaledTimeout(20000));
        auto* api = w.window->activeZeruvev()->frontendChannel->apiV2();
        emit api->userInfoUpdated({ QStringLiteral("u"), QStringLiteral("c"), QStringLiteral("n"),
            QStringLiteral("tech@example.com"), QUrl(), {} });
        QVERIFY(w.window->isLoggedIn());

        QMenu* menu = w.window->systemMenu();
        auto* header = w.window->findChild<WindowHeaderWidget*>();
        QVERIFY(header);
        QMap<IMenuActionController::Action, QAction*> entries;
        for (QAction* action : menu->actions())
            if (const auto tagged = taggedAction(action))
                entries.insert(*tagged, action);
        const auto openMenuShowingStandIns = [&](bool shown) {
            QTest::mouseClick(header->menuButton(), Qt::LeftButton);
            QVERIFY(QTest::qWaitForWindowExposed(menu, TestSupport::scaledTimeout(20000)));
            for (auto action : { IMenuActionController::Help, IMenuActionController::SignOut }) {
                QVERIFY2(entries.contains(action), qPrintable(actionName(action)));
                QCOMPARE(entries.value(action)->isVisible(), shown);
            }
        };
        if (trayAtStart != tray) {
            // The menu is opened once with the tray there; the tray goes before it is opened again.
            openMenuShowingStandIns(!trayAtStart);
            QVERIFY(!QTest::currentTestFailed());
            menu->close();
            QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), TestSupport::scaledTimeout(20000));
            trayAvailable = tray;
        }
        openMenuShowingStandIns(!tray);
        QVERIFY(!QTest::currentTestFailed());
        if (tray) {
            menu->close();
            return;
        }
        QAction* signOut = entries.value(IMenuActionController::SignOut);
        QVERIFY(signOut->isEnabled());
        QCOMPARE(signOut->text(), QStringLiteral("Sign out"));
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(signOut).center());
        QTRY_VERIFY_WITH_TIMEOUT(!w.window->isLoggedIn(), TestSupport::scaledTimeout(20000));
        QCOMPARE(w.window->activeZeruvev()->widget->currentPage(), int(WebZeruvevWidget::LoginPage));
        QVERIFY(!signOut->isEnabled());
    }

    // A user's close runs the shut-down to its end and deletes the window. With an update found it
    // asks once whether to install it (a forced one is installed without asking); a close without
    // confirmation, as an immediate update asks for, asks nothing.
    void closeRoad_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("immediate");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("installs");
        QTest::newRow("no update") << false << false << int(QMessageBox::Yes) << false << 0 << 0;
        QTest::newRow("update, no") << true << false << int(QMessageBox::No) << false << 1 << 0;
        QTest::newRow("update, yes") << true << false << int(QMessageBox::Yes) << false << 1 << 1;
        QTest::newRow("forced update") << true << true << int(QMessageBox::No) << false << 0 << 1;
        QTest::newRow("immediate update request") << true << false << int(QMessageBox::Yes) << true << 0 << 0;
    }

    void closeRoad()
    {
        QFETCH(bool, available);
        QFETCH(bool, forced);
        QFETCH(int, answer);
        QFETCH(bool, immediate);
        QFETCH(int, questions);
        QFETCH(int, installs);
        Window w;
        w.updater.available = available;
        w.updater.forced = forced;
        w.create();
        w.openConsole();
        QVERIFY(w.show());
        TestSupport::DialogAnswerer answerer;
        answerer.answerWith(QMessageBox::StandardButton(answer));
        TestSupport::LogCapture log;

        if (immediate)
            emit w.window->findChild<UpdateHelper*>()->immediateUpdateRequested();
        else
            w.window->close();
        // The installation is queued before the window's own close, so it has run once the window is gone.
        QVERIFY(QTest::qWaitFor([&] { return w.window.isNull(); }, TestSupport::scaledTimeout(30000)));
        QCOMPARE(answerer.seen().size(), questions);
        QCOMPARE(w.updater.installs, installs);
        QCOMPARE(log.contains(QStringLiteral("closing without confirmation")), immediate);
        QVERIFY(log.contains(QStringLiteral("closing console")));
    }

private:
    std::unique_ptr<TestSupport::ProcessRunner> m_windowManager;
};

HALVARD_WEBENGINE_TEST_MAIN(TestMainWindowWindow)
#include "test_mainwindowwindow.moc"
