#pragma once

namespace Platform {

// Lowers the calling thread's scheduling priority one step below normal, so that background
// work yields to the user interface. Qt's low thread priority changes nothing under Linux's
// default scheduler; a thread's own nice value does.
void lowerCurrentThreadPriority();

} // namespace Platform
