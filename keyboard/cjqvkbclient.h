/*
 * Declares the keyboard client, which holds its key state, the three mode handlers and the layout
 * watcher by value. The packet handler, key filter and layout listener are plain pointers that it
 * never deletes, so they must outlive their use here.
 */
#pragma once

#include "keyboard/cjqvkbclientlegacyhandler.h"
#include "keyboard/cjqvkbclientunicodehandler.h"
#include "keyboard/cjqvkblayoutchangehandler.h"
#include "keyboard/cjqvkbstate.h"
#include "keyboard/ijqvkbclient.h"
#include "runtime/jqvlog.h"

class CJQVKbClient : public IJQVKbClient, public TJQVLogFacilityW<CJQVKbClient>
{
public:
    static constexpr const char16_t* kJQVLogComponent = u"JQVKeyboard";

    explicit CJQVKbClient(IJQVKbPacketHandler* packets);
    ~CJQVKbClient() override;

    void SetMode(int32_t mode) override;
    int32_t GetMode() const override;
    bool ProcessKeyEvent(const JQVKbKeyEvent& event) override;
    void ProcessCharacter(char16_t character, bool down) override;
    void SyncLockKeys(const uint8_t* states) override;
    void SetKeyFilter(IJQVKbKeyFilter* filter) override;
    void ResetKeyState() override;
    void SetLegacyScanCodes(bool on) override;
    void SetLayoutChangeListener(IJQVKbLayoutChangeListener* listener) override;

    CJQVKbLayoutChangeHandler& LayoutChangeHandler() { return m_layoutChange; }

private:
    int32_t m_mode = 1;
    /* Declared before the handlers, which keep its address: it is constructed before them and
       destroyed after them. */
    CJQVKbState m_state;
    /* Points at one of the three handlers below, inside this same object. */
    IJQVKbClientHandler* m_current;
    CJQVKbClientLegacyHandler m_legacy;
    CJQVKbClientScancodeHandler m_scancode;
    CJQVKbClientUnicodeHandler m_unicode;
    CJQVKbLayoutChangeHandler m_layoutChange;
    /* Null means that no event is filtered. */
    IJQVKbKeyFilter* m_filter = nullptr;
    IJQVKbPacketHandler* m_packets;
};
