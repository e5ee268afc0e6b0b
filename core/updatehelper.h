#pragma once

#include "core/proxycredentialsbroker.h"

#include <QObject>

#include <memory>

class AppSettings;
class IUpdater;
class QAuthenticator;
class QNetworkProxy;

// The user-facing side of the update client: the start-up check, the forced-update box and the
// question on close.
class UpdateHelper : public QObject
{
    Q_OBJECT

public:
    UpdateHelper(
        AppSettings* settings, IUpdater* updater, IProxyCredentialsBroker* proxyBroker, QObject* parent = nullptr);
    ~UpdateHelper() override;

    void checkForUpdates();
    // Starts the installation; a failed start is reported to the user and false returned.
    bool installUpdate();
    // True when the found update is to be installed as the console closes.
    bool confirmUpdateOnClose();

    void onProxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator);

signals:
    void immediateUpdateRequested();
    void updateDone();

private slots:
    void onUpdateFound();

private:
    AppSettings* m_settings;
    IUpdater* m_updater;
    std::shared_ptr<IProxyCredentialsBroker::Client> m_proxyClient;
};
