/*
 * Calls command slots of FrontendChannelApiV2 directly, without a page, and checks what each call
 * leaves behind: a JSON command on one of two signals, and a debug line. Data functions store each
 * call as a std::function in a table row, and the matching test runs it on a fresh Api. Signal
 * spies and a log capture check the raw output, while a RecordSink shows the record that the log
 * line turns into. Spies, capture and sink have to exist before the call, since the tests read
 * their contents straight after it.
 */
#include "channel/frontendchannelapiv2.h"
#include "core/logging.h"

#include "support/logcapture.h"
#include "support/recordsink.h"
#include "support/testmain.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <functional>

using Api = FrontendChannelApiV2;
using Call = std::function<void(Api&)>;
// Test table columns travel through Qt's metatype system, which has to know the function type
// before addColumn and QFETCH can use it. The macro belongs at global scope, so it stays outside
// the unnamed namespace below.
Q_DECLARE_METATYPE(Call)

namespace {

// Expected commands are compared as parsed objects, so neither key order nor spacing in the
// literals matters.
QJsonObject json(const QByteArray& text)
{
    // Text that does not parse gives an empty object, so a typo in an expected command shows up as
    // a mismatch with the command sent.
    return QJsonDocument::fromJson(text).object();
}

// Prefix of the lines logged by commands that name a session; arg() fills in the id. With "S1" it
// reads SessionId=S1 followed by an empty SupportType, and the message text comes straight after
// it.
const QString Context = QStringLiteral("<meta>SessionId=%1</meta><meta>SupportType=</meta>");

using TestSupport::RecordSink;

// The commands that name a session, each with the session it is given.
using SessionCommand = std::function<void(Api&, const QString&)>;
// Both record tests below build rows from this list, so a session command added here is checked
// for forged text and for its SessionId member alike.
QList<std::pair<const char*, SessionCommand>> sessionCommands()
{
    return {
        { "getRcAreaRect", [](Api& a, const QString& s) { a.getRcAreaRect(s); } },
        { "requestSessionClose", [](Api& a, const QString& s) { a.requestSessionClose(s); } },
        { "triggerSessionAction",
            [](Api& a, const QString& s) { a.triggerSessionAction(s, Api::SessionAction::ZoomIn); } },
        { "triggerSelectPanel", [](Api& a, const QString& s) { a.triggerSelectPanel(s, Api::SelectPanel::Notes); } },
    };
}

} // namespace

