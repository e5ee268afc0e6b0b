#include "support/windowmanagerstate.h"

#include <QProcess>
#include <QWidget>

namespace TestSupport {

bool isIconified(const QWidget* window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("/usr/bin/xprop"),
        { QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("WM_STATE") });
    return xprop.waitForFinished(30000) && xprop.exitCode() == 0
        && xprop.readAllStandardOutput().contains("window state: Iconic");
}

} // namespace TestSupport
