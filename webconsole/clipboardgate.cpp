/*
 * Switches a page's script access to the clipboard on or off by asking a predicate about the main
 * frame's address, at construction, on each address change and on request.
 */
#include "webconsole/clipboardgate.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <utility>

ClipboardGate::ClipboardGate(QWebEnginePage* page, Allowed allowed)
    : QObject(page)
    , m_page(page)
    , m_allowed(std::move(allowed))
{
    // The document is shown: back on when its origin is allowed.
    connect(page, &QWebEnginePage::urlChanged, this, &ClipboardGate::apply);
    update();
}

void ClipboardGate::onAcceptedNavigation(const QUrl& url, bool isMainFrame)
{
    // This path can only switch off. Switching on waits for urlChanged, because the old document
    // is still shown until then.
    if (isMainFrame && !m_allowed(url))
        apply(url);
}

void ClipboardGate::update()
{
    apply(m_page->url());
}

void ClipboardGate::apply(const QUrl& mainFrameUrl)
{
    const bool allowed = m_allowed(mainFrameUrl);
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, allowed);
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, allowed);
}
