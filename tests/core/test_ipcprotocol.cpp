/*
 * Checks the packet format in both directions, with expected bytes built by hand from hex text, so
 * a mistake made alike in writer and readers still shows. A packet is a 28-byte header, 24 bytes
 * of magic and a 4-byte type, followed by a payload that depends on the type. Reading goes two
 * ways: readPacketType() consumes the header and the caller picks the matching read function, or
 * readPacket() takes a whole packet and reports it as complete, incomplete or damaged. In-memory
 * QBuffers serve as the device.
 */
#include "core/ipcprotocol.h"

#include "support/logcapture.h"
#include "support/testmain.h"

#include <QBuffer>

using namespace IpcProtocol;

namespace {

// Blanks are there only to group the digits for the reader: "0000 0014" becomes the four bytes 00
// 00 00 14.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The 24 bytes that start every packet: the magic's byte count and the magic in UTF-16 big-endian.
const char kMagicHex[] = "00000014 0048004c00560044002d004d0041004700490043";

// The type is padded to eight hex digits, which gives a big-endian 32-bit number: type 6 ends the
// header with 00 00 00 06.
QByteArray header(int type)
{
    return hex(kMagicHex) + hex(QByteArray::number(type, 16).rightJustified(8, '0').constData());
}

// UTF-16 big-endian of ASCII text with its byte count, as the wire carries strings.
QByteArray wireString(const char* ascii)
{
    QByteArray bytes;
    // Each ASCII character becomes a zero byte and itself. The count in front is in bytes, not
    // characters: "ID" gives 00000004 0049 0044.
    for (const char* c = ascii; *c; ++c)
        bytes += '\0' + QByteArray(1, *c);
    return hex(QByteArray::number(bytes.size(), 16).rightJustified(8, '0').constData()) + bytes;
}

// The caller owns the buffer. It works on the caller's array and not on a copy, so the array must
// outlive it; the tests declare the array first for that reason.
QBuffer* openBuffer(QByteArray* bytes)
{
    auto* buffer = new QBuffer(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

} // namespace

class TestIpcProtocol : public QObject
{
    Q_OBJECT

private slots:
    void serviceNameAndMagic()
    {
        QCOMPARE(serviceName(), QStringLiteral("WPX-IPC-67A4160C-C03D-4162-B6AF-F1E987402A7A"));
        // 8 characters of prefix and 36 of UUID.
        QCOMPARE(serviceName().size(), 44);
        // Ten characters, hence the byte count 0x14, or 20, at the start of kMagicHex.
        QCOMPARE(magic(), QStringLiteral("HLVD-MAGIC"));
    }

    void packetsAreWrittenByteForByte_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QByteArray>("expected");
        // The URL travels as plain bytes, one per character, so 0x10 stands for 16 characters
        // here; strings take two bytes each.
        QTest::newRow("sticky launch") << serialize(StickyLaunch{QUrl(QStringLiteral("https://h.test/x"))})
                                       << header(0) + hex("00000010") + QByteArray("https://h.test/x");
        // An invalid URL is written as a null value: the length ffffffff with no bytes after it.
        QTest::newRow("sticky launch, invalid url") << serialize(StickyLaunch{QUrl()}) << header(0) + hex("ffffffff");
        // Coordinates are 8-byte big-endian doubles; 10.5 is 4025000000000000.
        QTest::newRow("mouse click") << serialize(MouseClick{10.5, 20.0})
                                     << header(1) + hex("4025000000000000 4034000000000000");
        QTest::newRow("mouse move") << serialize(MouseMove{5.0, -3.0})
                                    << header(2) + hex("4014000000000000 c008000000000000");
        QTest::newRow("mouse move to") << serialize(MouseMoveTo{10.5, 20.0})
                                       << header(3) + hex("4025000000000000 4034000000000000");
        // The record holds UTF-8 but the wire carries UTF-16: the three bytes 68 c3 a9 become two
        // units, so the count is 4.
        QTest::newRow("keyboard text, utf-8") << serialize(KbdWrite{QByteArray("h\xc3\xa9")})
                                              << header(4) + hex("00000004 0068 00e9");
        QTest::newRow("screenshot request") << serialize(ScreenShotRequest{3}) << header(5) + hex("00000003");
        QTest::newRow("action without arguments")
            << serialize(Action{QStringLiteral("CreateNewSession"), {}})
            << header(6) + wireString("CreateNewSession") + hex("00000000");
        // ID is given first but A must be written first, so the bytes do not depend on insertion
        // order. The null value of A keeps its place as ffffffff.
        QTest::newRow("action with arguments, keys ascending")
            << serialize(Action{QStringLiteral("ActivateZeruvev"),
                                {{QStringLiteral("ID"), QStringLiteral("12")}, {QStringLiteral("A"), QString()}}})
            << header(6) + wireString("ActivateZeruvev") + hex("00000002") + wireString("A") + hex("ffffffff")
                   + wireString("ID") + wireString("12");
        QTest::newRow("activation") << serialize(Activation{}) << header(7);
    }
    void packetsAreWrittenByteForByte()
    {
        QFETCH(QByteArray, packet);
        QFETCH(QByteArray, expected);
        // Compared as spaced hex so that a failure prints readable bytes.
        QCOMPARE(packet.toHex(' '), expected.toHex(' '));
        // Byte 27 is the lowest byte of the big-endian type, enough to tell the types 0 to 7
        // apart.
        QVERIFY(packet.startsWith(header(int(packet.at(27)))));
        QCOMPARE(header(0).size(), 28);
    }

    // Four packets lie back to back, so each read must take exactly its own bytes; one too many or
    // too few and the next header no longer matches.
    void recordsSurviveTheRoundTrip()
    {
        const Action activate{QStringLiteral("ActivateZeruvev"), {{QStringLiteral("ID"), QStringLiteral("12")}}};
        QByteArray bytes = serialize(activate)
                           + serialize(KbdWrite{QByteArray("Pa$$ w\xc3\xb6rd")}) + serialize(MouseMove{1.25, -7.5})
                           + serialize(StickyLaunch{QUrl(QStringLiteral("https://h.test/p?q=1#f"))});
        std::unique_ptr<QBuffer> device(openBuffer(&bytes));
        QCOMPARE(readPacketType(device.get()), 6);
        const Action action = readAction(device.get());
        QCOMPARE(action.name, QStringLiteral("ActivateZeruvev"));
        QCOMPARE(action.arguments.value(QStringLiteral("ID")), QStringLiteral("12"));
        QCOMPARE(readPacketType(device.get()), 4);
        QCOMPARE(readKbdWrite(device.get()).text, QByteArray("Pa$$ w\xc3\xb6rd"));
        QCOMPARE(readPacketType(device.get()), 2);
        const MouseMove move = readMouseMove(device.get());
        QCOMPARE(move.dx, 1.25);
        QCOMPARE(move.dy, -7.5);
        QCOMPARE(readPacketType(device.get()), 0);
        QCOMPARE(readStickyLaunch(device.get()).url, QUrl(QStringLiteral("https://h.test/p?q=1#f")));
        QVERIFY(device->atEnd());
        // Reading at the end of the data gives the same -1 as a damaged header.
        QCOMPARE(readPacketType(device.get()), -1);
    }

    void damagedHeadersReadAsUnknown_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // The last character is 0044 instead of 0043. The type 7 is valid, so only the magic can
        // cause the refusal.
        QTest::newRow("magic differs in one character")
            << hex("00000014 0048004c00560044002d004d0041004700490044 00000007");
        // The first number above the known types 0 to 7.
        QTest::newRow("type 8") << header(8);
        QTest::newRow("type -1") << hex(kMagicHex) + hex("ffffffff");
        QTest::newRow("ends after the magic") << hex(kMagicHex);
        QTest::newRow("type cut short") << hex(kMagicHex) + hex("0000");
        QTest::newRow("magic cut short") << hex("00000014 0048004c0056");
    }
    void damagedHeadersReadAsUnknown()
    {
        QFETCH(QByteArray, bytes);
        std::unique_ptr<QBuffer> device(openBuffer(&bytes));
        QCOMPARE(readPacketType(device.get()), -1);
    }

