/*
 * Writes text to standard error, through stdio in write and straight to the descriptor in
 * writeBatch.
 */
#include "platform/debugoutput.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace Platform::DebugOutput {

bool isDebuggerPresent()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    while (!status.atEnd()) {
        const QByteArray line = status.readLine();
        if (line.startsWith("TracerPid:")) {
            return line.mid(10).trimmed().toLongLong() != 0;
        }
    }
    return false;
}

void write(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    // Flushed at once so that text left in the stdio buffer cannot come out after a later
    // writeBatch.
    std::fflush(stderr);
}

bool hasReader()
{
    return ::isatty(STDERR_FILENO) == 1 || isDebuggerPresent();
}

void writeBatch(const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // An error or a zero count drops the rest of the batch without telling the caller.
        if (written <= 0)
            return;
        // Handles short writes: if 60 of 100 bytes are taken, the next round offers the other 40.
        data += written;
        size -= size_t(written);
    }
}

} // namespace Platform::DebugOutput
