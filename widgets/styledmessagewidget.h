#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"

#include <QWidget>

#include <memory>

class LanguageController;

// The error panel of the web console: an image, a message about why the console could not be loaded
// (the network connection, or a proxy sign-in the user cancelled) and a "Try again" button.
class StyledMessageWidget : public QWidget, public ThemedObject, public LocalizedObject
{
    Q_OBJECT

public:
    enum class Reason
    {
        Network,
        ProxySignInCancelled,
    };

    StyledMessageWidget(ThemeController& theme, LanguageController& language, QWidget* parent = nullptr);
    ~StyledMessageWidget() override;

    void setReason(Reason reason);
    QString text() const;

    void applyTheme() override;
    void retranslate() override;

signals:
    void tryAgainPressed();

private:
    struct Form;
    std::unique_ptr<Form> m_form;
    Reason m_reason = Reason::Network;
};
