/*
 * Carries two sign-in tokens between plain text and the sealed bytes held in the application
 * settings, and reads the expiry claim out of a token's text. Saving runs through sealToken and
 * loading through openToken, so the two must stay exact inverses. An empty setting stands for "no
 * token": the loaders check for it and clear() writes it. Failures come back as an empty optional
 * or false plus a log line, a warning for the access token and critical for the refresh token.
 */
#include "login/logintokenstore.h"

#include "core/appsettings.h"
#include "platform/dataprotection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>

// These lines belong to the sign-in's log, whose half this store is.
Q_LOGGING_CATEGORY(lcLoginTokenStore, "LoginOrchestrator")

namespace {

// Returns nothing for an empty value, for one that does not unseal and for one that unseals to
// empty text, so a caller that gets a token can rely on it being non-empty.
std::optional<QString> openToken(const QByteArray& stored)
{
    if (stored.isEmpty())
        return std::nullopt;
    // Values sealed elsewhere or written by older versions do not open and count as no token.
    const std::optional<QString> plain = Platform::DataProtection::unprotect(QString::fromLatin1(stored));
    if (!plain || plain->isEmpty())
        return std::nullopt;
    return plain;
}

std::optional<QByteArray> sealToken(const QString& token)
{
    // The sealed text is stored as Latin-1 because openToken reads it back as Latin-1; changing
    // one side alone would make stored tokens unreadable.
    const std::optional<QString> sealed = Platform::DataProtection::protect(token);
    if (!sealed)
        return std::nullopt;
    return sealed->toLatin1();
}

} // namespace

LoginTokenStore::LoginTokenStore(AppSettings* settings)
    : m_settings(settings)
{
}

std::optional<QString> LoginTokenStore::loadAccessToken() const
{
    const QByteArray stored = m_settings->cachedAccessToken.value();
    // Tested apart from openToken, which answers both cases alike, so that the log tells a missing
    // token from one that would not open.
    if (stored.isEmpty()) {
        qCWarning(lcLoginTokenStore) << "Failed to load access token";
        return std::nullopt;
    }
    const std::optional<QString> token = openToken(stored);
    if (!token)
        qCWarning(lcLoginTokenStore) << "Failed to decrypt access token";
    return token;
}

std::optional<QString> LoginTokenStore::loadRefreshToken() const
{
    const QByteArray stored = m_settings->cachedRefreshToken.value();
    if (stored.isEmpty()) {
        qCCritical(lcLoginTokenStore) << "Failed to load refresh token";
        return std::nullopt;
    }
    const std::optional<QString> token = openToken(stored);
    if (!token)
        qCCritical(lcLoginTokenStore) << "Failed to decrypt refresh token";
    return token;
}

bool LoginTokenStore::saveAccessToken(const QString& token)
{
    if (token.isEmpty()) {
        qCWarning(lcLoginTokenStore) << "Failed to save access token";
        return false;
    }
    // A fresh seal differs each time; an unchanged token keeps its stored value and writes nothing.
    if (loadAccessTokenQuietly() == token)
        return true;
    const std::optional<QByteArray> sealed = sealToken(token);
    // On failure the setting is left untouched, so an earlier token may still be stored after
    // false is returned.
    if (!sealed) {
        qCWarning(lcLoginTokenStore) << "Failed to encrypt access token";
        return false;
    }
    m_settings->cachedAccessToken.setValue(*sealed);
    return true;
}

bool LoginTokenStore::saveRefreshToken(const QString& token)
{
    if (token.isEmpty()) {
        qCCritical(lcLoginTokenStore) << "No refresh token to save";
        return false;
    }
    // An empty optional never equals a token, so a missing or unreadable stored value falls
    // through and is overwritten. loadRefreshToken() is not used here because it would log a
    // critical line on a first save.
    if (openToken(m_settings->cachedRefreshToken.value()) == token)
        return true;
    const std::optional<QByteArray> sealed = sealToken(token);
    if (!sealed) {
        qCCritical(lcLoginTokenStore) << "Failed to encrypt refresh token";
        return false;
    }
    m_settings->cachedRefreshToken.setValue(*sealed);
    return true;
}

// Lets saveAccessToken compare with the stored token without the warnings of loadAccessToken,
// since having nothing stored yet is normal when saving.
std::optional<QString> LoginTokenStore::loadAccessTokenQuietly() const
{
    return openToken(m_settings->cachedAccessToken.value());
}

void LoginTokenStore::clear()
{
    // This is a separate setting that the save methods here do not write, so it has to be emptied
    // on its own.
    m_settings->accessToken.setValue(QString());
    m_settings->cachedAccessToken.setValue(QByteArray());
    m_settings->cachedRefreshToken.setValue(QByteArray());
}

std::optional<qint64> LoginTokenStore::readTokenExpiry(const QString& token)
{
    // Captures the first two dot-separated parts; with no end anchor, whatever follows the second
    // is ignored. Text without this shape returns nothing and logs nothing, unlike the failures
    // below.
    static const QRegularExpression shape(QStringLiteral("^([A-Za-z0-9+/\\-_=]+)\\.([A-Za-z0-9+/\\-_=]+)"));
    const QRegularExpressionMatch match = shape.match(token);
    if (!match.hasMatch())
        return std::nullopt;
    // Without the abort option, Qt skips invalid characters and would hand altered bytes to the
    // JSON parser.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        match.captured(2).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    QJsonParseError error {};
    const QJsonDocument payload = QJsonDocument::fromJson(decoded ? *decoded : QByteArray(), &error);
    if (!decoded || error.error != QJsonParseError::NoError) {
        qCCritical(lcLoginTokenStore) << "Failed to parse JWT token: invalid payload";
        return std::nullopt;
    }
    if (!payload.isObject() || !payload.object().contains(QLatin1String("exp"))) {
        qCCritical(lcLoginTokenStore) << "Failed to parse JWT token: missing 'exp' from payload";
        return std::nullopt;
    }
    // toInteger() gives 0 for a value that is not a whole number, so the check below also catches
    // wrong types: {"exp":1700} returns 1700, while {"exp":"1700"} becomes 0 and is rejected.
    const qint64 exp = payload.object().value(QLatin1String("exp")).toInteger();
    if (exp <= 0) {
        qCCritical(lcLoginTokenStore) << "Failed to parse JWT token: invalid exp";
        return std::nullopt;
    }
    return exp;
}
