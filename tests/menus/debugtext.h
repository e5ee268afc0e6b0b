#pragma once

#include <QDebug>
#include <QString>

// What a value's debug stream operator writes.
template <typename T> QString debugText(const T& value)
{
    QString text;
    QDebug(&text).nospace() << value;
    return text;
}
