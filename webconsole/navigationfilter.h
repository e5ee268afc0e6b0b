#pragma once

#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <vector>

enum class UrlFilterAction : std::int32_t
{
    Allow = 0,
    OpenExternally = 1,
};

enum class UrlFilterErrors : std::int32_t
{
    Ignore = 0,
    Report = 1,
};

enum class UrlFilterWindowType : std::int32_t
{
    Ignore = 0,
    Respect = 1,
};

// One rule of the console page's navigation filter. A rule is matched against the parsed URL, never
// its whole text, so a query or a path cannot make a foreign host look like one of the vendor's.
// Every condition that is set must hold.
struct UrlFilterRule
{
    enum class HostMatch
    {
        Any,           // no host condition
        Exact,         // the host equals `host`
        OrSubdomain,   // the host equals `host` or ends with "." + `host`
        FirstLabel,    // the host's first label begins with `host`; with `domain` set, the host lies under it
        InstanceLabel, // the host lies under `domain` and one of its other labels equals `host`
    };

    QRegularExpression pattern; // searched in the fully decoded path
    QString scheme;             // required scheme, or empty for any
    HostMatch hostMatch = HostMatch::Any;
    QString host;
    QStringList domains;
    QString pathPrefix;
    UrlFilterAction action = UrlFilterAction::Allow;
    UrlFilterErrors errors = UrlFilterErrors::Report;
    UrlFilterWindowType windowType = UrlFilterWindowType::Respect;

    bool matches(const QUrl& url) const;
    // The scheme and host conditions alone; false for a rule without a host condition.
    bool namesHost(const QUrl& url) const;
};

namespace NavigationFilter {

// The 19 rules in the order they are tried; built once per process.
const std::vector<UrlFilterRule>& rules();
// The first rule that matches, or null: the URL then loads in the page with its errors reported.
const UrlFilterRule* firstMatch(const QUrl& url);
// A page of the maker's identity services, where the console signs in: its host is one of them or
// lies under one, compared by whole labels, and its scheme and port are the configured identity
// service's.
bool isSignInPage(const QUrl& url);
// The identity service the console signs in with, for its scheme and port; https on its default
// port until set.
void setSignInService(const QUrl& service);
// A host that a rule of the table names, or a sign-in page's: one of the maker's own.
bool isMakerHost(const QUrl& url);
// Schemes of the program's own resources and of local files, which no web document may open.
bool isLocalScheme(const QUrl& url);
// An address the engine does not show itself but passes to a program of the desktop (mail, other
// programs' own schemes).
bool leavesEngine(const QUrl& url);
// An address a window of the console may load for a page that asked for one: a web page, or a
// page's blob. The engine keeps pages from opening its other schemes; a load by the console would
// not be held to that.
bool isWebWindowScheme(const QUrl& url);

} // namespace NavigationFilter
