// The stand-in console site in a real Qt WebEngine page: its page script answers commands raised as the
// channel's DOM events, its action pages use the browser features they are named after, and its home
// page reports its own marks when the back end records them.
#include "channel/frontendchannelvocabulary.h"
#include "devbackendfixture.h"

#include "support/processrunner.h"
#include "support/testmain.h"
#include "webconsole/firstpaints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace DomEvent = FrontendChannelVocabulary::DomEvent;

namespace {

// Only a guard against a hang: every wait ends as soon as its state is there.
const int WaitMs = TestSupport::scaledTimeout(30000);

// A page that records what the site asks of the browser and answers script dialogs.
class RecordingPage : public QWebEnginePage
{
public:
    explicit RecordingPage(QObject* parent = nullptr)
        : QWebEnginePage(parent)
    {
        // The request is recorded and then denied, so the page's media call ends with
        // NotAllowedError, the title expected by the audio and video rows. Left undecided, the
        // page would go on waiting.
        connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
            features.append(feature);
            setFeaturePermission(origin, feature, PermissionDeniedByUser);
        });
        // The request must be accepted for the page to enter full screen; recording alone would
        // leave it waiting. The parameter is a copy because accept changes the request.
        connect(this, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
            fullScreenRequests.append(request.toggleOn());
            request.accept();
        });
    }

    QList<WebWindowType> windows;
    QList<Feature> features;
    // True for a request to enter full screen, false for one to leave it.
    QList<bool> fullScreenRequests;
    QStringList dialogs;

    // Needed because most cases share one page: without it the windows and dialogs of an earlier
    // row would be counted in the next.
    void clearRecords()
    {
        windows.clear();
        features.clear();
        fullScreenRequests.clear();
        dialogs.clear();
    }

protected:
    QWebEnginePage* createWindow(WebWindowType type) override
    {
        // The new page belongs to this one and has no view, so nothing appears on screen.
        // Returning a page is what lets the site's window.open succeed.
        windows.append(type);
        return new QWebEnginePage(this);
    }
    // Replaces the default message box, which would wait for a user and block the test.
    void javaScriptAlert(const QUrl&, const QString& message) override { dialogs.append(message); }
    bool javaScriptConfirm(const QUrl&, const QString& message) override
    {
        dialogs.append(message);
        // True stands for the OK button and leads to the title "result:confirmed".
        return true;
    }
};

// Makes the asynchronous script call synchronous by running the event loop until the callback has
// come. If the time runs out it warns and returns an invalid QVariant, which callers read as an
// empty string or false.
QVariant runJs(QWebEnginePage& page, const QString& script)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, WaitMs))
        qWarning("script did not finish: %s", qPrintable(script));
    return result;
}

bool load(QWebEnginePage& page, const QUrl& url)
{
    // The spy is set up before the load starts so that the signal cannot be missed. A load that
    // finishes with ok = false counts as a failure, just like one that does not finish.
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.load(url);
    return QTest::qWaitFor([&] { return !finished.isEmpty(); }, WaitMs) && finished.first().first().toBool();
}

// Records every event the page raises for the native side, as {kind, detail}.
void recordEvents(QWebEnginePage& page)
{
    // The list lives in the document, so this has to be called again after each load, and before
    // the commands whose answers are wanted.
    runJs(page,
        QStringLiteral("window.__seen = [];"
                       "window.addEventListener('%1', e => window.__seen.push({kind: 'frame', detail: e.detail}));"
                       "window.addEventListener('%2', e => window.__seen.push({kind: 'app', detail: e.detail}));")
            .arg(DomEvent::FrameEvent, DomEvent::AppEvent));
}

QJsonArray seenEvents(QWebEnginePage& page)
{
    // Passing the list as JSON text keeps nested objects, numbers and booleans as they are,
    // without the conversions of a QVariant result.
    return QJsonDocument::fromJson(runJs(page, QStringLiteral("JSON.stringify(window.__seen)")).toString().toUtf8())
        .array();
}

void sendCommand(QWebEnginePage& page, const QString& kind, const QJsonObject& command)
{
    // Compact JSON is also a valid JavaScript object literal, so the command goes into the script
    // as it stands. Both values are filled in by one arg call, so a percent sign in the command is
    // not taken for a place marker.
    runJs(page,
        QStringLiteral("window.dispatchEvent(new CustomEvent('%1', {detail: %2}));")
            .arg(kind == QLatin1String("frame") ? DomEvent::FrameCommand : DomEvent::AppCommand,
                QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact))));
}

