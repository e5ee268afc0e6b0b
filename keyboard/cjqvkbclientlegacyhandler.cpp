/*
 * Sends each key as a virtual key with the current modifiers, after replacing a general modifier
 * code by its left or right one. Only modifiers are recorded in the shared key state, which the
 * repeat check then reads.
 */
#include "keyboard/cjqvkbclientlegacyhandler.h"

#include "keyboard/cjqvkbstate.h"
#include "keyboard/ijqvkbclient.h"
#include "platform/keyboardlayout.h"

CJQVKbClientLegacyHandler::CJQVKbClientLegacyHandler(IJQVKbPacketHandler* packets, CJQVKbState* state)
    : m_state(state)
    , m_packets(packets)
{
}

void CJQVKbClientLegacyHandler::ProcessKeyEvent(const JQVKbKeyEvent& event)
{
    const bool extended = JQVKbScanCodeIsExtended(event.scanCode);
    int32_t vk = event.virtualKey;
    // For Alt (18) and Ctrl (17) the extended bit tells the sides apart: 17 becomes 163 when
    // extended, else 162. The Shift keys differ by scan code instead, so the layout is asked; a 0
    // answer leaves 16.
    if (vk == 18) {
        vk = extended ? 165 : 164;
    } else if (vk == 17) {
        vk = extended ? 163 : 162;
    } else if (vk == 16) {
        const unsigned refined = Platform::mapVirtualKeyEx(
            event.scanCode, Platform::MAPVK_VSC_TO_VK_EX, JQVKbGetCurrentLayout());
        if (refined != 0)
            vk = static_cast<int32_t>(refined);
    }
    // A held modifier repeats its press; the remote side needs it once.
    if (event.down && m_state->IsPressed(event.scanCode))
        return;
    // The modifiers are read before SetPressed below, so a modifier's own press is not yet counted
    // in its packet.
    const CJQVKbPacket packet = m_legacyScanCodes
        ? CJQVKbPacket::Legacy(event.down, vk, event.scanCode, 0, m_state->Modifiers())
        : CJQVKbPacket::LegacyKey(event.down, vk, m_state->Modifiers());
    m_packets->handle(packet);
    const int32_t own = event.virtualKey;
    if (own == 16 || own == 17 || own == 18 || (own >= 160 && own <= 165))
        m_state->SetPressed(event.scanCode, event.down);
}

void CJQVKbClientLegacyHandler::ProcessCharacter(char16_t character, bool down)
{
    m_packets->handle(CJQVKbPacket::LegacyCharacter(down, character, m_state->Modifiers()));
}
