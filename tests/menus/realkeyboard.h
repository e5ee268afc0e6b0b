#pragma once

// Types keys on the X server through the XTest extension, so that key events take the same road
// as a user's (X server, keymap, Qt's xcb key mapping and shortcut matching).
class RealKeyboard
{
public:
    RealKeyboard();
    ~RealKeyboard();
    RealKeyboard(const RealKeyboard&) = delete;
    RealKeyboard& operator=(const RealKeyboard&) = delete;

    bool isAvailable() const { return m_display != nullptr; }
    // Presses and releases the key of an X keysym, holding Shift when asked.
    void type(unsigned long keysym, bool shift = false);

private:
    void key(unsigned long keysym, bool press);

    void* m_x11 = nullptr;
    void* m_xtst = nullptr;
    void* m_display = nullptr;
};
