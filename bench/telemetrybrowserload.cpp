// The browser as a user meets it, as one process: the window on a telemetry folder, "Load current
// events", then one run picked from the list; it exits once that run's summary and charts are shown.
// Without a run it only builds the window, the floor of any such process.
#include "telemetry/telemetrybrowser.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QThread>

#include <cstdio>

namespace {

bool waitUntilLoaded(const TelemetryBrowser& browser)
{
    // Sleeps until an event comes: the read's end is one.
    QDeadlineTimer deadline(600'000);
    while (browser.isLoading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !browser.isLoading();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    if (argc < 2)
        return 2;
    TelemetryBrowser browser(QString::fromLocal8Bit(argv[1]));
    browser.show();
    if (argc < 3)
        return 0;
    const QString guid = QString::fromLocal8Bit(argv[2]);
    browser.findChild<QPushButton*>(QStringLiteral("loadCurrentEventButton"))->click();
    if (!waitUntilLoaded(browser))
        return 1;
    auto* instances = browser.findChild<QComboBox*>(QStringLiteral("instancesComboBox"));
    const int index = instances->findText(guid);
    if (index < 0)
        return 1;
    instances->setCurrentIndex(index);
    emit instances->activated(index);
    if (!waitUntilLoaded(browser))
        return 1;
    std::printf("%s\n", qPrintable(browser.findChild<QLabel*>(QStringLiteral("eventsLabel"))->text()));
    return 0;
}