// Qt Test runs each test slot once per row of the slot with the same name plus "_data". Every test
// makes its own Api, so rows share no state and can run singly or in any order.
class TestFrontendChannelCommands : public QObject
{
    Q_OBJECT

private slots:
    // Each command slot: the one JSON object the page receives, on which signal, and its debug line.
    void commandIsSent_data()
    {
        QTest::addColumn<Call>("call");
        // "frame" or "app" picks the signal that must fire; an empty text means that neither may.
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QByteArray>("command");
        // The whole message, context prefix included. An empty text means that the command must
        // log nothing.
        QTest::addColumn<QString>("logLine");

        // The lambda is wrapped in Call and the JSON in QByteArray because a streamed value must
        // have exactly its column's type; a bare literal is taken as QString, which suits the
        // other two columns.
        QTest::newRow("focusSearchField") << Call([](Api& a) { a.focusSearchField(); }) << "frame"
                                          << QByteArray(R"({"type":"focus-search-field"})") << "focusSearchField";
        QTest::newRow("getAccessToken") << Call([](Api& a) { a.getAccessToken(); }) << "frame"
                                        << QByteArray(R"({"type":"get-access-token"})") << "getAccessToken";
        QTest::newRow("getSelectedTheme") << Call([](Api& a) { a.getSelectedTheme(); }) << "frame"
                                          << QByteArray(R"({"type":"get-theme"})") << "getSelectedTheme";
        QTest::newRow("getUserInfo") << Call([](Api& a) { a.getUserInfo(); }) << "frame"
                                     << QByteArray(R"({"type":"get-user-info"})") << "getUserInfo";
        QTest::newRow("ping") << Call([](Api& a) { a.ping(); }) << "frame" << QByteArray(R"({"type":"ping"})")
                              << "ping";
        // The flag is sent as a theme name, not as a boolean, while the log line keeps the
        // boolean.
        QTest::newRow("dark on") << Call([](Api& a) { a.setDarkModeEnabled(true); }) << "frame"
                                 << QByteArray(R"({"type":"set-theme","theme":"talvern-dark"})")
                                 << "setDarkModeEnabled: enabled=true";
        QTest::newRow("dark off") << Call([](Api& a) { a.setDarkModeEnabled(false); }) << "frame"
                                  << QByteArray(R"({"type":"set-theme","theme":"talvern-light"})")
                                  << "setDarkModeEnabled: enabled=false";
        // Without properties the command still carries the key, as an empty array.
        QTest::newRow("trackEvent name alone")
            << Call([](Api& a) { a.trackEvent("Opened"); }) << "frame"
            << QByteArray(R"({"type":"event-tracked","exposed":true,"name":"Opened","properties":[]})")
            << R"(trackEvent: eventName="Opened", properties=QList())";
        QTest::newRow("trackEvent with properties")
            << Call([](Api& a) {
                   a.trackEvent("Opened", { "a", "b c" });
               })
            << "frame"
            << QByteArray(R"({"type":"event-tracked","exposed":true,"name":"Opened","properties":["a","b c"]})")
            << R"(trackEvent: eventName="Opened", properties=QList("a", "b c"))";
        // The expected line is the bare slot name: the token goes to the page but must not appear
        // in the log.
        QTest::newRow("updateAccessToken")
            << Call([](Api& a) { a.updateAccessToken("tok.en.value"); }) << "frame"
            << QByteArray(R"({"type":"update-access-token","token":"tok.en.value"})") << "updateAccessToken";
        // An empty token is still sent, unlike an empty session id, which suppresses the command.
        QTest::newRow("updateAccessToken empty")
            << Call([](Api& a) { a.updateAccessToken(""); }) << "frame"
            << QByteArray(R"({"type":"update-access-token","token":""})") << "updateAccessToken";

        QTest::newRow("getActiveApp") << Call([](Api& a) { a.getActiveApp(); }) << "app"
                                      << QByteArray(R"({"type":"get-active-app"})") << "getActiveApp";
        QTest::newRow("getAvailableApps") << Call([](Api& a) { a.getAvailableApps(); }) << "app"
                                          << QByteArray(R"({"type":"get-available-apps"})") << "getAvailableApps";
        QTest::newRow("getAppMetaData") << Call([](Api& a) { a.getAppMetaData("A1"); }) << "app"
                                        << QByteArray(R"({"type":"get-metadata","app":"A1"})") << "getAppMetaData";
        QTest::newRow("getAppProperties empty app")
            << Call([](Api& a) { a.getAppProperties(""); }) << "app"
            << QByteArray(R"({"type":"get-properties","app":""})") << "getAppProperties";
        QTest::newRow("switchApp") << Call([](Api& a) { a.switchApp("S1"); }) << "app"
                                   << QByteArray(R"({"type":"switch-to-app","app":"S1"})") << R"(switchApp: app="S1")";
        QTest::newRow("getRcAreaRect") << Call([](Api& a) { a.getRcAreaRect("S1"); }) << "app"
                                       << QByteArray(R"({"type":"support-session-get-rc-area-rect","id":"S1"})")
                                       << Context.arg("S1") + "getRcAreaRect: sessionId=S1";
        QTest::newRow("requestSessionClose") << Call([](Api& a) { a.requestSessionClose("S1"); }) << "app"
                                             << QByteArray(R"({"type":"support-session-end","id":"S1"})")
                                             << Context.arg("S1") + "requestSessionClose: sessionId=S1";
        QTest::newRow("triggerSessionAction ZoomIn")
            << Call([](Api& a) { a.triggerSessionAction("S1", Api::SessionAction::ZoomIn); }) << "app"
            << QByteArray(R"({"type":"support-session-trigger-toolbar-action","id":"S1","action":"ZoomIn"})")
            << Context.arg("S1") + "triggerSessionAction: sessionId=S1, action=ZoomIn";
        // An action value without a name does not stop the command: it goes out with an empty
        // action, and the log line ends after "action=".
        QTest::newRow("triggerSessionAction out of table")
            << Call([](Api& a) { a.triggerSessionAction("S1", Api::SessionAction(16)); }) << "app"
            << QByteArray(R"({"type":"support-session-trigger-toolbar-action","id":"S1","action":""})")
            << Context.arg("S1") + "triggerSessionAction: sessionId=S1, action=";
        QTest::newRow("triggerSelectPanel Notes")
            << Call([](Api& a) { a.triggerSelectPanel("S1", Api::SelectPanel::Notes); }) << "app"
            << QByteArray(R"({"type":"support-session-select-panel","id":"S1","panel":"Notes"})")
            << Context.arg("S1") + "triggerSelectPanel: sessionId=S1, panel=Notes";
        // The lowest int is written as a subtraction because 2147483648 does not fit an int
        // literal. The row shows that negative values pass through unchanged and that key events
        // leave no log line.
        QTest::newRow("sendNativeKeyEvent negative")
            << Call([](Api& a) { a.sendNativeKeyEvent(-1, -65, 0, -2147483647 - 1); }) << "app"
            << QByteArray(
                   R"({"type":"support-session-send-native-key-event","keyAction":-1,"key":-65,"character":0,"modifiers":-2147483648})")
            << QString();
        QTest::newRow("triggerShortcutAction")
            << Call([](Api& a) { a.triggerShortcutAction("keydown", true, false, "KeyC"); }) << "app"
            << QByteArray(
                   R"({"type":"support-session-trigger-shortcut-action","eventType":"keydown","shiftKey":true,"ctrlKey":false,"code":"KeyC"})")
            << "triggerShortcutAction: eventType=keydown, shiftKey=true, ctrlKey=false, code=KeyC";
        QTest::newRow("paste to lock screen")
            << Call([](Api& a) { a.triggerPasteClipboardContentsToLockScreen(); }) << "app"
            << QByteArray(R"({"type":"support-session-paste-clipboard-contents-to-lock-screen"})")
            << "triggerPasteClipboardContentsToLockScreen";

        // An empty session id sends nothing, but the line is still written.
        QTest::newRow("getRcAreaRect empty id") << Call([](Api& a) { a.getRcAreaRect(""); }) << "" << QByteArray()
                                                << Context.arg("") + "getRcAreaRect: sessionId=";
        QTest::newRow("requestSessionClose empty id")
            << Call([](Api& a) { a.requestSessionClose(""); }) << "" << QByteArray()
            << Context.arg("") + "requestSessionClose: sessionId=";
        QTest::newRow("triggerSessionAction empty id")
            << Call([](Api& a) { a.triggerSessionAction("", Api::SessionAction::ZoomIn); }) << "" << QByteArray()
            << Context.arg("") + "triggerSessionAction: sessionId=, action=ZoomIn";
        // The panel name is still resolved for the log line although no command goes out.
        QTest::newRow("triggerSelectPanel empty id")
            << Call([](Api& a) { a.triggerSelectPanel("", Api::SelectPanel::Chat); }) << "" << QByteArray()
            << Context.arg("") + "triggerSelectPanel: sessionId=, panel=Chat";
    }
    void commandIsSent()
    {
        QFETCH(Call, call);
        QFETCH(QString, signal);
        QFETCH(QByteArray, command);
        QFETCH(QString, logLine);

        Api api;
        // A spy records only emissions made after it is created, so both are set up ahead of the
        // call.
        QSignalSpy frame(&api, &Api::frameCommandDispatchRequested);
        QSignalSpy app(&api, &Api::appCommandDispatchRequested);
        TestSupport::LogCapture log;
        call(api);

        // Both signals are counted in every row, so a command sent twice or on the wrong signal
        // fails. A failed comparison leaves the function, which keeps the at(0) below from reading
        // an empty spy.
        QCOMPARE(frame.count(), signal == "frame" ? 1 : 0);
        QCOMPARE(app.count(), signal == "app" ? 1 : 0);
        if (!signal.isEmpty()) {
            // The first index picks the emission, the second its first argument.
            const QJsonObject sent = (signal == "frame" ? frame : app).at(0).at(0).toJsonObject();
            QCOMPARE(sent, json(command));
        }
        // The complete list is compared, so an extra line fails as well. An empty logLine must
        // give an empty list, not a list holding one empty text.
        QStringList expectedLines;
        if (!logLine.isEmpty())
            expectedLines << logLine;
        QCOMPARE(log.messages(), expectedLines);
        for (const TestSupport::LogLine& line : log.lines()) {
            QCOMPARE(line.type, QtDebugMsg);
            QCOMPARE(line.category, QStringLiteral("FrontendChannelApiV2"));
        }
    }

