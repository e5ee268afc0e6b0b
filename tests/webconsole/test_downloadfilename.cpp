// The names downloads are saved under.
#include "webconsole/downloadfilename.h"

#include "support/testmain.h"

#include <QSet>

// Checks two steps of naming a download: sanitized turns a suggested name into one fit for a file,
// and unique adds a number when that name is taken. Qt Test runs each slot once per row of the
// slot with the same name plus _data, so a new case is a new row. The rows share no state, and
// their order does not matter.
class TestDownloadFileName : public QObject
{
    Q_OBJECT

private slots:
    void sanitized_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("expected");
        QTest::newRow("forbidden") << "a:b/c?d.txt" << "a_b_c_d.txt";
        // Replacement is one for one, not per run: nine forbidden characters give nine
        // underscores.
        QTest::newRow("all forbidden") << "<>\":/\\|?*" << "_________";
        QTest::newRow("plain") << "report.pdf" << "report.pdf";
        QTest::newRow("unicode kept") << QStringLiteral("Bericht über ä.pdf") << QStringLiteral("Bericht über ä.pdf");
        QTest::newRow("control") << QStringLiteral("a\tb\nc\x01\x7f.txt") << "a_b_c__.txt";
        QTest::newRow("C1 control") << QStringLiteral("a\u0085b\u009b.txt") << "a_b_.txt";
        // What is shown must be what is there: no character turns the text around, hides or joins.
        QTest::newRow("right-to-left override")
            << QStringLiteral("invoice_2026\u202efdp.sh") << QStringLiteral("invoice_2026_fdp.sh");
        QTest::newRow("embeddings, overrides, pop")
            << QStringLiteral("a\u202ab\u202bc\u202cd\u202de.txt") << QStringLiteral("a_b_c_d_e.txt");
        QTest::newRow("isolates") << QStringLiteral("\u2066a\u2067b\u2068c\u2069.pdf") << QStringLiteral("_a_b_c_.pdf");
        QTest::newRow("marks") << QStringLiteral("a\u200eb\u200fc\u061cd.txt") << QStringLiteral("a_b_c_d.txt");
        QTest::newRow("zero width and joiners")
            << QStringLiteral("a\u200bb\u200cc\u200dd\u2060e\ufeff.txt") << QStringLiteral("a_b_c_d_e_.txt");
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("report\u2028.txt\u2029.exe") << QStringLiteral("report_.txt_.exe");
        // Each tag takes two UTF-16 units in a QString, yet the two tags must give two
        // underscores, not four.
        QTest::newRow("tag outside the basic plane is one character")
            << QString::fromUcs4(U"a\U000E0041\U000E0001b.txt") << QStringLiteral("a__b.txt");
        // The override becomes an underscore instead of vanishing, so only the last dot is
        // trailing and the one after "name" stays.
        QTest::newRow("override before trailing dots") << QStringLiteral("name.\u202e.") << QStringLiteral("name._");
        QTest::newRow("letters outside the basic plane kept")
            << QString::fromUcs4(U"\U0001F600 \U00020000.txt") << QString::fromUcs4(U"\U0001F600 \U00020000.txt");
        QTest::newRow("right-to-left letters kept") << QStringLiteral("\u05e9\u05dc\u05d5\u05dd.txt")
                                                    << QStringLiteral("\u05e9\u05dc\u05d5\u05dd.txt");
        QTest::newRow("dot") << "." << "download";
        QTest::newRow("dot dot") << ".." << "download";
        QTest::newRow("empty") << "" << "download";
        // Trimming leaves nothing here, so the fallback name applies as it does for an empty
        // suggestion.
        QTest::newRow("dots and spaces") << ". . ." << "download";
        QTest::newRow("trailing dots and spaces") << "name. ." << "name";
        QTest::newRow("leading dot kept") << ".profile" << ".profile";
        QTest::newRow("CON") << "CON" << "_CON";
        QTest::newRow("con.txt") << "con.txt" << "_con.txt";
        QTest::newRow("LPT1.log") << "LPT1.log" << "_LPT1.log";
        // The reserved word is compared with the part before the first dot, whatever extensions
        // follow.
        QTest::newRow("nul.tar.gz") << "nul.tar.gz" << "_nul.tar.gz";
        // The space before the dot is ignored in the comparison but kept in the result.
        QTest::newRow("Com9 space") << "Com9 .txt" << "_Com9 .txt";
        QTest::newRow("COM0 not reserved") << "COM0.txt" << "COM0.txt";
        QTest::newRow("CONSOLE not reserved") << "CONSOLE.txt" << "CONSOLE.txt";
        QTest::newRow("reserved after trim") << "aux. " << "_aux";
        // The slashes become underscores, which leaves a single path component; the dots may stay
        // because other characters follow them.
        QTest::newRow("path escape") << "../../etc/passwd" << ".._.._etc_passwd";
    }

    // Each expected value is also fed back in, so a row's expected name must be stable itself:
    // _CON must not grow into __CON.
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
        // Counting starts at 1 and stops at the first free number: 1 and 2 are taken, so 3.
        QTest::newRow("several taken")
            << "report.pdf" << QStringList { "report.pdf", "report (1).pdf", "report (2).pdf" } << "report (3).pdf";
        QTest::newRow("no extension") << "download" << QStringList { "download" } << "download (1)";
        // A dot at the very start begins no extension, so the number goes to the end.
        QTest::newRow("leading dot") << ".profile" << QStringList { ".profile" } << ".profile (1)";
        QTest::newRow("last extension") << "a.tar.gz" << QStringList { "a.tar.gz" } << "a.tar (1).gz";
        // The name must go in literally: chained QString::arg calls could take its %2 and %3 for
        // place markers.
        QTest::newRow("placeholders in name") << "%2%3.txt" << QStringList { "%2%3.txt" } << "%2%3 (1).txt";
    }

    void unique()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        const QSet<QString> set(taken.cbegin(), taken.cend());
        // The callback is asked about whole candidate names, number and extension included.
        QCOMPARE(DownloadFileName::unique(name, [&](const QString& n) { return set.contains(n); }), expected);
    }
};

// The moc include has to follow the class, because Q_OBJECT is used in a .cpp file.
HALVARD_TEST_MAIN(TestDownloadFileName)
#include "test_downloadfilename.moc"
