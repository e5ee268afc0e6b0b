/*
 * Translates scan codes to layout-independent key ids and sends those, using two hash maps filled
 * from one table at construction. Every key that is sent is also recorded in the shared key state.
 * The lookups serve derived handlers too, which reach the packet handler and the state through
 * protected members.
 */
#include "keyboard/cjqvkbclientscancodehandler.h"

#include "keyboard/cjqvkbstate.h"
#include "keyboard/ijqvkbclient.h"

namespace {

// One row of the table, read in both directions: scan code to id for sending, id to scan code for
// the reverse lookup.
struct KeyId
{
    int32_t id;
    JQVKbScanCode scanCode;
};

// Layout-independent numbers of the physical keys.
constexpr KeyId kKeyIds[] = {
    { 1, 0x01 }, { 2, 0x3B }, { 3, 0x3C }, { 4, 0x3D }, { 5, 0x3E }, { 6, 0x3F }, { 7, 0x40 }, { 8, 0x41 },
    { 9, 0x42 }, { 10, 0x43 }, { 11, 0x44 }, { 12, 0x57 }, { 13, 0x58 }, { 14, 0x46 }, { 15, 0x64 },
    { 16, 0x65 }, { 17, 0x66 }, { 18, 0x67 }, { 19, 0x68 }, { 20, 0x69 }, { 21, 0x6A }, { 22, 0x29 },
    { 23, 0x02 }, { 24, 0x03 }, { 25, 0x04 }, { 26, 0x05 }, { 27, 0x06 }, { 28, 0x07 }, { 29, 0x08 },
    { 30, 0x09 }, { 31, 0x0A }, { 32, 0x0B }, { 33, 0x0C }, { 34, 0x0D }, { 35, 0x0E }, { 36, 0xE052 },
    { 37, 0xE047 }, { 38, 0xE049 }, { 39, 0xE035 }, { 40, 0x37 }, { 41, 0x4A }, { 43, 0x0F }, { 44, 0x10 },
    { 45, 0x11 }, { 46, 0x12 }, { 47, 0x13 }, { 48, 0x14 }, { 49, 0x15 }, { 50, 0x16 }, { 51, 0x17 },
    { 52, 0x18 }, { 53, 0x19 }, { 54, 0x1A }, { 55, 0x1B }, { 56, 0x1C }, { 57, 0xE053 }, { 58, 0xE04F },
    { 59, 0xE051 }, { 60, 0x47 }, { 61, 0x48 }, { 62, 0x49 }, { 63, 0x4E }, { 64, 0x3A }, { 65, 0x1E },
    { 66, 0x1F }, { 67, 0x20 }, { 68, 0x21 }, { 69, 0x22 }, { 70, 0x23 }, { 71, 0x24 }, { 72, 0x25 },
    { 73, 0x26 }, { 74, 0x27 }, { 75, 0x28 }, { 76, 0x2B }, { 77, 0x4B }, { 78, 0x4C }, { 79, 0x4D },
    { 80, 0x2A }, { 81, 0x56 }, { 82, 0x2C }, { 83, 0x2D }, { 84, 0x2E }, { 85, 0x2F }, { 86, 0x30 },
    { 87, 0x31 }, { 88, 0x32 }, { 89, 0x33 }, { 90, 0x34 }, { 91, 0x35 }, { 92, 0x36 }, { 93, 0xE048 },
    { 94, 0x4F }, { 95, 0x50 }, { 96, 0x51 }, { 97, 0xE01C }, { 98, 0x1D }, { 99, 0xE05B }, { 100, 0x38 },
    { 101, 0x39 }, { 102, 0xE038 }, { 103, 0xE05C }, { 104, 0xE05D }, { 105, 0xE01D }, { 106, 0xE04B },
    { 107, 0xE050 }, { 108, 0xE04D }, { 109, 0x52 }, { 110, 0x53 }, { 112, 0xE045 }, { 113, 0x45 },
    { 114, 0xE037 }, { 115, 0xE046 }, { 116, 0x70 }, { 117, 0x73 }, { 118, 0x79 }, { 119, 0x7B },
    { 120, 0x7D }, { 131, 0xE010 }, { 132, 0xE024 }, { 133, 0xE022 }, { 134, 0xE019 }, { 135, 0xE020 },
    { 136, 0xE02E }, { 137, 0xE030 }, { 138, 0xE065 }, { 139, 0xE021 }, { 140, 0xE06C }, { 150, 0xE032 },
    { 151, 0xE066 }, { 152, 0x54 }, { 153, 0xE06A }, { 154, 0xE069 },
};

} // namespace

CJQVKbClientScancodeHandler::CJQVKbClientScancodeHandler(IJQVKbPacketHandler* packets, CJQVKbState* state)
    : m_packets(packets)
    , m_state(state)
{
    SetLogInstanceName(u"ClientScancodeHandler");
    // emplace keeps an existing entry, so if a scan code or an id appeared twice in the table, its
    // first row would win.
    for (const auto& entry : kKeyIds) {
        m_keyIds.emplace(entry.scanCode, entry.id);
        m_scanCodes.emplace(entry.id, entry.scanCode);
    }
    // A second scan code for the equals key, one way each.
    m_keyIds.emplace(0x59, 42);
    // Id 42 has no row in the table, so these entries do not replace any. The way back is not
    // symmetric: 0x59 gives 42, 42 gives 0x0D, and 0x0D gives 34.
    m_scanCodes.emplace(42, 0x0D);
}

int32_t CJQVKbClientScancodeHandler::KeyIdFromScanCode(JQVKbScanCode scanCode) const
{
    // find leaves the map unchanged for an unknown code, where operator[] would insert an entry
    // with id 0.
    const auto it = m_keyIds.find(scanCode);
    return it == m_keyIds.end() ? -1 : it->second;
}

JQVKbScanCode CJQVKbClientScancodeHandler::ScanCodeFromKeyId(int32_t keyId) const
{
    const auto it = m_scanCodes.find(keyId);
    return it == m_scanCodes.end() ? 0 : it->second;
}

// Synthetic events and codes without an id end here with neither a packet nor a state change.
// Otherwise scan code 0x1E, for example, goes out as id 65.
void CJQVKbClientScancodeHandler::ProcessKeyEvent(const JQVKbKeyEvent& event)
{
    if (event.synthetic)
        return;
    const int32_t keyId = KeyIdFromScanCode(event.scanCode);
    if (keyId == -1) {
        Log(JQV_LOG_WARNING, u"Transfer code is invalid %d", keyId);
        return;
    }
    m_packets->handle(CJQVKbPacket::ScanCodeKey(event.down, keyId));
    // Recorded for every key, not just modifiers, but not consulted here: a held key sends its
    // press again at each repeat.
    m_state->SetPressed(event.scanCode, event.down);
}

// A bare character has no scan code to look up, so this mode sends nothing for it.
void CJQVKbClientScancodeHandler::ProcessCharacter(char16_t, bool)
{
}
