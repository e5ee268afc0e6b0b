// Round trip page -> native -> page through the loopback WebSocket and the web channel, in the console
// view loaded from the stand-in site: the page raises "request-update-access-token", the native side
// answers with the "update-access-token" command, and the page times the gap. The baseline is a bare
// web channel echo object reached over a second socket from the same page with the same payload.
// Rounds of both alternate in one run.
#include "app/appsettings.h"
#include "app/languagecontroller.h"
#include "channel/frontendchannel.h"
#include "channel/frontendchannelapiv2.h"
#include "channel/sessionmanager.h"
#include "theme/pellartheme.h"
#include "theme/themecontroller.h"
#include "webconsole/webzeruvevview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebChannel>
#include <QWebEngineProfile>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// Ten rounds of 50 trips give 500 samples for each of the two paths.
constexpr int Rounds = 10;
constexpr int TripsPerRound = 50;

// The page calls the slot through the web channel and receives the signal back, with no work in
// between. Q_OBJECT in a source file is what makes the moc include at the end necessary.
class Echo : public QObject
{
    Q_OBJECT

public slots:
    void echo(const QJsonObject& payload) { emit echoed(payload); }

signals:
    void echoed(const QJsonObject& payload);
};

// Page-side drivers: each runs n round trips and leaves the gaps in window.__benchTimes.
QString pageScript()
{
    // Both drivers send the next request only after the previous answer, so one trip is under way
    // at a time. The result stays null until the last trip, which lets times() recognise the end
    // by the array.
    return QString::fromUtf8(R"(
window.__benchChannel = function (n) {
    window.__benchTimes = null;
    const times = [];
    let start = 0;
    const send = function () {
        start = performance.now();
        window.dispatchEvent(new CustomEvent("talvern-frame-integration-event",
            { detail: { type: "request-update-access-token" } }));
    };
    const onCommand = function (event) {
        if (event.detail.type !== "update-access-token")
            return;
        times.push(performance.now() - start);
        if (times.length < n) { send(); return; }
        window.removeEventListener("talvern-frame-integration-command", onCommand);
        window.__benchTimes = times;
    };
    window.addEventListener("talvern-frame-integration-command", onCommand);
    send();
};
window.__benchEchoSetup = function (port, connectionId) {
    const socket = new WebSocket("ws://127.0.0.1:" + port);
    socket.onopen = function () {
        socket.send(JSON.stringify({ connectionId: connectionId }));
        new QWebChannel(socket, function (channel) { window.__benchEcho = channel.objects.echo; });
    };
};
window.__benchEchoRun = function (n) {
    window.__benchTimes = null;
    const echo = window.__benchEcho;
    const times = [];
    let start = 0;
    const send = function () {
        start = performance.now();
        echo.echo({ type: "request-update-access-token" });
    };
    const onEcho = function () {
        times.push(performance.now() - start);
        if (times.length < n) { send(); return; }
        echo.echoed.disconnect(onEcho);
        window.__benchTimes = times;
    };
    echo.echoed.connect(onEcho);
    send();
};
true;
)");
}

// Makes the asynchronous runJavaScript() blocking by processing events until its callback has
// fired. After 60 seconds it gives up and returns an invalid QVariant, which reads as false or as
// an empty list.
QVariant run(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return result;
}

// Polls until the script yields a true value. The 60 second limit is tested between polls, so a
// poll that hangs can add its own limit to it.
bool waitFor(QWebEnginePage* page, const QString& script)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        if (run(page, script).toBool())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
}

// The start script sets the result to null before it returns, and run() waits for that, so the
// poll cannot pick up the array of the previous round. A timeout gives an empty list.
QList<double> times(QWebEnginePage* page, const QString& start)
{
    run(page, start);
    if (!waitFor(page, QStringLiteral("Array.isArray(window.__benchTimes)")))
        return {};
    QList<double> result;
    for (const QVariant& value : run(page, QStringLiteral("window.__benchTimes")).toList())
        result.append(value.toDouble());
    return result;
}

// Takes the sample at the rounded-down position, without interpolation. With 500 values, 0.5 * 499
// = 249.5 gives index 249 and 0.99 * 499 = 494.01 gives index 494. The list is a copy, so sorting
// leaves the caller's order alone.
double percentile(QList<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(qsizetype(fraction * double(values.size() - 1)));
}

} // namespace

