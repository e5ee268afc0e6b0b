/*
 * Checks how the console turns its command line into settings, log text and actions. Most tests
 * are table driven: a method ending in _data fills rows with input and expected result, and Qt
 * Test runs the method of the same name once per row, fetching the columns by name. The earlier
 * tests call free functions and compare what they return. The later ones drive
 * CliActionController, first by its return value alone and then together with an IpcServer in the
 * same process, so that an action is followed from its text to the signal that reports it.
 */
#include "app/cliactioncontroller.h"
#include "core/commandline.h"
#include "core/ipcserver.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QSignalSpy>

using StringMap = QMap<QString, QString>;

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parsesTheCommandLine_data()
    {
        // Each row below streams its values in the order of these columns. A plain literal is
        // stored as a QString, so it fits the QString columns only.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("registerRequested");
        QTest::addColumn<bool>("unregisterRequested");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("actionArgs");
        QTest::newRow("nothing") << QStringList{} << "" << false << false << "" << "";
        // Scheme and host come back in lower case, the scheme as https, while path, query and
        // fragment keep their form.
        QTest::newRow("own scheme in capitals")
            << QStringList{"--url", "HLVD://Console.Example.com/a/b?x=1&y=2#frag"}
            << "https://console.example.com/a/b?x=1&y=2#frag" << false << false << "" << "";
        // The port has to survive the change of scheme.
        QTest::newRow("second own scheme, value after =")
            << QStringList{"--url=tessalypellar://h.example.com:8443/p"} << "https://h.example.com:8443/p" << false
            << false << "" << "";
        // Only the console's own schemes become https; plain http is not raised to it.
        QTest::newRow("other scheme unchanged")
            << QStringList{"--url", "http://h.example.com/p"} << "http://h.example.com/p" << false << false << "" << "";
        QTest::newRow("last value counts")
            << QStringList{"--url", "hlvd://first.example", "--url", "hlvd://second.example"}
            << "https://second.example" << false << false << "" << "";
        QTest::newRow("flags") << QStringList{"--register", "--unregister"} << "" << true << true << "" << "";
        QTest::newRow("action with arguments")
            << QStringList{"--action", "ActivateZeruvev", "--action-args", "ID=12"} << "" << false << false
            << "ActivateZeruvev" << "ID=12";
        QTest::newRow("positional arguments ignored") << QStringList{"extra", "--register"} << "" << true << false
                                                      << "" << "";
        // An option at the end without its value is a parse error, and the valid action before it
        // is lost with it.
        QTest::newRow("url without value") << QStringList{"--action", "CreateNewSession", "--url"} << "" << false
                                           << false << "" << "";
        QTest::newRow("unknown option drops everything")
            << QStringList{"--url", "hlvd://h.example", "--action", "CreateNewSession", "--bogus"} << "" << false
            << false << "" << "";
        // The switch counts as unknown to this parser, so the address after it is dropped as well.
        // A caller has to deal with the switch apart from parseCommandLine.
        QTest::newRow("automation switch is not an option")
            << QStringList{"--automation-mode", "--url", "hlvd://h.example"} << "" << false << false << "" << "";
        // The parser rejects the whole line here; it does not read the value as a yes.
        QTest::newRow("value given to a flag") << QStringList{"--register=yes"} << "" << false << false << "" << "";
        QTest::newRow("single dash is not long") << QStringList{"-url", "hlvd://h.example"} << "" << false << false
                                                 << "" << "";
    }
    void parsesTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, url);
        QFETCH(bool, registerRequested);
        QFETCH(bool, unregisterRequested);
        QFETCH(QString, action);
        QFETCH(QString, actionArgs);
        // The parser takes the first element for the program path. Without it the first real
        // argument of a row would be skipped.
        arguments.prepend(QStringLiteral("/opt/halvard/halvard"));
        TestSupport::LogCapture log;
        const CommandLineOptions options = parseCommandLine(arguments);
        // An empty QUrl gives an empty string, so rows without an address simply expect "".
        QCOMPARE(options.url.toString(), url);
        QCOMPARE(options.registerRequested, registerRequested);
        QCOMPARE(options.unregisterRequested, unregisterRequested);
        QCOMPARE(options.action, action);
        QCOMPARE(options.actionArgs, actionArgs);
    }

    void unparsableCommandLinesAreReported()
    {
        TestSupport::LogCapture log;
        parseCommandLine({QStringLiteral("halvard"), QStringLiteral("--bogus")});
        QVERIFY(log.contains(QStringLiteral("Cannot parse command line arguments")));
        // The message of the failed parse must go first, or the negated check below would find it.
        log.clear();
        parseCommandLine({QStringLiteral("halvard"), QStringLiteral("--register")});
        QVERIFY(!log.contains(QStringLiteral("Cannot parse command line arguments")));
    }

    void argumentsAreLoggedWithoutUrlSecrets()
    {
        // The names code and access_token stay readable and only their values are replaced, in the
        // query as in the fragment, and whether the address is an argument of its own or follows
        // "--url=".
        const QStringList logged = argumentsForLog(
            {QStringLiteral("halvard"), QStringLiteral("--url"), QStringLiteral("hlvd://h.example/p?code=secret1"),
             QStringLiteral("--url=https://g.example/#access_token=secret2"), QStringLiteral("--register"),
             QStringLiteral("x://y.example/secret3")});
        QCOMPARE(logged, (QStringList{"halvard", "--url", "hlvd://h.example/p?code=---REDACTED---",
                                      "--url=https://g.example/#access_token=---REDACTED---", "--register",
                                      "x://y.example/secret3"}));
    }

    // Values that no option names may be anything: a token given on its own, or to an unknown option.
    void unknownValuesAreNotLogged_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("positional") << QStringList { "halvard", "SECRET1" } << QStringList { "halvard", "<REDACTED>" };
        // A switch takes no value, so the word after it is positional and gets masked.
        QTest::newRow("positional after a switch") << QStringList { "halvard", "--register", "SECRET1" }
                                                   << QStringList { "halvard", "--register", "<REDACTED>" };
        // The name of the unknown option is kept for the log; only what follows the = is masked.
        QTest::newRow("unknown option with a value") << QStringList { "halvard", "--token=SECRET1" }
                                                     << QStringList { "halvard", "--token=<REDACTED>" };
        // The action name is logged in full, but its arguments are cut down to their keys:
        // "ID=SECRET1;key=SECRET2" becomes "ID;key".
        QTest::newRow("action and its arguments") << QStringList { "halvard", "--action", "ActivateZeruvev",
                                                         "--action-args", "ID=SECRET1;key=SECRET2" }
                                                  << QStringList { "halvard", "--action", "ActivateZeruvev",
                                                         "--action-args", "ID;key" };
        QTest::newRow("action with equals") << QStringList { "halvard", "--action=CreateNewSession" }
                                            << QStringList { "halvard", "--action=CreateNewSession" };
    }
    void unknownValuesAreNotLogged()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, logged);
        QCOMPARE(argumentsForLog(arguments), logged);
    }

    void parsesActionArguments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<StringMap>("expected");
        QTest::newRow("empty") << "" << StringMap{};
        QTest::newRow("one pair") << "ID=12" << StringMap{{"ID", "12"}};
        // The second b replaces the first, so b ends as 3. QMap sorts by key, so the order in the
        // text does not matter to the comparison.
        QTest::newRow("two pairs, later key wins") << "b=2;a=1;b=3" << StringMap{{"a", "1"}, {"b", "3"}};
        QTest::newRow("stray separators ignored") << ";;ID=12;;" << StringMap{{"ID", "12"}};
        // The empty part between the two = is skipped, which leaves the pair ID and 12.
        QTest::newRow("doubled =") << "ID==12" << StringMap{{"ID", "12"}};
        // Neither keys nor values are trimmed, and letter case is kept.
        QTest::newRow("kept as given") << " Id = x " << StringMap{{" Id ", " x "}};
        // One malformed piece empties the whole result, including the good pair before it.
        QTest::newRow("piece without =") << "ID=12;oops" << StringMap{};
        QTest::newRow("two separate =") << "a=b=c" << StringMap{};
        // A key with an empty value is not a pair, so it counts as malformed too.
        QTest::newRow("key only") << "ID=" << StringMap{};
    }
    void parsesActionArguments()
    {
        QFETCH(QString, text);
        QFETCH(StringMap, expected);
        QCOMPARE(parseActionArgs(text), expected);
    }

    // The results of run: 0 when no action is named, 1 when the action is refused, 2 when it is
    // accepted and queued for sending.
    void checksActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("actionArgs");
        QTest::addColumn<int>("result");
        QTest::addColumn<StringMap>("args");
        QTest::newRow("none") << "" << "ID=1" << 0 << StringMap{};
        QTest::newRow("new session") << "CreateNewSession" << "" << 2 << StringMap{};
        QTest::newRow("undeclared key dropped") << "CreateNewSession" << "x=1" << 2 << StringMap{};
        QTest::newRow("activate without id") << "ActivateZeruvev" << "" << 1 << StringMap{};
        QTest::newRow("activate") << "ActivateZeruvev" << "ID=12" << 2 << StringMap{{"ID", "12"}};
        // The malformed piece empties the parsed map, so the ID is missing and the action is
        // refused.
        QTest::newRow("activate, malformed piece") << "ActivateZeruvev" << "ID=12;x" << 1 << StringMap{};
        // Keys are case sensitive: id does not stand in for ID.
        QTest::newRow("activate, other keys only") << "ActivateZeruvev" << "id=12" << 1 << StringMap{};
        // Compare "x=1" above, which is accepted: well-formed text may hold undeclared keys, but
        // text that cannot be parsed is refused even where no argument is needed.
        QTest::newRow("malformed text for an action without arguments") << "CreateNewSession" << "junk" << 1
                                                                        << StringMap{};
        QTest::newRow("other letter case") << "createnewsession" << "" << 1 << StringMap{};
        QTest::newRow("unknown") << "DeleteEverything" << "" << 1 << StringMap{};
    }
    void checksActions()
    {
        QFETCH(QString, action);
        QFETCH(QString, actionArgs);
        QFETCH(int, result);
        QFETCH(StringMap, args);
        CliActionController controller;
        QCOMPARE(controller.run(action, actionArgs), result);
        // Only an accepted action is compared; for the other rows the expected map is not looked
        // at.
        if (result == 2) {
            QCOMPARE(controller.action(), action);
            QCOMPARE(controller.args(), args);
        }
    }

    void aQueuedActionReachesTheRunningConsole()
    {
        IpcServer server(nullptr, false);
        // The server has to listen before the event loop runs, because that is when the controller
        // connects.
        QVERIFY(server.start());
        QSignalSpy actions(&server, &IpcServer::actionTriggered);
        TestSupport::LogCapture log;
        CliActionController controller;
        // ActivateZeruvev declares only ID, so x=1 is dropped before sending and the server sees
        // ID=42 alone.
        QCOMPARE(controller.run(QStringLiteral("ActivateZeruvev"), QStringLiteral("x=1;ID=42")), 2);
        QCOMPARE(actions.count(), 0); // queued: it goes once the event loop runs
        // The waiting macro runs the event loop, which both ends need, as client and server live
        // in this one process.
        QTRY_COMPARE_WITH_TIMEOUT(actions.count(), 1, TestSupport::scaledTimeout(5000));
        QCOMPARE(actions.at(0).at(0).toString(), QStringLiteral("ActivateZeruvev"));
        QCOMPARE(actions.at(0).at(1).value<StringMap>(), (StringMap{{"ID", "42"}}));
        QVERIFY(log.contains(QStringLiteral("action packet sent")));
        // The controller forgets the action once it is sent, so action() and args() have to be
        // read before the event loop runs.
        QVERIFY(controller.action().isEmpty());
    }

    void aQueuedActionWithoutConsoleFails()
    {
        TestSupport::LogCapture log;
        CliActionController controller;
        // The result is 2 even with nobody listening: run only checks and queues. The failed
        // connection shows up later, in the log.
        QCOMPARE(controller.run(QStringLiteral("CreateNewSession"), QString()), 2);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("IPC client error: QLocalSocket::ServerNotFoundError")),
            TestSupport::scaledTimeout(5000));
    }
};

HALVARD_TEST_MAIN(TestCommandLine)
#include "test_commandline.moc"
