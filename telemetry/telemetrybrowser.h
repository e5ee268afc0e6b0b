#pragma once

#include "telemetry/database.h"

#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class QChart;
class QChartView;
class QTemporaryDir;

namespace Ui {
class TelemetryBrowser;
}

// The developer window that shows one program run of a telemetry database, live or from an
// export file: a summary and nine charts.
class TelemetryBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit TelemetryBrowser(QString dataDirectory, QWidget* parent = nullptr);
    ~TelemetryBrowser() override;

private:
    using Events = std::vector<Telemetry::Database::EventDto>;
    using EventMetadata = std::map<qint64, Telemetry::Metadata>;

    void loadCurrentEvents();
    void loadEventsFromFile();
    void onInstanceActivated(int index);
    void showInstance(const QString& guid);
    void populateInstances();
    void selectInstance(const QString& guid);
    void setupChartView(QChartView* view);
    void installChart(QChartView* view, QChart* chart);
    void showSummary(const QString& guid, const Events& events, qint64 earliestTimestamp);
    void showCharts(const Events& events, const EventMetadata& metadata, qint64 startTimestamp);
    void clearInstance();
    void dropDatabase();
    void reportFailure(const QString& text);

    template <typename E, typename M>
    static QChart* createProcessMemoryChart(const E& events, const M& metadata, qint64 startTimestamp);
    template <typename E, typename M>
    static QChart* createProcessCpuChart(const E& events, const M& metadata, qint64 startTimestamp);
    template <typename E, typename M>
    static QChart* createProcessGpuTimeChart(const E& events, const M& metadata, qint64 startTimestamp);
    template <typename E, typename M>
    static QChart* createProcessGpuMemoryChart(const E& events, const M& metadata, qint64 startTimestamp);
    template <typename E, typename M>
    static QChart* createPageFileChart(const E& events, const M& metadata, qint64 startTimestamp);
    template <typename E, typename M>
    static QChart* createPhysicalMemoryChart(const E& events, const M& metadata, qint64 startTimestamp);
    template <typename E, typename M>
    static QChart* createCpuFrequencyChart(const E& events, const M& metadata, qint64 startTimestamp);
    template <typename E, typename M>
    static QChart* createGpuTimeChart(const E& events, const M& metadata, qint64 startTimestamp);
    template <typename E, typename M>
    static QChart* createGpuMemoryChart(const E& events, const M& metadata, qint64 startTimestamp);

    std::unique_ptr<Ui::TelemetryBrowser> m_ui;
    QString m_dataDirectory;
    // Holds the decompressed copy of a loaded export file; removed after the database it backs.
    std::unique_ptr<QTemporaryDir> m_copyFolder;
    std::unique_ptr<Telemetry::Database> m_database;
};
