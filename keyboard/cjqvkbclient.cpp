/*
 * Turns local keyboard input into packets by handing it to the handler of the current mode:
 * legacy, scan code or unicode. The three handlers share one key state and one packet handler, so
 * a mode switch keeps the record of pressed keys. A key event passes the injected-input check, the
 * scan code check and the optional filter before it reaches the handler. Lock key synchronisation
 * goes straight to the packet handler, past both filter and key state.
 */
#include "keyboard/cjqvkbclient.h"

#include "runtime/jqvruntime.h"

#include <new>

namespace {

// The library's identity; only its version is read, for the creation log line.
JQVAppData libraryIdentity()
{
    return JQVAppData(u"JQVKeyboardLib", u"JQVKeyboardLib", u"JQVKBDLib", 2, 5, 0, 196);
}

} // namespace

// m_current takes the address of m_legacy before that member is constructed, which is fine as long
// as nothing is called through it; it matches the initial mode 1.
CJQVKbClient::CJQVKbClient(IJQVKbPacketHandler* packets)
    : m_current(&m_legacy)
    , m_legacy(packets, &m_state)
    , m_scancode(packets, &m_state)
    , m_unicode(packets, &m_state)
    , m_packets(packets)
{
    SetLogInstanceName(u"CJQVKbClient");
    const JQVAppData identity = libraryIdentity();
    Log(JQV_LOG_INFO,
        u"Created new jqvruntime instance for the keyboard lib client. JQVRuntime library version: %hs",
        JQV_RUNTIME_VERSION_TEXT);
    Log(JQV_LOG_INFO, u"Created new keyboard client instance. JQVKeyboard library version: %d.%d.%d.%d.",
        identity.version1, identity.version2, identity.version3, identity.version4);
}

CJQVKbClient::~CJQVKbClient()
{
    m_layoutChange.Stop();
}

// The mode is stored whatever its value, but only 1, 2 and 3 change the handler: after SetMode(7),
// GetMode returns 7 and the previous handler goes on.
void CJQVKbClient::SetMode(int32_t mode)
{
    m_mode = mode;
    if (mode == 1)
        m_current = &m_legacy;
    else if (mode == 2)
        m_current = &m_scancode;
    else if (mode == 3)
        m_current = &m_unicode;
}

int32_t CJQVKbClient::GetMode() const
{
    return m_mode;
}

// False means only an invalid scan code; events that are injected or taken by the filter also
// return true.
bool CJQVKbClient::ProcessKeyEvent(const JQVKbKeyEvent& event)
{
    // The library's own synthesised input does not go round again.
    if (JQVKbIsInjectedInput())
        return true;
    if (!JQVKbScanCodeIsValid(event.scanCode))
        return false;
    const JQVKbKeyEvent copy = event;
    // Read before the handler records this event, so the filter sees the modifiers as they were
    // before this key.
    const uint32_t modifiers = m_state.Modifiers();
    if (m_filter && m_filter->FilterKeyEvent(copy, modifiers))
        return true;
    m_current->ProcessKeyEvent(copy);
    return true;
}

void CJQVKbClient::ProcessCharacter(char16_t character, bool down)
{
    m_current->ProcessCharacter(character, down);
}

void CJQVKbClient::SyncLockKeys(const uint8_t* states)
{
    uint8_t local[3];
    JQVKbGetLockStates(local);
    // Caps Lock, Num Lock, Scroll Lock: index in the states and key id.
    const struct
    {
        int index;
        int32_t keyId;
    } keys[] = { { 1, 64 }, { 0, 112 }, { 2, 14 } };
    // Only differing locks are toggled, by a press and a release. With states {1, 0, 0} and local
    // {0, 0, 0}, just index 0 differs and key id 112 is sent.
    for (const auto& key : keys) {
        if ((states[key.index] != 0) == (local[key.index] != 0))
            continue;
        m_packets->handle(CJQVKbPacket::UnicodeKey(true, key.keyId));
        m_packets->handle(CJQVKbPacket::UnicodeKey(false, key.keyId));
    }
}

void CJQVKbClient::SetKeyFilter(IJQVKbKeyFilter* filter)
{
    m_filter = filter;
}

void CJQVKbClient::ResetKeyState()
{
    m_state.Reset();
}

void CJQVKbClient::SetLegacyScanCodes(bool on)
{
    m_legacy.SetLegacyScanCodes(on);
}

void CJQVKbClient::SetLayoutChangeListener(IJQVKbLayoutChangeListener* listener)
{
    m_layoutChange.SetListener(listener);
}

IJQVKbClient* JQVKbCreateClient(IJQVKbPacketHandler* handler)
{
    // Null when the memory cannot be allocated.
    return new (std::nothrow) CJQVKbClient(handler);
}
