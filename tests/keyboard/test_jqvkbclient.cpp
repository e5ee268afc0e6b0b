/*
 * Feeds key events to a keyboard client and compares the packets it hands to a recording handler
 * with the expected ones, then checks the helpers for scan codes, messages, modifiers, characters
 * and lock keys. init() gives each test the us layout, an empty recorder and a new client in mode
 * 1, so tests that want Unicode packets call SetMode(3) before feeding. feed() turns Key entries
 * into events, ProcessKeyEvent() translates them, and the packets collect in m_recorder in the
 * order sent. The client remembers held modifiers and dead keys between events, so the order of a
 * key list is part of the test.
 */
#include "keyboard/cjqvkbclient.h"
#include "keyboard/jqvkbtranslate.h"
#include "platform/keyboardlayout.h"
#include "support/testmain.h"

#include <memory>
#include <vector>

namespace {

// Keeps a copy of each packet, so a test can compare the whole sequence after the feeding is done.
struct Recorder : IJQVKbPacketHandler
{
    void handle(const CJQVKbPacket& packet) override { packets.push_back(packet); }
    std::vector<CJQVKbPacket> packets;
};

// A key as the console feeds it: by virtual key, or by scan code.
struct Key
{
    int vk;
    bool down;
    // 0 means that feed() derives the scan code from vk; any other value is passed on together
    // with vk.
    JQVKbScanCode scan = 0;
};

// Bit 0 of the action tells a press from a release: 0x10005 is down, 0x10004 is up. The same holds
// for the 0x10007 and 0x10006 of unicodeKey().
CJQVKbPacket unicodeChar(bool down, int keyId, char16_t ch, int mods)
{
    return { down ? 0x10005 : 0x10004, keyId, ch, mods };
}

// For keys that yield no character, such as Shift or F5; character and modifiers are then 0.
CJQVKbPacket unicodeKey(bool down, int keyId)
{
    return { down ? 0x10007 : 0x10006, keyId, 0, 0 };
}

} // namespace

// QFETCH needs the column types known to the meta-type system. The macro has to stand at global
// scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(std::vector<Key>)
Q_DECLARE_METATYPE(std::vector<CJQVKbPacket>)

namespace QTest {
// The test framework frees the returned text with delete[], so it must be a qstrdup() copy and not
// a pointer into the temporary byte array.
template <> char* toString(const CJQVKbPacket& p)
{
    return qstrdup(QStringLiteral("{0x%1, %2, U+%3, 0x%4}")
                       .arg(p.keyAction, 0, 16)
                       .arg(p.key)
                       .arg(p.character, 4, 16, QLatin1Char('0'))
                       .arg(p.modifiers, 0, 16)
                       .toLatin1());
}
} // namespace QTest

class TestJqvKbClient : public QObject
{
    Q_OBJECT

private:
    // Declared before m_client so that it is destroyed after it: the client holds a pointer to
    // this recorder.
    Recorder m_recorder;
    std::unique_ptr<IJQVKbClient> m_client;

    void feed(const std::vector<Key>& keys)
    {
        for (const Key& key : keys) {
            const JQVKbKeyEvent event = key.scan ? JQVKbKeyEvent(key.vk, key.scan, key.down, false)
                                                 : JQVKbKeyEvent::FromVirtualKey(key.vk, key.down);
            m_client->ProcessKeyEvent(event);
        }
    }

private slots:
    // Runs before each test function and each data row, so neither a layout chosen by one case nor
    // keys it left held carry over to the next.
    void init()
    {
        QVERIFY(Platform::useKeyboardLayoutByNames("us"));
        m_recorder.packets.clear();
        m_client.reset(JQVKbCreateClient(&m_recorder));
        QVERIFY(m_client);
    }

