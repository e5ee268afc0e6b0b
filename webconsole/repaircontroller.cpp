/*
 * Asks the user for a repair through a dialog and runs the chosen one as a fixed sequence of
 * steps. Both repairs announce themselves, clear the HTTP cache and end by arming a delayed
 * reload. The cache and cookies are cleared directly on the profile, while local storage, the
 * stored sign-in and the reload are only signalled, so they depend on whoever is connected.
 */
#include "webconsole/repaircontroller.h"

#include "widgets/idialogfactory.h"

#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

Q_LOGGING_CATEGORY(lcRepairController, "RepairController")

RepairController::RepairController(QWidget* dialogParent, AppSettings* /*settings*/, QWebEngineProfile* profile,
    IDialogFactory* dialogFactory, QObject* parent)
    : QObject(parent)
    , m_dialogParent(dialogParent)
    , m_profile(profile)
    , m_dialogFactory(dialogFactory)
{
}

RepairController::~RepairController() = default;

void RepairController::requestRepair()
{
    // Without a factory the dialog is null, and the request ends before anything is announced or
    // cleared.
    const std::unique_ptr<IRepairDialog> dialog
        = m_dialogFactory ? m_dialogFactory->createRepairDialog(DialogParent::GivenWidget, m_dialogParent) : nullptr;
    if (!dialog)
        return;
    qCDebug(lcRepairController).nospace() << "requestRepair"
                                          << ": executing dialog";
    dialog->exec();
    switch (dialog->choice()) {
    case IRepairDialog::Choice::Soft: doSoftRepair(); break;
    case IRepairDialog::Choice::Hard: doHardRepair(); break;
    case IRepairDialog::Choice::None: break;
    }
}

void RepairController::doSoftRepair()
{
    qCDebug(lcRepairController) << "doSoftRepair";
    emit repairStarted();
    clearWebViewCache();
    requestDelayedWebViewReload();
}

void RepairController::doHardRepair()
{
    qCDebug(lcRepairController) << "doHardRepair";
    emit repairStarted();
    clearWebViewCache();
    clearWebViewCookies();
    requestWebViewClearLocalStorage();
    // Emitted before the reload timer is armed, so directly connected receivers have finished by
    // then.
    emit storedSignInClearRequested();
    requestDelayedWebViewReload();
}

void RepairController::clearWebViewCache()
{
    qCDebug(lcRepairController) << "clearWebViewCache";
    m_profile->clearHttpCache();
}

void RepairController::clearWebViewCookies()
{
    qCDebug(lcRepairController) << "clearWebViewCookies";
    m_profile->cookieStore()->deleteAllCookies();
}

void RepairController::requestWebViewClearLocalStorage()
{
    qCDebug(lcRepairController) << "requestWebViewClearLocalStorage";
    emit webViewClearLocalStorageRequested();
}

void RepairController::requestDelayedWebViewReload()
{
    qCDebug(lcRepairController) << "requestDelayedWebViewReload";
    // With this object as context, destroying the controller cancels a pending reload. Each repair
    // arms its own timer.
    QTimer::singleShot(m_reloadDelay, this, &RepairController::webViewReloadRequested);
}
