#include "channel/frontendchannelapiv2.h"
#include "channel/channellog.h"
#include "core/logattributes.h"
#include "core/logging.h"
#include "core/logratelimiter.h"
#include "core/pagelog.h"

#include "signalrecorder.h"
#include "support/logcapture.h"
#include "support/pagetexts.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <limits>

using Api = FrontendChannelApiV2;

namespace {

QJsonObject jsonEvent(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", json.constData());
    return document.object();
}

void deliver(Api& api, const QString& dispatcher, const QJsonObject& detail)
{
    if (dispatcher == QLatin1String("frame"))
        api.handleFrameEvent(detail);
    else
        api.handleAppEvent(detail);
}

Api::AppInfo app(const QString& id, const QString& type, std::optional<qint64> order = std::nullopt)
{
    return Api::AppInfo { id, type, order };
}

template <typename T> QVariant var(const T& value)
{
    return QVariant::fromValue(value);
}

QJsonObject nested(int depth)
{
    QJsonObject inner { { QStringLiteral("leaf"), 1 } };
    for (int i = 0; i < depth; ++i)
        inner = QJsonObject { { QStringLiteral("a"), inner } };
    return inner;
}

// An event that carries a page's long text on one of the channel's roads into the log: the line's start,
// and the whole line as the logging stream writes it before the log cuts it.
struct HugeEvent
{
    QString dispatcher;
    QJsonObject event;
    QString lead;
    QString line;
};
HugeEvent hugeEvent(const QString& road, const QString& text)
{
    HugeEvent huge { QStringLiteral("frame"), {}, {}, {} };
    QString rest;
    QDebug stream(&rest);
    stream.nospace();
    if (road == QLatin1String("event without a type")) {
        huge.event = QJsonObject { { QStringLiteral("note"), text } };
        huge.lead = QStringLiteral("handleFrameEvent: missing type field, detail=");
        stream << QJsonDocument(huge.event).toJson(QJsonDocument::Indented);
    } else if (road == QLatin1String("type without a handler")) {
        huge.event = QJsonObject { { QStringLiteral("type"), text } };
        huge.lead = QStringLiteral("handleFrameEvent: no handler for event, type=");
        stream << text.toLower();
    } else if (road == QLatin1String("app that cannot be read")) {
        huge.dispatcher = QStringLiteral("app");
        huge.event = QJsonObject { { QStringLiteral("type"), QStringLiteral("active-app") },
            { QStringLiteral("app"), QJsonObject { { QStringLiteral("note"), text } } } };
        huge.lead = QStringLiteral("handleActiveAppAppEvent: can't read AppInfo");
        stream << ", error=Missing Id field, JSON=" << QJsonValue(huge.event);
    } else if (road == QLatin1String("property without a handler")) {
        huge.dispatcher = QStringLiteral("app");
        huge.event = QJsonObject { { QStringLiteral("type"), QStringLiteral("app-properties-changed") },
            { QStringLiteral("app"), QStringLiteral("S1") },
            { QStringLiteral("properties"), QJsonObject { { text, 1 } } } };
        huge.lead = QStringLiteral("handleAppPropertiesChangedAppEvent: no handler for property change, name=");
        stream << text;
    } else {
        huge.event = QJsonObject { { QStringLiteral("type"), QStringLiteral("user-info") },
            { QStringLiteral("userInfo"), QJsonObject { { QStringLiteral("note"), text } } } };
        huge.lead = QStringLiteral("handleFrameEvent: detail=");
        stream << huge.event
               << "; handleUserInfoFrameEvent; handleFrameEvent: handler succeeded for event, type=\"user-info\"";
    }
    // The line's own start as it stands, the page's text as the stream writes it.
    huge.line = huge.lead + rest;
    return huge;
}

// Keeps the records that the console's message handler hands to the remote logger.
class RecordSink : public Logging::RemoteRecordSink
{
public:
    void feed(const QJsonObject& record) override { records << record; }
    QList<QJsonObject> records;
};

} // namespace

