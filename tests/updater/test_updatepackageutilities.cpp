#include <QFile>
#include <QTest>

#include "packagefixtures.h"
#include "support/logcapture.h"
#include "support/testmain.h"
#include "updater/updatepackageutilitiesimpl.h"

namespace {
const QString UpgradeCode = QStringLiteral("{6F0A2C1E-3B4D-4E5F-8A9B-0C1D2E3F4A5B}");
}

class TestUpdatePackageUtilities : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void trust_data();
    void trust();
    void noPinTrustsNothing();
    void properties();
    void missingUpgradeCode();
    void longPropertyReadsEmpty();
    void notAPackage();

private:
    Platform::Authenticode::TrustPolicy policy() const;

    PackageFixtures m_fixtures;
};

void TestUpdatePackageUtilities::initTestCase()
{
    QVERIFY2(m_fixtures.isValid(), qPrintable(m_fixtures.error()));
    QVERIFY2(m_fixtures.buildPackage(QStringLiteral("unsigned.msi"), UpgradeCode, QStringLiteral("1.2.3.4")),
        qPrintable(m_fixtures.error()));
    QVERIFY(m_fixtures.buildPackage(QStringLiteral("no-upgrade-code.msi"), QString(), QStringLiteral("1.0.0")));
    QVERIFY(m_fixtures.buildPackage(QStringLiteral("long.msi"), QString(120, QLatin1Char('7')), QStringLiteral("1.0")));
    QVERIFY(m_fixtures.buildPackage(QStringLiteral("edge.msi"), QString(97, QLatin1Char('7')), QStringLiteral("1.0")));
    QVERIFY2(m_fixtures.sign(QStringLiteral("trusted"), QStringLiteral("unsigned.msi"), QStringLiteral("trusted.msi")),
        qPrintable(m_fixtures.error()));
    QVERIFY(m_fixtures.sign(QStringLiteral("other"), QStringLiteral("unsigned.msi"), QStringLiteral("other.msi")));

    // Tampered after signing: the version in the string pool changes.
    QVERIFY(
        QFile::copy(m_fixtures.path(QStringLiteral("trusted.msi")), m_fixtures.path(QStringLiteral("tampered.msi"))));
    QFile tampered(m_fixtures.path(QStringLiteral("tampered.msi")));
    QVERIFY(tampered.open(QIODevice::ReadWrite));
    const QByteArray bytes = tampered.readAll();
    const qsizetype at = bytes.indexOf("1.2.3.4");
    QVERIFY(at > 0);
    QVERIFY(tampered.seek(at + 6));
    QVERIFY(tampered.putChar('5'));
    tampered.close();
}

Platform::Authenticode::TrustPolicy TestUpdatePackageUtilities::policy() const
{
    Platform::Authenticode::TrustPolicy policy = Platform::Authenticode::defaultTrustPolicy();
    policy.trustStore = m_fixtures.certificatePath(QStringLiteral("trusted"));
    policy.publisherSha256 = m_fixtures.certificateSha256(QStringLiteral("trusted"));
    return policy;
}

void TestUpdatePackageUtilities::trust_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("signed by the publisher") << "trusted.msi" << true;
    QTest::newRow("unsigned") << "unsigned.msi" << false;
    QTest::newRow("another publisher") << "other.msi" << false;
    QTest::newRow("tampered after signing") << "tampered.msi" << false;
    QTest::newRow("not a package") << "trusted.pem" << false;
    QTest::newRow("missing file") << "absent.msi" << false;
}

