/*
 * Loads the facts about the installed console from an INI file and serves them through getters.
 * The constructor only remembers the path and sets the build's trust policy; readFromFile() does
 * the reading and must succeed before the getters mean anything. Five keys are required, and the
 * first one missing stops the reading. Three more are optional and override what the build
 * supplies.
 */
#include "updater/updaterconfigurationimpl.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSettings>

#include "core/logmasking.h"
#include "updater/updatesigningkey.h"

Q_LOGGING_CATEGORY(lcUpdaterConfiguration, "UpdaterConfiguration")

QString installationScopeName(UpdaterConfiguration::InstallationScope scope)
{
    // Every value other than Machine is named "User".
    return scope == UpdaterConfiguration::InstallationScope::Machine ? QStringLiteral("Machine")
                                                                     : QStringLiteral("User");
}

UpdaterConfigurationImpl::UpdaterConfigurationImpl(const QString& filePath)
    : m_filePath(filePath)
    , m_packageTrustPolicy(Platform::Authenticode::defaultTrustPolicy())
{
}

// Members are assigned as the keys are read, with no rollback. If UpgradeCode is missing, for
// example, the scope, the address and the product code already hold the file's values when false
// is returned. A missing file contains no keys, so it fails at the first check.
bool UpdaterConfigurationImpl::readFromFile()
{
    const QString path
        = m_filePath.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/updater.ini") : m_filePath;
    QSettings settings(path, QSettings::IniFormat);
    qCInfo(lcUpdaterConfiguration).nospace() << "Reading from file, path=" << settings.fileName();

    if (!settings.contains(QStringLiteral("InstallationScope"))) {
        qCCritical(lcUpdaterConfiguration) << "Failed to read InstallationScope";
        return false;
    }
    const QString scope = settings.value(QStringLiteral("InstallationScope")).toString();
    // The case of the text does not matter, so "MACHINE" is accepted. Other text is an error and
    // does not fall back to User, the member's initial value.
    if (scope.compare(QStringLiteral("machine"), Qt::CaseInsensitive) == 0) {
        m_installationScope = InstallationScope::Machine;
    } else if (scope.compare(QStringLiteral("user"), Qt::CaseInsensitive) == 0) {
        m_installationScope = InstallationScope::User;
    } else {
        qCCritical(lcUpdaterConfiguration) << "Invalid InstallationScope";
        return false;
    }
    qCInfo(lcUpdaterConfiguration).noquote() << "InstallationScope:" << installationScopeName(m_installationScope);

    if (!settings.contains(QStringLiteral("UpdateInfoUrl"))) {
        qCCritical(lcUpdaterConfiguration) << "Failed to read UpdateInfoUrl";
        return false;
    }
    // Only the key's presence is required: text that QUrl cannot parse gives an invalid URL and
    // does not stop the reading.
    m_updateInfoUrl = QUrl(settings.value(QStringLiteral("UpdateInfoUrl")).toString());
    // A token may stand as the address's user or in its query, not only as its password.
    qCInfo(lcUpdaterConfiguration) << "UpdateInfoUrl:" << Utils::sanitizeUrlForLog(m_updateInfoUrl).toDisplayString();

    // Pairs each required key with the member it fills, so another required text takes just one
    // more row. The keys are checked in this order.
    const struct
    {
        const char* key;
        QString* target;
    } texts[] = {
        { "ProductCode", &m_productCode },
        { "UpgradeCode", &m_upgradeCode },
        { "ProductVersion", &m_productVersion },
    };
    for (const auto& text : texts) {
        const QString key = QString::fromLatin1(text.key);
        if (!settings.contains(key)) {
            qCCritical(lcUpdaterConfiguration) << "Failed to read" << key;
            return false;
        }
        *text.target = settings.value(key).toString();
        qCInfo(lcUpdaterConfiguration).noquote().nospace() << key << ": " << *text.target;
    }

    // Optional: the installation may pin another package publisher than the build's.
    if (settings.contains(QStringLiteral("PackageTrustStore"))) {
        // The two policy fields are replaced independently: if only this key is present, the
        // publisher hash remains the build's. A key that is present but empty still replaces the
        // default with an empty string.
        m_packageTrustPolicy.trustStore = settings.value(QStringLiteral("PackageTrustStore")).toString();
    }
    if (settings.contains(QStringLiteral("PackagePublisherSha256"))) {
        m_packageTrustPolicy.publisherSha256 = settings.value(QStringLiteral("PackagePublisherSha256")).toString();
    }
    // Optional, like the publisher pin: the installation may name the document signing key (an
    // armoured OpenPGP public key block, Base64-encoded, as in the build configuration).
    if (settings.contains(QStringLiteral("UpdateSigningPublicKey"))) {
        // Decoding skips characters outside the Base64 alphabet. An empty result counts as no key
        // at all, and the getter then returns the build's.
        m_updateSigningPublicKey
            = QByteArray::fromBase64(settings.value(QStringLiteral("UpdateSigningPublicKey")).toString().toLatin1());
    }
    return true;
}

QByteArray UpdaterConfigurationImpl::updateSigningPublicKey() const
{
    // The leading :: is needed because this method hides the free function of the same name;
    // without it the method would call itself without end.
    return m_updateSigningPublicKey.isEmpty() ? ::updateSigningPublicKey() : m_updateSigningPublicKey;
}

QString UpdaterConfigurationImpl::productVersion() const
{
    return m_productVersion;
}

UpdaterConfiguration::InstallationScope UpdaterConfigurationImpl::installationScope() const
{
    return m_installationScope;
}

QString UpdaterConfigurationImpl::upgradeCode() const
{
    return m_upgradeCode;
}

QString UpdaterConfigurationImpl::productCode() const
{
    return m_productCode;
}

QUrl UpdaterConfigurationImpl::updateInfoUrl() const
{
    return m_updateInfoUrl;
}

Platform::Authenticode::TrustPolicy UpdaterConfigurationImpl::packageTrustPolicy() const
{
    return m_packageTrustPolicy;
}
