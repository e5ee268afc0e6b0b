// Pop-up web windows opened and closed by a page of the stand-in console site (tools/devbackend):
// the console's view, whose window.open becomes a WebWindow tracked by the WebWindowRegistry, against
// a bare QWebEngineView opening plain top-level QWebEngineViews for the same calls. Each arm runs in
// its own child process, the arms alternating, so that the resident memory of the whole process tree
// (renderers included) can be taken before the first pop-up and after the last one has gone.
// Per window: from window.open to the pop-up's page loaded, and from the opener's close() to the
// window deleted.
#include "app/appsettings.h"
#include "app/languagecontroller.h"
#include "channel/frontendchannel.h"
#include "channel/sessionmanager.h"
#include "theme/pellartheme.h"
#include "theme/themecontroller.h"
#include "webconsole/webwindow.h"
#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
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

const int kWindows = 50;
const int kRounds = 3;
const char* kOpenScript = "window.__popup = window.open('/editor', '_blank', 'popup,width=480,height=360'); true;";
const char* kCloseScript = "window.__popup.close(); true;";

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Runs the event loop until the condition holds, re-checked whenever `wake` is called.
class Waiter
{
public:
    void wake()
    {
        if (m_condition && m_condition())
            m_loop.quit();
    }
    bool until(std::function<bool()> condition, int timeoutMs)
    {
        if (condition())
            return true;
        m_condition = std::move(condition);
        QTimer::singleShot(timeoutMs, &m_loop, &QEventLoop::quit);
        m_loop.exec();
        const bool met = m_condition();
        m_condition = nullptr;
        return met;
    }

private:
    QEventLoop m_loop;
    std::function<bool()> m_condition;
};

// The pop-up currently open, whichever arm made it.
struct Popup
{
    QPointer<QWidget> window;
    bool loaded = false;

    void watch(QWidget* popupWindow, QWebEngineView* view, Waiter& waiter)
    {
        window = popupWindow;
        loaded = false;
        QObject::connect(view, &QWebEngineView::loadFinished, popupWindow, [this, view, &waiter](bool ok) {
            if (ok && view->url().path() == QLatin1String("/editor")) {
                loaded = true;
                waiter.wake();
            }
        });
        QObject::connect(popupWindow, &QObject::destroyed, [&waiter] { waiter.wake(); });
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

// The console's services, as the console program builds them, over settings in a private folder.
struct ConsoleServices
{
    explicit ConsoleServices(const QUrl& site)
        : settings(dir.filePath(QStringLiteral("settings.ini")))
        , theme(settings)
        , language(&settings)
    {
        settings.site.setValue(site.toString());
        theme.setBaseTheme(pellarBaseTheme);
        theme.addLayer(pellarDarkThemeLayer, ThemeLayerType::Dark);
        sessions = std::make_unique<SessionManager>(QPointer<AppSettings>(&settings));
    }

    QTemporaryDir dir;
    AppSettings settings;
    ThemeController theme;
    LanguageController language;
    QWebEngineProfile profile;
    std::unique_ptr<SessionManager> sessions;
    FrontendChannel channel;
    WebWindowRegistry registry;
};

void waitForParent()
{
    std::fflush(stdout);
    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        std::exit(1);
}

// Child mode: loads the opener page, says BASE and waits; opens and closes the pop-ups, prints the
// figures, says DONE and waits again.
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
    if (!waiter.until([&] { return openerLoaded; }, 60000)) {
        std::fprintf(stderr, "bench_webwindows: the opener page did not load\n");
        return 1;
    }
    // Settling: the opener's own start-up work is not the pop-ups'.
    QTimer::singleShot(1000, [&] { openerLoaded = false; waiter.wake(); });
    waiter.until([&] { return !openerLoaded; }, 5000);
    std::printf("BASE\n");
    waitForParent();

    std::vector<double> openMs, closeMs;
    QElapsedTimer timer;
    for (int i = 0; i < kWindows; ++i) {
        popup.window = nullptr;
        popup.loaded = false;
        timer.start();
        opener->page()->runJavaScript(QString::fromLatin1(kOpenScript));
        if (!waiter.until([&] { return popup.window && popup.loaded; }, 30000)) {
            std::fprintf(stderr, "bench_webwindows: pop-up %d did not load (%s)\n", i, qPrintable(mode));
            return 1;
        }
        openMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (console && services.registry.windows().size() != 1) {
            std::fprintf(stderr, "bench_webwindows: the registry holds %zu windows\n", services.registry.windows().size());
            return 1;
        }
        timer.start();
        opener->page()->runJavaScript(QString::fromLatin1(kCloseScript));
        if (!waiter.until([&] { return popup.window.isNull(); }, 30000)) {
            std::fprintf(stderr, "bench_webwindows: pop-up %d was not deleted (%s)\n", i, qPrintable(mode));
            return 1;
        }
        closeMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    if (console && !services.registry.windows().empty()) {
        std::fprintf(stderr, "bench_webwindows: windows left in the registry\n");
        return 1;
    }
    // The closed pop-ups' pages need a moment to be torn down in the renderer.
    bool settled = false;
    QTimer::singleShot(1000, [&] { settled = true; waiter.wake(); });
    waiter.until([&] { return settled; }, 5000);
    std::printf("TIMES %.3f %.3f\nDONE\n", median(openMs), median(closeMs));
    waitForParent();
    return 0;
}

QList<qint64> processTree(qint64 root)
{
    QMap<qint64, qint64> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, fields.at(1).toLongLong());
    }
    QList<qint64> tree {root};
    for (qsizetype i = 0; i < tree.size(); ++i) {
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            if (it.value() == tree.at(i))
                tree.append(it.key());
        }
    }
    return tree;
}

