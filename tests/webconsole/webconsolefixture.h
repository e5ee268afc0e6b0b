#pragma once

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"
#include "webconsole/engineswitches.h"
#include "telemetry/eventtracker.h"
#include "widgets/widgetfixture.h"

#include <QFile>
#include <QList>
#include <QSignalSpy>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <algorithm>
#include <memory>
#include <utility>

// Records what the web console reports to telemetry.
class FakeEventTracker : public Telemetry::EventTracker
{
public:
    void track(Telemetry::ApplicationEventType type, const Telemetry::Metadata& metadata) override
    {
        events.append({type, metadata});
    }

    QList<Telemetry::ApplicationEventType> types() const
    {
        QList<Telemetry::ApplicationEventType> result;
        for (const auto& event : events)
            result.append(event.first);
        return result;
    }

    QList<std::pair<Telemetry::ApplicationEventType, Telemetry::Metadata>> events;
};

// The services of a console widget, view or page: settings in a private folder whose "Site" is the
// given URL, the themes, the languages and an off-the-record web profile.
struct WebConsoleFixture : WidgetFixture
{
    explicit WebConsoleFixture(const QUrl& site = QUrl(QStringLiteral("http://site.localhost")))
        : profile(std::make_unique<QWebEngineProfile>())
    {
        settings->site.setValue(site.toString());
    }

    std::unique_ptr<QWebEngineProfile> profile;
};

namespace WebConsoleTest {

// The whole file, or nothing when it cannot be read.
inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a script in the page's main world, or the given one, and waits for its result.
inline QVariant run(QWebEnginePage* page, const QString& script, quint32 worldId = QWebEngineScript::MainWorld)
{
    // The engine may still answer after the guard ran out, or answer with nothing when the page goes:
    // the answer lands in state the callback owns, never in this frame's.
    struct Answer
    {
        QVariant value;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, worldId, [answer](const QVariant& value) {
        answer->value = value;
        answer->done = true;
    });
    if (!QTest::qWaitFor([&] { return answer->done; }, TestSupport::scaledTimeout(20000)))
        qWarning() << "script did not answer:" << script;
    return answer->value;
}

// Waits until the script yields the expected value.
inline bool waitFor(QWebEnginePage* page, const QString& script, const QVariant& expected,
    int timeoutMs = TestSupport::scaledTimeout(20000))
{
    return QTest::qWaitFor([&] { return run(page, script) == expected; }, timeoutMs);
}

// How many captured log messages contain the fragment.
inline int countLines(const TestSupport::LogCapture& log, const QString& fragment)
{
    const QStringList lines = log.messages();
    return int(std::count_if(lines.cbegin(), lines.cend(), [&](const QString& line) { return line.contains(fragment); }));
}

// Loads the URL in a console view and waits until the view has finished handling the load.
template <typename View> bool loadAndWait(View& view, const QUrl& url)
{
    QSignalSpy classified(&view, &View::loadedUrlClassChanged);
    QSignalSpy engineFinished(view.page(), &QWebEnginePage::loadFinished);
    view.load(url);
    return classified.wait(TestSupport::scaledTimeout(30000))
        && (!engineFinished.isEmpty() || engineFinished.wait(TestSupport::scaledTimeout(30000)));
}

} // namespace WebConsoleTest

// For tests of the console's view and windows: the engine starts as the console starts it, with the
// console's own switches for the tests' Site, site.localhost (on whichever port: the engine isolates
// a host, whatever its port).
#define HALVARD_CONSOLE_ENGINE_TEST_MAIN(TestObject)                                                                   \
    HALVARD_WEBENGINE_TEST_MAIN_PREPARED(                                                                              \
        TestObject, EngineSwitches::add(EngineSwitches::console(QUrl(QStringLiteral("http://site.localhost")))))