class TestFrontendChannelEvents : public QObject
{
    Q_OBJECT

private slots:
    // Every handler, one well-formed event each (and the readings the page relies on): exactly one signal.
    void eventBecomesSignal_data()
    {
        QTest::addColumn<QString>("dispatcher");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QVariantList>("arguments");

        const Api::UserInfo full { "u1", "c1", "Ann Example", "ann@example.com", QUrl("https://cdn.example.com/a.png"),
            { "remote-control", "chat" } };
        QTest::newRow("user-info")
            << "frame"
            << QByteArray("{\"type\":\"user-info\",\"userInfo\":{\"id\":\"u1\",\"companyId\":\"c1\",\"name\":\"Ann "
                          "Example\",\"email\":\"ann@example.com\",\"avatarUrl\":\"https://cdn.example.com/"
                          "a.png\",\"capabilities\":[\"remote-control\",\"chat\"]}}")
            << "userInfoUpdated" << QVariantList { var(full) };
        const Api::UserInfo odd { "", "", "", "", QUrl(), { "a", "", "b" } };
        QTest::newRow("user-info with wrong member types")
            << "frame" << QByteArray(R"({"type":"user-info","userInfo":{"id":7,"capabilities":["a",3,"b"]}})")
            << "userInfoUpdated" << QVariantList { var(odd) };
        QTest::newRow("user-info capabilities not an array")
            << "frame" << QByteArray(R"({"type":"USER-INFO","userInfo":{"name":"N","capabilities":"a"}})")
            << "userInfoUpdated" << QVariantList { var(Api::UserInfo { "", "", "N", "", QUrl(), {} }) };
        QTest::newRow("access-token") << "frame" << QByteArray(R"({"type":"access-token","token":"abc.def.ghi"})")
                                      << "accessTokenUpdated" << QVariantList { QString("abc.def.ghi") };
        QTest::newRow("access-token empty") << "frame" << QByteArray(R"({"type":"access-token","token":""})")
                                            << "accessTokenUpdated" << QVariantList { QString("") };
        QTest::newRow("theme dark any case")
            << "frame" << QByteArray(R"({"type":"selected-theme","theme":"TALVERN-DARK"})") << "darkModeChanged"
            << QVariantList { true };
        QTest::newRow("theme light") << "frame" << QByteArray(R"({"type":"selected-theme","theme":"talvern-light"})")
                                     << "darkModeChanged" << QVariantList { false };
        QTest::newRow("theme other") << "frame" << QByteArray(R"({"type":"Selected-Theme","theme":"neon"})")
                                     << "darkModeChanged" << QVariantList { false };
        QTest::newRow("logout") << "frame" << QByteArray(R"({"type":"logout"})") << "loggedOut" << QVariantList {};
        QTest::newRow("open-link") << "frame"
                                   << QByteArray("{\"type\":\"open-link\",\"link\":\"https://help.example.com/a?b=c\"}")
                                   << "linkOpened" << QVariantList { QUrl("https://help.example.com/a?b=c") };
        QTest::newRow("open-link-in-browser")
            << "frame" << QByteArray("{\"type\":\"open-link-in-browser\",\"link\":\"https://www.example.com/\"}")
            << "linkOpenedInDefaultBrowser" << QVariantList { QUrl("https://www.example.com/") };
        QTest::newRow("open-window")
            << "frame"
            << QByteArray("{\"type\":\"open-window\",\"link\":\"https://x.example.com/w\",\"window-type\":\"session\"}")
            << "windowOpened" << QVariantList { QUrl("https://x.example.com/w"), QString("session") };
        QTest::newRow("open-window without window-type")
            << "frame" << QByteArray("{\"type\":\"open-window\",\"link\":\"https://x.example.com/w\"}")
            << "windowOpened" << QVariantList { QUrl("https://x.example.com/w"), QString() };
        QTest::newRow("pong") << "frame" << QByteArray(R"({"type":"pong"})") << "pong" << QVariantList {};
        QTest::newRow("request-update-access-token")
            << "frame" << QByteArray(R"({"type":"request-update-access-token"})") << "updateAccessTokenRequested"
            << QVariantList {};

        QTest::newRow("active-app") << "app"
                                    << QByteArray(R"({"type":"active-app","app":{"id":"A1","type":"Support-Session"}})")
                                    << "appActivated" << QVariantList { QString("A1"), QString("support-session") };
        QTest::newRow("app-created with order")
            << "app" << QByteArray(R"({"type":"APP-CREATED","app":{"id":"S1","type":"support-session","order":3.9}})")
            << "appCreated" << QVariantList { var(app("S1", "support-session", 3)) };
        QTest::newRow("app-removed") << "app" << QByteArray(R"({"type":"app-removed","app":{"id":"S1","type":"X"}})")
                                     << "appRemoved" << QVariantList { QString("S1"), QString("x") };
        QTest::newRow("available-apps skips unreadable")
            << "app"
            << QByteArray(
                   R"({"type":"available-apps","apps":[{"id":"A1","type":"T"},{"type":"t"},"text",{"id":"A2","type":"u","order":-1}]})")
            << "availableAppsReceived"
            << QVariantList { var(Api::AppInfoVector { app("A1", "t"), app("A2", "u", -1) }) };
        QTest::newRow("available-apps empty") << "app" << QByteArray(R"({"type":"available-apps","apps":[]})")
                                              << "availableAppsReceived" << QVariantList { var(Api::AppInfoVector {}) };
        const QVariantMap details { { "id", "A1" }, { "type", "Dashboard" }, { "options", QVariantMap { { "k", 1 } } },
            { "extra", QVariantList { 1, "x" } } };
        QTest::newRow("app-metadata")
            << "app"
            << QByteArray(
                   R"({"type":"app-metadata","app":{"id":"A1","type":"Dashboard","options":{"k":1},"extra":[1,"x"]}})")
            << "appMetadata"
            << QVariantList { QString("A1"), QString("dashboard"), var(details), var(QVariantMap { { "k", 1 } }) };
        QTest::newRow("app-properties") << "app"
                                        << QByteArray(
                                               R"({"type":"app-properties","app":"ABC","properties":{"a":"x","b":2}})")
                                        << "appProperties"
                                        << QVariantList { QString("abc"),
                                               var(Api::AppProperties { { "a", "x" }, { "b", "" } }) };

        // Property changes: the app id stays as sent.
        const auto change = [](const char* property, const char* value) {
            return QByteArray(R"({"type":"app-properties-changed","app":"Sx1","properties":{")") + property
                + "\":" + value + "}}";
        };
        QTest::newRow("customerName") << "app" << change("customerName", R"("Bob")") << "sessionCustomerNameChanged"
                                      << QVariantList { QString("Sx1"), QString("Bob") };
        QTest::newRow("rcAreaFocused") << "app" << change("rcAreaFocused", "true") << "sessionRcAreaFocusChanged"
                                       << QVariantList { QString("Sx1"), true };
        QTest::newRow("rcAreaRect truncated")
            << "app" << change("rcAreaRect", R"({"x":10.7,"y":-3.2,"w":100,"h":50})") << "sessionRcAreaRectChanged"
            << QVariantList { QString("Sx1"), QRect(10, -3, 100, 50) };
        QTest::newRow("remote access type")
            << "app" << change("support-session-remote-access-type", R"("remotecontrol")")
            << "sessionRemoteAccessTypeChanged"
            << QVariantList { QString("Sx1"), var(Api::RemoteAccessType::RemoteControl) };
        QTest::newRow("remote access type unknown")
            << "app" << change("support-session-remote-access-type", R"("Remote View")")
            << "sessionRemoteAccessTypeChanged" << QVariantList { QString("Sx1"), var(Api::RemoteAccessType::Unknown) };
        QTest::newRow("moveModeSwitchedOn") << "app" << change("moveModeSwitchedOn", "false") << "moveModeChanged"
                                            << QVariantList { QString("Sx1"), false };
        QTest::newRow("sessionState") << "app" << change("sessionState", R"("rcrunning")") << "sessionStateChanged"
                                      << QVariantList { QString("Sx1"), var(Api::SessionState::RCRunning) };
        QTest::newRow("sessionState unknown text")
            << "app" << change("sessionState", R"("Wrap")") << "sessionStateChanged"
            << QVariantList { QString("Sx1"), var(Api::SessionState::Unknown) };
    }
    void eventBecomesSignal()
    {
        QFETCH(QString, dispatcher);
        QFETCH(QByteArray, json);
        QFETCH(QString, signal);
        QFETCH(QVariantList, arguments);

        Api api;
        SignalRecorder recorder(&api);
        TestSupport::LogCapture log;
        const QJsonObject detail = jsonEvent(json);
        deliver(api, dispatcher, detail);

        QCOMPARE(recorder.emitted(), QStringList { signal });
        const QVariantList actual = recorder.arguments(signal);
        QCOMPARE(actual.size(), arguments.size());
        for (int i = 0; i < arguments.size(); ++i) {
            QCOMPARE(actual.at(i).metaType(), arguments.at(i).metaType());
            QVERIFY2(actual.at(i) == arguments.at(i), qPrintable(QStringLiteral("argument %1 differs").arg(i)));
        }
        const QString method = dispatcher == QLatin1String("frame") ? "handleFrameEvent" : "handleAppEvent";
        const QString type = detail.value("type").toString().toLower();
        QVERIFY(log.contains(QStringLiteral("%1: handler succeeded for event, type=\"%2\"").arg(method, type)));
        // Only unreadable list elements, which are skipped, may warn in a successful event.
        for (const TestSupport::LogLine& line : log.lines()) {
            QVERIFY2(line.type == QtDebugMsg || line.message.contains("can't read AppInfo")
                    || line.message.startsWith("FrontendChannelApiV2::AppInfo::fromJson"),
                qPrintable(line.message));
        }
    }

