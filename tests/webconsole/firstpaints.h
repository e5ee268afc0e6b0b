#pragma once

#include "support/processrunner.h"

#include <QCursor>
#include <QDeadlineTimer>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWidget>

#include <memory>
#include <optional>

// Where a click into a page of the engine gets lost, and what a test waits for so that it is not:
// - The engine holds a document's input until the document has first painted content (until then
//   it shows what was there before): a click that comes sooner is dropped, and the document never
//   hears of it. A document that is clicked needs content to paint (a word will do).
// - A frame of another site paints in a process of its own, and the engine learns where its
//   document lies on the screen only after that: until then a click there goes to the document
//   around the frame, or to none. The pointer is moved there until the frame's document has felt
//   it.
// A script of a world of its own, in every frame of the page, reports both with requests for
// paths of this object's own plus the document's path: the first paint, and each move of the
// pointer.
class FirstPaints
{
public:
    // Only against a hang.
    static int hangGuardMs() { return TestSupport::scaledTimeout(60000); }

    explicit FirstPaints(QWebEnginePage& page)
        : m_prefix(QStringLiteral("/painted-%1").arg(QUuid::createUuid().toString(QUuid::Id128)))
    {
        QWebEngineScript script;
        script.setName(QStringLiteral("FirstPaints"));
        script.setSourceCode(
            QStringLiteral("new PerformanceObserver(function (list, observer) {"
                           " if (list.getEntriesByName('first-contentful-paint').length === 0) return;"
                           " observer.disconnect(); navigator.sendBeacon('%1' + location.pathname); })"
                           ".observe({type: 'paint', buffered: true});"
                           "document.addEventListener('mousemove', function () {"
                           " navigator.sendBeacon('%2' + location.pathname); }, true);")
                .arg(m_prefix, pointerPrefix()));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::UserWorld + 1);
        script.setRunsOnSubFrames(true);
        page.scripts().insert(script);
    }

    // The path the document at `documentPath` asks for once it has painted.
    QString of(const QString& documentPath) const { return m_prefix + documentPath; }

    // Waits for the next paint report of the path, counted from `before`.
    template <typename Server> static bool waitFor(const Server& server, const QString& painted, int before = 0)
    {
        if (QTest::qWaitFor([&] { return server.requestsFor(painted) > before; }, hangGuardMs()))
            return true;
        qWarning("the document never painted: %s", qPrintable(painted));
        return false;
    }

    // Moves the pointer with `move` to the point of the widget, or a pixel beside it, until the
    // document at `documentPath` has felt a move there. A move that no document felt (the engine
    // hands it to no document while it does not know where a frame lies) or that another document
    // felt is made again, a pixel away; moves carry no user action. Each move goes where the
    // pointer is not, or it would be none. Returns where the pointer stands, or nothing after a hang.
    template <typename Server, typename Move>
    std::optional<QPoint> pointAt(const Server& server, const QString& documentPath, const QWidget& widget,
        const QPoint& point, Move move) const
    {
        const QString felt = pointerPrefix() + documentPath;
        const QDeadlineTimer hang(hangGuardMs());
        while (!hang.hasExpired()) {
            const QPoint at = widget.mapToGlobal(point) == QCursor::pos() ? point + QPoint(1, 0) : point;
            const int before = server.requestsFor(felt);
            move(at);
            // The pace of the moves, not a verdict: only the document's report ends the loop.
            if (QTest::qWaitFor([&] { return server.requestsFor(felt) > before; }, 500))
                return at;
        }
        qWarning("the document never felt the pointer: %s (it stands at %d,%d)", qPrintable(documentPath),
            QCursor::pos().x(), QCursor::pos().y());
        return std::nullopt;
    }

    // One click at the point of the widget, once the document there has painted (counted from
    // `paintedBefore` reports of earlier documents at that path) and felt the pointer; that document
    // reports the press with a request for `pressed`. `move` and `press` take the widget's point and
    // say how the pointer gets there and clicks. The waits only guard against a hang.
    template <typename Server, typename Move, typename Press>
    bool clickWith(const Server& server, const QWidget& widget, const QPoint& point, const QString& documentPath,
        const QString& pressed, int paintedBefore, Move move, Press press) const
    {
        if (!waitFor(server, of(documentPath), paintedBefore))
            return false;
        const std::optional<QPoint> at = pointAt(server, documentPath, widget, point, move);
        if (!at)
            return false;
        const int before = server.requestsFor(pressed);
        press(*at);
        return QTest::qWaitFor([&] { return server.requestsFor(pressed) > before; }, hangGuardMs());
    }

    // The same with clicks of Qt's own, at the engine's input widget.
    template <typename Server>
    bool click(QWidget* input, const QPoint& point, const Server& server, const QString& documentPath,
        const QString& pressed) const
    {
        return clickWith(
            server, *input, point, documentPath, pressed, 0, [input](const QPoint& to) { QTest::mouseMove(input, to); },
            [input](const QPoint& at) { QTest::mouseClick(input, Qt::LeftButton, {}, at); });
    }

    // The top document alone needs no report: the page is asked, one question at a time.
    static bool waitForTopDocument(QWebEnginePage& page)
    {
        struct Answer
        {
            bool asking = false;
            bool painted = false;
        };
        const auto answer = std::make_shared<Answer>();
        return QTest::qWaitFor(
            [&] {
                if (!answer->asking) {
                    answer->asking = true;
                    page.runJavaScript(
                        QStringLiteral("performance.getEntriesByName('first-contentful-paint').length > 0"),
                        [answer](const QVariant& painted) {
                            answer->painted = painted.toBool();
                            answer->asking = false;
                        });
                }
                return answer->painted;
            },
            hangGuardMs());
    }

private:
    QString pointerPrefix() const { return m_prefix + QStringLiteral("-pointer"); }

    const QString m_prefix;
};
