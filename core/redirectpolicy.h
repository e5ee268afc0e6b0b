#pragma once

#include <QUrl>

#include <functional>

class QLoggingCategory;
class QNetworkReply;
class QNetworkRequest;

// The redirect rule of every request that carries a bearer token: a hop is followed only to an
// address the client's endpoint check accepts, never away from https and never with user
// information in it.
namespace RedirectPolicy {

using EndpointCheck = std::function<bool(const QUrl&)>;

bool isAllowed(const QUrl& from, const QUrl& to, const EndpointCheck& endpointAllowed);
// The check of a client that may talk to one service only: the scheme, host and port of its address.
EndpointCheck sameOrigin(const QUrl& origin);
// Makes the request stop at each redirect, so that nothing reaches the next address before the
// rule has passed it; followAllowed then decides each hop of its reply.
void stopAtRedirects(QNetworkRequest& request);
// A refused hop aborts the reply (it finishes with OperationCanceledError) after a warning.
void followAllowed(QNetworkReply* reply, EndpointCheck endpointAllowed, const QLoggingCategory& category);

} // namespace RedirectPolicy
