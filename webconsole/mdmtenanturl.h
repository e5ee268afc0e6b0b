#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Reads the addresses of the MDM console that are worth remembering: the welcome pages of a tenant
// of one of the MDM service's domains, over https, with nothing else in the address (no user, port,
// query or fragment) that could lead another host's page in under a tenant's name.
namespace MdmTenantUrl {

struct Match
{
    QString host; // the whole host
    QString tenant; // the labels before the MDM domain
};

// The MDM service's domains, from the build configuration.
const QStringList& domains();

// A page of the MDM service: https, on its default port, on one of its domains or a tenant's host
// under one.
bool isServiceUrl(const QUrl& url);

// The address is a tenant's welcome page: "https://<tenant labels>.<MDM domain>" followed by
// "/Welcome" or "/WelcomeBack", optionally after "/Login".
std::optional<Match> match(const QUrl& url);

// A remembered address as the settings hold it: the URL when it parses and still is a tenant's
// welcome page.
std::optional<QUrl> fromRemembered(const QString& text);

} // namespace MdmTenantUrl
