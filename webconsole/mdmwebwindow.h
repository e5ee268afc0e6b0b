#pragma once

#include "webconsole/webwindow.h"

#include <QLoggingCategory>
#include <QUrl>

class AppSettings;
class MdmPushCertDownloadPage;

Q_DECLARE_LOGGING_CATEGORY(lcMdmWebWindow)

// The window of the MDM console. It remembers the tenant's address that the user ends up on after
// signing in and opens it next time instead of the default one; its page catches the download of
// the certificate-signing request. Closing it only hides it.
class MdmWebWindow : public WebWindow
{
public:
    MdmWebWindow(QWebEngineProfile* profile, AppSettings* settings, LanguageController* languageController,
        ThemeController* themeController, WebWindowRegistry* registry);

    void loadWithDefaultUrl(const QUrl& defaultUrl);
    void onUrlChanged(const QUrl& url);

    MdmPushCertDownloadPage* downloadPage() const { return m_page; }

private:
    AppSettings* m_settings;
    MdmPushCertDownloadPage* m_page;
};
