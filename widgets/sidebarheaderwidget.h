#pragma once

#include "theme/themedobject.h"

#include <QWidget>

#include <memory>

class QSvgWidget;

// The side bar's header: the product logo at the left on the themed background.
class SideBarHeaderWidget : public QWidget, public ThemedObject
{
    Q_OBJECT

public:
    SideBarHeaderWidget(ThemeController& theme, QWidget* parent = nullptr);
    ~SideBarHeaderWidget() override;

    QSvgWidget* logoWidget() const;

    void applyTheme() override;

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};