    void unicodeTranslation_data()
    {
        QTest::addColumn<QByteArray>("layout");
        QTest::addColumn<std::vector<Key>>("keys");
        QTest::addColumn<std::vector<CJQVKbPacket>>("expected");

        // Left Shift has key id 80 and A has 65. Shift's own packets carry modifiers 0, while the
        // letter pressed under it carries 0x100.
        QTest::newRow("us Shift+A") << QByteArray("us")
                                    << std::vector<Key> { { 160, true }, { 'A', true }, { 'A', false }, { 160, false } }
                                    << std::vector<CJQVKbPacket> { unicodeKey(true, 80),
                                           unicodeChar(true, 65, u'A', 0x100), unicodeChar(false, 65, u'A', 0x100),
                                           unicodeKey(false, 80) };
        // The release repeats the character of its press, still a capital A, but its modifiers are
        // those of the moment: Shift is up, so 0.
        QTest::newRow("us Shift released before A keeps A")
            << QByteArray("us") << std::vector<Key> { { 160, true }, { 'A', true }, { 160, false }, { 'A', false } }
            << std::vector<CJQVKbPacket> { unicodeKey(true, 80), unicodeChar(true, 65, u'A', 0x100),
                   unicodeKey(false, 80), unicodeChar(false, 65, u'A', 0) };
        // Ctrl does not turn the letter into a control character. It shows through its own packets
        // with id 98, and the modifiers of the letter stay 0.
        QTest::newRow("us Ctrl+C is the plain c")
            << QByteArray("us") << std::vector<Key> { { 162, true }, { 'C', true }, { 'C', false }, { 162, false } }
            << std::vector<CJQVKbPacket> { unicodeKey(true, 98), unicodeChar(true, 84, u'c', 0),
                   unicodeChar(false, 84, u'c', 0), unicodeKey(false, 98) };
        // Left Ctrl and right Alt together act as AltGr, which the letter's packet reports as
        // 0x600.
        QTest::newRow("de AltGr+Q is @") << QByteArray("de")
                                         << std::vector<Key> { { 162, true }, { 165, true }, { 'Q', true } }
                                         << std::vector<CJQVKbPacket> { unicodeKey(true, 98), unicodeKey(true, 102),
                                                unicodeChar(true, 44, u'@', 0x600) };
        // The dead key sends nothing, neither on press nor on release. It waits for E and merges
        // with it into U+00EA, which the release of E repeats.
        QTest::newRow("fr dead circumflex then e")
            << QByteArray("fr") << std::vector<Key> { { 0xDB, true }, { 0xDB, false }, { 'E', true }, { 'E', false } }
            << std::vector<CJQVKbPacket> { unicodeChar(true, 46, u'\u00EA', 0), unicodeChar(false, 46, u'\u00EA', 0) };
        // The circumflex cannot merge with x, so one press gives two packets, both with the id 83
        // of the X key.
        QTest::newRow("fr dead circumflex then x gives both")
            << QByteArray("fr") << std::vector<Key> { { 0xDB, true }, { 0xDB, false }, { 'X', true } }
            << std::vector<CJQVKbPacket> { unicodeChar(true, 83, u'^', 0), unicodeChar(true, 83, u'x', 0) };
        // Backspace is used up by dropping the waiting accent: its press and release send no
        // packet, and the next E is plain.
        QTest::newRow("fr Backspace takes the dead key back")
            << QByteArray("fr")
            << std::vector<Key> { { 0xDB, true }, { 0xDB, false }, { 8, true }, { 8, false }, { 'E', true } }
            << std::vector<CJQVKbPacket> { unicodeChar(true, 46, u'e', 0) };
        QTest::newRow("F5 is a key") << QByteArray("us") << std::vector<Key> { { 0x74, true } }
                                     << std::vector<CJQVKbPacket> { unicodeKey(true, 6) };
        // A scan code without a key id is still sent, with id -1, rather than dropped.
        QTest::newRow("unmapped scan code") << QByteArray("us") << std::vector<Key> { { 0, true, 0x5F } }
                                            << std::vector<CJQVKbPacket> { unicodeKey(true, -1) };
        // With virtual key 0 the scan code alone identifies these: 0xE06A gives id 153 and 0xE069
        // gives 154.
        QTest::newRow("side buttons") << QByteArray("us")
                                      << std::vector<Key> { { 0, true, 0xE06A }, { 0, false, 0xE069 } }
                                      << std::vector<CJQVKbPacket> { unicodeKey(true, 153), unicodeKey(false, 154) };
    }