// Sends a ping last and waits for its pong: every answer to the commands before it has arrived by then.
QJsonArray eventsUntilPong(QWebEnginePage& page)
{
    sendCommand(page, QStringLiteral("frame"), { { QStringLiteral("type"), QStringLiteral("ping") } });
    QJsonArray events;
    const bool answered = QTest::qWaitFor(
        [&] {
            // Reads the whole list again on each round, so the last round holds the earlier
            // answers and the pong together.
            events = seenEvents(page);
            return !events.isEmpty()
                && events.last()[QStringLiteral("detail")][QStringLiteral("type")] == QStringLiteral("pong");
        },
        WaitMs);
    // The placeholder makes a timeout visible: it fails the cases that expect no events and
    // appears in the printed list of the others.
    if (!answered)
        return QJsonArray { QStringLiteral("no pong") };
    // Removes the pong from this copy only. The list in the page keeps it, which
    // logoutPageSignsOutOnceConnected relies on.
    events.removeLast();
    return events;
}

// Objects: every expected member present and matching; anything else: equal.
bool matches(const QJsonValue& actual, const QJsonValue& expected)
{
    // Arrays, strings, numbers and booleans have to be equal as a whole; only objects may carry
    // extra members. So {"type": "available-apps"} matches an answer that also lists the apps.
    if (!expected.isObject())
        return actual == expected;
    const QJsonObject expectedObject = expected.toObject();
    for (auto it = expectedObject.begin(); it != expectedObject.end(); ++it) {
        if (!matches(actual.toObject().value(it.key()), it.value()))
            return false;
    }
    // Matters for an expected {}: the loop has nothing to check then, and this line still refuses
    // a string or a missing value. Any object passes.
    return actual.isObject();
}

QJsonArray parseArray(QString json, const QString& origin)
{
    json.replace(QStringLiteral("%ORIGIN%"), origin);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Broken JSON here is a mistake in the test data and not a result, so the run is stopped at
    // once.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", qPrintable(json));
    return document.array();
}

// The marks the back end kept, as "name:signedIn" in the order they arrived.
QStringList pageMarks(const TestSupport::DevBackendFixture& backend)
{
    QNetworkAccessManager network;
    // The reply is declared after the manager and is therefore destroyed before it.
    std::unique_ptr<QNetworkReply> reply(
        network.get(QNetworkRequest(backend.urlOnHost(QStringLiteral("127.0.0.1"), QStringLiteral("/standin/marks")))));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, WaitMs))
        return { QStringLiteral("no answer") };
    QStringList marks;
    for (const QJsonValue& mark : QJsonDocument::fromJson(reply->readAll())[QStringLiteral("marks")].toArray())
        marks << mark[QStringLiteral("name")].toString() + (mark[QStringLiteral("signedIn")].toBool() ? ":1" : ":0");
    return marks;
}

} // namespace

