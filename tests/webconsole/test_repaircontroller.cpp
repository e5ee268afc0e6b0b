// Repair of the web profile: the question box through the real dialog factory, answered by a
// test, and what each answer does to a real profile's HTTP cache and cookies, seen on the stand-in
// back end (a cacheable script that counts its fetches).
#include "webconsole/repaircontroller.h"
#include "widgets/dialogfactory.h"

#include "devbackendfixture.h"
#include "support/dialoganswerer.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "webconsolefixture.h"

#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>

using namespace std::chrono_literals;

// Puts the repair question to a real web profile and checks what each answer leaves behind. Every
// test gets its own profile on disk, with a dialog factory and a controller built around it, and
// they are torn down in the reverse order. An answerer presses a button while the question box is
// open, and signal spies record what the controller then asks of the rest of the console. The
// effect on the cache is read from the back end, which counts how often a script was fetched, and
// the effect on cookies is read in the page itself.
class TestRepairController : public QObject
{
    Q_OBJECT

    TestSupport::DevBackendFixture m_backend;
    std::unique_ptr<WebConsoleFixture> f;
    std::unique_ptr<QTemporaryDir> storage;
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<DialogFactory> factory;
    std::unique_ptr<RepairController> controller;
    // Numbers the profiles, so that every init() creates one with a new name and shares no state
    // with an earlier test.
    int m_profiles = 0;

    // Asks the back end how often the script of this probe was fetched. The request goes through a
    // network manager of its own, not through the web profile, so it neither uses nor fills the
    // cache under test. A timeout gives -1, which matches no expected count.
    int fetches(const QString& probe)
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1/cache-probe/fetches?n=%2").arg(m_backend.port()).arg(probe)));
        QNetworkReply* reply = manager.get(request);
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, TestSupport::scaledTimeout(20000)))
            return -1;
        const int count = reply->readAll().toInt();
        delete reply;
        return count;
    }

    // The spy is attached before the load starts, so the result cannot be missed. True needs both:
    // the load ended in time, and it reported success.
    static bool load(QWebEngineView& view, const QUrl& url)
    {
        QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
        view.load(url);
        return loaded.wait(TestSupport::scaledTimeout(30000)) && loaded.first().first().toBool();
    }

    // Answers the question by pressing the button with this text, or by Escape or closing the box.
    static TestSupport::DialogAnswerer::Answer answer(const QString& how)
    {
        // `how` is captured by value because the returned function runs later, when this call has
        // long ended. Buttons are matched by their visible text, so a test in another language has
        // to pass the translated word.
        return [how](QWidget* dialog) {
            if (how == QLatin1String("escape"))
                QTest::keyClick(dialog, Qt::Key_Escape);
            else if (how == QLatin1String("close"))
                dialog->close();
            else {
                for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                    if (button->text() == how)
                        button->click();
                }
            }
        };
    }

