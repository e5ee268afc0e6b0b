/*
 * Makes a throwaway certificate, starts the back end with it and then waits for the line that
 * tells the port of the TLS site. Each step needs the one before: the key and certificate files
 * must exist in the temporary directory before the program gets their paths. A failed openssl run
 * or back end leaves its output in the error text.
 */
#include "mdmsitefixture.h"
#include "support/processrunner.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace TestSupport {

bool MdmSiteFixture::makeCertificate(const QStringList& domains)
{
    QStringList names;
    // One wildcard entry per domain, joined by commas below: "a.test" and "b.test" become
    // "DNS:*.a.test,DNS:*.b.test". A wildcard covers one label, so the bare domain does not match.
    for (const QString& domain : domains)
        names << QStringLiteral("DNS:*.") + domain;
    QProcess openssl;
    openssl.start(QStringLiteral("/usr/bin/openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
            QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
            QStringLiteral("/CN=MDM stand-in"), QStringLiteral("-addext"),
            QStringLiteral("subjectAltName=") + names.join(QLatin1Char(',')), QStringLiteral("-keyout"),
            m_dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
            m_dir.filePath(QStringLiteral("cert.pem")) });
    if (!openssl.waitForFinished(TestSupport::scaledTimeout(60000)) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    const QList<QSslCertificate> made = QSslCertificate::fromPath(m_dir.filePath(QStringLiteral("cert.pem")));
    // fromPath() gives an empty list for an unreadable file, which becomes a null certificate and
    // so a false result.
    m_certificate = made.isEmpty() ? QSslCertificate() : made.first();
    return !m_certificate.isNull();
}

bool MdmSiteFixture::start(const QStringList& domains)
{
    if (!m_dir.isValid() || !makeCertificate(domains))
        return false;
    if (!m_backend.start({ QStringLiteral("--mdm-cert"), m_dir.filePath(QStringLiteral("cert.pem")),
            QStringLiteral("--mdm-key"), m_dir.filePath(QStringLiteral("key.pem")) })) {
        m_error = m_backend.process().output();
        return false;
    }
    // The leading newline demands that this line follows another one. The back end's start()
    // returns after the first line, so this one may still be on its way and is polled for.
    static const QRegularExpression address(QStringLiteral("\\nmdm: https://127\\.0\\.0\\.1:(\\d+)\\n"));
    QRegularExpressionMatch match;
    (void)QTest::qWaitFor(
        [&] {
            match = address.match(QString::fromUtf8(m_backend.process().standardOutput()));
            return match.hasMatch();
        },
        TestSupport::scaledTimeout(20000));
    m_mdmPort = match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
    if (m_mdmPort == 0)
        m_error = m_backend.process().output();
    return m_mdmPort != 0;
}

QUrl MdmSiteFixture::urlWithPort(const QString& host, const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("https://%1:%2%3").arg(host).arg(m_mdmPort).arg(pathAndQuery));
}

} // namespace TestSupport
