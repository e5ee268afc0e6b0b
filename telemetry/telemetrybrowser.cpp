/*
 * Shows the events of one telemetry database, either the one in the data directory or a copy
 * decompressed from a chosen export file. Decompressing and reading go through runInBackground(),
 * whose worker thread opens its own connection and hands its outcome back to the window's thread
 * through a shared struct. There showSummary() fills the labels and lists, and showCharts()
 * replaces the charts, each described by a Plot that plotEvents() turns into series. One job runs
 * at a time, since setLoading() disables the controls that start another. A temporary copy has to
 * outlive the database opened on it, so dropDatabase() releases the two in that order.
 */
#include "telemetry/telemetrybrowser.h"

#include "ui_telemetrybrowser.h"

#include "core/environment.h"
#include "telemetry/chartwithapplicationeventsandruntime.h"
#include "telemetry/exportfileloader.h"
#include "telemetry/instanceoverview.h"
#include "telemetry/runtimeposition.h"
#include "telemetry/summarystatistics.h"

#include <QChartView>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineSeries>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QValueAxis>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcTelemetryBrowser, "TelemetryBrowser")

using Telemetry::ApplicationEventType;
using Telemetry::EventType;
using Telemetry::ExportFileLoader;

namespace {

// The same dash that formatStatistics() gives for a figure without samples.
const QString kNoFigure = QStringLiteral("\u2013");
constexpr qint64 kMebibyte = 1024 * 1024;

// What one chart plots: its value axis title, the event types of its series in their order (the
// names may hold %1 for the process type), and whether it keeps one group of series per process.
struct Plot
{
    QString title;
    std::vector<std::pair<EventType, QString>> series;
    bool perProcess = false;
    // Leaves out events without a process type and fills the type into the %1 of the series names.
    bool needsProcessType = false;
    // The values are bytes and are plotted in MiB.
    bool mebibytes = false;
};

// Sorts the matching events into groups, by pid or all under 0, with one point list per series,
// and then makes the line series group by group. The run time is the position of the last plotted
// event, so the events must come in time order.
ChartWithApplicationEventsAndRunTime::CustomEventsProcessorResult plotEvents(const Plot& plot,
    const ChartWithApplicationEventsAndRunTime::Events& events, QValueAxis* valueAxis, qint64 startTimestamp)
{
    valueAxis->setLabelFormat(QStringLiteral("%0.1f"));
    valueAxis->setTitleText(plot.title);

    struct Group
    {
        QString processTypeName;
        std::vector<QList<QPointF>> points;
    };
    std::map<qint64, Group> groups; // by pid, or one group under 0
    // One counter serves all groups, and only plotted events advance it. With a start of 100,
    // events at 105, 105 and 106 get 5.0, 5.001 and 6.0, even if they belong to different
    // processes.
    RunTimePosition position(startTimestamp);
    ChartWithApplicationEventsAndRunTime::CustomEventsProcessorResult result;
    double maximum = 0;
    for (const Telemetry::Database::EventDto& event : events) {
        const auto found = std::find_if(plot.series.begin(), plot.series.end(),
            [&event](const auto& entry) { return entry.first == event.eventType; });
        // This check also guards the later dereferences of value, pid and processType.
        if (found == plot.series.end() || !event.value || (plot.perProcess && !event.pid)
            || (plot.needsProcessType && !event.processType))
            continue;
        const auto [group, added] = groups.try_emplace(plot.perProcess ? *event.pid : 0);
        if (added) {
            // Every series gets a list, even if it stays empty, so that the position in
            // plot.series is a valid index here.
            group->second.points.resize(plot.series.size());
            if (event.processType)
                group->second.processTypeName = Telemetry::processTypeToString(*event.processType);
        }
        const double x = position.next(event.timestamp);
        const qint64 value = *event.value;
        // Points show whole MiB, as the division is an integer one, while the maximum keeps the
        // fraction: 1572864 bytes are plotted as 1 but count as 1.5 for the axis.
        const double plotted = plot.mebibytes ? double(value / kMebibyte) : double(value);
        maximum = std::max(maximum, plot.mebibytes ? double(value) / double(kMebibyte) : double(value));
        group->second.points[std::size_t(found - plot.series.begin())].append(QPointF(x, plotted));
        result.runTime = x;
    }
    // Leaves a tenth of headroom above the highest value: 1.5 gives an axis up to 1.65.
    valueAxis->setMax(maximum * 1.1);

    // Without matching events a machine-wide plot returns one null entry per series, so its series
    // count stays the same; a per-process plot returns an empty list.
    if (groups.empty() && !plot.perProcess)
        result.series.resize(qsizetype(plot.series.size()), nullptr);
    // The map is ordered by pid, so the series come in ascending pid order, and within a pid in
    // the order of the plot.
    for (const auto& [pid, group] : groups) {
        for (std::size_t i = 0; i < plot.series.size(); ++i) {
            auto* series = new QLineSeries;
            const QString& name = plot.series[i].second;
            // arg() is called only for names that hold %1, as Qt warns about an argument without a
            // place marker.
            series->setName(plot.needsProcessType ? name.arg(group.processTypeName) : name);
            series->replace(group.points[i]);
            result.series.append(series);
        }
    }
    return result;
}

// The lambda owns the plot, so the caller's temporary may go before the chart uses it. The chart
// has no parent until installChart() gives it to a view.
QChart* chartOf(const ChartWithApplicationEventsAndRunTime::Events& events,
    const ChartWithApplicationEventsAndRunTime::EventMetadata& metadata, qint64 startTimestamp, Plot plot)
{
    return new ChartWithApplicationEventsAndRunTime(events, metadata, startTimestamp,
        [plot = std::move(plot)](const auto& selected, QValueAxis* axis, qint64 start) {
            return plotEvents(plot, selected, axis, start);
        });
}

// Gives local time, not UTC.
QString dateTimeText(qint64 timestamp)
{
    return QDateTime::fromSecsSinceEpoch(timestamp).toString(Qt::ISODate);
}

// Splits the seconds into days and a clock time: 93784 s leave 7384 s after one day and read 1d
// 02:03:04. The subtraction is unsigned because timestamps from a loaded file may lie anywhere,
// and a signed one could overflow.
QString runTimeText(qint64 earliest, qint64 latest)
{
    const qint64 duration = qint64(quint64(latest) - quint64(earliest));
    const qint64 rest = duration % 86400;
    return QStringLiteral("%1d %2:%3:%4")
        .arg(duration / 86400)
        .arg(rest / 3600, 2, 10, QLatin1Char('0'))
        .arg(rest % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(rest % 60, 2, 10, QLatin1Char('0'));
}

// Sorted by text, selection off, as the summary's lists are meant to be read.
void fillList(QListWidget* list, const QStringList& items)
{
    list->clear();
    list->setSortingEnabled(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    for (const QString& item : items)
        list->addItem(item);
}

} // namespace

TelemetryBrowser::TelemetryBrowser(QString dataDirectory, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TelemetryBrowser>())
    , m_dataDirectory(std::move(dataDirectory))
{
    m_ui->setupUi(this);
    resize(859, 550);
    for (QChartView* view : { m_ui->processMemoryChartView, m_ui->processCpuChartView, m_ui->processGpuTimeChartView,
             m_ui->processGpuMemoryChartView, m_ui->pageFileChartView, m_ui->physicalMemoryChartView,
             m_ui->cpuFrequencyChartView, m_ui->gpuTimeChartView, m_ui->gpuMemoryChartView })
        setupChartView(view);
    connect(m_ui->loadCurrentEventButton, &QPushButton::clicked, this, &TelemetryBrowser::loadCurrentEvents);
    connect(m_ui->loadFileButton, &QPushButton::clicked, this, &TelemetryBrowser::loadEventsFromFile);
    // activated comes only from a choice by the user, so filling the box or selecting an entry in
    // code starts no reading.
    connect(m_ui->instancesComboBox, &QComboBox::activated, this, &TelemetryBrowser::onInstanceActivated);
    // Only sets a flag; the job stops when its work next asks for progress. No flag exists before
    // the first job.
    connect(m_ui->cancelLoadButton, &QPushButton::clicked, this, [this] {
        if (m_cancelled)
            m_cancelled->store(true);
    });
}

// A running job has to end first, since destroying a QThread that still runs aborts the program.
// m_cancelled is set whenever m_worker is. The finished handler is still queued for this object
// then and is dropped with it.
TelemetryBrowser::~TelemetryBrowser()
{
    if (m_worker) {
        m_cancelled->store(true);
        m_worker->wait();
    }
    dropDatabase();
}

void TelemetryBrowser::dropDatabase()
{
    // The database goes first: on Windows a file that is still open can keep the temporary folder
    // from being removed.
    m_database.reset();
    m_copyFolder.reset();
}

// Blocks until the box is closed, so callers bring the window into its final state before the
// call.
void TelemetryBrowser::reportFailure(const QString& text)
{
    QMessageBox::warning(this, tr("Telemetry Browser"), text);
}

// Runs work on a new thread and then done on the window's thread. work must not touch widgets and
// should stop soon after progress returns false; done is also called after a cancelled job, so it
// has to check the outcome itself.
void TelemetryBrowser::runInBackground(
    const QString& format, std::function<void(const Progress&)> work, std::function<void()> done)
{
    // Each job gets a flag of its own, so an earlier Cancel does not stop the next job. The
    // progress function shares ownership of it.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_cancelled = cancelled;
    auto shown = std::make_shared<std::atomic_int>(0);
    QProgressBar* bar = m_ui->loadProgressBar;
    const Progress progress = [cancelled, shown, bar](double fraction) {
        // Progress counts in thousandths, so 0.4567 becomes 456 and the bar's maximum has to be
        // 1000.
        const int permille = int(std::clamp(fraction, 0.0, 1.0) * 1000);
        // Posts only when the shown value changes, or frequent calls would flood the event queue.
        // The queued call is needed because widgets may be used on the window's thread only.
        if (shown->exchange(permille) != permille)
            QMetaObject::invokeMethod(bar, [bar, permille] { bar->setValue(permille); }, Qt::QueuedConnection);
        return !cancelled->load();
    };
    setLoading(true, format);
    m_worker = QThread::create([work = std::move(work), progress] { work(progress); });
    m_worker->setParent(this);
    // With this as context the handler runs on the window's thread. It is connected before
    // start(), so a very short job cannot finish unnoticed.
    connect(m_worker, &QThread::finished, this, [this, done = std::move(done)] {
        m_worker->deleteLater();
        m_worker = nullptr;
        setLoading(false, {});
        // Comes last because it may open a message box, and by then the worker must be gone and
        // the controls usable again.
        done();
    });
    m_worker->start();
}

void TelemetryBrowser::setLoading(bool loading, const QString& format)
{
    m_ui->loadProgressBar->setValue(0);
    m_ui->loadProgressBar->setFormat(format);
    m_ui->loadProgressBar->setVisible(loading);
    m_ui->cancelLoadButton->setVisible(loading);
    // Keeps a second job from starting, and with it the replacement of the database and worker
    // that the current one relies on.
    for (QWidget* widget : std::initializer_list<QWidget*> {
             m_ui->loadCurrentEventButton, m_ui->loadFileButton, m_ui->instancesComboBox })
        widget->setEnabled(!loading);
}

void TelemetryBrowser::loadCurrentEvents()
{
    dropDatabase();
    m_database = std::make_unique<Telemetry::Database>(m_dataDirectory, 1);
    if (!m_database->isReady()) {
        // The window is emptied before the message, so that no figures of the previous database
        // stay behind it.
        dropDatabase();
        m_ui->instancesComboBox->clear();
        m_ui->dbFilePathLabel->clear();
        clearInstance();
        reportFailure(tr("The telemetry database in %1 could not be opened.").arg(m_dataDirectory));
        return;
    }
    populateInstances();
    // Only starts the reading and returns at once. The selection that follows does not emit
    // activated, so the instance is not read twice.
    showInstance(correlationId());
    selectInstance(correlationId());
}

void TelemetryBrowser::loadEventsFromFile()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open database file"),
        m_openFolder ? m_openFolder() : QString(), QStringLiteral("*.db"), nullptr, QFileDialog::ReadOnly);
    // A cancelled dialog gives an empty path, which is not a file; the open database then stays as
    // it is.
    if (!QFileInfo(path).isFile())
        return;
    // From here on a failed or cancelled load leaves the window without a database.
    dropDatabase();
    // The copy goes to a folder of our own: the chosen folder may be read-only or hold other files.
    auto folder = std::make_shared<QTemporaryDir>();
    // Choosing run.db gives run.db_uncompressed.db. Both lambdas below share the folder, so it
    // lasts until the load is finished.
    const QString copyPath = folder->filePath(QFileInfo(path).fileName() + QStringLiteral("_uncompressed.db"));
    qCDebug(lcTelemetryBrowser).nospace().noquote() << "loadEventsFromFile: loading events from file, filePath=" << path
                                                    << ", uncompressedDbFilePath=" << copyPath;
    struct Outcome
    {
        ExportFileLoader::Error error = ExportFileLoader::Error::None;
        QString detail;
    };
    // The worker writes it and done reads it after the thread has finished, so it needs no lock.
    auto outcome = std::make_shared<Outcome>();
    runInBackground(
        tr("Decompressing %p%"),
        [folder, path, copyPath, outcome](const Progress& progress) {
            // Checked here so that a missing folder is reported in the same way as the loader's
            // own errors.
            if (!folder->isValid()) {
                *outcome = { ExportFileLoader::Error::CannotCreateCopy, folder->errorString() };
                return;
            }
            // The connection opened here belongs to this thread: the window opens its own.
            const ExportFileLoader::Loaded loaded = ExportFileLoader::load(path, copyPath,
                [&progress](qint64 done, qint64 total) { return progress(double(done) / double(total)); });
            *outcome = { loaded.error, loaded.detail };
        },
        [this, path, folder, copyPath, outcome] { finishFileLoad(path, folder, copyPath, outcome->error, outcome->detail); });
}

