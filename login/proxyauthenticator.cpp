/*
 * Answers proxy challenges for several network clients from one shared user name and password, and
 * opens a modal dialog when that pair is missing or was turned down. A client asks through its
 * handle, which forwards to the broker; after true it reads the pair through the same handle. The
 * shared state and a "tried" flag in each handle decide between handing out the held pair and
 * asking the user. A newly entered pair is stored, and the other handles' flags are cleared so
 * that they try it. Stored credentials take part once loadStoredCredentials has been called, which
 * the constructor does not do.
 */
#include "login/proxyauthenticator.h"

#include "login/icredentialstorage.h"
#include "widgets/idialogfactory.h"

#include <QLoggingCategory>
#include <QNetworkProxy>

#include <algorithm>

Q_LOGGING_CATEGORY(lcProxyAuthenticator, "ProxyAuthenticator")

const std::wstring ProxyAuthenticator::kCredentialsKey = L"com.Vantorel.Norvath.ProxyCredentials";

ProxyAuthenticator::Client::Client(std::weak_ptr<ProxyAuthenticator> authenticator, const QString& name)
    : authenticator(std::move(authenticator))
    , name(name)
{
}

ProxyAuthenticator::Client::~Client()
{
    // When a shared_ptr destroys the handle, the weak entries for it have already expired, so this
    // clean-up removes the handle's own entry too.
    if (const std::shared_ptr<ProxyAuthenticator> broker = authenticator.lock())
        broker->cleanUpClients();
}

bool ProxyAuthenticator::Client::requestCredentials(const Credentials& credentials)
{
    // Held for the whole request: the dialog's event loop must not see the broker go.
    const std::shared_ptr<ProxyAuthenticator> broker = authenticator.lock();
    return broker && broker->requestCredentials(*this, credentials);
}

bool ProxyAuthenticator::Client::requestCredentials(
    const QString& proxyHost, int proxyPort, const QString& realm, const QString& user, const QString& password)
{
    return requestCredentials(Credentials { proxyHost, proxyPort, realm, user, password });
}

QString ProxyAuthenticator::Client::user() const
{
    // Read from the broker at each call rather than copied into the handle, so a newly entered
    // pair is visible at once. Without a broker the result is empty.
    const std::shared_ptr<ProxyAuthenticator> broker = authenticator.lock();
    return broker ? broker->m_user : QString();
}

QString ProxyAuthenticator::Client::password() const
{
    const std::shared_ptr<ProxyAuthenticator> broker = authenticator.lock();
    return broker ? broker->m_password : QString();
}

ProxyAuthenticator::ProxyAuthenticator(
    ICredentialStorage* credentialStorage, IDialogFactory* dialogFactory, QWidget* dialogParent)
    : m_credentialStorage(credentialStorage)
    , m_dialogFactory(dialogFactory)
    , m_dialogParent(dialogParent)
{
}

ProxyAuthenticator::~ProxyAuthenticator() = default;

void ProxyAuthenticator::loadStoredCredentials()
{
    qCDebug(lcProxyAuthenticator) << "trying to load stored credentials";
    // Read into locals, so a failed read leaves the current pair and state as they were.
    std::wstring user;
    std::wstring password;
    if (!m_credentialStorage || !m_credentialStorage->read(kCredentialsKey, user, password)) {
        qCWarning(lcProxyAuthenticator) << "stored credentials cannot be loaded";
        return;
    }
    m_user = QString::fromStdWString(user);
    m_password = QString::fromStdWString(password);
    m_state = CredentialsState::Stored;
}

std::shared_ptr<IProxyCredentialsBroker::Client> ProxyAuthenticator::registerClient(const QString& name)
{
    std::shared_ptr<ProxyAuthenticator> self = shared_from_this();
    auto client = std::make_shared<Client>(self, name);
    // The list keeps a weak reference; a strong one would keep the handle alive and its
    // destructor, which triggers the clean-up, would not run.
    m_clients.push_back(client);
    return client;
}

