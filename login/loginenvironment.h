#pragma once

#include <QString>

// The sign-in configuration of one environment. The rows come from the build configuration.
struct LoginEnvironment
{
    QString clientId;
    // Empty: a public client, which proves itself through PKCE alone and sends no Basic header.
    QString clientSecret;
    QString authorizationUrl;
    QString accessTokenUrl;
    QString exchangeBaseUrl;
};

// The row for an environment name: "Development" and "Stage" (in any case) have their own; every
// other name signs in against Production.
LoginEnvironment loginEnvironment(const QString& name);
