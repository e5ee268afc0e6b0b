// Pop-up web windows opened and closed by a page of the stand-in console site (tools/devbackend):
// the console's view, whose window.open becomes a WebWindow tracked by the WebWindowRegistry, against
// a bare QWebEngineView opening plain top-level QWebEngineViews for the same calls. Each arm lives in
// its own child process for the whole run, so that the resident memory of its process tree (renderers
// included) can be taken before the first pop-up and after the last one; the parent lets the two
// arms run their batches of pop-ups in turn, alternating which goes first.
// Per window: from window.open to the pop-up's page loaded, plus from the opener's close() to the
// window deleted. The console's window shows only once its first document has shown that the site
// asked for it, so its open time holds that check. The site's note of a window lives until its call
// is over; only a guard far beyond any load ends it otherwise: the row sets that guard beside the
// slowest open seen. The last line is "RESULT ...".
#include "benchstats.h"
#include "consoleservices.h"
#include "processtree.h"

#include "webconsole/webwindow.h"
#include "webconsole/windowopenpolicy.h"
#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

const int kBatches = 5;
const int kWindowsPerBatch = 10;
const int kWindowMs = 15000;   // one pop-up opened or closed, however loaded the machine
const int kStartMs = 30000;    // a child's opener page loaded
const char* kOpenScript = "window.__popup = window.open('/editor', '_blank', 'popup,width=480,height=360'); true;";
const char* kCloseScript = "window.__popup.close(); true;";

// Runs a fresh event loop until the condition holds; whoever changes what the condition reads calls
// wake(). The loop and its time limit live only for one wait, so no earlier limit can end a later wait.
class Waiter
{
public:
    void wake()
    {
        if (m_loop && m_condition())
            m_loop->quit();
    }
    bool until(std::function<bool()> condition, int timeoutMs)
    {
        if (condition())
            return true;
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(timeoutMs);
        m_condition = std::move(condition);
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
        return m_condition();
    }

private:
    QEventLoop* m_loop = nullptr;
    std::function<bool()> m_condition;
};

// The pop-up currently open, whichever arm made it.
struct Popup
{
    QPointer<QWidget> window;
    bool loaded = false;
    bool gone = false; // set by the window's destroyed signal, which comes before its guard clears

    void reset()
    {
        window = nullptr;
        loaded = false;
        gone = false;
    }

    void watch(QWidget* popupWindow, QWebEngineView* view, Waiter& waiter)
    {
        window = popupWindow;
        loaded = false;
        gone = false;
        QObject::connect(view, &QWebEngineView::loadFinished, popupWindow, [this, view, &waiter](bool ok) {
            if (ok && view->url().path() == QLatin1String("/editor")) {
                loaded = true;
                waiter.wake();
            }
        });
        QObject::connect(popupWindow, &QObject::destroyed, [this, popupWindow, &waiter] {
            if (window == popupWindow || window.isNull())
                gone = true;
            waiter.wake();
        });
    }
};

// Notices the console's web windows as they are shown.
class WebWindowWatcher : public QObject
{
public:
    WebWindowWatcher(Popup& popup, Waiter& waiter)
        : m_popup(popup)
        , m_waiter(waiter)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* window = qobject_cast<WebWindow*>(watched); window && window != m_popup.window)
                m_popup.watch(window, window->view(), m_waiter);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Popup& m_popup;
    Waiter& m_waiter;
};

// The bare arm's opener: each new window a plain top-level view that goes when its page asks.
class BareOpener : public QWebEngineView
{
public:
    BareOpener(QWebEngineProfile* profile, Popup& popup, Waiter& waiter)
        : QWebEngineView(profile)
        , m_popup(popup)
        , m_waiter(waiter)
    {
    }

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override
    {
        auto* view = new QWebEngineView(page()->profile());
        view->setAttribute(Qt::WA_DeleteOnClose);
        connect(view->page(), &QWebEnginePage::windowCloseRequested, view, &QWidget::close);
        connect(view->page(), &QWebEnginePage::geometryChangeRequested, view,
            [view](const QRect& geometry) { view->setGeometry(geometry); });
        m_popup.watch(view, view, m_waiter);
        view->show();
        return view;
    }

private:
    Popup& m_popup;
    Waiter& m_waiter;
};