// On success the window opens its own connection to the copy and lists the instances. Otherwise it
// picks a text for the log and a translated reason for the user, empties the window and reports.
void TelemetryBrowser::finishFileLoad(const QString& path, const std::shared_ptr<QTemporaryDir>& folder,
    const QString& copyPath, ExportFileLoader::Error error, const QString& detail)
{
    if (error == ExportFileLoader::Error::None) {
        auto database = std::make_unique<Telemetry::Database>(copyPath);
        if (database->isReady()) {
            // Without this reference the folder, and the copy in it, would be deleted once the
            // load's lambdas are gone.
            m_copyFolder = folder;
            m_database = std::move(database);
            populateInstances();
            return;
        }
        // The loader accepted the copy but it could not be opened here, so this case gets a reason
        // of its own.
        error = ExportFileLoader::Error::NotADatabase;
    }

    QString log;
    QString reason;
    switch (error) {
    // None cannot arrive here: success has either returned above or become NotADatabase. It is
    // listed so that the switch names it without a default.
    case ExportFileLoader::Error::None:
    case ExportFileLoader::Error::CannotOpen:
        log = QStringLiteral("failed to open compressed DB file, error=") + detail;
        reason = tr("the file cannot be read (%1)").arg(detail);
        break;
    case ExportFileLoader::Error::TooLarge:
        log = QStringLiteral("uncompressed size over the limit of %1 bytes")
                  .arg(ExportFileLoader::kMaximumUncompressedSize);
        reason = tr("it declares more than %1 MiB of data").arg(ExportFileLoader::kMaximumUncompressedSize / kMebibyte);
        break;
    case ExportFileLoader::Error::Implausible:
        log = QStringLiteral("uncompressed size implausible for the compressed size");
        reason = tr("it declares far more data than it holds");
        break;
    case ExportFileLoader::Error::NotBase64:
        log = QStringLiteral("failed to decode Base64-encoded data");
        reason = tr("it is not a telemetry export file");
        break;
    case ExportFileLoader::Error::NotCompressed:
        log = QStringLiteral("failed to uncompress GZip data");
        reason = tr("it is not a telemetry export file");
        break;
    case ExportFileLoader::Error::CannotCreateCopy:
        log = QStringLiteral("failed to create uncompressed DB file");
        reason = tr("its decompressed copy cannot be written (%1)").arg(detail);
        break;
    case ExportFileLoader::Error::CannotWriteCopy:
        log = QStringLiteral("failed to write uncompressed DB file, error=") + detail;
        reason = tr("its decompressed copy cannot be written (%1)").arg(detail);
        break;
    case ExportFileLoader::Error::NotADatabase:
        log = QStringLiteral("not an undamaged SQLite database");
        reason = tr("it does not hold an undamaged database");
        break;
    case ExportFileLoader::Error::WrongSchema:
        log = QStringLiteral("not a telemetry database, missing=") + detail;
        reason = tr("it holds a database without the telemetry tables");
        break;
    // Needs no reason, as a cancelled load shows no message.
    case ExportFileLoader::Error::Cancelled:
        log = QStringLiteral("cancelled");
        break;
    }
    // Without a database the old entries and figures would describe nothing that is open.
    m_ui->instancesComboBox->clear();
    m_ui->dbFilePathLabel->clear();
    clearInstance();
    if (error == ExportFileLoader::Error::Cancelled) {
        qCInfo(lcTelemetryBrowser).nospace().noquote() << "loadEventsFromFile: " << log;
        return;
    }
    qCCritical(lcTelemetryBrowser).nospace().noquote() << "loadEventsFromFile: " << log;
    // Both texts go into one arg() call, so a %2 in the path stays as it is.
    reportFailure(tr("The file %1 could not be loaded: %2.").arg(QDir::toNativeSeparators(path), reason));
}

