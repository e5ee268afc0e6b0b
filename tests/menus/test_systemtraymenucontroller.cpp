/*
 * Checks the tray menu, a flat list in which session entries stand above a fixed block. Each test
 * hands a plain QMenu to a controller declared after it, so the controller is destroyed first. The
 * expected menu is the session titles followed by fixedEntries, which begins with the separator
 * between the two parts. Picks are made by triggering the actions and read from the controller's
 * signals. The language service may be null and is passed only where retranslation is tested.
 */
#include "menus/systemtraymenucontroller.h"

#include "menuservices.h"
#include "support/logcapture.h"
#include "support/testmain.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalSpy>

using Action = IMenuActionController::Action;

namespace {
QStringList texts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

// Looks at the menu's own actions only, which is enough as this menu has no sub-menus. The
// validity test keeps separators, which may lack the property, from matching an action of value 0.
QAction* actionOf(QMenu* menu, Action action)
{
    for (QAction* a : menu->actions()) {
        if (a->property("Action").isValid() && a->property("Action").toInt() == int(action))
            return a;
    }
    return nullptr;
}

// QIcon can't be compared, so icons are drawn at one size and in one pixel format and compared as
// images.
QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

const QStringList fixedEntries = { "--", "Create new session", "View unattended devices", "--", "Preferences...", "--",
    "Help", "About Halvard", "--", "Sign out", "Quit Halvard" };
} // namespace

class TestSystemTrayMenuController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setApplicationDisplayName(QStringLiteral("Halvard")); }

    void layout()
    {
        QMenu menu;
        SystemTrayMenuController tray(nullptr, &menu);
        QCOMPARE(texts(&menu), fixedEntries);
        QCOMPARE(imageOf(actionOf(&menu, Action::Session_CreateNewSession)->icon()),
            imageOf(QIcon(QStringLiteral(":/gfx/jumplist-new-session.png"))));
        QCOMPARE(imageOf(actionOf(&menu, Action::ViewUnattendedDevices)->icon()),
            imageOf(QIcon(QStringLiteral(":/gfx/jumplist-devices.png"))));
        // Two icons that failed to load would both give an empty image and compare equal, so this
        // makes sure that there is a picture at all.
        QVERIFY(!actionOf(&menu, Action::Session_CreateNewSession)->icon().isNull());
        QVERIFY(actionOf(&menu, Action::Help)->icon().isNull());
        for (QAction* a : menu.actions()) {
            QVERIFY(a->shortcut().isEmpty());
            // TextHeuristicRole is QAction's default, so the tray menu sets no roles, unlike the
            // system menu.
            QCOMPARE(a->menuRole(), QAction::TextHeuristicRole);
        }
    }

    void sessionsStandAboveTheSeparator()
    {
        QMenu menu;
        SystemTrayMenuController tray(nullptr, &menu);
        // Added with the higher ID first: the entries keep the order of adding and aren't sorted
        // by ID.
        tray.addSession(2, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        tray.addSession(1, SessionTitle::Zeruvev, SessionState::InSession, ISessionMenuController::Decorated);
        QCOMPARE(
            texts(&menu), (QStringList { "Customer Session (Idle)", "Zeruvev Session (In session)" } + fixedEntries));
        QVERIFY(!menu.actions().at(0)->isCheckable());
        QVERIFY(menu.actions().at(0)->shortcut().isEmpty());
        QVERIFY(tray.hasSession(1));
        tray.clearSessions();
        QVERIFY(!tray.hasSession(1));
        QCOMPARE(texts(&menu), fixedEntries);
    }

    void pickGivesAvatarsBeforeTheSignal()
    {
        QMenu menu;
        SystemTrayMenuController tray(nullptr, &menu);
        tray.addSession(1, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        tray.addSession(2, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        const QImage yellow = imageOf(QIcon(QStringLiteral(":/gfx/jumplist-avatar-yellow.png")));
        const QImage gray = imageOf(QIcon(QStringLiteral(":/gfx/jumplist-avatar-gray.png")));
        // If the two pictures were alike, the avatar checks below would prove nothing.
        QVERIFY(yellow != gray);
        QSignalSpy spy(&tray, &SystemTrayMenuController::sessionTriggered);
        bool avatarsAtSignal = false;
        // The slot runs inside the emit, so it sees the icons as any receiver would: the picked
        // session must already be yellow and the other gray.
        connect(&tray, &SystemTrayMenuController::sessionTriggered, this, [&] {
            avatarsAtSignal
                = imageOf(menu.actions().at(1)->icon()) == yellow && imageOf(menu.actions().at(0)->icon()) == gray;
        });
        // Index 1 is session 2, since the two sessions stand at the top in the order of adding.
        menu.actions().at(1)->trigger();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 2);
        QVERIFY(avatarsAtSignal);
    }

    void actionsAndPicks()
    {
        QMenu menu;
        SystemTrayMenuController tray(nullptr, &menu);
        QSignalSpy spy(&tray, qOverload<Action, QVariantMap>(&SystemTrayMenuController::actionTriggered));
        TestSupport::LogCapture log;
        const QStringList before = texts(&menu);
        // The tray menu has no chat entry; both calls must leave the texts alone and log nothing.
        tray.setActionEnabled(Action::Tools_Chat, false);
        tray.setActionVisible(Action::Tools_Chat, false);
        QCOMPARE(texts(&menu), before);
        QVERIFY(log.lines().isEmpty());

        tray.setActionEnabled(Action::SignOut, false);
        QVERIFY(!actionOf(&menu, Action::SignOut)->isEnabled());
        tray.setActionVisible(Action::ViewUnattendedDevices, false);
        QVERIFY(!actionOf(&menu, Action::ViewUnattendedDevices)->isVisible());

        actionOf(&menu, Action::File_Quit)->trigger();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<Action>(), Action::File_Quit);
        QVERIFY(spy.at(0).at(1).toMap().isEmpty());
    }

    void languageChangeRetranslates()
    {
        MenuServices services;
        QMenu menu;
        SystemTrayMenuController tray(&services.languages, &menu);
        tray.addSession(1, SessionTitle::Customer, SessionState::Idle, ISessionMenuController::Decorated);
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Halvard Pro"));
        services.languages.setLanguage(Language::DeDe);
        QCOMPARE(texts(&menu),
            (QStringList { "Sitzung Kunde (Inaktiv)", "--", "Neue Sitzung erstellen",
                "Unbeaufsichtigte Geräte anzeigen", "--", "Einstellungen...", "--", "Hilfe", "Über Halvard Pro", "--",
                "Abmelden", "Halvard Pro beenden" }));
        services.languages.setLanguage(Language::PtBr);
        QCOMPARE(texts(&menu).at(0), QStringLiteral("Sessão de Cliente (Ociosa)"));
        // One session and eleven fixed entries make twelve, so index 11 is the last one, the quit
        // entry.
        QCOMPARE(texts(&menu).at(11), QStringLiteral("Sair do Halvard Pro"));
        // fixedEntries holds the name "Halvard", so it has to be back before the texts are made
        // again.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Halvard"));
        services.languages.setLanguage(Language::EnUs);
        QCOMPARE(texts(&menu), (QStringList { "Customer Session (Idle)" } + fixedEntries));
    }
};

HALVARD_TEST_MAIN(TestSystemTrayMenuController)
#include "test_systemtraymenucontroller.moc"
