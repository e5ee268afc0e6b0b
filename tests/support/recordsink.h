#pragma once

#include "core/logging.h"

#include <QJsonObject>
#include <QList>

namespace TestSupport {

// While it lives, every message goes through the console's own message handler, and the remote
// records that the handler makes are kept here (they arrive on the main thread).
class RecordSink : public Logging::RemoteRecordSink
{
public:
    RecordSink()
    {
        Logging::setRemoteRecordSink(this);
        m_previous = qInstallMessageHandler(Logging::messageHandler);
    }
    ~RecordSink() override
    {
        qInstallMessageHandler(m_previous);
        Logging::setRemoteRecordSink(nullptr);
    }
    RecordSink(const RecordSink&) = delete;
    RecordSink& operator=(const RecordSink&) = delete;

    void feed(const QJsonObject& record) override { records << record; }

    // The records whose message holds the fragment.
    QList<QJsonObject> withMessage(const QString& fragment) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject& record : records) {
            if (record.value(QLatin1String("Message")).toString().contains(fragment))
                found << record;
        }
        return found;
    }

    QList<QJsonObject> records;

private:
    QtMessageHandler m_previous = nullptr;
};

} // namespace TestSupport
