/*
 * Tests DiagApplication in two parts, because a process can hold only one application object at a
 * time. main first runs a DiagApplication through a short event loop in a temporary folder and
 * checks the events.csv it leaves, returning 1 if that is wrong. Only then does it create a plain
 * QApplication and run the test class, which covers the name lookup and the report writer through
 * static calls.
 */
#include "app/diagapplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

// Runs without the shared test main: the application object under test is the process's only one.
class TestDiagApplication : public QObject
{
    Q_OBJECT

private slots:
    void eventTypeNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("none") << 0 << "None";
        QTest::newRow("timer") << 1 << "Timer";
        QTest::newRow("paint") << 12 << "Paint";
        QTest::newRow("activate") << 121 << "ApplicationActivate";
        QTest::newRow("deactivate") << 122 << "ApplicationDeactivate";
        QTest::newRow("gap") << 999 << "Unknown";
        QTest::newRow("user") << 1000 << "User";
        // Types above User have no names of their own, up to MaxUser.
        QTest::newRow("user type") << 1001 << "Unknown";
        QTest::newRow("max user") << 65535 << "MaxUser";
    }
    void eventTypeNames()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(DiagApplication::eventTypeName(type), name);
    }

    void reportIsOrderedByTypeAndReplacesAnOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("events.csv"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Longer than the new report, so leftover bytes would show if the file were not truncated.
        old.write(QByteArray(4096, 'x'));
        old.close();
        // The lines follow the type numbers, not the names: 1001 and 1002 both read Unknown but
        // keep separate lines and counts.
        const QMap<int, quint64> counts{{2, 5}, {1, 7}, {1001, 1}, {1002, 2}, {1000, 3}, {65535, 1}};
        QVERIFY(DiagApplication::writeEventReport(path, counts));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Timer,7\r\nMouseButtonPress,5\r\nUser,3\r\nUnknown,1\r\nUnknown,2\r\n"
                                            "MaxUser,1\r\n"));
    }

    void unwritableFolderGetsNoReport()
    {
        if (::geteuid() == 0)
            QSKIP("the superuser writes into read-only folders");
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!DiagApplication::writeEventReport(dir.filePath(QStringLiteral("events.csv")), {{1, 1}}));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("events.csv"))));
        // Write permission is given back so that QTemporaryDir can remove the folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// The application counts what it delivers and writes the report in the current folder when it
// ends; an unwritable current folder leaves no file and no failure.
int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        // The block destroys this object before the report is read and before the QApplication
        // below is created.
        DiagApplication app(argc, argv);
        // User is 1000, so this is type 1007, which the report names Unknown.
        static constexpr QEvent::Type custom = QEvent::Type(QEvent::User + 7);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::postEvent(&app, new QEvent(custom));
        // quit has no effect before exec, so it is called from inside the loop.
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        app.exec();
    }
    QFile report(dir.filePath(QStringLiteral("events.csv")));
    if (!report.open(QIODevice::ReadOnly)) {
        qCritical("no events.csv written");
        return 1;
    }
    // Splitting at the line feed leaves the carriage return on each line, hence the \r in the
    // strings below.
    const QList<QByteArray> lines = report.readAll().split('\n');
    // Quit is type 20 and must come before type 1007.
    if (!lines.contains("Unknown,3\r") || lines.indexOf("Quit,1\r") < 0
        || lines.indexOf("Quit,1\r") > lines.indexOf("Unknown,3\r")) {
        qCritical() << "unexpected report" << lines;
        return 1;
    }
    QDir::setCurrent(previous);

    QApplication app(argc, argv);
    TestDiagApplication tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "test_diagapplication.moc"