    // Malformed events: no signal at all, and the log lines that tell why, in this order.
    void malformedEventIsRejected_data()
    {
        QTest::addColumn<QString>("dispatcher");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("warnings");

        const auto failed = [](const QString& method, const QString& type) {
            return QStringLiteral("%1: handler failed for event, type=\"%2\"").arg(method, type);
        };
        const QString frame = "handleFrameEvent";
        const QString appEvents = "handleAppEvent";

        QTest::newRow("frame event without type")
            << "frame" << QByteArray(R"({"kind":"user-info"})")
            << QStringList { "handleFrameEvent: missing type field, detail=\"{\\n    "
                             "\\\"kind\\\": \\\"user-info\\\"\\n}\\n\"" };
        QTest::newRow("app event without type")
            << "app" << QByteArray(R"({"app":{"id":"A","type":"t"}})") << QStringList {};
        QTest::newRow("type is a number") << "frame" << QByteArray(R"({"type":5})")
                                          << QStringList { "handleFrameEvent: no handler for event, type=\"\"" };
        QTest::newRow("unknown app event") << "app" << QByteArray(R"({"type":"Nope"})")
                                           << QStringList { "handleAppEvent: no handler for event, type=\"nope\"" };
        QTest::newRow("frame type sent as app event")
            << "app" << QByteArray(R"({"type":"logout"})")
            << QStringList { "handleAppEvent: no handler for event, type=\"logout\"" };
        QTest::newRow("user-info missing")
            << "frame" << QByteArray(R"({"type":"user-info"})") << QStringList { failed(frame, "user-info") };
        QTest::newRow("user-info array") << "frame" << QByteArray(R"({"type":"user-info","userInfo":[]})")
                                         << QStringList { failed(frame, "user-info") };
        QTest::newRow("token number") << "frame" << QByteArray(R"({"type":"access-token","token":5})")
                                      << QStringList { failed(frame, "access-token") };
        QTest::newRow("token missing") << "frame" << QByteArray(R"({"type":"access-token"})")
                                       << QStringList { failed(frame, "access-token") };
        QTest::newRow("theme number") << "frame" << QByteArray(R"({"type":"selected-theme","theme":1})")
                                      << QStringList { failed(frame, "selected-theme") };
        QTest::newRow("link empty") << "frame" << QByteArray(R"({"type":"open-link","link":""})")
                                    << QStringList { failed(frame, "open-link") };
        QTest::newRow("link number") << "frame" << QByteArray(R"({"type":"open-link","link":42})")
                                     << QStringList { failed(frame, "open-link") };
        QTest::newRow("link null") << "frame" << QByteArray(R"({"type":"open-link-in-browser","link":null})")
                                   << QStringList { failed(frame, "open-link-in-browser") };
        QTest::newRow("link invalid") << "frame"
                                      << QByteArray("{\"type\":\"open-link\",\"link\":\"http://exa mple.com:x\"}")
                                      << QStringList { failed(frame, "open-link") };
        QTest::newRow("window without link") << "frame" << QByteArray(R"({"type":"open-window","window-type":"x"})")
                                             << QStringList { failed(frame, "open-window") };

        const QString notObject = "error=Input value is not a valid object, JSON=";
        QTest::newRow("active-app without app")
            << "app" << QByteArray(R"({"type":"active-app"})")
            << QStringList { "handleActiveAppAppEvent: can't read AppInfo, " + notObject,
                   failed(appEvents, "active-app") };
        QTest::newRow("app-created without id")
            << "app" << QByteArray(R"({"type":"app-created","app":{"type":"t"}})")
            << QStringList { R"(FrontendChannelApiV2::AppInfo::fromJson: missing mandatory "id" field)",
                   "handleAppCreatedAppEvent: can't read AppInfo, error=Missing Id field, JSON=",
                   failed(appEvents, "app-created") };
        QTest::newRow("app-removed without type")
            << "app" << QByteArray(R"({"type":"app-removed","app":{"id":"A"}})")
            << QStringList { R"(FrontendChannelApiV2::AppInfo::fromJson: missing mandatory "type" field)",
                   "handleAppRemovedAppEvent: can't read AppInfo, error=Missing Type field, JSON=",
                   failed(appEvents, "app-removed") };
        QTest::newRow("apps is an object") << "app" << QByteArray(R"({"type":"available-apps","apps":{}})")
                                           << QStringList { failed(appEvents, "available-apps") };
        QTest::newRow("metadata without options")
            << "app" << QByteArray(R"({"type":"app-metadata","app":{"id":"A","type":"t"}})")
            << QStringList { "App Metadata did not contain Options.", failed(appEvents, "app-metadata") };
        QTest::newRow("metadata options array")
            << "app" << QByteArray(R"({"type":"app-metadata","app":{"id":"A","type":"t","options":[]}})")
            << QStringList { "App Metadata did not contain Options.", failed(appEvents, "app-metadata") };
        QTest::newRow("metadata app unreadable")
            << "app" << QByteArray(R"({"type":"app-metadata","app":{"id":"A","options":{}}})")
            << QStringList { R"(FrontendChannelApiV2::AppInfo::fromJson: missing mandatory "type" field)",
                   "handleAppMetadataAppEvent: can't read AppInfo, error=Missing Type field",
                   failed(appEvents, "app-metadata") };
        QTest::newRow("properties without app")
            << "app" << QByteArray(R"({"type":"app-properties","properties":{}})")
            << QStringList { "handleAppPropertiesAppEvent: missing mandatory 'app' field",
                   failed(appEvents, "app-properties") };
        QTest::newRow("properties not an object")
            << "app" << QByteArray(R"({"type":"app-properties","app":"A","properties":1})")
            << QStringList { failed(appEvents, "app-properties") };
        QTest::newRow("changed without app")
            << "app" << QByteArray(R"({"type":"app-properties-changed","app":3,"properties":{}})")
            << QStringList { "handleAppPropertiesChangedAppEvent: mandatory 'app' field is missing",
                   failed(appEvents, "app-properties-changed") };
        QTest::newRow("changed without properties")
            << "app" << QByteArray(R"({"type":"app-properties-changed","app":"S"})")
            << QStringList { "handleAppPropertiesChangedAppEvent: mandatory 'properties' field is missing",
                   failed(appEvents, "app-properties-changed") };

        // A property handler that fails makes the whole event fail.
        const auto change = [](const char* property, const char* value) {
            return QByteArray(R"({"type":"app-properties-changed","app":"S","properties":{")") + property
                + "\":" + value + "}}";
        };
        const auto propertyFailed = [&](const QString& property, const QString& ownWarning) {
            QStringList lines;
            if (!ownWarning.isEmpty())
                lines << ownWarning;
            lines << QStringLiteral(
                "handleAppPropertiesChangedAppEvent: handler failed for property change, name=\"%1\"")
                         .arg(property)
                  << failed(appEvents, "app-properties-changed");
            return lines;
        };
        QTest::newRow("customerName number")
            << "app" << change("customerName", "5")
            << propertyFailed("customerName",
                   "handleSupportSessionCustomerNamePropertyChangedEvent: mandatory string field is invalid");
        QTest::newRow("rcAreaFocused text")
            << "app" << change("rcAreaFocused", R"("true")")
            << propertyFailed("rcAreaFocused",
                   "handleSupportSessionRcAreaFocusedPropertyChangedEvent: mandatory boolean field is invalid");
        QTest::newRow("rcAreaRect without h")
            << "app" << change("rcAreaRect", R"({"x":1,"y":2,"w":3})") << propertyFailed("rcAreaRect", "");
        QTest::newRow("rcAreaRect text number")
            << "app" << change("rcAreaRect", R"({"x":1,"y":"2","w":3,"h":4})") << propertyFailed("rcAreaRect", "");
        QTest::newRow("rcAreaRect beyond int")
            << "app" << change("rcAreaRect", R"({"x":1e12,"y":2,"w":3,"h":4})") << propertyFailed("rcAreaRect", "");
        QTest::newRow("rcAreaRect array")
            << "app" << change("rcAreaRect", "[1,2,3,4]") << propertyFailed("rcAreaRect", "");
        QTest::newRow("remote access type bool")
            << "app" << change("support-session-remote-access-type", "true")
            << propertyFailed("support-session-remote-access-type",
                   "handleSupportSessionRemoteAccessTypePropertyChangedEvent: mandatory string field is "
                   "invalid");
        QTest::newRow("moveMode text")
            << "app" << change("moveModeSwitchedOn", R"("on")")
            << propertyFailed("moveModeSwitchedOn",
                   "handleSupportSessionMoveModeSwitchedOnPropertyChangedEvent: mandatory bool field is invalid");
        QTest::newRow("sessionState number")
            << "app" << change("sessionState", "6")
            << propertyFailed(
                   "sessionState", "handleSupportSessionStatePropertyChangedEvent: mandatory string field is invalid");
    }
    void malformedEventIsRejected()
    {
        QFETCH(QString, dispatcher);
        QFETCH(QByteArray, json);
        QFETCH(QStringList, warnings);

        Api api;
        SignalRecorder recorder(&api);
        TestSupport::LogCapture log;
        deliver(api, dispatcher, jsonEvent(json));

        QCOMPARE(recorder.emitted(), QStringList {});
        QStringList actual;
        for (const TestSupport::LogLine& line : log.lines()) {
            QCOMPARE(line.category, QStringLiteral("FrontendChannelApiV2"));
            if (line.type == QtWarningMsg)
                actual << line.message;
        }
        QCOMPARE(actual.size(), warnings.size());
        for (int i = 0; i < warnings.size(); ++i)
            QVERIFY2(actual.at(i).startsWith(warnings.at(i)), qPrintable(actual.at(i)));
        if (dispatcher == QLatin1String("app") && warnings.isEmpty())
            QVERIFY(log.lines().isEmpty());
    }