void TelemetryBrowser::onInstanceActivated(int index)
{
    // itemText() gives an empty string for an index outside the list.
    const QString guid = m_ui->instancesComboBox->itemText(index);
    if (!guid.isEmpty())
        showInstance(guid);
}

void TelemetryBrowser::populateInstances()
{
    if (!m_database)
        return;
    m_ui->instancesComboBox->clear();
    m_ui->instancesComboBox->addItems(m_database->getCorrelationIds());
}

void TelemetryBrowser::selectInstance(const QString& guid)
{
    m_ui->instancesComboBox->setCurrentText(guid);
}

// Reads all events of one instance on a worker thread into an InstanceOverview and shows it once
// the read is complete. The worker gets only the path, as m_database belongs to the window's
// thread.
void TelemetryBrowser::showInstance(const QString& guid)
{
    if (!m_database)
        return;
    const QString path = m_database->databaseFilePath();
    m_ui->dbFilePathLabel->setText(QDir::toNativeSeparators(path));
    // Two buckets of at most four points per pixel of a chart's width: more could not be seen.
    const int buckets = std::max(64, m_ui->processMemoryChartView->width() / 2);
    // Filled by the worker and read after it has finished. The overview is set only when all
    // events were read.
    struct Read
    {
        std::optional<Telemetry::InstanceOverview> overview;
        EventMetadata metadata;
        bool failed = false;
        bool cancelled = false;
    };
    auto read = std::make_shared<Read>();
    runInBackground(
        tr("Reading events %p%"),
        [path, guid, buckets, read](const Progress& progress) {
            // A connection of this thread's own, read-only like the window's.
            Telemetry::Database database(path);
            // The bucket count is half the width of the process memory chart, but at least 64: a
            // width of 800 gives 400, and one of 100 still gives 64.
            Telemetry::InstanceOverview overview(buckets);
            // Counts rows for the check below. An instance with fewer than 4096 events is read to
            // its end even after Cancel.
            quint64 rows = 0;
            const bool complete = database.forEachEventByCorrelationId(
                guid, [&](const Telemetry::Database::EventDto& event, double done) {
                    overview.add(event);
                    // Progress and Cancel are looked at every few thousand rows, not for each.
                    if (++rows % 4096 == 0)
                        read->cancelled = !progress(done);
                    return !read->cancelled;
                });
            // An incomplete read counts as a failure only if the user did not stop it.
            read->failed = !complete && !read->cancelled;
            if (!complete)
                return;
            read->metadata = database.getMetaDataForEventType(EventType::ApplicationEvent);
            // Asked after the metadata query too, so that a failure there is also reported.
            read->failed = database.readFailed();
            read->overview = std::move(overview);
        },
        [this, guid, read] {
            if (read->cancelled)
                return;
            // An instance without events, or one that could not be read, must not keep the figures
            // of the instance shown before under its name.
            if (read->failed || !read->overview || !read->overview->earliestTimestamp) {
                clearInstance();
                if (read->failed)
                    reportFailure(tr("The events of the instance %1 could not be read.").arg(guid));
                return;
            }
            showSummary(*read->overview);
            // The earliest timestamp becomes position 0 of the charts; the check above made sure
            // that it exists.
            showCharts(read->overview->chartEvents(), read->metadata, *read->overview->earliestTimestamp);
        });
}

