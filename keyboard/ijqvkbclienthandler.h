#pragma once

// A translation mode of the keyboard client.

#include "keyboard/jqvkbkeyevent.h"

class IJQVKbClientHandler
{
public:
    virtual ~IJQVKbClientHandler() = default;
    virtual void ProcessKeyEvent(const JQVKbKeyEvent& event) = 0;
    virtual void ProcessCharacter(char16_t character, bool down) = 0;
};
