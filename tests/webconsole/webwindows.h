#pragma once

#include "webconsole/webwindow.h"
#include "webconsole/webwindowregistry.h"

#include <QList>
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

} // namespace WebConsoleTest
