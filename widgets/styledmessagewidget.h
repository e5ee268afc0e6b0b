#pragma once

#include "core/localizedobject.h"
#include "theme/themedobject.h"

#include <QWidget>

#include <memory>

class LanguageController;

// The error panel of the web console: an image, a message about why the console could not be loaded
// (the server refused the connection, its name is unknown, it did not answer in time, it answered
// with an error, the network connection otherwise, or a proxy sign-in the user cancelled) and a
// "Try again" button.
class StyledMessageWidget : public QWidget, public ThemedObject, public LocalizedObject
{
    Q_OBJECT

public:
    enum class Reason
    {
        Network,
        ConnectionRefused,
        NameNotResolved,
        TimedOut,
        HttpStatus,
        ProxySignInCancelled,
    };

    StyledMessageWidget(ThemeController& theme, LanguageController& language, QWidget* parent = nullptr);
    ~StyledMessageWidget() override;

    // The host is the server the load failed on; the status, the server's HTTP status.
    void setReason(Reason reason, const QString& host = QString(), int httpStatus = 0);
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
    QString m_host;
    int m_httpStatus = 0;
};
