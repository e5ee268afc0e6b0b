#pragma once

#include <QDebug>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Reads what an access token says about the signed-in user. The signature is not checked: the claims are
// only shown and used for the user's locale, never to grant anything.
class AccessTokenProcessor
{
public:
    enum class Result
    {
        Success = 0,
        ParseFailed = 1,
        PayloadDecodeFailed = 2,
        JsonParseFailed = 3
    };

    AccessTokenProcessor() = default;

    Result process(const QString& token);

    QString name() const { return m_name; }
    QString companyName() const { return m_companyName; }
    QString email() const { return m_email; }
    QString locale() const { return m_locale; }
    QString accountId() const { return m_accountId; }
    QString companyId() const { return m_companyId; }
    QString planType() const { return m_planType; }
    QStringList capabilities() const { return m_capabilities; }

private:
    void reset();

    void extractName(const QJsonObject& payload);
    void extractCompanyName(const QJsonObject& payload);
    void extractEmail(const QJsonObject& payload);
    void extractLocale(const QJsonObject& payload);
    void extractAccountId(const QJsonObject& payload);
    void extractCompanyId(const QJsonObject& payload);
    void extractPlanType(const QJsonObject& payload);
    void extractCapabilities(const QJsonObject& payload);

    QString m_name;
    QString m_companyName;
    QString m_email;
    QString m_locale;
    QString m_accountId;
    QString m_companyId;
    QString m_planType;
    QStringList m_capabilities;
};

QDebug operator<<(QDebug debug, AccessTokenProcessor::Result result);
