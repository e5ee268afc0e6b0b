#pragma once

#include "keyboard/ijqvkbclienthandler.h"
#include "runtime/jqvlog.h"

#include <unordered_map>

class CJQVKbState;
class IJQVKbPacketHandler;

// Mode 2: packets of layout-independent key ids.
class CJQVKbClientScancodeHandler : public IJQVKbClientHandler,
                                    public TJQVLogFacilityW<CJQVKbClientScancodeHandler>
{
public:
    static constexpr const char16_t* kJQVLogComponent = u"";

    CJQVKbClientScancodeHandler(IJQVKbPacketHandler* packets, CJQVKbState* state);
    void ProcessKeyEvent(const JQVKbKeyEvent& event) override;
    void ProcessCharacter(char16_t character, bool down) override;

    // -1 for a scan code without key id; 0 (not a valid scan code) for an unknown id.
    int32_t KeyIdFromScanCode(JQVKbScanCode scanCode) const;
    JQVKbScanCode ScanCodeFromKeyId(int32_t keyId) const;

protected:
    IJQVKbPacketHandler* m_packets;
    CJQVKbState* m_state;

private:
    std::unordered_map<JQVKbScanCode, int32_t> m_keyIds;
    std::unordered_map<int32_t, JQVKbScanCode> m_scanCodes;
};