// Puts the window into the state of having no instance: dashes for figures, 0 for counts, empty
// lists and charts. The instance box and the path label are left to the caller.
void TelemetryBrowser::clearInstance()
{
    for (QLabel* label : { m_ui->startTimeLabel, m_ui->endTimeLabel, m_ui->runTimeLabel, m_ui->cpuFrequencyLabel,
             m_ui->ramSizeLabel, m_ui->ramUsageLabel })
        label->setText(kNoFigure);
    m_ui->eventsLabel->setText(QStringLiteral("0"));
    m_ui->cpuLogicalCoreCountLabel->setText(QStringLiteral("0"));
    for (QListWidget* list : { m_ui->processIdsListWidget, m_ui->eventsListWidget, m_ui->applicationEventsListWidget })
        fillList(list, {});
    // Installing charts without events also frees the previous ones.
    showCharts({}, {}, 0);
}

// Each chart gets the whole event list, and plotEvents() picks out the types it plots.
void TelemetryBrowser::showCharts(const Events& events, const EventMetadata& metadata, qint64 startTimestamp)
{
    installChart(m_ui->processMemoryChartView, createProcessMemoryChart(events, metadata, startTimestamp));
    installChart(m_ui->processCpuChartView, createProcessCpuChart(events, metadata, startTimestamp));
    installChart(m_ui->processGpuTimeChartView, createProcessGpuTimeChart(events, metadata, startTimestamp));
    installChart(m_ui->processGpuMemoryChartView, createProcessGpuMemoryChart(events, metadata, startTimestamp));
    installChart(m_ui->pageFileChartView, createPageFileChart(events, metadata, startTimestamp));
    installChart(m_ui->physicalMemoryChartView, createPhysicalMemoryChart(events, metadata, startTimestamp));
    installChart(m_ui->cpuFrequencyChartView, createCpuFrequencyChart(events, metadata, startTimestamp));
    installChart(m_ui->gpuTimeChartView, createGpuTimeChart(events, metadata, startTimestamp));
    installChart(m_ui->gpuMemoryChartView, createGpuMemoryChart(events, metadata, startTimestamp));
}

