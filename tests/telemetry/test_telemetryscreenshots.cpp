// Under a real X server: the telemetry browser showing a half-hour run, photographed on its
// summary and its process-memory chart for a person to look at (build/test-artifacts).
#include "browserfixture.h"

#include "core/environment.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QCategoryAxis>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QSet>
#include <QTabWidget>
#include <QTextDocument>

#include <cmath>

namespace {

QString artefactFolder()
{
    const QString folder
        = qEnvironmentVariable("HALVARD_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/test-artifacts");
    QDir().mkpath(folder);
    return folder;
}

int colourCount(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

// 30 minutes at one sample every 5 s: the console and two web-engine processes, with a few
// application events along the way.
Rows halfHourRun()
{
    Rows rows;
    const qint64 gib = 1024 * kMiB;
    for (int tick = 0; tick < 360; ++tick) {
        const qint64 t = tick * 5;
        const double wave = std::sin(tick / 20.0);
        rows.push_back(metric(t, EventType::GlobalPhysicalMemoryTotalBytes, 16 * gib));
        rows.push_back(metric(t, EventType::GlobalPhysicalMemoryAvailableBytes, qint64((6 + 2 * wave) * gib)));
        rows.push_back(metric(t, EventType::GlobalCpuProcessorFrequency, 2400 + qint64(600 * wave)));
        if (tick == 0)
            rows.push_back(metric(t, EventType::LogicalProcessorCount, 8));
        const qint64 pids[] = { 4242, 4300, 4301 };
        for (int p = 0; p < 3; ++p) {
            const ProcessType kind = p == 0 ? ProcessType::Main : ProcessType::WebEngine;
            const qint64 base = (180 + 90 * p) * kMiB + tick * (p + 1) * kMiB / 4;
            const qint64 current = base + qint64(20 * kMiB * wave);
            rows.push_back(process(t, EventType::ProcessPeakWorkingSetBytes, base + 30 * kMiB, pids[p], kind));
            rows.push_back(process(t, EventType::ProcessWorkingSetBytes, current, pids[p], kind));
            rows.push_back(process(t, EventType::ProcessCpuTime, 5 + p * 3 + qint64(4 * wave), pids[p], kind));
        }
    }
    rows.push_back(application(1, ApplicationEventType::WebView_WindowCreated,
        { { "tight-integration", "1" }, { "tab-type", "0" } }));
    rows.push_back(application(2, ApplicationEventType::WebView_LoadStarted, { { "url", "https://site.invalid/" } }));
    rows.push_back(application(6, ApplicationEventType::WebView_LoadSucceeded, { { "url", "https://site.invalid/" } }));
    rows.push_back(application(300, ApplicationEventType::MainWindow_Resized, { { "size", "1280x720" } }));
    rows.push_back(application(900, ApplicationEventType::UiFrame_AppActivated, { { "type", "sessions" } }));
    rows.push_back(application(905, ApplicationEventType::UiFrame_SessionCreated, { { "id", "4711" } }));
    rows.push_back(application(1500, ApplicationEventType::MainWindow_StateChanged, { { "states", "Inactive" } }));
    return rows;
}

// Where the texts of a chart view that read as one of texts are drawn, in scene coordinates, without
// the blank margin around each text.
QList<QPair<QString, QRectF>> textsDrawn(QChartView* view, const QStringList& texts)
{
    QList<QPair<QString, QRectF>> drawn;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || !texts.contains(text->toPlainText()))
            continue;
        const qreal margin = text->document()->documentMargin();
        const QRectF inner = text->boundingRect().adjusted(margin, margin, -margin, -margin);
        drawn.append({ text->toPlainText(), text->mapRectToScene(inner) });
    }
    return drawn;
}

} // namespace

class TestTelemetryScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void summaryAndProcessMemory()
    {
        BrowserFixture f;
        QVERIFY(f.database->addRun(correlationId(), halfHourRun()));
        f.browser->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.browser.get(), TestSupport::scaledTimeout(5000)));
        f.loadCurrent();
        QCOMPARE(f.text("runTimeLabel"), QStringLiteral("0d 00:29:55"));

        auto* tabs = f.child<QTabWidget>("tabWidget");
        const QImage summary = f.browser->grab().toImage();
        QVERIFY(summary.save(artefactFolder() + QStringLiteral("/telemetrybrowser-summary.png")));
        QCOMPARE(summary.size(), f.browser->size() * summary.devicePixelRatio());

        tabs->setCurrentWidget(f.child<QWidget>("processMemoryTab"));
        const QImage memory = f.browser->grab().toImage();
        QVERIFY(memory.save(artefactFolder() + QStringLiteral("/telemetrybrowser-process-memory.png")));
        QCOMPARE(f.chart("processMemoryChartView")->series().size(), 1 + 6);
        // Six coloured lines, markers and labels: far more colours than an empty chart.
        QVERIFY2(colourCount(memory) > 3 * colourCount(summary) / 2,
            qPrintable(QStringLiteral("%1 vs %2").arg(colourCount(memory)).arg(colourCount(summary))));

        // The markers' labels (events at 1, 2 and 6 s, and at 900 and 905 s, of a half-hour run)
        // and the legend each have their own place.
        auto* view = f.child<QChartView>("processMemoryChartView");
        ChartWithApplicationEventsAndRunTime* chart = f.chart("processMemoryChartView");
        QCategoryAxis* events = nullptr;
        for (QAbstractAxis* axis : chart->axes(Qt::Horizontal))
            events = events ? events : qobject_cast<QCategoryAxis*>(axis);
        QVERIFY(events);
        const QStringList labels = events->categoriesLabels();
        QVERIFY2(labels.size() >= 4, qPrintable(labels.join(QLatin1Char('|'))));
        QList<QPair<QString, QRectF>> drawn = textsDrawn(view, labels);
        QCOMPARE(drawn.size(), labels.size());
        drawn.append({ QStringLiteral("legend"), chart->legend()->sceneBoundingRect() });
        for (qsizetype i = 0; i < drawn.size(); ++i) {
            for (qsizetype j = i + 1; j < drawn.size(); ++j)
                QVERIFY2(!drawn[i].second.intersects(drawn[j].second),
                    qPrintable(QStringLiteral("%1 over %2").arg(drawn[i].first, drawn[j].first)));
        }
        // Zoomed in on the first seconds, the labels hidden there get room and come back.
        const QStringList before = events->categoriesLabels();
        events->setRange(0, 20);
        QVERIFY(events->categoriesLabels().size() > before.size() - 2);
        QVERIFY(events->categoriesLabels().contains(QStringLiteral("2: WV:LoadStart")));
    }
};

HALVARD_TEST_MAIN(TestTelemetryScreenshots)
#include "test_telemetryscreenshots.moc"
