#pragma once

// The console's services, as the console program builds them, over settings in a private folder:
// shared by the benchmarks that run the console's view against the stand-in site.
#include "channel/frontendchannel.h"
#include "channel/sessionmanager.h"
#include "core/appsettings.h"
#include "core/languagecontroller.h"
#include "theme/pellartheme.h"
#include "theme/themecontroller.h"
#include "webconsole/webwindowregistry.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEngineProfile>

#include <memory>

// Starts the stand-in back end (tools/devbackend) and returns its console site, empty when it does not start.
inline QUrl startStandInSite(QProcess& backend, const QString& program)
{
    backend.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    backend.start(program, {});
    QByteArray firstLine;
    while (!firstLine.contains('\n') && backend.waitForReadyRead(20000))
        firstLine += backend.readAllStandardOutput();
    if (!firstLine.contains('\n'))
        return {};
    const QUrl address(QString::fromUtf8(firstLine.left(firstLine.indexOf('\n'))));
    return QUrl(QStringLiteral("http://site.localhost:%1/").arg(address.port()));
}

struct ConsoleServices
{
    explicit ConsoleServices(const QUrl& site)
        : settings(dir.filePath(QStringLiteral("settings.ini")))
        , theme(settings)
        , language(&settings)
    {
        settings.site.setValue(site.toString());
        theme.setBaseTheme(pellarBaseTheme);
        theme.addLayer(pellarDarkThemeLayer, ThemeLayerType::Dark);
        // The server reads the site, whose origin alone may connect, when it starts.
        sessions = std::make_unique<SessionManager>(QPointer<AppSettings>(&settings));
    }

    QTemporaryDir dir;
    AppSettings settings;
    ThemeController theme;
    LanguageController language;
    QWebEngineProfile profile;
    std::unique_ptr<SessionManager> sessions;
    FrontendChannel channel;
    WebWindowRegistry registry;
};
