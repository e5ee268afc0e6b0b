#pragma once

#include <QString>

#include <memory>

class QAuthenticator;
class QNetworkProxy;

// The shared broker of proxy credentials, as the network clients of the console see it. Each client
// registers under a name and keeps the returned handle for its lifetime; the broker asks the user
// for credentials on the client's behalf. Without a broker a client answers no proxy challenge.
class IProxyCredentialsBroker
{
public:
    class Client
    {
    public:
        virtual ~Client() = default;
        // True when credentials to use are available; false when the user cancelled. The proxy that
        // challenged is the one the user is asked about.
        virtual bool requestCredentials(
            const QString& proxyHost, int proxyPort, const QString& realm, const QString& user, const QString& password)
            = 0;
        virtual QString user() const = 0;
        virtual QString password() const = 0;
    };

    virtual ~IProxyCredentialsBroker() = default;
    virtual std::shared_ptr<Client> registerClient(const QString& name) = 0;

    // Registers with the broker when there is one; a null handle otherwise.
    static std::shared_ptr<Client> registerWith(IProxyCredentialsBroker* broker, const QString& name);
    // Answers a proxy challenge through the client: fills the authenticator and returns true, or
    // leaves it untouched and returns false. Qt fails the request only when the handler changed
    // nothing; an authenticator that was replaced or cleared is sent again, and challenged again,
    // without end. A null client never answers.
    static bool answerChallenge(Client* client, const QNetworkProxy& proxy, QAuthenticator* authenticator);
};
