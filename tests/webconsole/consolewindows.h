#pragma once

#include "webconsole/webwindowregistry.h"
#include "webconsole/webzeruvevview.h"

#include "core/appsettings.h"
#include "firstpaints.h"
#include "webconsolefixture.h"

#include <QPointer>
#include <QSignalSpy>
#include <QUrl>

namespace WebConsoleTest {

// The console's view with its window registry, on a site of the given address; the windows it
// opened are closed when it goes.
struct ConsoleWindows
{
    explicit ConsoleWindows(const QUrl& site)
        : fixture(site)
        , view(WebZeruvevView::IntegrationSettings{true, 0, QString(), WebZeruvevPage::Master}, fixture.profile.get(),
              QPointer<AppSettings>(fixture.settings.get()), nullptr, fixture.language.get(), fixture.theme.get(),
              nullptr, &registry, nullptr)
    {
        view.resize(800, 600);
        view.show();
    }
    ~ConsoleWindows() { registry.closeAll(); }

    bool load(const QUrl& url)
    {
        QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
        view.load(url);
        return loaded.wait(TestSupport::scaledTimeout(30000)) && loaded.first().first().toBool();
    }

    WebConsoleFixture fixture;
    WebWindowRegistry registry{nullptr};
    WebZeruvevView view;
    FirstPaints paints{*view.page()};
};

} // namespace WebConsoleTest
