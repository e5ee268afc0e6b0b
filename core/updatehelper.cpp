/*
 * Puts the user's decisions between the settings and the updater. A check that finds an update
 * comes back through onUpdateFound(), which interrupts the user only for a forced one; any other
 * waits until confirmUpdateOnClose() asks. Both the immediate path and outside callers start the
 * installation through installUpdate().
 */
#include "core/updatehelper.h"

#include "core/appsettings.h"
#include "core/iupdater.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcUpdateHelper, "UpdateHelper")

UpdateHelper::UpdateHelper(
    AppSettings* settings, IUpdater* updater, IProxyCredentialsBroker* proxyBroker, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_updater(updater)
    , m_proxyClient(IProxyCredentialsBroker::registerWith(proxyBroker, QStringLiteral("UpdateHelper")))
{
    // The updater may be null; each method tests it again and then behaves as if there were no
    // update.
    if (m_updater)
        connect(m_updater, &IUpdater::updateFound, this, &UpdateHelper::onUpdateFound);
}

UpdateHelper::~UpdateHelper() = default;

void UpdateHelper::checkForUpdates()
{
    // The setting stops the check alone; an update that is already known can still be installed.
    if (m_settings && m_settings->autoUpdateDisabled.value()) {
        qCWarning(lcUpdateHelper) << "automatic updates are disabled";
        return;
    }
    if (m_updater)
        m_updater->checkForUpdates();
}

bool UpdateHelper::installUpdate()
{
    // A missing updater and a failed start end in the same message and the same false.
    if (m_updater && m_updater->installUpdate())
        return true;
    qCCritical(lcUpdateHelper) << "the update installation could not be started";
    QMessageBox::warning(nullptr, QGuiApplication::applicationDisplayName(),
        QCoreApplication::translate("QObject", "The update could not be started. Please try again later."));
    return false;
}

bool UpdateHelper::confirmUpdateOnClose()
{
    if (!m_updater || !m_updater->isUpdateAvailable()) {
        qCDebug(lcUpdateHelper) << "there is no update available";
        return false;
    }
    // A forced update was already announced by onUpdateFound(), so closing installs it without
    // another question.
    if (m_updater->updateInfo().forced)
        return true;
    const auto answer = QMessageBox::question(nullptr, QGuiApplication::applicationDisplayName(),
        QCoreApplication::translate(
            "QObject", "A newer version of the application is available. Do you want to download it now?"),
        QMessageBox::Yes | QMessageBox::No);
    // Whatever is not an explicit Yes leaves the update for later.
    return answer == QMessageBox::Yes;
}

void UpdateHelper::onUpdateFound()
{
    // An optional update stays silent here.
    if (!m_updater || !m_updater->updateInfo().forced)
        return;
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
        QCoreApplication::translate("QObject",
            "New version available. To keep using the application, you need to update it to the latest "
            "version."),
        QMessageBox::NoButton);
    // A title bar without a close button: the box is answered with one of its two buttons.
    box.setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QPushButton* updateNow
        = box.addButton(QCoreApplication::translate("QObject", "Update now"), QMessageBox::AcceptRole);
    box.addButton(QCoreApplication::translate("QObject", "Update on close"), QMessageBox::RejectRole);
    // exec() runs its own event loop until a button is pressed, so other events are handled while
    // this slot is still on the stack.
    box.exec();
    // The buttons are custom ones, so the answer is found by comparing pointers and not by a
    // standard button code. Escape presses the reject button and therefore means "Update on
    // close".
    if (box.clickedButton() == updateNow) {
        qCInfo(lcUpdateHelper) << "Installing forced update immediately";
        // The console closes only when the installation is under way.
        if (installUpdate())
            emit immediateUpdateRequested();
        return;
    }
    // Nothing needs to be stored for this: confirmUpdateOnClose() reads the forced flag from the
    // updater again.
    qCInfo(lcUpdateHelper) << "Forced update will be installed on close";
}

void UpdateHelper::onProxyAuthenticationRequired(const QNetworkProxy& proxy, QAuthenticator* authenticator)
{
    IProxyCredentialsBroker::answerChallenge(m_proxyClient.get(), proxy, authenticator);
}
