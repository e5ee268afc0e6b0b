// The nine charts of the telemetry browser and their application-event markers.
#include "browserfixture.h"

#include "core/environment.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QCategoryAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QSignalSpy>
#include <QValueAxis>

#include <algorithm>

namespace {

using Events = ChartWithApplicationEventsAndRunTime::Events;

// The data series of a chart: every series but the application events' (which comes first).
QList<QXYSeries*> dataSeries(QChart* chart)
{
    // Holds the result in chart order, which the tests rely on when they compare names and take
    // the first or second entry.
    QList<QXYSeries*> series;
    const QList<QAbstractSeries*> all = chart->series();
    // A chart holding just its marker series, or no series at all, skips the loop and gives an
    // empty list. That is how a chart without data is recognised below.
    for (int i = 1; i < all.size(); ++i)
        series << qobject_cast<QXYSeries*>(all.at(i));
    return series;
}

// Takes the first vertical axis. value(0) gives null on an empty list, and callers use the result
// unchecked, so a chart passed in here must have a QValueAxis on its vertical side.
QValueAxis* valueAxis(QChart* chart)
{
    return qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
}

// Finds the axis carrying the event labels among the horizontal axes. The cast has to name
// QCategoryAxis: that class derives from QValueAxis, so a cast to the base would also match a
// plain value axis. Gives null if there is none.
QCategoryAxis* eventsAxis(QChart* chart)
{
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal)) {
        if (auto* category = qobject_cast<QCategoryAxis*>(axis))
            return category;
    }
    return nullptr;
}

// Turns fixture rows into events without going through a database. Ids count from 1 in row order,
// and metadataOf() numbers the same way; change both together or the metadata ends up on the wrong
// event.
Events eventsOf(const Rows& rows)
{
    Events events;
    qint64 id = 0;
    for (const TelemetryRow& row : rows)
        events.push_back({ ++id, row.timestamp, row.type, row.value, row.pid, row.processType });
    return events;
}

// Metadata keyed by the ids eventsOf() gives out: the row at index 2 is stored under 3. Rows
// without metadata get no entry at all, so a chart meets a missing id as well as a missing key.
std::map<qint64, Telemetry::Metadata> metadataOf(const Rows& rows)
{
    std::map<qint64, Telemetry::Metadata> metadata;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].metadata.empty())
            metadata[qint64(i + 1)] = rows[i].metadata;
    }
    return metadata;
}

// Stands in for the step that builds the data series and returns an empty result, so markers() can
// look at the marker series and its axis alone.
ChartWithApplicationEventsAndRunTime::CustomEventsProcessorResult noSeries(const Events&, QValueAxis*, qint64)
{
    return {};
}

} // namespace

// Most slots store rows in a fixture's database, load them into the browser and inspect the
// resulting chart; markers() builds its chart directly instead. Qt Test calls a slot once for each
// row of its _data function, and cleanup() after each of those calls.
class TestTelemetryCharts : public QObject
{
    Q_OBJECT

    std::unique_ptr<BrowserFixture> f;

    // Shows a run of the given rows as the current one.
    void show(const Rows& rows)
    {
        f = std::make_unique<BrowserFixture>();
        // The run has to be in the database before loadCurrent() asks for it.
        QVERIFY(f->database->addRun(correlationId(), rows));
        f->loadCurrent();
    }

private slots:
    // Drops the browser and its database after each data row, also when the row failed, so the
    // next one starts without leftovers.
    void cleanup() { f.reset(); }

    // "title" is the title of the value axis. "names" is compared as a whole list, so it fixes the
    // number and order of the series as well as their names.
    void seriesPerFactory_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("names");

