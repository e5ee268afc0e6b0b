/*
 * Drives the logger through its public calls and watches the results from the receiving end with
 * TestSink, which copies the text of incoming records and can hold on to the records themselves.
 * Holding them lets the tests inspect the logger's pending list and its pool of finished records.
 * A fresh logger and a fixed clock are set up around every test, so whole lines can be compared. A
 * logger deletes the sinks still attached when it is destroyed; a test therefore deletes a sink
 * itself only after removing it.
 */
#include "runtime/jqvlog.h"
#include "runtime/jqvtime.h"

#include "support/testmain.h"

#include <climits>
#include <vector>

namespace {

// 2024-01-02 03:04:05.678 UTC; local time is UTC here.
constexpr JQVFileTime kNow = 133486382456780000ull;
// Lambdas without captures convert to the plain function pointers this table holds. Its static
// lifetime keeps the address given to JQVSetTimeSource valid through all tests.
const JQVTimeSource kFixedTime = {
    [] { return kNow; },
    [] { return int64_t(0); },
    [] { return uint32_t(0); },
    [] { return uint64_t(0); },
};
// Must change together with kNow: 133486382456780000 steps of 100 ns since 1601 are
// 13348638245.678 seconds, which is Unix time 1704164645.678.
const QString kStamp = QStringLiteral("2024-01-02 03:04:05.678");

// A deleted sink can no longer be asked anything, so the destructor counts here; init() sets it
// back to zero.
int g_sinksDeleted = 0;

// With keep unset, a record is finished as soon as Write returns. With keep set, it stays pending
// for this sink until releaseOldest, a direct release call or the detach.
class TestSink : public IJQVLogSink
{
public:
    explicit TestSink(uint32_t forms = JQV_LOG_WIDE_TEXT, bool keep = false)
        : m_forms(forms)
        , m_keep(keep)
    {
    }
    ~TestSink() override { ++g_sinksDeleted; }

    void Attached() override { ++attached; }
    // Hands the oldest held record to the logger, which releases it and the later ones this sink
    // still holds. After forgetRecordsOnDetach it returns null, and the logger has to find the
    // records without help. The list is emptied either way, because the pointers must not be used
    // after the detach.
    JQVLogRecord* Detach() override
    {
        ++detached;
        JQVLogRecord* oldest = held.empty() || !m_giveBack ? nullptr : held.front();
        held.clear();
        return oldest;
    }
    // Copies the texts, since a record may be reused once it is released. A text form that was not
    // made adds an empty entry, which keeps both lists at one entry per record. The result tells
    // the logger whether this sink still holds the record, so it must agree with what was pushed
    // to held.
    bool Write(JQVLogRecord* record) override
    {
        wide << (record->wideText ? QString::fromUtf16(record->wideText->chars()) : QString());
        narrow << (record->text ? QByteArray(record->text->chars()) : QByteArray());
        if (m_keep)
            held.push_back(record);
        return m_keep;
    }
    void BeginFlush() override { ++flushBegun; }
    // Counts down before comparing: 5 answers true on the fifth poll, and the initial 0 on the
    // first.
    bool IsFlushed() override { return --pollsUntilFlushed <= 0; }
    uint32_t WantedTextForms() override { return m_forms; }

    // Gives the oldest held record back, as a sink does once it has written it out.
    bool releaseOldest(JQVLogger** handle)
    {
        if (held.empty())
            return false;
        JQVLogRecord* record = held.front();
        held.erase(held.begin());
        // The call moves the pointer it is given on to the next held record, so it gets a local
        // copy and held keeps its own order.
        JQVLogReleaseRecord(handle, this, &record);
        return true;
    }
    void forgetRecordsOnDetach() { m_giveBack = false; }

    QStringList wide;
    QList<QByteArray> narrow;
    std::vector<JQVLogRecord*> held;
    int attached = 0;
    int detached = 0;
    int flushBegun = 0;
    int pollsUntilFlushed = 0;

private:
    uint32_t m_forms;
    bool m_keep;
    bool m_giveBack = true;
};

// The mix-in takes the class as template argument and reads kJQVLogComponent from it, so that
// member must stay static and keep its name.
class LoggingClass : public TJQVLogFacilityW<LoggingClass>
{
public:
    static constexpr const char16_t* kJQVLogComponent = u"JQVKeyboard";
};

// Walks from the newest record back to the oldest, so a broken previous link would show as a wrong
// count.
uint64_t pendingCount(JQVLogger* logger)
{
    uint64_t n = 0;
    for (JQVLogRecord* r = logger->pendingTail; r; r = r->previous)
        ++n;
    return n;
}

} // namespace

