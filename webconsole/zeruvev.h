#pragma once

#include "channel/frontendchannelapiv2.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class FrontendChannel;
class SessionsApiController;
class WebZeruvevWidget;

// The controller of the one console the main window hosts: owns the console's channel object and
// its sessions client, and keeps the state of the page's support sessions.
class Zeruvev : public QObject
{
    Q_OBJECT

public:
    explicit Zeruvev(WebZeruvevWidget* widget);
    ~Zeruvev() override;

    void addSession(const QString& appId);
    std::size_t removeSession(const QString& appId);
    FrontendChannelApiV2::SessionState sessionState(const QString& appId) const;
    void setSessionState(const QString& appId, FrontendChannelApiV2::SessionState state);
    std::size_t sessionCount() const;

    const QString& sessionId() const;
    void setSessionId(const QString& sessionId);
    void clearSessionId();

    int id = 0;
    QPointer<WebZeruvevWidget> widget;
    bool supportAppActive = false;
    std::unique_ptr<FrontendChannel> frontendChannel;
    std::unique_ptr<SessionsApiController> sessionsApiController;
    QStringList pendingCreatedAppIds;

signals:
    void sessionStateChanged(const QString& appId, FrontendChannelApiV2::SessionState state);

private:
    std::map<QString, FrontendChannelApiV2::SessionState> m_sessionStates;
    QString m_sessionId;
};
