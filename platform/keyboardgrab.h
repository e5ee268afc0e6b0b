#pragma once

// The keyboard grab of the capture: while enabled, the window with the keyboard focus grabs the
// keyboard, so that the window manager's own shortcuts reach the capture. The grab follows the
// focus window and is released when disabled, when the application loses the focus and when the
// window goes away. A refused grab is logged and asked for again until it is granted.

namespace Platform {

void setKeyboardGrabEnabled(bool enabled);
// Whether a window of this process holds the grab now.
bool isKeyboardGrabActive();

} // namespace Platform
