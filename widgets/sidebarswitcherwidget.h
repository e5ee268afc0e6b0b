#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"

#include <QMap>
#include <QString>
#include <QWidget>

#include <memory>

class IconButton;
class LanguageController;

// A row of switch buttons ("Sessions", "Downloads") of which exactly the last clicked is checked.
class SideBarSwitcherWidget : public QWidget, public ThemedObject, public LocalizedObject
{
    Q_OBJECT

public:
    enum ButtonType
    {
        Sessions = 0,
        Downloads = 1,
    };
    Q_ENUM(ButtonType)

    struct ButtonInfo
    {
        QString iconPath;
        QString checkedIconPath;
        ButtonType type = Sessions;
    };

    SideBarSwitcherWidget(ThemeController& theme, LanguageController& language, QWidget* parent = nullptr);
    ~SideBarSwitcherWidget() override;

    void addButton(const ButtonInfo& info);
    // Clicks the button of that type as the user would; nothing when there is none.
    void selectButton(ButtonType type);
    IconButton* button(ButtonType type) const;

    static QString buttonName(ButtonType type);

    void applyTheme() override;
    void retranslate() override;

signals:
    void buttonClicked(SideBarSwitcherWidget::ButtonType type);

private:
    void onButtonClicked();
    void applyCornerRadii(IconButton* button, ButtonType type) const;

    struct Form;
    std::unique_ptr<Form> m_form;
    QMap<ButtonType, IconButton*> m_buttons;
};
Q_DECLARE_METATYPE(SideBarSwitcherWidget::ButtonType)
