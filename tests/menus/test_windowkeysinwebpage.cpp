// The View keys Shift+1..4 are printable characters. Typed on a real keyboard into a text field of
// the console page they must reach the field; with no editable element focused they pick the action.
#include "menus/systemmenucontroller.h"

#include "menuservices.h"
#include "realkeyboard.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QMenu>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

using Action = IMenuActionController::Action;

namespace {
QVariant runScript(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, TestSupport::scaledTimeout(10000)))
        qWarning() << "script did not answer:" << script;
    return result;
}

bool waitForScript(QWebEnginePage* page, const QString& script, const QVariant& expected)
{
    return QTest::qWaitFor([&] { return runScript(page, script) == expected; }, TestSupport::scaledTimeout(10000));
}
} // namespace

class TestWindowKeysInWebPage : public QObject
{
    Q_OBJECT

private slots:
    void viewKeysLeaveWebTextFieldsAlone()
    {
        RealKeyboard keyboard;
        if (!keyboard.isAvailable())
            QSKIP("no X server with the XTest extension");
        QWidget window;
        window.resize(600, 300);
        auto* layout = new QVBoxLayout(&window);
        auto* view = new QWebEngineView(&window);
        layout->addWidget(view);
        auto* menu = new QMenu(&window);
        MenuServices services;
        auto* controller = new SystemMenuController(menu, nullptr, &services.theme, &services.languages, 1);
        QSignalSpy actions(controller, qOverload<Action, QVariantMap>(&SystemMenuController::actionTriggered));
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);

        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::scaledTimeout(5000)));
        view->setHtml(QStringLiteral("<html><body><input id='field'></body></html>"));
        QVERIFY(loaded.wait(TestSupport::scaledTimeout(20000)));
        QVERIFY(loaded.at(0).at(0).toBool());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, TestSupport::scaledTimeout(5000)));
        view->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(
            view->focusProxy() && view->focusProxy()->hasFocus(), TestSupport::scaledTimeout(5000));
        runScript(view->page(), QStringLiteral("document.getElementById('field').focus()"));
        QVERIFY(waitForScript(view->page(), QStringLiteral("document.activeElement.id"), QStringLiteral("field")));
        // The view learns asynchronously that an editable element has the focus; until then it lets
        // the window's shortcuts take printable keys.
        QTRY_VERIFY_WITH_TIMEOUT(
            view->focusProxy()->testAttribute(Qt::WA_InputMethodEnabled), TestSupport::scaledTimeout(10000));

        keyboard.type(0x31, true); // Shift+1
        keyboard.type(0x32, true); // Shift+2
        keyboard.type(0x61); // a
        QVERIFY(
            waitForScript(view->page(), QStringLiteral("document.getElementById('field').value.length === 3"), true));
        QCOMPARE(runScript(view->page(), QStringLiteral("document.getElementById('field').value")).toString(),
            QStringLiteral("!@a"));
        QCOMPARE(actions.count(), 0);

        runScript(view->page(), QStringLiteral("document.activeElement.blur()"));
        QVERIFY(waitForScript(view->page(), QStringLiteral("document.activeElement === document.body"), true));
        keyboard.type(0x33, true); // Shift+3
        QTRY_COMPARE_WITH_TIMEOUT(actions.count(), 1, TestSupport::scaledTimeout(10000));
        QCOMPARE(actions.at(0).at(0).value<Action>(), Action::View_Helpdesk);
    }
};

HALVARD_WEBENGINE_TEST_MAIN(TestWindowKeysInWebPage)
#include "test_windowkeysinwebpage.moc"
