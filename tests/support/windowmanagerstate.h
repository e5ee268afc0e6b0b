#pragma once

class QWidget;

namespace TestSupport {

// Whether the window manager has iconified the top-level window by now, as the X server records
// it (WM_STATE); Qt's own window state changes at the request already, before the window manager
// has acted on it.
bool isIconified(const QWidget* window);

// An Alt+Tab of the window manager from the X window that has the focus, as a hand types it: Alt
// goes up only once the window manager holds the keyboard for its switch. It takes the keyboard on
// Tab for a moment and keeps it once it has read the key, which on a busy machine comes after Tab
// is up: an Alt that went up before that would reach the window, and the window manager would hold
// the keyboard until Alt went up again. False when xdotool failed or the window manager never took
// the keys.
bool altTabFrom(unsigned long focusedWindow);

} // namespace TestSupport
