// Copies the QWebChannel client script that Qt WebEngine carries in its own resources into a file,
// so the console's resources hold it unchanged: qwebchanneljs <out.js>
#include <QCoreApplication>
#include <QFile>
#include <QWebEngineScript>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Keeps the web engine's library, which registers the script's resource, linked in.
    const QWebEngineScript keepLinked;
    if (argc != 2) {
        std::fprintf(stderr, "usage: qwebchanneljs <out.js>\n");
        return 2;
    }
    QFile in(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "qwebchanneljs: Qt WebEngine's QWebChannel client script is missing\n");
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(in.readAll()) < 0) {
        std::fprintf(stderr, "qwebchanneljs: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
