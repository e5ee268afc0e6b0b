// The Downloads menu: its entries' texts by state and bytes, the placeholder, opening, the language.
#include "webconsole/betadownloadsmenucontroller.h"
#include "webconsole/downloadcontroller.h"
#include "webconsole/downloaditemmodel.h"

#include "support/testmain.h"
#include "widgets/widgetfixture.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include <memory>

namespace {

// Drives the menu controller with hand-made download models instead of a browser engine. A test
// builds a model, emits the download controller's downloadStarted with it, changes the model
// through its setters and reads the outcome back from the QMenu. The tests own the models and the
// controllers see only raw pointers, so a model must outlive its use unless its disappearance is
// the point. The state numbers are those of QWebEngineDownloadRequest: 0 requested, 1 in progress,
// 2 completed, 3 cancelled, 4 interrupted.
struct Download
{
    int state;
    qint64 total;
    qint64 received;
};

// The values are set before anyone listens to the model, so the menu first hears of it when the
// test emits downloadStarted. By default the download is in progress with no known size and
// nothing received.
std::unique_ptr<DownloadItemModel> model(const QString& path, Download download = { 1, 0, 0 })
{
    auto item = std::make_unique<DownloadItemModel>(nullptr);
    item->setFilePath(path);
    item->setState(download.state);
    item->setTotalBytes(download.total);
    item->setReceivedBytes(download.received);
    return item;
}

// Hidden actions are left out because the placeholder stays in the menu after the first download
// and is only made invisible.
QStringList visibleTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (action->isVisible())
            texts << action->text();
    }
    return texts;
}

} // namespace

class TestBetaDownloadsMenuController : public QObject
{
    Q_OBJECT

    std::unique_ptr<WidgetFixture> m_services;
    std::unique_ptr<DownloadController> m_downloads;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<BetaDownloadsMenuController> m_controller;

    // Action 0 is the placeholder, so entry(0) is action 1. The index counts downloads in the
    // order they were started.
    QAction* entry(int index) { return m_menu->actions().at(index + 1); }

private slots:
    void init()
    {
        m_services = std::make_unique<WidgetFixture>();
        m_downloads = std::make_unique<DownloadController>(nullptr);
        m_menu = std::make_unique<QMenu>();
        m_controller = std::make_unique<BetaDownloadsMenuController>(
            m_downloads.get(), m_menu.get(), m_services->language.get());
    }

    void cleanup()
    {
        // The menu controller holds raw pointers to the other three objects, so it goes first and
        // the language last.
        m_controller.reset();
        m_menu.reset();
        m_downloads.reset();
        m_services.reset();
    }

    void placeholderUntilFirstDownload()
    {
        QCOMPARE(m_menu->actions().size(), 1);
        QCOMPARE(m_menu->actions().first()->text(), QStringLiteral("No downloads available yet"));
        QVERIFY(!m_menu->actions().first()->isEnabled());
        auto item = model(QStringLiteral("/tmp/downloads/a.txt"), { 0, 0, 0 });
        emit m_downloads->downloadStarted(item.get());
        QCOMPARE(visibleTexts(*m_menu), QStringList { QStringLiteral("a.txt") });
    }

