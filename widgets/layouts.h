#pragma once

#include <QLatin1String>

class QHBoxLayout;

// A horizontal box layout with zero contents margins and zero spacing.
QHBoxLayout* createZeroMarginHBoxLayout();

// Gives a widget or layout of a hand-built form its object name and returns it.
template <typename T> T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}