// From state Stored, a client's first request sets its flag and returns true with no dialog. Its
// second request means the pair was refused: the state becomes Invalidated and the dialog opens. A
// different client asking for the first time after that also gets the dialog, because Invalidated
// is not usable.
bool ProxyAuthenticator::requestCredentials(Client& client, const Credentials& credentials)
{
    const QString name = client.name;
    qCDebug(lcProxyAuthenticator).nospace().noquote()
        << "requestCredentials: client=" << name << ", tried=" << client._credentialsTried;
    // The dialog's event loop can deliver another client's challenge. It is answered at once with
    // the pair as it stands, which avoids a second dialog on top of the first, and that client's
    // flag is not changed here.
    if (m_dialogExecuting) {
        qCDebug(lcProxyAuthenticator).noquote() << "requesting credentials: dialog already executing, client=" + name;
        return true;
    }
    const bool usable = m_state == CredentialsState::Stored || m_state == CredentialsState::Entered;
    if (!client._credentialsTried) {
        // Set even when there is nothing to hand out: the client then gets its pair from the
        // dialog, and its next challenge must count as a refusal of that pair.
        client._credentialsTried = true;
        if (usable) {
            qCDebug(lcProxyAuthenticator).noquote()
                << "requestCredentials: returning stored credentials, client=" + name;
            return true;
        }
    }
    // A usable pair gets this far just when the flag was already set, that is, when this client
    // has been offered a pair before.
    if (usable) {
        qCDebug(lcProxyAuthenticator).noquote()
            << "requestCredentials: invalidating stored credentials, client=" + name;
        // If the dialog is then canceled the state stays Invalidated, so the next request goes to
        // the dialog instead of reusing the refused pair.
        m_state = CredentialsState::Invalidated;
    }
    qCInfo(lcProxyAuthenticator).noquote() << "requestCredentials: executing input dialog, client=" + name;
    // The client is not touched after the dialog: its owner may have gone during the modal loop.
    return runDialog(&client, name, credentials, usable);
}

// The requester pointer serves for comparing addresses and must not be dereferenced, since the
// handle may be destroyed while the dialog runs. The name is passed separately, from a copy, for
// the same reason.
bool ProxyAuthenticator::runDialog(
    const Client* requester, const QString& clientName, const Credentials& credentials, bool refused)
{
    if (!m_dialogFactory) {
        qCWarning(lcProxyAuthenticator) << "no dialog factory, the proxy challenge cannot be answered";
        return false;
    }
    // The parent is held in a QPointer, so a widget destroyed in the meantime arrives here as
    // null.
    std::unique_ptr<IProxyCredentialsDialog> dialog
        = m_dialogFactory->createProxyCredentialsDialog(DialogParent::GivenWidget, m_dialogParent.data());
    if (!dialog)
        return false;
    // The proxy that challenged this client; the application-wide one only when it named none.
    QString host = credentials.proxyHost;
    int port = credentials.proxyPort;
    // Host and port are replaced together, so a port given without a host is dropped rather than
    // paired with another proxy's name.
    if (host.isEmpty()) {
        const QNetworkProxy applicationProxy = QNetworkProxy::applicationProxy();
        host = applicationProxy.hostName();
        port = applicationProxy.port();
    }
    // After a refusal the user sees why and keeps the name; the refused password is not offered again.
    if (refused)
        dialog->setProxyDescription(host, port, credentials.realm, m_user, QString());
    else
        dialog->setProxyDescription(host, port, credentials.realm, credentials.user, credentials.password);
    dialog->setCredentialsRefused(refused);

    m_dialogExecuting = true;
    const bool accepted = dialog->exec();
    // Reset before the result is looked at; if it stayed set after a cancel, later requests would
    // return true without asking anyone.
    m_dialogExecuting = false;
    if (!accepted) {
        qCWarning(lcProxyAuthenticator).noquote() << "requestCredentials: input dialog canceled: client=" + clientName;
        return false;
    }
    qCInfo(lcProxyAuthenticator) << "new credentials entered";
    // Both values must be copied out before the dialog is destroyed below.
    m_user = dialog->user();
    m_password = dialog->password();
    dialog.reset();
    for (const std::weak_ptr<Client>& entry : m_clients) {
        const std::shared_ptr<Client> other = entry.lock();
        // Handles, not names: two handles may carry one name.
        if (!other || other.get() == requester)
            continue;
        qCDebug(lcProxyAuthenticator).noquote()
            << "requestCredentials: clearing _credentialsTried: client=" + other->name;
        // The next request of that client then returns the new pair instead of opening a dialog.
        // The requester keeps its flag set because it uses the pair right away, so another
        // challenge from it means a refusal.
        other->_credentialsTried = false;
    }
    storeCredentials();
    return true;
}

void ProxyAuthenticator::storeCredentials()
{
    if (!m_credentialStorage
        || !m_credentialStorage->write(kCredentialsKey, m_user.toStdWString(), m_password.toStdWString()))
        qCWarning(lcProxyAuthenticator) << "failed to store credentials, only in-memory storage is available";
    // Set whether or not the write succeeded: a pair that could not be stored still serves the
    // clients for this run.
    m_state = CredentialsState::Entered;
}

void ProxyAuthenticator::cleanUpClients()
{
    const auto before = m_clients.size();
    // Drops each expired entry, not just that of the handle being destroyed.
    std::erase_if(m_clients, [](const std::weak_ptr<Client>& entry) { return entry.expired(); });
    qCDebug(lcProxyAuthenticator).nospace()
        << "client clean up finished: removedCount=" << before - m_clients.size() << ", active=" << m_clients.size();
}