// A typical case loads a page, calls recordEvents, sends commands and compares what
// eventsUntilPong returns. The shared page saves time, but its tab session outlives a load, so
// cases that hand over a token or need a fresh history create a page of their own.
class TestStandinPage : public QObject
{
    Q_OBJECT

private:
    TestSupport::DevBackendFixture m_backend;
    // One page for all cases: a new document per case, without a new renderer process each time.
    std::unique_ptr<RecordingPage> m_page;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_backend.start(), qPrintable(m_backend.process().output()));
        m_page = std::make_unique<RecordingPage>();
    }

    void init() { m_page->clearRecords(); }
    // Destroys the page while the application and the back end are still running.
    void cleanupTestCase() { m_page.reset(); }

    // Each command gets its answer, in order; commands without an answer are recorded all the same.
    void answersCommands_data()
    {
        // The setup is a script run before recording starts. Commands are pairs of kind and
        // detail, and expected lists the resulting events in order, to be compared by matches.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("commands");
        QTest::addColumn<QString>("expected");

        // Announces a session app named S1 through the page's own script object, so that the
        // session rows have something to address.
        const QString session
            = QStringLiteral("__standin.emit('app', {type: 'app-created', app: {id: 'S1', type: 'session'}});");
        QTest::newRow("user info") << QString() << R"([["frame", {"type": "get-user-info"}]])"
                                   << R"([{"kind": "frame", "detail": {"type": "user-info", "userInfo":
                                         {"id": "standin-user", "companyId": "standin-company",
                                          "avatarUrl": "%ORIGIN%/standin/avatar.svg"}}}])";
        // Three commands but two events, because set-theme has no answer of its own. Its effect
        // shows in the second get-theme.
        QTest::newRow("theme follows set-theme")
            << QString()
            << R"([["frame", {"type": "get-theme"}], ["frame", {"type": "set-theme", "theme": "talvern-dark"}],
                   ["frame", {"type": "get-theme"}]])"
            << R"([{"kind": "frame", "detail": {"type": "selected-theme", "theme": "talvern-light"}},
                   {"kind": "frame", "detail": {"type": "selected-theme", "theme": "talvern-dark"}}])";
        QTest::newRow("available apps") << QString() << R"([["app", {"type": "get-available-apps"}]])"
                                        << R"([{"kind": "app", "detail": {"type": "available-apps"}}])";
        // Unlike set-theme, switch-to-app answers with the new active app, so three commands give
        // three events.
        QTest::newRow("active app after switching")
            << QString()
            << R"([["app", {"type": "get-active-app"}], ["app", {"type": "switch-to-app", "app": "helpdesk"}],
                              ["app", {"type": "get-active-app"}]])"
            << R"([{"kind": "app", "detail": {"type": "active-app", "app": {"id": "support", "type": "support"}}},
                   {"kind": "app", "detail": {"type": "active-app", "app": {"id": "helpdesk", "type": "helpdesk"}}},
                   {"kind": "app", "detail": {"type": "active-app", "app": {"id": "helpdesk", "type": "helpdesk"}}}])";
        QTest::newRow("devices metadata names the sessions endpoint")
            << QString() << R"([["app", {"type": "get-metadata", "app": "lit-devices"}]])"
            << R"([{"kind": "app", "detail": {"type": "app-metadata", "app": {"id": "lit-devices", "type": "lit-devices",
                   "options": {"sessionApiEndpoint": "%ORIGIN%/api/sessions"}}}}])";
        QTest::newRow("session properties") << session << R"([["app", {"type": "get-properties", "app": "S1"}]])"
                                            << R"([{"kind": "app", "detail": {"type": "app-properties", "app": "S1",
                                                   "properties": {"sessionState": "Idle"}}}])";
        QTest::newRow("remote-control area")
            << session << R"([["app", {"type": "support-session-get-rc-area-rect", "id": "S1"}]])"
            << R"([{"kind": "app", "detail": {"type": "app-properties-changed", "app": "S1",
                                                    "properties": {"rcAreaRect": {"x": 0, "y": 48, "w": 1280, "h": 720}}}}])";
        // Ending gives two events, the state change and then the removal. The query that follows
        // is still answered, for an app that is gone by then.
        QTest::newRow("ending a session")
            << session << R"([["app", {"type": "support-session-end", "id": "S1"}],
                                                          ["app", {"type": "get-properties", "app": "S1"}]])"
            << R"([{"kind": "app", "detail": {"type": "app-properties-changed", "app": "S1",
                                                  "properties": {"sessionState": "Ended"}}},
                                                 {"kind": "app", "detail": {"type": "app-removed", "app": {"id": "S1", "type": "session"}}},
                                                 {"kind": "app", "detail": {"type": "app-properties", "app": "S1", "properties": {}}}])";
        // An empty event list alone could also mean that the commands were lost. The comparison
        // with __standin.commands in answersCommands shows that they arrived.
        QTest::newRow("commands without an answer")
            << QString()
            << R"([["frame", {"type": "focus-search-field"}], ["app", {"type": "support-session-select-panel", "id": "S1", "panel": "Chat"}]])"
            << R"([])";
    }

    void answersCommands()
    {
        QFETCH(QString, setup);
        QFETCH(QString, commands);
        QFETCH(QString, expected);
        // Without its path the site address is the origin, which is what %ORIGIN% stands for in
        // the rows.
        const QString origin = m_backend.siteUrl().toString(QUrl::RemovePath);

        RecordingPage& page = *m_page;
        QVERIFY(load(page, m_backend.siteUrl()));
        // Runs before recordEvents, so the "app-created" event it raises is not among the events
        // compared.
        if (!setup.isEmpty())
            runJs(page, setup);
        recordEvents(page);
        const QJsonArray sent = parseArray(commands, origin);
        for (const QJsonValue& command : sent)
            sendCommand(page, command[0].toString(), command[1].toObject());
        const QJsonArray events = eventsUntilPong(page);
        const QJsonArray wanted = parseArray(expected, origin);
        // The sizes are compared first, because the loop below indexes both arrays and would not
        // notice surplus events.
        QVERIFY2(events.size() == wanted.size(), QJsonDocument(events).toJson().constData());
        for (qsizetype i = 0; i < wanted.size(); ++i)
            QVERIFY2(matches(events[i], wanted[i]), QJsonDocument(events[i].toObject()).toJson().constData());

        // The page keeps its own list of received commands. Comparing it whole, and not through
        // matches, shows that each detail came through unchanged and in order.
        const QJsonArray recorded = QJsonDocument::fromJson(
            runJs(page, QStringLiteral("JSON.stringify(__standin.commands)")).toString().toUtf8())
                                        .array();
        QCOMPARE(recorded.size(), sent.size() + 1); // and the closing ping
        for (qsizetype i = 0; i < sent.size(); ++i)
            QCOMPARE(recorded[i].toObject(), sent[i][1].toObject());
    }

    // A token handed to the home page is the page's token for the rest of the tab's session; without one
    // the page answers with a token in the three-part shape whose claims the console reads.
    void answersAccessToken()
    {
        RecordingPage page; // a tab of its own: the handed-over token lasts for the tab's session
        QVERIFY(load(page, m_backend.siteUrl()));
        recordEvents(page);
        sendCommand(page, QStringLiteral("frame"), { { QStringLiteral("type"), QStringLiteral("get-access-token") } });
        QJsonArray events = eventsUntilPong(page);
        QCOMPARE(events.size(), 1);
        const QStringList parts
            = events[0][QStringLiteral("detail")][QStringLiteral("token")].toString().split(QLatin1Char('.'));
        QCOMPARE(parts.size(), 3);
        // The claims are the middle part of the token, encoded as base64url.
        const QJsonObject claims
            = QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding))
                  .object();
        QCOMPARE(claims.value(QStringLiteral("sub")).toString(), QStringLiteral("standin-user"));

        // The token is handed over in the address of the home page, but asked for on another page
        // whose address does not carry it. That the answer is still "handed-over" shows that the
        // tab has kept it.
        QVERIFY(load(page, m_backend.siteUrl(QStringLiteral("/?vrm-token=handed-over"))));
        QVERIFY(load(page, m_backend.siteUrl(QStringLiteral("/editor"))));
        recordEvents(page);
        sendCommand(page, QStringLiteral("frame"), { { QStringLiteral("type"), QStringLiteral("get-access-token") } });
        events = eventsUntilPong(page);
        QCOMPARE(events.size(), 1);
        QCOMPARE(
            events[0][QStringLiteral("detail")][QStringLiteral("token")].toString(), QStringLiteral("handed-over"));
    }

    // The sign-out page raises "logout" once the native channel is there, not before.
    void logoutPageSignsOutOnceConnected()
    {
        RecordingPage& page = *m_page;
        QVERIFY(load(page, m_backend.siteUrl(QStringLiteral("/oauth/logout"))));
        recordEvents(page);
        // At this point there is no native object in the page, so the ping must be answered by
        // nothing but its pong. This is the "not before" half of the case.
        QVERIFY(eventsUntilPong(page).isEmpty());
        // Sets up the object the page looks for as its sign that the native channel is there.
        runJs(page, QStringLiteral("window.nativeZeruvev = {channel: {}};"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QJsonArray events = seenEvents(page);
                // The page's list still holds the pong from the check above at index 0, so the
                // logout must be the second event, at index 1.
                return events.size() == 2
                    && matches(events[1],
                        QJsonObject { { QStringLiteral("kind"), QStringLiteral("frame") },
                            { QStringLiteral("detail"),
                                QJsonObject { { QStringLiteral("type"), QStringLiteral("logout") } } } });
            },
            WaitMs));
    }

    // The sign-out page is the Site signed out: asked for the user or a token it answers nothing, and
    // the token the tab was handed ends with it.
    void logoutPageHasNoUserAndNoToken()
    {
        RecordingPage page; // a tab of its own: the handed-over token lasts for the tab's session
        QVERIFY(load(page, m_backend.siteUrl(QStringLiteral("/?vrm-token=handed-over"))));
        QVERIFY(load(page, m_backend.siteUrl(QStringLiteral("/oauth/logout"))));
        recordEvents(page);
        for (const char* type : { "get-user-info", "get-access-token" })
            sendCommand(page, QStringLiteral("frame"), { { QStringLiteral("type"), QLatin1String(type) } });
        // The pong has arrived, so the page does handle commands, and the missing answers are its
        // decision and not a delay.
        const QJsonArray answered = eventsUntilPong(page);
        QVERIFY2(answered.isEmpty(), QJsonDocument(answered).toJson().constData());

        // Returns to an ordinary page in the same tab. It answers with a token again, but no
        // longer with the one handed over before the sign-out.
        QVERIFY(load(page, m_backend.siteUrl(QStringLiteral("/editor"))));
        recordEvents(page);
        sendCommand(page, QStringLiteral("frame"), { { QStringLiteral("type"), QStringLiteral("get-access-token") } });
        const QJsonArray events = eventsUntilPong(page);
        QCOMPARE(events.size(), 1);
        QVERIFY(
            events[0][QStringLiteral("detail")][QStringLiteral("token")].toString() != QStringLiteral("handed-over"));
    }

    // With the back end recording marks, the home page reports its first paint, and its channel as the
    // integration sets it up, each saying whether it is the signed-in home page.
    void homePageReportsMarks()
    {
        // A back end of its own, because recording is switched on when it starts, and because the
        // exact counts below need a list that begins empty.
        TestSupport::DevBackendFixture backend;
        QVERIFY2(backend.start({ QStringLiteral("--record-marks") }), qPrintable(backend.process().output()));
        QWebEngineView view;
        view.resize(640, 480);
        view.show();
        // The first mark reports a paint, so the page needs a view that is really shown on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&view, WaitMs));

        QVERIFY(load(*view.page(), backend.siteUrl(QStringLiteral("/?vrm-token=handed-over"))));
        QStringList marks;
        // The condition also stores the marks it fetched, so the checks that follow use the list
        // that ended the wait. Each round is a new request to the back end.
        QVERIFY2(QTest::qWaitFor([&] { return !(marks = pageMarks(backend)).isEmpty(); }, WaitMs), "no paint reported");
        QCOMPARE(marks, QStringList { QStringLiteral("painted:1") });
        // The integration's two steps: the object first, its channel once the socket is up.
        runJs(*view.page(), QStringLiteral("window.nativeZeruvev = {}; window.nativeZeruvev.channel = {};"));
        // Waits for a count of exactly two, the paint and the connection. The message prints the
        // marks that had come by the time limit.
        QVERIFY2(QTest::qWaitFor([&] { return (marks = pageMarks(backend)).size() == 2; }, WaitMs),
            qPrintable(marks.join(u' ')));
        QCOMPARE(marks.last(), QStringLiteral("connected:1"));
        QVERIFY(runJs(*view.page(), QStringLiteral("window.__standin.connected()")).toBool());

        // The same home page without a token in its address reports ":0". The new document has no
        // native object, so the paint is the one mark it adds and the count goes from 2 to 3.
        QVERIFY(load(*view.page(), backend.siteUrl()));
        QVERIFY2(QTest::qWaitFor([&] { return (marks = pageMarks(backend)).size() == 3; }, WaitMs),
            qPrintable(marks.join(u' ')));
        QCOMPARE(marks.last(), QStringLiteral("painted:0"));
    }

    // Action pages that need no user gesture do their thing right after loading.
    void actionPagesAskTheBrowser_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");

        QTest::newRow("open-tab") << "open-tab"
                                  << "result:opened";
        QTest::newRow("open-dialog") << "open-dialog"
                                     << "result:opened";
        QTest::newRow("alert") << "alert"
                               << "result:alerted";
        QTest::newRow("confirm") << "confirm"
                                 << "result:confirmed";
        // The denial comes from RecordingPage. The three media rows share this title and are told
        // apart by the feature recorded for each.
        QTest::newRow("audio") << "audio"
                               << "result:error:NotAllowedError";
        QTest::newRow("video") << "video"
                               << "result:error:NotAllowedError";
        QTest::newRow("audio-video") << "audio-video"
                                     << "result:error:NotAllowedError";
        // Qt WebEngine 6.4 refuses screen capture without asking the application.
        QTest::newRow("display") << "display"
                                 << "result:error:NotAllowedError";
        QTest::newRow("close") << "close"
                               << "result:closing";
    }

    void actionPagesAskTheBrowser()
    {
        QFETCH(QString, action);
        QFETCH(QString, title);
        // window.close() may close only a tab with a single history entry.
        RecordingPage ownPage;
        RecordingPage& page = action == QLatin1String("close") ? ownPage : *m_page;
        // Connected before the load, since the page may ask to be closed as soon as it runs.
        QSignalSpy closeRequested(&page, &QWebEnginePage::windowCloseRequested);
        QVERIFY(load(page, m_backend.siteUrl(QStringLiteral("/action/") + action)));
        // Waits for any result and not for the expected one, so a wrong result fails at once in
        // the comparison below and shows its title instead of using up the time.
        QVERIFY2(QTest::qWaitFor([&] { return page.title().startsWith(QLatin1String("result:")); }, WaitMs),
            qPrintable(page.title()));
        QCOMPARE(page.title(), title);

        // The title tells what the page saw; these checks tell what the browser side was asked
        // for. The display row has no branch, because its request does not reach the application.
        if (action == QLatin1String("open-tab"))
            QCOMPARE(page.windows, QList { QWebEnginePage::WebBrowserTab });
        else if (action == QLatin1String("open-dialog"))
            QCOMPARE(page.windows, QList { QWebEnginePage::WebDialog });
        else if (action == QLatin1String("alert") || action == QLatin1String("confirm"))
            QCOMPARE(page.dialogs.size(), 1);
        else if (action == QLatin1String("audio"))
            QCOMPARE(page.features, QList { QWebEnginePage::MediaAudioCapture });
        else if (action == QLatin1String("video"))
            QCOMPARE(page.features, QList { QWebEnginePage::MediaVideoCapture });
        else if (action == QLatin1String("audio-video"))
            QCOMPARE(page.features, QList { QWebEnginePage::MediaAudioVideoCapture });
        else if (action == QLatin1String("close"))
            QVERIFY(QTest::qWaitFor([&] { return !closeRequested.isEmpty(); }, WaitMs));
    }

    // Features that need a real click, with the click's modifier keys choosing the kind of window.
    void actionPagesAnswerClicks_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("modifiers");
        // The modifier changes what the browser makes of the click: Shift asks for a new window
        // and Control for a background tab, which are the window types compared at the end of the
        // case.
        QTest::newRow("fullscreen") << "fullscreen" << int(Qt::NoModifier);
        QTest::newRow("open-window") << "open-window" << int(Qt::ShiftModifier);
        QTest::newRow("open-background") << "open-background" << int(Qt::ControlModifier);
    }

    void actionPagesAnswerClicks()
    {
        QFETCH(QString, action);
        QFETCH(int, modifiers);
        QWebEngineView view;
        // The view is the page's parent and deletes it, so the raw pointer stays valid to the end
        // of the case.
        auto* page = new RecordingPage(&view);
        // Full-screen support is off by default in Qt WebEngine, and without it the page's request
        // would not get as far as RecordingPage.
        page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
        view.setPage(page);
        view.resize(640, 480);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, WaitMs));
        QVERIFY(load(*page, m_backend.siteUrl(QStringLiteral("/action/%1?manual").arg(action))));
        // The page is drawn by a child widget that the view names as its focus proxy. Mouse events
        // have to go to that widget, and it may not exist right after loading.
        QVERIFY(QTest::qWaitFor([&] { return view.focusProxy() != nullptr; }, WaitMs));
        // A click before the page's first paint would be dropped.
        QVERIFY(FirstPaints::waitForTopDocument(*page));
        page->clearRecords();
        // The point is the middle of the 640 by 480 view.
        QTest::mouseClick(view.focusProxy(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers), QPoint(320, 240));

        if (action == QLatin1String("fullscreen")) {
            QVERIFY2(QTest::qWaitFor([&] { return page->title() == QLatin1String("result:fullscreen"); }, WaitMs),
                qPrintable(page->title()));
            // Exactly one request, to enter; an additional request to leave would show up as a
            // false in the list.
            QCOMPARE(page->fullScreenRequests, QList { true });
        } else {
            // createWindow is called some time after the click, so its record is waited for before
            // the first entry is read.
            QVERIFY(QTest::qWaitFor([&] { return !page->windows.isEmpty(); }, WaitMs));
            QCOMPARE(page->windows.first(),
                action == QLatin1String("open-window") ? QWebEnginePage::WebBrowserWindow
                                                       : QWebEnginePage::WebBrowserBackgroundTab);
        }
    }
};

HALVARD_WEBENGINE_TEST_MAIN(TestStandinPage)
#include "test_standinpage.moc"