    void entryText_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("struckOut");
        QTest::newRow("requested") << 0 << qint64(0) << qint64(0) << "r.pdf" << false;
        // A total of 0 means the size is unknown: it must not be divided by, and the text stays at
        // 0% whatever has arrived.
        QTest::newRow("size unknown") << 1 << qint64(0) << qint64(5000) << "r.pdf (0% completed)" << false;
        QTest::newRow("a third, truncated") << 1 << qint64(3) << qint64(1) << "r.pdf (33% completed)" << false;
        // 999 of 1000 bytes is 99.9%. Rounding up would announce 100% while a byte is still to
        // come.
        QTest::newRow("almost") << 1 << qint64(1000) << qint64(999) << "r.pdf (99% completed)" << false;
        // The leading qint64 makes the whole product 64 bits wide. 2 TiB of 8 TiB is 25%, and both
        // counts are far beyond 32 bits, so arithmetic in int would give a wrong share.
        QTest::newRow("large file") << 1 << qint64(8) * 1024 * 1024 * 1024 * 1024 << qint64(2) * 1024 * 1024 * 1024 * 1024
                                    << "r.pdf (25% completed)" << false;
        QTest::newRow("completed") << 2 << qint64(10) << qint64(10) << "r.pdf" << false;
        QTest::newRow("cancelled") << 3 << qint64(10) << qint64(4) << "r.pdf (Canceled)" << true;
        QTest::newRow("failed") << 4 << qint64(10) << qint64(4) << "r.pdf (Failed)" << true;
    }

    void entryText()
    {
        QFETCH(int, state);
        QFETCH(qint64, total);
        QFETCH(qint64, received);
        QFETCH(QString, text);
        QFETCH(bool, struckOut);
        auto item = model(QStringLiteral("/home/u/Downloads/r.pdf"), { 1, 0, 0 });
        emit m_downloads->downloadStarted(item.get());
        // Listed by its bare name until its first update.
        QCOMPARE(entry(0)->text(), QStringLiteral("r.pdf"));
        item->setTotalBytes(total);
        item->setReceivedBytes(received);
        item->setState(state);
        QCOMPARE(entry(0)->text(), text);
        // The static function and the menu must agree, since the entry is checked after updates
        // and the function straight from the model.
        QCOMPARE(BetaDownloadsMenuController::entryText(*item), text);
        QCOMPARE(entry(0)->font().strikeOut(), struckOut);
    }

    void choosingOpensOnlyFinished_data()
    {
        QTest::addColumn<int>("state");
        for (int state = 0; state <= 4; ++state)
            QTest::addRow("state %d", state) << state;
    }

    void choosingOpensOnlyFinished()
    {
        QFETCH(int, state);
        QSignalSpy opened(m_downloads.get(), &DownloadController::downloadItemOpened);
        auto item = model(QStringLiteral("/tmp/d/x.pdf"), { state, 1, 1 });
        // The download controller passes the model's request to open on; here the test does.
        connect(item.get(), &DownloadItemModel::opened, m_downloads.get(), &DownloadController::downloadItemOpened);
        emit m_downloads->downloadStarted(item.get());
        // Triggering the action stands for the user's click. The entry may ask its model to open
        // in any state, but only state 2 may lead to a signal.
        entry(0)->trigger();
        QCOMPARE(opened.size(), state == 2 ? 1 : 0);
        if (state == 2)
            QCOMPARE(opened.first().first().toString(), QStringLiteral("/tmp/d/x.pdf"));
    }

    void germanTexts()
    {
        auto running = model(QStringLiteral("/tmp/d/a.bin"), { 1, 4, 1 });
        auto failed = model(QStringLiteral("/tmp/d/b.bin"), { 4, 4, 1 });
        emit m_downloads->downloadStarted(running.get());
        emit m_downloads->downloadStarted(failed.get());
        // No model changes here, so the new texts can only come from the language change itself.
        // It has to reach a running entry, a failed one and the hidden placeholder.
        m_services->language->setLanguage(Language::DeDe);
        QCOMPARE(visibleTexts(*m_menu), (QStringList { "a.bin (25% abgeschlossen)", "b.bin (Fehlgeschlagen)" }));
        QCOMPARE(m_menu->actions().first()->text(), QStringLiteral("Noch keine Downloads verfügbar"));
        m_services->language->setLanguage(Language::EnUs);
        QCOMPARE(visibleTexts(*m_menu), (QStringList { "a.bin (25% completed)", "b.bin (Failed)" }));
    }

    void modelGoneMidList()
    {
        auto first = model(QStringLiteral("/tmp/d/1.bin"), { 1, 10, 5 });
        auto second = model(QStringLiteral("/tmp/d/2.bin"), { 1, 10, 5 });
        auto third = model(QStringLiteral("/tmp/d/3.bin"), { 1, 10, 5 });
        // Each model is updated once after it is listed, from 5 to 7 of 10 bytes, which gives the
        // 70% expected below.
        for (auto* item : { first.get(), second.get(), third.get() }) {
            emit m_downloads->downloadStarted(item);
            item->setReceivedBytes(7);
        }
        // Cancelled first and destroyed next, so the entry's last text and its strike-out have to
        // survive without the model.
        second->setState(3);
        second.reset();
        // A new model may well take the freed address; it is a new download all the same.
        auto fourth = model(QStringLiteral("/tmp/d/4.bin"), { 1, 10, 5 });
        emit m_downloads->downloadStarted(fourth.get());
        // All bytes are there but the state is still 1, so the entry reads 100% completed and not
        // the bare name of a finished file.
        fourth->setReceivedBytes(10);
        // Switching there and back makes the menu rebuild its texts while one model is gone. An
        // entry that still read its model through a plain pointer would touch freed memory here.
        m_services->language->setLanguage(Language::DeDe);
        m_services->language->setLanguage(Language::EnUs);
        QCOMPARE(visibleTexts(*m_menu),
            (QStringList { "1.bin (70% completed)", "2.bin (Canceled)", "3.bin (70% completed)",
                "4.bin (100% completed)" }));
        QVERIFY(entry(1)->font().strikeOut());
    }
};

HALVARD_TEST_MAIN(TestBetaDownloadsMenuController)
#include "test_betadownloadsmenucontroller.moc"
