#pragma once

#include "crashhandler/dumpstore.h"

#include <QObject>
#include <QUrl>

namespace CrashHandler {

// Sends each given dump with its attachments and metadata as one multipart POST; a dump is removed
// once the server answered 2xx and kept otherwise. Runs to the end in the thread that calls run().
class DumpUploader : public QObject
{
    Q_OBJECT

public:
    DumpUploader(const QString& folder, const QUrl& url, int timeoutMs);

    // The dumps as the start's listing found them (DumpStore::tidy).
    void run(const QList<DumpStore::Dump>& dumps);
    // The address as it may be logged: scheme, host and path, never the query.
    static QString addressForLog(const QUrl& url);

private:
    bool upload(const DumpStore::Dump& dump);

    DumpStore m_store;
    QUrl m_url;
    int m_timeoutMs;
};

} // namespace CrashHandler
