#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <optional>
#include <variant>

// The single-instance packet format: a header (the magic as a string, then the packet type as
// qint32) followed by the payload of the packet's record, all in QDataStream's default encoding.
namespace IpcProtocol {

enum class PacketType : qint32
{
    StickyLaunch = 0,
    MouseClick = 1,
    MouseMove = 2,
    MouseMoveTo = 3,
    KbdWrite = 4,
    ScreenShotRequest = 5,
    Action = 6,
    Activation = 7,
};

struct StickyLaunch
{
    static constexpr PacketType type = PacketType::StickyLaunch;
    QUrl url;
};

struct MouseClick
{
    static constexpr PacketType type = PacketType::MouseClick;
    double x = 0.0;
    double y = 0.0;
};

struct MouseMove
{
    static constexpr PacketType type = PacketType::MouseMove;
    double dx = 0.0;
    double dy = 0.0;
};

struct MouseMoveTo
{
    static constexpr PacketType type = PacketType::MouseMoveTo;
    double x = 0.0;
    double y = 0.0;
};

struct KbdWrite
{
    static constexpr PacketType type = PacketType::KbdWrite;
    QByteArray text; // UTF-8
};

struct ScreenShotRequest
{
    static constexpr PacketType type = PacketType::ScreenShotRequest;
    qint32 requestCount = 0;
};

struct Action
{
    static constexpr PacketType type = PacketType::Action;
    QString name;
    QMap<QString, QString> arguments;
};

struct Activation
{
    static constexpr PacketType type = PacketType::Activation;
};

using Packet = std::variant<StickyLaunch, MouseClick, MouseMove, MouseMoveTo, KbdWrite, ScreenShotRequest, Action,
                            Activation>;

QString serviceName();
QString magic();

void writeHeader(qint32 type, QDataStream& stream);
void writePayload(const StickyLaunch& record, QDataStream& stream);
void writePayload(const MouseClick& record, QDataStream& stream);
void writePayload(const MouseMove& record, QDataStream& stream);
void writePayload(const MouseMoveTo& record, QDataStream& stream);
void writePayload(const KbdWrite& record, QDataStream& stream);
void writePayload(const ScreenShotRequest& record, QDataStream& stream);
void writePayload(const Action& record, QDataStream& stream);
void writePayload(const Activation& record, QDataStream& stream);

// Reads a header from the device and returns the packet type 0 to 7, or -1 for a missing,
// foreign or damaged header. The bytes it reads are consumed.
qint32 readPacketType(QIODevice* device);

// Each reads one payload inside a transaction: a payload that is incomplete or malformed leaves
// its bytes in the device and yields the empty record.
StickyLaunch readStickyLaunch(QIODevice* device);
MouseClick readMouseClick(QIODevice* device);
MouseMove readMouseMove(QIODevice* device);
MouseMoveTo readMouseMoveTo(QIODevice* device);
KbdWrite readKbdWrite(QIODevice* device);
ScreenShotRequest readScreenShotRequest(QIODevice* device);
Action readAction(QIODevice* device);

// Framing for a receiver that gets a byte stream in pieces: takes one whole packet (header and
// payload in one transaction) off the device.
enum class ReadStatus
{
    Complete,   // one packet was taken off the device
    Incomplete, // the packet has not fully arrived; nothing was consumed
    Damaged,    // the bytes are not a packet of this protocol; nothing was consumed
};
struct ReadResult
{
    ReadStatus status = ReadStatus::Incomplete;
    Packet packet;
};
ReadResult readPacket(QIODevice* device, qint64 maximumPacketSize);

// The whole packet of a record as it goes on the wire; empty when serialisation failed.
template <typename Record>
QByteArray serialize(const Record& record)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::ReadWrite);
    stream.startTransaction();
    writeHeader(qint32(Record::type), stream);
    writePayload(record, stream);
    if (!stream.commitTransaction())
        return QByteArray();
    return bytes;
}

} // namespace IpcProtocol