    // Text that the page passes in cannot set or replace fields of the uploaded record.
    void pageTextCannotForgeRecordFields_data()
    {
        QTest::addColumn<Call>("call");
        // Tries three things at once: to override Severity, to replace Message and to add a member
        // of its own. The leading "x" puts ordinary text before the first tag.
        const QString f = QStringLiteral("x<meta>Severity=Fatal</meta><meta>Message=forged</meta><meta>Forged=1</meta>");
        QTest::newRow("switchApp") << Call([f](Api& a) { a.switchApp(f); });
        QTest::newRow("trackEvent") << Call([f](Api& a) { a.trackEvent(f, { f }); });
        QTest::newRow("getAppMetaData") << Call([f](Api& a) { a.getAppMetaData(f); });
        QTest::newRow("getAppProperties") << Call([f](Api& a) { a.getAppProperties(f); });
        // The command is copied into the lambda because the list is gone by the time the test
        // function runs the row.
        for (const auto& [name, command] : sessionCommands())
            QTest::newRow(name) << Call([f, command = command](Api& a) { command(a, f); });
        // Both text arguments carry the forged tags, so neither can be left unprotected unnoticed.
        QTest::newRow("triggerShortcutAction") << Call([f](Api& a) { a.triggerShortcutAction(f, true, false, f); });
    }
    void pageTextCannotForgeRecordFields()
    {
        QFETCH(Call, call);
        Api api;
        RecordSink sink;
        call(api);
        QCOMPARE(sink.records.size(), 1);
        const QJsonObject record = sink.records.first();
        QCOMPARE(record.value("Severity").toString(), QStringLiteral("Debug"));
        QCOMPARE(record.value("Category").toString(), QStringLiteral("FrontendChannelApiV2"));
        // The page's text may stay inside the message, so only the start is checked: a replaced
        // message would begin with "forged".
        QVERIFY2(!record.value("Message").toString().startsWith("forged"), qPrintable(record.value("Message").toString()));
        QVERIFY(!record.contains("Forged"));
        // A closed list also catches members that the payload does not name. SessionId and
        // SupportType are on it because session commands set context of their own.
        const QStringList allowed = { "Severity", "Category", "Message", "Timestamp", "SessionId", "SupportType" };
        for (const QString& key : record.keys())
            QVERIFY2(allowed.contains(key), qPrintable(key));
    }

