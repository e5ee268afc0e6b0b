/*
 * Connects network clients to the shared credentials broker and passes proxy challenges on to it
 * through their handles.
 */
#include "core/proxycredentialsbroker.h"

#include <QAuthenticator>
#include <QNetworkProxy>

std::shared_ptr<IProxyCredentialsBroker::Client> IProxyCredentialsBroker::registerWith(
    IProxyCredentialsBroker* broker, const QString& name)
{
    return broker ? broker->registerClient(name) : nullptr;
}

bool IProxyCredentialsBroker::answerChallenge(Client* client, const QNetworkProxy& proxy, QAuthenticator* authenticator)
{
    // The authenticator's current values go along; the client's new ones are read only after it
    // agrees.
    if (!authenticator || !client
        || !client->requestCredentials(
            proxy.hostName(), proxy.port(), authenticator->realm(), authenticator->user(), authenticator->password()))
        return false;
    authenticator->setUser(client->user());
    authenticator->setPassword(client->password());
    return true;
}