// Loggers, their line layout, levels, sinks, shared records and flushing.
class TestJQVLog : public QObject
{
    Q_OBJECT

private:
    JQVLogger* m_logger = nullptr;

private slots:
    void init()
    {
        JQVSetTimeSource(&kFixedTime);
        g_sinksDeleted = 0;
        JQVLogCreate(&m_logger, JQV_LOG_INFO, u"Main", false);
        QVERIFY(m_logger);
    }
    void cleanup()
    {
        // Tests that destroy the logger themselves set m_logger to null, so this call may get a
        // handle to a null logger.
        JQVLogDestroy(&m_logger);
        m_logger = nullptr;
        // One test points this at m_logger; left set, it would let the mix-in write to the next
        // test's logger.
        JQVRuntimeLogger = nullptr;
        JQVSetTimeSource(nullptr);
    }

    // Covers both ways of having no logger: a null handle, and a handle that points to a null
    // logger. The mix-in logs through JQVRuntimeLogger, so its first message goes nowhere although
    // a sink is attached to m_logger.
    void nullHandlesWriteNothing()
    {
        auto* sink = new TestSink;
        QVERIFY(JQVLogAddSink(&m_logger, sink));
        JQVLogger* none = nullptr;
        JQVLogW(nullptr, JQV_LOG_ERROR, u"C", u"I", u"x");
        JQVLogW(&none, JQV_LOG_ERROR, u"C", u"I", u"x");
        JQVLogInfoA(&none, "C", "I", "x");
        LoggingClass object;
        object.Log(JQV_LOG_EMERGENCY, u"nobody listens %d", 1);
        QVERIFY(sink->wide.isEmpty());

        // With the runtime's reference set, the mix-in writes under its component and instance.
        JQVRuntimeLogger = &m_logger;
        object.SetLogInstanceName(u"CJQVKbClient");
        object.Log(JQV_LOG_WARNING, u"layout %d", 7);
        // Level names are padded to nine characters, the length of Emergency, so the parts behind
        // them line up.
        QCOMPARE(
            sink->wide, QStringList { kStamp + " - Warning   - Main - JQVKeyboard - CJQVKbClient - layout 7\r\n" });
    }

    // Smaller numbers are more severe. A message is written when its level is from 0 to 8 and not
    // above the logger's: 6 on 6 passes, 7 on 6 does not, and 9 fails even on a logger created
    // with 100.
    void levels_data()
    {
        QTest::addColumn<int>("loggerLevel");
        QTest::addColumn<int>("messageLevel");
        QTest::addColumn<bool>("written");
        QTest::newRow("equal") << 6 << 6 << true;
        QTest::newRow("more severe") << 6 << 0 << true;
        QTest::newRow("less severe") << 6 << 7 << false;
        QTest::newRow("negative") << 8 << -1 << false;
        QTest::newRow("above trace, logger stored unchecked") << 100 << 9 << false;
        QTest::newRow("trace") << 8 << 8 << true;
    }
    void levels()
    {
        QFETCH(int, loggerLevel);
        QFETCH(int, messageLevel);
        QFETCH(bool, written);
        JQVLogger* logger = nullptr;
        JQVLogCreate(&logger, loggerLevel, nullptr, true);
        QCOMPARE(JQVLogGetLevel(&logger), loggerLevel);
        auto* sink = new TestSink(JQV_LOG_WIDE_TEXT | JQV_LOG_NARROW_TEXT);
        JQVLogAddSink(&logger, sink);
        JQVLogW(&logger, messageLevel, nullptr, nullptr, u"w");
        JQVLogA(&logger, messageLevel, nullptr, nullptr, "a");
        // One wide and one narrow call are made, and both fill the wide form, so a passing level
        // gives two entries.
        QCOMPARE(sink->wide.size(), written ? 2 : 0);
        JQVLogDestroy(&logger);
    }

