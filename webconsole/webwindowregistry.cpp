#include "webconsole/webwindowregistry.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

Q_LOGGING_CATEGORY(lcWebWindowRegistry, "WebWindowRegistry")

WebWindowRegistry::WebWindowRegistry(QObject* parent)
    : QObject(parent)
{
}

WebWindowRegistry::~WebWindowRegistry() = default;

bool WebWindowRegistry::registerWindow(QWidget* window)
{
    qCDebug(lcWebWindowRegistry).nospace() << "registerWindow" << ": window=" << window;
    if (m_windows.count(window)) {
        qCWarning(lcWebWindowRegistry).nospace()
            << "registerWindow" << ": window already registered, window=" << window;
        return false;
    }
    m_windows.insert(window);
    // The pointer is bound: by the time destroyed arrives the widget part is gone.
    connect(window, &QObject::destroyed, this, [this, window] { onWindowDestroyed(window); });
    window->installEventFilter(this);
    return true;
}

bool WebWindowRegistry::unregisterWindow(QWidget* window)
{
    qCDebug(lcWebWindowRegistry).nospace() << "unregisterWindow" << ": window=" << window;
    window->removeEventFilter(this);
    // Otherwise a window registered again, or destroyed later, would be reported twice.
    disconnect(window, &QObject::destroyed, this, nullptr);
    return m_windows.erase(window) > 0;
}

void WebWindowRegistry::closeAll()
{
    std::vector<QPointer<QWidget>> open(m_windows.begin(), m_windows.end());
    qCDebug(lcWebWindowRegistry).nospace() << "closeAll" << ": windows=" << open.size();
    for (const QPointer<QWidget>& window : open) {
        if (window)
            window->close();
        // A window that refused to close or only scheduled its deletion goes now.
        delete window.data();
    }
}

void WebWindowRegistry::onWindowDestroyed(QWidget* window)
{
    // Only the QObject part is left: the filter goes with it, and the pointer is only a key now.
    qCDebug(lcWebWindowRegistry).nospace() << "onWindowDestroyed" << ": window=" << static_cast<void*>(window);
    qCDebug(lcWebWindowRegistry).nospace() << "unregisterWindow" << ": window=" << static_cast<void*>(window);
    if (m_windows.erase(window) == 0) {
        qCWarning(lcWebWindowRegistry).nospace()
            << "onWindowDestroyed" << ": failed to unregister window, window=" << static_cast<void*>(window);
    }
}

bool WebWindowRegistry::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::ActivationChange:
        emit windowFocusChanged();
        break;
    case QEvent::WindowStateChange:
        emit windowStateChanged();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
