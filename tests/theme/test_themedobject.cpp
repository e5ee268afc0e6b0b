/*
 * Pins down when a ThemedObject is styled and what order that happens in, using a Probe that
 * counts and logs its stylings. Construction only queues the first applyTheme(), which runs from
 * the event loop, while a change on the ThemeController reaches the live objects at once, inside
 * the call. The tests therefore use processEvents() as the boundary between the two paths. Objects
 * may die before or after the controller, and the last test checks that LazyCreateHelper gives the
 * same queued, run-once behaviour to a plain function.
 */
#include "core/appsettings.h"
#include "theme/lazycreatehelper.h"
#include "theme/pellartheme.h"
#include "theme/themecontroller.h"
#include "theme/themedobject.h"

#include "support/testmain.h"

#include <QTemporaryDir>

#include <memory>

namespace {

// A themed object that records each styling and what the most derived part looked like then.
class Probe : public QObject, public ThemedObject
{
public:
    explicit Probe(ThemeController& controller, int* log = nullptr)
        : ThemedObject(controller)
        , m_log(log)
    {
        // Set in the body, after the bases and members are ready, so applyTheme() can tell whether
        // it was called on a finished object.
        m_constructed = true;
    }
    ~Probe() override = default;

    void applyTheme() override
    {
        ++applied;
        // Latches: a single styling before the constructor finished leaves this false for good,
        // however many proper ones follow.
        sawCompleteObject = sawCompleteObject && m_constructed;
        if (themeController)
            lastSize = themeController->size(QStringLiteral("ButtonHeight"));
        // Appends the id as a decimal digit, so one number holds both count and order: id 1 then
        // id 2 gives 0 -> 1 -> 12. Ids must be 1 to 9, and a test has to set them before the
        // styling it wants to read.
        if (m_log)
            *m_log = *m_log * 10 + id;
    }

    int applied = 0;
    int id = 0;
    int lastSize = 0;
    bool sawCompleteObject = true;

private:
    int* m_log;
    bool m_constructed = false;
};

} // namespace

class TestThemedObject : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<ThemeController> m_theme;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<AppSettings>(m_dir->filePath(QStringLiteral("settings.ini")));
        m_theme = std::make_unique<ThemeController>(*m_settings);
        m_theme->setBaseTheme(pellarBaseTheme);
    }
    void cleanup()
    {
        // Reverse order of creation, since the controller was built on the settings and their file
        // lies in the directory. A test that has already reset the controller is fine here, as
        // resetting an empty pointer does nothing.
        m_theme.reset();
        m_settings.reset();
        m_dir.reset();
    }

    void firstStylingRunsOnceFromTheEventLoop()
    {
        Probe probe(*m_theme);
        QCOMPARE(probe.applied, 0); // nothing during construction
        QCoreApplication::processEvents();
        QCOMPARE(probe.applied, 1);
        QVERIFY(probe.sawCompleteObject);
        QCOMPARE(probe.lastSize, 40);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(probe.applied, 1); // and never again by itself
    }

    void objectDeletedBeforeTheEventLoopIsNeverStyled()
    {
        int log = 0;
        auto* probe = new Probe(*m_theme, &log);
        probe->id = 1;
        // Deleted with the first styling still queued; had that call been delivered, the log would
        // read 1.
        delete probe;
        QCoreApplication::processEvents();
        QCOMPARE(log, 0);
    }

    void everyThemeChangeRestylesSynchronouslyInConstructionOrder()
    {
        int log = 0;
        Probe first(*m_theme, &log);
        first.id = 1;
        Probe second(*m_theme, &log);
        second.id = 2;
        QCoreApplication::processEvents();
        QCOMPARE(log, 12);

        // What the main window does on a change of the Theme setting: three announcements.
        log = 0;
        m_theme->clearLayers();
        m_theme->setBaseTheme(pellarBaseTheme);
        m_theme->addLayer(pellarDarkThemeLayer, ThemeLayerType::Dark);
        // Each announcement runs through both probes before the next begins, giving 12 three
        // times. The counts of 4 are these three plus the queued first styling.
        QCOMPARE(log, 121212);
        QCOMPARE(first.applied, 4);
        QCOMPARE(second.applied, 4);
    }

    void themeChangeBeforeTheQueuedCallStylesEarlyAndAgain()
    {
        Probe probe(*m_theme);
        m_theme->setDarkModeEnabled(false);
        // The change does not cancel the queued call, so applyTheme() has to bear being run again
        // with nothing changed in between.
        QCOMPARE(probe.applied, 1);
        QCoreApplication::processEvents();
        QCOMPARE(probe.applied, 2);
    }

    void destroyedObjectsAreNotReached()
    {
        int log = 0;
        auto* gone = new Probe(*m_theme, &log);
        gone->id = 1;
        Probe stays(*m_theme, &log);
        stays.id = 2;
        QCoreApplication::processEvents();
        delete gone;
        log = 0;
        m_theme->clearLayers();
        // Only the digit of the survivor; 12 would mean that the deleted probe was still reached.
        QCOMPARE(log, 2);
    }

    void destroyingObjectsAfterTheControllerIsSafe()
    {
        auto styled = std::make_unique<Probe>(*m_theme);
        QCoreApplication::processEvents();
        auto pending = std::make_unique<Probe>(*m_theme); // its first styling is still queued
        // Leaves one object already styled and one with its call still queued, so both states
        // outlive the controller.
        m_theme.reset();
        QCoreApplication::processEvents();
        QCOMPARE(pending->applied, 0); // nothing to style with any more
        QCOMPARE(styled->applied, 1);
        styled.reset();
        pending.reset();
    }

    void lazyCreateHelperRunsItsFunctionOnce()
    {
        int calls = 0;
        LazyCreateHelper helper;
        helper.setFunction([&calls] { calls += 1; });
        helper.setFunction([&calls] { calls += 10; }); // replaces the first
        QCOMPARE(calls, 0);
        QCoreApplication::processEvents();
        // 10 and not 11: the replaced function never ran, and two setFunction() calls still led to
        // a single run.
        QCOMPARE(calls, 10);
        QCoreApplication::processEvents();
        QCOMPARE(calls, 10);

        LazyCreateHelper empty; // no function stored: the queued call does nothing
        QCoreApplication::processEvents();
        empty.onCreated();
        helper.onCreated(); // the function stays stored
        // Calling onCreated() directly runs the stored function again, 10 + 10, so running once
        // comes from the single queued call and not from the function being dropped.
        QCOMPARE(calls, 20);
    }
};

HALVARD_TEST_MAIN(TestThemedObject)
#include "test_themedobject.moc"
