/*
 * Passes each call on to the platform store, converting between its strings and the wide strings
 * of the interface.
 */
#include "login/credentialstorage.h"

#include <QString>

bool CredentialStorage::write(const std::wstring& key, const std::wstring& user, const std::wstring& password)
{
    return m_store.write(
        QString::fromStdWString(key), QString::fromStdWString(user), QString::fromStdWString(password));
}

bool CredentialStorage::read(const std::wstring& key, std::wstring& user, std::wstring& password)
{
    const std::optional<Platform::CredentialStore::Credential> credential = m_store.read(QString::fromStdWString(key));
    if (!credential)
        return false;
    // The outputs are first written here, so a failed read leaves the caller's strings unchanged.
    user = credential->user.toStdWString();
    password = credential->password.toStdWString();
    return true;
}
