#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>

#include <memory>

class IconButton;
class LanguageController;
class QLabel;
class QMenu;
class QPushButton;

Q_DECLARE_LOGGING_CATEGORY(lcWindowHeaderWidget)

// The title bar of every console window: the menu button that opens the window's system menu, the
// title, and the minimise, maximise/restore and close buttons. The window chrome wires the buttons.
class WindowHeaderWidget : public QWidget, public ThemedObject, public LocalizedObject
{
    Q_OBJECT

public:
    enum class IconKind
    {
        Menu,
        Restore,
        Maximize,
        Minimize,
        Close,
        CloseActive,
    };

    WindowHeaderWidget(ThemeController& theme, LanguageController& language, QWidget* parent = nullptr);
    ~WindowHeaderWidget() override;

    // ":/gfx/Pellar/Win_icon_<kind>[-dark].svg"; an empty path for a kind outside the list.
    static QString iconPath(IconKind kind, bool dark);

    QPushButton* closeButton() const;
    QPushButton* minimizeButton() const;
    QPushButton* maximizeButton() const;
    IconButton* menuButton() const;
    QLabel* titleLabel() const;

    // Device pixels, truncated: what the window chrome's hit test measures with.
    int headerHeight() const;
    int menuAreaWidth() const;
    int buttonsAreaWidth() const;

    void setTitle(const QString& title);
    void setSystemMenu(const QPointer<QMenu>& menu);
    void setMaximized(bool maximized);
    bool isMaximizedShown() const { return m_maximized; }

    void applyTheme() override;
    void retranslate() override;

private:
    void onMenuButtonClicked();
    QString buttonStyle(const QString& icon, QLatin1String background, QLatin1String hovered, QLatin1String pressed,
        const QString& activeIcon) const;

    struct Form;
    std::unique_ptr<Form> m_form;
    QPointer<QMenu> m_systemMenu;
    bool m_maximized = false;
};
