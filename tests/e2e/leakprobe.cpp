// A small program for the console end-to-end test's leak check: it drops memory in code that Qt's
// GUI library calls, as a fault of the console's own would, and ends. The first argument says where:
//   focus        a slot connected to QGuiApplication::focusWindowChanged (a window is shown and activated)
//   contents     a lambda connected to QTextDocument::contentsChanged (a document's text is set)
//   highlighter  the highlightBlock of a QSyntaxHighlighter (a highlighted document's text is set)
// The second argument is how many bytes are dropped there, once; 0 drops nothing.
#include <QByteArray>
#include <QGuiApplication>
#include <QSyntaxHighlighter>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

qsizetype g_bytes = 0;
bool g_reached = false;

// Called where the program drops its memory: the first call allocates the block, keeps its address
// nowhere, and ends the program from its event loop.
void reached()
{
    if (g_reached)
        return;
    g_reached = true;
    if (g_bytes > 0) {
        char* volatile block = new char[size_t(g_bytes)];
        block[0] = 1;
    }
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

class FocusFollower : public QObject
{
public:
    void focusWindowChanged(QWindow* window)
    {
        if (window)
            reached();
    }
};

class Highlighter : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString&) override { reached(); }
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: leakprobe focus|contents|highlighter <bytes>\n");
        return 2;
    }
    const QByteArray where(argv[1]);
    bool ok = false;
    g_bytes = QByteArray(argv[2]).toLongLong(&ok);
    if (!ok || g_bytes < 0)
        return 2;

    FocusFollower follower;
    QWindow window;
    QTextDocument document;
    std::unique_ptr<Highlighter> highlighter;
    if (where == "focus") {
        QObject::connect(&app, &QGuiApplication::focusWindowChanged, &follower, &FocusFollower::focusWindowChanged);
        window.resize(200, 100);
        window.show();
        window.requestActivate();
    } else if (where == "contents") {
        QObject::connect(&document, &QTextDocument::contentsChanged, &document, [] { reached(); });
        QTimer::singleShot(0, &document, [&document] { document.setPlainText(QStringLiteral("text")); });
    } else if (where == "highlighter") {
        highlighter = std::make_unique<Highlighter>(&document);
        QTimer::singleShot(0, &document, [&document] { document.setPlainText(QStringLiteral("text")); });
    } else {
        std::fprintf(stderr, "leakprobe: no such place: %s\n", argv[1]);
        return 2;
    }
    const int code = app.exec();
    std::fprintf(stderr, "leakprobe: %s %s\n", argv[1], g_reached ? "reached" : "not reached");
    return g_reached ? code : 3;
}
