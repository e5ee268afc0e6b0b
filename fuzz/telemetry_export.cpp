// The telemetry browser's export-file loader: decoding, the length ceiling, decompression, opening
// the copy and the schema check, then the reads that showing an instance makes.
#include "telemetry/database.h"
#include "telemetry/exportfileloader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_folder;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    // The SQL driver is a plugin, which Qt loads only with an application object.
    // It lives until the process ends: destroying it after main has returned would crash.
    new QCoreApplication(*argc, *argv);
    g_folder = std::make_unique<QTemporaryDir>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const Telemetry::ExportFileLoader::Loaded loaded
        = Telemetry::ExportFileLoader::fromContent(content, g_folder->filePath(QStringLiteral("copy.db")));
    if (loaded.database) {
        for (const QString& guid : loaded.database->getCorrelationIds()) {
            loaded.database->getEventsByCorrelationId(guid);
            loaded.database->getEarliestTimestampByCorrelationId(guid);
            loaded.database->getLatestTimestampByCorrelationId(guid);
        }
        loaded.database->getMetaDataForEventType(Telemetry::EventType::ApplicationEvent);
    }
    return 0;
}
