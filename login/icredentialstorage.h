#pragma once

#include <string>

// The persistent store of the proxy credentials.
class ICredentialStorage
{
public:
    virtual ~ICredentialStorage() = default;
    // Replaces an earlier record with the same key; false when it could not be kept.
    virtual bool write(const std::wstring& key, const std::wstring& user, const std::wstring& password) = 0;
    // False when there is no record, or one without user name or password.
    virtual bool read(const std::wstring& key, std::wstring& user, std::wstring& password) = 0;
};
