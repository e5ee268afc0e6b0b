/*
 * Builds rows for a telemetry database and drives a TelemetryBrowser through its named child
 * widgets. BrowserFixture puts a database into a temporary folder and opens the browser on the
 * same folder, and tests read the widgets back as plain strings. Loading runs off the GUI thread,
 * so loadCurrent() and activate() return after it has ended, while a test that starts a load in
 * another way has to call waitUntilLoaded() itself.
 */
#pragma once

// Shared by the telemetry browser tests: rows of a run and a browser showing it.
#include "telemetry/chartwithapplicationeventsandruntime.h"
#include "telemetry/summarystatistics.h"
#include "telemetry/telemetrybrowser.h"

#include "support/processrunner.h"
#include "support/telemetryfixture.h"

#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Telemetry::ApplicationEventType;
using Telemetry::EventType;
using Telemetry::ProcessType;
using TestSupport::TelemetryRow;
using Rows = std::vector<TelemetryRow>;

// Lets Rows travel in a QVariant, as a column of a data-driven test does.
Q_DECLARE_METATYPE(Rows)

constexpr qint64 kStart = 1'700'000'000;
constexpr qint64 kMiB = 1024 * 1024;

// offset counts from kStart, so metric(60, ...) is stamped 1700000060. The process id is the one
// application() uses too, and the row carries no process type.
inline TelemetryRow metric(qint64 offset, EventType type, qint64 value)
{
    return { kStart + offset, type, value, 4242, std::nullopt, {} };
}

inline TelemetryRow process(qint64 offset, EventType type, qint64 value, qint64 pid, std::optional<ProcessType> kind)
{
    return { kStart + offset, type, value, pid, kind, {} };
}

// The kind of application event is stored as the row's value; the row's own type is
// ApplicationEvent for each of them.
inline TelemetryRow application(qint64 offset, ApplicationEventType type, Telemetry::Metadata metadata = {})
{
    return { kStart + offset, EventType::ApplicationEvent, qint64(type), 4242, ProcessType::Main, std::move(metadata) };
}

// A data folder with the given runs and a browser on it.
struct BrowserFixture
{
    // Has to stay the first member: it exists before the other two are built on its path, and is
    // removed after both are destroyed.
    QTemporaryDir folder;
    std::unique_ptr<TestSupport::TelemetryFixture> database;
    std::unique_ptr<TelemetryBrowser> browser;

    BrowserFixture()
        : database(std::make_unique<TestSupport::TelemetryFixture>(folder.path()))
        , browser(std::make_unique<TelemetryBrowser>(folder.path()))
    {
    }

    // Null when no descendant has this name and type. The helpers below use the result unchecked,
    // so their names must match the browser's widgets.
    template <typename T>
    T* child(const char* name) const
    {
        return browser->findChild<T*>(QString::fromLatin1(name));
    }
    QString text(const char* label) const { return child<QLabel>(label)->text(); }
    QStringList items(const char* list) const
    {
        QStringList texts;
        const auto* widget = child<QListWidget>(list);
        for (int i = 0; i < widget->count(); ++i)
            texts << widget->item(i)->text();
        return texts;
    }
    QStringList instances() const
    {
        QStringList texts;
        const auto* combo = child<QComboBox>("instancesComboBox");
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
    ChartWithApplicationEventsAndRunTime* chart(const char* view) const
    {
        // Null when the view shows a chart of another class.
        return qobject_cast<ChartWithApplicationEventsAndRunTime*>(child<QChartView>(view)->chart());
    }
    // Reading runs off the GUI thread: the loaded state is the one after it ended.
    void waitUntilLoaded() { QTRY_VERIFY_WITH_TIMEOUT(!browser->isLoading(), TestSupport::scaledTimeout(60000)); }
    void loadCurrent()
    {
        child<QPushButton>("loadCurrentEventButton")->click();
        waitUntilLoaded();
    }
    // Picks an entry as the user does.
    void activate(const QString& guid)
    {
        auto* combo = child<QComboBox>("instancesComboBox");
        const int index = combo->findText(guid);
        // A failed check leaves this helper but not the calling test, which runs on with the
        // failure recorded.
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
        // QComboBox sends activated for a choice by the user and not for setCurrentIndex(), so it
        // is emitted by hand.
        emit combo->activated(index);
        waitUntilLoaded();
    }
};
