#pragma once

namespace Platform {

// Whether the console draws its own frameless window chrome (title bar, resize frame) on this
// system. Off until the chrome is built for this platform.
constexpr bool kFramelessWindowChrome = false;

} // namespace Platform
