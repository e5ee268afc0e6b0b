#pragma once

#include "telemetry/eventtypes.h"
#include "webconsole/windowopenpolicy.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <chrono>
#include <memory>
#include <vector>

class AppSettings;
class ClipboardGate;
class DesktopMediaRequest;
class IDialogFactory;
namespace Logging {
class PageLog;
class RateLimiter;
}
class QAbstractListModel;
class QTimer;
class TokenRequestInterceptor;
class QWebEngineFileSystemAccessRequest;
class QWebEngineNewWindowRequest;
struct UrlFilterRule;

namespace Telemetry {
class EventTracker;
}

// The page in which the web console runs: filters navigation, answers the page's dialogs and
// permission requests, keeps itself active and reports its loads.
class WebZeruvevPage : public QWebEnginePage
{
    Q_OBJECT

public:
    enum TabType
    {
        Master = 0,
        Child = 1,
    };
    Q_ENUM(TabType)

    WebZeruvevPage(QWebEnginePage::WebWindowType windowType, TabType tabType, QWebEngineProfile* profile,
        QPointer<AppSettings> settings, IDialogFactory* dialogFactory, QObject* parent);
    ~WebZeruvevPage() override;

    void setTelemetryCollector(Telemetry::EventTracker* tracker);
    void setSessionContext(const QString& sessionId, const QString& supportType);
    QUrl lastRequestedUrl() const;
    bool ignoresNavigationErrors() const;

    TabType tabType() const { return m_tabType; }
    // The log of what this page's documents cause: one bounded road for their lines.
    Logging::PageLog* pageLog() const { return m_pageLog; }
    QWebEnginePage::WebWindowType windowType() const { return m_windowType; }

    // The clipboard switches of the page follow its main frame: on only while it shows the site.
    void setClipboardForSite(bool enabled);
    // A page of a pop-up window: the pages the rules hand out load in it.
    void markAsPopUp();
    // The user pressed a key or a button in the page's view: one window or hand-out may follow it,
    // soon after; a later one finds no action to spend.
    void noteUserAction();
    // How long a user's action may be spent.
    void setUserActionLifetime(std::chrono::milliseconds lifetime);

    // The engine's window for a request that matched a note of the site's: it stays unshown until
    // its first document shows that the site's own document asked for it and is its opener (or it
    // has none); then windowMayShow follows, else the window is closed unshown. Another document
    // may ask for the noted address first, and is given no window that shows.
    void holdUntilTheSiteOpens(const QUrl& requested);
    // The engine's contents were opened in this page: they come without the page's request
    // interceptor, which the held window needs to see who asks for its documents.
    void contentsAdopted();
    // A window of the console's own that loads its address itself: it may show at once.
    void releaseWindow();
    bool isHeld() const { return m_held; }

    // Offers the request's screens in the dialog factory's screen-choosing dialog.
    void handleDesktopMediaRequest(DesktopMediaRequest& request);

    // What the page grants a capture or other feature for the origin; only the console site's own
    // origin may capture.
    static QWebEnginePage::PermissionPolicy permissionFor(
        QWebEnginePage::Feature feature, const QUrl& origin, const QUrl& site);

