#pragma once

class QWidget;

namespace TestSupport {

// Whether the window manager has iconified the top-level window by now, as the X server records
// it (WM_STATE); Qt's own window state changes at the request already, before the window manager
// has acted on it.
bool isIconified(const QWidget* window);

} // namespace TestSupport
