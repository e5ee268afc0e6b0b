/*
 * Collects what the crash handler needs, such as version, folders, annotations and upload address,
 * and passes it on in one setup call. The settings must be loaded first, because the address, the
 * token and the installation id come from them.
 */
#include "app/crashhandlersetup.h"

#include "core/appsettings.h"
#include "core/environment.h"
#include "core/utils.h"

#include "crashhandler/crashhandler.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QHostInfo>
#include <QMessageBox>
#include <QUrl>
#include <QUrlQuery>

QString crashUploadUrl(const QString& monitoringUrl, const QString& token, bool developerMode)
{
    const QUrl base(monitoringUrl, QUrl::StrictMode);
    const bool schemeAllowed = base.scheme() == QLatin1String("https")
        || (developerMode && base.scheme() == QLatin1String("http"));
    if (token.isEmpty() || !base.isValid() || base.host().isEmpty() || !schemeAllowed)
        return QString();
    QUrl url(base);
    // One trailing slash is cut before the suffix is added: a base path of "/mon/" or "/mon" gives
    // "/mon/api/dump", and an empty path gives "/api/dump".
    url.setPath(base.path().chopped(base.path().endsWith(QLatin1Char('/')) ? 1 : 0) + QStringLiteral("/api/dump"));
    QUrlQuery query;
    // Encoded beforehand so that separators stay part of the token: "a&b" is sent as "a%26b"
    // instead of starting a second parameter. Setting the query also replaces any query in the
    // monitoring address.
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

bool setUpCrashHandler(const QString& dataPath, const std::map<std::string, std::string>& attachments,
                       AppSettings& settings)
{
    qDebug() << "Setting up Crash Handler";
    const std::map<std::string, std::string> annotations{
        {"correlationId", correlationId().toStdString()},
        {"developerMode", isDeveloperMode() ? "1" : "0"},
        {"developmentBuild", "0"},
        {"installationId", settings.installationId.value().toStdString()},
        {"installationType", installationTypeName(installationType()).toStdString()},
        {"productVariant", "Pellar"},
    };
    const QString token = settings.crashDumpAccessToken.value();
    const QString uploadUrl = crashUploadUrl(settings.monitoringUrl.value(), token, isDeveloperMode());
    // An empty address is a normal case, and setup continues with it. The query is removed for the
    // log line because it holds the access token.
    if (uploadUrl.isEmpty())
        qDebug() << "Crash dumps are kept locally: no usable upload address";
    else
        qDebug() << "Crash dumps upload to" << Utils::sanitizeUrlForLog(QUrl(uploadUrl)).adjusted(QUrl::RemoveQuery);

    CrashHandler::Config config;
    config.version = QApplication::applicationVersion().toStdString();
    config.hostName = QHostInfo::localHostName().toStdString();
    config.uploadUrl = uploadUrl.toStdString();
    config.dumpFolder = QDir::toNativeSeparators(dataPath).toStdWString();
    config.applicationFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdWString();

    const bool accepted = CrashHandler::setup(config, attachments, annotations);
    if (!accepted) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                              QObject::tr("The application crash handling component can't be set up properly."),
                              QMessageBox::Ok);
    }
    return accepted;
}
