#pragma once

#include "login/icredentialstorage.h"
#include "platform/credentialstore.h"

// The user's credential store of the platform: the Secret Service, or sealed files where none answers.
class CredentialStorage : public ICredentialStorage
{
public:
    bool write(const std::wstring& key, const std::wstring& user, const std::wstring& password) override;
    bool read(const std::wstring& key, std::wstring& user, std::wstring& password) override;

    Platform::CredentialStore& store() { return m_store; }

private:
    Platform::CredentialStore m_store;
};