    // Each payload lacks bytes for its type. The read function must then return an empty record,
    // log a warning naming the type and leave the payload unread.
    void aPayloadCutShortStaysInTheDevice_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("warning");
        QTest::newRow("sticky launch") << 0 << hex("00000010") + QByteArray("https://h") << "StickyLaunch";
        // The first coordinate is whole and the second has two of its eight bytes; even the whole
        // one must not show up in the result.
        QTest::newRow("mouse click") << 1 << hex("4025000000000000 4034") << "MouseClick";
        QTest::newRow("mouse move") << 2 << hex("40") << "MouseMove";
        QTest::newRow("mouse move to") << 3 << hex("4025000000000000") << "MouseMoveTo";
        QTest::newRow("keyboard text") << 4 << hex("00000004 0068") << "KbdWrite";
        QTest::newRow("screenshot request") << 5 << hex("0000") << "ScreenShotRequest";
        // One entry is announced, but the data ends after its key.
        QTest::newRow("action, map cut short")
            << 6 << wireString("CreateNewSession") + hex("00000001") + wireString("ID")
                                               << "Action";
        // Announces 2147483647 entries and delivers none, so the count alone must not be relied
        // on.
        QTest::newRow("action, count beyond the data") << 6 << wireString("X") + hex("7fffffff") << "Action";
    }
    void aPayloadCutShortStaysInTheDevice()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, payload);
        QFETCH(QString, warning);
        QByteArray bytes = header(type) + payload;
        std::unique_ptr<QBuffer> device(openBuffer(&bytes));
        QCOMPARE(readPacketType(device.get()), type);
        // Set up before the payload is read, because that read writes the warning.
        TestSupport::LogCapture log;
        bool empty = false;
        // Each read function returns its own type, so every case boils its record down to one
        // flag. It starts as false, so a type without a case here would fail.
        switch (type) {
        case 0: empty = readStickyLaunch(device.get()).url.isEmpty(); break;
        case 1: {
            const MouseClick r = readMouseClick(device.get());
            empty = r.x == 0.0 && r.y == 0.0;
            break;
        }
        case 2: {
            const MouseMove r = readMouseMove(device.get());
            empty = r.dx == 0.0 && r.dy == 0.0;
            break;
        }
        case 3: {
            const MouseMoveTo r = readMouseMoveTo(device.get());
            empty = r.x == 0.0 && r.y == 0.0;
            break;
        }
        case 4: empty = readKbdWrite(device.get()).text.isEmpty(); break;
        case 5: empty = readScreenShotRequest(device.get()).requestCount == 0; break;
        case 6: {
            const Action r = readAction(device.get());
            empty = r.name.isEmpty() && r.arguments.isEmpty();
            break;
        }
        }
        QVERIFY(empty);
        QVERIFY(log.contains(QStringLiteral("cannot read %1 packet from device").arg(warning)));
        // The 28 header bytes are gone, taken by readPacketType(), but the whole payload is still
        // there: 1 byte for the "mouse move" row.
        QCOMPARE(device->bytesAvailable(), qint64(payload.size()));
    }

    // The receiving side takes whole packets off a stream that arrives in pieces.
    void framingTakesWholePacketsOnly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("statuses"); // 0 complete, 1 incomplete, 2 damaged; one per read
        QTest::addColumn<qint64>("left");
        const QByteArray action = serialize(Action{QStringLiteral("CreateNewSession"), {}});
        const QByteArray click = serialize(MouseClick{1.0, 2.0});
        // The second read finds an empty device, which counts as incomplete and not as damaged.
        QTest::newRow("one packet") << action << QList<int>{0, 1} << qint64(0);
        QTest::newRow("two packets at once") << action + click << QList<int>{0, 0, 1} << qint64(0);
        QTest::newRow("header only so far") << action.left(20) << QList<int>{1} << qint64(20);
        // The action is consumed, but the unfinished click stays whole, its header included: 28
        // bytes and 2 of the payload. A later read can then start again from its beginning.
        QTest::newRow("payload cut short") << action + click.left(30) << QList<int>{0, 1} << qint64(30);
        QTest::newRow("foreign bytes") << QByteArray("GET / HTTP/1.1\r\n\r\n") << QList<int>{2} << qint64(18);
        // Four bytes are enough to refuse: the magic's byte count must be 0x14, so no later data
        // could make this valid.
        QTest::newRow("foreign start, short") << hex("00000015") << QList<int>{2} << qint64(4);
        QTest::newRow("unknown type") << header(9) << QList<int>{2} << qint64(28);
        // Three bytes cannot hold UTF-16 text, so this is damaged although the data also ends
        // early.
        QTest::newRow("odd string length") << header(6) + hex("00000003 0041") << QList<int>{2} << qint64(34);
        // The size is even, so the refusal comes from the limit of 1024 and not from the odd
        // length rule.
        QTest::newRow("declared size beyond the limit")
            << header(4) + hex("7ffffffe") + QByteArray(2048, 'x') << QList<int>{2} << qint64(28 + 4 + 2048);
        // Refused on the length field alone, not after waiting for data that would never fit.
        QTest::newRow("declared size beyond the limit, rest not sent")
            << header(4) + hex("7ffffffe") + QByteArray("ab") << QList<int>{2} << qint64(28 + 4 + 2);
        // The limit also holds inside the map: the key claims 0x00100000, or 1048576, bytes. The 8
        // bytes left after the name are the entry count and that length.
        QTest::newRow("map entry beyond the limit")
            << header(6) + wireString("X") + hex("00000001 00100000") << QList<int>{2} << qint64(28 + 6 + 8);
        // The key claims 0x200, or 512, bytes, which the limit allows, so the reader has to wait
        // for the rest.
        QTest::newRow("map entry within the limit, not yet arrived")
            << header(6) + wireString("X") + hex("00000001 00000200 0041") << QList<int>{1} << qint64(28 + 6 + 10);
        // The length ffffffff means a null text and must not be taken for a size beyond the limit.
        QTest::newRow("null texts") << header(6) + hex("ffffffff 00000001 ffffffff ffffffff") << QList<int>{0, 1}
                                    << qint64(0);
    }
    void framingTakesWholePacketsOnly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, statuses);
        QFETCH(qint64, left);
        std::unique_ptr<QBuffer> device(openBuffer(&bytes));
        // One read per listed status, each with a limit of 1024 bytes; the rows on declared sizes
        // depend on that number.
        for (int expected : statuses)
            QCOMPARE(int(readPacket(device.get(), 1024).status), expected);
        QCOMPARE(device->bytesAvailable(), left);
    }

    // readPacket() takes the header itself, so readPacketType() must not be called first. The type
    // then decides which record the variant holds.
    void framingReadsTheRecords()
    {
        const Action activate{QStringLiteral("ActivateZeruvev"), {{QStringLiteral("ID"), QStringLiteral("7")}}};
        QByteArray bytes = serialize(activate)
                           + serialize(Activation{}) + serialize(ScreenShotRequest{4});
        std::unique_ptr<QBuffer> device(openBuffer(&bytes));
        ReadResult result = readPacket(device.get(), 1024);
        QCOMPARE(int(result.status), int(ReadStatus::Complete));
        QVERIFY(std::holds_alternative<Action>(result.packet));
        QCOMPARE(std::get<Action>(result.packet).arguments.value(QStringLiteral("ID")), QStringLiteral("7"));
        result = readPacket(device.get(), 1024);
        // An activation has no payload, so the header alone makes it complete.
        QVERIFY(std::holds_alternative<Activation>(result.packet));
        result = readPacket(device.get(), 1024);
        // std::get throws if the variant holds another record, so this checks the type along with
        // the count.
        QCOMPARE(std::get<ScreenShotRequest>(result.packet).requestCount, 4);
    }
};

HALVARD_TEST_MAIN(TestIpcProtocol)
#include "test_ipcprotocol.moc"
