#pragma once

#include <QKeySequence>
#include <QList>

// Alt+0 .. Alt+9, index i holding Alt with digit i. Built before main runs and never changed.
extern const QList<QKeySequence> sessionShortcuts;
