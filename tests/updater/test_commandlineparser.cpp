/*
 * Feeds argument lists to the command line parser and checks which ones it accepts and what it
 * makes of them. The table of rows only asks whether a line is valid; the tests after it read
 * single fields of the typed records, the correlation id and the run names. The last test stands
 * apart and pins the exact bytes of the JSON line printed for an update. The rows for signing and
 * verifying name files that must exist, so initTestCase has to create them before the table is
 * built, an order Qt Test keeps by itself.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "support/testmain.h"
#include "updater/commandlineparser.h"
#include "updater/moderunners.h"

class TestCommandLineParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void validity_data();
    void validity();
    void stage2Record();
    void signRecordKeepsRepeatedOptionsInOrder();
    void correlationIdAndRunName();
    void updateJsonLine();

private:
    QTemporaryDir m_dir;
    // Both paths are empty until initTestCase sets them, so the rows that use them can't be built
    // any earlier.
    QString m_document;
    QString m_keyring;
};

void TestCommandLineParser::initTestCase()
{
    m_document = m_dir.filePath(QStringLiteral("updateinfo.json"));
    m_keyring = m_dir.filePath(QStringLiteral("secring.gpg"));
    for (const QString& path : { m_document, m_keyring }) {
        // Opening for writing is enough to create the file. It stays empty: the parser accepts the
        // rows without any content in the document or the keyring. If a check fails here, Qt Test
        // runs none of the other tests.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void TestCommandLineParser::validity_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");

    // 64 hex digits are 32 bytes, the length of a SHA-256 digest.
    const QString hash(64, QLatin1Char('a'));
    // The list ends with a bare "--hash", so each row has to append its own value. The rows that
    // change another option copy the list first, because replaceInStrings edits in place.
    const QStringList stage2 { "stage2", "--parent-pid", "42", "--scope", "user", "--package", "C:\\p.msi",
        "--initiator-sid", "S-1-22-1-0", "--hash" };

    QTest::newRow("check") << QStringList { "check", "--channel", "Stable" } << true;
    QTest::newRow("options before the mode word") << QStringList { "--channel", "Stable", "check" } << true;
    QTest::newRow("value after an equals sign") << QStringList { "stage1", "--channel=Stable" } << true;
    // An option counts as given even when its value is empty; only leaving it out, as two rows
    // below, makes the line invalid.
    QTest::newRow("empty channel") << QStringList { "check", "--channel", "" } << true;
    // A known option that belongs to another mode is tolerated and its value isn't examined: "x"
    // is no scope. An unknown option such as "--bogus" makes the whole line invalid.
    QTest::newRow("unused option ignored") << QStringList { "check", "--channel", "Stable", "--scope", "x" } << true;
    QTest::newRow("check without channel") << QStringList { "check" } << false;
    QTest::newRow("capital mode word") << QStringList { "Check", "--channel", "Stable" } << false;
    QTest::newRow("unknown option") << QStringList { "check", "--channel", "Stable", "--bogus", "1" } << false;
    QTest::newRow("option without value") << QStringList { "check", "--channel" } << false;
    QTest::newRow("nothing") << QStringList {} << false;
    QTest::newRow("service not first") << QStringList { "check", "--channel", "Stable", "--service" } << false;
    QTest::newRow("help is no option") << QStringList { "check", "--channel", "Stable", "--help" } << false;

    QTest::newRow("stage2") << stage2 + QStringList { hash } << true;
    // 4294967295 is 2^32 - 1, the largest value an unsigned 32-bit id can hold.
    QTest::newRow("largest parent pid") << QStringList(stage2).replaceInStrings("42", "4294967295")
            + QStringList { hash } << true;
    // One more is 2^32, which would turn into 0 if it were cut to 32 bits instead of refused.
    QTest::newRow("parent pid beyond 32 bits")
        << QStringList(stage2).replaceInStrings("42", "4294967296") + QStringList { hash } << false;
    QTest::newRow("negative parent pid") << QStringList(stage2).replaceInStrings("42", "-1") + QStringList { hash }
                                         << false;
    QTest::newRow("letter in parent pid")
        << QStringList(stage2).replaceInStrings("42", "4a") + QStringList { hash } << false;
    // The scope is matched without regard to case, unlike the mode word, where "Check" is refused.
    QTest::newRow("scope in capitals") << QStringList(stage2).replaceInStrings("user", "MACHINE") + QStringList { hash }
                                       << true;
    QTest::newRow("other scope") << QStringList(stage2).replaceInStrings("user", "system") + QStringList { hash }
                                 << false;
    // 66 digits make 33 bytes, one too many.
    QTest::newRow("33-byte hash") << stage2 + QStringList { QString(66, QLatin1Char('a')) } << false;
    // The colon doesn't count: 2 + 62 digits still give 32 bytes.
    QTest::newRow("hash with separators") << stage2 + QStringList { "aa:" + QString(62, QLatin1Char('b')) } << true;
    // Drops the trailing "--hash" as well, so the row tests a missing option and not an option
    // without its value.
    QTest::newRow("stage2 without hash") << stage2.mid(0, stage2.size() - 1) << false;

    // Complete except for the password, which the rows add in one of its two forms. Used as it is,
    // the list is the row that must fail.
    const QStringList sign { "sign-updateinfo", m_document, "--private-keyring", m_keyring, "--private-key-id", "AB",
        "--signature-expiration-seconds", "3600" };
    QTest::newRow("sign") << sign + QStringList { "--private-key-password", "p" } << true;
    QTest::newRow("sign with a password file") << sign + QStringList { "--private-key-password-file", "-" } << true;
    QTest::newRow("sign without a password") << sign << false;
    QTest::newRow("sign, expiration 0") << QStringList(sign).replaceInStrings("3600", "0")
            + QStringList { "--private-key-password", "p" }
                                        << false;
    QTest::newRow("sign without document") << QStringList { "sign-updateinfo", "--private-keyring", m_keyring,
        "--private-key-id", "AB", "--signature-expiration-seconds", "3600", "--private-key-password", "p" }
                                           << false;
    // The added "x" names a file that doesn't exist; the rest of the line is valid, so the missing
    // keyring alone causes the refusal.
    QTest::newRow("sign, keyring missing") << QStringList(sign).replaceInStrings(m_keyring, m_keyring + "x")
            + QStringList { "--private-key-password", "p" }
                                           << false;

    QTest::newRow("verify") << QStringList { "verify-updateinfo", m_document } << true;
    QTest::newRow("verify a missing document") << QStringList { "verify-updateinfo", m_document + "x" } << false;
    QTest::newRow("verify without document") << QStringList { "verify-updateinfo" } << false;
}

void TestCommandLineParser::validity()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    CommandLineParser parser;
    // The list starts with a program name, as the arguments of a real process do, so the mode word
    // comes second.
    QCOMPARE(parser.parse(QStringList { QStringLiteral("Updater") } + arguments), valid);
    // A record must exist exactly when parsing succeeded; a refused line leaves no half-filled one
    // behind.
    QCOMPARE(parser.modeArguments().has_value(), valid);
}

void TestCommandLineParser::stage2Record()
{
    CommandLineParser parser;
    // Deliberately untidy input: blanks and a plus sign around the pid, a scope in mixed case, a
    // blank in the path and an empty SID.
    QVERIFY(parser.parse({ "Updater", "stage2", "--parent-pid", " +17 ", "--scope", "Machine", "--package",
        "C:\\x y\\update.msi", "--hash", QString(64, QLatin1Char('F')), "--initiator-sid", "" }));
    // std::get throws if the parser picked another mode's record, so this line checks the mode
    // too.
    const auto record = std::get<Stage2Arguments>(*parser.modeArguments());
    QCOMPARE(record.parentPid, 17u);
    QCOMPARE(record.scope, UpdaterConfiguration::InstallationScope::Machine);
    QCOMPARE(record.packagePath, QStringLiteral("C:\\x y\\update.msi"));
    // The record holds raw bytes, not hex text: 64 times "F" becomes 32 bytes of 0xff.
    QCOMPARE(record.hash, QByteArray(32, char(0xff)));
    QCOMPARE(record.initiatorSid, QString());
}

void TestCommandLineParser::signRecordKeepsRepeatedOptionsInOrder()
{
    CommandLineParser parser;
    // Ids and passwords are collected in the order given, so K1 and p1 are both first in their
    // lists. The expiration holds one value and the last one wins: 60, then 120, gives 120.
    QVERIFY(parser.parse({ "Updater", "sign-updateinfo", m_document, "--private-keyring", m_keyring, "--private-key-id",
        "K1", "--private-key-password", "p1", "--private-key-id", "K2", "--private-key-password", "p2",
        "--signature-expiration-seconds", "60", "--signature-expiration-seconds", "120" }));
    const auto record = std::get<SignArguments>(*parser.modeArguments());
    QCOMPARE(record.keyIds, QStringList({ "K1", "K2" }));
    QCOMPARE(record.passwords, QStringList({ "p1", "p2" }));
    QCOMPARE(record.expirationSeconds, qint64(120));
    QCOMPARE(record.documentPath, m_document);
}

void TestCommandLineParser::correlationIdAndRunName()
{
    CommandLineParser parser;
    QVERIFY(parser.parse({ "Updater", "check", "--channel", "Stable", "--correlation-id", "abc" }));
    QCOMPARE(parser.correlationId(), std::optional<QString>(QStringLiteral("abc")));
    QCOMPARE(CommandLineParser::runName(*parser.modeArguments()), QStringLiteral("Check"));
    QCOMPARE(CommandLineParser::runName(Stage1Arguments {}), QStringLiteral("Stage-1"));
    QCOMPARE(CommandLineParser::runName(Stage2Arguments {}), QStringLiteral("Stage-2"));
    QCOMPARE(CommandLineParser::runName(SignArguments {}), QStringLiteral("Sign"));
    QCOMPARE(CommandLineParser::runName(VerifyArguments {}), QStringLiteral("Verify"));
    // A fresh parser, so no id can linger from the line above. Without the option the id is
    // absent, which differs from an empty one.
    CommandLineParser without;
    QVERIFY(without.parse({ "Updater", "check", "--channel", "Stable" }));
    QVERIFY(!without.correlationId());
}

void TestCommandLineParser::updateJsonLine()
{
    UpdateInfoProcessor::Update update;
    update.changelogUrl = QUrl(QStringLiteral("https://x.invalid/c?a=1&b=\"2\""));
    // More than 32 bits can hold, so the output shows that the size is neither cut nor written
    // with an exponent.
    update.downloadSize = 5000000000;
    update.forced = true;
    // A line break, quotes and a backslash all have to be escaped, or the record would break or
    // spread over two lines.
    update.type = QStringLiteral("full\n\"x\"\\");
    update.version = QStringLiteral("2.0");
    // The leading :: is needed because the test method of the same name hides the free function.
    // The expected text fixes the order of the keys, the quotes in the URL as %22 and a single
    // line break at the end.
    QCOMPARE(::updateJsonLine(update),
        QByteArray("{\"changelogUrl\":\"https://x.invalid/c?a=1&b=%222%22\",\"downloadSize\":5000000000,"
                   "\"forced\":true,\"type\":\"full\\n\\\"x\\\"\\\\\",\"version\":\"2.0\"}\n"));
    // An empty URL keeps its key with an empty string, so a reader finds the same keys in every
    // record.
    update.changelogUrl = QUrl();
    QVERIFY(::updateJsonLine(update).startsWith("{\"changelogUrl\":\"\","));
}

HALVARD_TEST_MAIN(TestCommandLineParser)
#include "test_commandlineparser.moc"