private slots:
    // One back end serves all the tests, so its fetch counts carry over from test to test. That is
    // why the probes need different names.
    void initTestCase() { QVERIFY2(m_backend.start(), qPrintable(m_backend.process().output())); }

    void init()
    {
        f = std::make_unique<WebConsoleFixture>();
        // Like the console's own profile, one on disk: an off-the-record profile loses its cookies
        // when the engine renews its network state after the cache is cleared.
        storage = std::make_unique<QTemporaryDir>();
        profile = std::make_unique<QWebEngineProfile>(QStringLiteral("repair-%1").arg(++m_profiles));
        // Storage and cache both lie in the temporary directory, so the paths must be set before
        // any page uses the profile.
        profile->setPersistentStoragePath(storage->filePath(QStringLiteral("storage")));
        profile->setCachePath(storage->filePath(QStringLiteral("cache")));
        mainWindow = std::make_unique<QWidget>();
        factory = std::make_unique<DialogFactory>(f->language.get(), f->theme.get());
        controller = std::make_unique<RepairController>(
            mainWindow.get(), f->settings.get(), profile.get(), factory.get(), mainWindow.get());
        // One second is long enough for a test to see that no reload has come yet, and short
        // enough to wait for.
        controller->setReloadDelay(1s);
    }

    // Tears down in the reverse order of init(). The controller holds pointers to everything else
    // and goes first, and the profile goes before the directory that contains its files.
    void cleanup()
    {
        controller.reset();
        factory.reset();
        mainWindow.reset();
        profile.reset();
        storage.reset();
        f.reset();
    }

    void asksWithAModalWarningOverTheMainWindow()
    {
        TestSupport::DialogAnswerer answerer;
        QWidget* parent = nullptr;
        bool modal = false;
        QStringList buttons;
        // The box is inspected while it is open, since the widget may be gone once it has been
        // answered. The findings are copied into locals and compared afterwards.
        answerer.setAnswer([&](QWidget* dialog) {
            parent = dialog->parentWidget();
            modal = dialog->isModal();
            for (QAbstractButton* button : static_cast<QMessageBox*>(dialog)->buttons())
                buttons << button->text();
            answer(QStringLiteral("Cancel"))(dialog);
        });
        controller->requestRepair();
        // Checked without waiting, so requestRepair() must not return before the question has been
        // shown and answered.
        QCOMPARE(answerer.seen().size(), 1);
        const TestSupport::DialogAnswerer::Seen seen = answerer.seen().first();
        QCOMPARE(seen.className, QStringLiteral("QMessageBox"));
        QCOMPARE(seen.title, QStringLiteral("Repair"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.text,
            QStringLiteral("Repairing will attempt to resolve unexpected issues and reload the Ridivav Zeruvev. You'll "
                           "have to sign in again after a hard repair. Running support sessions can be affected."));
        QCOMPARE(parent, mainWindow.get());
        QVERIFY(modal);
        // The order of buttons in a message box depends on the platform style, so the texts are
        // sorted before comparing.
        buttons.sort();
        QCOMPARE(buttons,
            (QStringList { QStringLiteral("Cancel"), QStringLiteral("Hard repair"), QStringLiteral("Soft repair") }));
    }

    void asksInTheChosenLanguage()
    {
        // Changed after the controller was created, so the texts must be looked up when the
        // question is asked.
        f->language->setLanguage(Language::DeDe);
        TestSupport::DialogAnswerer answerer;
        answerer.setAnswer(answer(QStringLiteral("Abbrechen")));
        QSignalSpy started(controller.get(), &RepairController::repairStarted);
        controller->requestRepair();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, QStringLiteral("Reparatur"));
        QVERIFY(answerer.seen().first().text.startsWith(QStringLiteral("Die Reparatur versucht")));
        QCOMPARE(started.size(), 0);
    }

    // Escape and closing the box must do the same as Cancel: nothing at all.
    void repairs_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("repaired");
        QTest::addColumn<bool>("hard");

        QTest::newRow("soft") << "Soft repair" << true << false;
        QTest::newRow("hard") << "Hard repair" << true << true;
        QTest::newRow("cancel") << "Cancel" << false << false;
        QTest::newRow("escape") << "escape" << false << false;
        QTest::newRow("closed") << "close" << false << false;
    }

    void repairs()
    {
        QFETCH(QString, how);
        QFETCH(bool, repaired);
        QFETCH(bool, hard);

        // The row's name serves as the probe, as in `n=soft`, which gives each row a fetch count
        // that starts at zero.
        const QString probe = QString::fromLatin1(QTest::currentDataTag());
        const QUrl page = m_backend.siteUrl(QStringLiteral("/cache-probe?n=") + probe);
        QWebEngineView view(profile.get());
        QVERIFY(load(view, page));
        // With max-age the cookie is a persistent one instead of a session cookie, and an hour far
        // outlasts the test.
        WebConsoleTest::run(view.page(), QStringLiteral("document.cookie = 'repair=kept; max-age=3600'"));
        QVERIFY(load(view, page));
        QCOMPARE(fetches(probe), 1); // the second load came from the cache

        // All spies are attached before the request, because the first signals are expected by the
        // time it returns.
        QSignalSpy started(controller.get(), &RepairController::repairStarted);
        QSignalSpy reload(controller.get(), &RepairController::webViewReloadRequested);
        QSignalSpy localStorage(controller.get(), &RepairController::webViewClearLocalStorageRequested);
        QSignalSpy signIn(controller.get(), &RepairController::storedSignInClearRequested);
        TestSupport::DialogAnswerer answerer;
        answerer.setAnswer(answer(how));
        controller->requestRepair();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(started.size(), repaired ? 1 : 0);
        // Clearing local storage and the stored sign-in belongs to the hard repair alone; a soft
        // one must leave both.
        QCOMPARE(localStorage.size(), hard ? 1 : 0);
        QCOMPARE(signIn.size(), hard ? 1 : 0);

        // The reload comes after the delay, not at once.
        QCOMPARE(reload.size(), 0);
        // Without a repair the test waits 1500 ms, longer than the reload delay of one second, so
        // a reload started by mistake would still be noticed.
        if (repaired)
            QVERIFY(reload.wait(TestSupport::scaledTimeout(10000)));
        else
            QVERIFY(!reload.wait(1500));

        // The view is not connected to the reload signal here, so the test loads the page itself.
        QVERIFY(load(view, page));
        // A cleared cache forces a second fetch of the script. After a cancelled question the
        // cache still answers and the count stays at 1.
        QCOMPARE(fetches(probe), repaired ? 2 : 1);
        // The hard repair is polled until the cookie has gone. After a soft repair one look is
        // enough, since the cookie has to be there still.
        if (hard)
            QVERIFY(WebConsoleTest::waitFor(view.page(), QStringLiteral("document.cookie"), QString()));
        else
            QCOMPARE(WebConsoleTest::run(view.page(), QStringLiteral("document.cookie")), QVariant("repair=kept"));
    }

    void twoRepairsReloadTwice()
    {
        // Both requests are made before the event loop has had 100 ms to fire the first reload.
        // Two signals show that the second request neither replaces nor swallows the pending first
        // one.
        controller->setReloadDelay(100ms);
        QSignalSpy reload(controller.get(), &RepairController::webViewReloadRequested);
        TestSupport::DialogAnswerer answerer;
        answerer.setAnswer(answer(QStringLiteral("Soft repair")));
        controller->requestRepair();
        controller->requestRepair();
        QTRY_COMPARE_WITH_TIMEOUT(reload.size(), 2, TestSupport::scaledTimeout(5000));
    }
};

HALVARD_WEBENGINE_TEST_MAIN(TestRepairController)
#include "test_repaircontroller.moc"
