#pragma once

#include <QString>
#include <QUrl>

#include <memory>

class FrontendChannel;
class WebZeruvevWidget;

// What the session manager needs of the window that hosts the one console. The main window
// implements it; it lives here so that the channel does not depend on the window.
class IConsoleWindow
{
public:
    virtual ~IConsoleWindow() = default;

    virtual bool hasNoZeruvev() const = 0;
    // Takes the console's channel object; null when no console was created.
    virtual WebZeruvevWidget* createNewZeruvev(const QUrl& url, quint16 port, const QString& connectionId,
        std::unique_ptr<FrontendChannel> channel, bool forceTabActivation)
        = 0;
    virtual bool isLoggedIn() const = 0;
    virtual void loginWithAutoLoginUrl(const QUrl& url) = 0;
    virtual void bringToFront() = 0;
};
