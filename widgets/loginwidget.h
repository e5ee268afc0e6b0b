#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"

#include <QWidget>

#include <memory>

class LanguageController;
class QTimer;

// The signed-out panel: a message, an error line hidden until a sign-in fails, and a "Sign in"
// button that stays disabled for ten seconds after a click so that one click starts one sign-in.
class LoginWidget : public QWidget, public LocalizedObject, public ThemedObject
{
    Q_OBJECT

public:
    static constexpr int kReenableDelayMs = 10000;

    LoginWidget(ThemeController& theme, LanguageController& language, QWidget* parent = nullptr);
    ~LoginWidget() override;

    void retranslate() override;
    void applyTheme() override;

    // The owner's answer to a failed sign-in.
    void showLoginError();

    // For tests: the timer that enables the button again.
    QTimer* reenableTimer() const { return m_reenableTimer; }

signals:
    void loginButtonClicked();

private:
    void onSignInClicked();

    struct Form;
    std::unique_ptr<Form> m_form;
    QTimer* m_reenableTimer;
};
