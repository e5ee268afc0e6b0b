/*
 * Names a decoration policy for debug output; the stream operator builds on that lookup.
 */
#include "menus/isessionmenucontroller.h"

QString nameDecorationDebug(ISessionMenuController::NameDecorationPolicy decoration)
{
    switch (decoration) {
    case ISessionMenuController::Decorated: return QStringLiteral("Decorated");
    case ISessionMenuController::NonDecorated: return QStringLiteral("NonDecorated");
    }
    // Reached only by a value cast from outside the enumeration.
    return {};
}

QDebug operator<<(QDebug debug, ISessionMenuController::NameDecorationPolicy decoration)
{
    const QString text = nameDecorationDebug(decoration);
    // A value without a name leaves the stream untouched.
    if (!text.isEmpty()) {
        QDebugStateSaver saver(debug);
        debug.noquote().nospace() << text;
    }
    return debug;
}