    void propertyChangesApplyAllMembersInNameOrder()
    {
        Api api;
        SignalRecorder recorder(&api);
        TestSupport::LogCapture log;
        api.handleAppEvent(jsonEvent(
            R"({"type":"app-properties-changed","app":"S1","properties":{"sessionState":"RCRunning","rcAreaFocused":"yes","other":1,"SessionState":"Ended","customerName":"Carol"}})"));

        QCOMPARE(recorder.emitted(), (QStringList { "sessionCustomerNameChanged", "sessionStateChanged" }));
        QCOMPARE(recorder.arguments("sessionStateChanged"),
            (QVariantList { QString("S1"), var(Api::SessionState::RCRunning) }));
        QCOMPARE(recorder.arguments("sessionCustomerNameChanged"), (QVariantList { QString("S1"), QString("Carol") }));

        const QString prefix = "handleAppPropertiesChangedAppEvent: ";
        const QString customerDone = prefix + "handler succeeded for property change, name=\"customerName\"";
        const QString stateDone = prefix + "handler succeeded for property change, name=\"sessionState\"";
        const int noHandlerCapital = log.indexOf(prefix + "no handler for property change, name=\"SessionState\"");
        const int other = log.indexOf(prefix + "no handler for property change, name=\"other\"");
        const int focused = log.indexOf(prefix + "handler failed for property change, name=\"rcAreaFocused\"");
        const int record = log.indexOf(customerDone);
        const int event = log.indexOf("handleAppEvent: handler failed for event, type=\"app-properties-changed\"");
        // Members come in ascending name order (upper case first): the warnings as they happen, the
        // successes in the event's debug record, which comes before the event's own verdict.
        QVERIFY(noHandlerCapital >= 0);
        QVERIFY(noHandlerCapital < other);
        QVERIFY(other < focused);
        QVERIFY(focused < record);
        QCOMPARE(log.indexOf(stateDone), record);
        const QString debugRecord = log.messages().at(record);
        QVERIFY(debugRecord.indexOf(customerDone) < debugRecord.indexOf(stateDone));
        QVERIFY(record < event);
    }

