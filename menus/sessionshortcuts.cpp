/*
 * Builds the table by counting up from Qt::Key_0, whose digit keys are consecutive: digit 3 gives
 * Alt+3.
 */
#include "menus/sessionshortcuts.h"

namespace {
QList<QKeySequence> buildSessionShortcuts()
{
    QList<QKeySequence> shortcuts;
    for (int digit = 0; digit < 10; ++digit)
        shortcuts.append(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + digit)));
    return shortcuts;
}
} // namespace

const QList<QKeySequence> sessionShortcuts = buildSessionShortcuts();
