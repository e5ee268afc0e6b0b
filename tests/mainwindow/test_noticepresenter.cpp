// Where the window's notices show: the tray where there is one, else the desktop's notification
// service on a real session bus (a private dbus-daemon started here, with a small service of the
// test's own), else the window itself.
#include "mainwindow/noticepresenter.h"
#include "widgets/noticebar.h"

#include "support/testmain.h"
#include "widgets/widgetfixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kDbusDaemon = QStringLiteral("/usr/bin/dbus-daemon");

// The desktop's notification service as freedesktop desktops provide it; it records
// every notice it is given.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice
    {
        QString app;
        QString icon;
        QString summary;
        QString body;
        int timeout;
        uint replaces;
    };
    QStringList capabilities;
    QList<Notice> notices;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
        const QStringList&, const QVariantMap&, int timeout)
    {
        notices.append({ app, icon, summary, body, timeout, replaces });
        // A replaced notice keeps its id, as a desktop's notification service answers.
        return replaces ? replaces : uint(notices.size() + 100);
    }
};

// A session bus of the test's own: dbus-daemon with the session configuration.
class PrivateBus
{
public:
    bool start()
    {
        m_daemon.start(kDbusDaemon,
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        if (!m_daemon.waitForStarted(30000))
            return false;
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(30000))
                return false;
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return !m_address.isEmpty();
    }
    ~PrivateBus()
    {
        for (const QString& name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(10000);
    }

    QDBusConnection connect(const QString& name)
    {
        m_names.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

} // namespace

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
        QVERIFY(QTest::qWaitForWindowExposed(&window));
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
                QDBusConnection serviceSide = privateBus.connect(QStringLiteral("service"));
                QVERIFY(serviceSide.registerObject(
                    QStringLiteral("/org/freedesktop/Notifications"), &service, QDBusConnection::ExportAllSlots));
                QVERIFY(serviceSide.registerService(QStringLiteral("org.freedesktop.Notifications")));
            }
            presenter.setBus(privateBus.connect(QStringLiteral("console")));
        } else {
            presenter.setBus(QDBusConnection(QStringLiteral("no bus")));
        }

        QSignalSpy presented(&presenter, &NoticePresenter::presented);
        presenter.show(title, text, QSystemTrayIcon::Warning, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(presented.size(), 1, 30000);
        QCOMPARE(presented.first().at(0).value<NoticePresenter::Route>(), route);

        QCOMPARE(bar->isVisible(), route == NoticePresenter::Route::Window);
        if (route == NoticePresenter::Route::Window) {
            // Across the top of the window, the content moved down below it, the texts as they are,
            // and closed by its button.
            QTRY_COMPARE(bar->geometry(), QRect(0, 0, window.width(), bar->height()));
            QTRY_COMPARE(content->y(), bar->height());
            QCOMPARE(bar->title(), title);
            QCOMPARE(bar->text(), text);
            QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("noticeText"))->textFormat(), Qt::PlainText);
            bar->closeButton()->click();
            QVERIFY(!bar->isVisible());
            QTRY_COMPARE(content->y(), 0);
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
        PrivateBus privateBus;
        QVERIFY(privateBus.start());
        NotificationService service;
        service.capabilities = QStringList { QStringLiteral("body") };
        QDBusConnection serviceSide = privateBus.connect(QStringLiteral("service"));
        QVERIFY(serviceSide.registerObject(
            QStringLiteral("/org/freedesktop/Notifications"), &service, QDBusConnection::ExportAllSlots));
        QVERIFY(serviceSide.registerService(QStringLiteral("org.freedesktop.Notifications")));
        presenter.setBus(privateBus.connect(QStringLiteral("console")));

        QSignalSpy presented(&presenter, &NoticePresenter::presented);
        // One after the other, as the service answers each.
        const auto show = [&](const QString& title, const QString& subject) {
            const qsizetype before = presented.size();
            presenter.show(title, QStringLiteral("text"), QSystemTrayIcon::Information, 10000, subject);
            return QTest::qWaitFor([&] { return presented.size() == before + 1; }, 30000);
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
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.first().at(0).toString(), QStringLiteral("Signed out"));
        QVERIFY(seen.first().at(1).toLongLong() >= 600);
        window.resize(800, 400);
        QTRY_COMPARE(bar->width(), 800 - layout->contentsMargins().left() - layout->contentsMargins().right());
        QTRY_VERIFY_WITH_TIMEOUT(bar->isHidden(), 10000);
    }
};

HALVARD_TEST_MAIN(TestNoticePresenter)
#include "test_noticepresenter.moc"
