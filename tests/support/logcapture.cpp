/*
 * Diverts Qt's process-wide message handler into a list while one object lives. The static handler
 * gets no object pointer, so it finds the capture through g_active, which the constructor sets and
 * the destructor clears. Appending and copying both lock m_mutex, so messages may come from other
 * threads while a test searches its own copy.
 */
#include "support/logcapture.h"

#include <QTest>

#include <cstdio>

namespace TestSupport {

namespace {
LogCapture* g_active = nullptr;
}

LogCapture::LogCapture(bool passThrough)
    : m_passThrough(passThrough)
{
    // Set before the handler is installed, so the first message already finds its capture.
    g_active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_active = nullptr;
    // A check that failed while the lines were held here: they are what the test saw, and the
    // failure is read with them.
    if (m_passThrough || !QTest::currentTestFailed())
        return;
    print("log lines captured by the failed test");
}

void LogCapture::print(const char* heading) const
{
    const QList<LogLine> all = lines();
    constexpr qsizetype kShown = 200;
    std::fprintf(stderr, "--- %s (%lld%s):\n", heading, static_cast<long long>(all.size()),
        all.size() > kShown ? ", the last 200" : "");
    // With 250 lines held the loop starts at 50; with 30, qMax keeps it at 0.
    for (qsizetype i = qMax<qsizetype>(0, all.size() - kShown); i < all.size(); ++i)
        std::fprintf(stderr, "  %s: %s\n", qPrintable(all.at(i).category), qPrintable(all.at(i).message.left(500)));
    std::fprintf(stderr, "---\n");
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogCapture* self = g_active;
    if (!self)
        return;
    {
        QMutexLocker lock(&self->m_mutex);
        self->m_lines.append({type, QString::fromLatin1(context.category ? context.category : "default"), message});
    }
    // The lock is already released, so other threads can record while the previous handler writes.
    if (self->m_passThrough && self->m_previous)
        self->m_previous(type, context, message);
}

QList<LogLine> LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

QStringList LogCapture::messages() const
{
    QStringList out;
    for (const LogLine& l : lines())
        out << l.message;
    return out;
}

bool LogCapture::contains(const QString& fragment) const
{
    return indexOf(fragment) >= 0;
}

// Passing the last hit plus one as `from` finds the next match, which lets a test check order.
int LogCapture::indexOf(const QString& fragment, int from) const
{
    const QStringList all = messages();
    for (int i = from; i < all.size(); ++i) {
        if (all.at(i).contains(fragment))
            return i;
    }
    return -1;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

} // namespace TestSupport
