/*
 * Adapts the packet interface to a std::function, so its owner receives packets without
 * subclassing.
 */
#pragma once

#include "keyboard/ijqvkbclient.h"

#include <functional>

// Hands the translation client's packets to one callable.
class KeyboardPacketHandler : public IJQVKbPacketHandler
{
public:
    virtual ~KeyboardPacketHandler() = default;
    void handle(const CJQVKbPacket& packet) override;
    // Replaces the earlier callback; an empty one drops later packets.
    void setCallback(std::function<void(const CJQVKbPacket&)> callback) { m_callback = std::move(callback); }

private:
    std::function<void(const CJQVKbPacket&)> m_callback;
};