// Resident memory of every process of the tree, summed, in MB.
double residentMb(qint64 root)
{
    static const QRegularExpression line(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    qint64 kb = 0;
    for (qint64 pid : processTree(root)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (status.open(QIODevice::ReadOnly))
            kb += line.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
    }
    return double(kb) / 1024.0;
}

bool waitForOutput(QProcess& process, QByteArray& output, const QByteArray& word, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!output.contains(word)) {
        if (process.state() == QProcess::NotRunning || timer.elapsed() > timeoutMs)
            return false;
        process.waitForReadyRead(100);
        output += process.readAllStandardOutput();
    }
    return true;
}

struct ArmFigures
{
    std::vector<double> openMs, closeMs, baseMb, afterMb;
};

bool runArm(const QString& mode, const QUrl& site, ArmFigures& figures)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, site.toString()});
    QByteArray output;
    bool ok = waitForOutput(process, output, "BASE", 60000);
    if (ok) {
        figures.baseMb.push_back(residentMb(process.processId()));
        process.write("go\n");
        ok = waitForOutput(process, output, "DONE", 600000);
    }
    if (ok) {
        figures.afterMb.push_back(residentMb(process.processId()));
        static const QRegularExpression times(QStringLiteral("TIMES ([0-9.]+) ([0-9.]+)"));
        const QRegularExpressionMatch match = times.match(QString::fromLatin1(output));
        figures.openMs.push_back(match.captured(1).toDouble());
        figures.closeMs.push_back(match.captured(2).toDouble());
        process.write("quit\n");
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    if (!ok)
        std::fprintf(stderr, "bench_webwindows: the %s run failed\n", qPrintable(mode));
    return ok;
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
    backend.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    backend.start(QStringLiteral(HALVARD_DEVBACKEND), {});
    QByteArray firstLine;
    if (!waitForOutput(backend, firstLine, "\n", 20000)) {
        std::fprintf(stderr, "bench_webwindows: devbackend did not start\n");
        return 1;
    }
    const QUrl address(QString::fromUtf8(firstLine.left(firstLine.indexOf('\n'))));
    const QUrl site(QStringLiteral("http://site.localhost:%1/").arg(address.port()));

    ArmFigures console, bare;
    bool ok = true;
    for (int round = 0; ok && round < kRounds; ++round) {
        // Which arm goes first alternates, so that neither always meets a warmer system.
        const bool consoleFirst = round % 2 == 0;
        ok = runArm(consoleFirst ? QStringLiteral("console") : QStringLiteral("bare"), site, consoleFirst ? console : bare)
            && runArm(consoleFirst ? QStringLiteral("bare") : QStringLiteral("console"), site, consoleFirst ? bare : console);
    }
    backend.kill();
    backend.waitForFinished(10000);
    if (!ok)
        return 1;

    auto report = [](const char* name, const ArmFigures& f) {
        std::printf("%-34s open median %8.2f ms, close median %7.2f ms; RSS of the tree before %6.0f MB, after %6.0f MB "
                    "(%d windows x %d runs)\n",
            name, median(f.openMs), median(f.closeMs), median(f.baseMb), median(f.afterMb), kWindows, int(f.openMs.size()));
    };
    report("console (WebWindow via registry):", console);
    report("bare QWebEngineView pop-ups:", bare);
    const double consoleWindow = median(console.openMs) + median(console.closeMs);
    const double bareWindow = median(bare.openMs) + median(bare.closeMs);
    std::vector<double> consoleGrowth, bareGrowth;
    for (size_t i = 0; i < console.baseMb.size(); ++i)
        consoleGrowth.push_back(console.afterMb[i] - console.baseMb[i]);
    for (size_t i = 0; i < bare.baseMb.size(); ++i)
        bareGrowth.push_back(bare.afterMb[i] - bare.baseMb[i]);
    std::printf("RESULT window_ms=%.2f bare_window_ms=%.2f window_ratio=%.3f open_ms=%.2f bare_open_ms=%.2f "
                "close_ms=%.2f bare_close_ms=%.2f after_mb=%.0f bare_after_mb=%.0f growth_mb=%.1f bare_growth_mb=%.1f\n",
        consoleWindow, bareWindow, bareWindow > 0 ? consoleWindow / bareWindow : 0, median(console.openMs),
        median(bare.openMs), median(console.closeMs), median(bare.closeMs), median(console.afterMb),
        median(bare.afterMb), median(consoleGrowth), median(bareGrowth));
    return 0;
}
