#include "core/ipcprotocol.h"

#include <QIODevice>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcIpcProtocol, "IpcProtocol")

namespace IpcProtocol {

namespace {

constexpr qint32 kFirstType = qint32(PacketType::StickyLaunch);
constexpr qint32 kLastType = qint32(PacketType::Activation);

bool isKnownType(qint32 type)
{
    return type >= kFirstType && type <= kLastType;
}

// The header's bytes up to the type: the string's byte count and the magic in UTF-16 big-endian.
QByteArray magicPrefix()
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << magic();
    return bytes;
}

void readFields(QDataStream& in, StickyLaunch& record)
{
    in >> record.url;
}
void readFields(QDataStream& in, MouseClick& record)
{
    in >> record.x >> record.y;
}
void readFields(QDataStream& in, MouseMove& record)
{
    in >> record.dx >> record.dy;
}
void readFields(QDataStream& in, MouseMoveTo& record)
{
    in >> record.x >> record.y;
}
void readFields(QDataStream& in, KbdWrite& record)
{
    QString text;
    in >> text;
    record.text = text.toUtf8();
}
void readFields(QDataStream& in, ScreenShotRequest& record)
{
    in >> record.requestCount;
}
void readFields(QDataStream& in, Action& record)
{
    // QDataStream empties the map when an entry cannot be read; a count larger than the data that
    // follows ends in ReadPastEnd.
    in >> record.name >> record.arguments;
}

// Reads one payload inside a device transaction, so that a payload that cannot be read stays in
// the device whole.
template <typename Record>
Record readRecord(QIODevice* device, const char* kind)
{
    Record record;
    device->startTransaction();
    QDataStream in(device);
    readFields(in, record);
    if (in.status() == QDataStream::Ok) {
        device->commitTransaction();
        return record;
    }
    device->rollbackTransaction();
    qCWarning(lcIpcProtocol).noquote() << QStringLiteral("cannot read %1 packet from device").arg(QLatin1String(kind));
    return Record();
}

template <typename Record>
Packet readPacketPayload(QDataStream& in)
{
    Record record;
    readFields(in, record);
    return record;
}

Packet readPayloadOfType(qint32 type, QDataStream& in)
{
    switch (PacketType(type)) {
    case PacketType::StickyLaunch: return readPacketPayload<StickyLaunch>(in);
    case PacketType::MouseClick: return readPacketPayload<MouseClick>(in);
    case PacketType::MouseMove: return readPacketPayload<MouseMove>(in);
    case PacketType::MouseMoveTo: return readPacketPayload<MouseMoveTo>(in);
    case PacketType::KbdWrite: return readPacketPayload<KbdWrite>(in);
    case PacketType::ScreenShotRequest: return readPacketPayload<ScreenShotRequest>(in);
    case PacketType::Action: return readPacketPayload<Action>(in);
    case PacketType::Activation: break;
    }
    return Activation();
}

// Walks a packet's declared sizes without reading its texts, so that a length field claiming far
// more than has arrived costs nothing: QDataStream would allocate up to 2 MB for each such string
// before finding the data missing, again on every retry as the rest trickles in.
class SizeScan
{
public:
    SizeScan(QDataStream& in, qint64 maximumPacketSize)
        : m_in(in)
        , m_maximum(maximumPacketSize)
    {
    }

    ReadStatus packet()
    {
        qint32 type = -1;
        if (!block(true))
            return m_status;
        m_in >> type;
        if (m_in.status() != QDataStream::Ok)
            return ReadStatus::Incomplete;
        switch (PacketType(type)) {
        case PacketType::StickyLaunch: block(false); break;
        case PacketType::KbdWrite: block(true); break;
        case PacketType::Action: action(); break;
        default: break; // fixed sizes, or a type the reader refuses
        }
        return m_status;
    }

private:
    // One length-prefixed string (UTF-16, so an even byte count) or byte array.
    bool block(bool utf16)
    {
        quint32 length = 0;
        m_in >> length;
        if (m_in.status() != QDataStream::Ok)
            return fail(ReadStatus::Incomplete);
        if (length == 0xffffffffu) // the null string
            return true;
        if (qint64(length) > m_maximum || (utf16 && length % 2 != 0))
            return fail(ReadStatus::Damaged);
        if (m_in.skipRawData(int(length)) != int(length))
            return fail(ReadStatus::Incomplete);
        return true;
    }

    void action()
    {
        if (!block(true))
            return;
        quint32 count = 0;
        m_in >> count;
        if (m_in.status() != QDataStream::Ok) {
            fail(ReadStatus::Incomplete);
            return;
        }
        // Each entry takes at least its two length fields, so the loop ends with the data.
        for (quint32 i = 0; i < count; ++i) {
            if (!block(true) || !block(true))
                return;
        }
    }

