#pragma once

#include <QString>

#include <optional>

class AppSettings;

// The sign-in tokens at rest in `UI/CA` and `UI/CR`, sealed per user with an integrity check, and
// the expiry of an access token. A stored value that does not open reads as no token.
class LoginTokenStore
{
public:
    explicit LoginTokenStore(AppSettings* settings);

    std::optional<QString> loadAccessToken() const;
    std::optional<QString> loadRefreshToken() const;
    bool saveAccessToken(const QString& token);
    bool saveRefreshToken(const QString& token);
    // Sign-out: both stored tokens and the page's access token.
    void clear();

    // The "exp" claim of a JSON Web Token, in seconds since 1970-01-01 UTC.
    static std::optional<qint64> readTokenExpiry(const QString& token);

private:
    std::optional<QString> loadAccessTokenQuietly() const;

    AppSettings* m_settings;
};
