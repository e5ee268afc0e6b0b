// The names downloads are saved under.
#include "webconsole/downloadfilename.h"

#include "support/testmain.h"

#include <QSet>

class TestDownloadFileName : public QObject
{
    Q_OBJECT

private slots:
    void sanitized_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("expected");
        QTest::newRow("forbidden") << "a:b/c?d.txt" << "a_b_c_d.txt";
        QTest::newRow("all forbidden") << "<>\":/\\|?*" << "_________";
        QTest::newRow("plain") << "report.pdf" << "report.pdf";
        QTest::newRow("unicode kept") << QStringLiteral("Bericht über ä.pdf") << QStringLiteral("Bericht über ä.pdf");
        QTest::newRow("control") << QStringLiteral("a\tb\nc\x01\x7f.txt") << "a_b_c__.txt";
        QTest::newRow("dot") << "." << "download";
        QTest::newRow("dot dot") << ".." << "download";
        QTest::newRow("empty") << "" << "download";
        QTest::newRow("dots and spaces") << ". . ." << "download";
        QTest::newRow("trailing dots and spaces") << "name. ." << "name";
        QTest::newRow("leading dot kept") << ".profile" << ".profile";
        QTest::newRow("CON") << "CON" << "_CON";
        QTest::newRow("con.txt") << "con.txt" << "_con.txt";
        QTest::newRow("LPT1.log") << "LPT1.log" << "_LPT1.log";
        QTest::newRow("nul.tar.gz") << "nul.tar.gz" << "_nul.tar.gz";
        QTest::newRow("Com9 space") << "Com9 .txt" << "_Com9 .txt";
        QTest::newRow("COM0 not reserved") << "COM0.txt" << "COM0.txt";
        QTest::newRow("CONSOLE not reserved") << "CONSOLE.txt" << "CONSOLE.txt";
        QTest::newRow("reserved after trim") << "aux. " << "_aux";
        QTest::newRow("path escape") << "../../etc/passwd" << ".._.._etc_passwd";
    }

    void sanitized()
    {
        QFETCH(QString, suggested);
        QFETCH(QString, expected);
        QCOMPARE(DownloadFileName::sanitized(suggested), expected);
        // A sanitised name passes the rules unchanged.
        QCOMPARE(DownloadFileName::sanitized(expected), expected);
    }

    void unique_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << "report.pdf" << QStringList { "other.pdf" } << "report.pdf";
        QTest::newRow("taken") << "report.pdf" << QStringList { "report.pdf" } << "report (1).pdf";
        QTest::newRow("several taken")
            << "report.pdf" << QStringList { "report.pdf", "report (1).pdf", "report (2).pdf" } << "report (3).pdf";
        QTest::newRow("no extension") << "download" << QStringList { "download" } << "download (1)";
        QTest::newRow("leading dot") << ".profile" << QStringList { ".profile" } << ".profile (1)";
        QTest::newRow("last extension") << "a.tar.gz" << QStringList { "a.tar.gz" } << "a.tar (1).gz";
        QTest::newRow("placeholders in name") << "%2%3.txt" << QStringList { "%2%3.txt" } << "%2%3 (1).txt";
    }

    void unique()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        const QSet<QString> set(taken.cbegin(), taken.cend());
        QCOMPARE(DownloadFileName::unique(name, [&](const QString& n) { return set.contains(n); }), expected);
    }
};

HALVARD_TEST_MAIN(TestDownloadFileName)
#include "test_downloadfilename.moc"
