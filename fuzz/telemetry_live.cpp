// The live telemetry database as the console's collector finds it in the data folder, whatever
// another program or a damaged disk left there: opening it read-write, the retention rule, adding a
// run and an event with metadata, and setting a damaged file aside for a new one.
#include "telemetry/database.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_root;
int g_input = 0;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    // The SQL driver is a plugin, which Qt loads only with an application object.
    // It lives until the process ends: destroying it after main has returned would crash.
    new QCoreApplication(*argc, *argv);
    g_root = std::make_unique<QTemporaryDir>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A folder of its own per input: set-aside files of one input do not meet the next.
    const QString folder = g_root->filePath(QString::number(++g_input));
    QDir().mkpath(folder);
    {
        QFile file(folder + QStringLiteral("/telemetry.db"));
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    {
        Telemetry::Database database(folder, 0);
        const auto [ok, run] = database.addCorrelation(QStringLiteral("00000000-0000-4000-8000-000000000001"));
        database.beginWrites();
        database.addEvent(ok ? run : 0, Telemetry::EventType::ApplicationEvent, 1, 1, Telemetry::ProcessType::Main,
            { { QStringLiteral("k"), QStringLiteral("v") } });
        database.commitWrites();
        database.getCorrelationIds();
    }
    QDir(folder).removeRecursively();
    return 0;
}
