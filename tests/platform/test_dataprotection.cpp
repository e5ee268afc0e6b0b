#include "platform/dataprotection.h"

#include "support/testmain.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using Platform::DataProtection;

class TestDataProtection : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void init() { DataProtection::setKeyFilePath(m_dir.filePath(QStringLiteral("k/protection.key"))); }

    void roundTripAndFreshNonces()
    {
        const auto a = DataProtection::protect(QStringLiteral("s3cr3t ü"));
        const auto b = DataProtection::protect(QStringLiteral("s3cr3t ü"));
        QVERIFY(a && b);
        QVERIFY(*a != *b);
        QVERIFY(DataProtection::isProtected(*a));
        QVERIFY(!a->contains(QStringLiteral("s3cr3t")));
        QCOMPARE(DataProtection::unprotect(*a), std::optional<QString>(QStringLiteral("s3cr3t ü")));
    }

    void keyFileIsPrivate()
    {
        QVERIFY(DataProtection::protect(QStringLiteral("x")));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(DataProtection::keyFilePath()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(QFileInfo(DataProtection::keyFilePath()).size(), 32);
    }

    void tamperedOrForeignValuesAreRefused()
    {
        const QString sealed = *DataProtection::protect(QStringLiteral("value"));
        QString flipped = sealed;
        const int last = int(flipped.size()) - 3;
        flipped[last] = flipped[last] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QVERIFY(!DataProtection::unprotect(flipped));
        QVERIFY(!DataProtection::unprotect(QStringLiteral("plain")));
        QVERIFY(!DataProtection::unprotect(DataProtection::protectedPrefix() + QStringLiteral("***")));
        QVERIFY(!DataProtection::unprotect(DataProtection::protectedPrefix() + QStringLiteral("AAAA")));

        DataProtection::setKeyFilePath(m_dir.filePath(QStringLiteral("other/protection.key")));
        QVERIFY(!DataProtection::unprotect(sealed));
    }

    void looseKeyFileIsTightened()
    {
        QVERIFY(DataProtection::protect(QStringLiteral("x")));
        const QByteArray path = QFile::encodeName(DataProtection::keyFilePath());
        QCOMPARE(::chmod(path.constData(), 0644), 0);
        QVERIFY(DataProtection::protect(QStringLiteral("y")));
        struct stat st {};
        QCOMPARE(::stat(path.constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    void damagedKeyFileFails()
    {
        DataProtection::setKeyFilePath(m_dir.filePath(QStringLiteral("short.key")));
        QFile f(DataProtection::keyFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("short");
        f.close();
        QVERIFY(!DataProtection::protect(QStringLiteral("x")));
    }
};

HALVARD_TEST_MAIN(TestDataProtection)
#include "test_dataprotection.moc"