    void setLevelRefusesLevelsAboveTrace()
    {
        QVERIFY(!JQVLogSetLevel(&m_logger, 9));
        QVERIFY(!JQVLogSetLevel(&m_logger, -1));
        // Both refused calls must leave the old level in place.
        QCOMPARE(JQVLogGetLevel(&m_logger), JQV_LOG_INFO);
        QVERIFY(JQVLogSetLevel(&m_logger, JQV_LOG_DEBUG));
        QCOMPARE(JQVLogGetLevel(&m_logger), JQV_LOG_DEBUG);
        // The Info members ask only for Info.
        auto* sink = new TestSink;
        JQVLogAddSink(&m_logger, sink);
        JQVLogSetLevel(&m_logger, JQV_LOG_NOTICE);
        JQVLogInfoW(&m_logger, u"C", u"I", u"hidden");
        JQVLogSetLevel(&m_logger, JQV_LOG_INFO);
        JQVLogInfoW(&m_logger, u"C", u"I", u"shown %s", u"now");
        QCOMPARE(sink->wide, QStringList { kStamp + " - Info      - Main - C - I - shown now\r\n" });
    }

    // Without compact, empty parts keep their separators, giving " -  -  - "; with compact, an
    // empty part disappears together with its separator.
    void lineLayout_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("line");
        QTest::newRow("full") << false << "Main"
                              << "Comp"
                              << "Inst"
                              << " - Error     - Main - Comp - Inst - m 5\r\n";
        QTest::newRow("empty, not compact") << false << ""
                                            << ""
                                            << ""
                                            << " - Error     -  -  -  - m 5\r\n";
        QTest::newRow("empty, compact") << true << ""
                                        << ""
                                        << ""
                                        << " - Error     - m 5\r\n";
        QTest::newRow("compact, component only") << true << ""
                                                 << "Comp"
                                                 << ""
                                                 << " - Error     - Comp - m 5\r\n";
        QTest::newRow("compact, full") << true << "Main"
                                       << "Comp"
                                       << "Inst"
                                       << " - Error     - Main - Comp - Inst - m 5\r\n";
    }
    void lineLayout()
    {
        QFETCH(bool, compact);
        QFETCH(QString, name);
        QFETCH(QString, component);
        QFETCH(QString, instance);
        QFETCH(QString, line);
        JQVLogger* logger = nullptr;
        // An empty name is passed as null, while an empty component or instance is passed as an
        // empty string; the layout has to treat both as missing.
        JQVLogCreate(&logger, JQV_LOG_TRACE, name.isEmpty() ? nullptr : reinterpret_cast<const char16_t*>(name.utf16()),
            compact);
        QCOMPARE(JQVLogIsCompact(&logger), compact);
        auto* sink = new TestSink(JQV_LOG_WIDE_TEXT | JQV_LOG_NARROW_TEXT);
        JQVLogAddSink(&logger, sink);
        const QByteArray component8 = component.toLatin1();
        const QByteArray instance8 = instance.toLatin1();
        JQVLogW(&logger, JQV_LOG_ERROR, reinterpret_cast<const char16_t*>(component.utf16()),
            reinterpret_cast<const char16_t*>(instance.utf16()), u"m %d", 5);
        JQVLogA(&logger, JQV_LOG_ERROR, component8.constData(), instance8.constData(), "m %d", 5);
        // The wide and the narrow call each produce both text forms, so the same line is expected
        // twice in either list.
        QCOMPARE(sink->wide, (QStringList { kStamp + line, kStamp + line }));
        QCOMPARE(sink->narrow, (QList<QByteArray> { (kStamp + line).toUtf8(), (kStamp + line).toUtf8() }));
        JQVLogDestroy(&logger);
    }

    void onlyTheWantedTextFormsAreMade()
    {
        auto* sink = new TestSink(JQV_LOG_WIDE_TEXT);
        JQVLogAddSink(&m_logger, sink);
        JQVLogW(&m_logger, JQV_LOG_ERROR, u"C", u"I", u"caf\u00e9");
        QCOMPARE(sink->narrow, QList<QByteArray> { QByteArray() });
        auto* narrowSink = new TestSink(JQV_LOG_NARROW_TEXT);
        JQVLogAddSink(&m_logger, narrowSink);
        JQVLogW(&m_logger, JQV_LOG_ERROR, u"C", u"I", u"caf\u00e9");
        // The narrow form is UTF-8: é arrives as the two bytes C3 A9.
        QVERIFY(narrowSink->narrow.first().endsWith("caf\xc3\xa9\r\n"));
        JQVLogRemoveSink(&m_logger, narrowSink);
        delete narrowSink;
        // The wanted forms are the union over the attached sinks, so removing the narrow one must
        // take its form out again.
        QCOMPARE(m_logger->wantedTextForms, JQV_LOG_WIDE_TEXT);
    }

    void atMostTenSinksEachOnOneLogger()
    {
        TestSink* sinks[10];
        for (auto*& s : sinks) {
            s = new TestSink;
            QVERIFY(JQVLogAddSink(&m_logger, s));
            QCOMPARE(s->attached, 1);
        }
        // Can live on the stack because the logger refuses it; an accepted sink would be deleted
        // by the logger.
        TestSink eleventh;
        QVERIFY(!JQVLogAddSink(&m_logger, &eleventh));
        QVERIFY(!JQVLogAddSink(&m_logger, sinks[3]));
        QVERIFY(!JQVLogAddSink(&m_logger, nullptr));

        JQVLogger* other = nullptr;
        JQVLogCreate(&other, JQV_LOG_INFO, u"Other", false);
        // A sink attached to one logger can be neither added to nor removed from another, and the
        // attempt must not detach it.
        QVERIFY(!JQVLogAddSink(&other, sinks[0]));
        QVERIFY(!JQVLogRemoveSink(&other, sinks[0]));
        QVERIFY(!JQVLogRemoveSink(&m_logger, &eleventh));
        JQVLogDestroy(&other);
        QCOMPARE(sinks[0]->detached, 0);

        uint32_t bits = 0;
        for (auto* s : sinks)
            bits |= s->SinkBit();
        // Ten sinks with one bit apiece fill the lowest ten bits, 0x3FF; a shared bit would leave
        // a gap.
        QCOMPARE(bits, 0x3FFu);
    }

    // Removing a sink must free its bit and its records. With ten bits in all, a bit lost per
    // cycle would make the adding fail long before cycle 40.
    void sinksComeAndGoManyTimes()
    {
        for (int cycle = 0; cycle < 40; ++cycle) {
            auto* sink = new TestSink(JQV_LOG_WIDE_TEXT, true);
            QVERIFY(JQVLogAddSink(&m_logger, sink));
            QCOMPARE(sink->SinkBit(), 1u);
            JQVLogW(&m_logger, JQV_LOG_ERROR, nullptr, nullptr, u"held %d", cycle);
            JQVLogW(&m_logger, JQV_LOG_ERROR, nullptr, nullptr, u"held too");
            if (cycle % 2)
                sink->forgetRecordsOnDetach(); // a sink that gives nothing back still frees its records
            QVERIFY(JQVLogRemoveSink(&m_logger, sink));
            QCOMPARE(sink->detached, 1);
            QVERIFY(sink->LoggerIdentity() == nullptr);
            QCOMPARE(sink->SinkBit(), 0u);
            QCOMPARE(pendingCount(m_logger), 0ull);
            delete sink;
        }
        QCOMPARE(m_logger->usedSinkBits, 0u);
        // Two records are pending at a time, so two are enough for all 40 cycles; without reuse
        // the 80 messages would leave more behind.
        QCOMPARE(m_logger->poolCount, 2ull);
    }

    void aRecordStaysPendingUntilEverySinkReleasesIt()
    {
        auto* a = new TestSink(JQV_LOG_WIDE_TEXT, true);
        auto* b = new TestSink(JQV_LOG_WIDE_TEXT, true);
        JQVLogAddSink(&m_logger, a);
        JQVLogAddSink(&m_logger, b);
        JQVLogW(&m_logger, JQV_LOG_ERROR, nullptr, nullptr, u"one");
        JQVLogW(&m_logger, JQV_LOG_ERROR, nullptr, nullptr, u"two");
        QCOMPARE(a->held[0], b->held[0]);
        // The first sink has bit 1 and the second bit 2, so a record held by both shows 1 + 2 = 3.
        QCOMPARE(a->held[0]->pendingBits, 3u);
        QCOMPARE(pendingCount(m_logger), 2ull);

        // Release walks on to the next record the same sink holds.
        JQVLogRecord* walk = a->held[0];
        // True means the pointer now names another record this sink holds; after the last one the
        // call returns false and sets the pointer to null.
        QVERIFY(JQVLogReleaseRecord(&m_logger, a, &walk));
        QCOMPARE(walk, a->held[1]);
        QVERIFY(!JQVLogReleaseRecord(&m_logger, a, &walk));
        QVERIFY(walk == nullptr);
        // Both records were released by hand, so the sink must forget them, or Detach would later
        // give back a record it no longer holds.
        a->held.clear();
        // The second sink's bit is still set on both records, so neither may leave the list or
        // enter the pool yet.
        QCOMPARE(pendingCount(m_logger), 2ull);
        QCOMPARE(m_logger->poolCount, 0ull);

        b->releaseOldest(&m_logger);
        QCOMPARE(pendingCount(m_logger), 1ull);
        QCOMPARE(m_logger->poolCount, 1ull);
        // A full pool frees a finished record instead of keeping it.
        JQVLogSetPoolLimit(&m_logger, 1);
        b->releaseOldest(&m_logger);
        QCOMPARE(pendingCount(m_logger), 0ull);
        QCOMPARE(m_logger->poolCount, 1ull);
        QVERIFY(m_logger->pendingTail == nullptr);

        // The pooled record is reused with its strings.
        JQVLogRecord* pooled = m_logger->pool;
        JQVLogW(&m_logger, JQV_LOG_ERROR, nullptr, nullptr, u"three");
        // Compares addresses: the new message must sit in the very record that was in the pool.
        QCOMPARE(a->held[0], pooled);
        QCOMPARE(a->wide.last(), kStamp + " - Error     - Main -  -  - three\r\n");
    }

    void flushing()
    {
        // Without sinks there is nothing to wait for, so even a timeout of 0 succeeds.
        QVERIFY(JQVLogFlush(&m_logger, 0));
        auto* slow = new TestSink;
        JQVLogAddSink(&m_logger, slow);
        slow->pollsUntilFlushed = 5;
        QVERIFY(JQVLogFlush(&m_logger, JQV_INFINITE));
        QCOMPARE(slow->flushBegun, 1);

        // Far more polls than fit into 20 ms, so both calls run out of time. Each of them still
        // calls BeginFlush once, which brings the count from 1 to 3.
        slow->pollsUntilFlushed = INT_MAX;
        QVERIFY(!JQVLogFlush(&m_logger, 0));
        QVERIFY(!JQVLogFlush(&m_logger, 20));
        QCOMPARE(slow->flushBegun, 3);
    }

    void destroyingFreesRecordsAndDeletesSinks()
    {
        auto* a = new TestSink(JQV_LOG_WIDE_TEXT, true);
        auto* b = new TestSink;
        JQVLogAddSink(&m_logger, a);
        JQVLogAddSink(&m_logger, b);
        for (int i = 0; i < 5; ++i)
            JQVLogW(&m_logger, JQV_LOG_ERROR, nullptr, nullptr, u"line %d", i);
        QCOMPARE(pendingCount(m_logger), 5ull);
        JQVLogDestroy(&m_logger);
        // Keeps cleanup() from destroying the same logger a second time.
        m_logger = nullptr;
        QCOMPARE(g_sinksDeleted, 2);
    }

    // JQVLogGetName hands out a counted reference to the logger's own string, and JQVLogCopyName
    // replaces the string already in the variable. The caller owns a reference in both cases and
    // has to release it.
    void names()
    {
        JQVStringW name = nullptr;
        JQVLogGetName(&m_logger, &name);
        QCOMPARE(QString::fromUtf16(name->chars()), QStringLiteral("Main"));
        QCOMPARE(name, m_logger->name); // shared, not copied
        JQVStringW other = JQVStrNewW(u"old", JQV_COUNT_ALL);
        JQVLogCopyName(&m_logger, &other);
        QCOMPARE(QString::fromUtf16(other->chars()), QStringLiteral("Main"));
        JQVStrReleaseW(&name);
        JQVStrReleaseW(&other);
    }
};

HALVARD_TEST_MAIN(TestJQVLog)
#include "test_jqvlog.moc"
