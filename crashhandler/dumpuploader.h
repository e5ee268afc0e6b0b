#pragma once

#include "crashhandler/dumpstore.h"

#include <QObject>
#include <QUrl>

namespace CrashHandler {

// Sends each stored dump with its attachments and metadata as one multipart POST; a dump is removed
// once the server answered 2xx and kept otherwise. Runs to the end in the thread that calls run().
class DumpUploader : public QObject
{
    Q_OBJECT

public:
    DumpUploader(const QString& folder, const QUrl& url, int timeoutMs);

    void run();
    // The address as it may be logged: scheme, host and path, never the query.
    static QString addressForLog(const QUrl& url);

private:
    bool upload(const DumpStore::Dump& dump);

    DumpStore m_store;
    QUrl m_url;
    int m_timeoutMs;
};

} // namespace CrashHandler