    void unicodeTranslation()
    {
        QFETCH(QByteArray, layout);
        QFETCH(std::vector<Key>, keys);
        QFETCH(std::vector<CJQVKbPacket>, expected);
        QVERIFY(Platform::useKeyboardLayoutByNames(layout.constData()));
        // A new client is in mode 1, so without this call the packets would be legacy ones.
        m_client->SetMode(3);
        feed(keys);
        QCOMPARE(m_recorder.packets, expected);
    }

    // GetMode() reports the unknown 5, yet translation goes on as in mode 2: the release of A
    // arrives as 0x10002 with key id 65, not as a legacy packet with a virtual key.
    void newClientIsLegacyAndUnknownModesKeepTheHandler()
    {
        QCOMPARE(m_client->GetMode(), 1);
        feed({ { 'A', true } });
        QCOMPARE(m_recorder.packets, (std::vector<CJQVKbPacket> { { 1, 'A', 0, 0 } }));
        m_client->SetMode(2);
        m_client->SetMode(5);
        QCOMPARE(m_client->GetMode(), 5);
        feed({ { 'A', false } });
        QCOMPARE(m_recorder.packets.back(), (CJQVKbPacket { 0x10002, 65, 0, 0 }));
    }

    void legacyMode()
    {
        // A held Shift repeats its press once only; a held letter repeats.
        feed({ { 160, true }, { 160, true }, { 'A', true }, { 'A', true } });
        QCOMPARE(m_recorder.packets,
            (std::vector<CJQVKbPacket> { { 1, 160, 0, 0 }, { 1, 'A', 0, 0x20 }, { 1, 'A', 0, 0x20 } }));
        m_recorder.packets.clear();
        m_client->SetLegacyScanCodes(true);
        feed({ { 163, true }, { 0, true, 0xE06A } });
        // With legacy scan codes on, the upper 16 bits hold the scan code and the lower 16 the
        // virtual key: 0xE01D above 163. The cast is needed because the top bit is set and the
        // field is signed.
        QCOMPARE(m_recorder.packets[0].key, static_cast<int32_t>(163u | (0xE01Du << 16)));
        QCOMPARE(m_recorder.packets[0].modifiers, 0x20); // Shift is still held
        QCOMPARE(m_recorder.packets[1].key, static_cast<int32_t>(0xE06Au << 16));
        m_recorder.packets.clear();
        // A character packet has key 0 and the character in its own field. Right Ctrl is now held
        // along with Shift, so the modifiers read 0x60 instead of 0x20.
        m_client->ProcessCharacter(u'z', true);
        QCOMPARE(m_recorder.packets, (std::vector<CJQVKbPacket> { { 1, 0, u'z', 0x60 } }));
    }

    // The last constructor argument marks the event as synthetic. Mode 2 accepts such an event,
    // returning true, but sends nothing; mode 3 sends it like a real key.
    void syntheticEvents()
    {
        const JQVKbKeyEvent syntheticCtrl(162, 0x1D, true, true);
        m_client->SetMode(2);
        QVERIFY(m_client->ProcessKeyEvent(syntheticCtrl));
        QVERIFY(m_recorder.packets.empty());
        m_client->SetMode(3);
        m_client->ProcessKeyEvent(syntheticCtrl);
        QCOMPARE(m_recorder.packets, (std::vector<CJQVKbPacket> { unicodeKey(true, 98) }));
    }

