#pragma once

#include "webconsole/webwindow.h"
#include "webconsole/webwindowregistry.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWebEngineView>

namespace WebConsoleTest {

// The pop-up web windows among the registry's windows.
inline QList<WebWindow*> webWindows(const WebWindowRegistry& registry)
{
    QList<WebWindow*> windows;
    for (QWidget* widget : registry.windows()) {
        if (auto* window = qobject_cast<WebWindow*>(widget))
            windows.append(window);
    }
    return windows;
}

// The titles their pages show.
inline QStringList windowTitles(const WebWindowRegistry& registry)
{
    QStringList titles;
    for (WebWindow* window : webWindows(registry))
        titles.append(window->view()->title());
    return titles;
}

// Every pop-up web window that was ever shown while this lives, and every title and address its
// page had from then on: a window that showed a document for a moment and went is still seen.
class ShownWindows : public QObject
{
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }

    QStringList titles;
    QList<QUrl> urls;
    QList<QPointer<WebWindow>> windows;

    // The ones still shown.
    QList<WebWindow*> visible() const
    {
        QList<WebWindow*> shown;
        for (const QPointer<WebWindow>& window : windows) {
            if (window && window->isVisible())
                shown.append(window);
        }
        return shown;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = event->type() == QEvent::Show ? qobject_cast<WebWindow*>(watched) : nullptr;
        if (window && !windows.contains(window)) {
            windows.append(window);
            QWebEngineView* view = window->view();
            titles.append(view->title());
            urls.append(view->url());
            connect(view, &QWebEngineView::titleChanged, this, [this](const QString& title) { titles.append(title); });
            connect(view, &QWebEngineView::urlChanged, this, [this](const QUrl& url) { urls.append(url); });
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace WebConsoleTest
