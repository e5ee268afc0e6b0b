#pragma once

namespace Platform {

// Whether the window system the GUI will use can be reached, asked before the application object
// exists: Qt ends the process with an abort when it cannot connect. True wherever Qt is told to
// use another platform than X11 (QT_QPA_PLATFORM, -platform) or a Wayland session may serve it.
bool displayServerReachable(int argc, char** argv);

} // namespace Platform
