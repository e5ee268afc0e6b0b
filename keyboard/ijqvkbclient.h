#pragma once

// The keyboard translation client: key events of the local keyboard in, keyboard packets for a
// remote keyboard out, delivered at once on the calling thread to the owner's packet handler.

#include "keyboard/jqvkbkeyevent.h"
#include "keyboard/jqvkbpacket.h"
#include "runtime/jqvstring.h"

class IJQVKbPacketHandler
{
public:
    virtual void handle(const CJQVKbPacket& packet) = 0;

protected:
    ~IJQVKbPacketHandler() = default;
};

// Optional: sees every key event first; true takes it away from the translation.
class IJQVKbKeyFilter
{
public:
    virtual bool FilterKeyEvent(const JQVKbKeyEvent& event, const uint32_t& modifiers) = 0;

protected:
    ~IJQVKbKeyFilter() = default;
};

// Told on the layout watcher's thread: the default layout of the new layout's language, then the
// new layout itself, by display name.
class IJQVKbLayoutChangeListener
{
public:
    virtual void OnLayoutChanged(const JQVStringW& languageLayout, const JQVStringW& layout) = 0;

protected:
    ~IJQVKbLayoutChangeListener() = default;
};

class IJQVKbClient
{
public:
    virtual ~IJQVKbClient() = default;
    // 1 legacy, 2 scan codes, 3 Unicode; other values are kept but change no handler.
    virtual void SetMode(int32_t mode) = 0;
    virtual int32_t GetMode() const = 0;
    virtual bool ProcessKeyEvent(const JQVKbKeyEvent& event) = 0;
    virtual void ProcessCharacter(char16_t character, bool down) = 0;
    // Sends a press and release of each lock key whose given state (Num, Caps, Scroll) differs
    // from the local one.
    virtual void SyncLockKeys(const uint8_t* states) = 0;
    virtual void SetKeyFilter(IJQVKbKeyFilter* filter) = 0;
    virtual void ResetKeyState() = 0;
    virtual void SetLegacyScanCodes(bool on) = 0;
    virtual void SetLayoutChangeListener(IJQVKbLayoutChangeListener* listener) = 0;
};

// A new client delivering to the handler, which must outlive it; null when it cannot be made.
IJQVKbClient* JQVKbCreateClient(IJQVKbPacketHandler* handler);
