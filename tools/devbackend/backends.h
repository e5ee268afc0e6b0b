#pragma once

class QHttpServer;

namespace DevBackend {

class Router;

// One registration call per back end; main() calls them in this order. The console site's
// catch-all paths come last, so back ends registered before it win for their own paths.
void registerSessionsApi(Router& router);
void registerCrashDumps(Router& router);
void registerIdentityProvider(Router& router);
void registerConsoleSite(Router& router);
// The sessions API's silent answer needs the server's own route, which holds the connection open.
void registerSessionsApiStall(QHttpServer& server);
// The token endpoint's hang mode needs the same.
void registerIdentityProviderTokenEndpoint(QHttpServer& server);
// Downloads stream their bodies (slowly, without a size, cut off), so they use the server's own routes.
void registerDownloads(QHttpServer& server);

} // namespace DevBackend