    void unknownPropertiesAloneDoNotFailTheEvent()
    {
        Api api;
        TestSupport::LogCapture log;
        api.handleAppEvent(jsonEvent(R"({"type":"app-properties-changed","app":"S1","properties":{"newThing":1}})"));
        QVERIFY(log.contains("handleAppEvent: handler succeeded for event, type=\"app-properties-changed\""));
    }

    void availableAppsWarnsPerUnreadableElement()
    {
        Api api;
        TestSupport::LogCapture log;
        api.handleAppEvent(
            jsonEvent(R"({"type":"available-apps","apps":[{"id":"A1","type":"t"},{"type":"t"},"text"]})"));
        const QStringList messages = log.messages().filter("handleAvailableAppsAppEvent: can't read AppInfo");
        QCOMPARE(messages.size(), 2);
        QVERIFY(messages.at(0).contains("error=Missing Id field, JSON=QJsonValue(object"));
        QVERIFY(messages.at(1).contains("error=Missing Id field, JSON=QJsonValue(string, \"text\")"));
        QVERIFY(log.contains("handleAppEvent: handler succeeded for event, type=\"available-apps\""));
    }

    void frameEventLinesInOrder()
    {
        Api api;
        TestSupport::LogCapture log;
        int linesAtSignal = -1;
        connect(&api, &Api::loggedOut, this, [&] { linesAtSignal = log.lines().size(); });
        api.handleFrameEvent(jsonEvent(R"({"type":"Logout"})"));
        QCOMPARE(log.messages(),
            QStringList { "handleFrameEvent: detail=QJsonObject({\"type\":\"Logout\"}); handleLogoutFrameEvent; "
                          "handleFrameEvent: handler succeeded for event, type=\"logout\"" });
        // The receiver ran before the dispatcher reported success.
        QCOMPARE(linesAtSignal, 0);

        log.clear();
        api.handleAppEvent(jsonEvent(R"({"type":"active-app","app":{"id":"A","type":"t"}})"));
        QVERIFY(!log.messages().join('\n').contains("detail="));
    }