        // Pid 20 is stored before pid 10, yet Main (10) is expected first. Pid 20 has no peak row
        // and still gets its Peak series. Pid 30 has no type and adds nothing.
        QTest::newRow("process memory: ascending pid, Peak before Current, typeless pid left out")
            << "processMemoryChartView"
            << Rows { process(0, EventType::ProcessWorkingSetBytes, kMiB, 20, ProcessType::WebEngine),
                   process(0, EventType::ProcessWorkingSetBytes, kMiB, 10, ProcessType::Main),
                   process(0, EventType::ProcessPeakWorkingSetBytes, kMiB, 10, ProcessType::Main),
                   process(0, EventType::ProcessWorkingSetBytes, kMiB, 30, std::nullopt) }
            << "Working set size (MiB)"
            << QStringList { "Peak (Main)", "Current (Main)", "Peak (WebEngine)", "Current (WebEngine)" };
        // The rows come in descending pid order, so Main (100) moves from last to first. Names
        // carry the type but not the pid, hence two equal names for pids 200 and 300.
        QTest::newRow("process CPU: two web-engine pids")
            << "processCpuChartView"
            << Rows { process(0, EventType::ProcessCpuTime, 5, 300, ProcessType::WebEngine),
                   process(0, EventType::ProcessCpuTime, 7, 200, ProcessType::WebEngine),
                   process(0, EventType::ProcessCpuTime, 1, 100, ProcessType::Main) }
            << "CPU Time (%)" << QStringList { "CPU Time (Main)", "CPU Time (WebEngine)", "CPU Time (WebEngine)" };
        // Unlike the memory chart, a missing process type does not drop the series here. The names
        // are equal, so this row shows that there is one series per pid but not which comes first.
        QTest::newRow("process GPU time: per pid, no type needed")
            << "processGpuTimeChartView"
            << Rows { process(0, EventType::ProcessGpuTime, 5, 2, std::nullopt),
                   process(0, EventType::ProcessGpuTime, 5, 1, std::nullopt) }
            << "GPU Time (%)" << QStringList { "GPU Time", "GPU Time" };
        QTest::newRow("process GPU memory: Local then Shared")
            << "processGpuMemoryChartView"
            << Rows { process(0, EventType::ProcessGpuVramBytes, kMiB, 1, std::nullopt),
                   process(0, EventType::ProcessGpuMemoryBytes, kMiB, 1, std::nullopt) }
            << "GPU Memory (MiB)" << QStringList { "Local", "Shared" };
        // Available is stored first but expected second: series order does not follow row order.
        QTest::newRow("page file") << "pageFileChartView"
                                   << Rows { metric(0, EventType::GlobalPageFileAvailableBytes, kMiB),
                                          metric(0, EventType::GlobalPageFileTotalBytes, kMiB) }
                                   << "Size (MiB)" << QStringList { "Total", "Available" };
        // A total without any available value still yields both series of the pair.
        QTest::newRow("physical memory") << "physicalMemoryChartView"
                                         << Rows { metric(0, EventType::GlobalPhysicalMemoryTotalBytes, kMiB) }
                                         << "Size (MiB)" << QStringList { "Total", "Available" };
        QTest::newRow("CPU frequency") << "cpuFrequencyChartView"
                                       << Rows { metric(0, EventType::GlobalCpuProcessorFrequency, 2400) }
                                       << "Frequency (MHz)" << QStringList { "CPU Frequency" };
        QTest::newRow("GPU time") << "gpuTimeChartView" << Rows { metric(0, EventType::GlobalGpuTime, 3) }
                                  << "GPU Time (%)" << QStringList { "GPU Time" };
        QTest::newRow("GPU memory") << "gpuMemoryChartView"
                                    << Rows { metric(0, EventType::GlobalGpuMemoryBytes, kMiB) }
                                    << "GPU Memory (MiB)" << QStringList { "Memory" };
    }
    void seriesPerFactory()
    {
        QFETCH(QString, view);
        QFETCH(Rows, rows);
        QFETCH(QString, title);
        QFETCH(QStringList, names);
        show(rows);
        // The temporary byte array lives until the end of the full expression, so the pointer is
        // valid for the duration of the call.
        QChart* chart = f->chart(view.toLatin1().constData());
        QVERIFY(chart);
        QStringList shown;
        for (QXYSeries* series : dataSeries(chart))
            shown << series->name();
        QCOMPARE(shown, names);
        QCOMPARE(valueAxis(chart)->titleText(), title);
        QCOMPARE(valueAxis(chart)->labelFormat(), QStringLiteral("%0.1f"));
    }

    // Points are (seconds since the start of the run, value in the chart's unit). "maximum" is the
    // top of the value axis, 1.1 times the highest value, and "runTime" the end of the Events
    // axis.
    void plottedValuesAndAxisMaximum_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QList<QPointF>>("points"); // of the first data series
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("runTime");

        // 17179869184 bytes are 16384 MiB, and 16384 * 1.1 = 18022.4. Both events have offset 0:
        // the first moves to 0.001 and the second to 0.002, which becomes the end of the Events
        // axis.
        QTest::newRow("16 GiB in MiB") << "physicalMemoryChartView"
                                       << Rows { metric(0, EventType::GlobalPhysicalMemoryTotalBytes, 17179869184),
                                              metric(0, EventType::GlobalPhysicalMemoryAvailableBytes, 4 * 1024 * kMiB) }
                                       << QList<QPointF> { { 0.001, 16384 } } << 18022.4 << 0.002;
        // 1572864 bytes are 1.5 MiB. The point is cut to 1, while the maximum comes from the uncut
        // value: 1.5 * 1.1 = 1.65. The GPU time row belongs to another chart and leaves no point
        // here.
        QTest::newRow("1.5 MiB plots 1, maximum from 1.5")
            << "gpuMemoryChartView"
            << Rows { metric(0, EventType::GlobalGpuTime, 1), metric(3, EventType::GlobalGpuMemoryBytes, 1572864) }
            << QList<QPointF> { { 3, 1 } } << 1.65 << 3.0;
        // Offsets 0, 5, 5 become 0.001, 5, 5.001: a first event at 0 is moved off the start, and a
        // second one in the same second goes 1 ms further. The maximum is 3000 * 1.1.
        QTest::newRow("as stored, one tick apart and shared seconds spread")
            << "cpuFrequencyChartView"
            << Rows { metric(0, EventType::GlobalCpuProcessorFrequency, 2400),
                   metric(5, EventType::GlobalCpuProcessorFrequency, 3000),
                   metric(5, EventType::GlobalCpuProcessorFrequency, 1000) }
            << QList<QPointF> { { 0.001, 2400 }, { 5, 3000 }, { 5.001, 1000 } } << 3300.0 << 5.001;
        // Both processes report at second 7. Pid 1 takes 7 and pid 2 takes 7.001 although they are
        // separate series. The maximum covers both: 20 * 1.1 = 22.
        QTest::newRow("processes share one position sequence")
            << "processCpuChartView"
            << Rows { metric(0, EventType::GlobalGpuTime, 1), process(7, EventType::ProcessCpuTime, 10, 1, ProcessType::Main),
                   process(7, EventType::ProcessCpuTime, 20, 2, ProcessType::WebEngine) }
            << QList<QPointF> { { 7, 10 } } << 22.0 << 7.001;
    }
    void plottedValuesAndAxisMaximum()
    {
        QFETCH(QString, view);
        QFETCH(Rows, rows);
        QFETCH(QList<QPointF>, points);
        QFETCH(double, maximum);
        QFETCH(double, runTime);
        show(rows);
        QChart* chart = f->chart(view.toLatin1().constData());
        QVERIFY(chart);
        const QList<QXYSeries*> series = dataSeries(chart);
        QVERIFY(!series.isEmpty());
        QCOMPARE(series.first()->points(), points);
        // The maximum is a product of floating-point numbers, so it is compared with a relative
        // tolerance. That works because no expected maximum in the table is zero.
        QVERIFY2(qFuzzyCompare(valueAxis(chart)->max(), maximum), qPrintable(QString::number(valueAxis(chart)->max())));
        // Just one data row uses this view, so its second series can be checked against fixed
        // values. It must continue at 7.001 rather than start again at 7.
        if (view == QLatin1String("processCpuChartView"))
            QCOMPARE(series.at(1)->points(), (QList<QPointF> { { 7.001, 20 } }));
        // The Events axis ends at the last plotted event.
        QCOMPARE(eventsAxis(chart)->max(), runTime);
    }

    // A long run reaches the chart as a few points per pixel of its width, keeping each bucket's
    // extremes, so the spike, the dip, the ends and the axis maximum stay as they were.
    void longRunIsDownSampledKeepingExtremes()
    {
        Rows rows;
        constexpr int kTicks = 20000;
        for (int tick = 0; tick < kTicks; ++tick) {
            // Ordinary values stay within 2000 to 2049, so 9000 at tick 12345 and 100 at tick 777
            // are each a single sample that plain thinning could easily lose.
            const qint64 value = tick == 12345 ? 9000 : tick == 777 ? 100 : 2000 + tick % 50;
            rows.push_back(metric(tick * 5, EventType::GlobalCpuProcessorFrequency, value));
            // A second event per tick, all from pid 10, gives the process CPU chart one equally
            // long series and doubles the event count.
            rows.push_back(process(tick * 5, EventType::ProcessCpuTime, tick % 7, 10, ProcessType::Main));
        }
        show(rows);
        // The labels describe the whole run of 40000 events; down-sampling may only affect what is
        // plotted.
        QCOMPARE(f->text("eventsLabel"), QString::number(2 * kTicks));
        // section() from field 1 drops the text before the first comma and keeps the rest, later
        // commas included.
        QCOMPARE(f->text("cpuFrequencyLabel").section(QLatin1Char(','), 1), QStringLiteral(" Min: 100, Max: 9000"));
        QChart* chart = f->chart("cpuFrequencyChartView");
        const QList<QPointF> points = dataSeries(chart).value(0)->points();
        // The limit depends on the width the view really has, so it is read here rather than
        // assumed; 256 is the limit for narrow views.
        const int width = f->child<QChartView>("cpuFrequencyChartView")->width();
        QVERIFY2(points.size() <= std::max(256, 2 * width), qPrintable(QString::number(points.size())));
        // A lower bound too, since a curve reduced to a handful of points would pass the upper
        // one.
        QVERIFY(points.size() >= 64);
        QCOMPARE(points.first().x(), 0.001); // the first event at offset 0 lies 1 ms after "Started"
        QCOMPARE(points.last().x(), double((kTicks - 1) * 5));
        // Keeping a bucket's minimum and maximum must not swap them in time. Equal x values would
        // pass this check.
        QVERIFY(std::is_sorted(points.begin(), points.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); }));
        // Tick 12345 lies at 61725 s. There is one frequency sample per second at most, so no
        // millisecond shift is added and the x value is exact.
        QVERIFY(points.contains(QPointF(12345 * 5, 9000)));
        QVERIFY(points.contains(QPointF(777 * 5, 100)));
        QCOMPARE(valueAxis(chart)->max(), 9000 * 1.1);
        QVERIFY(dataSeries(f->chart("processCpuChartView")).value(0)->count() <= std::max(256, 2 * width));
    }

    // Neither event feeds any of the nine charts, so each must show its marker but no data series.
    void chartsWithoutTheirEventsAreEmpty()
    {
        show({ application(0, ApplicationEventType::WebView_LoadStarted),
            metric(1, EventType::GlobalMemoryLoadPct, 50) });
        for (const char* view : { "processMemoryChartView", "processCpuChartView", "processGpuTimeChartView",
                 "processGpuMemoryChartView", "pageFileChartView", "physicalMemoryChartView", "cpuFrequencyChartView",
                 "gpuTimeChartView", "gpuMemoryChartView" }) {
            QChart* chart = f->chart(view);
            QVERIFY2(chart, view);
            QVERIFY2(dataSeries(chart).isEmpty(), view);
            QCOMPARE(valueAxis(chart)->max(), 0.0);
            QCOMPARE(eventsAxis(chart)->min(), 0.0);
            // The load event at offset 0 does not stretch the axis: its range stays 0 to 0 because
            // nothing is plotted.
            QCOMPARE(eventsAxis(chart)->max(), 0.0);
            // The marker is still placed, beyond the empty range.
            QCOMPARE(eventsAxis(chart)->categoriesLabels(), (QStringList { "Started", "1: WV:LoadStart" }));
        }
    }

    // "ends" lists the position in seconds of each label on the Events axis, in the order of
    // "labels". "Started" sits at 0 in each case.
    void markers_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<double>>("ends");

        QTest::newRow("none") << Rows { metric(0, EventType::GlobalGpuTime, 1) } << QStringList { "Started" }
                              << QList<double> { 0 };
        // The event at offset 0 moves to 0.001, which keeps it apart from "Started". The three at
        // second 42 are spread 1 ms apart, in row order.
        QTest::newRow("first second and three in one second")
            << Rows { application(0, ApplicationEventType::WebView_LoadStarted),
                   application(42, ApplicationEventType::WebView_LoadStopped),
                   application(42, ApplicationEventType::WebView_LoadSucceeded),
                   application(42, ApplicationEventType::WebView_LoadFailed) }
            << QStringList { "Started", "1: WV:LoadStart", "2: WV:LoaddStop", "3: WV:LoadSuccess", "4: WV:LoadFail" }
            << QList<double> { 0, 0.001, 42, 42.001, 42.002 };
        // Each label takes its bracketed part from the event's own metadata keys. The last row is
        // written out by hand to carry 999, a value expected to be labelled "Unknown" but still
        // numbered and placed.
        QTest::newRow("labels from metadata")
            << Rows { application(1, ApplicationEventType::WebView_UnknownLoadEvent),
                   application(2, ApplicationEventType::MainWindow_Resized, { { "size", "1280x720" } }),
                   application(3, ApplicationEventType::MainWindow_StateChanged, { { "states", "Active|Maximized" } }),
                   application(4, ApplicationEventType::UiFrame_AppActivated, { { "type", "sessions" } }),
                   application(5, ApplicationEventType::WebView_WindowCreated,
                       { { "tight-integration", "1" }, { "tab-type", "2" } }),
                   application(6, ApplicationEventType::UiFrame_SessionCreated, { { "id", "s-17" } }),
                   { kStart + 7, EventType::ApplicationEvent, 999, 1, ProcessType::Main, {} } }
            << QStringList { "Started", "1: WV:LoadUknown", "2: MW:Rsz[s=1280x720]", "3: MW:StCh[s=Active|Maximized]",
                   "4: UI:AppAct[t=sessions]", "5: WV:WndCrt[ti=1,tt=2]", "6: UI:SesCrt[id=s-17]", "7: Unknown" }
            << QList<double> { 0, 1, 2, 3, 4, 5, 6, 7 };
        // One absent key is enough to replace the whole text, as the third row shows with tab-type
        // alone; the number stays. A value of "%2" must survive as it is: filling the label by
        // chained arg() calls would replace it too and give "ti=7,tt=7".
        QTest::newRow("missing keys and values holding placeholders")
            << Rows { application(1, ApplicationEventType::MainWindow_Resized, { { "states", "x" } }),
                   application(2, ApplicationEventType::WebView_WindowCreated,
                       { { "tight-integration", "%2" }, { "tab-type", "7" } }),
                   application(3, ApplicationEventType::WebView_WindowCreated, { { "tab-type", "7" } }),
                   application(4, ApplicationEventType::UiFrame_SessionCreated) }
            << QStringList { "Started", "1: [OoR error]", "2: WV:WndCrt[ti=%2,tt=7]", "3: [OoR error]",
                   "4: [OoR error]" }
            << QList<double> { 0, 1, 2, 3, 4 };
    }
    void markers()
    {
        QFETCH(Rows, rows);
        QFETCH(QStringList, labels);
        QFETCH(QList<double>, ends);
        const Events events = eventsOf(rows);
        // With kStart as the start of the run, a row's offset is directly its expected position in
        // seconds.
        ChartWithApplicationEventsAndRunTime chart(events, metadataOf(rows), kStart, noSeries);
        QCategoryAxis* axis = eventsAxis(&chart);
        QVERIFY(axis);
        QCOMPARE(axis->categoriesLabels(), labels);
        QList<double> shown;
        // endValue() looks a category up by its text. The leading number keeps labels distinct
        // even when two events share the same wording.
        for (const QString& label : labels)
            shown << axis->endValue(label);
        QCOMPARE(shown, ends);
        QCOMPARE(axis->labelsPosition(), QCategoryAxis::AxisLabelsPositionOnValue);
        // The markers' series comes first, has no legend entry and one point per marker.
        auto* markerSeries = qobject_cast<QXYSeries*>(chart.series().value(0));
        QVERIFY(markerSeries);
        // "Started" is a label on the axis without a point of its own, hence one less.
        QCOMPARE(markerSeries->count(), labels.size() - 1);
        for (QLegendMarker* marker : chart.legend()->markers(markerSeries))
            QVERIFY(!marker->isVisible());
    }

    void hoveringAPointSetsTheWindowToolTip()
    {
        // 345 MiB is chosen so that the plotted value is a whole number.
        show({ metric(12, EventType::GlobalPhysicalMemoryTotalBytes, 345 * kMiB) });
        auto* chart = f->chart("physicalMemoryChartView");
        QVERIFY(chart);
        QXYSeries* total = dataSeries(chart).value(0);
        QVERIFY(total);
        // The spy has to be connected before the signal is emitted, or it would count nothing.
        QSignalSpy hovered(chart, &ChartWithApplicationEventsAndRunTime::pointHovered);
        // Emitting the series' own signal replaces a real mouse. The x value differs from the
        // stored offset of 12, so the tool tip must come from the signal's point.
        emit total->hovered(QPointF(12.001, 345), true);
        QCOMPARE(hovered.count(), 1);
        QCOMPARE(hovered.first().at(2).toString(), QStringLiteral("Total"));
        QCOMPARE(f->browser->toolTip(), QStringLiteral("X=12.001; Y=345, Series=Total"));
        // False means the pointer has left the point, which must clear the tool tip.
        emit total->hovered(QPointF(12.001, 345), false);
        QCOMPARE(f->browser->toolTip(), QString());
    }

    void resetButtonRestoresTheFullRange()
    {
        show({ metric(0, EventType::GlobalGpuTime, 10), metric(100, EventType::GlobalGpuTime, 90) });
        f->browser->show();
        auto* view = f->child<QChartView>("gpuTimeChartView");
        // The view's tab has to be in front and the window exposed before zooming, because the
        // zoom rectangle below is computed from the laid-out plot area.
        f->child<QTabWidget>("tabWidget")->setCurrentWidget(view->parentWidget());
        QVERIFY(QTest::qWaitForWindowExposed(f->browser.get(), TestSupport::scaledTimeout(5000)));
        QChart* chart = view->chart();
        const double before = valueAxis(chart)->max();
        // Zooms to 20 by 20 pixels around the centre, which lowers the top of the value axis. The
        // next check makes sure of that, as otherwise the reset would have nothing to undo.
        chart->zoomIn(QRectF(chart->plotArea().center(), QSizeF(20, 20)));
        QVERIFY(valueAxis(chart)->max() < before);
        QPushButton* reset = nullptr;
        // The button is a child of the chart view and is recognised by its caption alone.
        for (auto* button : view->findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String("R"))
                reset = button;
        }
        QVERIFY(reset);
        QCOMPARE(reset->size(), QSize(16, 16));
        QCOMPARE(reset->pos(), QPoint(10, 10));
        QCOMPARE(reset->toolTip(), QStringLiteral("Reset zoom"));
        reset->click();
        QCOMPARE(valueAxis(chart)->max(), before);
    }
};

HALVARD_TEST_MAIN(TestTelemetryCharts)
#include "test_telemetrycharts.moc"
