// The ceiling of bench_singleinstance: a Qt Widgets program, as the console is, that starts and
// ends at once.
#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
