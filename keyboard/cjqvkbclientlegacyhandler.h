#pragma once

#include "keyboard/ijqvkbclienthandler.h"

class CJQVKbState;
class IJQVKbPacketHandler;

// Mode 1: packets of virtual keys and characters with the legacy modifier encoding.
class CJQVKbClientLegacyHandler : public IJQVKbClientHandler
{
public:
    CJQVKbClientLegacyHandler(IJQVKbPacketHandler* packets, CJQVKbState* state);
    void ProcessKeyEvent(const JQVKbKeyEvent& event) override;
    void ProcessCharacter(char16_t character, bool down) override;
    void SetLegacyScanCodes(bool on) { m_legacyScanCodes = on; }

private:
    CJQVKbState* m_state;
    IJQVKbPacketHandler* m_packets;
    bool m_legacyScanCodes = false;
};
