#pragma once

#include "devbackendfixture.h"

#include <QSslCertificate>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace TestSupport {

// The stand-in back end with its MDM site over TLS. The certificate is made for the test by
// openssl, self-signed, for every tenant host of the given domains ("*.<domain>"); only a client
// that the test tells to trust it accepts it.
class MdmSiteFixture
{
public:
    bool start(const QStringList& domains);
    quint16 mdmPort() const { return m_mdmPort; }
    QSslCertificate certificate() const { return m_certificate; }
    // Why start() failed.
    QString error() const { return m_error; }
    DevBackendFixture& backend() { return m_backend; }
    // The page on a tenant host, with the site's port: for clients that reach the port directly.
    QUrl urlWithPort(const QString& host, const QString& pathAndQuery) const;

private:
    bool makeCertificate(const QStringList& domains);

    QTemporaryDir m_dir;
    DevBackendFixture m_backend;
    QSslCertificate m_certificate;
    quint16 m_mdmPort = 0;
    QString m_error;
};

} // namespace TestSupport