    // Whether a document of the origin may open local files through the page: only the site's.
    static bool mayAccessFileSystem(const QUrl& origin, const QUrl& site);

signals:
    void navigated(const QUrl& url);
    void newWindowRequested(const QUrl& url);
    // The page's window may be shown.
    void windowMayShow();
    // A held window was shown to be the site's, or not (and is being closed).
    void siteWindowDecided(bool bySite);

protected:
    bool acceptNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    QWebEnginePage* createWindow(QWebEnginePage::WebWindowType type) override;
    bool javaScriptPrompt(
        const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result) override;
    void javaScriptConsoleMessage(QWebEnginePage::JavaScriptConsoleMessageLevel level, const QString& message,
        int lineNumber, const QString& sourceId) override;

private:
    void onNewWindowRequested(QWebEngineNewWindowRequest& request);
    bool decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    bool refuseOrOpenInBrowser(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    void refuseToLeave(const QUrl& url) const;
    // False when a line that a document's request makes is to be counted instead of written.
    bool admitsRequestLine() const;
    void openInBrowser(const QUrl& url) const;
    void openIfTheUserClickedIt(const QUrl& url);
    static QWebEngineScript clickedLinksScript();
    bool opensWindow() const;
    bool mayOpenWindowFor(QWebEnginePage::NavigationType type, bool isMainFrame);
    // Spends the user's last action; false when there was none since the last spent one.
    bool takeUserAction();
    void refuseWindow(const QUrl& url);
    void openWindow(QWebEnginePage::WebWindowType type, const QUrl& url, const QRect& geometry);
    // The engine's window for a request that matched the note.
    void adoptWindow(QWebEngineNewWindowRequest& request, SiteWindowNotes::Id note);
    void onMainFrameRequested(const QUrl& initiator);
    QWebEngineScript openerCheckScript() const;
    void decideHeldWindow(bool bySite, const char* why);
    // The first document's opener check said `said` of its opener.
    void decideOpenerCheck(const QString& said);
    // Where a copy of the window script acts: the page's copy in every document of its page, the
    // profile's copy in the site's documents and those below them, in any page of the profile.
    enum class ScriptCopy
    {
        Page,
        Profile,
    };
    QWebEngineScript windowOpensScript(ScriptCopy copy) const;
    // True when the prompt was a note of a window the site's document is opening, or looked like one.
    bool takeSiteWindowNote(const QUrl& securityOrigin, const QString& msg, const QString& address);
    void updateWindowBlocking();
    void closeIfNothingShown(bool accepted, bool isMainFrame);
    void onFeaturePermissionRequested(const QUrl& origin, QWebEnginePage::Feature feature);
    void onFileSystemAccessRequested(QWebEngineFileSystemAccessRequest request);
    void onLifecycleStateChanged(QWebEnginePage::LifecycleState state);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    QUrl siteUrl() const;
    bool staysInConsole(const QUrl& url, const UrlFilterRule* rule) const;
    bool mayShowScriptDialog(const QUrl& securityOrigin, const QString& msg, const char* kind) const;

    QWebEnginePage::WebWindowType m_windowType;
    TabType m_tabType;
    QPointer<AppSettings> m_settings;
    Telemetry::EventTracker* m_eventTracker = nullptr;
    IDialogFactory* m_dialogFactory;
    bool m_popUp = false;
    bool m_clipboardForSite = false;
    ClipboardGate* m_clipboardGate = nullptr;
    // Documents, frames of other origins among them, make these lines at will.
    Logging::PageLog* m_pageLog = nullptr;
    Logging::RateLimiter* m_leaveRefusals = nullptr;
    Logging::RateLimiter* m_requestLines = nullptr;
    Logging::RateLimiter* m_navigationLines = nullptr;
    TokenRequestInterceptor* m_interceptor = nullptr;
    SiteWindowNotes m_siteWindowNotes;
    // The held windows this page's requests made, until each is decided.
    std::vector<QPointer<WebZeruvevPage>> m_heldWindows;
    // Held: who asked for the window's first document, and the word its opener check says (kept
    // once decided: the check may still come).
    bool m_held = false;
    bool m_askedBySite = false;
    QUrl m_heldUrl;
    QString m_openerWord;
    QTimer* m_holdGuard = nullptr;
    bool m_userActionPending = false;
    QElapsedTimer m_sinceUserAction;
    std::chrono::milliseconds m_userActionLifetime { 3000 };
    bool m_showsDocument = false;
    bool m_openedExternally = false;
    bool m_ignoreErrors = false;
    QUrl m_lastRequestedUrl;
    QString m_sessionId;
    QString m_supportType;
    bool m_tabLoadLogged = false;
    // False once the page's own destructor has run; the answers of its scripts check it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

QDebug operator<<(QDebug debug, WebZeruvevPage::TabType type);
