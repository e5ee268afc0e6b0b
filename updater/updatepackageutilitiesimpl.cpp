/*
 * Answers questions about one package file: whether its signature meets the trust policy, and what
 * two of its installer properties say. The path and the policy are plain state that must be set
 * before the queries that use them. Nothing is cached, so each query goes back to the file. The
 * property getters pass fixed SQL through a string helper to one routine that opens the database,
 * runs the view and hands over a single row.
 */
#include "updater/updatepackageutilitiesimpl.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUpdatePackageUtilities, "UpdatePackageUtilities")

namespace {
// The installer's property buffer, in characters with the terminating zero.
constexpr int PropertyBufferSize = 100;
} // namespace

UpdatePackageUtilitiesImpl::UpdatePackageUtilitiesImpl()
    : m_trustPolicy(Platform::Authenticode::defaultTrustPolicy())
{
}

void UpdatePackageUtilitiesImpl::setPackagePath(const QString& path)
{
    m_packagePath = path;
}

void UpdatePackageUtilitiesImpl::setTrustPolicy(const Platform::Authenticode::TrustPolicy& policy)
{
    m_trustPolicy = policy;
}

// Only Trusted yields true. The other three results each log their own message and share the final
// return, so a check that could not run counts as not trusted.
bool UpdatePackageUtilitiesImpl::isTrusted() const
{
    using Platform::Authenticode::Result;
    const Result result = Platform::Authenticode::verifyFile(m_packagePath, m_trustPolicy);
    switch (result) {
    case Result::Trusted: return true;
    case Result::NotTrusted:
        qCWarning(lcUpdatePackageUtilities).nospace() << "Package signature not trusted, path=" << m_packagePath;
        break;
    case Result::PolicyIncomplete:
        qCCritical(lcUpdatePackageUtilities) << "No package publisher or trust store configured";
        break;
    case Result::CheckFailed: qCCritical(lcUpdatePackageUtilities) << "Package signature check could not run"; break;
    }
    return false;
}

QString UpdatePackageUtilitiesImpl::upgradeCode() const
{
    // The backquotes mark table and column names in Windows Installer SQL, while the single quotes
    // mark the text to match.
    return queryStringFromMsiDatabaseView(
        QStringLiteral("SELECT `Value` FROM `Property` WHERE `Property`='UpgradeCode'"));
}

QString UpdatePackageUtilitiesImpl::productVersion() const
{
    return queryStringFromMsiDatabaseView(
        QStringLiteral("SELECT `Value` FROM `Property` WHERE `Property`='ProductVersion'"));
}

// Calls the callback at most once, with the first row fetched; further rows are not read. Each
// step needs the one before it, so the first result other than Success is logged with the query
// and ends the call with false, and the callback is not run. The record is closed on return, so
// the callback must copy what it wants to keep.
bool UpdatePackageUtilitiesImpl::queryMsiDatabaseView(
    const QString& query, const std::function<void(const Platform::Msi::Record&)>& callback) const
{
    using namespace Platform::Msi;
    // Locals end in reverse order: record, view, then database are closed.
    Database database;
    View view;
    Record record;

    Result result = database.openReadOnly(m_packagePath);
    if (result != Success) {
        qCCritical(lcUpdatePackageUtilities).nospace()
            << "MSI DB open failed: error=" << uint(result) << ", query=" << query;
        return false;
    }
    result = view.open(database, query);
    if (result != Success) {
        qCCritical(lcUpdatePackageUtilities).nospace()
            << "MSI DB open view failed: error=" << uint(result) << ", query=" << query;
        return false;
    }
    result = view.execute();
    if (result != Success) {
        qCCritical(lcUpdatePackageUtilities).nospace()
            << "MSI DB view execution failed: error=" << uint(result) << ", query=" << query;
        return false;
    }
    result = view.fetch(record);
    if (result != Success) {
        qCCritical(lcUpdatePackageUtilities).nospace()
            << "MSI DB view fetch failed: error=" << uint(result) << ", query=" << query;
        return false;
    }
    callback(record);
    return true;
}

// Returns an empty string both when the query fails and when the text cannot be read, so callers
// cannot tell these from a property that is empty.
QString UpdatePackageUtilitiesImpl::queryStringFromMsiDatabaseView(const QString& query) const
{
    QString value;
    queryMsiDatabaseView(query, [&value](const Platform::Msi::Record& record) {
        QString text;
        // Record fields count from 1, and the query selects one column. The buffer holds 99
        // characters plus the terminator; a GUID in braces takes 38.
        if (record.getString(1, PropertyBufferSize, text) == Platform::Msi::Success) {
            value = text;
        }
    });
    return value;
}
