#pragma once

#include <QLoggingCategory>
#include <QWidget>

class CustomWindowChrome;
class LanguageController;
class QMenu;
class QVBoxLayout;
class ThemeController;

Q_DECLARE_LOGGING_CATEGORY(lcStyledWindow)

// Base of the console's secondary top-level windows: a frameless window with the header on top
// and one content widget below it. On its first show it takes 80 % of its screen, centred.
class StyledWindow : public QWidget
{
    Q_OBJECT

public:
    StyledWindow(ThemeController& theme, LanguageController& language, QWidget* parent = nullptr);
    ~StyledWindow() override;

    void setContentWidget(QWidget* widget);
    QWidget* contentWidget() const { return m_contentWidget; }
    CustomWindowChrome* chrome() const { return m_chrome; }
    // The menu that the header's menu button opens. The window that derives from this one fills it
    // (with a menu controller whose Qt parent is the menu) and follows its picks.
    QMenu* systemMenu() const { return m_systemMenu; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void resizeToDefaultSize();

    CustomWindowChrome* m_chrome;
    QMenu* m_systemMenu;
    QVBoxLayout* m_layout;
    QWidget* m_contentWidget = nullptr;
    bool m_firstShow = true;
};
