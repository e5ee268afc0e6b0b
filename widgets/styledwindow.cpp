/*
 * Sets up a top-level window whose header comes from CustomWindowChrome, with a single content
 * widget below it. The constructor puts the header into the layout first, and setContentWidget
 * appends to it, which keeps the header on top. The show event sizes the window once and updates
 * the chrome's frame each time; title changes are forwarded to the chrome.
 */
#include "widgets/styledwindow.h"

#include "core/platformutils.h"
#include "widgets/customwindowchrome.h"
#include "widgets/windowheaderwidget.h"

#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

Q_LOGGING_CATEGORY(lcStyledWindow, "StyledWindow")

StyledWindow::StyledWindow(ThemeController& theme, LanguageController& language, QWidget* parent)
    : QWidget(parent)
    , m_chrome(new CustomWindowChrome(theme, language, this))
    , m_systemMenu(new QMenu(this))
    , m_layout(new QVBoxLayout)
{
    Qt::WindowFlags flags
        = Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    // Elsewhere the system's own frame stays.
    if (Utils::Platform::hasFramelessWindowChrome())
        flags |= Qt::FramelessWindowHint;
    setWindowFlags(flags);

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_chrome->headerWidget());
    setLayout(m_layout);

    m_chrome->setHeaderVisible(true);
    m_chrome->setSystemMenu(m_systemMenu);
}

StyledWindow::~StyledWindow() = default;

void StyledWindow::setContentWidget(QWidget* widget)
{
    // Only takes the old widget out of the layout: it is neither deleted nor hidden and remains a
    // child of this window.
    if (m_contentWidget)
        m_layout->removeWidget(m_contentWidget);
    m_contentWidget = widget;
    if (widget)
        m_layout->addWidget(widget);
}

void StyledWindow::showEvent(QShowEvent* event)
{
    if (m_firstShow) {
        // Later shows keep the size and place the user has given the window.
        m_firstShow = false;
        resizeToDefaultSize();
    }
    m_chrome->updateFrame();
    QWidget::showEvent(event);
}

void StyledWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowTitleChange)
        m_chrome->setTitle(windowTitle());
    QWidget::changeEvent(event);
}

void StyledWindow::resizeToDefaultSize()
{
    // The native window handle exists by the time of the show event; without it or a screen the
    // size is left as it is.
    const QWindow* handle = windowHandle();
    if (!handle || !handle->screen())
        return;
    const QRect available = handle->screen()->availableGeometry();
    // An available area of 1920 x 1040 gives 1536 x 832.
    const QSize size(qRound(available.width() * 0.8), qRound(available.height() * 0.8));
    QRect geometry(QPoint(), size);
    geometry.moveCenter(available.center());
    qCDebug(lcStyledWindow).nospace() << "resizeToDefaultSize: windowGeometry=" << geometry;
    setGeometry(geometry);
}
