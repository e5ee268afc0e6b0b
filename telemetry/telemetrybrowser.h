#pragma once

#include "telemetry/database.h"
#include "telemetry/exportfileloader.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QChart;
class QChartView;
class QTemporaryDir;
class QThread;

namespace Telemetry {
class InstanceOverview;
}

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

    // True while a file is decompressed or an instance is read, off this thread.
    bool isLoading() const { return m_worker != nullptr; }
    // Where the dialog that opens an export file starts, asked each time it opens.
    void setOpenFolder(std::function<QString()> folder) { m_openFolder = std::move(folder); }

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
    // Called with the share done; false when the user cancelled.
    using Progress = std::function<bool(double done)>;
    void runInBackground(const QString& format, std::function<void(const Progress&)> work, std::function<void()> done);
    void setLoading(bool loading, const QString& format);
    void finishFileLoad(const QString& path, const std::shared_ptr<QTemporaryDir>& folder, const QString& copyPath,
        Telemetry::ExportFileLoader::Error error, const QString& detail);
    void showSummary(const Telemetry::InstanceOverview& overview);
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
    std::shared_ptr<QTemporaryDir> m_copyFolder;
    std::unique_ptr<Telemetry::Database> m_database;
    QThread* m_worker = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    std::function<QString()> m_openFolder;
};
