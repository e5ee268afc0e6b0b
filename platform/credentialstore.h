#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Platform {

// Generic credentials of the current user, kept under a key: a user name and a password.
// Records go to the Secret Service when one answers on the session bus and its default collection
// is unlocked; otherwise they are sealed with DataProtection into a 0600 file of their own. The
// store never asks the user to unlock a keyring and never waits longer than its time-out.
class CredentialStore
{
public:
    struct Credential
    {
        QString user;
        QString password;
    };

    enum class Backend
    {
        SecretService,
        SealedFile,
    };

    CredentialStore();

    // Replaces an earlier record with the same key; false when no store took it.
    bool write(const QString& key, const QString& user, const QString& password);
    // Nothing when no store holds a usable record (one without user name or password counts as none).
    std::optional<Credential> read(const QString& key);
    // Where the last successful write or read went; nothing before one.
    std::optional<Backend> lastBackend() const { return m_lastBackend; }

    // Seams: the folder of the sealed files, whether the Secret Service is tried at all, and the
    // longest wait for it per operation.
    void setSealedFolder(const QString& folder) { m_sealedFolder = folder; }
    QString sealedFolder() const { return m_sealedFolder; }
    QString sealedFilePath(const QString& key) const;
    void setSecretServiceEnabled(bool enabled) { m_secretServiceEnabled = enabled; }
    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }

    // The sealed file's content for a record, and the record of such content (nothing when it is
    // not one, was tampered with, or belongs to another key).
    static std::optional<QByteArray> seal(const QString& key, const Credential& credential);
    static std::optional<Credential> unseal(const QString& key, const QByteArray& content);

private:
    bool secretServiceNamed() const;
    bool writeSealed(const QString& key, const Credential& credential);
    std::optional<Credential> readSealed(const QString& key);

    QString m_sealedFolder;
    bool m_secretServiceEnabled = true;
    int m_timeoutMs = 3000;
    std::optional<Backend> m_lastBackend;
};

} // namespace Platform