void TestUpdatePackageUtilities::trust()
{
    QFETCH(QString, package);
    QFETCH(bool, trusted);
    UpdatePackageUtilitiesImpl utilities;
    utilities.setTrustPolicy(policy());
    utilities.setPackagePath(m_fixtures.path(package));
    QCOMPARE(utilities.isTrusted(), trusted);

    // Another publisher, even when its root is trusted too, is not the pinned one.
    if (package == QLatin1String("other.msi")) {
        Platform::Authenticode::TrustPolicy both = policy();
        const QString roots = m_fixtures.path(QStringLiteral("roots.pem"));
        QFile::remove(roots);
        QFile out(roots);
        QVERIFY(out.open(QIODevice::WriteOnly));
        for (const QString& publisher : { QStringLiteral("trusted"), QStringLiteral("other") }) {
            QFile certificate(m_fixtures.certificatePath(publisher));
            QVERIFY(certificate.open(QIODevice::ReadOnly));
            out.write(certificate.readAll());
        }
        out.close();
        both.trustStore = roots;
        utilities.setTrustPolicy(both);
        QVERIFY(!utilities.isTrusted());
        both.publisherSha256 = m_fixtures.certificateSha256(QStringLiteral("other"));
        utilities.setTrustPolicy(both);
        QVERIFY(utilities.isTrusted());
    }
}

void TestUpdatePackageUtilities::noPinTrustsNothing()
{
    UpdatePackageUtilitiesImpl utilities;
    utilities.setPackagePath(m_fixtures.path(QStringLiteral("trusted.msi")));
    TestSupport::LogCapture log;
    // The build's defaults pin no publisher.
    QVERIFY(!utilities.isTrusted());
    QVERIFY(log.contains(QStringLiteral("No package publisher or trust store configured")));

    Platform::Authenticode::TrustPolicy relative = policy();
    relative.toolPath = QStringLiteral("osslsigncode");
    utilities.setTrustPolicy(relative);
    QVERIFY(!utilities.isTrusted());
}

void TestUpdatePackageUtilities::properties()
{
    UpdatePackageUtilitiesImpl utilities;
    for (const QString& package : { QStringLiteral("unsigned.msi"), QStringLiteral("trusted.msi") }) {
        utilities.setPackagePath(m_fixtures.path(package));
        QCOMPARE(utilities.upgradeCode(), UpgradeCode);
        QCOMPARE(utilities.productVersion(), QStringLiteral("1.2.3.4"));
    }
}

void TestUpdatePackageUtilities::missingUpgradeCode()
{
    UpdatePackageUtilitiesImpl utilities;
    utilities.setPackagePath(m_fixtures.path(QStringLiteral("no-upgrade-code.msi")));
    TestSupport::LogCapture log;
    QCOMPARE(utilities.upgradeCode(), QString());
    QVERIFY(log.contains(QStringLiteral("MSI DB view fetch failed: error=259, query=")));
    QCOMPARE(utilities.productVersion(), QStringLiteral("1.0.0"));
}

void TestUpdatePackageUtilities::longPropertyReadsEmpty()
{
    UpdatePackageUtilitiesImpl utilities;
    // 100 characters with the braces: one too many for the buffer.
    utilities.setPackagePath(m_fixtures.path(QStringLiteral("long.msi")));
    QCOMPARE(utilities.upgradeCode(), QString());
    QCOMPARE(utilities.productVersion(), QStringLiteral("1.0"));
    // 99 characters with the braces still fit.
    utilities.setPackagePath(m_fixtures.path(QStringLiteral("edge.msi")));
    QCOMPARE(utilities.upgradeCode().size(), 100 - 1);
}

void TestUpdatePackageUtilities::notAPackage()
{
    UpdatePackageUtilitiesImpl utilities;
    utilities.setPackagePath(m_fixtures.certificatePath(QStringLiteral("trusted")));
    TestSupport::LogCapture log;
    QCOMPARE(utilities.upgradeCode(), QString());
    QVERIFY(log.contains(QStringLiteral("MSI DB open failed: error=110")));
    utilities.setPackagePath(m_fixtures.path(QStringLiteral("absent.msi")));
    QCOMPARE(utilities.productVersion(), QString());
}

HALVARD_TEST_MAIN(TestUpdatePackageUtilities)
#include "test_updatepackageutilities.moc"