// Calls back with each line that the parent writes, without its line break; the event loop runs on
// between the lines, as in an idle console (a child blocked in a read would stall its own renderers).
class CommandReader : public QObject
{
public:
    explicit CommandReader(std::function<void(const QByteArray&)> handle)
        : m_notifier(STDIN_FILENO, QSocketNotifier::Read)
        , m_handle(std::move(handle))
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &CommandReader::read);
    }

private:
    void read()
    {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            m_notifier.setEnabled(false);
            m_handle({});
            return;
        }
        m_pending.append(chunk, n);
        // A batch runs its own event loops: no second command starts inside it.
        m_notifier.setEnabled(false);
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
            const QByteArray line = m_pending.left(end).trimmed();
            m_pending.remove(0, end + 1);
            m_handle(line);
        }
        m_notifier.setEnabled(true);
    }

    QSocketNotifier m_notifier;
    std::function<void(const QByteArray&)> m_handle;
    QByteArray m_pending;
};

// Opens and closes the pop-ups of one batch; per window the open and the close time, in ms.
bool runBatch(QWebEngineView* opener, Popup& popup, Waiter& waiter, const WebWindowRegistry* registry, int windows,
    std::vector<double>& times)
{
    QElapsedTimer timer;
    for (int i = 0; i < windows; ++i) {
        popup.reset();
        timer.start();
        opener->page()->runJavaScript(QString::fromLatin1(kOpenScript));
        if (!waiter.until([&] { return popup.window && popup.loaded; }, kWindowMs)) {
            std::fprintf(stderr, "bench_webwindows: a pop-up did not load\n");
            return false;
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (registry && registry->windows().size() != 1) {
            std::fprintf(stderr, "bench_webwindows: the registry holds %zu windows\n", registry->windows().size());
            return false;
        }
        timer.start();
        opener->page()->runJavaScript(QString::fromLatin1(kCloseScript));
        if (!waiter.until([&] { return popup.gone; }, kWindowMs)) {
            std::fprintf(stderr, "bench_webwindows: a pop-up was not deleted\n");
            return false;
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    if (registry && !registry->windows().empty()) {
        std::fprintf(stderr, "bench_webwindows: windows left in the registry\n");
        return false;
    }
    return true;
}

// Lets the event loop run for a while: renderers tear closed pages down after the close.
void settle(Waiter& waiter, int ms)
{
    bool done = false;
    QTimer::singleShot(ms, [&] {
        done = true;
        waiter.wake();
    });
    waiter.until([&] { return done; }, ms * 2);
}

// Child mode: loads the opener page and says BASE; then, for each "run <n>" of the parent, opens and
// closes n pop-ups and answers "TIMES <open> <close> ..." and DONE; "settle" lets the renderers tear
// down and answers DONE; anything else, or the end of its input, ends it.
int child(const QString& mode, const QUrl& site)
{
    const bool console = mode == QLatin1String("console");
    Popup popup;
    Waiter waiter;
    ConsoleServices services(site);
    WebWindowWatcher watcher(popup, waiter);
    std::unique_ptr<QWidget> host;
    QWebEngineView* opener = nullptr;
    if (console) {
        qApp->installEventFilter(&watcher);
        const QString connectionId = services.sessions->createWebChannel(&services.channel);
        auto widget = std::make_unique<WebZeruvevWidget>(&services.profile, services.sessions->serverPort(),
            connectionId, QPointer<AppSettings>(&services.settings), nullptr, services.theme, services.language,
            nullptr, WebZeruvevPage::Master, &services.registry);
        opener = widget->view();
        host = std::move(widget);
    } else {
        auto view = std::make_unique<BareOpener>(&services.profile, popup, waiter);
        opener = view.get();
        host = std::move(view);
    }
    host->resize(1280, 800);
    host->show();

    bool openerLoaded = false;
    QObject::connect(opener, &QWebEngineView::loadFinished, [&](bool ok) {
        openerLoaded = ok;
        waiter.wake();
    });
    const QUrl openerUrl(site.resolved(QUrl(QStringLiteral("/editor"))));
    if (console)
        static_cast<WebZeruvevWidget*>(host.get())->load(openerUrl);
    else
        opener->load(openerUrl);
    if (!waiter.until([&] { return openerLoaded; }, kStartMs)) {
        std::fprintf(stderr, "bench_webwindows: the opener page did not load\n");
        return 1;
    }
    // The opener's own start-up work is not the pop-ups'.
    settle(waiter, 1000);
    std::printf("BASE\n");
    std::fflush(stdout);
    int rc = 0;
    CommandReader reader([&](const QByteArray& command) {
        if (command == "settle") {
            settle(waiter, 1000);
        } else if (command.startsWith("run ")) {
            std::vector<double> times;
            if (!runBatch(opener, popup, waiter, console ? &services.registry : nullptr, command.mid(4).toInt(), times)) {
                rc = 1;
                QCoreApplication::exit(1);
                return;
            }
            std::printf("TIMES");
            for (double ms : times)
                std::printf(" %.3f", ms);
            std::printf("\n");
        } else {
            QCoreApplication::exit(rc);
            return;
        }
        std::printf("DONE\n");
        std::fflush(stdout);
    });
    QCoreApplication::exec();
    return rc;
}

// One arm's child process, spoken to line by line.
class Arm
{
public:
    explicit Arm(const char* mode)
        : m_mode(mode)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~Arm()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    void start(const QUrl& site)
    {
        m_process.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), QString::fromLatin1(m_mode), site.toString()});
    }
    // Waits for the line that starts with the word; the lines before it are kept.
    bool waitFor(const QByteArray& word, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            const qsizetype end = m_output.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = m_output.left(end);
                m_output.remove(0, end + 1);
                if (line.startsWith(word))
                    return true;
                m_lines.append(line);
                continue;
            }
            if (m_process.state() == QProcess::NotRunning || timer.elapsed() > timeoutMs) {
                std::fprintf(stderr, "bench_webwindows: the %s arm did not say %s\n", m_mode, word.constData());
                return false;
            }
            m_process.waitForReadyRead(50);
            m_output += m_process.readAllStandardOutput();
        }
    }
    bool command(const QByteArray& line, int timeoutMs)
    {
        m_process.write(line + '\n');
        return waitFor("DONE", timeoutMs);
    }
    // The times of the last batch.
    std::vector<double> takeTimes()
    {
        std::vector<double> times;
        for (const QByteArray& line : std::as_const(m_lines)) {
            if (!line.startsWith("TIMES "))
                continue;
            for (const QByteArray& field : line.mid(6).split(' '))
                times.push_back(field.toDouble());
        }
        m_lines.clear();
        return times;
    }
    double residentMb() const
    {
        return ProcessTree::sumMb(m_process.processId(), QStringLiteral("status"), QStringLiteral("VmRSS"));
    }

    const char* m_mode;
    std::vector<double> open, close, batchWindow;
    double baseMb = 0, afterMb = 0;