    bool fail(ReadStatus status)
    {
        m_status = status;
        return false;
    }

    QDataStream& m_in;
    const qint64 m_maximum;
    ReadStatus m_status = ReadStatus::Complete;
};

ReadStatus scanSizes(QIODevice* device, qint64 maximumPacketSize)
{
    device->startTransaction();
    QDataStream in(device);
    const ReadStatus status = SizeScan(in, maximumPacketSize).packet();
    device->rollbackTransaction();
    return status;
}

} // namespace

QString serviceName()
{
    static const QString name = QStringLiteral("WPX-IPC-67A4160C-C03D-4162-B6AF-F1E987402A7A");
    return name;
}

QString magic()
{
    return QStringLiteral("HLVD-MAGIC");
}

void writeHeader(qint32 type, QDataStream& stream)
{
    stream << magic() << type;
}

void writePayload(const StickyLaunch& record, QDataStream& stream)
{
    stream << record.url;
}
void writePayload(const MouseClick& record, QDataStream& stream)
{
    stream << record.x << record.y;
}
void writePayload(const MouseMove& record, QDataStream& stream)
{
    stream << record.dx << record.dy;
}
void writePayload(const MouseMoveTo& record, QDataStream& stream)
{
    stream << record.x << record.y;
}
void writePayload(const KbdWrite& record, QDataStream& stream)
{
    stream << QString::fromUtf8(record.text);
}
void writePayload(const ScreenShotRequest& record, QDataStream& stream)
{
    stream << record.requestCount;
}
void writePayload(const Action& record, QDataStream& stream)
{
    stream << record.name << record.arguments;
}
void writePayload(const Activation&, QDataStream&) {}

qint32 readPacketType(QIODevice* device)
{
    if (!device || device->bytesAvailable() <= 0)
        return -1;
    QDataStream in(device);
    QString readMagic;
    in >> readMagic;
    if (in.status() != QDataStream::Ok || readMagic != magic())
        return -1;
    if (device->bytesAvailable() <= 0)
        return -1;
    qint32 type = -1;
    in >> type;
    if (in.status() != QDataStream::Ok || !isKnownType(type))
        return -1;
    return type;
}

StickyLaunch readStickyLaunch(QIODevice* device)
{
    return readRecord<StickyLaunch>(device, "StickyLaunch");
}
MouseClick readMouseClick(QIODevice* device)
{
    return readRecord<MouseClick>(device, "MouseClick");
}
MouseMove readMouseMove(QIODevice* device)
{
    return readRecord<MouseMove>(device, "MouseMove");
}
MouseMoveTo readMouseMoveTo(QIODevice* device)
{
    return readRecord<MouseMoveTo>(device, "MouseMoveTo");
}
KbdWrite readKbdWrite(QIODevice* device)
{
    return readRecord<KbdWrite>(device, "KbdWrite");
}
ScreenShotRequest readScreenShotRequest(QIODevice* device)
{
    return readRecord<ScreenShotRequest>(device, "ScreenShotRequest");
}
Action readAction(QIODevice* device)
{
    return readRecord<Action>(device, "Action");
}

ReadResult readPacket(QIODevice* device, qint64 maximumPacketSize)
{
    ReadResult result;
    // Checking the fixed start of the header first means foreign bytes are recognised at once
    // instead of being taken for a string of some large length that never arrives.
    static const QByteArray prefix = magicPrefix();
    const QByteArray head = device->peek(prefix.size());
    if (!prefix.startsWith(head)) {
        result.status = ReadStatus::Damaged;
        return result;
    }
    const ReadStatus sizes = scanSizes(device, maximumPacketSize);
    if (sizes != ReadStatus::Complete) {
        const bool tooLarge = device->bytesAvailable() > maximumPacketSize;
        result.status = sizes == ReadStatus::Incomplete && !tooLarge ? ReadStatus::Incomplete : ReadStatus::Damaged;
        return result;
    }
    device->startTransaction();
    QDataStream in(device);
    QString readMagic;
    qint32 type = -1;
    in >> readMagic >> type;
    if (in.status() == QDataStream::Ok && !isKnownType(type)) {
        device->rollbackTransaction();
        result.status = ReadStatus::Damaged;
        return result;
    }
    if (in.status() == QDataStream::Ok)
        result.packet = readPayloadOfType(type, in);
    if (in.status() == QDataStream::Ok) {
        device->commitTransaction();
        result.status = ReadStatus::Complete;
        return result;
    }
    device->rollbackTransaction();
    const bool tooLarge = device->bytesAvailable() > maximumPacketSize;
    result.status = in.status() == QDataStream::ReadPastEnd && !tooLarge ? ReadStatus::Incomplete
                                                                          : ReadStatus::Damaged;
    return result;
}

} // namespace IpcProtocol