    // False means the event held nothing to translate: no key at all, or just the 0xE000 prefix.
    // True without a packet means it was taken and swallowed, by the injection marker or by the
    // filter.
    void eventsThatAreNotTranslated()
    {
        m_client->SetMode(3);
        QVERIFY(!m_client->ProcessKeyEvent(JQVKbKeyEvent(0, 0, true, false)));
        QVERIFY(!m_client->ProcessKeyEvent(JQVKbKeyEvent(0, 0xE000, true, false)));

        Platform::setMessageExtraInfo(JQV_KB_INJECTION_MARKER);
        QVERIFY(m_client->ProcessKeyEvent(JQVKbKeyEvent::FromVirtualKey('A', true)));
        // The marker has to be cleared, or the events that follow would be swallowed too.
        Platform::setMessageExtraInfo(0);

        struct TakeAll : IJQVKbKeyFilter
        {
            bool FilterKeyEvent(const JQVKbKeyEvent&, const uint32_t&) override { return true; }
        } filter;
        m_client->SetKeyFilter(&filter);
        QVERIFY(m_client->ProcessKeyEvent(JQVKbKeyEvent::FromVirtualKey(160, true)));
        // The filter is a local object, so the client must let go of it before this function ends;
        // the feed below also has to get past it.
        m_client->SetKeyFilter(nullptr);
        QVERIFY(m_recorder.packets.empty());
        // The filtered Shift did not reach the key state.
        feed({ { 'A', true } });
        QCOMPARE(m_recorder.packets, (std::vector<CJQVKbPacket> { unicodeChar(true, 65, u'a', 0) }));
    }

    void resetKeyStateForgetsModifiers()
    {
        m_client->SetMode(3);
        feed({ { 160, true } });
        m_client->ResetKeyState();
        feed({ { 'A', true } });
        // Had Shift been remembered, this would be a capital A with modifiers 0x100. Just the last
        // packet is compared because the press of Shift sent one of its own.
        QCOMPARE(m_recorder.packets.back(), unicodeChar(true, 65, u'a', 0));
    }

    // Equal lock states send nothing. Flipping bit 0 of entry 2 gives one press and release of key
    // id 14. The client is still in mode 1 here, yet these are Unicode key packets.
    void syncLockKeys()
    {
        uint8_t states[3];
        JQVKbGetLockStates(states);
        m_client->SyncLockKeys(states);
        QVERIFY(m_recorder.packets.empty());
        states[2] ^= 1;
        m_client->SyncLockKeys(states);
        QCOMPARE(m_recorder.packets, (std::vector<CJQVKbPacket> { unicodeKey(true, 14), unicodeKey(false, 14) }));
    }

    // Extended keys carry 0xE0 in the high byte. That prefix is all that separates Num Lock,
    // 0xE045, from Pause, 0x45, while Right Shift has none.
    void scanCodesOfVirtualKeys_data()
    {
        QTest::addColumn<int>("vk");
        QTest::addColumn<uint>("scan");
        QTest::newRow("Pause") << 19 << 0x45u;
        QTest::newRow("Num Lock") << 144 << 0xE045u;
        QTest::newRow("Print Screen") << 44 << 0xE037u;
        QTest::newRow("Page Up") << 33 << 0xE049u;
        QTest::newRow("Left") << 37 << 0xE04Bu;
        QTest::newRow("Down") << 40 << 0xE050u;
        QTest::newRow("Insert") << 45 << 0xE052u;
        QTest::newRow("Delete") << 46 << 0xE053u;
        QTest::newRow("Left Windows") << 91 << 0xE05Bu;
        QTest::newRow("Applications") << 93 << 0xE05Du;
        QTest::newRow("keypad divide") << 111 << 0xE035u;
        QTest::newRow("Right Ctrl") << 163 << 0xE01Du;
        QTest::newRow("Right Shift") << 161 << 0x36u;
        QTest::newRow("A") << int('A') << 0x1Eu;
        QTest::newRow("keypad 7") << 0x67 << 0x47u;
    }

    void scanCodesOfVirtualKeys()
    {
        QFETCH(int, vk);
        QFETCH(uint, scan);
        QCOMPARE(JQVKbKeyEvent::FromVirtualKey(vk, true).scanCode, scan);
    }

