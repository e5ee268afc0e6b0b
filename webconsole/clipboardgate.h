#pragma once

#include <QObject>
#include <QUrl>

#include <functional>

class QWebEnginePage;

// The clipboard switches of a page's scripts follow the origin of its main frame: on only while the
// document it shows is of an origin the predicate allows. The engine's switches hold for every
// frame of the page; a frame of another origin inside an allowed document cannot be told apart.
class ClipboardGate : public QObject
{
public:
    using Allowed = std::function<bool(const QUrl& mainFrameUrl)>;

    ClipboardGate(QWebEnginePage* page, Allowed allowed);

    // For a navigation the page accepted: off before another origin's document can run. A refused
    // navigation leaves the document, and its switches, as they were.
    void onAcceptedNavigation(const QUrl& url, bool isMainFrame);
    // Sets the switches anew for the document shown, after the predicate changed.
    void update();

private:
    void apply(const QUrl& mainFrameUrl);

    QWebEnginePage* m_page;
    Allowed m_allowed;
};
