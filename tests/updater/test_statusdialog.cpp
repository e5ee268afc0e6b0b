/*
 * Checks the texts, the progress bar and the closing behaviour of StatusDialog by calling its
 * progress slot directly and reading the child widgets. The widgets are found by object name, so
 * renaming one in the dialog breaks these tests. No download is involved.
 */
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "support/processrunner.h"
#include "support/testmain.h"
#include "updater/statusdialog.h"

class TestStatusDialog : public QObject
{
    Q_OBJECT

private slots:
    void initialState();
    void progress_data();
    void progress();
    void closingOnlyHides();
};

void TestStatusDialog::initialState()
{
    StatusDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("StatusDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Zazizor Irazure Zozided"));
    // findChild() returns null for an unknown name, which would crash here rather than fail a
    // comparison.
    QCOMPARE(dialog.findChild<QLabel*>("label")->text(), QStringLiteral("Downloading update..."));
    QCOMPARE(dialog.findChild<QLabel*>("progressDetailsLabel")->text(), QStringLiteral("0 of 0 MB done."));
    QCOMPARE(dialog.findChild<QProgressBar*>("progressBar")->value(), 0);
    QVERIFY(dialog.isWindow());
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowTitleHint));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestSupport::scaledTimeout(5000)));
    // The window cannot be resized by its frame.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
}

void TestStatusDialog::progress_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bar");

    // Qt reports a total of -1 when the length is unknown. This and a total of 0 leave the text
    // and the bar at zero, which also avoids a division by zero.
    QTest::newRow("no length") << qint64(1000) << qint64(-1) << "0 of 0 MB done." << 0;
    QTest::newRow("zero length") << qint64(1000) << qint64(0) << "0 of 0 MB done." << 0;
    // A megabyte is 1048576 bytes here, so 5242880 bytes are 5.0.
    QTest::newRow("a tenth") << qint64(5242880) << qint64(52428800) << "5.0 of 50.0 MB done." << 10;
    // One byte short of half: the text rounds 1.499999 up to 1.5, while the bar cuts 49.99997 down
    // to 49.
    QTest::newRow("bar truncates, text rounds") << qint64(1572863) << qint64(3145728) << "1.5 of 3.0 MB done." << 49;
    // Both numbers are above 2 to the power of 32 and need 64-bit arithmetic throughout.
    QTest::newRow("beyond 4 GB") << qint64(6442450944) << qint64(6442450944) << "6144.0 of 6144.0 MB done." << 100;
}

void TestStatusDialog::progress()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    QFETCH(int, bar);

    StatusDialog dialog;
    dialog.onDownloadProgress(received, total);
    QCOMPARE(dialog.findChild<QLabel*>("progressDetailsLabel")->text(), text);
    QCOMPARE(dialog.findChild<QProgressBar*>("progressBar")->value(), bar);
}

void TestStatusDialog::closingOnlyHides()
{
    StatusDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestSupport::scaledTimeout(5000)));
    // Refused as a close, so the application's last-window rule does not end the run.
    QVERIFY(!dialog.close());
    QVERIFY(!dialog.isVisible());
    // A hidden dialog still takes progress: 1 of 2 MB gives 50.
    dialog.onDownloadProgress(1048576, 2097152);
    QCOMPARE(dialog.findChild<QProgressBar*>("progressBar")->value(), 50);
}

HALVARD_TEST_MAIN(TestStatusDialog)
#include "test_statusdialog.moc"
