#pragma once

namespace DevBackend {

class Router;

// One registration call per back end; main() calls them in this order. The console site's
// catch-all paths come last, so back ends registered before it win for their own paths.
void registerCrashDumps(Router& router);
void registerConsoleSite(Router& router);

} // namespace DevBackend
