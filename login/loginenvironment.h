#pragma once

#include <QString>

// The sign-in configuration of one environment. The rows are installation configuration: built in
// from the build configuration, and replaced field by field by the installation's signin.ini.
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
// other name signs in against Production. The row comes from loginConfigurationPath() where that
// file names it and every value it gives is usable, else from the build configuration.
LoginEnvironment loginEnvironment(const QString& name);

// The same from a given installation file (an empty path: the built-in rows alone).
LoginEnvironment loginEnvironmentFrom(const QString& configurationPath, const QString& name);

// signin.ini in the program's folder, or the file that HLVD_SIGNIN_CONFIG names. Its sections
// [Production], [Stage] and [Development] may give ClientId, ClientSecret, IdentityHost and
// ExchangeHost; hosts are an https origin (scheme, host, port), or http on this machine only.
QString loginConfigurationPath();
