/*
 * Checks each redirect of a request before it is followed. A client calls stopAtRedirects before
 * sending and followAllowed on the reply; the handler then either lets the hop pass or aborts.
 */
#include "core/redirectpolicy.h"

#include "core/utils.h"

#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace RedirectPolicy {

bool isAllowed(const QUrl& from, const QUrl& to, const EndpointCheck& endpointAllowed)
{
    if (!to.isValid() || to.isRelative() || !to.userInfo().isEmpty())
        return false;
    if (from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https"))
        return false;
    return endpointAllowed(to);
}

EndpointCheck sameOrigin(const QUrl& origin)
{
    return [origin](const QUrl& to) {
        // An absent port compares as -1, so an address with an explicit :443 does not match one
        // without a port.
        return to.scheme() == origin.scheme() && to.host().compare(origin.host(), Qt::CaseInsensitive) == 0
            && to.port(-1) == origin.port(-1);
    };
}

void stopAtRedirects(QNetworkRequest& request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
}

// The category is held by reference and must outlive the reply.
void followAllowed(QNetworkReply* reply, EndpointCheck endpointAllowed, const QLoggingCategory& category)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply,
        [reply, endpointAllowed = std::move(endpointAllowed), &category](const QUrl& target) {
            // isAllowed refuses relative addresses, so the target is made absolute first.
            const QUrl to = reply->url().resolved(target);
            if (isAllowed(reply->url(), to, endpointAllowed)) {
                // Under the user-verified policy the reply waits for this signal.
                emit reply->redirectAllowed();
                return;
            }
            qCWarning(category).noquote() << "Refusing a redirect to an address that may not receive the token:"
                                          << Utils::sanitizeUrlForLog(to).toString();
            reply->abort();
        });
}

} // namespace RedirectPolicy
