#pragma once

#include "telemetry/database.h"

#include <QChart>
#include <QList>
#include <QPointF>

#include <functional>
#include <map>
#include <vector>

class QCategoryAxis;
class QLineSeries;
class QValueAxis;
class QXYSeries;

// A line chart of one telemetry instance: the bottom axis is the run time in seconds since the
// instance's first event, the top axis carries one numbered marker per application event. A
// processor selects and converts the metric events into the chart's series.
class ChartWithApplicationEventsAndRunTime : public QChart
{
    Q_OBJECT

public:
    using Events = std::vector<Telemetry::Database::EventDto>;
    using EventMetadata = std::map<qint64, Telemetry::Metadata>;

    struct CustomEventsProcessorResult
    {
        QList<QXYSeries*> series; // in the order they are added; null entries are skipped
        double runTime = 0; // position of the processor's last selected event
    };
    using CustomEventsProcessor
        = std::function<CustomEventsProcessorResult(const Events&, QValueAxis* valueAxis, qint64 startTimestamp)>;

    ChartWithApplicationEventsAndRunTime(
        const Events& events, const EventMetadata& metadata, qint64 startTimestamp, CustomEventsProcessor processor);

    // The label of an application event's marker, from its type and metadata.
    static QString applicationEventLabel(Telemetry::ApplicationEventType type, const Telemetry::Metadata& metadata);

signals:
    void pointHovered(QPointF point, bool state, QString seriesName);

private:
    void addApplicationEvents(const Events& events, const EventMetadata& metadata);
    void spaceEventLabels();

    struct Marker
    {
        QString text;
        double position = 0;
        bool operator==(const Marker&) const = default;
    };
    // Every marker's label, "Started" first; the axis shows those that do not collide at the
    // current width and zoom.
    std::vector<Marker> m_markers;
    std::vector<Marker> m_shownMarkers;
    bool m_spacing = false;

    QLineSeries* m_applicationEventSeries;
    QCategoryAxis* m_eventsAxis;
    QValueAxis* m_runTimeAxis;
    QValueAxis* m_valueAxis;
    qint64 m_startTimestamp;
};