void TelemetryBrowser::setupChartView(QChartView* view)
{
    view->setRubberBand(QChartView::RectangleRubberBand);
    // The button is a child of the view, so it stays in the corner when the chart is replaced and
    // is deleted with the view.
    auto* reset = new QPushButton(QStringLiteral("R"), view);
    reset->setToolTip(tr("Reset zoom"));
    reset->setFixedSize(16, 16);
    reset->move(10, 10);
    // Asks for the chart at the time of the click, because installChart() replaces it with every
    // instance shown.
    connect(reset, &QPushButton::clicked, view, [view] {
        if (view->chart())
            view->chart()->zoomReset();
    });
}

// Gives the chart to the view, which becomes its owner, and connects its hover signal to the
// tooltip. The connection ends with the chart, so it has to be made anew for each one.
void TelemetryBrowser::installChart(QChartView* view, QChart* chart)
{
    QChart* previous = view->chart();
    view->setChart(chart);
    if (auto* withEvents = qobject_cast<ChartWithApplicationEventsAndRunTime*>(chart)) {
        connect(withEvents, &ChartWithApplicationEventsAndRunTime::pointHovered, this,
            [this](QPointF point, bool state, const QString& seriesName) {
                // state tells whether the pointer came onto a point or left it; leaving clears the
                // tooltip.
                setToolTip(state ? tr("X=%1; Y=%2, Series=%3")
                                       .arg(QString::number(point.x(), 'g', 6), QString::number(point.y(), 'g', 6),
                                           seriesName)
                                 : QString());
            });
    }
    // setChart() hands the old chart back to the caller, so it would leak here. deleteLater() lets
    // an event it may still be handling finish.
    if (previous)
        previous->deleteLater();
}

