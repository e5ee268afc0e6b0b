/*
 * Checks how channel messages become typed records, how enumerators and their wire texts convert
 * into each other, and how the channel owns its API object. The parsing and text tests are
 * table-driven: a slot ending in _data fills rows, and Qt Test runs the slot of the same name once
 * per row. The remaining tests read Qt's meta-object data, delete a live channel, or feed JSON
 * messages into the API and wait for the resulting signals.
 */
#include "channel/frontendchannel.h"
#include "channel/frontendchannelapiv2.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QPointer>
#include <QSignalSpy>

#include <stdexcept>

using Api = FrontendChannelApiV2;

namespace {

// For example, "A1" in quotes becomes a one-element array whose element is that text. Malformed
// input gives an empty array, for which at(0) returns an undefined value, so a typo in a table row
// is not reported here.
QJsonValue jsonValue(const QByteArray& text)
{
    // Wrapped so that plain values (texts, numbers) can be written in the table too.
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

} // namespace

class TestFrontendChannelRecords : public QObject
{
    Q_OBJECT

private slots:
    void appInfoReads_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("type");
        // When hasOrder is false, the order column is only a filler and is never fetched.
        QTest::addColumn<bool>("hasOrder");
        QTest::addColumn<qint64>("order");
        QTest::newRow("type lower-cased, no order") << QByteArray(R"({"id":"A1","type":"Support-Session"})") << "A1"
                                                    << "support-session" << false << qint64(0);
        QTest::newRow("order truncated") << QByteArray(R"({"id":"A1","type":"t","order":3.9})") << "A1"
                                         << "t" << true << qint64(3);
        // Together with the row above, this pins truncation toward zero: 3.9 gives 3 and -2.5
        // gives -2, where rounding down would give -3.
        QTest::newRow("negative order toward zero") << QByteArray(R"({"id":"A1","type":"t","order":-2.5})") << "A1"
                                                    << "t" << true << qint64(-2);
        QTest::newRow("order as text is absent") << QByteArray(R"({"id":"A1","type":"t","order":"5"})") << "A1"
                                                 << "t" << false << qint64(0);
        // 1e300 is far beyond the qint64 range of about 9.2e18. The record is still accepted, but
        // its order stays unset instead of being clamped to the limit.
        QTest::newRow("order out of range is absent") << QByteArray(R"({"id":"A1","type":"t","order":1e300})") << "A1"
                                                      << "t" << false << qint64(0);
        // This value is -2^63, which even a double holds exactly, so the lower bound has to count
        // as in range.
        QTest::newRow("order at the lower limit")
            << QByteArray(R"({"id":"A1","type":"t","order":-9223372036854775808})") << "A1"
            << "t" << true << std::numeric_limits<qint64>::min();
        // Only the type is normalised: "T" is read as "t", while "MiXed" must keep its case.
        QTest::newRow("id kept as sent, extra members ignored")
            << QByteArray(R"({"id":"MiXed","type":"T","name":"x"})") << "MiXed"
            << "t" << false << qint64(0);
    }
    void appInfoReads()
    {
        QFETCH(QByteArray, json);
        const Api::AppInfo info = Api::AppInfo::fromJson(jsonValue(json));
        QFETCH(QString, id);
        QCOMPARE(info.id, id);
        QFETCH(QString, type);
        QCOMPARE(info.type, type);
        QFETCH(bool, hasOrder);
        QCOMPARE(info.order.has_value(), hasOrder);
        // QCOMPARE leaves the function on a mismatch, so the optional is dereferenced only when it
        // is known to hold a value.
        if (hasOrder) {
            QFETCH(qint64, order);
            QCOMPARE(*info.order, order);
        }
    }

