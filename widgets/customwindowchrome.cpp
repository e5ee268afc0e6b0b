/*
 * Provides window-frame behaviour from mouse events: the filter on the native window turns a
 * position into a HitCode, which decides whether to set a cursor, swallow the event, maximise, or
 * hand a move or resize to the window manager. hitTest works on plain numbers in device pixels,
 * which hitTestInput gathers from cached header metrics and the live window. Show commands are
 * noted before the state changes, so the frame counts as maximised or restored during the change.
 * A resize refreshes the metrics, and a show or new window id makes the filter follow the native
 * window.
 */
#include "widgets/customwindowchrome.h"

#include "core/platformutils.h"
#include "widgets/windowheaderwidget.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

Q_LOGGING_CATEGORY(lcCustomWindowChrome, "CustomWindowChrome")

QList<CustomWindowChrome*> CustomWindowChrome::instances;

namespace {

// The values of Row and Column index kTable in hitTest, so their order has to match its rows and
// columns.
enum class Row
{
    TopBand,
    CaptionRow,
    Middle,
    BottomBand,
};

enum class Column
{
    Left,
    Middle,
    Right,
};

// PassOn and Caption have no edge and give an empty set, which updateCursor takes as the sign that
// no resize cursor is due.
Qt::Edges edgesOf(CustomWindowChrome::HitCode code)
{
    switch (code) {
    case CustomWindowChrome::Left: return Qt::LeftEdge;
    case CustomWindowChrome::Right: return Qt::RightEdge;
    case CustomWindowChrome::Top: return Qt::TopEdge;
    case CustomWindowChrome::TopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case CustomWindowChrome::TopRight: return Qt::TopEdge | Qt::RightEdge;
    case CustomWindowChrome::Bottom: return Qt::BottomEdge;
    case CustomWindowChrome::BottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case CustomWindowChrome::BottomRight: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
    }
}

Qt::CursorShape cursorOf(CustomWindowChrome::HitCode code)
{
    switch (code) {
    case CustomWindowChrome::Left:
    case CustomWindowChrome::Right: return Qt::SizeHorCursor;
    case CustomWindowChrome::Top:
    case CustomWindowChrome::Bottom: return Qt::SizeVerCursor;
    case CustomWindowChrome::TopLeft:
    case CustomWindowChrome::BottomRight: return Qt::SizeFDiagCursor;
    case CustomWindowChrome::TopRight:
    case CustomWindowChrome::BottomLeft: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

bool windowManagerDrag(QWindow* window, CustomWindowChrome::HitCode code)
{
    if (code == CustomWindowChrome::Caption)
        return window->startSystemMove();
    return window->startSystemResize(edgesOf(code));
}

QRect toDevicePixels(const QRect& rect, qreal ratio)
{
    return QRect(qRound(rect.x() * ratio), qRound(rect.y() * ratio), qRound(rect.width() * ratio),
        qRound(rect.height() * ratio));
}

} // namespace

CustomWindowChrome::CustomWindowChrome(ThemeController& theme, LanguageController& language, QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_header(new WindowHeaderWidget(theme, language, window))
    , m_systemDrag(windowManagerDrag)
{
    instances.append(this);
    connect(m_header->closeButton(), &QPushButton::clicked, this, &CustomWindowChrome::closeWindow);
    connect(m_header->minimizeButton(), &QPushButton::clicked, this, &CustomWindowChrome::minimizeWindow);
    connect(m_header->maximizeButton(), &QPushButton::clicked, this, &CustomWindowChrome::toggleMaximized);
    updateMetrics();
    if (Utils::Platform::hasFramelessWindowChrome()) {
        // The window manager's frame is replaced by the header and the resize bands.
        m_window->setWindowFlag(Qt::FramelessWindowHint, true);
        m_window->installEventFilter(this);
        watchNativeWindow();
    }
}

CustomWindowChrome::~CustomWindowChrome()
{
    instances.removeOne(this);
}

int CustomWindowChrome::instanceCount()
{
    return instances.size();
}

// Row and column are found separately and meet in kTable. Take an 800 by 600 window at 0,0, not
// maximised, with header 32, top frame 8, menu area 40 and buttons area 120. Point 300,3 gives Top
// and 300,20 gives Caption; 750,20 lies over the buttons, which start at 680, and gives PassOn;
// 797,20 gives Right and 300,597 gives Bottom.
CustomWindowChrome::HitCode CustomWindowChrome::hitTest(const HitTestInput& input, const QPoint& point)
{
    const int x = point.x();
    const int y = point.y();
    const int left = input.windowRect.left();
    const int top = input.windowRect.top();
    // QRect::right() and bottom() name the last pixel inside, so these exclusive bounds are built
    // from width and height.
    const int right = left + input.windowRect.width();
    const int bottom = top + input.windowRect.height();
    // A maximised window starts off the screen by the insets, so the header's areas reach that
    // much further in. With insets and top frame of 8 and a header of 32, top is -8: the top band
    // covers -8 to -1 and the caption 0 to 31, so the first row on the screen moves the window
    // instead of resizing it.
    const int ex = input.maximized ? input.frameInsetX : 0;
    const int ey = input.maximized ? input.frameInsetY : 0;

    const bool inCaptionBand = top <= y && y < top + input.headerHeight + ey;
    const bool overButtons = inCaptionBand
        && ((right - input.buttonsAreaWidth - ex <= x && x < right)
            || (left <= x && x < left + input.menuAreaWidth + ex));

    Row row = Row::Middle;
    if (inCaptionBand) {
        // The top band is tested first and so runs above the buttons too. Below it, a point over a
        // button leaves the row at Middle, whose middle column is PassOn, and the click reaches
        // the button.
        if (y < top + input.topFrameThickness)
            row = Row::TopBand;
        else if (!overButtons)
            row = Row::CaptionRow;
    } else if (bottom - kResizeBand <= y && y < bottom) {
        row = Row::BottomBand;
    }

    Column column = Column::Middle;
    if (left <= x && x < left + kResizeBand)
        column = Column::Left;
    else if (right - kResizeBand <= x && x < right)
        column = Column::Right;

    static constexpr HitCode kTable[4][3] = {
        { TopLeft, Top, TopRight },
        { TopLeft, Caption, TopRight },
        { Left, PassOn, Right },
        { BottomLeft, Bottom, BottomRight },
    };
    return kTable[static_cast<int>(row)][static_cast<int>(column)];
}

// To be called before the show call. The first chrome of that window takes the note; a window
// without one is ignored.
void CustomWindowChrome::noteShowCommand(const QWidget* window, ShowCommand command)
{
    for (CustomWindowChrome* chrome : std::as_const(instances)) {
        if (chrome->m_window != window)
            continue;
        switch (command) {
        case ShowMaximized:
            chrome->m_pendingMaximize = true;
            chrome->m_pendingRestore = false;
            break;
        case Restore:
            // A maximised window restored from minimised goes back to maximised.
            if (window->isMaximized() && window->isMinimized()) {
                chrome->m_pendingMaximize = true;
                chrome->m_pendingRestore = false;
            } else {
                chrome->m_pendingRestore = true;
            }
            break;
        case ShowNormal:
        case ShowNoActivate: chrome->m_pendingRestore = true; break;
        }
        return;
    }
}

void CustomWindowChrome::setSystemMenu(QMenu* menu)
{
    m_header->setSystemMenu(menu);
}

void CustomWindowChrome::setTitle(const QString& title)
{
    m_header->setTitle(title);
}

void CustomWindowChrome::setHeaderVisible(bool visible)
{
    qCDebug(lcCustomWindowChrome).nospace() << "setHeaderVisible: visible=" << visible;
    m_header->setVisible(visible);
    m_headerHidden = !visible;
    // The mouse handler returns early while the header is hidden and would not reset a resize
    // cursor, so that happens here.
    if (m_headerHidden)
        updateCursor(PassOn);
}

void CustomWindowChrome::updateFrame()
{
    if (!Utils::Platform::hasFramelessWindowChrome())
        return;
    updateMetrics();
    watchNativeWindow();
}

void CustomWindowChrome::updateMetrics()
{
    m_headerHeight = m_header->headerHeight();
    m_menuAreaWidth = m_header->menuAreaWidth();
    m_buttonsAreaWidth = m_header->buttonsAreaWidth();
    m_frameInsetX = frameInsetX();
    m_frameInsetY = frameInsetY();
}

// Without a system frame there are no system metrics: the frame is what a frame of this scale
// would be, which keeps a maximised window's resize bands off the screen.
int CustomWindowChrome::frameInsetX() const
{
    return Utils::Platform::resizeFrameThickness(m_window->devicePixelRatioF());
}

int CustomWindowChrome::frameInsetY() const
{
    return Utils::Platform::resizeFrameThickness(m_window->devicePixelRatioF());
}

bool CustomWindowChrome::usesMaximizedFrame() const
{
    // A pending maximise outranks a pending restore. During showNormal, isMaximized can still be
    // true, and the pending restore then makes the answer false.
    return m_pendingMaximize || (m_window->isMaximized() && !m_pendingRestore);
}

CustomWindowChrome::HitTestInput CustomWindowChrome::hitTestInput() const
{
    const qreal ratio = m_window->devicePixelRatioF();
    HitTestInput input;
    QRect frame = m_window->frameGeometry();
    if (m_nativeWindow)
        frame = m_nativeWindow->frameGeometry();
    input.windowRect = toDevicePixels(frame, ratio);
    // Insets of 8 turn a 1920 by 1080 window at 0,0 into one of 1936 by 1096 at -8,-8.
    if (usesMaximizedFrame())
        input.windowRect.adjust(-m_frameInsetX, -m_frameInsetY, m_frameInsetX, m_frameInsetY);
    input.topFrameThickness = Utils::Platform::resizeFrameThickness(ratio);
    input.headerHeight = m_headerHeight;
    input.menuAreaWidth = m_menuAreaWidth;
    input.buttonsAreaWidth = m_buttonsAreaWidth;
    input.frameInsetX = m_frameInsetX;
    input.frameInsetY = m_frameInsetY;
    input.maximized = m_window->isMaximized();
    return input;
}

CustomWindowChrome::HitCode CustomWindowChrome::hitTestAt(const QPointF& globalPos) const
{
    const qreal ratio = m_window->devicePixelRatioF();
    // floor also rounds down left of or above the primary screen: -10.5 becomes -11, where a bare
    // cast would give -10.
    const QPoint point(
        static_cast<int>(std::floor(globalPos.x() * ratio)), static_cast<int>(std::floor(globalPos.y() * ratio)));
    return hitTest(hitTestInput(), point);
}

void CustomWindowChrome::setSystemDrag(SystemDrag drag)
{
    m_systemDrag = std::move(drag);
}

void CustomWindowChrome::minimizeWindow()
{
    m_window->showMinimized();
}

void CustomWindowChrome::toggleMaximized()
{
    if (m_window->isMaximized()) {
        // The note comes first, since the show call can deliver state and resize events before it
        // returns.
        noteShowCommand(m_window, ShowNormal);
        m_window->showNormal();
    } else {
        noteShowCommand(m_window, ShowMaximized);
        m_window->showMaximized();
    }
    // The event filter that also sets this icon is installed just with the frameless chrome;
    // elsewhere the icon depends on this line.
    m_header->setMaximized(m_window->isMaximized());
}

void CustomWindowChrome::closeWindow()
{
    m_window->close();
}

void CustomWindowChrome::watchNativeWindow()
{
    // Null until the native window exists, hence the further calls on Show and WinIdChange. If the
    // window was recreated, the filter goes to the new one.
    QWindow* native = m_window->windowHandle();
    if (!native || native == m_nativeWindow)
        return;
    if (m_nativeWindow)
        m_nativeWindow->removeEventFilter(this);
    m_nativeWindow = native;
    // The window sees the mouse before any child widget does, as a system frame would.
    m_nativeWindow->installEventFilter(this);
}

bool CustomWindowChrome::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_nativeWindow && m_nativeWindow)
        return handleWindowMouseEvent(event);
    if (watched != m_window)
        return false;

    switch (event->type()) {
    case QEvent::WindowStateChange:
        if (m_window->windowState() & Qt::WindowMaximized) {
            // The window manager may maximise on its own; from here on the frame is maximised.
            m_pendingMaximize = false;
            m_pendingRestore = false;
            m_header->setMaximized(true);
        } else {
            m_header->setMaximized(false);
        }
        break;
    case QEvent::Resize: {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // The queued call runs back in the event loop, after this resize has been handled, so the
        // metrics are not read in the middle of it.
        if (resize->size() != resize->oldSize())
            QMetaObject::invokeMethod(this, &CustomWindowChrome::updateFrame, Qt::QueuedConnection);
        break;
    }
    case QEvent::Show:
    case QEvent::WinIdChange: watchNativeWindow(); break;
    default: break;
    }
    return false;
}

bool CustomWindowChrome::handleWindowMouseEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease) {
        m_captionPressed = false;
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return false;
    if (m_headerHidden || !m_window->isVisible())
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);

    if (type == QEvent::MouseMove) {
        // While the caption is held, moves are swallowed until they reach the drag distance: if
        // that is 10, a shift of 6 across and 4 down starts the drag. The flag is cleared first
        // because the window manager may keep the button release to itself.
        if (m_captionPressed && (mouse->buttons() & Qt::LeftButton)) {
            const QPointF moved = mouse->globalPosition() - m_captionPressPosition;
            if (moved.manhattanLength() >= QApplication::startDragDistance()) {
                m_captionPressed = false;
                startSystemDrag(Caption);
            }
            return true;
        }
        // With a button held the cursor stays as it is, so a drag inside a child widget does not
        // change it.
        if (mouse->buttons() == Qt::NoButton)
            updateCursor(hitTestAt(mouse->globalPosition()));
        return false;
    }

    const HitCode code = hitTestAt(mouse->globalPosition());
    if (mouse->button() != Qt::LeftButton || code == PassOn)
        return false;
    if (code == Caption) {
        if (type == QEvent::MouseButtonDblClick) {
            m_captionPressed = false;
            toggleMaximized();
            return true;
        }
        // The move starts once the pointer has moved, so that a double click still reaches us.
        m_captionPressed = true;
        m_captionPressPosition = mouse->globalPosition();
        return true;
    }
    if (type == QEvent::MouseButtonDblClick)
        return false;
    // If the window manager refuses the resize this is false, and the press goes on to the
    // widgets.
    return startSystemDrag(code);
}

bool CustomWindowChrome::startSystemDrag(HitCode code)
{
    const bool started = m_systemDrag && m_nativeWindow && m_systemDrag(m_nativeWindow, code);
    qCDebug(lcCustomWindowChrome) << "system drag: code=" << code << "started=" << started;
    return started;
}

void CustomWindowChrome::updateCursor(HitCode code)
{
    // Caption counts as PassOn here, so moving between header and content is no change, and a
    // cursor is set for the resize bands alone.
    if (edgesOf(code) == Qt::Edges())
        code = PassOn;
    if (code == m_cursorCode)
        return;
    m_cursorCode = code;
    if (code == PassOn)
        m_window->unsetCursor();
    else
        m_window->setCursor(cursorOf(code));
}