    void messageForms()
    {
        QCOMPARE(JQVKbKeyEventFromMessage(258, 'a', 0x001E0001), JQVKbKeyEvent());
        QCOMPARE(JQVKbKeyEventFromPackedMessage(258 | (0x1Eu << 16), 'A' << 16), JQVKbKeyEvent());
        // The scan code sits in bits 16 to 23 of the last argument and the extended flag in bit
        // 24: 0x001E0001 gives 0x1E, and 0x01380001 gives 0x38 with the prefix, so 0xE038.
        QCOMPARE(JQVKbKeyEventFromMessage(256, 'A', 0x001E0001), JQVKbKeyEvent('A', 0x1E, true, false));
        QCOMPARE(JQVKbKeyEventFromMessage(261, 165, 0x01380001), JQVKbKeyEvent(165, 0xE038, false, false));
        // Right Shift is never extended; Num Lock has its fixed code.
        QCOMPARE(JQVKbKeyEventFromMessage(256, 161, 0x01360001).scanCode, 0x36u);
        QCOMPARE(JQVKbKeyEventFromMessage(256, 144, 0x00450001).scanCode, 0xE045u);
        // In the packed form the first word holds the message in its low half and the scan code
        // from bit 16, and the second holds the virtual key in its high half. The event comes out
        // marked synthetic.
        const JQVKbKeyEvent packed = JQVKbKeyEventFromPackedMessage(260 | (0x1Du << 16) | (1u << 25), 1 | (163u << 16));
        QCOMPARE(packed, JQVKbKeyEvent(163, 0xE01D, true, true));
    }

    // The whole table, both ways: every id with its scan code, and nothing else.
    void keyIdTable()
    {
        static const QList<QPair<int, JQVKbScanCode>> golden = {
            { 1, 0x01 }, { 2, 0x3B }, { 3, 0x3C }, { 4, 0x3D }, { 5, 0x3E }, { 6, 0x3F }, { 7, 0x40 }, { 8, 0x41 },
            { 9, 0x42 }, { 10, 0x43 }, { 11, 0x44 }, { 12, 0x57 }, { 13, 0x58 }, { 14, 0x46 },
            { 15, 0x64 }, { 16, 0x65 }, { 17, 0x66 }, { 18, 0x67 }, { 19, 0x68 }, { 20, 0x69 }, { 21, 0x6A },
            { 22, 0x29 }, { 23, 0x02 }, { 24, 0x03 }, { 25, 0x04 }, { 26, 0x05 }, { 27, 0x06 }, { 28, 0x07 },
            { 29, 0x08 }, { 30, 0x09 }, { 31, 0x0A }, { 32, 0x0B }, { 33, 0x0C }, { 34, 0x0D }, { 35, 0x0E },
            { 36, 0xE052 }, { 37, 0xE047 }, { 38, 0xE049 }, { 39, 0xE035 }, { 40, 0x37 }, { 41, 0x4A },
            { 43, 0x0F }, { 44, 0x10 }, { 45, 0x11 }, { 46, 0x12 }, { 47, 0x13 }, { 48, 0x14 }, { 49, 0x15 },
            { 50, 0x16 }, { 51, 0x17 }, { 52, 0x18 }, { 53, 0x19 }, { 54, 0x1A }, { 55, 0x1B }, { 56, 0x1C },
            { 57, 0xE053 }, { 58, 0xE04F }, { 59, 0xE051 }, { 60, 0x47 }, { 61, 0x48 }, { 62, 0x49 }, { 63, 0x4E },
            { 64, 0x3A }, { 65, 0x1E }, { 66, 0x1F }, { 67, 0x20 }, { 68, 0x21 }, { 69, 0x22 }, { 70, 0x23 },
            { 71, 0x24 }, { 72, 0x25 }, { 73, 0x26 }, { 74, 0x27 }, { 75, 0x28 }, { 76, 0x2B }, { 77, 0x4B },
            { 78, 0x4C }, { 79, 0x4D }, { 80, 0x2A }, { 81, 0x56 }, { 82, 0x2C }, { 83, 0x2D }, { 84, 0x2E },
            { 85, 0x2F }, { 86, 0x30 }, { 87, 0x31 }, { 88, 0x32 }, { 89, 0x33 }, { 90, 0x34 }, { 91, 0x35 },
            { 92, 0x36 }, { 93, 0xE048 }, { 94, 0x4F }, { 95, 0x50 }, { 96, 0x51 }, { 97, 0xE01C },
            { 98, 0x1D }, { 99, 0xE05B }, { 100, 0x38 }, { 101, 0x39 }, { 102, 0xE038 }, { 103, 0xE05C },
            { 104, 0xE05D }, { 105, 0xE01D }, { 106, 0xE04B }, { 107, 0xE050 }, { 108, 0xE04D }, { 109, 0x52 },
            { 110, 0x53 }, { 112, 0xE045 }, { 113, 0x45 }, { 114, 0xE037 }, { 115, 0xE046 }, { 116, 0x70 },
            { 117, 0x73 }, { 118, 0x79 }, { 119, 0x7B }, { 120, 0x7D }, { 131, 0xE010 }, { 132, 0xE024 },
            { 133, 0xE022 }, { 134, 0xE019 }, { 135, 0xE020 }, { 136, 0xE02E }, { 137, 0xE030 }, { 138, 0xE065 },
            { 139, 0xE021 }, { 140, 0xE06C }, { 150, 0xE032 }, { 151, 0xE066 }, { 152, 0x54 }, { 153, 0xE06A },
            { 154, 0xE069 },
        };
        Recorder sink;
        CJQVKbState state;
        const CJQVKbClientScancodeHandler handler(&sink, &state);
        QHash<int, JQVKbScanCode> byId;
        QHash<JQVKbScanCode, int> byScanCode;
        for (const auto& [id, scanCode] : golden) {
            byId.insert(id, scanCode);
            byScanCode.insert(scanCode, id);
        }
        // The equals key's second scan code, one way each.
        byId.insert(42, 0x0D);
        // Id 42 gives 0x0D, but 0x0D leads back to 34, and 0x59 is what leads to 42. A round trip
        // through both tables therefore need not return the id it began with.
        byScanCode.insert(0x59, 42);
        // The range runs past both ends of the table, whose highest id is 154. Ids without an
        // entry, such as -1 or 111, must give 0.
        for (int id = -1; id <= 300; ++id) {
            const JQVKbScanCode scanCode = handler.ScanCodeFromKeyId(id);
            QVERIFY2(scanCode == byId.value(id, 0),
                qPrintable(QStringLiteral("id %1: 0x%2").arg(id).arg(scanCode, 0, 16)));
        }
        // Covers all 256 codes with and without the prefix; a code that is not in the table must
        // give -1.
        for (JQVKbScanCode prefix : { 0x0000u, 0xE000u }) {
            for (JQVKbScanCode scanCode = prefix; scanCode <= prefix + 0xFF; ++scanCode) {
                const int id = handler.KeyIdFromScanCode(scanCode);
                QVERIFY2(id == byScanCode.value(scanCode, -1),
                    qPrintable(QStringLiteral("scan code 0x%1: %2").arg(scanCode, 0, 16).arg(id)));
            }
        }
    }

