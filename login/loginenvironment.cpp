#include "login/loginenvironment.h"

#include "loginconfig.h"

namespace {

LoginEnvironment row(const char* clientId, const char* clientSecret, const char* identityHost, const char* exchangeHost)
{
    const QString identity = QString::fromUtf8(identityHost);
    return LoginEnvironment {
        QString::fromUtf8(clientId),
        QString::fromUtf8(clientSecret),
        identity + QStringLiteral("/oauth/authorize"),
        identity + QStringLiteral("/oauth/token"),
        QString::fromUtf8(exchangeHost),
    };
}

} // namespace

LoginEnvironment loginEnvironment(const QString& name)
{
    if (name.compare(QLatin1String("Development"), Qt::CaseInsensitive) == 0)
        return row(HALVARD_LOGIN_CLIENT_ID_DEVELOPMENT, HALVARD_LOGIN_CLIENT_SECRET_DEVELOPMENT,
            HALVARD_LOGIN_IDENTITY_HOST_DEVELOPMENT, HALVARD_LOGIN_EXCHANGE_HOST_DEVELOPMENT);
    if (name.compare(QLatin1String("Stage"), Qt::CaseInsensitive) == 0)
        return row(HALVARD_LOGIN_CLIENT_ID_STAGE, HALVARD_LOGIN_CLIENT_SECRET_STAGE, HALVARD_LOGIN_IDENTITY_HOST_STAGE,
            HALVARD_LOGIN_EXCHANGE_HOST_STAGE);
    return row(HALVARD_LOGIN_CLIENT_ID_PRODUCTION, HALVARD_LOGIN_CLIENT_SECRET_PRODUCTION,
        HALVARD_LOGIN_IDENTITY_HOST_PRODUCTION, HALVARD_LOGIN_EXCHANGE_HOST_PRODUCTION);
}
