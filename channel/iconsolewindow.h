#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class FrontendChannel;
class WebZeruvevWidget;

// What the session manager needs of the window that hosts the one console. The main window
// implements it; it lives here so that the channel does not depend on the window.
class IConsoleWindow
{
public:
    virtual ~IConsoleWindow() = default;

    // Given the connection id of the document a console's page has shown, revokes it and returns the id
    // for the next document (empty when refused).
    using ConnectionIdRenewal = std::function<QString(const QString& lastConnectionId)>;

    virtual bool hasNoZeruvev() const = 0;
    // Takes the console's channel object; null when no console was created. Each document the console
    // loads presents the id the renewal gives it; without one every document presents connectionId.
    virtual WebZeruvevWidget* createNewZeruvev(const QUrl& url, quint16 port, const QString& connectionId,
        std::unique_ptr<FrontendChannel> channel, bool forceTabActivation, ConnectionIdRenewal renewal)
        = 0;
    virtual bool isLoggedIn() const = 0;
    virtual void loginWithAutoLoginUrl(const QUrl& url) = 0;
    virtual void bringToFront() = 0;

    // Why a launch URL that a second start handed over was not opened.
    enum class LaunchUrlRefusal
    {
        NotAllowed, // not a link to the console's site
        SignedOut, // only a signed-in console opens links
        ConsoleOpen, // the console already shows its own page and opens no second one
    };
    // The technician is told; the link itself is dropped.
    virtual void launchUrlNotOpened(LaunchUrlRefusal reason) = 0;
};
