/*
 * Loads the MDM console at the remembered tenant address or at a given default, and keeps that
 * memory up to date while the user navigates. Each address change goes through onUrlChanged, which
 * stores only a tenant's welcome page in the settings; loadWithDefaultUrl reads it back and checks
 * it anew.
 */
#include "webconsole/mdmwebwindow.h"

#include "core/appsettings.h"
#include "core/utils.h"
#include "webconsole/mdmpushcertdownloadpage.h"
#include "webconsole/mdmtenanturl.h"

#include <QWebEngineView>

Q_LOGGING_CATEGORY(lcMdmWebWindow, "MdmWebWindow")

MdmWebWindow::MdmWebWindow(QWebEngineProfile* profile, AppSettings* settings, LanguageController* languageController,
    ThemeController* themeController, WebWindowRegistry* registry)
    : WebWindow(profile, languageController, themeController, registry, nullptr)
    , m_settings(settings)
    , m_page(new MdmPushCertDownloadPage(profile, this, registry))
{
    // The view's first page goes, and with it the pop-up window's page connections.
    view()->setPage(m_page);
    setAttribute(Qt::WA_DeleteOnClose, false);
    connect(view(), &QWebEngineView::urlChanged, this, [this](const QUrl& url) { onUrlChanged(url); });
}

void MdmWebWindow::loadWithDefaultUrl(const QUrl& defaultUrl)
{
    // A stored address is dropped once per settings store. The flag set here keeps later calls
    // from erasing what onUrlChanged has saved since.
    if (!m_settings->mdmCustomUrlCleared.value()) {
        m_settings->mdmCustomUrl.setValue(QString());
        m_settings->mdmCustomUrlCleared.setValue(true);
    }
    QUrl url = defaultUrl;
    const QString remembered = m_settings->mdmCustomUrl.value();
    if (!remembered.isEmpty()) {
        // A remembered address is read like any other: only a tenant's welcome page is used.
        if (const std::optional<QUrl> tenantUrl = MdmTenantUrl::fromRemembered(remembered))
            url = *tenantUrl;
    }
    qCDebug(lcMdmWebWindow).nospace().noquote() << "loadWithDefaultUrl"
                                                << ": url=" << Utils::sanitizeUrlForLog(url).toString(QUrl::FullyEncoded);
    view()->load(url);
}

void MdmWebWindow::onUrlChanged(const QUrl& url)
{
    const std::optional<MdmTenantUrl::Match> match = MdmTenantUrl::match(url);
    if (!match)
        return;
    qCDebug(lcMdmWebWindow).nospace().noquote()
        << "onUrlChanged"
        << ": MDM custom url match, group1=" << match->host << ", group2=" << match->tenant;
    // The host whose tenant part is "login" has the same welcome paths but belongs to no tenant;
    // storing it would replace a real tenant's address.
    if (match->tenant.compare(QLatin1String("login"), Qt::CaseInsensitive) == 0) {
        qCDebug(lcMdmWebWindow).nospace() << "onUrlChanged"
                                          << ": login page detected, ignoring";
        return;
    }
    // match has already ensured that the display form is just https, host and path, so
    // fromRemembered can read it back.
    m_settings->mdmCustomUrl.setValue(url.toDisplayString());
}
