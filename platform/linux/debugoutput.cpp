#include "platform/debugoutput.h"

#include <QFile>

#include <cstdio>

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
    std::fflush(stderr);
}

} // namespace Platform::DebugOutput
