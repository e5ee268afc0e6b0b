/*
 * Builds small MSI packages and signs them with throwaway publisher certificates, by running wixl,
 * osslsigncode and openssl in one temporary folder. The constructor prepares what the later steps
 * read: the payload that goes into each package, and a key and certificate for each of two
 * publishers. A package must be built before it can be signed, and the steps hand files to one
 * another by name. The tools are started through one method, which waits for the end and keeps the
 * output of a failed run as the error text.
 */
#include "packagefixtures.h"
#include "support/processrunner.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QStandardPaths>

namespace {

// Only these two folders are searched, not PATH; the result is empty if neither has the tool.
QString tool(const QString& name)
{
    // By absolute path, as the program itself starts its tools.
    return QStandardPaths::findExecutable(name, { QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin") });
}

// %UPGRADE% stands directly after a closing quote, so its replacement must bring its own leading
// space.
const char* Wxs = R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="Fixture" Language="1033" Version="%VERSION%" Manufacturer="Fixture"%UPGRADE%>
    <Package InstallerVersion="200" Compressed="yes" />
    <Media Id="1" Cabinet="payload.cab" EmbedCab="yes" />
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="INSTALLDIR" Name="Fixture">
          <Component Id="Payload" Guid="*"><File Id="PayloadFile" Source="%PAYLOAD%"/></Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Main" Level="1"><ComponentRef Id="Payload"/></Feature>
  </Product>
</Wix>
)";

} // namespace

// The fixture becomes valid only when each step has worked. The first failure ends the
// preparation, so its error text is not overwritten by a later step.
PackageFixtures::PackageFixtures()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    QFile payload(path(QStringLiteral("payload.txt")));
    if (!payload.open(QIODevice::WriteOnly) || payload.write("payload\n") != 8) {
        m_error = QStringLiteral("cannot write the payload");
        return;
    }
    // Closing writes out the buffered bytes before wixl reads the file.
    payload.close();
    m_valid = makePublisher(QStringLiteral("trusted")) && makePublisher(QStringLiteral("other"));
}

bool PackageFixtures::run(const QString& program, const QStringList& arguments)
{
    const QString executable = tool(program);
    if (executable.isEmpty()) {
        m_error = program + QStringLiteral(" is not installed");
        return false;
    }
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    // Error output is merged in, so the text read after a failure also holds what the tool wrote
    // there.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(executable, arguments);
    // The wait also fails if the tool could not be started. The exit code means something only
    // after a normal exit, so it is tested last.
    if (!process.waitForFinished(TestSupport::scaledTimeout(60000)) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        m_error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

// Makes a self-signed certificate valid for 30 days. The key is left without a passphrase
// (-nodes), so that signing can run without a prompt.
bool PackageFixtures::makePublisher(const QString& publisher)
{
    return run(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
            QStringLiteral("-nodes"), QStringLiteral("-keyout"), path(publisher + QStringLiteral(".key")),
            QStringLiteral("-out"), certificatePath(publisher), QStringLiteral("-days"), QStringLiteral("30"),
            QStringLiteral("-subj"), QStringLiteral("/CN=Fixture publisher ") + publisher });
}

bool PackageFixtures::buildPackage(const QString& name, const QString& upgradeCode, const QString& version)
{
    QString wxs = QString::fromUtf8(Wxs);
    wxs.replace(QStringLiteral("%VERSION%"), version);
    // An empty code leaves the whole attribute out, so a package without an upgrade code can be
    // built too.
    wxs.replace(QStringLiteral("%UPGRADE%"),
        upgradeCode.isEmpty() ? QString() : QStringLiteral(" UpgradeCode=\"%1\"").arg(upgradeCode));
    // wixl resolves sources relative to the working folder.
    wxs.replace(QStringLiteral("%PAYLOAD%"), QStringLiteral("payload.txt"));
    // The source name is the package name with a suffix: "a.msi" is built from "a.msi.wxs".
    QFile source(path(name + QStringLiteral(".wxs")));
    if (!source.open(QIODevice::WriteOnly)) {
        return false;
    }
    source.write(wxs.toUtf8());
    source.close();
    return run(QStringLiteral("wixl"), { QStringLiteral("-o"), path(name), source.fileName() });
}

// Uses the key and certificate that makePublisher wrote, so the publisher must be one that was
// made before.
bool PackageFixtures::sign(const QString& publisher, const QString& source, const QString& target)
{
    return run(QStringLiteral("osslsigncode"),
        { QStringLiteral("sign"), QStringLiteral("-certs"), certificatePath(publisher), QStringLiteral("-key"),
            path(publisher + QStringLiteral(".key")), QStringLiteral("-in"), path(source), QStringLiteral("-out"),
            path(target) });
}

QString PackageFixtures::certificatePath(const QString& publisher) const
{
    return path(publisher + QStringLiteral(".pem"));
}

// The digest covers the certificate's DER form and comes as 64 lowercase hex digits, or as an
// empty text if no certificate can be read.
QString PackageFixtures::certificateSha256(const QString& publisher) const
{
    const auto certificates = QSslCertificate::fromPath(certificatePath(publisher));
    if (certificates.isEmpty()) {
        return QString();
    }
    return QString::fromLatin1(certificates.first().digest(QCryptographicHash::Sha256).toHex());
}
