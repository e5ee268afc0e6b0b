#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"

#include <QWidget>

#include <memory>

class LanguageController;

// The error panel of the web console: an image, a message about why the console could not be loaded
// (the network connection, unless the server refused the connection, answered with an error or a
// proxy sign-in was cancelled) and a "Try again" button.
class StyledMessageWidget : public QWidget, public ThemedObject, public LocalizedObject
{
    Q_OBJECT

public:
    enum class Reason
    {
        Network,
        ConnectionRefused,
        HttpStatus,
        ProxySignInCancelled,
    };

    StyledMessageWidget(ThemeController& theme, LanguageController& language, QWidget* parent = nullptr);
    ~StyledMessageWidget() override;

    // The status is the server's HTTP status, for HttpStatus.
    void setReason(Reason reason, int httpStatus = 0);
    QString text() const;

    void applyTheme() override;
    void retranslate() override;

signals:
    void tryAgainPressed();

private:
    QString reasonText() const;

    struct Form;
    std::unique_ptr<Form> m_form;
    Reason m_reason = Reason::Network;
    int m_httpStatus = 0;
};
