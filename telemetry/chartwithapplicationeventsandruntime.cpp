/*
 * Draws one telemetry run against two horizontal axes, run time below and application events
 * above. The constructor adds the axes, places the application events, lets the processor turn the
 * same events into metric series, and attaches those to the run-time and value axes. The full
 * marker list stays in m_markers; spaceEventLabels picks from it the labels that fit and runs
 * again whenever the plot area or the visible range changes.
 */
#include "telemetry/chartwithapplicationeventsandruntime.h"

#include "telemetry/runtimeposition.h"

#include <QCategoryAxis>
#include <QFontMetricsF>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

using Telemetry::ApplicationEventType;
using Telemetry::EventType;

ChartWithApplicationEventsAndRunTime::ChartWithApplicationEventsAndRunTime(
    const Events& events, const EventMetadata& metadata, qint64 startTimestamp, CustomEventsProcessor processor)
    : QChart(nullptr, {})
    , m_applicationEventSeries(new QLineSeries)
    , m_eventsAxis(new QCategoryAxis)
    , m_runTimeAxis(new QValueAxis)
    , m_valueAxis(new QValueAxis)
    , m_startTimestamp(startTimestamp)
{
    setAcceptHoverEvents(true);

    m_eventsAxis->setTitleText(tr("Events"));
    m_eventsAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_eventsAxis->setLabelsAngle(90);
    m_eventsAxis->setTruncateLabels(false);
    // The spacing pass accepts the first entry without a comparison, so this label is kept at
    // every zoom and later ones are measured from it.
    m_markers.push_back({ tr("Started"), 0 });

    m_runTimeAxis->setLabelFormat(QStringLiteral("%d"));
    m_runTimeAxis->setTitleText(tr("Run time (s)"));

    // An axis must belong to the chart before a series can be attached to it, so all three are
    // added ahead of the series.
    addAxis(m_eventsAxis, Qt::AlignTop);
    addAxis(m_runTimeAxis, Qt::AlignBottom);
    addAxis(m_valueAxis, Qt::AlignLeft);

    addApplicationEvents(events, metadata);

    const CustomEventsProcessorResult result = processor(events, m_valueAxis, m_startTimestamp);
    // The view ends at the processor's last selected event; application events after that point
    // lie outside the initial range.
    m_eventsAxis->setRange(0, result.runTime);
    for (QXYSeries* series : result.series) {
        if (!series)
            continue;
        addSeries(series);
        series->setPointsVisible(true);
        series->attachAxis(m_runTimeAxis);
        series->attachAxis(m_valueAxis);
        // The name is read when the signal arrives, so a series renamed later reports its current
        // name.
        connect(series, &QXYSeries::hovered, this,
            [this, series](const QPointF& point, bool state) { emit pointHovered(point, state, series->name()); });
    }
    // Legend markers exist only for series already in the chart, so this has to follow
    // addApplicationEvents.
    for (QLegendMarker* marker : legend()->markers(m_applicationEventSeries))
        marker->setVisible(false);
    // The Events axis and its upright labels take the top edge: the legend goes below the chart.
    legend()->setAlignment(Qt::AlignBottom);

    // The connections below catch later changes only, so the first selection is made by hand.
    spaceEventLabels();
    connect(this, &QChart::plotAreaChanged, this, &ChartWithApplicationEventsAndRunTime::spaceEventLabels);
    connect(m_eventsAxis, &QCategoryAxis::rangeChanged, this, &ChartWithApplicationEventsAndRunTime::spaceEventLabels);
}

// Upright labels closer than a line's height would print over each other: a label is shown only
// where it keeps that distance from the one before; its marker stays. Zooming in shows more.
void ChartWithApplicationEventsAndRunTime::spaceEventLabels()
{
    if (m_spacing)
        return; // the rebuild below changes the axis, which calls here again
    // Until the chart is laid out, a wide one is assumed: a run with thousands of events must not
    // build thousands of labels for a chart that is never looked at.
    constexpr double kAssumedWidth = 1000;
    const double width = plotArea().width() > 0 ? plotArea().width() : kAssumedWidth;
    const double min = m_eventsAxis->min();
    const double max = m_eventsAxis->max();
    std::vector<Marker> shown;
    // An empty range has no scale to divide by, so every marker is handed over.
    if (max <= min) {
        shown = m_markers;
    } else {
        // With a font height of 16 the room is 20 pixels. A width of 1000 over 100 seconds gives
        // 10 pixels per second, so labels need 2 seconds between them: of markers at 0, 1, 2.5 and
        // 3, those at 0 and 2.5 are shown. The distance counts from the last label shown, not from
        // a skipped one.
        const double room = QFontMetricsF(m_eventsAxis->labelsFont()).height() * 1.25;
        const double pixelsPerSecond = width / (max - min);
        for (const Marker& marker : m_markers) {
            if (shown.empty() || (marker.position - shown.back().position) * pixelsPerSecond >= room)
                shown.push_back(marker);
        }
    }
    // A resize or zoom that selects the same labels leaves the axis alone.
    if (shown == m_shownMarkers)
        return;
    m_shownMarkers = std::move(shown);
    m_spacing = true;
    // The labels come as a list returned by value, so removing them from the axis does not disturb
    // the loop.
    for (const QString& label : m_eventsAxis->categoriesLabels())
        m_eventsAxis->remove(label);
    for (const Marker& marker : m_shownMarkers)
        m_eventsAxis->append(marker.text, marker.position);
    // Puts back the range read at the top, so the rebuild keeps the user's zoom; the flag is still
    // set, so the signal from this call is ignored.
    m_eventsAxis->setRange(min, max);
    m_spacing = false;
}