void TelemetryBrowser::showSummary(const Telemetry::InstanceOverview& overview)
{
    // showInstance() calls this only with an earliest timestamp, so the 0 is just a fallback.
    const qint64 earliest = overview.earliestTimestamp.value_or(0);
    m_ui->eventsLabel->setText(QString::number(overview.eventCount));
    m_ui->startTimeLabel->setText(dateTimeText(earliest));
    const std::optional<qint64> latest = overview.latestTimestamp;
    m_ui->endTimeLabel->setText(latest ? dateTimeText(*latest) : kNoFigure);
    m_ui->runTimeLabel->setText(latest ? runTimeText(earliest, *latest) : kNoFigure);
    m_ui->cpuLogicalCoreCountLabel->setText(QString::number(overview.logicalProcessorCount));
    m_ui->cpuFrequencyLabel->setText(formatStatistics(overview.cpuFrequency));
    m_ui->ramSizeLabel->setText(formatStatistics(overview.ramSize));
    m_ui->ramUsageLabel->setText(formatStatistics(overview.ramUsage));

    QStringList items;
    // One arg() call for both values, so a %2 in a process name is not replaced.
    for (const auto& [pid, name] : overview.processes)
        items << QStringLiteral("%1 (%2)").arg(QString::number(pid), name);
    // The list sorts by text, not by number: an entry for pid 1200 stands before one for pid 900.
    fillList(m_ui->processIdsListWidget, items);
    items.clear();
    for (const auto& [type, count] : overview.eventTypeCounts)
        items << QStringLiteral("%1: %2").arg(Telemetry::eventTypeToString(type), QString::number(count));
    fillList(m_ui->eventsListWidget, items);
    items.clear();
    // The key is kept as a plain value and is cast back to the enumeration for its name.
    for (const auto& [type, count] : overview.applicationEventCounts)
        items << QStringLiteral("%1: %2").arg(
            Telemetry::applicationEventTypeToString(ApplicationEventType(type)), QString::number(count));
    fillList(m_ui->applicationEventsListWidget, items);
}

