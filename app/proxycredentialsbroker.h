#pragma once

#include <QString>

#include <memory>

class QAuthenticator;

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
        // True when credentials to use are available; false when the user cancelled.
        virtual bool requestCredentials(const QString& realm, const QString& user, const QString& password) = 0;
        virtual QString user() const = 0;
        virtual QString password() const = 0;
    };

    virtual ~IProxyCredentialsBroker() = default;
    virtual std::shared_ptr<Client> registerClient(const QString& name) = 0;

    // Registers with the broker when there is one; a null handle otherwise.
    static std::shared_ptr<Client> registerWith(IProxyCredentialsBroker* broker, const QString& name);
    // Answers a proxy challenge through the client: fills the authenticator and returns true, or
    // clears it (which lets the request fail) and returns false. A null client never answers.
    static bool answerChallenge(Client* client, QAuthenticator* authenticator);
};
