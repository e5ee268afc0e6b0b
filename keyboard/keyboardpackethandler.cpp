/*
 * Passes each packet to the callback, or drops it without one.
 */
#include "keyboard/keyboardpackethandler.h"

void KeyboardPacketHandler::handle(const CJQVKbPacket& packet)
{
    if (m_callback)
        m_callback(packet);
}
