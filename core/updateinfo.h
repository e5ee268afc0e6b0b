#pragma once

#include <QString>
#include <QtGlobal>

// The update that a check found.
struct UpdateInfo
{
    qint64 downloadSize = 0;
    QString version;
    bool forced = false;
};
