#pragma once

#include "support/processrunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// A real print server for one test: cupsd in the foreground with its configuration, spool, cache,
// state and logs in a private folder, reached only through a Unix socket there. Printers write PDF
// into files of that folder.
class CupsFixture
{
public:
    ~CupsFixture()
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(TestSupport::scaledTimeout(10000)))
                m_cupsd.kill();
        }
    }

    // Empty when the server runs, else why it cannot run here.
    QString start()
    {
        const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
        if (!QFile::exists(cupsd))
            return QStringLiteral("cupsd is not installed (scripts/install-deps)");
        if (geteuid() != 0)
            return QStringLiteral("cupsd runs its filters as another user and must be started as root");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString root = m_dir.path();
        for (const char* sub : { "etc", "spool/tmp", "cache", "state", "log", "out" })
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        // Filters run as lp: they must reach the spool and the output folder.
        for (const char* sub : { "", "/etc", "/spool", "/spool/tmp", "/out" })
            QFile::setPermissions(root + QLatin1String(sub), QFileDevice::Permissions(0x7777));
        write(QStringLiteral("etc/cups-files.conf"),
            QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\n"
                           "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                           "PageLog %1/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                           "FileDevice Yes\nSandboxing Relaxed\n")
                .arg(root));
        write(QStringLiteral("etc/cupsd.conf"),
            QStringLiteral("Listen %1\nLogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                .arg(socket()));
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(cupsd,
            { QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/etc/cupsd.conf"), QStringLiteral("-s"),
                root + QStringLiteral("/etc/cups-files.conf") });
        if (!m_cupsd.waitForStarted(TestSupport::scaledTimeout(10000)))
            return QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
        if (!QTest::qWaitFor([&] { return QFile::exists(socket()) || m_cupsd.state() == QProcess::NotRunning; },
                TestSupport::scaledTimeout(20000))
            || m_cupsd.state() == QProcess::NotRunning)
            return QStringLiteral("cupsd did not listen: ") + QString::fromLocal8Bit(m_cupsd.readAll());
        // Everything in this process that asks the print server asks this one.
        qputenv("CUPS_SERVER", socket().toLocal8Bit());
        return QString();
    }

    QString socket() const { return m_dir.filePath(QStringLiteral("cups.sock")); }
    QString outputFile(const QString& printer) const
    {
        return m_dir.filePath(QStringLiteral("out/") + printer + QStringLiteral(".pdf"));
    }

    // A printer whose device is a file and whose driver turns jobs into PDF.
    bool addPdfPrinter(const QString& name)
    {
        QFile output(outputFile(name));
        if (!output.open(QIODevice::WriteOnly))
            return false;
        output.close();
        output.setPermissions(QFileDevice::Permissions(0x6666));
        return admin(QStringLiteral("lpadmin"),
            { QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                QStringLiteral("file://") + outputFile(name), QStringLiteral("-P"),
                QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd") });
    }

    bool admin(const QString& tool, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("/usr/sbin/") + tool, QStringList { QStringLiteral("-h"), socket() } + arguments);
        if (!process.waitForFinished(TestSupport::scaledTimeout(30000)) || process.exitCode() != 0) {
            qWarning() << tool << arguments << process.readAll();
            return false;
        }
        return true;
    }

    // The PDF a printer wrote: the bytes from the document's header on (the driver puts a job header first).
    QByteArray printed(const QString& printer) const
    {
        QFile file(outputFile(printer));
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray bytes = file.readAll();
        const qsizetype start = bytes.indexOf("%PDF-");
        return start < 0 || !bytes.contains("%%EOF") ? QByteArray() : bytes.mid(start);
    }

private:
    void write(const QString& relative, const QString& text)
    {
        QFile file(m_dir.filePath(relative));
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
    QProcess m_cupsd;
};
