#pragma once

#include <QtGlobal>

class QByteArray;
class QHttpServer;
class QHttpServerResponder;
class QString;

namespace DevBackend {

class Router;

// One registration call per back end; main() calls them in this order. The console site's
// catch-all paths come last, so back ends registered before it win for their own paths.
void registerSessionsApi(Router& router);
void registerCrashDumps(Router& router);
void registerIdentityProvider(Router& router);
// Signs the identity provider's tokens with the key in that file, made (readable by its owner alone)
// when there is none yet. False, with the reason, when it cannot be read, written or trusted.
bool useSigningKeyFile(const QString& path, QString* error);
// With a sign-in host, the home page sends a browser without the console's token to that host's
// identity page (on this server), as the real site does before sign-in. With recordMarks, the home
// page reports its marks (see registerPageMarks).
void registerConsoleSite(Router& router, const QString& signInHost, bool recordMarks);
// Where the home page reports when it painted and when its channel came up, and where they are read;
// registered before the console site, and only when marks are recorded.
void registerPageMarks(Router& router);
// The monitoring back end's log upload; registered before the console site.
void registerMonitoring(Router& router);
// The sessions API's silent answer needs the server's own route, which holds the connection open.
void registerSessionsApiStall(QHttpServer& server);
// The token endpoint's hang mode needs the same.
void registerIdentityProviderTokenEndpoint(QHttpServer& server);
// Downloads stream their bodies (slowly, without a size, cut off), so they use the server's own routes.
void registerDownloads(QHttpServer& server);
// A cacheable script that counts its fetches sends its own cache headers.
void registerCacheProbe(QHttpServer& server);
// The MDM site runs over TLS on a port of its own, answered by its own router, with the PEM certificate and key at the given
// paths. Returns the port, 0 when the files do not load or the port cannot be bound.
quint16 listenMdmSite(QHttpServer& server, Router& router, const QString& certificatePath, const QString& keyPath, QString* error);

// The pieces of an attachment, shared by the back ends that serve files.
constexpr qint64 kAttachmentChunk = 1024;
QByteArray attachmentBody(qint64 size);
// Status line and headers; a negative length sends no Content-Length.
void writeAttachmentHead(QHttpServerResponder& responder, const QString& name, qint64 length);
// Sends that many chunks, one every 50 ms, then closes the connection, whatever the head announced.
void streamSlowly(QHttpServerResponder&& responder, qint64 chunks);

} // namespace DevBackend
