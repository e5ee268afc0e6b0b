/*
 * Null-tolerant helpers that register a network client for proxy credentials and turn a challenge
 * into a filled or reset authenticator.
 */
#include "app/proxycredentialsbroker.h"

#include <QAuthenticator>

std::shared_ptr<IProxyCredentialsBroker::Client> IProxyCredentialsBroker::registerWith(
    IProxyCredentialsBroker* broker, const QString& name)
{
    return broker ? broker->registerClient(name) : nullptr;
}

bool IProxyCredentialsBroker::answerChallenge(Client* client, QAuthenticator* authenticator)
{
    if (!authenticator)
        return false;
    if (client
        && client->requestCredentials(authenticator->realm(), authenticator->user(), authenticator->password())) {
        // Read only after requestCredentials() returned true, since only then are there
        // credentials to use.
        authenticator->setUser(client->user());
        authenticator->setPassword(client->password());
        return true;
    }
    *authenticator = QAuthenticator();
    return false;
}
