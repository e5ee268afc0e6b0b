#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>

class LanguageController;
class QMenu;
class QWindow;
class ThemeController;
class WindowHeaderWidget;

Q_DECLARE_LOGGING_CATEGORY(lcCustomWindowChrome)

// The frameless window kit of one top-level widget: it creates the window's header, wires its
// window buttons, and does what a system frame would do: dragging the header's caption moves the
// window, a press on a resize band resizes it (both handed to the window manager), and a double
// click on the caption maximises or restores it. The header's maximise icon follows the window
// state.
class CustomWindowChrome : public QObject
{
    Q_OBJECT

public:
    // What a point of the window is, with the values of the Windows hit-test codes.
    enum HitCode
    {
        PassOn = 0,
        Caption = 2,
        Left = 10,
        Right = 11,
        Top = 12,
        TopLeft = 13,
        TopRight = 14,
        Bottom = 15,
        BottomLeft = 16,
        BottomRight = 17,
    };

    // Everything the hit test needs, in device pixels. The window rectangle is the one a system
    // frame would have: a maximised window reaches beyond the screen by the frame insets.
    struct HitTestInput
    {
        QRect windowRect;
        int topFrameThickness = 0;
        int headerHeight = 0;
        int menuAreaWidth = 0;
        int buttonsAreaWidth = 0;
        int frameInsetX = 0;
        int frameInsetY = 0;
        bool maximized = false;
    };

    // Show commands of a minimise, maximise or restore that is about to happen.
    enum ShowCommand
    {
        ShowNormal = 1,
        ShowMaximized = 3,
        ShowNoActivate = 4,
        Restore = 9,
    };

    // Starts the window manager's move (Caption) or resize (a band); replaceable for tests.
    using SystemDrag = std::function<bool(QWindow* window, HitCode code)>;

    static constexpr int kResizeBand = 5;

    CustomWindowChrome(ThemeController& theme, LanguageController& language, QWidget* window);
    ~CustomWindowChrome() override;

    static HitCode hitTest(const HitTestInput& input, const QPoint& point);
    // Announces a show command for a window before it takes effect; the chrome of that window
    // then knows whether its frame is going maximised during the change.
    static void noteShowCommand(const QWidget* window, ShowCommand command);
    static int instanceCount();

    WindowHeaderWidget* headerWidget() const { return m_header; }
    void setSystemMenu(QMenu* menu);
    void setTitle(const QString& title);
    void setHeaderVisible(bool visible);
    void updateFrame();

    // The hit test of a point given in global logical coordinates, with the window as it is now.
    HitCode hitTestAt(const QPointF& globalPos) const;
    HitTestInput hitTestInput() const;
    // Whether the frame counts as maximised: a maximise under way, or maximised and no restore under way.
    bool usesMaximizedFrame() const;
    bool isPendingMaximize() const { return m_pendingMaximize; }
    bool isPendingRestore() const { return m_pendingRestore; }

    void setSystemDrag(SystemDrag drag);

    void minimizeWindow();
    void toggleMaximized();
    void closeWindow();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateMetrics();
    int frameInsetX() const;
    int frameInsetY() const;
    void watchNativeWindow();
    bool handleWindowMouseEvent(QEvent* event);
    bool startSystemDrag(HitCode code);
    void updateCursor(HitCode code);

    static QList<CustomWindowChrome*> instances;

    QWidget* m_window;
    bool m_pendingMaximize = false;
    bool m_pendingRestore = false;
    bool m_headerHidden = false;
    WindowHeaderWidget* m_header;
    int m_headerHeight = 0;
    int m_menuAreaWidth = 0;
    int m_buttonsAreaWidth = 0;
    int m_frameInsetX = 0;
    int m_frameInsetY = 0;
    QPointer<QWindow> m_nativeWindow;
    SystemDrag m_systemDrag;
    HitCode m_cursorCode = PassOn;
    bool m_captionPressed = false;
    QPointF m_captionPressPosition;
};