// The three flags that end each plot here and below are, in order, perProcess, needsProcessType
// and mebibytes. This chart sets all three: a peak and a current line for each pid, named by
// process type, in MiB.
template <typename E, typename M>
QChart* TelemetryBrowser::createProcessMemoryChart(const E& events, const M& metadata, qint64 startTimestamp)
{
    return chartOf(events, metadata, startTimestamp,
        { tr("Working set size (MiB)"),
            { { EventType::ProcessPeakWorkingSetBytes, tr("Peak (%1)") },
                { EventType::ProcessWorkingSetBytes, tr("Current (%1)") } },
            true, true, true });
}

// The process type goes into the series name, so events without one are left out. Values are
// plotted as stored, without the MiB division.
template <typename E, typename M>
QChart* TelemetryBrowser::createProcessCpuChart(const E& events, const M& metadata, qint64 startTimestamp)
{
    return chartOf(events, metadata, startTimestamp,
        { tr("CPU Time (%)"), { { EventType::ProcessCpuTime, tr("CPU Time (%1)") } }, true, true, false });
}

// One line per pid, but the process type is not needed: events without one are plotted too, and
// the lines of several processes share the same name.
template <typename E, typename M>
QChart* TelemetryBrowser::createProcessGpuTimeChart(const E& events, const M& metadata, qint64 startTimestamp)
{
    return chartOf(events, metadata, startTimestamp,
        { tr("GPU Time (%)"), { { EventType::ProcessGpuTime, tr("GPU Time") } }, true, false, false });
}

