#pragma once

#include "menus/imenuactioncontroller.h"
#include "widgets/styledwindow.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <optional>

class QWebEngineLoadingInfo;
class SystemMenuController;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class WebWindowRegistry;

Q_DECLARE_LOGGING_CATEGORY(lcWebWindow)

// A separate top-level window with its own web view, for the windows that console pages open. It
// registers itself with the registry and deletes itself when closed. When it shows the pop-out
// container of a support session it remembers that session's id.
class WebWindow : public StyledWindow
{
    Q_OBJECT

public:
    WebWindow(QWebEngineProfile* profile, LanguageController* languageController, ThemeController* themeController,
        WebWindowRegistry* registry, QWidget* parent = nullptr);
    ~WebWindow() override;

    QWebEngineView* view() const { return m_view; }
    // Shows the page, which the caller made on the window's profile, in place of the view's own.
    void setPage(QWebEnginePage* page);
    const std::optional<QString>& popOutSessionId() const { return m_popOutSessionId; }
    // Fills the styled window's system menu with the small menu; its picks become
    // systemMenuActionTriggered.
    SystemMenuController* systemMenuController() const { return m_systemMenuController; }

    // The requested geometry grown by the frame margins and kept inside the available area.
    static QRect fittedGeometry(const QRect& requested, const QMargins& frameMargins, const QRect& available);

signals:
    void systemMenuActionTriggered(IMenuActionController::Action action, QVariantMap arguments);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void connectPage(QWebEnginePage* page);
    void onGeometryChangeRequested(const QRect& geometry);
    void onPageLoadingChanged(const QWebEngineLoadingInfo& info);
    void detectPopOutSession(const QUrl& url);
    void setupPopOutSession(const QString& sessionId);

    SystemMenuController* m_systemMenuController;
    QWebEngineView* m_view;
    WebWindowRegistry* m_registry;
    std::optional<QString> m_popOutSessionId;
};