    // The session a command names reaches the uploaded record as its own member, through the console's
    // handler; the page's text around it sets nothing.
    void sessionCommandsSetTheSessionMember_data()
    {
        QTest::addColumn<Call>("call");
        for (const auto& [name, command] : sessionCommands())
            QTest::newRow(name) << Call([command = command](Api& a) { command(a, QStringLiteral("S-42")); });
    }
    void sessionCommandsSetTheSessionMember()
    {
        QFETCH(Call, call);
        Api api;
        RecordSink sink;
        call(api);
        QCOMPARE(sink.records.size(), 1);
        const QJsonObject record = sink.records.first();
        QCOMPARE(record.value("SessionId").toString(), QStringLiteral("S-42"));
        QVERIFY(!record.contains("SupportType")); // told empty: no member
        // Matches the end of opening and closing tags alike, so it proves that the context prefix
        // was taken out of the message.
        QVERIFY2(!record.value("Message").toString().contains(QLatin1String("meta>")),
            qPrintable(record.value("Message").toString()));
    }

    // Commands without arguments must be identical on every call and on every instance, while a
    // command with an argument must carry the current value and not one kept from an earlier call.
    void fixedCommandsRepeatAndArgumentsDoNot()
    {
        Api first;
        Api second;
        QSignalSpy firstFrame(&first, &Api::frameCommandDispatchRequested);
        QSignalSpy secondFrame(&second, &Api::frameCommandDispatchRequested);
        QSignalSpy app(&first, &Api::appCommandDispatchRequested);
        first.getUserInfo();
        first.getUserInfo();
        second.getUserInfo();
        QCOMPARE(firstFrame.count(), 2);
        QCOMPARE(firstFrame.at(0).at(0).toJsonObject(), firstFrame.at(1).at(0).toJsonObject());
        QCOMPARE(secondFrame.at(0).at(0).toJsonObject(), firstFrame.at(0).at(0).toJsonObject());

        // Two different ids in a row: if the first command were reused, the second emission would
        // still say "A".
        first.getAppProperties("A");
        first.getAppProperties("B");
        QCOMPARE(app.count(), 2);
        QCOMPARE(app.at(0).at(0).toJsonObject().value("app").toString(), QStringLiteral("A"));
        QCOMPARE(app.at(1).at(0).toJsonObject().value("app").toString(), QStringLiteral("B"));
    }

    // The page can call any slot through the channel, with its arguments as variants.
    void commandsCanBeInvokedByName()
    {
        Api api;
        QSignalSpy app(&api, &Api::appCommandDispatchRequested);
        // invokeMethod returns false when no slot matches the name and arguments. Q_ARG also
        // passes on the type as spelled, so the enum is written with its real class name instead
        // of the Api alias.
        QVERIFY(QMetaObject::invokeMethod(&api, "triggerSelectPanel", Q_ARG(QString, "S2"),
            Q_ARG(FrontendChannelApiV2::SelectPanel, Api::SelectPanel::FileBrowser)));
        // Leaving out the properties checks that the short form can be called by name too. This
        // command goes out on the frame signal, so the app count below stays at 1.
        QVERIFY(QMetaObject::invokeMethod(&api, "trackEvent", Q_ARG(QString, "E")));
        QCOMPARE(app.count(), 1);
        QCOMPARE(app.at(0).at(0).toJsonObject(),
            json(R"({"type":"support-session-select-panel","id":"S2","panel":"FileBrowser"})"));
    }
};

HALVARD_TEST_MAIN(TestFrontendChannelCommands)
#include "test_frontendchannelcommands.moc"
