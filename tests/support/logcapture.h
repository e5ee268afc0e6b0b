#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace TestSupport {

struct LogLine
{
    QtMsgType type;
    QString category;
    QString message;
};

// Records every Qt log message while it lives; the previous handler is restored afterwards.
// Messages are also passed on to the previous handler when passThrough is true.
class LogCapture
{
public:
    explicit LogCapture(bool passThrough = false);
    ~LogCapture();

    QList<LogLine> lines() const;
    QStringList messages() const;
    bool contains(const QString& fragment) const;
    // Index of the first message containing the fragment, or -1.
    int indexOf(const QString& fragment, int from = 0) const;
    void clear();
    // Writes the last 200 lines held, under the heading, to standard error: for the reader of a test
    // that did not see what it waited for.
    void print(const char* heading) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    bool m_passThrough;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<LogLine> m_lines;
};

} // namespace TestSupport
