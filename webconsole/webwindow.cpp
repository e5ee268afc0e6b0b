/*
 * Hosts a web view in a styled window and lets the page steer it. Signals of the current page
 * drive the window: geometry requests are fitted to the screen, close requests close it, and each
 * successful load is checked for a pop-out session address. The id found there is kept until a
 * later match replaces it or the window closes.
 */
#include "webconsole/webwindow.h"

#include "core/utils.h"
#include "menus/systemmenucontroller.h"
#include "webconsole/webwindowregistry.h"

#include <QCloseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <algorithm>

Q_LOGGING_CATEGORY(lcWebWindow, "WebWindowLog")

namespace {
const QSize kMinimumSize(800, 600);
const QSize kRequestedMinimumSize(100, 100);
} // namespace

WebWindow::WebWindow(QWebEngineProfile* profile, LanguageController* languageController,
    ThemeController* themeController, WebWindowRegistry* registry, QWidget* parent)
    : StyledWindow(*themeController, *languageController, parent)
    , m_systemMenuController(new SystemMenuController(systemMenu(), nullptr, themeController, languageController, 0))
    , m_view(new QWebEngineView(profile, this))
    , m_registry(registry)
{
    // A failed registration is only logged; the window still opens and works.
    if (!m_registry || !m_registry->registerWindow(this))
        qCWarning(lcWebWindow).nospace() << "WebWindow" << ": registration failed, this=" << static_cast<void*>(this);

    // An accepted close deletes the window, so it must live on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    setContentWidget(m_view);
    setMinimumSize(kMinimumSize);

    connect(systemMenuController(), &SystemMenuController::actionTriggered, this,
        &WebWindow::systemMenuActionTriggered);
    connect(m_view, &QWebEngineView::titleChanged, this, &QWidget::setWindowTitle);
    connectPage(m_view->page());
}

void WebWindow::setPage(QWebEnginePage* page)
{
    m_view->setPage(page);
    // The connections belong to a page, not to the view, so a replacement page needs its own.
    connectPage(page);
}

void WebWindow::connectPage(QWebEnginePage* page)
{
    connect(page, &QWebEnginePage::geometryChangeRequested, this, &WebWindow::onGeometryChangeRequested);
    connect(page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
    connect(page, &QWebEnginePage::loadingChanged, this, &WebWindow::onPageLoadingChanged);
}

WebWindow::~WebWindow() = default;

QRect WebWindow::fittedGeometry(const QRect& requested, const QMargins& frameMargins, const QRect& available)
{
    QRect result = requested.marginsAdded(frameMargins);
    // With no known screen area there is nothing to fit into, so only the frame margins are added.
    if (available.isEmpty())
        return result;
    // A page may ask for any rectangle; the window stays on the screen and within its work area.
    result.setWidth(std::min(result.width(), available.width()));
    result.setHeight(std::min(result.height(), available.height()));
    // The size was cut down first so that the upper bound cannot fall below the lower one, which
    // std::clamp requires. QRect's right() is left + width - 1, hence the + 1: in an area 1920
    // wide starting at 0, a window 800 wide asked for at 1900 moves to 1919 - 800 + 1 = 1120.
    result.moveLeft(std::clamp(result.left(), available.left(), available.right() - result.width() + 1));
    result.moveTop(std::clamp(result.top(), available.top(), available.bottom() - result.height() + 1));
    return result;
}

void WebWindow::onGeometryChangeRequested(const QRect& geometry)
{
    // The minimum set at construction would override smaller requests, so it is lowered before the
    // geometry is applied.
    setMinimumSize(kRequestedMinimumSize);
    // Before the native window exists its frame is unknown; the request is taken as it stands.
    const QWindow* handle = windowHandle();
    const QMargins margins = handle ? handle->frameMargins() : QMargins();
    const QScreen* target = screen();
    setGeometry(fittedGeometry(geometry, margins, target ? target->availableGeometry() : QRect()));
}

void WebWindow::onPageLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus)
        return;
    qCDebug(lcWebWindow).nospace() << "onPageLoadingChanged" << ": loading succeeded, url="
                                   << Utils::sanitizeUrlForLog(info.url());
    detectPopOutSession(info.url());
}

void WebWindow::detectPopOutSession(const QUrl& url)
{
    if (!url.path(QUrl::FullyDecoded).contains(QLatin1String("popup-container.html"), Qt::CaseInsensitive)) {
        qCDebug(lcWebWindow).nospace() << "detectPopOutSession" << ": popup-container not detected";
        return;
    }
    // The id is read from the fragment, not the path: "#session/ab-12/view" gives "ab-12", since
    // the match stops at the first character outside letters, digits and hyphens.
    static const QRegularExpression sessionPattern(QStringLiteral("session/([a-zA-Z0-9\\-]+)"));
    const QRegularExpressionMatch match = sessionPattern.match(url.fragment());
    if (!match.hasMatch()) {
        qCDebug(lcWebWindow).nospace() << "detectPopOutSession" << ": session fragment not found";
        return;
    }
    const QString sessionId = match.captured(1);
    qCDebug(lcWebWindow).nospace().noquote() << "detectPopOutSession" << ": sessionId=" << sessionId;
    setupPopOutSession(sessionId);
}

void WebWindow::setupPopOutSession(const QString& sessionId)
{
    qCDebug(lcWebWindow).nospace().noquote() << "setupPopOutSession" << ": sessionId=" << sessionId;
    m_popOutSessionId = sessionId;
}

void WebWindow::closeEvent(QCloseEvent* event)
{
    // Navigating away replaces the page's document. The blank address fails the pop-out check, so
    // its load cannot set the id again.
    m_view->setUrl(QUrl(QStringLiteral("about:blank")));
    m_popOutSessionId.reset();
    StyledWindow::closeEvent(event);
}
