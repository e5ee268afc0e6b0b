#pragma once

#include <QString>
#include <QTemporaryDir>

#include <optional>

// Real Windows Installer packages for the package checks, made at test time: wixl builds them,
// openssl makes the publishers' certificates and osslsigncode signs them.
class PackageFixtures
{
public:
    PackageFixtures();

    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A package with these properties; an empty upgrade code leaves the row out.
    bool buildPackage(const QString& name, const QString& upgradeCode, const QString& version);
    // Signs the named package into a new file with the publisher ("trusted" or "other").
    bool sign(const QString& publisher, const QString& source, const QString& target);
    // The publisher's certificate (PEM) and the SHA-256 of its DER form.
    QString certificatePath(const QString& publisher) const;
    QString certificateSha256(const QString& publisher) const;

private:
    bool makePublisher(const QString& publisher);
    bool run(const QString& program, const QStringList& arguments);

    QTemporaryDir m_dir;
    bool m_valid = false;
    QString m_error;
};