    void packetsAndModifierEncodings()
    {
        QCOMPARE(CJQVKbPacket::UnicodeKey(true, 6).keyAction, 0x10007);
        QCOMPARE(CJQVKbPacket::UnicodeCharacter(false, 65, u'a', 0).keyAction, 0x10004);
        QCOMPARE(CJQVKbPacket::LegacyKey(true, 65, 0).keyAction, 1);
        QCOMPARE(CJQVKbPacket::ScanCodeKey(true, 1).Mode(), 2);
        QCOMPARE(CJQVKbPacket::UnicodeKey(true, 1).Mode(), 3);
        // Right Alt with left Ctrl makes 0x600 and Shift adds 0x100, which leaves 0x1000 for the
        // Windows key.
        QCOMPARE(
            JQVKbUnicodeModifiers(JQV_KB_MOD_RALT | JQV_KB_MOD_LCTRL | JQV_KB_MOD_RSHIFT | JQV_KB_MOD_RWIN), 0x1700u);
        QCOMPARE(JQVKbLegacyModifiers(JQV_KB_MOD_RALT), 0x180u);
        // The way back depends on the combination: 0x600 is read as right Alt with left Ctrl,
        // while 0x400 by itself is left Alt.
        QCOMPARE(JQVKbMaskFromUnicodeModifiers(0x600), JQV_KB_MOD_RALT | JQV_KB_MOD_LCTRL);
        QCOMPARE(JQVKbMaskFromUnicodeModifiers(0x400), JQV_KB_MOD_LALT);
        QCOMPARE(JQVKbOSFamilyFromClass(JQVKbOSClassFromFamily(3)), 3);
        QCOMPARE(JQVKbOSFamilyFromClass(0), -1);
    }