// Two lines per pid in MiB, again without the process type in their names.
template <typename E, typename M>
QChart* TelemetryBrowser::createProcessGpuMemoryChart(const E& events, const M& metadata, qint64 startTimestamp)
{
    return chartOf(events, metadata, startTimestamp,
        { tr("GPU Memory (MiB)"),
            { { EventType::ProcessGpuMemoryBytes, tr("Local") }, { EventType::ProcessGpuVramBytes, tr("Shared") } },
            true, false, true });
}

// Without perProcess all events fall into the group under 0, so the chart has exactly one line per
// event type and the pid is ignored.
template <typename E, typename M>
QChart* TelemetryBrowser::createPageFileChart(const E& events, const M& metadata, qint64 startTimestamp)
{
    return chartOf(events, metadata, startTimestamp,
        { tr("Size (MiB)"),
            { { EventType::GlobalPageFileTotalBytes, tr("Total") },
                { EventType::GlobalPageFileAvailableBytes, tr("Available") } },
            false, false, true });
}

template <typename E, typename M>
QChart* TelemetryBrowser::createPhysicalMemoryChart(const E& events, const M& metadata, qint64 startTimestamp)
{
    return chartOf(events, metadata, startTimestamp,
        { tr("Size (MiB)"),
            { { EventType::GlobalPhysicalMemoryTotalBytes, tr("Total") },
                { EventType::GlobalPhysicalMemoryAvailableBytes, tr("Available") } },
            false, false, true });
}

// A single machine-wide line; the stored value is plotted unchanged, so it has to be in MHz
// already.
template <typename E, typename M>
QChart* TelemetryBrowser::createCpuFrequencyChart(const E& events, const M& metadata, qint64 startTimestamp)
{
    return chartOf(events, metadata, startTimestamp,
        { tr("Frequency (MHz)"), { { EventType::GlobalCpuProcessorFrequency, tr("CPU Frequency") } }, false, false,
            false });
}

template <typename E, typename M>
QChart* TelemetryBrowser::createGpuTimeChart(const E& events, const M& metadata, qint64 startTimestamp)
{
    return chartOf(events, metadata, startTimestamp,
        { tr("GPU Time (%)"), { { EventType::GlobalGpuTime, tr("GPU Time") } }, false, false, false });
}

// Bytes again, so unlike the GPU time chart this one sets mebibytes.
template <typename E, typename M>
QChart* TelemetryBrowser::createGpuMemoryChart(const E& events, const M& metadata, qint64 startTimestamp)
{
    return chartOf(events, metadata, startTimestamp,
        { tr("GPU Memory (MiB)"), { { EventType::GlobalGpuMemoryBytes, tr("Memory") } }, false, false, true });
}