    // An event's debug lines make one record, its steps in the order they ran; the warnings stay lines of
    // their own, written when they happen, and are all that is left when the debug level is off.
    void eventWritesOneDebugRecord_data()
    {
        QTest::addColumn<QString>("dispatcher");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("lines");

        const auto record = [](const QStringList& steps) { return steps.join(QStringLiteral("; ")); };
        const QString changed = "handleAppPropertiesChangedAppEvent";
        const QString theme
            = record({ R"(handleFrameEvent: detail=QJsonObject({"theme":"talvern-dark","type":"selected-theme"}))",
                "handleSelectedThemeFrameEvent",
                R"(handleFrameEvent: handler succeeded for event, type="selected-theme")" });
        QTest::newRow("frame event") << "frame" << QByteArray(R"({"type":"selected-theme","theme":"talvern-dark"})")
                                     << theme << QStringList { theme };
        const QString token = record({ "handleAccessTokenReceivedFrameEvent",
            R"(handleFrameEvent: handler succeeded for event, type="access-token")" });
        QTest::newRow("access token without detail")
            << "frame" << QByteArray(R"({"type":"access-token","token":"t0"})") << token << QStringList { token };
        const QString properties = record({ changed, "handleSupportSessionRcAreaFocusedPropertyChangedEvent",
            changed + R"(: handler succeeded for property change, name="rcAreaFocused")",
            "handleSupportSessionStatePropertyChangedEvent",
            changed + R"(: handler succeeded for property change, name="sessionState")",
            R"(handleAppEvent: handler succeeded for event, type="app-properties-changed")" });
        QTest::newRow("property changes")
            << "app"
            << QByteArray(R"({"type":"app-properties-changed","app":"S1",)"
                          R"("properties":{"rcAreaFocused":true,"sessionState":"RCRunning"}})")
            << properties << QStringList { properties };
        const QString link = record(
            { R"(handleFrameEvent: detail=QJsonObject({"link":"","type":"open-link"}))", "handleOpenLinkFrameEvent" });
        QTest::newRow("failed event") << "frame" << QByteArray(R"({"type":"open-link","link":""})") << link
                                      << QStringList { link,
                                             R"(handleFrameEvent: handler failed for event, type="open-link")" };
        const QString partly = record({ changed, "handleSupportSessionCustomerNamePropertyChangedEvent",
            "handleSupportSessionStatePropertyChangedEvent",
            changed + R"(: handler succeeded for property change, name="sessionState")" });
        QTest::newRow("property failed")
            << "app"
            << QByteArray(R"({"type":"app-properties-changed","app":"S1",)"
                          R"("properties":{"customerName":5,"sessionState":"Idle"}})")
            << partly
            << QStringList { "handleSupportSessionCustomerNamePropertyChangedEvent: mandatory string field is invalid",
                   changed + R"(: handler failed for property change, name="customerName")", partly,
                   R"(handleAppEvent: handler failed for event, type="app-properties-changed")" };
    }
    void eventWritesOneDebugRecord()
    {
        QFETCH(QString, dispatcher);
        QFETCH(QByteArray, json);
        QFETCH(QString, record);
        QFETCH(QStringList, lines);

        Api api;
        TestSupport::LogCapture log;
        deliver(api, dispatcher, jsonEvent(json));
        QCOMPARE(log.messages(), lines);
        for (const TestSupport::LogLine& line : log.lines()) {
            QCOMPARE(line.category, QStringLiteral("FrontendChannelApiV2"));
            QCOMPARE(line.type, line.message == record ? QtDebugMsg : QtWarningMsg);
        }

        log.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("FrontendChannelApiV2.debug=false"));
        const auto restoreRules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        deliver(api, dispatcher, jsonEvent(json));
        lines.removeAll(record);
        QCOMPARE(log.messages(), lines);
    }

    // A receiver may take the next event before its own returns (a dialog's event loop, say): each event
    // keeps its own record, and the outer event's later steps still reach its own.
    void nestedEventKeepsItsOwnRecord()
    {
        Api api;
        TestSupport::LogCapture log;
        connect(&api, &Api::sessionCustomerNameChanged, this,
            [&] { api.handleFrameEvent(jsonEvent(R"({"type":"pong"})")); });
        api.handleAppEvent(jsonEvent(R"({"type":"app-properties-changed","app":"S1",)"
                                     R"("properties":{"customerName":"Carol","sessionState":"Idle"}})"));

        const QString changed = "handleAppPropertiesChangedAppEvent";
        QCOMPARE(log.messages(),
            (QStringList { R"(handleFrameEvent: detail=QJsonObject({"type":"pong"}); handlePongFrameEvent; )"
                           R"(handleFrameEvent: handler succeeded for event, type="pong")",
                QStringList { changed, "handleSupportSessionCustomerNamePropertyChangedEvent",
                    changed + R"(: handler succeeded for property change, name="customerName")",
                    "handleSupportSessionStatePropertyChangedEvent",
                    changed + R"(: handler succeeded for property change, name="sessionState")",
                    R"(handleAppEvent: handler succeeded for event, type="app-properties-changed")" }
                    .join("; ") }));
    }

    void connectionEstablishedEveryTime()
    {
        Api api;
        SignalRecorder recorder(&api);
        TestSupport::LogCapture log;
        api.notifyConnectionEstablished();
        api.notifyConnectionEstablished();
        QCOMPARE(recorder.emitted(), (QStringList { "connectionEstablished", "connectionEstablished" }));
        QCOMPARE(log.messages(), (QStringList { "notifyConnectionEstablished", "notifyConnectionEstablished" }));
    }

    // The log file is uploaded: the access token, full e-mail addresses and link secrets stay out of it.
    void secretsStayOutOfTheLog()
    {
        Api api;
        TestSupport::LogCapture log;
        api.handleFrameEvent(jsonEvent(R"({"type":"access-token","token":"eyJSECRET.eyJPAYLOAD.SIG"})"));
        QVERIFY(!log.contains("detail="));
        api.handleFrameEvent(
            jsonEvent("{\"type\":\"user-info\",\"userInfo\":{\"email\":\"ann.example@corp.example.com\",\"avatarUrl\":"
                      "\"https://cdn.example.com/a.png?sig=AVATARSECRET\",\"refreshToken\":\"REFRESHSECRET\"}}"));
        api.handleFrameEvent(jsonEvent("{\"type\":\"open-link\",\"link\":\"https://portal.example.com/"
                                       "join?code=LINKSECRET#access_token=FRAGSECRET\"}"));
        api.handleFrameEvent(jsonEvent("{\"token\":\"NOTYPESECRET\",\"note\":\"ask bob.smith@example.org, see "
                                       "https://x.example.com/?k=QUERYSECRET\"}"));
        api.handleAppEvent(jsonEvent(R"({"type":"active-app","token":"APPSECRET"})"));

        const QString all = log.messages().join('\n');
        for (const char* secret : { "eyJ", "ann.example@", "AVATARSECRET", "REFRESHSECRET", "LINKSECRET", "FRAGSECRET",
                 "NOTYPESECRET", "QUERYSECRET", "APPSECRET", "bob.smith" })
            QVERIFY2(!all.contains(QLatin1String(secret)), secret);
        // What stays is enough to follow the events.
        QVERIFY(all.contains("a***@corp.example.com"));
        QVERIFY(all.contains("https://cdn.example.com/a.png"));
        QVERIFY(all.contains("https://portal.example.com/join"));
        QVERIFY(all.contains("ask b***@example.org, see https://x.example.com/"));
        QVERIFY(all.contains("\"token\":\"---REDACTED---\""));
        QVERIFY(log.contains("handleFrameEvent: handler succeeded for event, type=\"access-token\""));
    }

    // What a page sends is logged as the page's own lines: masked as the page's console messages are,
    // whichever spelling carries the secret, and counted against the budget of the page's log.
    void malformedEventsAreLinesOfThePagesLog()
    {
        Api api;
        Logging::PageLog pageLog;
        constexpr qint64 Budget = 4096;
        pageLog.limiter()->setBudget(std::numeric_limits<int>::max(), Budget);
        api.setPageLog(&pageLog);
        QCOMPARE(api.pageLog(), &pageLog);
        TestSupport::LogCapture log;
        const QList<QByteArray> events {
            R"({"type":"active-app","app":"Authorization\\: Basic SECRET1"})",
            R"({"type":"active-app","app":{"pass\u0077ord":"SECRET2","id":1}})",
            R"({"type":"active-app","app":"--password SECRET3 -----BEGIN PRIVATE KEY----- SECRET4"})",
            R"({"note":"key ghp_SECRET5abcdefghijABCDEFGHIJ0123456789"})",
            R"({"type":"app-properties-changed","app":"S1","properties":{"--token SECRET6":1}})",
        };
        constexpr int Rounds = 40;
        for (int i = 0; i < Rounds; ++i) {
            for (const QByteArray& event : events)
                api.handleAppEvent(jsonEvent(event));
            api.handleFrameEvent(jsonEvent(events.at(3)));
        }
        const QStringList lines = log.messages();
        QVERIFY(!lines.isEmpty());
        qint64 bytes = 0;
        for (const QString& line : lines) {
            QVERIFY2(!line.contains(QLatin1String("SECRET")), qPrintable(line));
            bytes += line.toUtf8().size();
        }
        // Each line counts whole with what the file adds to it: far fewer than were caused.
        QVERIFY2(bytes <= Budget, qPrintable(QString::number(bytes)));
        QVERIFY(lines.size() < Rounds * 2);
        QVERIFY(log.contains("can't read AppInfo"));
    }

    // However long a page makes an event, each of the channel's lines about it hands the masking no more
    // than the log reads of a page's text, and shows as much of the line in its logging form as that lets it,
    // with the number of characters left out. First an event without a type that holds a 520,000-character
    // hyphenated string, whose whole indented JSON is the line.
    void hugeEventsAreCutBeforeTheyAreMasked_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("text");
        const QString hyphenated = TestSupport::PageTexts::hyphenated(520000);
        const QString prose = TestSupport::PageTexts::prose(100000);
        QTest::newRow("event without a type, 520,000 hyphenated characters") << "event without a type" << hyphenated;
        for (const char* road : { "event without a type", "type without a handler", "app that cannot be read",
                 "property without a handler", "event's record" })
            QTest::addRow("%s, 100,000 characters of prose", road) << road << prose;
    }
    void hugeEventsAreCutBeforeTheyAreMasked()
    {
        QFETCH(QString, road);
        QFETCH(QString, text);
        QLoggingCategory::setFilterRules(QStringLiteral("FrontendChannelApiV2.debug=true"));
        const auto rules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        const HugeEvent huge = hugeEvent(road, text);
        Api api;
        TestSupport::LogCapture log;
        const Logging::MaskedTexts before = Logging::maskedOnThisThread();
        deliver(api, huge.dispatcher, huge.event);
        const Logging::MaskedTexts after = Logging::maskedOnThisThread();
        QVERIFY(after.texts > before.texts);
        QVERIFY2(
            after.characters - before.characters <= (after.texts - before.texts) * quint64(Logging::kPageTextChars),
            qPrintable(QStringLiteral("%1 characters masked").arg(after.characters - before.characters)));
        const int at = log.indexOf(huge.lead);
        QVERIFY2(at >= 0, qPrintable(log.messages().join('\n').left(500)));
        const TestSupport::PageTexts::Cut cut = TestSupport::PageTexts::cutOf(log.messages().at(at));
        QVERIFY2(cut.leftOut > 0, qPrintable(cut.shown.right(200)));
        QVERIFY2(cut.shown == huge.line.left(cut.shown.size()), qPrintable(cut.shown.right(200)));
        QCOMPARE(cut.shown.size() + cut.leftOut, huge.line.size());
        QVERIFY2(cut.shown.size() <= Logging::kPageTextChars && cut.shown.size() > Logging::kPageTextChars / 2,
            qPrintable(QString::number(cut.shown.size())));
    }

    // A channel line that the page's budget refuses is never masked: of many huge events on each road, each
    // one's line is written and was masked, or is not written and nothing of it reached the masking.
    void refusedChannelLinesAreNeverMasked_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("text");
        const QString prose = TestSupport::PageTexts::prose(100000);
        QTest::newRow("event without a type, 520,000 hyphenated characters")
            << "event without a type" << TestSupport::PageTexts::hyphenated(520000);
        for (const char* road :
            { "event without a type", "type without a handler", "property without a handler", "event's record" })
            QTest::addRow("%s, 100,000 characters of prose", road) << road << prose;
    }
    void refusedChannelLinesAreNeverMasked()
    {
        QFETCH(QString, road);
        QFETCH(QString, text);
        // Each event makes one line: its record alone, or its warning alone.
        const bool record = road == QLatin1String("event's record");
        QLoggingCategory::setFilterRules(QStringLiteral("FrontendChannelApiV2.debug=%1")
                                             .arg(record ? QStringLiteral("true") : QStringLiteral("false")));
        const auto rules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        const HugeEvent huge = hugeEvent(road, text);
        Api api;
        Logging::PageLog pageLog;
        pageLog.setWindow(std::chrono::minutes(10));
        pageLog.limiter()->setBudget(std::numeric_limits<int>::max(), 40000);
        api.setPageLog(&pageLog);
        TestSupport::LogCapture log;
        int written = 0;
        int refused = 0;
        for (int i = 0; i < 6; ++i) {
            const qsizetype lines = log.lines().size();
            const Logging::MaskedTexts before = Logging::maskedOnThisThread();
            deliver(api, huge.dispatcher, huge.event);
            const quint64 masked = Logging::maskedOnThisThread().texts - before.texts;
            const qsizetype wrote = log.lines().size() - lines;
            QVERIFY(wrote <= 1);
            if (wrote == 1) {
                ++written;
                QVERIFY(log.messages().last().startsWith(huge.lead));
                QVERIFY2(masked > 0, qPrintable(QStringLiteral("event %1").arg(i)));
            } else {
                ++refused;
                QVERIFY2(masked == 0, qPrintable(QStringLiteral("event %1: %2 texts masked").arg(i).arg(masked)));
            }
        }
        QVERIFY(written > 0);
        QVERIFY(refused > 0);
    }

    // The channel's lines reach the file through the page's log and the console's handler: each is masked
    // once on its way, the event's record, the warning and the channel's message that is no event alike,
    // and neither the file nor the remote record holds a secret.
    void channelLinesAreMaskedOnce()
    {
        RecordSink sink;
        QTemporaryDir data;
        const QString path = Logging::initLogFile(data.path(), nullptr);
        QVERIFY(!path.isEmpty());
        const QtMessageHandler previous = qInstallMessageHandler(Logging::messageHandler);
        Logging::setRemoteRecordSink(&sink);
        const auto restore = qScopeGuard([previous] {
            Logging::setRemoteRecordSink(nullptr);
            qInstallMessageHandler(previous);
        });
        QLoggingCategory::setFilterRules(QStringLiteral("FrontendChannelApiV2.debug=true"));
        const auto rules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        Api api;
        const quint64 masked = Logging::linesMaskedOnThisThread();
        api.handleAppEvent(jsonEvent(R"({"type":"active-app","app":{"id":"a1","pass\u0077ord":"SECRET1"}})"));
        api.handleFrameEvent(jsonEvent("{\"type\":\"no such type {\\\"api_key\\\":\\\"SECRET2\\\"}\"}"));
        Logging::PageLine(api.pageLog(), QtWarningMsg, QLoggingCategory("FrontendChannelApiV2"))
            << "ignoring invalid JSON message:" << ChannelLog::shortText(QStringLiteral("{\"token\":\"SECRET3\"") + QString(3000, QLatin1Char('x')));
        const quint64 maskings = Logging::linesMaskedOnThisThread() - masked;
        QVERIFY(Logging::flushLogFile());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.contains("][FrontendChannelApiV2]: "))
                lines << line;
        }
        QVERIFY(lines.size() >= 3);
        QCOMPARE(maskings, quint64(lines.size()));
        QCoreApplication::processEvents();
        QStringList records;
        for (const QJsonObject& record : std::as_const(sink.records)) {
            if (record.value(QStringLiteral("Category")).toString() == QLatin1String("FrontendChannelApiV2"))
                records << record.value(QStringLiteral("Message")).toString();
        }
        QCOMPARE(records.size(), lines.size());
        for (const QString& line : records + QString::fromUtf8(lines.join('\n')).split(QLatin1Char('\n')))
            QVERIFY2(!line.contains(QLatin1String("SECRET")), qPrintable(line));
        const QByteArray all = lines.join('\n');
        QVERIFY(all.contains("handleAppEvent: "));
        QVERIFY(all.contains("no handler for event"));
        QVERIFY(all.contains("ignoring invalid JSON message:"));
    }

    // Text from the page cannot add attributes to the remote log records.
    void pageTextCannotForgeLogAttributes()
    {
        Api api;
        TestSupport::LogCapture log;
        api.handleFrameEvent(jsonEvent("{\"type\":\"<meta>Forged=1</meta>\"}"));
        api.handleAppEvent(jsonEvent("{\"type\":\"app-properties-changed\",\"app\":\"a1\",\"properties\":"
                                     "{\"<meta>Forged=2</meta>\":1}}"));
        api.handleFrameEvent(jsonEvent("{\"type\":\"open-link\",\"note\":\"<meta>Forged=3</meta>\","
                                       "\"<meta>Forged=4</meta>\":\"x\",\"link\":\"https://h.example/\"}"));
        QVERIFY(log.lines().size() >= 3);
        for (const QString& message : log.messages()) {
            for (const auto& [key, value] : Logging::extractAttributes(message).second)
                QVERIFY2(key.compare(QLatin1String("Forged"), Qt::CaseInsensitive) != 0, qPrintable(message));
        }
    }

    // Links are logged without user info, query and fragment; the signal still carries the whole link.
    void linkInDetailLine_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("credentials, query, fragment")
            << "https://user:pw@portal.example.com:8443/join?code=C0DE#access_token=T0KEN"
            << "\"link\":\"https://portal.example.com:8443/join\"" << QStringList { "pw", "C0DE", "T0KEN", "user" };
        QTest::newRow("mail link") << "mailto:ann.b@example.com?subject=Hi"
                                   << "\"link\":\"mailto:a***@example.com\"" << QStringList { "ann.b", "subject" };
        QTest::newRow("plain page") << "https://help.example.com/a/b"
                                    << "\"link\":\"https://help.example.com/a/b\"" << QStringList {};
    }
    void linkInDetailLine()
    {
        QFETCH(QString, link);
        QFETCH(QString, logged);
        QFETCH(QStringList, hidden);
        Api api;
        QSignalSpy opened(&api, &Api::linkOpened);
        TestSupport::LogCapture log;
        api.handleFrameEvent(QJsonObject { { "type", "open-link" }, { "link", link } });
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toUrl(), QUrl(link));
        const QString detail = log.messages().filter("detail=").value(0);
        QVERIFY2(detail.contains(logged), qPrintable(detail));
        for (const QString& secret : hidden)
            QVERIFY2(!detail.contains(secret), qPrintable(secret));
    }

    // A hostile page cannot make the dispatcher walk or log without bounds.
    void oversizedEventsAreRejected_data()
    {
        QTest::addColumn<QString>("dispatcher");
        QTest::addColumn<QJsonObject>("detail");
        QTest::addColumn<bool>("accepted");

        QJsonArray apps;
        for (int i = 0; i < 1001; ++i)
            apps.append(i);
        QTest::newRow("1001 apps") << "app" << QJsonObject { { "type", "available-apps" }, { "apps", apps } } << false;
        apps.removeLast();
        QTest::newRow("1000 apps") << "app" << QJsonObject { { "type", "available-apps" }, { "apps", apps } } << true;
        QTest::newRow("deep user-info") << "frame"
                                        << QJsonObject { { "type", "user-info" }, { "userInfo", nested(40) } } << false;
        QTest::newRow("moderate nesting")
            << "frame" << QJsonObject { { "type", "user-info" }, { "userInfo", nested(20) } } << true;
        QJsonObject wide;
        for (int i = 0; i < 1001; ++i)
            wide.insert(QStringLiteral("p%1").arg(i), i);
        QTest::newRow("1001 properties") << "app"
                                         << QJsonObject { { "type", "app-properties-changed" }, { "app", "S" },
                                                { "properties", wide } }
                                         << false;
        QJsonArray many;
        QJsonArray hundred;
        for (int i = 0; i < 100; ++i)
            hundred.append(i);
        for (int i = 0; i < 300; ++i)
            many.append(hundred);
        QJsonObject metadataApp { { "id", "A" }, { "type", "t" }, { "options", QJsonObject { { "m", many } } } };
        QTest::newRow("30000 values") << "app" << QJsonObject { { "type", "app-metadata" }, { "app", metadataApp } }
                                      << false;
    }
    void oversizedEventsAreRejected()
    {
        QFETCH(QString, dispatcher);
        QFETCH(QJsonObject, detail);
        QFETCH(bool, accepted);

        Api api;
        SignalRecorder recorder(&api);
        TestSupport::LogCapture log;
        deliver(api, dispatcher, detail);
        const QString method = dispatcher == QLatin1String("frame") ? "handleFrameEvent" : "handleAppEvent";
        const QString type = detail.value("type").toString();
        if (accepted) {
            QVERIFY(!log.contains("event rejected"));
            QCOMPARE(recorder.emitted().size(), 1);
            return;
        }
        QCOMPARE(recorder.emitted(), QStringList {});
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(log.messages().at(0),
            QStringLiteral("%1: event rejected, too large or nested too deeply, type=\"%2\"").arg(method, type));
    }

    void deepEventWithoutTypeIsLoggedShort()
    {
        Api api;
        TestSupport::LogCapture log;
        api.handleFrameEvent(QJsonObject { { "payload", nested(500) } });
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.messages().at(0).startsWith("handleFrameEvent: missing type field, detail="));
        QVERIFY(log.messages().at(0).contains("<...>"));
        QVERIFY(!log.messages().at(0).contains("leaf"));
    }
};

HALVARD_TEST_MAIN(TestFrontendChannelEvents)
#include "test_frontendchannelevents.moc"
