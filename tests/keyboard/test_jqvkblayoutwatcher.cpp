/*
 * Exercises the keyboard layout watcher against a scripted layout instead of the real keyboard.
 * Tests store a value in g_layout, the installed probe hands it to the watcher's polls, and the
 * resulting texts are read either straight from the watcher or through a listener that collects
 * "language/layout" strings. The atomics are shared by all the tests, so the layout is reset
 * before each one. Listeners have to outlive whatever reports to them, which fixes the order of
 * several declarations.
 */
#include "keyboard/cjqvkbclient.h"
#include "keyboard/cjqvkblayoutchangeimpl.h"
#include "platform/keyboardlayout.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QMutex>
#include <QThread>

#include <atomic>

namespace {

QString text(const JQVStringW& s)
{
    // A null string becomes an empty QString; otherwise the length is passed explicitly, so no
    // terminator is relied on.
    return s ? QString::fromUtf16(s->chars(), static_cast<qsizetype>(s->length)) : QString();
}

QString text(const JQVKbText& s)
{
    return QString::fromUtf16(s.Chars(), static_cast<qsizetype>(s.Length()));
}

struct Reports : IJQVKbLayoutChangeListener
{
    void OnLayoutChanged(const JQVStringW& languageLayout, const JQVStringW& layout) override
    {
        QMutexLocker lock(&mutex);
        seen << text(languageLayout) + QLatin1Char('/') + text(layout);
    }
    QStringList taken()
    {
        // Returns a copy made under the lock, so a test compares a stable snapshot even if a
        // report is appended from another thread meanwhile.
        QMutexLocker lock(&mutex);
        return seen;
    }
    QMutex mutex;
    QStringList seen;
};

// The layout the watcher finds, set by the test; a poll can be made slow.
std::atomic<uintptr_t> g_layout { 0x04090409 };
std::atomic<int> g_slowPollMs { 0 };
std::atomic<bool> g_slowPollDone { false };

uintptr_t scriptedLayout()
{
    // The exchange disarms the delay as it reads it, so only one poll is slow. A zero in
    // g_slowPollMs therefore also tells the test that the slow poll has begun.
    if (const int ms = g_slowPollMs.exchange(0)) {
        QThread::msleep(static_cast<unsigned long>(ms));
        g_slowPollDone = true;
    }
    return g_layout.load();
}

} // namespace

class TestJqvKbLayoutWatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Platform::setKeyboardLayoutProbe(&scriptedLayout); }
    void cleanupTestCase() { Platform::setKeyboardLayoutProbe({}); }
    // Runs before every test function and data row, so a layout set by one never leaks into the
    // next.
    void init() { g_layout = 0x04090409; }

    void texts_data()
    {
        QTest::addColumn<quint64>("layout");
        QTest::addColumn<QString>("languageLayout");
        QTest::addColumn<QString>("layoutText");
        QTest::newRow("US") << quint64(0x04090409) << "US" << "US";
        QTest::newRow("German") << quint64(0x04070407) << "German" << "German";
        QTest::newRow("United Kingdom") << quint64(0x08090809) << "United Kingdom" << "United Kingdom";
        // The low word 0x0409 is the same as in the US row and gives the same language text; only
        // the high word, 0xF002, changes the layout text.
        QTest::newRow("variant found past the first key") << quint64(0xF0020409) << "US"
                                                          << "United States-International";
        QTest::newRow("variant not found") << quint64(0xF0070409) << "US" << "Unknown";
    }

    void texts()
    {
        QFETCH(quint64, layout);
        QFETCH(QString, languageLayout);
        QFETCH(QString, layoutText);
        g_layout = static_cast<uintptr_t>(layout);
        CJQVKbLayoutChangeHandler owner;
        CJQVKbLayoutChangeImpl watcher(&owner);
        QVERIFY(watcher.PollLayout());
        QCOMPARE(text(watcher.LanguageLayoutText()), languageLayout);
        QCOMPARE(text(watcher.LayoutText()), layoutText);
        // g_layout has not changed since the first poll, so the second one has nothing new to
        // report.
        QVERIFY(!watcher.PollLayout());
    }

    void missingKeysKeepThePreviousTexts()
    {
        CJQVKbLayoutChangeHandler owner;
        CJQVKbLayoutChangeImpl watcher(&owner);
        QVERIFY(watcher.PollLayout());
        g_layout = 0x04050405;
        // The poll still counts as a change because the value differs, yet the text stays "US"
        // from the first poll.
        QVERIFY(watcher.PollLayout());
        QCOMPARE(text(watcher.LayoutText()), QStringLiteral("US"));
    }

    void reportsEachChangeOnce()
    {
        Reports reports;
        CJQVKbLayoutChangeHandler handler;
        handler.SetListener(&reports);
        QVERIFY(handler.Start());
        QTRY_COMPARE_WITH_TIMEOUT(reports.taken(), QStringList { "US/US" }, TestSupport::scaledTimeout(10000));
        // Each report is awaited before the next layout is set. A poll sees only the current
        // value, so a layout replaced between two polls would never be reported.
        g_layout = 0x04070407;
        QTRY_COMPARE_WITH_TIMEOUT(reports.taken().size(), 2, TestSupport::scaledTimeout(10000));
        g_layout = 0xF0020409;
        QTRY_COMPARE_WITH_TIMEOUT(reports.taken().size(), 3, TestSupport::scaledTimeout(10000));
        handler.Stop();
        QVERIFY(!handler.IsWatching());
        // Compared after Stop(), when the list is final; a repeated report of the same layout
        // would show up as an extra entry.
        QCOMPARE(reports.taken(), QStringList({ "US/US", "German/German", "US/United States-International" }));
    }

    void startTwiceReplacesTheWatcher()
    {
        Reports reports;
        CJQVKbLayoutChangeHandler handler;
        handler.SetListener(&reports);
        QVERIFY(handler.Start());
        QTRY_COMPARE_WITH_TIMEOUT(reports.taken().size(), 1, TestSupport::scaledTimeout(10000));
        // The layout stays the same here, so a second report can only come from the restart.
        QVERIFY(handler.Start());
        // The new watcher starts without a last layout and reports the current one at once.
        QTRY_COMPARE_WITH_TIMEOUT(reports.taken().size(), 2, TestSupport::scaledTimeout(10000));
        QCOMPARE(reports.taken().last(), QStringLiteral("US/US"));
    }

    void slowPollIsWaitedFor()
    {
        Reports reports;
        {
            CJQVKbLayoutChangeHandler handler;
            handler.SetListener(&reports);
            QVERIFY(handler.Start());
            QTRY_COMPARE_WITH_TIMEOUT(reports.taken().size(), 1, TestSupport::scaledTimeout(10000));
            // Cleared before the delay is armed, so the flag can only be set by the slow poll.
            g_slowPollDone = false;
            g_slowPollMs = 2600;
            QTRY_VERIFY_WITH_TIMEOUT(
                g_slowPollMs.load() == 0, TestSupport::scaledTimeout(10000)); // the slow poll has begun
            handler.Stop();
            // Stop() was called during the 2.6 second sleep; the flag being set shows that it
            // returned only after that sleep ended.
            QVERIFY(g_slowPollDone.load());
        }
        QCOMPARE(reports.taken().size(), 1);
    }

    void idleHandlersAndTheClient()
    {
        CJQVKbLayoutChangeHandler never;
        // Stopping a handler that was never started must be harmless.
        never.Stop();
        QVERIFY(!never.IsWatching());
        struct Sink : IJQVKbPacketHandler
        {
            void handle(const CJQVKbPacket&) override { }
        } sink;
        std::unique_ptr<IJQVKbClient> client(JQVKbCreateClient(&sink));
        Reports reports;
        client->SetLayoutChangeListener(&reports);
        // Deleting a client whose watcher runs stops it.
        QVERIFY(static_cast<CJQVKbClient*>(client.get())->LayoutChangeHandler().Start());
        QTRY_COMPARE_WITH_TIMEOUT(reports.taken().size(), 1, TestSupport::scaledTimeout(10000));
        // reports is declared after client and would be destroyed first at the end of the scope,
        // so the client is deleted here while its listener still exists.
        client.reset();
    }
};

HALVARD_TEST_MAIN(TestJqvKbLayoutWatcher)
#include "test_jqvkblayoutwatcher.moc"