int main(int argc, char** argv)
{
    // A platform chosen through the environment is kept; offscreen is used only when there is
    // neither that nor a display. It must be set before QApplication reads it.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0) // the web engine's sandbox refuses root; this is a measuring tool, not the program
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt requires this attribute to be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\njs=false"));

    QProcess backend;
    backend.start(QStringLiteral(HALVARD_DEVBACKEND), {});
    // The backend's first output line carries its address, so waiting for output also waits until
    // the port is known.
    if (!backend.waitForReadyRead(20000)) {
        std::fprintf(stderr, "devbackend did not start\n");
        return 1;
    }
    const QString address = QString::fromUtf8(backend.readLine()).trimmed();
    const QString port = address.section(QLatin1Char(':'), -1);
    const QUrl site(QStringLiteral("http://site.localhost:%1/").arg(port));

    // Keeps the settings file out of the user's own folders; the directory is removed when main()
    // returns.
    QTemporaryDir dir;
    AppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    settings.site.setValue(site.toString());
    ThemeController theme(settings);
    LanguageController language(&settings);
    // Declared before the view so that it is destroyed after it; a web engine profile must outlive
    // its pages.
    QWebEngineProfile profile;

    SessionManager sessions(&settings);
    FrontendChannel channel;
    const QString connectionId = sessions.createWebChannel(&channel);
    FrontendChannelApiV2* api = channel.apiV2();
    // Answers each request at once with a fixed token, so the measured gap holds no token lookup.
    QObject::connect(api, &FrontendChannelApiV2::updateAccessTokenRequested, api,
        [api] { api->updateAccessToken(QStringLiteral("bench-token")); });
    Echo echo;
    QWebChannel echoChannel;
    echoChannel.registerObject(QStringLiteral("echo"), &echo);
    // The echo channel shares the server's port but has its own connection id, which the page
    // sends as its first message on the second socket.
    const QString echoId = sessions.registerWebChannel(&echoChannel);

    WebZeruvevView view(
        WebZeruvevView::IntegrationSettings { true, sessions.serverPort(), connectionId, WebZeruvevPage::Master },
        &profile, &settings, nullptr, &language, &theme, nullptr, nullptr, nullptr);
    bool connected = false;
    // Connected before load(), so that the signal cannot be missed.
    QObject::connect(api, &FrontendChannelApiV2::connectionEstablished, [&] { connected = true; });
    view.load(site);
    QElapsedTimer timer;
    timer.start();
    while (!connected && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QWebEnginePage* page = view.page();
    // Injected only after the wait, because a page load discards functions set on the previous
    // window object.
    run(page, pageScript());
    run(page, QStringLiteral("window.__benchEchoSetup(%1, '%2'); true;").arg(sessions.serverPort()).arg(echoId));
    if (!connected || !waitFor(page, QStringLiteral("!!window.__benchEcho"))) {
        std::fprintf(stderr, "the page did not connect\n");
        return 1;
    }

    // Alternating spreads slow changes in machine load over both paths instead of charging them to
    // one.
    QList<double> channelTimes;
    QList<double> echoTimes;
    for (int round = 0; round < Rounds; ++round) {
        channelTimes += times(page, QStringLiteral("window.__benchChannel(%1); true;").arg(TripsPerRound));
        echoTimes += times(page, QStringLiteral("window.__benchEchoRun(%1); true;").arg(TripsPerRound));
    }
    // Done before the check below, so the backend is stopped on the failing return as well.
    backend.kill();
    backend.waitForFinished(5000);
    // A timed-out round adds no samples, so one lost round leaves 450 instead of 500. Such a run
    // prints no figures, as the two paths would no longer be compared on equal terms.
    if (channelTimes.size() != Rounds * TripsPerRound || echoTimes.size() != Rounds * TripsPerRound) {
        std::fprintf(stderr, "incomplete: %lld channel and %lld echo trips\n", qlonglong(channelTimes.size()),
            qlonglong(echoTimes.size()));
        return 1;
    }

    std::printf("round trip page -> native -> page, %d trips each, alternating rounds of %d\n",
        int(channelTimes.size()), TripsPerRound);
    std::printf("  console channel: median %.3f ms, p99 %.3f ms\n", percentile(channelTimes, 0.5),
        percentile(channelTimes, 0.99));
    std::printf(
        "  bare echo:       median %.3f ms, p99 %.3f ms\n", percentile(echoTimes, 0.5), percentile(echoTimes, 0.99));
    // The same figures once more, on a single line of key=value pairs.
    std::printf("RESULT channel_median_ms=%.3f channel_p99_ms=%.3f echo_median_ms=%.3f echo_p99_ms=%.3f\n",
        percentile(channelTimes, 0.5), percentile(channelTimes, 0.99), percentile(echoTimes, 0.5),
        percentile(echoTimes, 0.99));
    return 0;
}

#include "bench_channelroundtrip.moc"
