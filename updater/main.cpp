#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stderr) << "usage: Updater <check|stage1|stage2|sign|verify> [options]\n";
    return 1;
}
