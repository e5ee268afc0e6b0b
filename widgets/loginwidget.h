#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"

#include <QWidget>

#include <memory>
#include <optional>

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

    // What the card may tell it cannot reach, and why, in a user's words.
    enum class Service
    {
        Site,
        SignInService,
    };
    enum class Reason
    {
        Refused,
        NameNotFound,
        TimedOut,
        ConnectionFailed,
    };
    // Shown until a sign-in is started or that service is reached; the button stays usable for another try.
    void showUnreachable(Service service, const QString& host, Reason reason);
    void clearUnreachable(Service service);
    // The text of the error line while it shows, else empty.
    QString errorText() const;

    // For tests: the timer that enables the button again.
    QTimer* reenableTimer() const { return m_reenableTimer; }

signals:
    void loginButtonClicked();

private:
    void onSignInClicked();
    QString unreachableText() const;

    struct Unreachable
    {
        Service service;
        QString host;
        Reason reason;
    };
    std::optional<Unreachable> m_unreachable;
    struct Form;
    std::unique_ptr<Form> m_form;
    QTimer* m_reenableTimer;
};