// Numbers the application events from 1 in list order and records each one twice: as a point of
// the series and as a marker for the axis.
void ChartWithApplicationEventsAndRunTime::addApplicationEvents(const Events& events, const EventMetadata& metadata)
{
    RunTimePosition position(m_startTimestamp);
    QList<QPointF> points;
    int number = 0;
    for (const Telemetry::Database::EventDto& event : events) {
        if (event.eventType != EventType::ApplicationEvent)
            continue;
        // An event without metadata gets an empty map, which the label code treats as missing
        // keys.
        const auto found = metadata.find(event.id);
        const Telemetry::Metadata map = found != metadata.end() ? found->second : Telemetry::Metadata();
        const double x = position.next(event.timestamp);
        points.append(QPointF(x, 0));
        ++number;
        // A value that is missing (a file from elsewhere) names no known type.
        const auto type = ApplicationEventType(qint32(quint32(quint64(event.value.value_or(0)))));
        // The number also keeps repeated events apart: the category axis refuses a label it
        // already holds and removes categories by label.
        m_markers.push_back({ QStringLiteral("%1: %2").arg(QString::number(number), applicationEventLabel(type, map)), x });
    }
    m_applicationEventSeries->replace(points);
    addSeries(m_applicationEventSeries);
    m_applicationEventSeries->attachAxis(m_eventsAxis);
}

// A resize event with size "800x600" becomes "MW:Rsz[s=800x600]". A missing key gives the
// bracketed error text, and a type that matches no case falls out of the switch to "Unknown".
QString ChartWithApplicationEventsAndRunTime::applicationEventLabel(
    ApplicationEventType type, const Telemetry::Metadata& metadata)
{
    // The pointer refers into the caller's map. Null means the key is absent, while an empty value
    // still counts as present.
    const auto value = [&metadata](const char* key) -> const QString* {
        const auto found = metadata.find(QString::fromLatin1(key));
        return found != metadata.end() ? &found->second : nullptr;
    };
    const auto withKey = [&value](const char* label, const char* key) {
        const QString* v = value(key);
        return v ? QString::fromLatin1(label).arg(*v) : QStringLiteral("[OoR error]");
    };
    switch (type) {
    case ApplicationEventType::WebView_LoadStarted: return QStringLiteral("WV:LoadStart");
    case ApplicationEventType::WebView_LoadStopped: return QStringLiteral("WV:LoaddStop");
    case ApplicationEventType::WebView_LoadSucceeded: return QStringLiteral("WV:LoadSuccess");
    case ApplicationEventType::WebView_LoadFailed: return QStringLiteral("WV:LoadFail");
    case ApplicationEventType::WebView_WindowCreated: {
        const QString* tightIntegration = value("tight-integration");
        const QString* tabType = value("tab-type");
        if (!tightIntegration || !tabType)
            return QStringLiteral("[OoR error]");
        // One substitution for both, so a value holding "%2" stays as it is.
        return QStringLiteral("WV:WndCrt[ti=%1,tt=%2]").arg(*tightIntegration, *tabType);
    }
    case ApplicationEventType::WebView_UnknownLoadEvent: return QStringLiteral("WV:LoadUknown");
    case ApplicationEventType::MainWindow_Resized: return withKey("MW:Rsz[s=%1]", "size");
    case ApplicationEventType::MainWindow_StateChanged: return withKey("MW:StCh[s=%1]", "states");
    case ApplicationEventType::UiFrame_AppActivated: return withKey("UI:AppAct[t=%1]", "type");
    case ApplicationEventType::UiFrame_SessionCreated: return withKey("UI:SesCrt[id=%1]", "id");
    }
    return QStringLiteral("Unknown");
}
