#include "webconsole/engineswitches.h"

#include <QByteArray>
#include <QtGlobal>

namespace {
const char kVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
} // namespace

namespace EngineSwitches {

QByteArrayList console()
{
    return {QByteArrayLiteral("--site-per-process")};
}

void add(const QByteArrayList& switches)
{
    QByteArray flags = qgetenv(kVariable);
    const QByteArrayList given = flags.simplified().split(' ');
    for (const QByteArray& flag : switches) {
        if (given.contains(flag))
            continue;
        if (!flags.isEmpty())
            flags += ' ';
        flags += flag;
    }
    qputenv(kVariable, flags);
}

} // namespace EngineSwitches