    // The modifiers are those that must be held to type the character: AltGr for @ on de, left
    // Shift for a capital A on us, none for the other two.
    void keyEventFromCharacter_data()
    {
        QTest::addColumn<QByteArray>("layout");
        QTest::addColumn<QChar>("character");
        QTest::addColumn<int>("vk");
        QTest::addColumn<uint>("modifiers");
        QTest::newRow("@ on de") << QByteArray("de") << QChar(u'@') << int('Q') << (JQV_KB_MOD_RALT | JQV_KB_MOD_LCTRL);
        QTest::newRow(". on it") << QByteArray("it") << QChar(u'.') << 190 << 0u;
        QTest::newRow("A on us") << QByteArray("us") << QChar(u'A') << int('A') << JQV_KB_MOD_LSHIFT;
        QTest::newRow("z on de") << QByteArray("de") << QChar(u'z') << int('Z') << 0u;
    }

    void keyEventFromCharacter()
    {
        QFETCH(QByteArray, layout);
        QFETCH(QChar, character);
        QFETCH(int, vk);
        QFETCH(uint, modifiers);
        QVERIFY(Platform::useKeyboardLayoutByNames(layout.constData()));
        const JQVKbKeyEvent event = JQVKbKeyEventFromCharacter(u"test", character.unicode(), true, false);
        QCOMPARE(event.virtualKey, vk);
        QCOMPARE(event.modifiers, modifiers);
        // The rows list no scan code, so it is checked for validity and not for a value.
        QVERIFY(JQVKbScanCodeIsValid(event.scanCode));
    }

    // The us layout set by init() has no key for this character, so the result equals a
    // default-built event.
    void characterWithoutKeyGivesTheEmptyEvent()
    {
        QCOMPARE(JQVKbKeyEventFromCharacter(u"test", u'\u4E2D', true, false), JQVKbKeyEvent());
    }

    void toggleLockKeyCarriesTheScanCode()
    {
        // Empties the list of sent input, so that the two entries counted next come from this
        // toggle.
        Platform::takeSentInput();
        QVERIFY(JQVKbToggleLockKey(20));
        const auto sent = Platform::takeSentInput();
        QCOMPARE(sent.size(), size_t(2));
        QCOMPARE(sent[0].scanCode, 0x3A);
        QCOMPARE(sent[1].flags, Platform::KEYEVENTF_EXTENDEDKEY | Platform::KEYEVENTF_KEYUP);
        // The same marker makes ProcessKeyEvent() swallow an event, so the client does not send
        // its own lock-key input on as typed keys.
        QCOMPARE(sent[0].extraInfo, JQV_KB_INJECTION_MARKER);

        // Only the lock whose state differs is toggled.
        uint8_t states[3];
        JQVKbGetLockStates(states);
        states[0] ^= 1;
        JQVKbSetLocalLockKeys(states);
        const auto toggled = Platform::takeSentInput();
        QCOMPARE(toggled.size(), size_t(2));
        QCOMPARE(toggled[0].virtualKey, 144);
        // The injected Num Lock uses 0x45 without the prefix, although key events know this key as
        // 0xE045.
        QCOMPARE(toggled[0].scanCode, 0x45);
    }

    void startTimeIsFixed()
    {
        const JQVDateTime first = JQVKbGetStartTime();
        QVERIFY(first.year >= 2020);
        // Two separate calls must agree byte for byte. The cast binds the second result to a const
        // reference, so its address can be taken for the length of the comparison.
        QCOMPARE(std::memcmp(&first, &(const JQVDateTime&)JQVKbGetStartTime(), sizeof first), 0);
    }
};

HALVARD_TEST_MAIN(TestJqvKbClient)
#include "test_jqvkbclient.moc"
