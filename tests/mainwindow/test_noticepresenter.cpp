// Where the window's notices show: the tray where there is one, else the desktop's notification
// service on a real session bus (a private dbus-daemon started here, with a small service of the
// test's own), else the window itself.
#include "mainwindow/noticepresenter.h"
#include "widgets/noticebar.h"

#include "notificationservice.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "widgets/widgetfixture.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace TestSupport;

class TestNoticePresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFileInfo(kDbusDaemon).isExecutable())
            QSKIP("dbus-daemon is not installed");
    }

    void routes_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("bus");
        QTest::addColumn<QStringList>("capabilities"); // empty: no notification service on the bus
        QTest::addColumn<NoticePresenter::Route>("route");
        QTest::addColumn<QString>("body"); // what the service is given
        const QString text = QStringLiteral("report <1> & notes.pdf was not downloaded");
        const QStringList plain { QStringLiteral("body") };
        QTest::newRow("tray") << true << true << plain << NoticePresenter::Route::Tray << QString();
        QTest::newRow("no tray: notification service")
            << false << true << plain << NoticePresenter::Route::NotificationService << text;
        QTest::newRow("no tray: notification service reading markup")
            << false << true << QStringList { QStringLiteral("body"), QStringLiteral("body-markup") }
            << NoticePresenter::Route::NotificationService
            << QStringLiteral("report &lt;1&gt; &amp; notes.pdf was not downloaded");
        QTest::newRow("neither: a bus without the service")
            << false << true << QStringList() << NoticePresenter::Route::Window << QString();
        QTest::newRow("neither: no bus") << false << false << QStringList() << NoticePresenter::Route::Window
                                         << QString();
    }
    void routes()
    {
        QFETCH(bool, tray);
        QFETCH(bool, bus);
        QFETCH(QStringList, capabilities);
        QFETCH(NoticePresenter::Route, route);
        QFETCH(QString, body);
        const QString title = QStringLiteral("Download failed");
        const QString text = QStringLiteral("report <1> & notes.pdf was not downloaded");

        WidgetFixture f;
        QWidget window;
        window.resize(600, 400);
        auto* bar = new NoticeBar(*f.theme, f.language.get(), &window);
        auto* content = new QWidget(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(bar);
        layout->addWidget(content, 1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::scaledTimeout(5000)));
        QSystemTrayIcon trayIcon;
        trayIcon.setVisible(true);
        NoticePresenter presenter(&trayIcon, bar);
        presenter.setTrayAvailable([tray] { return tray; });

        PrivateBus privateBus;
        NotificationService service;
        service.capabilities = capabilities;
        if (bus) {
            QVERIFY(privateBus.start());
            if (!capabilities.isEmpty()) {
                QVERIFY(registerService(privateBus, service));
            }
            presenter.setBus(privateBus.connect(QStringLiteral("console")));
        } else {
            presenter.setBus(QDBusConnection(QStringLiteral("no bus")));
        }

        QSignalSpy presented(&presenter, &NoticePresenter::presented);
        presenter.show(title, text, QSystemTrayIcon::Warning, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(presented.size(), 1, TestSupport::scaledTimeout(30000));
        QCOMPARE(presented.first().at(0).value<NoticePresenter::Route>(), route);

        QCOMPARE(bar->isVisible(), route == NoticePresenter::Route::Window);
        if (route == NoticePresenter::Route::Window) {
            // Across the top of the window, the content moved down below it, the texts as they are,
            // and closed by its button.
            QTRY_COMPARE_WITH_TIMEOUT(
                bar->geometry(), QRect(0, 0, window.width(), bar->height()), TestSupport::scaledTimeout(5000));
            QTRY_COMPARE_WITH_TIMEOUT(content->y(), bar->height(), TestSupport::scaledTimeout(5000));
            QCOMPARE(bar->title(), title);
            QCOMPARE(bar->text(), text);
            QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("noticeText"))->textFormat(), Qt::PlainText);
            bar->closeButton()->click();
            QVERIFY(!bar->isVisible());
            QTRY_COMPARE_WITH_TIMEOUT(content->y(), 0, TestSupport::scaledTimeout(5000));
        }
        if (route == NoticePresenter::Route::NotificationService) {
            QCOMPARE(service.notices.size(), 1);
            QCOMPARE(service.notices.first().summary, title);
            QCOMPARE(service.notices.first().body, body);
            QCOMPARE(service.notices.first().icon, QStringLiteral("dialog-warning"));
            QCOMPARE(service.notices.first().timeout, 10000);
            QCOMPARE(service.notices.first().app, QGuiApplication::applicationDisplayName());
        } else {
            QVERIFY(service.notices.isEmpty());
        }
    }

    // Notices about one subject (one download) take each other's place at the notification service;
    // notices about other subjects, or about none, stand on their own.
    void serviceReplacesTheNoticeOfTheSameSubject()
    {
        WidgetFixture f;
        QWidget window;
        auto* bar = new NoticeBar(*f.theme, f.language.get(), &window);
        NoticePresenter presenter(nullptr, bar);
        presenter.setTrayAvailable([] { return false; });
        ServiceOnPrivateBus desktop;
        QVERIFY(desktop.start());
        NotificationService& service = desktop.service;
        presenter.setBus(desktop.console);

        QSignalSpy presented(&presenter, &NoticePresenter::presented);
        // One after the other, as the service answers each.
        const auto show = [&](const QString& title, const QString& subject) {
            const qsizetype before = presented.size();
            presenter.show(title, QStringLiteral("text"), QSystemTrayIcon::Information, 10000, subject);
            return QTest::qWaitFor([&] { return presented.size() == before + 1; }, TestSupport::scaledTimeout(30000));
        };
        QVERIFY(show(QStringLiteral("Download started"), QStringLiteral("download:1")));
        QVERIFY(show(QStringLiteral("Download started"), QStringLiteral("download:2")));
        QVERIFY(show(QStringLiteral("Download finished"), QStringLiteral("download:1")));
        QVERIFY(show(QStringLiteral("Link not opened"), QString()));
        QVERIFY(show(QStringLiteral("Download failed"), QStringLiteral("download:2")));
        QVERIFY(show(QStringLiteral("Link not opened"), QString()));
        QCOMPARE(service.notices.size(), 6);
        QList<uint> replaced;
        for (const auto& notice : std::as_const(service.notices))
            replaced.append(notice.replaces);
        QCOMPARE(replaced, (QList<uint> { 0, 0, 101, 0, 102, 0 }));
        QVERIFY(!bar->isVisible());
    }

    // A quick download's two notices come a few milliseconds apart, before the service has answered
    // the first, and so before it has named the notice the second is to replace. Each download still
    // shows as one notice with its latest text, whatever the order of the service's answers; a notice
    // the service fails goes to the window, and the rest of its download follows it there.
    void oneNoticePerSubjectWhenTheServiceAnswersLate_data()
    {
        QTest::addColumn<bool>("capabilitiesKnown"); // else asked for along with the first notices
        QTest::addColumn<bool>("lastFirst"); // the service answers the calls held the last first
        QTest::addColumn<bool>("failFirst"); // the service fails the first notice
        QTest::newRow("answers in order") << true << false << false;
        QTest::newRow("answers the last call first") << true << true << false;
        QTest::newRow("capabilities asked meanwhile") << false << false << false;
        QTest::newRow("capabilities asked meanwhile, the last answered first") << false << true << false;
        QTest::newRow("fails the first notice") << true << true << true;
    }
    void oneNoticePerSubjectWhenTheServiceAnswersLate()
    {
        QFETCH(bool, capabilitiesKnown);
        QFETCH(bool, lastFirst);
        QFETCH(bool, failFirst);
        WidgetFixture f;
        QWidget window;
        auto* bar = new NoticeBar(*f.theme, f.language.get(), &window);
        NoticePresenter presenter(nullptr, bar);
        presenter.setTrayAvailable([] { return false; });
        ServiceOnPrivateBus desktop;
        QVERIFY(desktop.start());
        NotificationService& service = desktop.service;
        presenter.setBus(desktop.console);
        QSignalSpy presented(&presenter, &NoticePresenter::presented);
        const int hangGuardMs = TestSupport::scaledTimeout(30000);
        if (capabilitiesKnown) {
            presenter.show(QStringLiteral("Signed out"), QStringLiteral("text"), QSystemTrayIcon::Information, 10000);
            QVERIFY(QTest::qWaitFor([&] { return presented.size() == 1; }, hangGuardMs));
            service.shown.clear();
            service.notices.clear();
            presented.clear();
        }
        service.late = true;
        service.failFirstNotice = failFirst;

        const auto download = [&](const QString& title, int serial) {
            presenter.show(title, QStringLiteral("report-%1.pdf").arg(serial), QSystemTrayIcon::Information, 10000,
                QStringLiteral("download:%1").arg(serial));
        };
        download(QStringLiteral("Download started"), 1);
        download(QStringLiteral("Download started"), 2);
        download(QStringLiteral("Download finished"), 2);
        presenter.show(QStringLiteral("Link not opened"), QStringLiteral("text"), QSystemTrayIcon::Warning, 10000);
        download(QStringLiteral("Download finished"), 1);
        // Each notice is shown once the service has taken it, or in the window.
        QVERIFY(QTest::qWaitFor(
            [&] {
                service.release(lastFirst);
                return presented.size() == 5 && !service.holdsCalls();
            },
            hangGuardMs));

        QStringList shown = service.shown.values();
        shown.sort();
        if (failFirst) {
            QCOMPARE(shown,
                (QStringList { QStringLiteral("Download finished: report-2.pdf"),
                    QStringLiteral("Link not opened: text") }));
            QVERIFY(bar->isVisibleTo(&window));
            QCOMPARE(bar->title(), QStringLiteral("Download finished"));
            QCOMPARE(bar->text(), QStringLiteral("report-1.pdf"));
            QCOMPARE(bar->waitingCount(), 0);
        } else {
            QCOMPARE(shown,
                (QStringList { QStringLiteral("Download finished: report-1.pdf"),
                    QStringLiteral("Download finished: report-2.pdf"), QStringLiteral("Link not opened: text") }));
            QVERIFY(!bar->isVisibleTo(&window));
        }
    }

    // Several downloads of one click at once, each with two or three notices a few milliseconds apart,
    // all sent before the service has answered anything: whatever the order in which the service
    // answers, each download shows as one notice at the service, with its latest text. Every order is
    // tried, one run each, the service answering one held call at a time.
    void oneNoticePerDownloadInEveryOrderOfAnswers_data()
    {
        QTest::addColumn<int>("downloads");
        QTest::addColumn<QStringList>("titles"); // of each download's notices, in the order they are sent
        QTest::addColumn<bool>("capabilitiesKnown"); // else asked for along with the first notices
        const QStringList startedFinished { QStringLiteral("Download started"), QStringLiteral("Download finished") };
        QTest::newRow("three downloads") << 3 << startedFinished << true;
        QTest::newRow("three downloads, capabilities asked meanwhile") << 3 << startedFinished << false;
        // The second waits for the first's id; the third takes its place there, and is what shows.
        QTest::newRow("three notices of a download before the service names the first")
            << 2
            << QStringList { QStringLiteral("Download started"), QStringLiteral("Download started"),
                   QStringLiteral("Download finished") }
            << false;
    }
    void oneNoticePerDownloadInEveryOrderOfAnswers()
    {
        QFETCH(int, downloads);
        QFETCH(QStringList, titles);
        QFETCH(bool, capabilitiesKnown);
        WidgetFixture f;
        QWidget window;
        auto* bar = new NoticeBar(*f.theme, f.language.get(), &window);
        ServiceOnPrivateBus desktop;
        QVERIFY(desktop.start());
        NotificationService& service = desktop.service;
        const QDBusConnection console = desktop.console;

        QStringList expected;
        for (int d = 1; d <= downloads; ++d)
            expected << titles.last() + QStringLiteral(": report-%1.pdf, notice %2").arg(d).arg(titles.size());
        // Which held call the service answers at each step; the order tried next is the next one in
        // counting order that the steps' numbers of held calls allow.
        QList<qsizetype> choices;
        int orders = 0;
        for (bool more = true; more; ++orders) {
            NoticePresenter presenter(nullptr, bar);
            presenter.setTrayAvailable([] { return false; });
            presenter.setBus(console);
            QVERIFY(answerLateFromNowOn(presenter, service, console, capabilitiesKnown));
            for (int n = 0; n < titles.size(); ++n) {
                for (int d = 1; d <= downloads; ++d)
                    presenter.show(titles.at(n), QStringLiteral("report-%1.pdf, notice %2").arg(d).arg(n + 1),
                        QSystemTrayIcon::Information, 10000, QStringLiteral("download:%1").arg(d));
            }
            QVERIFY(settle(console));
            QList<qsizetype> held;
            for (qsizetype step = 0; service.holdsCalls(); ++step) {
                held.append(service.heldCount());
                if (step == choices.size())
                    choices.append(0);
                service.releaseAt(choices.at(step));
                QVERIFY(settle(console));
            }
            QStringList shown = service.shown.values();
            shown.sort();
            QStringList order;
            for (const qsizetype choice : std::as_const(choices))
                order << QString::number(choice);
            QVERIFY2(shown == expected,
                qPrintable(QStringLiteral("answering the held calls at %1: %2")
                               .arg(order.join(QLatin1Char(',')), shown.join(QStringLiteral(" | ")))));
            QVERIFY(!bar->isVisibleTo(&window));
            // The next order: the last step that has another held call to answer takes it.
            while (!choices.isEmpty() && choices.last() + 1 >= held.at(choices.size() - 1))
                choices.removeLast();
            more = !choices.isEmpty();
            if (more)
                ++choices.last();
        }
        qInfo() << "orders tried:" << orders;
    }

    // A tray can come while the program runs (a tray host that starts), between a download's notices or
    // while the service has yet to answer the first. A tray balloon cannot replace what the service
    // shows (on this desktop it is a notice of its own at the same service): the download's later
    // notices follow its first to the service and replace it there. A notice about another subject, or
    // about none, takes the tray once there is one.
    void aSubjectAtTheServiceStaysThereWhenTheTrayComes_data()
    {
        QTest::addColumn<bool>("capabilitiesKnown"); // else asked for along with the first notice
        QTest::addColumn<bool>("named"); // the service has answered the first notice before the tray comes
        QTest::newRow("the tray comes once the service has named the first notice") << true << true;
        QTest::newRow("the tray comes while the first notice waits for the service") << true << false;
        QTest::newRow("the tray comes while the service is asked what it can do") << false << false;
    }
    void aSubjectAtTheServiceStaysThereWhenTheTrayComes()
    {
        QFETCH(bool, capabilitiesKnown);
        QFETCH(bool, named);
        WidgetFixture f;
        QWidget window;
        auto* bar = new NoticeBar(*f.theme, f.language.get(), &window);
        QSystemTrayIcon trayIcon;
        trayIcon.setVisible(true);
        NoticePresenter presenter(&trayIcon, bar);
        bool tray = false;
        presenter.setTrayAvailable([&tray] { return tray; });
        ServiceOnPrivateBus desktop;
        QVERIFY(desktop.start());
        NotificationService& service = desktop.service;
        const QDBusConnection console = desktop.console;
        presenter.setBus(console);
        QVERIFY(answerLateFromNowOn(presenter, service, console, capabilitiesKnown));
        QStringList atTray;
        QStringList atService;
        connect(&presenter, &NoticePresenter::presented, this,
            [&](NoticePresenter::Route route, const QString& title, const QString& text) {
                (route == NoticePresenter::Route::Tray ? atTray : atService).append(title + QLatin1String(": ") + text);
            });
        const auto download = [&](const QString& title, int serial) {
            presenter.show(title, QStringLiteral("report-%1.pdf").arg(serial), QSystemTrayIcon::Information, 10000,
                QStringLiteral("download:%1").arg(serial));
        };

        download(QStringLiteral("Download started"), 1);
        QVERIFY(settle(console));
        QVERIFY(service.holdsCalls());
        if (named) {
            while (service.release(false))
                QVERIFY(settle(console));
            QCOMPARE(atService, QStringList { QStringLiteral("Download started: report-1.pdf") });
        }
        tray = true;
        download(QStringLiteral("Download finished"), 1);
        download(QStringLiteral("Download started"), 2);
        presenter.show(QStringLiteral("Link not opened"), QStringLiteral("text"), QSystemTrayIcon::Warning, 10000);
        QVERIFY(settle(console));
        while (service.release(false))
            QVERIFY(settle(console));

        QCOMPARE(atTray.join(QStringLiteral(" | ")),
            QStringLiteral("Download started: report-2.pdf | Link not opened: text"));
        QCOMPARE(atService.join(QStringLiteral(" | ")),
            QStringLiteral("Download started: report-1.pdf | Download finished: report-1.pdf"));
        QList<QPair<QString, uint>> calls;
        for (const auto& notice : std::as_const(service.notices))
            calls.append({ notice.summary, notice.replaces });
        QCOMPARE(calls,
            (QList<QPair<QString, uint>> {
                { QStringLiteral("Download started"), 0 }, { QStringLiteral("Download finished"), 101 } }));
        QCOMPARE(service.shown.values(), QStringList { QStringLiteral("Download finished: report-1.pdf") });
        QVERIFY(!bar->isVisibleTo(&window));
    }

    // A notice in the window goes once it has been in view for its time, and follows the window's
    // width meanwhile. Raised in a window that is not shown, it waits: its time starts when the
    // window shows, which is when it is seen.
    void windowNoticeEndsWithItsTimeInView()
    {
        WidgetFixture f;
        QWidget window;
        window.resize(600, 400);
        auto* bar = new NoticeBar(*f.theme, f.language.get(), &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        layout->addStretch();
        QSignalSpy seen(bar, &NoticeBar::seen);
        bar->showNotice(QStringLiteral("Signed out"), QStringLiteral("Your sign-in has expired."), 200);
        QVERIFY(!bar->isInView());
        QTest::qWait(600);
        QVERIFY(seen.isEmpty());
        QVERIFY(!bar->isHidden());

        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, TestSupport::scaledTimeout(5000));
        QCOMPARE(seen.first().at(0).toString(), QStringLiteral("Signed out"));
        QVERIFY(seen.first().at(1).toLongLong() >= 600);
        window.resize(800, 400);
        QTRY_COMPARE_WITH_TIMEOUT(bar->width(),
            800 - layout->contentsMargins().left() - layout->contentsMargins().right(),
            TestSupport::scaledTimeout(5000));
        QTRY_VERIFY_WITH_TIMEOUT(bar->isHidden(), TestSupport::scaledTimeout(10000));
    }

private:
    // The service answers late from here on, having forgotten what it was given; with the capabilities
    // known, the presenter has asked for them already, along with a notice of no subject answered at once.
    static bool answerLateFromNowOn(NoticePresenter& presenter, NotificationService& service,
        const QDBusConnection& console, bool capabilitiesKnown)
    {
        service.late = false;
        if (capabilitiesKnown) {
            presenter.show(QStringLiteral("Signed out"), QStringLiteral("text"), QSystemTrayIcon::Information, 0);
            if (!settle(console))
                return false;
        }
        service.notices.clear();
        service.shown.clear();
        service.late = true;
        return true;
    }
};

HALVARD_TEST_MAIN(TestNoticePresenter)
#include "test_noticepresenter.moc"
