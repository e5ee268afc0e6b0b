/*
 * Keeps a map from application id to session state, with a session id string beside it, and logs
 * the view's load and full-screen events. An id has to be added before its state can change:
 * setSessionState ignores an unknown id and sessionState answers Unknown for it. State changes are
 * announced by sessionStateChanged, while adding and removing entries emit nothing.
 */
#include "webconsole/zeruvev.h"

#include "channel/frontendchannel.h"
#include "channel/sessionsapicontroller.h"
#include "webconsole/webzeruvevview.h"
#include "webconsole/webzeruvevwidget.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcZeruvev, "Zeruvev")

Zeruvev::Zeruvev(WebZeruvevWidget* widget)
    : widget(widget)
{
    // id still has its default 0 here; the lambdas below read it when their event arrives and so
    // log its value at that time.
    qCDebug(lcZeruvev).nospace() << "created: id=" << id << ", this=" << static_cast<void*>(this);
    WebZeruvevView* view = widget->view();
    connect(view, &WebZeruvevView::fullScreenRequested, this,
        [this] { qCDebug(lcZeruvev).nospace() << "entered full screen: id=" << id; });
    connect(view, &WebZeruvevView::exitFullScreenRequested, this,
        [this] { qCDebug(lcZeruvev).nospace() << "exited full screen: id=" << id; });
    connect(view, &QWebEngineView::loadStarted, this, [this] { qCDebug(lcZeruvev).nospace() << "load started: id=" << id; });
    connect(view, &QWebEngineView::loadFinished, this,
        [this](bool ok) { qCDebug(lcZeruvev).nospace() << "load finished: id=" << id << ", ok=" << ok; });
    connect(view, &QWebEngineView::loadProgress, this, [this](int progress) {
        qCDebug(lcZeruvev).nospace() << "load progress: id=" << id << ", progress=" << progress;
    });
}

// Defined here because the unique_ptr members need the complete types of what they delete, which
// the header just forward-declares.
Zeruvev::~Zeruvev()
{
    qCDebug(lcZeruvev).nospace() << "destroyed: id=" << id << ", this=" << static_cast<void*>(this);
}

void Zeruvev::addSession(const QString& appId)
{
    // Adding an id twice keeps its present state instead of going back to Idle.
    m_sessionStates.try_emplace(appId, FrontendChannelApiV2::SessionState::Idle);
}

std::size_t Zeruvev::removeSession(const QString& appId)
{
    return m_sessionStates.erase(appId);
}

FrontendChannelApiV2::SessionState Zeruvev::sessionState(const QString& appId) const
{
    const auto it = m_sessionStates.find(appId);
    return it == m_sessionStates.end() ? FrontendChannelApiV2::SessionState::Unknown : it->second;
}

void Zeruvev::setSessionState(const QString& appId, FrontendChannelApiV2::SessionState state)
{
    const auto it = m_sessionStates.find(appId);
    if (it == m_sessionStates.end() || it->second == state)
        return;
    // Stored before the signal, so a slot that calls sessionState sees the new value.
    it->second = state;
    emit sessionStateChanged(appId, state);
}

std::size_t Zeruvev::sessionCount() const
{
    return m_sessionStates.size();
}

const QString& Zeruvev::sessionId() const
{
    return m_sessionId;
}

void Zeruvev::setSessionId(const QString& sessionId)
{
    m_sessionId = sessionId;
}

void Zeruvev::clearSessionId()
{
    m_sessionId.clear();
}
