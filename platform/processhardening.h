#pragma once

namespace Platform {

// Limits where the process looks for libraries that are loaded without a full path. On Linux the
// dynamic loader already takes its search path from the program and the system configuration
// only, so there is nothing to change; the call keeps its place in the start-up.
void hardenLibrarySearchPath();

} // namespace Platform
