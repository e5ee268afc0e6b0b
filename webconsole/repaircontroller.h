#pragma once

#include <QLoggingCategory>
#include <QObject>

#include <chrono>

class AppSettings;
class IDialogFactory;
class QWebEngineProfile;
class QWidget;

Q_DECLARE_LOGGING_CATEGORY(lcRepairController)

// Repairs the console's web profile on request: asks which repair, then clears the HTTP cache (and,
// for a hard repair, the cookies and the page's local storage) and has the console reloaded a few
// seconds later. The question goes through the dialog factory, parented to the main window.
class RepairController : public QObject
{
    Q_OBJECT

public:
    RepairController(QWidget* dialogParent, AppSettings* settings, QWebEngineProfile* profile,
        IDialogFactory* dialogFactory, QObject* parent = nullptr);
    ~RepairController() override;

    void requestRepair();

    // The pause between the start of a repair and the reload: five seconds.
    void setReloadDelay(std::chrono::milliseconds delay) { m_reloadDelay = delay; }

signals:
    void repairStarted();
    void webViewReloadRequested();
    void webViewClearLocalStorageRequested();
    // A hard repair signs the technician out: the stored sign-in must go too, or the reload signs
    // straight in again. Whoever keeps the tokens connects this.
    void storedSignInClearRequested();

private:
    void doSoftRepair();
    void doHardRepair();
    void clearWebViewCache();
    void clearWebViewCookies();
    void requestWebViewClearLocalStorage();
    void requestDelayedWebViewReload();

    QWidget* m_dialogParent;
    QWebEngineProfile* m_profile;
    IDialogFactory* m_dialogFactory;
    std::chrono::milliseconds m_reloadDelay = std::chrono::seconds(5);
};