private:
    QProcess m_process;
    QByteArray m_output;
    QList<QByteArray> m_lines;
};

// One batch of the arm: its per-window times split into the open and close series.
bool runArmBatch(Arm& arm)
{
    if (!arm.command("run " + QByteArray::number(kWindowsPerBatch), 2 * kWindowsPerBatch * kWindowMs))
        return false;
    const std::vector<double> times = arm.takeTimes();
    if (times.size() != size_t(2 * kWindowsPerBatch))
        return false;
    std::vector<double> windows;
    for (size_t i = 0; i < times.size(); i += 2) {
        arm.open.push_back(times[i]);
        arm.close.push_back(times[i + 1]);
        windows.push_back(times[i] + times[i + 1]);
    }
    arm.batchWindow.push_back(BenchStats::median(windows));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\njs.warning=false"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--child"))
        return child(args.at(2), QUrl(args.at(3)));

    QProcess backend;
    const QUrl site = startStandInSite(backend, QStringLiteral(HALVARD_DEVBACKEND));
    if (site.isEmpty()) {
        std::fprintf(stderr, "bench_webwindows: devbackend did not start\n");
        return 1;
    }

    QElapsedTimer wall;
    wall.start();
    Arm console("console"), bare("bare");
    console.start(site);
    bare.start(site);
    bool ok = console.waitFor("BASE", kStartMs * 2) && bare.waitFor("BASE", kStartMs * 2);
    if (ok) {
        console.baseMb = console.residentMb();
        bare.baseMb = bare.residentMb();
    }
    // The arms take turns, the first alternating, so that neither always meets a warmer machine.
    for (int batch = 0; ok && batch < kBatches; ++batch) {
        Arm& first = batch % 2 == 0 ? console : bare;
        Arm& second = batch % 2 == 0 ? bare : console;
        ok = runArmBatch(first) && runArmBatch(second);
    }
    ok = ok && console.command("settle", kWindowMs) && bare.command("settle", kWindowMs);
    if (ok) {
        console.afterMb = console.residentMb();
        bare.afterMb = bare.residentMb();
    }
    backend.kill();
    backend.waitForFinished(10000);
    if (!ok) {
        std::printf("RESULT error=run_failed\n");
        return 1;
    }

    using BenchStats::median;
    BenchStats::print("console: window.open to pop-up loaded", console.open, "ms");
    BenchStats::print("bare:    window.open to pop-up loaded", bare.open, "ms");
    BenchStats::print("console: close() to window deleted", console.close, "ms");
    BenchStats::print("bare:    close() to window deleted", bare.close, "ms");
    std::vector<double> ratios;
    for (size_t i = 0; i < console.batchWindow.size(); ++i)
        ratios.push_back(console.batchWindow[i] / bare.batchWindow[i]);
    BenchStats::print("per-batch ratio console/bare, window open+close", ratios, "");
    std::printf("resident memory of the process tree: console %.0f MB -> %.0f MB, bare %.0f MB -> %.0f MB "
                "(%d windows each)\n",
        console.baseMb, console.afterMb, bare.baseMb, bare.afterMb, kBatches * kWindowsPerBatch);
    const double openMax = *std::max_element(console.open.begin(), console.open.end());
    const double guardMs = double(SiteWindowNotes::kGuard.count());
    std::printf("the note's guard: %.0f ms, %.0f times the slowest open of the console's windows (%.1f ms)\n", guardMs,
        guardMs / openMax, openMax);
    const double window = median(console.open) + median(console.close);
    const double bareWindow = median(bare.open) + median(bare.close);
    std::printf("RESULT window_ms=%.2f bare_window_ms=%.2f ratio=%.3f ratio_min=%.3f ratio_max=%.3f open_ms=%.2f "
                "bare_open_ms=%.2f close_ms=%.2f bare_close_ms=%.2f after_mb=%.0f bare_after_mb=%.0f "
                "growth_mb=%.1f bare_growth_mb=%.1f after_diff_mb=%.1f windows=%d open_max_ms=%.2f note_guard_ms=%.0f "
                "guard_over_open_max=%.0f wall_s=%.1f\n",
        window, bareWindow, median(ratios), *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()), median(console.open), median(bare.open),
        median(console.close), median(bare.close), console.afterMb, bare.afterMb, console.afterMb - console.baseMb,
        bare.afterMb - bare.baseMb, console.afterMb - bare.afterMb, kBatches * kWindowsPerBatch, openMax, guardMs,
        guardMs / openMax, double(wall.elapsed()) / 1000.0);
    return 0;
}