    void appInfoRefuses_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("warning");
        const QString idWarning = R"(FrontendChannelApiV2::AppInfo::fromJson: missing mandatory "id" field)";
        const QString typeWarning = R"(FrontendChannelApiV2::AppInfo::fromJson: missing mandatory "type" field)";
        QTest::newRow("only type") << QByteArray(R"({"type":"t"})") << "Missing Id field" << idWarning;
        // Both fields are missing here, yet only the id is reported, which fixes the order of the
        // checks: id first, then type.
        QTest::newRow("empty object") << QByteArray("{}") << "Missing Id field" << idWarning;
        QTest::newRow("only id") << QByteArray(R"({"id":"A1"})") << "Missing Type field" << typeWarning;
        // A field of the wrong JSON type is treated like a missing one, with the same error and
        // warning.
        QTest::newRow("id is a number") << QByteArray(R"({"id":5,"type":"t"})") << "Missing Id field" << idWarning;
        QTest::newRow("type is null") << QByteArray(R"({"id":"A1","type":null})") << "Missing Type field"
                                      << typeWarning;
        // jsonValue strips only its own brackets, so the parser still receives an array, even
        // though the object inside would be valid. Input that is not an object must throw without
        // logging, hence the empty warning.
        QTest::newRow("array") << QByteArray(R"([{"id":"A1","type":"t"}])") << "Input value is not a valid object"
                               << QString();
        QTest::newRow("text") << QByteArray(R"("A1")") << "Input value is not a valid object" << QString();
    }
    void appInfoRefuses()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QFETCH(QString, warning);
        // Must exist before the parser runs, so that the warning is captured.
        TestSupport::LogCapture log;
        try {
            Api::AppInfo::fromJson(jsonValue(json));
            QFAIL("no exception");
        } catch (const std::logic_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
        const QList<TestSupport::LogLine> lines = log.lines();
        if (warning.isEmpty()) {
            QVERIFY(lines.isEmpty());
        } else {
            // Exactly one line is allowed, so a second warning for the same record would fail as
            // well.
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines.at(0).type, QtWarningMsg);
            QCOMPARE(lines.at(0).category, QStringLiteral("FrontendChannelApiV2"));
            QCOMPARE(lines.at(0).message, warning);
        }
    }

    // Each text goes through both converters, so a row also shows that a text of one enum is
    // unknown to the other: "rcrunning" gives 6 as a session state and 0 as an access type.
    // Unmatched text gives 0. Case is ignored, but the whole text has to match, without trimming.
    void textToValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sessionState");
        QTest::addColumn<int>("remoteAccessType");
        QTest::newRow("rcrunning") << "rcrunning" << 6 << 0;
        QTest::newRow("WRAPUP") << "WRAPUP" << 12 << 0;
        QTest::newRow("Idle") << "Idle" << 1 << 0;
        QTest::newRow("prefix Wrap") << "Wrap" << 0 << 0;
        QTest::newRow("empty") << "" << 0 << 0;
        QTest::newRow("leading blank") << " Idle" << 0 << 0;
        QTest::newRow("remotecontrol") << "remotecontrol" << 0 << 2;
        QTest::newRow("RemoteView") << "RemoteView" << 0 << 1;
        QTest::newRow("Remote View with a blank") << "Remote View" << 0 << 0;
        QTest::newRow("enumerator name Unknown is no text") << "Unknown" << 0 << 0;
    }
    void textToValue()
    {
        QFETCH(QString, text);
        QFETCH(int, sessionState);
        QFETCH(int, remoteAccessType);
        QCOMPARE(int(Api::sessionStateFromString(text)), sessionState);
        QCOMPARE(int(Api::remoteAccessTypeFromString(text)), remoteAccessType);
    }

    void valueToText()
    {
        QCOMPARE(Api::sessionActionName(Api::SessionAction(15)), QStringLiteral("JoinSession"));
        // 15 is the last valid action, so 16 and -1 probe just outside both ends. Such values must
        // give an empty text.
        QCOMPARE(Api::sessionActionName(Api::SessionAction(16)), QString());
        QCOMPARE(Api::sessionActionName(Api::SessionAction(-1)), QString());
        QCOMPARE(Api::selectPanelName(Api::SelectPanel::Notes), QStringLiteral("Notes"));
        QCOMPARE(Api::selectPanelName(Api::SelectPanel(4)), QString());
    }

    // The wire texts are the enumerator names; a renamed enumerator or a shifted table row breaks the page.
    void wireTextsMatchEnumeratorNames()
    {
        const QMetaEnum actions = QMetaEnum::fromType<Api::SessionAction>();
        // The count is pinned so that adding an enumerator fails here until its text has been
        // considered.
        QCOMPARE(actions.keyCount(), 16);
        for (int i = 0; i < actions.keyCount(); ++i)
            QCOMPARE(Api::sessionActionName(Api::SessionAction(actions.value(i))), QLatin1String(actions.key(i)));
        const QMetaEnum panels = QMetaEnum::fromType<Api::SelectPanel>();
        QCOMPARE(panels.keyCount(), 4);
        for (int i = 0; i < panels.keyCount(); ++i)
            QCOMPARE(Api::selectPanelName(Api::SelectPanel(panels.value(i))), QLatin1String(panels.key(i)));
        const QMetaEnum states = QMetaEnum::fromType<Api::SessionState>();
        QCOMPARE(states.keyCount(), 13);
        // This direction goes from text to value. The loop starts at 1, so the first declared
        // enumerator is not expected to have a text.
        for (int i = 1; i < states.keyCount(); ++i)
            QCOMPARE(int(Api::sessionStateFromString(QLatin1String(states.key(i)))), states.value(i));
        const QMetaEnum access = QMetaEnum::fromType<Api::RemoteAccessType>();
        QCOMPARE(access.keyCount(), 3);
        for (int i = 1; i < access.keyCount(); ++i)
            QCOMPARE(int(Api::remoteAccessTypeFromString(QLatin1String(access.key(i)))), access.value(i));
    }

    void channelOwnsItsApi()
    {
        auto* channel = new FrontendChannel;
        // QPointer becomes null when its object is destroyed, which the last check relies on.
        QPointer<Api> api = channel->apiV2();
        QVERIFY(api);
        QCOMPARE(api->parent(), channel);
        QCOMPARE(channel->apiV2(), api.data());

        // indexOfProperty gives -1 for an unknown name, and the property is then invalid, so
        // isValid must be checked first.
        const QMetaProperty property = channel->metaObject()->property(channel->metaObject()->indexOfProperty("apiV2"));
        QVERIFY(property.isValid());
        QVERIFY(property.isConstant());
        QVERIFY(!property.isWritable());
        QCOMPARE(property.read(channel).value<Api*>(), api.data());

        delete channel;
        QVERIFY(api.isNull());
    }

    // Records travel through queued connections (the main window's receivers may be queued).
    void recordsCrossQueuedConnections()
    {
        Api api;
        Api::UserInfo received;
        Api::AppInfoVector apps;
        Api::SessionState state = Api::SessionState::Unknown;
        // Declared last and therefore destroyed first: calls still queued for it are dropped
        // before the locals captured by reference go away, even if a check returns early.
        QObject receiver;
        // A queued call copies its arguments into an event, which works only for types known to
        // Qt's meta-type system. The lambda runs later, from the event loop.
        connect(
            &api, &Api::userInfoUpdated, &receiver, [&](Api::UserInfo info) { received = info; }, Qt::QueuedConnection);
        connect(
            &api, &Api::availableAppsReceived, &receiver, [&](Api::AppInfoVector v) { apps = v; },
            Qt::QueuedConnection);
        connect(
            &api, &Api::sessionStateChanged, &receiver, [&](QString, Api::SessionState s) { state = s; },
            Qt::QueuedConnection);
        api.handleFrameEvent(QJsonDocument::fromJson(R"({"type":"user-info","userInfo":{"id":"u1"}})").object());
        api.handleAppEvent(
            QJsonDocument::fromJson(R"({"type":"available-apps","apps":[{"id":"A","type":"t","order":1}]})").object());
        api.handleAppEvent(QJsonDocument::fromJson(
            R"({"type":"app-properties-changed","app":"S","properties":{"sessionState":"Ended"}})")
                               .object());
        // The handlers above return before any lambda has run. This macro processes events until
        // the value matches or the timeout expires.
        QTRY_COMPARE_WITH_TIMEOUT(received.id, QStringLiteral("u1"), TestSupport::scaledTimeout(5000));
        QTRY_COMPARE_WITH_TIMEOUT(apps.size(), std::size_t(1), TestSupport::scaledTimeout(5000));
        // The size check before this keeps front() off an empty vector. The extra parentheses stop
        // the macro from splitting the braced list at its commas.
        QCOMPARE(apps.front(), (Api::AppInfo { "A", "t", 1 }));
        QTRY_COMPARE_WITH_TIMEOUT(state, Api::SessionState::Ended, TestSupport::scaledTimeout(5000));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not in a header.
HALVARD_TEST_MAIN(TestFrontendChannelRecords)
#include "test_frontendchannelrecords.moc"
