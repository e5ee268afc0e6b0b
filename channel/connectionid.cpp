#include "channel/connectionid.h"

#include <QUuid>

namespace ConnectionId {

QString create()
{
    // QUuid::createUuid draws from QRandomGenerator::system(), the operating system's random source.
    return QUuid::createUuid().toString(QUuid::WithBraces);
}

QString forLog(const QString& connectionId)
{
    constexpr qsizetype ShownLength = 9; // "{" and the first eight hexadecimal digits
    if (connectionId.size() <= ShownLength)
        return QStringLiteral("{...}");
    return connectionId.left(ShownLength) + QStringLiteral("-...}");
}

} // namespace ConnectionId
