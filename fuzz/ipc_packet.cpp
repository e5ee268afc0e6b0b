// The single-instance server's framing: every whole packet is taken off the received bytes, as
// IpcServer does for a connection, until the rest is incomplete or damaged.
#include "core/ipcprotocol.h"
#include "core/ipcserver.h"

#include <QBuffer>
#include <QByteArray>
#include <QLoggingCategory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    while (device.bytesAvailable() > 0) {
        const IpcProtocol::ReadResult result = IpcProtocol::readPacket(&device, IpcServer::kMaximumPacketSize);
        if (result.status != IpcProtocol::ReadStatus::Complete)
            break;
    }
    return 0;
}
