/*
 * Splits a three-part token, decodes the middle part and copies a fixed set of its JSON claims
 * into members. The stages run in order and the first that fails ends the run, with its own kind
 * of result. The members are cleared at the start, so after a failure the getters give empty
 * values and not those of the token before. A claim that is missing or of an unexpected type does
 * not fail the run; it leaves an empty value, or the default in the case of the locale.
 */
#include "login/accesstokenprocessor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcAccessTokenProcessor, "AccessTokenProcessor")

namespace {

const QString DefaultLocale = QStringLiteral("en-us");

// Reads one text claim; a missing claim is worth a warning, a claim of another type is silently empty.
QString textClaim(
    const QJsonObject& payload, const char* extractor, QLatin1String claim, const QString& fallback = QString())
{
    const auto it = payload.constFind(claim);
    if (it == payload.constEnd()) {
        qCWarning(lcAccessTokenProcessor).nospace()
            << extractor << ": JSON object does not contain '" << claim.data() << "'";
        return fallback;
    }
    // The fallback also covers a claim of another type, so a numeric locale gives en-us.
    return it->isString() ? it->toString() : fallback;
}

} // namespace

void AccessTokenProcessor::reset()
{
    m_name.clear();
    m_companyName.clear();
    m_email.clear();
    m_locale.clear();
    m_accountId.clear();
    m_companyId.clear();
    m_planType.clear();
    // The extractor appends to this list, so without the clearing a second token would add its
    // capabilities to those of the first.
    m_capabilities.clear();
}

AccessTokenProcessor::Result AccessTokenProcessor::process(const QString& token)
{
    reset();

    // Three non-empty parts separated by dots, with the middle one captured: "aa.bb.cc" gives
    // "bb". Being static, the expression is built at the first call and then reused.
    static const QRegularExpression shape(
        QStringLiteral("^[a-z0-9\\/\\+\\=\\-\\_]+\\.([a-z0-9\\/\\+\\=\\-\\_]+)\\.[a-z0-9\\/\\+\\=\\-\\_]+$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = shape.match(token);
    // The whole token: "$" alone would also accept a trailing line break.
    if (!match.hasMatch() || match.capturedLength(0) != token.size() || match.captured(1).isEmpty()) {
        qCWarning(lcAccessTokenProcessor) << "process: failed to parse token";
        return Result::ParseFailed;
    }

    // Decoding skips characters it cannot use and reports no error. An empty result is therefore
    // the one failure visible here, as with a middle part of a single character; garbled bytes
    // show up as a JSON error below.
    const QByteArray payload = QByteArray::fromBase64(match.captured(1).toUtf8(), QByteArray::Base64UrlEncoding);
    if (payload.isEmpty()) {
        qCWarning(lcAccessTokenProcessor) << "process: failed to decode payload";
        return Result::PayloadDecodeFailed;
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcAccessTokenProcessor).nospace() << "process: failed to parse JSON, error=" << error.errorString();
        return Result::JsonParseFailed;
    }
    // A top-level array parses without an error, so it has to be turned away separately.
    if (!document.isObject()) {
        qCWarning(lcAccessTokenProcessor) << "process: JSON is not an object";
        return Result::JsonParseFailed;
    }

    const QJsonObject claims = document.object();
    extractName(claims);
    extractCompanyName(claims);
    extractEmail(claims);
    extractLocale(claims);
    extractAccountId(claims);
    extractCompanyId(claims);
    extractPlanType(claims);
    extractCapabilities(claims);
    return Result::Success;
}

void AccessTokenProcessor::extractName(const QJsonObject& payload)
{
    m_name = textClaim(payload, "extractName", QLatin1String("name"));
}

void AccessTokenProcessor::extractCompanyName(const QJsonObject& payload)
{
    m_companyName = textClaim(payload, "extractCompanyName", QLatin1String("companyName"));
}

void AccessTokenProcessor::extractEmail(const QJsonObject& payload)
{
    m_email = textClaim(payload, "extractEmail", QLatin1String("email"));
}

void AccessTokenProcessor::extractLocale(const QJsonObject& payload)
{
    m_locale = textClaim(payload, "extractLocale", QLatin1String("locale"), DefaultLocale);
    // Turns "en_US" into "en-US"; the case of the letters stays as the token has it.
    m_locale.replace(QLatin1Char('_'), QLatin1Char('-'));
}

void AccessTokenProcessor::extractAccountId(const QJsonObject& payload)
{
    m_accountId = textClaim(payload, "extractAccountId", QLatin1String("sub"));
}

void AccessTokenProcessor::extractCompanyId(const QJsonObject& payload)
{
    m_companyId = textClaim(payload, "extractCompanyId", QLatin1String("companyId"));
}

void AccessTokenProcessor::extractPlanType(const QJsonObject& payload)
{
    m_planType = textClaim(payload, "extractPlanType", QLatin1String("planType"));
}

void AccessTokenProcessor::extractCapabilities(const QJsonObject& payload)
{
    const auto it = payload.constFind(QLatin1String("capabilities"));
    if (it == payload.constEnd()) {
        qCWarning(lcAccessTokenProcessor) << "extractCapabilities: JSON object does not contain 'capabilities'";
        return;
    }
    // A claim that is not an array gives an empty one, so nothing is added. An element that is not
    // a string is kept as an empty entry: ["a", 1] gives "a" and "".
    for (const QJsonValue& capability : it->toArray())
        m_capabilities.append(capability.toString());
}

QDebug operator<<(QDebug debug, AccessTokenProcessor::Result result)
{
    // Puts the caller's quoting and spacing settings back on return, so noquote does not affect
    // what is printed next.
    const QDebugStateSaver saver(debug);
    switch (result) {
    case AccessTokenProcessor::Result::Success: debug.noquote() << "Success"; break;
    case AccessTokenProcessor::Result::ParseFailed: debug.noquote() << "ParseFailed"; break;
    case AccessTokenProcessor::Result::PayloadDecodeFailed: debug.noquote() << "PayloadDecodeFailed"; break;
    case AccessTokenProcessor::Result::JsonParseFailed: debug.noquote() << "JsonParseFailed"; break;
    }
    return debug;
}
