#pragma once

#include "core/proxycredentialsbroker.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class ICredentialStorage;
class IDialogFactory;

// The one broker of proxy credentials for every network client of the console. Credentials that are
// stored or were typed in this run are offered once per client; a client that is challenged again
// with them gets the dialog. New credentials serve every client and are stored for the next run.
// Owned through a std::shared_ptr; the handles refer to it weakly and go inert when it is gone.
class ProxyAuthenticator : public IProxyCredentialsBroker, public std::enable_shared_from_this<ProxyAuthenticator>
{
public:
    enum class CredentialsState
    {
        None = 0,
        Stored = 1,
        Invalidated = 2,
        Entered = 3,
    };

    // What a client passes with its request: the proxy that challenged, the realm of the challenge
    // and what its authenticator held.
    struct Credentials
    {
        QString proxyHost;
        int proxyPort = 0;
        QString realm;
        QString user;
        QString password;
    };

    class Client : public IProxyCredentialsBroker::Client
    {
    public:
        Client(std::weak_ptr<ProxyAuthenticator> authenticator, const QString& name);
        ~Client() override;

        bool requestCredentials(const Credentials& credentials);
        bool requestCredentials(const QString& proxyHost, int proxyPort, const QString& realm, const QString& user,
            const QString& password) override;
        QString user() const override;
        QString password() const override;

    private:
        friend class ProxyAuthenticator;
        std::weak_ptr<ProxyAuthenticator> authenticator;
        bool _credentialsTried = false;
        QString name;
    };

    static const std::wstring kCredentialsKey;

    ProxyAuthenticator(ICredentialStorage* credentialStorage, IDialogFactory* dialogFactory, QWidget* dialogParent);
    ~ProxyAuthenticator() override;

    void loadStoredCredentials();
    // Throws std::bad_weak_ptr when the broker is not owned by a std::shared_ptr.
    std::shared_ptr<IProxyCredentialsBroker::Client> registerClient(const QString& name) override;

    CredentialsState state() const { return m_state; }
    int clientCount() const { return int(m_clients.size()); }

private:
    bool requestCredentials(Client& client, const Credentials& credentials);
    bool runDialog(const Client* requester, const QString& clientName, const Credentials& credentials, bool refused);
    void storeCredentials();
    void cleanUpClients();

    ICredentialStorage* m_credentialStorage;
    IDialogFactory* m_dialogFactory;
    QPointer<QWidget> m_dialogParent;
    bool m_dialogExecuting = false;
    QString m_user;
    QString m_password;
    CredentialsState m_state = CredentialsState::None;
    std::vector<std::weak_ptr<Client>> m_clients;
};
