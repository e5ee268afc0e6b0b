#pragma once

namespace Platform {

// Whether the console draws its own frameless window chrome (title bar, resize frame) on this
// system. On Linux the chrome hands moves and resizes to the window manager.
constexpr bool kFramelessWindowChrome = true;

} // namespace Platform
