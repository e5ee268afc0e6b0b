/*
 * Pins down the words and keys the menus use: debug names, display texts and shortcuts of actions,
 * session states, titles and name decoration. Most checks are driven by tables, where a function
 * ending in _data fills rows and Qt Test runs the function of the same name once per row. Rows
 * hold enumeration values as plain integers, which fixes their numbering and lets values outside
 * the range be tried by a cast. Debug text goes through debugText, while display text comes from
 * the functions the menus' vocabulary offers.
 */
#include "menus/imenuactioncontroller.h"
#include "menus/isessionmenucontroller.h"
#include "menus/menuactions.h"
#include "menus/sessionshortcuts.h"

#include "debugtext.h"
#include "support/testmain.h"

#include <QGuiApplication>
#include <QTranslator>

#include <stdexcept>

using Action = IMenuActionController::Action;

// Column names in a _data function must match the names and types that QFETCH uses in its partner,
// as they are looked up at run time and not by the compiler.
class TestMenuVocabulary : public QObject
{
    Q_OBJECT

private slots:
    // The rows tie names to numbers: inserting an action before File_Quit would move it from 7 and
    // fail here. 45 is the last action; 46 and -1 are the first values outside on either side.
    void actionDebugNames_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("first") << 0 << "AboutApplication";
        QTest::newRow("quit") << 7 << "File_Quit";
        QTest::newRow("camera share") << 14 << "Session_CreateNewCameraShareSession";
        QTest::newRow("support home") << 19 << "Session_SupportHome";
        QTest::newRow("downloads") << 34 << "Tools_Downloads";
        QTest::newRow("reporting") << 43 << "View_Reporting";
        QTest::newRow("last") << 45 << "Developer_InitiateOAuthLogin";
        QTest::newRow("past the end") << 46 << "Unknown";
        QTest::newRow("negative") << -1 << "Unknown";
    }
    void actionDebugNames()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        // The stream operator and actionName must agree, also on Unknown for values out of range.
        QCOMPARE(debugText(static_cast<Action>(value)), text);
        QCOMPARE(actionName(static_cast<Action>(value)), text);
    }

    void actionPrintsThroughMetaType()
    {
        // Signal arguments are printed by the meta-type system with the same operator.
        const QVariant value = QVariant::fromValue(Action::Tools_Chat);
        QString text;
        QDebug(&text).nospace() << value;
        // Looks for the name inside the text, because QVariant prints its own wrapping around the
        // value.
        QVERIFY2(text.contains(QLatin1String("Tools_Chat")), qPrintable(text));
    }

    // Debug and display text are separate columns since they part ways: state 11 is AgentShare in
    // the log but "Agent screen share" to the user, and state 12 prints None but displays nothing.
    // Out of range both are empty, unlike actions, which give Unknown.
    void sessionStateTexts_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("debug");
        QTest::addColumn<QString>("display");
        QTest::newRow("reconnecting") << 0 << "Reconnecting"
                                      << "Reconnecting";
        QTest::newRow("idle") << 1 << "Idle"
                              << "Idle";
        QTest::newRow("creating") << 2 << "Creating session"
                                  << "Creating session";
        QTest::newRow("wrap-up") << 8 << "Wrap-up session"
                                 << "Wrap-up session";
        QTest::newRow("report") << 10 << "Session report"
                                << "Session report";
        QTest::newRow("agent share") << 11 << "AgentShare"
                                     << "Agent screen share";
        QTest::newRow("none") << 12 << "None"
                              << "";
        QTest::newRow("past the end") << 13 << ""
                                      << "";
        QTest::newRow("negative") << -1 << ""
                                  << "";
    }
    void sessionStateTexts()
    {
        QFETCH(int, value);
        QFETCH(QString, debug);
        QFETCH(QString, display);
        QCOMPARE(debugText(static_cast<SessionState>(value)), debug);
        QCOMPARE(sessionStateText(static_cast<SessionState>(value)), display);
    }

    // Custom, value 4, has a debug name but an empty display text, as it has no fixed wording of
    // its own to offer. Value 5 is the first one past the end and gives empty text both ways.
    void sessionTitleTexts_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("debug");
        QTest::addColumn<QString>("display");
        QTest::newRow("customer") << 0 << "Customer"
                                  << "Customer";
        QTest::newRow("zeruvev") << 1 << "Zeruvev"
                                 << "Zeruvev";
        QTest::newRow("loading") << 2 << "Loading..."
                                 << "Loading...";
        QTest::newRow("report") << 3 << "Session report"
                                << "Session report";
        QTest::newRow("custom") << 4 << "Custom"
                                << "";
        QTest::newRow("past the end") << 5 << ""
                                      << "";
    }
    void sessionTitleTexts()
    {
        QFETCH(int, value);
        QFETCH(QString, debug);
        QFETCH(QString, display);
        QCOMPARE(debugText(static_cast<SessionTitle>(value)), debug);
        QCOMPARE(sessionTitleText(static_cast<SessionTitle>(value)), display);
    }

    // Decorated is held at 0 and NonDecorated at 1. The next value, 2, must print nothing.
    void nameDecoration()
    {
        QCOMPARE(int(ISessionMenuController::Decorated), 0);
        QCOMPARE(debugText(ISessionMenuController::Decorated), QStringLiteral("Decorated"));
        QCOMPARE(
            debugText(static_cast<ISessionMenuController::NameDecorationPolicy>(1)), QStringLiteral("NonDecorated"));
        QCOMPARE(debugText(static_cast<ISessionMenuController::NameDecorationPolicy>(2)), QString());
    }

    // QDebug puts a space after each item unless told otherwise. An operator that switched this
    // off for its own output and did not restore it would run the following items together, so
    // enumerations are mixed with plain strings here. The space after "end" is part of the normal
    // output.
    void debugOperatorsKeepStreamSpacing()
    {
        QString text;
        QDebug(&text) << "state:" << SessionState::InSession << "title:" << SessionTitle::Customer << Action::Help
                      << "end";
        QCOMPARE(text, QStringLiteral("state: In session title: Customer Help end "));
    }

    // Some texts contain the application's display name, so it is set first; with "Halvard
    // Console", File_Quit reads "Quit Halvard Console". Here, too, values out of range give an
    // empty string, where actionName gives Unknown.
    void actionTextsFillDisplayName()
    {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Halvard Console"));
        QCOMPARE(actionText(Action::AboutApplication), QStringLiteral("About Halvard Console"));
        QCOMPARE(actionText(Action::File_Quit), QStringLiteral("Quit Halvard Console"));
        QCOMPARE(actionText(Action::Repair), QStringLiteral("Repair..."));
        QCOMPARE(actionText(Action::Tools_ShowDashboard), QStringLiteral("Zeruvev dashboard"));
        QCOMPARE(actionText(static_cast<Action>(46)), QString());
        QCOMPARE(actionText(static_cast<Action>(-1)), QString());
        // Walks the whole range from 0 to ActionCount - 1, so an action added without a text
        // fails, and the message names it.
        for (int i = 0; i < IMenuActionController::ActionCount; ++i)
            QVERIFY2(!actionText(static_cast<Action>(i)).isEmpty(), qPrintable(actionName(static_cast<Action>(i))));
    }

    // Lists the actions that have a key sequence of their own. The four View pages use Shift with
    // the digits 1 to 4, without Ctrl.
    void actionShortcuts_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("new session") << int(Action::Session_CreateNewSession) << QKeySequence(Qt::CTRL | Qt::Key_N);
        QTest::newRow("end session") << int(Action::Session_EndSession)
                                     << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W);
        QTest::newRow("chat") << int(Action::Tools_Chat) << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
        QTest::newRow("file browser") << int(Action::Tools_FileBrowser)
                                      << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B);
        QTest::newRow("device info") << int(Action::Tools_DeviceInfo) << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I);
        QTest::newRow("notes") << int(Action::Tools_Notes) << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
        QTest::newRow("dashboard") << int(Action::Tools_ShowDashboard)
                                   << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
        QTest::newRow("device list") << int(Action::Tools_ShowDeviceList)
                                     << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U);
        QTest::newRow("downloads") << int(Action::Tools_Downloads) << QKeySequence(Qt::CTRL | Qt::Key_J);
        QTest::newRow("zoom in") << int(Action::View_ZoomIn) << QKeySequence(Qt::CTRL | Qt::Key_Plus);
        QTest::newRow("zoom out") << int(Action::View_ZoomOut) << QKeySequence(Qt::CTRL | Qt::Key_Minus);
        QTest::newRow("full screen") << int(Action::View_ToggleFullScreen)
                                     << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11);
        QTest::newRow("devices") << int(Action::View_Devices) << QKeySequence(Qt::SHIFT | Qt::Key_1);
        QTest::newRow("support") << int(Action::View_Support) << QKeySequence(Qt::SHIFT | Qt::Key_2);
        QTest::newRow("helpdesk") << int(Action::View_Helpdesk) << QKeySequence(Qt::SHIFT | Qt::Key_3);
        QTest::newRow("reporting") << int(Action::View_Reporting) << QKeySequence(Qt::SHIFT | Qt::Key_4);
    }
    void actionShortcuts()
    {
        QFETCH(int, action);
        QFETCH(QKeySequence, key);
        QCOMPARE(actionShortcut(static_cast<Action>(action)), key);
    }

    // Three ways to have no sequence here: Edit_Copy, whose key is a standard one, Repair, which
    // has none, and 46, which is no action at all. All three must end in the same exception, so
    // callers cannot ask for just any action's shortcut without handling it.
    void actionWithoutOwnShortcutThrows_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("standard key") << int(Action::Edit_Copy);
        QTest::newRow("no key") << int(Action::Repair);
        QTest::newRow("out of range") << 46;
    }
    void actionWithoutOwnShortcutThrows()
    {
        QFETCH(int, action);
        // Coming back normally reaches QFAIL. Only std::invalid_argument is caught, so an
        // exception of another type cannot pass for the expected one.
        try {
            actionShortcut(static_cast<Action>(action));
            QFAIL("no exception");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                QStringLiteral("No OS-dependent key sequence was found for the given action"));
        }
    }

    // The position in the list is the digit: entry 0 is Alt+0 and entry 9 is Alt+9. The size is
    // checked first so that the loop stays within the list.
    void sessionShortcutsAreAltDigits()
    {
        QCOMPARE(sessionShortcuts.size(), 10);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(sessionShortcuts.at(i), QKeySequence(QStringLiteral("Alt+%1").arg(i)));
    }
};

HALVARD_TEST_MAIN(TestMenuVocabulary)
#include "test_menuvocabulary.moc"
