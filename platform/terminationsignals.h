#pragma once

#include <functional>

namespace Platform {

// Turns SIGTERM and SIGINT into a call on the main thread's event loop, so a console asked to stop
// by the system or a terminal ends through its normal shut-down. Install once, after the
// application object exists.
void installTerminationHandler(std::function<void()> onTermination);

} // namespace Platform
