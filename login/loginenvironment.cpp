/*
 * Chooses the OAuth client and endpoints for a named environment. The name selects one of three
 * built-in rows, and a configuration file may replace single values of that row. The merged row is
 * then checked as a whole: an unreadable file or one unusable value brings back the complete
 * built-in row and logs a warning. The configuration supplies hosts without paths; the sign-in
 * paths are appended here.
 */
#include "login/loginenvironment.h"

#include "loginconfig.h"

#include "core/appsettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QSettings>
#include <QUrl>
#include <QUuid>

Q_LOGGING_CATEGORY(lcLoginEnvironment, "LoginOrchestrator")

namespace {

// The raw build constants of one environment. The hosts carry no endpoint path, as fromHosts adds
// it.
struct Row
{
    const char* section;
    const char* clientId;
    const char* clientSecret;
    const char* identityHost;
    const char* exchangeHost;
};

const Row kProduction { "Production", HALVARD_LOGIN_CLIENT_ID_PRODUCTION, HALVARD_LOGIN_CLIENT_SECRET_PRODUCTION,
    HALVARD_LOGIN_IDENTITY_HOST_PRODUCTION, HALVARD_LOGIN_EXCHANGE_HOST_PRODUCTION };
const Row kStage { "Stage", HALVARD_LOGIN_CLIENT_ID_STAGE, HALVARD_LOGIN_CLIENT_SECRET_STAGE,
    HALVARD_LOGIN_IDENTITY_HOST_STAGE, HALVARD_LOGIN_EXCHANGE_HOST_STAGE };
const Row kDevelopment { "Development", HALVARD_LOGIN_CLIENT_ID_DEVELOPMENT, HALVARD_LOGIN_CLIENT_SECRET_DEVELOPMENT,
    HALVARD_LOGIN_IDENTITY_HOST_DEVELOPMENT, HALVARD_LOGIN_EXCHANGE_HOST_DEVELOPMENT };

const Row& builtInRow(const QString& name)
{
    if (name.compare(QLatin1String("Development"), Qt::CaseInsensitive) == 0)
        return kDevelopment;
    if (name.compare(QLatin1String("Stage"), Qt::CaseInsensitive) == 0)
        return kStage;
    return kProduction;
}

LoginEnvironment fromHosts(const QString& clientId, const QString& clientSecret, const QString& identityHost,
    const QString& exchangeHost)
{
    return LoginEnvironment {
        clientId,
        clientSecret,
        identityHost + QStringLiteral("/oauth/authorize"),
        identityHost + QStringLiteral("/oauth/token"),
        exchangeHost,
    };
}

bool isThisMachine(const QString& host)
{
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// An origin that tokens may be sent to: https, or plain http only where it never leaves the machine.
// Nothing but scheme, host and port, so that the endpoints' paths stay the console's own.
bool isUsableHost(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || !(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasQuery() || url.hasFragment())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isThisMachine(url.host());
}

} // namespace

QString loginConfigurationPath()
{
    // A variable that is set but empty counts as not set.
    const QString moved = qEnvironmentVariable("HLVD_SIGNIN_CONFIG");
    if (!moved.isEmpty())
        return moved;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/signin.ini");
}

LoginEnvironment loginEnvironmentFrom(const QString& configurationPath, const QString& name)
{
    const Row& row = builtInRow(name);
    const LoginEnvironment builtIn = fromHosts(QString::fromUtf8(row.clientId), QString::fromUtf8(row.clientSecret),
        QString::fromUtf8(row.identityHost), QString::fromUtf8(row.exchangeHost));
    // Having no file is a normal case, so this returns without a warning.
    if (configurationPath.isEmpty() || !QFileInfo(configurationPath).isFile())
        return builtIn;

    // Lines that Qt's reader would take in part, or values it would build as objects of any size, make
    // the file unusable as a whole.
    QFile raw(configurationPath);
    // Reads at most 1 MiB. The end test must follow the read, since it then tells whether that was
    // the entire file; a longer one is rejected.
    const bool whole = raw.open(QIODevice::ReadOnly) && AppSettings::checkFile(raw.read(1024 * 1024)).whole
        && raw.atEnd();
    raw.close();
    QSettings file(configurationPath, QSettings::IniFormat);
    if (!whole || file.status() != QSettings::NoError) {
        qCWarning(lcLoginEnvironment).noquote()
            << QStringLiteral("Sign-in configuration unreadable, built-in row used: path=%1").arg(configurationPath);
        return builtIn;
    }
    // The section name is the row's own spelling, whatever case the caller used.
    file.beginGroup(QLatin1String(row.section));
    // A missing key takes the build value, while a key that is present but empty gives an empty
    // string. "ClientSecret=" thus selects a public client, and "ClientId=" makes the row fail the
    // check below.
    const auto text = [&file](const char* key, const QString& fallback) {
        const QVariant value = file.value(QLatin1String(key));
        if (!value.isValid())
            return fallback;
        // The file format splits unquoted values at commas.
        if (value.typeId() == QMetaType::QStringList)
            return value.toStringList().join(QLatin1Char(',')).trimmed();
        return value.toString().trimmed();
    };
    const auto origin = [](const QString& host) {
        QUrl url(host);
        url.setPath(QString());
        return url.toString();
    };
    const QString clientId = text("ClientId", QString::fromUtf8(row.clientId));
    const QString clientSecret = text("ClientSecret", QString::fromUtf8(row.clientSecret));
    const QString identityHost = text("IdentityHost", QString::fromUtf8(row.identityHost));
    const QString exchangeHost = text("ExchangeHost", QString::fromUtf8(row.exchangeHost));

    // A row with an unusable value is refused whole: half of one row and half of another signs in nowhere.
    const char* refused = nullptr;
    // The parser also accepts a UUID in braces, which has 38 characters; the length test leaves
    // the plain hyphenated form. An empty ClientSecret is a valid choice and so is not tested.
    if (QUuid::fromString(clientId).isNull() || clientId.size() != 36)
        refused = "ClientId";
    else if (!isUsableHost(identityHost))
        refused = "IdentityHost";
    else if (!isUsableHost(exchangeHost))
        refused = "ExchangeHost";
    if (refused) {
        qCWarning(lcLoginEnvironment).noquote()
            << QStringLiteral("Sign-in configuration refused, built-in row used: path=%1 row=%2 key=%3")
                   .arg(configurationPath, QLatin1String(row.section), QLatin1String(refused));
        return builtIn;
    }
    return fromHosts(clientId, clientSecret, origin(identityHost), origin(exchangeHost));
}

LoginEnvironment loginEnvironment(const QString& name)
{
    return loginEnvironmentFrom(loginConfigurationPath(), name);
}
